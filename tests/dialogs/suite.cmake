# Behaviour of the dialog module through the headless host.
lumora_test_suite(dialog_tests dialogs tovik_dialogs ui_headless)

# Pixel probes of rendered dialogs, where the painter is built.
if(TARGET ui_paint)
  lumora_test_suite(dialog_pixel_tests dialogs/pixel tovik_dialogs ui_paint ui_headless)
endif()
