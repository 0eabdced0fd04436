#!/usr/bin/env bash
# Regenerates the README's pictures in docs/screenshots/, rendered headless
# by the program's own code at 1x and 2x (no display needed): the main
# window and one open dialog of each type, and the animations (APNG, 60
# frames per second) of a dialog opening and closing, of a confirmation
# with its follow-up, and of the twelve-button row. About a minute on two
# cores, most of it spent fitting the animations' overlays.
#   scripts/screenshots.sh [build-dir]     (default: build-screenshots)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-screenshots}")"
out="$root/docs/screenshots"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_DOCS=OFF >/dev/null
cmake --build "$build" --target demo_screenshots -j"${JOBS:-2}"
mkdir -p "$out"
"$build/demo/demo_screenshots" "$out"
echo "screenshots written to $out"
