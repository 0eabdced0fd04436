#!/usr/bin/env bash
# The whole test run: installs what is missing, then builds and runs every
# test (plain with warnings as errors; the unit tests again under clang),
# builds the Windows program and runs the Windows tests under Wine, runs the
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer with
# LeakSanitizer on and under ThreadSanitizer, then fuzzes the SVG path
# parser and the form-description reader for a bounded time each. Fails on
# any failure or sanitizer report.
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

# clang_suite DIR EXCLUDE [CMAKE OPTIONS]: the tree under clang++ with the
# project's own warnings as errors (clang's differ from g++'s), then its
# tests but those whose names match EXCLUDE.
clang_suite() {
  local dir="$1" exclude="$2"
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_WERROR=ON -DLUMORA_DOCS=OFF \
    -DCMAKE_CXX_COMPILER=clang++ "$@"
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 600 -E "$exclude"
}

stage "clang build and unit tests"
# The GoogleTest suites only: the tests with lower-case names (packages,
# consumers, real windows) ran above.
clang_suite build/ci-clang '^[a-z]'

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

stage "ThreadSanitizer build and tests"
# The tree under clang++ with -fsanitize=thread, then every test that runs
# its code: the GoogleTest suites and the real windows, the screen reader
# and the desktop's settings. Reports raised inside the libraries built
# without it are suppressed (see the file); any other fails the test it
# happens in. What only checks how the library is built or packaged ran in
# the plain build.
export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
clang_suite build/ci-tsan '^(package|consumers|examples|docs)[.]|^demo[.](install|windows)' -DLUMORA_TSAN=ON
unset TSAN_OPTIONS

stage "fuzzing the path-data parser and the form-description reader"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/run-fuzz.sh build/ci-fuzz

stage "all tests passed"
printf '%s\n' "${STAGES[@]}"
