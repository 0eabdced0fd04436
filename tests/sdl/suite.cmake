# The SDL2 host's tests: input translation, the event loop and the hosts'
# conformance test (tests/hosts) under SDL's offscreen driver (no display
# needed), and the real-window test on a private Xvfb driven by xdotool
# and checked with ImageMagick.
if(LUMORA_GUI AND TARGET ui_sdl)
  find_package(SDL2 REQUIRED)

  add_executable(sdl_tests ${CMAKE_CURRENT_LIST_DIR}/SdlTestSupport.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/SdlInputTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/SdlLoopTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/X11ScaleTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/SdlHostUnderTest.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/../hosts/HostConformanceTest.cpp)
  target_link_libraries(sdl_tests PRIVATE ui_sdl ui_paint SDL2::SDL2 GTest::gtest GTest::gtest_main
                                          lumora_warnings)
  gtest_discover_tests(sdl_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS sdl)

  # The host at the desktop's scale: one run per scale, each a process of
  # its own (SDL starts once a process).
  add_executable(sdl_scale_tests ${CMAKE_CURRENT_LIST_DIR}/SdlTestSupport.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/SdlScaleTest.cpp)
  target_link_libraries(sdl_scale_tests PRIVATE ui_sdl ui_paint SDL2::SDL2 GTest::gtest
                                                GTest::gtest_main lumora_warnings)
  foreach(scale 1.25 1.5 2)
    add_test(NAME sdl.scale_${scale} COMMAND sdl_scale_tests --gtest_brief=1)
    set_tests_properties(sdl.scale_${scale} PROPERTIES LABELS sdl ENVIRONMENT LUMORA_SCALE=${scale})
  endforeach()

  add_executable(sdl_window_probe ${CMAKE_CURRENT_LIST_DIR}/WindowProbe.cpp)
  target_link_libraries(sdl_window_probe PRIVATE ui_sdl lumora_warnings)

  add_test(NAME sdl.real_window
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-window-probe.sh $<TARGET_FILE:sdl_window_probe>)
  set_tests_properties(sdl.real_window PROPERTIES LABELS sdl SKIP_RETURN_CODE 77 TIMEOUT 120)
  lumora_lsan_suppressions(sdl.real_window)
endif()
