# The Windows package: DemoLumora-1.0.0-win32.zip with DemoLumora.exe, its
# readme and the licence (LICENSE.txt), nothing else (the dialog library's install rules are left
# out). scripts/build-windows.sh makes it; by hand:
#
#   cmake --build BUILD --target DemoLumora && cpack --config BUILD/CPackConfig.cmake
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME DemoLumora)
set(CPACK_PACKAGE_VENDOR "Tovik Sistemas")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DemoLumora: an in-window message dialog, demonstrated")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(lumora_package_arch win32)
else()
  set(lumora_package_arch win64)
endif()
set(CPACK_PACKAGE_FILE_NAME DemoLumora-${CPACK_PACKAGE_VERSION}-${lumora_package_arch})
# Only the program's component: build directory, project, component, subdirectory.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};DemoLumora;demo;/")
set(CPACK_STRIP_FILES ON)
# The package needs the program only, which the script builds first: cpack
# need not build everything else.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
