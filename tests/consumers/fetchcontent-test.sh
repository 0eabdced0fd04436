#!/usr/bin/env bash
# This source tree taken in by another project with FetchContent (from the
# local tree, no network): the project builds the libraries it links and
# nothing else of this one (no tests, demo, benchmarks or reference), and
# its program runs.
#   tests/consumers/fetchcontent-test.sh CXX_COMPILER [EXTRA_FLAGS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cxx="$1"
flags="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cmake -S "$here/fetch" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DFETCHCONTENT_SOURCE_DIR_TOVIKDIALOGS="$root" -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log" ||
  { cat "$work/configure.log"; fail "the FetchContent project did not configure"; }
cmake --build "$work/build" -j 2 >"$work/build.log" || { cat "$work/build.log"; fail "it did not build"; }

# What the build made: the three libraries and the program, nothing more.
built="$(cd "$work/build" && find . -path '*/CMakeFiles' -prune -o -type f \( -name '*.a' -o -perm -u+x \) -print |
         sed 's|.*/||' | LC_ALL=C sort | tr '\n' ' ')"
[ "$built" = "fetch-consumer libtovik_dialogs.a libui_core.a libui_headless.a " ] ||
  fail "the build made more or less than the libraries it links: $built"
[ ! -e "$work/build/_deps/tovikdialogs-build/docs/html" ] || fail "the reference was built"
tests="$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')"
[ "$tests" = 0 ] || fail "the library's tests were registered in the project ($tests)"
echo "-- FetchContent: built only $built"
"$work/build/fetch-consumer"
