#!/usr/bin/env bash
# Builds the release packages of the version in CMakeLists.txt:
#   DemoLumora-<version>-Source.tar.gz        the source tree
#   DemoLumora-<version>-Linux.tar.gz         the program and the library
#   demolumora_<version>_<arch>.deb           the program
#   libtovikdialogs-dev_<version>_<arch>.deb  the library, its headers, CMake
#                                             package and API reference
#   scripts/package.sh [BUILD_DIR [OUT_DIR]]
# BUILD_DIR defaults to build-package, a Release build made here; OUT_DIR to
# out/packages. What goes into the packages is cmake/Packaging.cmake's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-package}")"
out="$(realpath -m "${2:-$root/out/packages}")"

bash "$root/scripts/install-deps.sh"
if [ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]; then
  echo "note: the tree has uncommitted changes; the source package holds them" >&2
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}"   # the reference too, when doxygen is there

mkdir -p "$out"
(cd "$build" && cpack -B "$out" && cpack --config CPackSourceConfig.cmake -B "$out")
rm -rf "$out/_CPack_Packages"
echo "packages in $out:"
ls -1 "$out"
