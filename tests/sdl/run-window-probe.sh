#!/usr/bin/env bash
# The real-window test: runs the probe program in a real window on a private
# Xvfb, clicks and types at it with xdotool, captures the window with
# ImageMagick and checks the pixels that prove each step.
# Usage: run-window-probe.sh PATH-TO-sdl_window_probe
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool is missing).
set -u

PROBE="${1:?usage: run-window-probe.sh PROBE}"
HERE="$(cd "$(dirname "$0")" && pwd)"

for tool in Xvfb xdotool import convert setxkbmap; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

# shellcheck source=../../scripts/xvfb-common.sh
source "$HERE/../../scripts/xvfb-common.sh"
lumora_start_xvfb || exit 1

WORK="$(mktemp -d)"
lumora_on_exit "rm -rf '$WORK'"
PROBE_PID=""
lumora_on_exit 'if [ -n "$PROBE_PID" ]; then kill "$PROBE_PID" 2>/dev/null; fi'

fail() {
  echo "FAIL: $*"
  echo "--- probe output"
  cat "$WORK/probe.log" 2>/dev/null
  exit 1
}

# "R,G,B" of one window pixel, from a fresh capture.
pixel() {
  import -window "$WID" "png:$WORK/shot.png" 2>/dev/null || return 1
  convert "$WORK/shot.png" -format \
    "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:
}

# Whether "R,G,B" is within 3 of the expected "R,G,B" in every channel.
near() {
  local IFS=,
  read -r r g b <<<"$1"
  read -r er eg eb <<<"$2"
  [ -n "$r" ] && [ -n "$g" ] && [ -n "$b" ] || return 1
  for d in $((r - er)) $((g - eg)) $((b - eb)); do
    [ "${d#-}" -le 3 ] || return 1
  done
}

# Polls the window (a real process redraws in its own time) until the pixel
# shows the colour, for at most five seconds.
expect_pixel() {
  local x="$1" y="$2" want="$3" what="$4" got="" i
  for ((i = 0; i < 50; i++)); do
    got="$(pixel "$x" "$y")"
    if near "$got" "$want"; then
      echo "ok: $what: ($x,$y) = $got"
      return 0
    fi
    sleep 0.1
  done
  fail "$what: pixel ($x,$y) is $got, expected $want"
}

# A layout with dead keys (US international: the apostrophe is a dead acute).
setxkbmap -display "$DISPLAY" us intl || fail "could not set a keyboard layout with dead keys"

"$PROBE" >"$WORK/probe.log" 2>&1 &
PROBE_PID=$!

WID="$(timeout 15 xdotool search --sync --name '^Lumora window probe$' | head -n 1)"
[ -n "$WID" ] || fail "the probe's window did not appear"
echo "window $WID on $DISPLAY"

RED=208,48,48
GREEN=48,160,64
BLUE=48,80,208
FADED=172,185,236   # blue at opacity 0.4 over white
ACTIVE=240,192,0

# 1. The first frame: background, both rectangles; the new window took the
#    keyboard focus, so the form is active.
expect_pixel 5 5 255,255,255 "form background"
expect_pixel 80 60 "$RED" "left rectangle before the click"
expect_pixel 220 60 "$BLUE" "right rectangle before the click"
expect_pixel 220 150 "$ACTIVE" "active-window mark"

# 2. A click on a rectangle does nothing; a click on the button swaps the
#    left colour once and fades the right rectangle to 0.4.
xdotool mousemove --window "$WID" 220 60 click 1
xdotool mousemove --window "$WID" 80 150 click 1
expect_pixel 80 60 "$GREEN" "left rectangle after the button click"
expect_pixel 220 60 "$FADED" "right rectangle after the fade"

# 3. Space on the focused button clicks it exactly once: back to red.
xdotool key space
expect_pixel 80 60 "$RED" "left rectangle after the space bar"

# 4. Typed characters reach the focused control as text, and so does what
#    a dead key composes (the compose table loads on the first dead key),
#    each exactly once and nothing else.
typed_so_far() { sed -n 's/^typed //p' "$WORK/probe.log" | tr '\n' ' '; }
expect_typed() {
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(typed_so_far)" = "$1" ] && { echo "ok: $2: $1"; return 0; }
    sleep 0.1
  done
  fail "$2: typed \"$(typed_so_far)\", expected \"$1\""
}
xdotool key a
expect_typed "U+0061 " "a typed letter"
xdotool key dead_acute e
expect_typed "U+0061 U+00E9 " "dead acute + e composed"
xdotool key dead_diaeresis u dead_acute space b
expect_typed "U+0061 U+00E9 U+00FC U+0027 U+0062 " "more dead keys, then a letter"

# 5. Escape closes the main form, and the program ends cleanly.
xdotool key Escape
for ((i = 0; i < 100; i++)); do
  kill -0 "$PROBE_PID" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$PROBE_PID" 2>/dev/null && fail "the probe did not exit after Escape"
wait "$PROBE_PID"
status=$?
PROBE_PID=""
[ "$status" -eq 0 ] || fail "the probe exited with $status"
if [ -s "$WORK/probe.log" ]; then
  echo "--- probe output"
  cat "$WORK/probe.log"
fi
echo "PASS"
