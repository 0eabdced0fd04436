# Install rules: the demo program (component "demo") and the dialog library
# with the user-interface core it sits on, its headers and a CMake package
# (component "dialogs"), so that another project can write
#
#   find_package(TovikDialogs 1.0 REQUIRED)
#   target_link_libraries(app PRIVATE Lumora::tovik_dialogs)
#
# Included from demo/CMakeLists.txt; the targets are named, not defined, here.
include(CMakePackageConfigHelpers)

set(TOVIK_DIALOGS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TovikDialogs)

install(TARGETS tovik_dialogs ui_core EXPORT TovikDialogsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dialogs
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dialogs
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumora)
install(FILES ${PROJECT_SOURCE_DIR}/dialogs/Tovik.Fmx.Dialogs.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumora/dialogs COMPONENT dialogs)
file(GLOB ui_core_headers ${PROJECT_SOURCE_DIR}/ui/core/*.h)
install(FILES ${ui_core_headers}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumora/ui/core COMPONENT dialogs)
install(EXPORT TovikDialogsTargets NAMESPACE Lumora::
  DESTINATION ${TOVIK_DIALOGS_CMAKE_DIR} COMPONENT dialogs)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TovikDialogsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfig.cmake
  INSTALL_DESTINATION ${TOVIK_DIALOGS_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/TovikDialogsConfigVersion.cmake
  DESTINATION ${TOVIK_DIALOGS_CMAKE_DIR} COMPONENT dialogs)

if(TARGET DemoLumora AND WIN32)
  # On Windows the program is a folder to unzip and run: the executable and
  # its readme side by side.
  install(TARGETS DemoLumora RUNTIME DESTINATION . COMPONENT demo)
  install(FILES ${PROJECT_SOURCE_DIR}/demo/README-Windows.txt DESTINATION . RENAME README.txt
    COMPONENT demo)
elseif(TARGET DemoLumora)
  install(TARGETS DemoLumora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demo)
  if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/demo/DemoLumora.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT demo)
  endif()
endif()
