# What both mingw-w64 cross toolchain files share; each sets
# LUMORA_MINGW_PREFIX and CMAKE_SYSTEM_PROCESSOR, then includes this.
#
# The POSIX thread model gives std::thread and std::mutex; everything is
# linked statically, so the programs need only Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${LUMORA_MINGW_PREFIX}-gcc-posix ${LUMORA_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${LUMORA_MINGW_PREFIX}-g++-posix ${LUMORA_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${LUMORA_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Windows programs run here under Wine: ctest starts each test through
# scripts/wine-run.sh, which picks Wine's loader for the program's
# architecture (Debian's "wine" starts the 32-bit one whenever wine32 is
# installed) and keeps a Wine prefix of the build's own.
find_program(LUMORA_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CACHE)
if(LUMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
endif()
