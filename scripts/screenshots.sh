#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/screenshots/: the main window
# and one open dialog of each type, at 1x and 2x, rendered headless by the
# program's own code (no display needed).
#   scripts/screenshots.sh [build-dir]     (default: build-screenshots)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-screenshots}")"
out="$root/docs/screenshots"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target demo_screenshots -j"${JOBS:-2}"
mkdir -p "$out"
"$build/demo/demo_screenshots" "$out"
echo "screenshots written to $out"
