# Cross-compiling for 64-bit x86 Windows (package g++-mingw-w64-x86-64):
# the same sources as the 32-bit program, for running the Windows tests
# under Wine on machines that execute no 32-bit code (Wine's wine64).
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(LUMORA_MINGW_PREFIX x86_64-w64-mingw32)
# Debian's "wine" starts the 32-bit loader whenever wine32 is installed.
set(LUMORA_WINE_NAMES wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
