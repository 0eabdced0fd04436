# The painter's pixel tests, shared by every painter: the same behaviour
# tables run on Cairo and on Direct2D.
if(LUMORA_GUI AND TARGET ui_paint)
  lumora_test_suite(paint_tests paint ui_paint ui_headless)
  if(NOT WIN32)
    # The Cairo painter's own checks: its rectangle fill against Cairo's
    # fill, its UTF-8 for Pango, its budget for paths of countless points,
    # the font sizes it hands Pango.
    file(GLOB cairo_paint_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cairo/*.cpp)
    target_sources(paint_tests PRIVATE ${cairo_paint_tests})
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(PAINT_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo glib-2.0)
    target_link_libraries(paint_tests PRIVATE PkgConfig::PAINT_TEST_CAIRO)
  else()
    # The Direct2D painter's window painter on real windows.
    file(GLOB direct2d_paint_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/direct2d/*.cpp)
    target_sources(paint_tests PRIVATE ${direct2d_paint_tests})
    target_compile_definitions(paint_tests PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
    target_link_libraries(paint_tests PRIVATE gdi32 user32)
  endif()
endif()
