# The documentation's animation writer, read back as a viewer reads it.
if(TARGET tools_apng)
  find_package(ZLIB REQUIRED)
  lumora_test_suite(apng_tests tools tools_apng ZLIB::ZLIB)
endif()
