# Long seeded runs on the demo's main window in the headless host.
if(TARGET demo_view)
  lumora_test_suite(endurance_tests endurance demo_view ui_headless)
endif()
