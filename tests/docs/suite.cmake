# The Markdown pages: links, anchors, commands and the Debian package lists
# they show (scripts/check-docs.py), and the checker itself on pages made to
# fail. Once, in the plain build: the pages are the same in every build.
if(NOT CMAKE_CROSSCOMPILING AND NOT LUMORA_SANITIZE)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME docs.links_and_commands
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-docs.py ${PROJECT_SOURCE_DIR})
  add_test(NAME docs.checker_finds_faults
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-docs-test.sh ${Python3_EXECUTABLE}
            ${PROJECT_SOURCE_DIR}/scripts/check-docs.py)
  set_tests_properties(docs.links_and_commands docs.checker_finds_faults PROPERTIES LABELS docs)
endif()
