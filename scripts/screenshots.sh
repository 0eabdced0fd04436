#!/usr/bin/env bash
# Regenerates the documentation's pictures in docs/screenshots/, rendered headless
# by the program's own code at 1x and 2x (no display needed): the main
# window and one open dialog of each type, an English dark dialog with a
# heading and a destructive button and an Arabic one, and the animations (APNG, 60
# frames per second) of a dialog opening and closing, of a confirmation
# with its follow-up, and of the twelve-button row. About a minute on two
# cores, most of it spent fitting the animations' overlays. Where the
# Windows cross compiler and Wine are installed, the Windows build renders
# the main window and the confirmation dialog too (stills only), through
# Direct2D and DirectWrite under Wine (windows-*.png; Direct2D there draws
# through OpenGL on a private Xvfb).
#   scripts/screenshots.sh [build-dir]     (default: build-screenshots)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-screenshots}")"
out="$root/docs/screenshots"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_DOCS=OFF >/dev/null
cmake --build "$build" --target screenshots -j"${JOBS:-2}"
mkdir -p "$out"
"$build/tools/screenshots" "$out"
echo "screenshots written to $out"

source "$root/scripts/wine-common.sh"
arch="$(lumora_wine_test_arch)"  # the shipped 32-bit build where Wine can run it
if ! command -v "$arch-w64-mingw32-g++-posix" >/dev/null 2>&1 || [ ! -x "$(lumora_wine_loader "$arch")" ] ||
  ! command -v Xvfb >/dev/null 2>&1; then
  echo "note: no $arch-w64-mingw32 compiler, Wine or Xvfb here: the Windows screenshots stay as they are"
  exit 0
fi
wbuild="$build-windows-$arch"
cmake -S "$root" -B "$wbuild" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_DOCS=OFF >/dev/null
cmake --build "$wbuild" --target screenshots -j"${JOBS:-2}"
source "$root/scripts/xvfb-common.sh"
lumora_start_xvfb
lumora_wine_prefix "$wbuild/wine-$arch" "$arch"
shots="$wbuild/shots"
rm -rf "$shots"
mkdir -p "$shots"
# Wine sees the Linux file system as drive Z:.
lumora_wine "$wbuild/tools/screenshots.exe" "Z:${shots//\//\\}" --stills >/dev/null
for name in main-window dialog-confirmation; do
  for suffix in "" "@2x"; do
    cp "$shots/$name$suffix.png" "$out/windows-$name$suffix.png"
    echo "$out/windows-$name$suffix.png"
  done
done
echo "Windows screenshots written to $out"
