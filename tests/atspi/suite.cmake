# The AT-SPI bridge: its object paths headless (atspi_tests), and the real
# program driven by Debian's pyatspi on a private session bus, then run
# without any session bus.
if(TARGET ui_atspi)
  lumora_test_suite(atspi_tests atspi ui_atspi ui_headless)
  # The object paths are read where GIO's types are in view.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ATSPI_TEST_GIO REQUIRED IMPORTED_TARGET gio-2.0)
  target_link_libraries(atspi_tests PRIVATE PkgConfig::ATSPI_TEST_GIO)
endif()

if(TARGET DemoLumora AND TARGET ui_atspi)
  add_test(NAME atspi.screen_reader
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/atspi-test.sh $<TARGET_FILE:DemoLumora>)
  set_tests_properties(atspi.screen_reader PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS atspi)
  lumora_lsan_suppressions(atspi.screen_reader)
endif()
