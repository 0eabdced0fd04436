# Cross-compiling for 64-bit x86 Windows (packages g++-mingw-w64-x86-64 and
# binutils-mingw-w64-x86-64): the same sources as the 32-bit program, for
# running the Windows tests under Wine on machines that execute no 32-bit
# code (a kernel without IA-32 emulation), where Wine runs 64-bit programs
# only.
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
set(LUMORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
