# pkg-config modules for the installed libraries, one per library of the
# layer (the AT-SPI bridge's brings the snapshot it publishes):
#
#   tovikdialogs      the dialog module; requires lumora-ui
#   lumora-ui         the user-interface core
#   lumora-headless   forms without windows, for a program's own tests
#   lumora-cairo      the painter on Cairo and Pango
#   lumora-sdl        the SDL2 host, with the painter it draws through
#   lumora-wayland    the Wayland host, with the painter it draws through
#   lumora-atspi      the AT-SPI 2 bridge to screen readers
#
# The libraries are static: a program asks with --static, which lists
# what they are built on (Requires.private, Libs.private) after them, in
# the order a static link needs. The files locate the prefix from where
# they lie (${pcfiledir}), so an unpacked package or a moved prefix works.
#
# Included from cmake/Install.cmake.

set(lumora_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH lumora_pc_to_prefix /${lumora_pc_dir} /)
string(REGEX REPLACE "/$" "" lumora_pc_to_prefix "${lumora_pc_to_prefix}")

# lumora_pkg_config(MODULE TARGET DESCRIPTION [LIBS lib...] [REQUIRES module...]
#                   [REQUIRES_PRIVATE module...] [LIBS_PRIVATE flag...])
# Writes MODULE.pc for TARGET (whose archive comes first in Libs) and
# installs it with the libraries.
function(lumora_pkg_config module target description)
  cmake_parse_arguments(ARG "" "" "LIBS;REQUIRES;REQUIRES_PRIVATE;LIBS_PRIVATE" ${ARGN})
  set(libs "-L\${libdir}")
  foreach(lib IN ITEMS ${target} ${ARG_LIBS})
    get_target_property(name ${lib} OUTPUT_NAME)
    if(NOT name)
      set(name ${lib})
    endif()
    string(APPEND libs " -l${name}")
  endforeach()
  list(JOIN ARG_REQUIRES " " requires)
  list(JOIN ARG_REQUIRES_PRIVATE " " requires_private)
  list(JOIN ARG_LIBS_PRIVATE " " libs_private)
  set(file ${PROJECT_BINARY_DIR}/pkgconfig/${module}.pc)
  file(CONFIGURE OUTPUT ${file} @ONLY CONTENT [[
prefix=${pcfiledir}/@lumora_pc_to_prefix@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@TOVIK_DIALOGS_INCLUDE_DIR@

Name: @module@
Description: @description@
Version: @PROJECT_VERSION@
License: MIT
Requires: @requires@
Requires.private: @requires_private@
Cflags: -I${includedir}
Libs: @libs@
Libs.private: @libs_private@
]])
  install(FILES ${file} DESTINATION ${lumora_pc_dir} COMPONENT dialogs)
endfunction()

lumora_pkg_config(lumora-ui ui_core "The retained-mode user-interface layer's core")
lumora_pkg_config(tovikdialogs tovik_dialogs
  "In-window, non-blocking message dialogs for C++ programs" REQUIRES lumora-ui)
lumora_pkg_config(lumora-headless ui_headless
  "Forms without windows, a virtual clock and synthetic input, for tests" REQUIRES lumora-ui)
if(TARGET ui_cairo)
  get_target_property(modules ui_cairo LUMORA_PKG_CONFIG_MODULES)
  lumora_pkg_config(lumora-cairo ui_cairo "The user-interface layer's painter on Cairo and Pango"
    REQUIRES lumora-ui REQUIRES_PRIVATE ${modules} LIBS_PRIVATE -pthread)
endif()
if(TARGET ui_sdl AND TARGET ui_cairo)
  set(dl "")
  if(CMAKE_DL_LIBS)
    set(dl -l${CMAKE_DL_LIBS})
  endif()
  lumora_pkg_config(lumora-sdl ui_sdl "Native windows and the event loop on SDL2"
    REQUIRES lumora-ui REQUIRES_PRIVATE lumora-cairo sdl2 LIBS_PRIVATE ${dl})
endif()
if(TARGET ui_wayland AND TARGET ui_cairo)
  set(dl "")
  if(CMAKE_DL_LIBS)
    set(dl -l${CMAKE_DL_LIBS})
  endif()
  get_target_property(modules ui_wayland LUMORA_PKG_CONFIG_MODULES)
  lumora_pkg_config(lumora-wayland ui_wayland "Native windows and the event loop on Wayland"
    REQUIRES lumora-ui REQUIRES_PRIVATE lumora-cairo ${modules} LIBS_PRIVATE ${dl})
endif()
if(TARGET ui_atspi)
  get_target_property(modules ui_atspi LUMORA_PKG_CONFIG_MODULES)
  lumora_pkg_config(lumora-atspi ui_atspi "Screen readers over AT-SPI 2 for the user-interface layer"
    LIBS ui_access REQUIRES lumora-ui REQUIRES_PRIVATE ${modules} LIBS_PRIVATE -pthread)
endif()
