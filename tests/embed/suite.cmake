# The overlay host, headless: a virtual clock for the program's, input fed
# in, frames read back as the program would draw them.
if(TARGET ui_embed AND TARGET tovik_dialogs)
  lumora_test_suite(embed_tests embed ui_embed tovik_dialogs ui_access ui_paint)
endif()
