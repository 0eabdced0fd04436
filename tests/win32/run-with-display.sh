#!/usr/bin/env bash
# Runs a Windows test program that opens real windows under Wine, on a
# private Xvfb (Wine draws its windows through X).
#   tests/win32/run-with-display.sh EMULATOR PROGRAM.exe [ARGS...]
# Exits 77 (skipped) when Xvfb is missing.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
source "$here/../../scripts/xvfb-common.sh"
lumora_start_xvfb || { echo "skipped: no Xvfb could be started"; exit 77; }
"$@"
