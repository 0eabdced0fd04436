# Cross-compiling for 32-bit x86 Windows, the platform the program ships
# for, with Debian's mingw-w64 (packages g++-mingw-w64-i686 and
# binutils-mingw-w64-i686):
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
set(LUMORA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
