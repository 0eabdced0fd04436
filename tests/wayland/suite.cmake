# The Wayland host: its input translations headless (wayland_tests), and
# DemoLumora on a private Weston with no X display: headless (no seat, the
# probe's own input) at 1x and 2x, and nested in Xvfb at 2x, where the X
# server's pointer and keyboard are the compositor's seat.
if(TARGET ui_wayland)
  lumora_test_suite(wayland_tests wayland ui_wayland)
endif()

if(TARGET ui_wayland AND TARGET DemoLumoraProbe)
  foreach(run "headless;1" "headless;2" "seat;2")
    list(GET run 0 mode)
    list(GET run 1 scale)
    add_test(NAME wayland.${mode}_${scale}x
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland-test.sh ${mode} ${scale}
              $<TARGET_FILE:DemoLumoraProbe> ${CMAKE_CURRENT_BINARY_DIR}/wayland-${mode}-${scale}x)
    set_tests_properties(wayland.${mode}_${scale}x PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
                         LABELS wayland)
    lumora_lsan_suppressions(wayland.${mode}_${scale}x)
  endforeach()
endif()
