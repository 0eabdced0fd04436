# Release packages, made by scripts/package.sh (cpack over the install rules
# of cmake/Install.cmake). Everything takes its version from project().
#
#   DemoLumora-<version>-Source.tar.gz   the source tree
# and per platform, in the blocks below. Windows has its program's ZIP only
# (cmake/PackageWindows.cmake, made by scripts/build-windows.sh).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackageWindows.cmake)
  return()
endif()

set(CPACK_PACKAGE_NAME DemoLumora)
set(CPACK_PACKAGE_VENDOR "Tovik Sistemas")
set(CPACK_PACKAGE_CONTACT "Tovik Sistemas <contato@tovik.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_COMPONENTS_ALL demo dialogs)
set(CPACK_COMPONENT_DEMO_DISPLAY_NAME "DemoLumora")
set(CPACK_COMPONENT_DEMO_DESCRIPTION "The demo program: one window, one message dialog of each type.")
set(CPACK_COMPONENT_DIALOGS_DISPLAY_NAME "Tovik dialogs for C++")
set(CPACK_COMPONENT_DIALOGS_DESCRIPTION
  "The message-dialog library with the user-interface layer it stands on: static libraries, headers, a CMake package (find_package(TovikDialogs)) and the API reference.")

# The source package: what git tracks, without builds and local output.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-Source)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/out/" "/__pycache__(/|$)" "\\\\.swp$" "~$")

# What the packages carry beside the install rules (where the copyright
# file is): the changes, the overview, and the reference when it was built.
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtovikdialogs-dev COMPONENT dialogs)
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtovikdialogs-dev/html COMPONENT dialogs OPTIONAL)
# The pages the README links to, beside it as in the tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtovikdialogs-dev/docs COMPONENT dialogs
  FILES_MATCHING PATTERN "*.md" PATTERN api EXCLUDE PATTERN screenshots EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/demolumora COMPONENT demo)

if(NOT WIN32)
  # --- Linux --------------------------------------------------------------
  #   DemoLumora-<version>-Linux.tar.gz        both components, to unpack anywhere
  #   demolumora_<version>_<arch>.deb          the program
  #   libtovikdialogs-dev_<version>_<arch>.deb the library for building programs
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

  # The program: its shared libraries (SDL2, Cairo, Pango, fontconfig, the
  # C++ runtime) are read off the binary by dpkg-shlibdeps, with the
  # versions Debian's symbol files ask for.
  set(CPACK_DEBIAN_DEMO_PACKAGE_NAME demolumora)
  set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_DEMO_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_DEMO_PACKAGE_RECOMMENDS "fonts-open-sans")

  # The library is static: a program built on it links SDL2, Cairo, Pango,
  # fontconfig, GIO (the screen-reader bridge) and the Wayland client
  # library itself, so the package needs their development files, and
  # pkg-config, through which its CMake package finds all but SDL2.
  set(CPACK_DEBIAN_DIALOGS_PACKAGE_NAME libtovikdialogs-dev)
  set(CPACK_DEBIAN_DIALOGS_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DIALOGS_PACKAGE_DEPENDS
    "libsdl2-dev, libcairo2-dev, libpango1.0-dev, libfribidi-dev, libfontconfig-dev, libglib2.0-dev, libwayland-dev, pkg-config")
  set(CPACK_DEBIAN_DIALOGS_PACKAGE_SUGGESTS "cmake, fonts-open-sans")
endif()

include(CPack)
