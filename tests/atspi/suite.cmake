# The AT-SPI bridge: its snapshot and event comparison headless
# (atspi_tests), and the real program driven by Debian's pyatspi on a
# private session bus, then run without any session bus.
if(TARGET ui_atspi)
  lumora_test_suite(atspi_tests atspi ui_atspi ui_headless)
  # The object paths are read where GIO's types are in view.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ATSPI_TEST_GIO REQUIRED IMPORTED_TARGET gio-2.0)
  target_link_libraries(atspi_tests PRIVATE PkgConfig::ATSPI_TEST_GIO)
  # The desktop's colour scheme changed while the tests run, on a bus and
  # in settings of their own.
  add_test(NAME atspi.color_scheme_on_a_private_bus
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/private-session.sh $<TARGET_FILE:atspi_tests>
            --gtest_filter=ColorScheme.* --gtest_brief=1)
  set_tests_properties(atspi.color_scheme_on_a_private_bus PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS atspi)
  if(LUMORA_SANITIZE)
    set_property(TEST atspi.color_scheme_on_a_private_bus APPEND PROPERTY ENVIRONMENT
                 "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
  endif()
endif()

if(TARGET DemoLumora AND TARGET ui_atspi)
  add_test(NAME atspi.screen_reader
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/atspi-test.sh $<TARGET_FILE:DemoLumora>)
  set_tests_properties(atspi.screen_reader PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS atspi)
  if(LUMORA_SANITIZE)
    set_property(TEST atspi.screen_reader APPEND PROPERTY ENVIRONMENT
                 "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
  endif()
endif()
