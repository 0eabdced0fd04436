# Cross-compiling for 32-bit x86 Windows, the platform the program ships
# for, with Debian's mingw-w64 (packages g++-mingw-w64-i686 and
# binutils-mingw-w64-i686):
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
set(LUMORA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)

# Doubles and floats are computed in SSE2, as every 64-bit build computes
# them. The compiler's default for this target is the x87 unit, whose
# 80-bit registers round a result twice (to 64 bits of mantissa, then to
# the variable's 53 or 24) and keep intermediates wider than their type:
# the same sources then give other numbers, and other pixels, than the
# other builds. Windows 7, the oldest system the program claims, requires a
# processor with SSE2 since its March 2018 updates (Windows 8 and later
# always did), and Visual Studio's x86 compiler has used SSE2 by default
# (/arch:SSE2) since Visual Studio 2012. They are compile options rather
# than CMAKE_CXX_FLAGS_INIT so that they hold in a build folder configured
# before (its cache keeps the flags it began with) and whatever
# CMAKE_CXX_FLAGS is given; the core refuses to compile without them.
add_compile_options(-msse2 -mfpmath=sse)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
