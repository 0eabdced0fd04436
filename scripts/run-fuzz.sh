#!/usr/bin/env bash
# Builds the fuzzers (the path-data parser, the form-description reader) in
# their own tree and runs each on a scratch copy of its seed corpus, so the
# checked-in seeds stay as they are.
#   scripts/run-fuzz.sh [build-dir]     (default: build-fuzz in the repo)
#   FUZZ_SECONDS=300 scripts/run-fuzz.sh    (seconds for each fuzzer)
# Exits non-zero on any crash, leak, timeout or broken invariant; the input
# that caused it is kept in the build dir.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-fuzz}")"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMORA_FUZZ=ON -DLUMORA_TESTS=OFF -DLUMORA_GUI=OFF
cmake --build "$build" --target path_data_fuzz form_reader_fuzz -j"${JOBS:-$(nproc)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# fuzz TARGET SEEDS [OPTIONS]: one fuzzer on a copy of its seeds, for
# FUZZ_SECONDS.
fuzz() {
  local target="$1" seeds="$2"
  shift 2
  mkdir -p "$work/$target"
  cp "$root/fuzz/$seeds"/* "$work/$target"/
  "$build/fuzz/$target" -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/$target-" "$@" "$work/$target"
}
fuzz path_data_fuzz corpus
# Inputs up to 64 KB, so that descriptions nest past the limit.
fuzz form_reader_fuzz form-corpus -max_len=65536
