# The examples, built against the installed package and run.
if(TARGET tovik_dialogs AND TARGET ui_sdl AND LUMORA_INSTALL)
  add_test(NAME examples.build_against_installed_package_and_run
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/examples-test.sh ${PROJECT_BINARY_DIR}
            ${CMAKE_CXX_COMPILER} "${lumora_consumer_flags}")
  set_tests_properties(examples.build_against_installed_package_and_run PROPERTIES
    TIMEOUT 600 LABELS examples)
endif()
