#!/usr/bin/env bash
# Builds DemoLumora for 32-bit Windows (Release, cross-compiled with Debian's
# mingw-w64, installed first where missing) and packs its ZIP,
# DemoLumora-1.0.0-win32.zip: the executable, a short readme and the licence.
#   scripts/build-windows.sh [BUILD-DIR]     # default build-windows
# The last line printed is the path of the built DemoLumora.exe.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-windows}")"

bash "$root/scripts/install-deps.sh" --windows-build
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF
cmake --build "$build" --target DemoLumora -j"${JOBS:-$(nproc)}"
(cd "$build" && cpack -B "$build/package")
echo "package: $build/package/DemoLumora-1.0.0-win32.zip"
echo "$build/demo/DemoLumora.exe"
