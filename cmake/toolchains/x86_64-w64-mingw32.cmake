# Cross-compiling for 64-bit x86 Windows with Debian's mingw-w64 (packages
# g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64). The program ships
# for 32-bit x86; this build is for running the Windows tests under a Wine
# that cannot run 32-bit programs, on a kernel without 32-bit support.
set(LUMORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
