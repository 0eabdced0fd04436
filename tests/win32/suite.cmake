# The Win32 host's tests: input translation and the message loop with real
# windows. Under Wine they get a private X display of their own.
if(TARGET ui_win32)
  add_executable(win32_tests ${CMAKE_CURRENT_LIST_DIR}/Win32InputTest.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/Win32LoopTest.cpp)
  target_compile_definitions(win32_tests PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(win32_tests PRIVATE ui_win32 ui_paint user32 GTest::gtest GTest::gtest_main
                                            lumora_warnings)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME win32_tests
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-with-display.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                     $<TARGET_FILE:win32_tests>)
    set_tests_properties(win32_tests PROPERTIES LABELS win32 SKIP_RETURN_CODE 77 TIMEOUT 300)
  else()
    gtest_discover_tests(win32_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS win32)
  endif()
endif()
