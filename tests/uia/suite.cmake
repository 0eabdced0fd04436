# The UI Automation provider under Wine: its objects driven through their
# COM interfaces in this process, and DemoLumora.exe walked from here by a
# client in another process. One executable: a Wine process start costs
# seconds.
if(TARGET ui_uia AND TARGET demo_view AND TARGET DemoLumora)
  file(GLOB uia_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  # The suite's platform comes from the Win32 host's test support.
  add_executable(uia_tests ${uia_test_sources}
                           ${CMAKE_CURRENT_LIST_DIR}/../win32/Win32TestSupport.cpp)
  # The program the client starts, from the test's own folder.
  file(RELATIVE_PATH uia_demo_program ${CMAKE_CURRENT_BINARY_DIR}
       ${PROJECT_BINARY_DIR}/demo/DemoLumora.exe)
  target_compile_definitions(uia_tests PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                               LUMORA_DEMO_PROGRAM=L"${uia_demo_program}")
  target_link_libraries(uia_tests PRIVATE ui_uia demo_view ui_paint oleaut32 ole32 user32
                                          GTest::gtest GTest::gtest_main lumora_warnings)
  add_dependencies(uia_tests DemoLumora)
  lumora_add_gtest(uia_tests uia)
endif()
