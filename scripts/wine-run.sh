#!/usr/bin/env bash
# ctest's emulator for the Windows build: runs a Windows program under Wine
# in a prefix of the build's own (BUILD/wine-ARCH, made on first use), so
# tests never touch the user's Wine set-up.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-common.sh"
program="$(realpath "$1")"
shift
build="$(dirname "$program")"
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build="$(dirname "$build")"; done
[ -f "$build/CMakeCache.txt" ] || build="$(dirname "$program")"
arch="$(lumora_pe_arch "$program")"
lumora_wine_prefix "${LUMORA_WINEPREFIX:-$build/wine-$arch}" "$arch"
exec "$WINELOADER" "$program" "$@"
