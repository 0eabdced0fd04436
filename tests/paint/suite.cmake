if(LUMORA_GUI AND TARGET ui_cairo)
  lumora_test_suite(paint_tests paint ui_paint ui_headless)
  # The rectangle fill is checked against Cairo's own fill.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PAINT_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(paint_tests PRIVATE PkgConfig::PAINT_TEST_CAIRO)
endif()
