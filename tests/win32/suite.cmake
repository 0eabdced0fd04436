# The Win32 host's tests: input translation, the message loop and the hosts'
# conformance test (tests/hosts) with real windows, the dialog's keyboard
# answers through it (under Wine on a private X display, which
# scripts/wine-run.sh gives).
if(TARGET ui_win32)
  add_executable(win32_tests ${CMAKE_CURRENT_LIST_DIR}/Win32TestSupport.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/Win32InputTest.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/Win32LoopTest.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/Win32HostUnderTest.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/../hosts/HostConformanceTest.cpp)
  target_compile_definitions(win32_tests PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(win32_tests PRIVATE ui_win32 ui_paint tovik_dialogs user32 advapi32 GTest::gtest GTest::gtest_main
                                            lumora_warnings)
  lumora_add_gtest(win32_tests win32)
  # FollowSystem: Wine started in a Japanese locale gives Japanese as the
  # user's display language.
  add_test(NAME win32.system_language
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/dialogs/system-language-test.sh $<TARGET_FILE:win32_tests>
            Win32Loop.FollowSystemTakesTheDisplayLanguage ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(win32.system_language PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS win32
                                                        RESOURCE_LOCK wine_prefix)
endif()
