# The library as other projects take it: through pkg-config and a plain
# Makefile, with FetchContent from this tree, and its installed headers in
# a program's own strictly warned files. (The C++17 CMake consumer is the
# demo suite's install test.) What only checks how the library is built
# runs in the plain build, not again in the sanitizer build.
if(TARGET tovik_dialogs AND TARGET ui_sdl AND LUMORA_INSTALL AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME consumers.pkg_config_makefile
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pkg-config-test.sh ${PROJECT_BINARY_DIR}
            ${CMAKE_CXX_COMPILER} "${lumora_consumer_flags}")
  set_tests_properties(consumers.pkg_config_makefile PROPERTIES TIMEOUT 300 LABELS consumers)
  lumora_lsan_suppressions(consumers.pkg_config_makefile)
endif()

if(LUMORA_INSTALL AND NOT LUMORA_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME consumers.installed_headers_warning_free
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/headers-test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(consumers.installed_headers_warning_free PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS consumers)
endif()

if(NOT LUMORA_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME consumers.fetchcontent_builds_only_what_it_links
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fetchcontent-test.sh ${CMAKE_CXX_COMPILER})
  set_tests_properties(consumers.fetchcontent_builds_only_what_it_links PROPERTIES
    TIMEOUT 600 LABELS consumers)
endif()
