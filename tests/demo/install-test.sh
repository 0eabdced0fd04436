#!/usr/bin/env bash
# Installs the dialog library's component of a built tree into a scratch
# prefix, then configures, builds and runs a separate project that finds it
# with find_package; that project is set to C++17, and the library's
# targets raise it to C++20.
#   tests/demo/install-test.sh BUILD_DIR CXX_COMPILER [EXTRA_FLAGS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
cxx="$2"
flags="${3:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" --component dialogs >/dev/null
for f in include/lumora/dialogs/Tovik.Fmx.Dialogs.h include/lumora/ui/core/Form.h \
         lib/cmake/TovikDialogs/TovikDialogsConfig.cmake lib/cmake/TovikDialogs/TovikDialogsConfigVersion.cmake; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

cmake -S "$here/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/build" >/dev/null
grep -qE -- '-std=(c|gnu)\+\+20' "$work/build/CMakeFiles/consumer.dir/flags.make" ||
  { echo "the C++17 consumer was not raised to C++20:"; cat "$work/build/CMakeFiles/consumer.dir/flags.make"; exit 1; }
"$work/build/consumer"
