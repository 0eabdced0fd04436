#!/usr/bin/env bash
# The whole test run: installs what is missing, then builds and runs every
# test twice (plain with warnings as errors, then under AddressSanitizer and
# UndefinedBehaviorSanitizer with LeakSanitizer on), builds the Windows
# program and runs the Windows tests under Wine, then fuzzes the SVG path
# parser for a bounded time. Fails on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
JOBS="${JOBS:-$(nproc)}"

# Each stage's heading, and at the end how long each took.
STAGES=()
STAGE_NAME="installing what is missing"
STAGE_START=$SECONDS
stage() {
  STAGES+=("$(printf '%6d s  %s' $((SECONDS - STAGE_START)) "$STAGE_NAME")")
  STAGE_NAME="$1"
  STAGE_START=$SECONDS
  echo "== $1"
}

bash scripts/install-deps.sh

run_suite() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_WERROR=ON "$@"
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 600
}

stage "plain build and tests"
run_suite build/ci

stage "clang build and unit tests"
# The same tree under clang++ with the project's own warnings as errors
# (clang's differ from g++'s), then its GoogleTest suites. The tests with
# lower-case names (packages, consumers, real windows) ran above.
cmake -S . -B build/ci-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_WERROR=ON -DLUMORA_DOCS=OFF \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build build/ci-clang -j "$JOBS"
ctest --test-dir build/ci-clang --output-on-failure -j "$JOBS" --timeout 600 -E '^[a-z]'

stage "Windows: the shipped program (32-bit x86) and its ZIP"
exe="$(bash scripts/build-windows.sh build/ci-windows | tail -n 1)"
bash tests/demo/windows-program-test.sh "$exe"
zip_entries="$(cd build/ci-windows/package && cmake -E tar tf DemoLumora-1.0.0-win32.zip)"
for entry in DemoLumora-1.0.0-win32/DemoLumora.exe DemoLumora-1.0.0-win32/README.txt \
             DemoLumora-1.0.0-win32/LICENSE.txt; do
  grep -qx "$entry" <<<"$zip_entries" || { echo "the ZIP lacks $entry"; exit 1; }
done

source scripts/wine-common.sh
wine_arch="$(lumora_wine_test_arch)"
# The log says which build was proven. A kernel started without IA-32
# emulation runs no 32-bit program, Wine's included: the same sources are
# tested as a 64-bit build there.
if [ "$wine_arch" = i686 ]; then
  stage "Windows: the tests under Wine (32-bit x86 build, as shipped)"
else
  stage "Windows: the tests under Wine (64-bit x86-64 build: this machine runs no 32-bit programs)"
fi
run_suite "build/ci-win-$wine_arch" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/$wine_arch-w64-mingw32.cmake"

stage "sanitizer build and tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
run_suite build/ci-asan -DLUMORA_SANITIZE=ON -DLUMORA_DOCS=OFF  # the reference was checked above
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

stage "fuzzing the path-data parser"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/run-fuzz.sh build/ci-fuzz

stage "all tests passed"
printf '%s\n' "${STAGES[@]}"
