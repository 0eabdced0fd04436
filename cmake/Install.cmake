# Install rules: the demo program (component "demo") and, for programs of
# their own (component "dialogs"), the dialog library with the layer it
# sits on: the user-interface core, the headless host, and this platform's
# painter and windowing host, their public headers and a CMake package, so
# that another project can write
#
#   find_package(TovikDialogs 1.0 REQUIRED)
#   target_link_libraries(app PRIVATE Lumora::tovik_dialogs Lumora::ui_sdl)
#
# (Lumora::ui_win32 on Windows), or over a window and a loop of its own:
#
#   target_link_libraries(game PRIVATE Lumora::tovik_dialogs Lumora::embed_sdl)
#
# and, through pkg-config (lib/pkgconfig), a plain Makefile
#
#   CXXFLAGS += -std=c++20 $(shell pkg-config --cflags tovikdialogs lumora-sdl)
#   LDLIBS += $(shell pkg-config --static --libs tovikdialogs lumora-sdl)
#
# Included from the top CMakeLists.txt once every target is defined; the
# targets are named, not defined, here. Where LUMORA_INSTALL is off only
# the lists below are made (the reference documents the same headers).
include(CMakePackageConfigHelpers)

set(TOVIK_DIALOGS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TovikDialogs)
set(TOVIK_DIALOGS_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/lumora)

