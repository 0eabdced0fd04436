# The AT-SPI bridge: its snapshot and event comparison headless
# (atspi_tests), and the real program driven by Debian's pyatspi on a
# private session bus, then run without any session bus.
if(TARGET ui_atspi)
  lumora_test_suite(atspi_tests atspi ui_atspi ui_headless)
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
