# The demo's tests: the main window headless (demo_tests),
# plus the real-window, resource and install checks below.
if(TARGET demo_view)
  set(demo_test_libs demo_view ui_headless)
  if(TARGET ui_paint)
    list(APPEND demo_test_libs ui_paint)
  endif()
  lumora_test_suite(demo_tests demo ${demo_test_libs})
endif()

if(TARGET DemoLumora AND NOT WIN32)
  add_test(NAME demo.real_window
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/real-window-test.sh $<TARGET_FILE:DemoLumora>
            ${CMAKE_CURRENT_BINARY_DIR}/demo-real-window)
  set_tests_properties(demo.real_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS demo)
  # The same on an X desktop at 192 DPI (2x), which changes its scale
  # while the program runs.
  add_test(NAME demo.real_window_x11_192dpi
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/real-window-test.sh --dpi 192 $<TARGET_FILE:DemoLumora>
            ${CMAKE_CURRENT_BINARY_DIR}/demo-real-window-192dpi)
  set_tests_properties(demo.real_window_x11_192dpi PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS demo)
endif()

if(TARGET DemoLumora AND TARGET ui_sdl)
  # Started without a display: one line and status 1.
  add_test(NAME demo.no_display
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/no-display-test.sh DemoLumora $<TARGET_FILE:DemoLumora>)
  set_tests_properties(demo.no_display PROPERTIES TIMEOUT 60 LABELS demo)
  lumora_lsan_suppressions(demo.no_display)
endif()

if(WIN32 AND TARGET DemoLumora)
  # The built program as Windows sees it: subsystem, entry point, imports,
  # version resource and manifest.
  add_test(NAME demo.windows_program
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows-program-test.sh $<TARGET_FILE:DemoLumora>)
  set_tests_properties(demo.windows_program PROPERTIES SKIP_RETURN_CODE 77 LABELS demo)
endif()

if(CMAKE_CROSSCOMPILING AND WIN32 AND TARGET DemoLumora)
  # The real-window test under Wine, at 1x and at 2x (192 DPI), each in a
  # Wine prefix of its own: a prefix has one display scale.
  foreach(dpi 96 192)
    add_test(NAME demo.wine_real_window_${dpi}dpi
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/real-window-test.sh
              --wine ${PROJECT_BINARY_DIR}/wine-window-${dpi} --dpi ${dpi}
              $<TARGET_FILE:DemoLumora> ${CMAKE_CURRENT_BINARY_DIR}/demo-wine-${dpi}dpi)
    set_tests_properties(demo.wine_real_window_${dpi}dpi PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS demo)
  endforeach()
endif()

# The resource script itself, compiled on Linux.
if(NOT WIN32)
  add_test(NAME demo.windows_resource
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows-resource-test.sh
            ${PROJECT_SOURCE_DIR}/demo/DemoLumora.rc ${CMAKE_CURRENT_BINARY_DIR}/demo-windows-resource
            ${PROJECT_BINARY_DIR}/demo ${PROJECT_VERSION}.0)
  set_tests_properties(demo.windows_resource PROPERTIES SKIP_RETURN_CODE 77 LABELS demo)
endif()

if(TARGET demo_view AND LUMORA_INSTALL AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME demo.install_and_find_package
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install-test.sh ${PROJECT_BINARY_DIR}
            ${CMAKE_CXX_COMPILER} "${lumora_consumer_flags}")
  set_tests_properties(demo.install_and_find_package PROPERTIES TIMEOUT 300 LABELS demo)
endif()
