# The desktop's settings read through GIO, from settings files of the
# tests' own, and the colour scheme changed while the tests run on a
# private session bus.
if(TARGET ui_gio)
  lumora_test_suite(gio_tests gio ui_gio ui_core)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GIO_TEST_GIO REQUIRED IMPORTED_TARGET gio-2.0)
  target_link_libraries(gio_tests PRIVATE PkgConfig::GIO_TEST_GIO)
  # The desktop's colour scheme changed while the tests run, on a bus and
  # in settings of their own.
  add_test(NAME gio.color_scheme_on_a_private_bus
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/private-session.sh $<TARGET_FILE:gio_tests>
            --gtest_filter=ColorScheme.* --gtest_brief=1)
  set_tests_properties(gio.color_scheme_on_a_private_bus PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS gio)
  lumora_lsan_suppressions(gio.color_scheme_on_a_private_bus)
endif()