# Each library with the public headers it brings; a painter or host this
# platform does not build is left out.
set(tovik_dialogs_targets tovik_dialogs ui_core ui_headless)
set(tovik_dialogs_headers dialogs/Tovik.Fmx.Dialogs.h ui/headless/Headless.h)
file(GLOB ui_core_headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/ui/core/*.h)
list(APPEND tovik_dialogs_headers ${ui_core_headers})
if(TARGET ui_paint)
  get_target_property(painter ui_paint ALIASED_TARGET)
  list(APPEND tovik_dialogs_targets ${painter})
  list(APPEND tovik_dialogs_headers ui/paint/Painter.h)
endif()
if(TARGET ui_sdl)
  list(APPEND tovik_dialogs_targets ui_sdl)
  list(APPEND tovik_dialogs_headers ui/sdl/SdlPlatform.h)
endif()
if(TARGET ui_win32)
  list(APPEND tovik_dialogs_targets ui_win32)
  list(APPEND tovik_dialogs_headers ui/win32/Win32Platform.h)
endif()
if(TARGET ui_wayland)
  list(APPEND tovik_dialogs_targets ui_wayland)
  list(APPEND tovik_dialogs_headers ui/wayland/WaylandPlatform.h)
endif()
if(TARGET ui_atspi)
  list(APPEND tovik_dialogs_targets ui_access ui_gio ui_atspi)
  list(APPEND tovik_dialogs_headers ui/atspi/AtspiBridge.h)
endif()
if(TARGET ui_uia)
  list(APPEND tovik_dialogs_targets ui_access ui_uia)
  list(APPEND tovik_dialogs_headers ui/win32/uia/UiaBridge.h)
endif()
# The overlay host for a window the program owns, and its adapters.
if(TARGET ui_embed)
  list(APPEND tovik_dialogs_targets ui_embed)
  list(APPEND tovik_dialogs_headers ui/embed/Overlay.h)
endif()
if(TARGET embed_sdl)
  list(APPEND tovik_dialogs_targets embed_sdl)
  list(APPEND tovik_dialogs_headers ui/embed/sdl/SdlOverlay.h)
endif()
if(TARGET embed_gl)
  list(APPEND tovik_dialogs_targets embed_gl)
  list(APPEND tovik_dialogs_headers ui/embed/gl/GlOverlay.h)
endif()

# The API reference documents what is installed (docs/CMakeLists.txt).
set_property(GLOBAL PROPERTY TOVIK_DIALOGS_PUBLIC_HEADERS ${tovik_dialogs_headers})
if(NOT LUMORA_INSTALL)
  return()
endif()

install(TARGETS ${tovik_dialogs_targets} EXPORT TovikDialogsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dialogs
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dialogs
  INCLUDES DESTINATION ${TOVIK_DIALOGS_INCLUDE_DIR})
foreach(header IN LISTS tovik_dialogs_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
    DESTINATION ${TOVIK_DIALOGS_INCLUDE_DIR}/${folder} COMPONENT dialogs)
endforeach()
install(EXPORT TovikDialogsTargets NAMESPACE Lumora::
  DESTINATION ${TOVIK_DIALOGS_CMAKE_DIR} COMPONENT dialogs)

# What the package config must find before the targets: the libraries the
# painter and the host are built on (static libraries bring their
# dependencies along).
set(TOVIK_DIALOGS_FIND_DEPENDENCIES "")
if(TARGET ui_sdl)
  string(APPEND TOVIK_DIALOGS_FIND_DEPENDENCIES "find_dependency(SDL2)\n")
endif()
if(TARGET ui_atspi OR TARGET ui_cairo)
  string(APPEND TOVIK_DIALOGS_FIND_DEPENDENCIES "find_dependency(Threads)\n")
endif()
# Libraries found through pkg-config: the same modules, under the imported
# target name the library was built with.
foreach(target IN LISTS tovik_dialogs_targets)
  get_target_property(prefix ${target} LUMORA_PKG_CONFIG_PREFIX)
  if(NOT prefix)
    continue()
  endif()
  get_target_property(modules ${target} LUMORA_PKG_CONFIG_MODULES)
  list(JOIN modules " " modules)
  string(APPEND TOVIK_DIALOGS_FIND_DEPENDENCIES "\
find_dependency(PkgConfig)
if(NOT TARGET PkgConfig::${prefix})
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${modules})
  if(NOT ${prefix}_FOUND)
    set(TovikDialogs_FOUND FALSE)
    set(TovikDialogs_NOT_FOUND_MESSAGE \"Lumora::${target} needs the pkg-config modules ${modules}\")
    return()
  endif()
endif()
")
endforeach()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TovikDialogsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfig.cmake
  INSTALL_DESTINATION ${TOVIK_DIALOGS_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfigVersion.cmake
  DESTINATION ${TOVIK_DIALOGS_CMAKE_DIR} COMPONENT dialogs)
if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PkgConfig.cmake)
endif()

# The licence (MIT, LICENSE at the root) travels with every copy: as
# Debian's machine-readable copyright file beside each package's
# documentation, and as LICENSE.txt beside the Windows program.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE lumora_licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" lumora_match "${lumora_licence}")
set(lumora_copyright_holders "${CMAKE_MATCH_1}")
# The terms follow the copyright line; in the copyright file each line is
# indented by one space and an empty one is " .".
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n" "" lumora_licence_terms "${lumora_licence}")
string(STRIP "${lumora_licence_terms}" lumora_licence_terms)
string(REGEX REPLACE "\n\n+" "\n.\n" lumora_licence_terms "${lumora_licence_terms}")
string(REPLACE "\n" "\n " lumora_licence_terms " ${lumora_licence_terms}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${PROJECT_BINARY_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtovikdialogs-dev COMPONENT dialogs)

if(TARGET DemoLumora AND WIN32)
  # On Windows the program is a folder to unzip and run: the executable,
  # its readme and the licence side by side.
  install(TARGETS DemoLumora RUNTIME DESTINATION . COMPONENT demo)
  install(FILES ${PROJECT_SOURCE_DIR}/demo/README-Windows.txt DESTINATION . RENAME README.txt
    COMPONENT demo)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT demo)
elseif(TARGET DemoLumora)
  install(TARGETS DemoLumora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demo)
  install(FILES ${PROJECT_BINARY_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/demolumora COMPONENT demo)
  if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/demo/DemoLumora.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT demo)
  endif()
endif()
