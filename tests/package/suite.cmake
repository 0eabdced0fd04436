# The Debian packages: made from this tree, unpacked, built against. Not in
# the sanitizer build: the packages hold plain code.
if(TARGET DemoLumora AND LUMORA_INSTALL AND NOT LUMORA_SANITIZE AND NOT LUMORA_TSAN AND NOT WIN32)
  add_test(NAME package.deb_unpacks_and_builds_hello_dialog
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb-test.sh ${PROJECT_BINARY_DIR} ${CMAKE_CXX_COMPILER})
  set_tests_properties(package.deb_unpacks_and_builds_hello_dialog PROPERTIES TIMEOUT 600 LABELS package)
endif()
