# The desktop's settings read through GIO, from settings files of the
# tests' own.
if(TARGET ui_gio)
  lumora_test_suite(gio_tests gio ui_gio ui_core)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GIO_TEST_GIO REQUIRED IMPORTED_TARGET gio-2.0)
  target_link_libraries(gio_tests PRIVATE PkgConfig::GIO_TEST_GIO)
endif()
