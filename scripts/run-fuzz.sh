#!/usr/bin/env bash
# Builds the path-data fuzzer in its own tree and runs it on a scratch copy of
# the seed corpus, so the checked-in seeds stay as they are.
#   scripts/run-fuzz.sh [build-dir]     (default: build-fuzz in the repo)
#   FUZZ_SECONDS=300 scripts/run-fuzz.sh
# Exits non-zero on any crash, leak, timeout or broken invariant; the input
# that caused it is kept in the build dir.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-fuzz}")"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMORA_FUZZ=ON -DLUMORA_TESTS=OFF -DLUMORA_GUI=OFF
cmake --build "$build" --target path_data_fuzz -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/fuzz/corpus/* "$work"/

"$build/fuzz/path_data_fuzz" -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$build/" "$work"
