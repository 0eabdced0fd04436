#!/usr/bin/env bash
# A program on the SDL host started where there is no display: it must say
# so in one line and end at once with status 1, not run on SDL's offscreen
# driver with no window for anyone to see.
#   tests/demo/no-display-test.sh NAME PROGRAM
# NAME is how the program names itself at the start of its line.
set -euo pipefail
name="$1"
program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# No display of either kind, and no driver asked for. The bound only ends
# a program that failed to notice: it reports at once.
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$program" >"$work/out" 2>&1 || rc=$?
lines="$(wc -l <"$work/out")"
if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "^$name: no display" "$work/out"; then
  echo "FAILED: $name without a display ended with status $rc (1 wanted) and printed $lines lines" \
       "(one wanted, \"$name: no display ...\"):"
  cat "$work/out"
  exit 1
fi
echo "-- $name without a display: $(cat "$work/out") (status 1)"
