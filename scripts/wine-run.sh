#!/usr/bin/env bash
# ctest's emulator for the Windows build: runs a Windows program under Wine
# in a prefix of the build's own (BUILD/wine-ARCH, made on first use), so
# tests never touch the user's Wine set-up, and on a private Xvfb when there
# is no display (Wine draws windows through X).
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# Programs sharing a prefix must not run at once (ctest: RESOURCE_LOCK): a
# prefix has one desktop, on the display of the program that made it.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-common.sh"
source "$here/xvfb-common.sh"
program="$(realpath "$1")"
shift
build="$(dirname "$program")"
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build="$(dirname "$build")"; done
[ -f "$build/CMakeCache.txt" ] || build="$(dirname "$program")"
arch="$(lumora_pe_arch "$program")"
lumora_wine_prefix "${LUMORA_WINEPREFIX:-$build/wine-$arch}" "$arch" || exit 1
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  lumora_start_xvfb || exit 1
  # The prefix's desktop goes with this display.
  lumora_on_exit "lumora_wineserver -k"
fi
"$WINELOADER" "$program" "$@"
