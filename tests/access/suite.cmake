# The accessible snapshot every screen-reader bridge publishes, and the
# events between two snapshots, headless.
lumora_test_suite(access_tests access ui_access ui_headless)
