#!/usr/bin/env bash
# The whole test run: installs what is missing, then builds and runs every
# test twice (plain with warnings as errors, then under AddressSanitizer and
# UndefinedBehaviorSanitizer with LeakSanitizer on), then fuzzes the SVG
# path parser for a bounded time. Fails on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
JOBS="${JOBS:-$(nproc)}"

bash scripts/install-deps.sh

run_suite() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_WERROR=ON "$@"
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 600
}

echo "== plain build and tests"
run_suite build/ci

echo "== sanitizer build and tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
run_suite build/ci-asan -DLUMORA_SANITIZE=ON -DLUMORA_DOCS=OFF  # the reference was checked above
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== fuzzing the path-data parser"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/run-fuzz.sh build/ci-fuzz

echo "== all tests passed"
