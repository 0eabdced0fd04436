# Behaviour of the dialog module through the headless host.
lumora_test_suite(dialog_tests dialogs tovik_dialogs ui_headless)
# FollowSystem in a Japanese locale, from LANG (on Windows the Win32 host's
# tests take it from the user's display language).
if(NOT WIN32)
  add_test(NAME dialogs.system_language
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/system-language-test.sh $<TARGET_FILE:dialog_tests>
            Looks.FollowSystemTakesTheSystemsLanguage)
  set_tests_properties(dialogs.system_language PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS dialogs)
endif()

# Pixel probes of rendered dialogs, where the painter is built.
if(TARGET ui_paint)
  lumora_test_suite(dialog_pixel_tests dialogs/pixel tovik_dialogs ui_paint ui_headless)
  if(NOT WIN32)
    # The Cairo painter's layer beneath a dialog's backdrop, frame by frame.
    file(GLOB cairo_dialog_pixel_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pixel/cairo/*.cpp)
    target_sources(dialog_pixel_tests PRIVATE ${cairo_dialog_pixel_tests})
  endif()
endif()
