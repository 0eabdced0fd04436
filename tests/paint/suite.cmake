if(LUMORA_GUI)
  lumora_test_suite(paint_tests paint ui_paint ui_headless)
endif()
