#!/usr/bin/env bash
# DemoLumora in a real window: starts it on a private Xvfb, drives it with
# xdotool as a user would, and checks the captured pixels of every scenario.
#   tests/demo/real-window-test.sh DEMOLUMORA [CAPTURE_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
demo="$1"
export DEMO_SHOT_DIR="${2:-$(mktemp -d)}"
mkdir -p "$DEMO_SHOT_DIR"

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$root/scripts/xvfb-common.sh"
source "$root/scripts/demo-driver.sh"
lumora_start_xvfb || { echo "skipped: no Xvfb could be started"; exit 77; }

failures=0
step() { echo "-- $*"; }
fail() {
  failures=$((failures + 1))
  local keep="$DEMO_SHOT_DIR/failure-$failures.png"
  cp "$DEMO_SHOT" "$keep" 2>/dev/null
  echo "FAILED: $* (capture: $keep)"
}
# expect DESCRIPTION CHECK...: waits for the look, records a failure if it
# never comes.
expect() {
  local what="$1"
  shift
  demo_wait "$@" || fail "$what"
}
dim_stays_single() {
  # Sampled over a second: a second dialog would darken the window to 9 %.
  local i
  for ((i = 0; i < 10; i++)); do
    demo_capture && demo_pixel_is 10 300 474848 || return 1
    sleep 0.1
  done
}

demo_start "$demo" || exit 1
demo_focus
demo_park_pointer

step "main window: strips, background, five tinted buttons in order"
expect "main window" demo_main_window_shown

step "the three notices open with their icon colour and close on OK"
accents=(FFC107 DC3545 17A2B8)
for i in 0 1 2; do
  demo_click_main "$i"
  demo_park_pointer
  expect "scenario $i: dimmed window, white card, icon ${accents[$i]}" demo_dialog_shown "${accents[$i]}"
  demo_click_dialog 0 1
  demo_park_pointer
  expect "scenario $i: dialog gone after OK" demo_main_window_shown
done

step "Confirmation (green): Sim gives the amber warning, Não the blue custom notice"
for answer in "0 FFC107" "1 007BFF"; do
  set -- $answer
  demo_click_main 3
  demo_park_pointer
  expect "Confirmation: question" demo_dialog_shown 28A745
  demo_click_dialog "$1" 2
  demo_park_pointer
  expect "Confirmation, rank $1: follow-up $2" demo_dialog_shown "$2"
  [ "$(demo_count 28A745 117 116 109 110)" -eq 0 ] || fail "Confirmation, rank $1: question still showing"
  demo_click_dialog 0 1
  demo_park_pointer
  expect "Confirmation, rank $1: follow-up gone after OK" demo_main_window_shown
done

step "Custom (blue): Sim, Não and Cancelar each give the teal information notice"
for rank in 0 1 2; do
  demo_click_main 4
  demo_park_pointer
  expect "Custom: question" demo_dialog_shown 007BFF
  demo_click_dialog "$rank" 3
  demo_park_pointer
  expect "Custom, rank $rank: information follow-up" demo_dialog_shown 17A2B8
  [ "$(demo_count 007BFF 117 116 109 110)" -eq 0 ] || fail "Custom, rank $rank: question still showing"
  demo_click_dialog 0 1
  demo_park_pointer
  expect "Custom, rank $rank: follow-up gone after OK" demo_main_window_shown
done

step "keys: they reach a focused main button, but not while a dialog is shown"
demo_key Tab   # focus goes to the first in tab order: "Error"
demo_key space
expect "space on the focused Error button opens its dialog" demo_dialog_shown DC3545
demo_key space Return
dim_stays_single || fail "a key pressed while the dialog was shown opened another dialog"
demo_click_dialog 0 1
demo_park_pointer
expect "Error dialog gone after OK" demo_main_window_shown

step "the main window takes clicks again"
demo_click_main 0
demo_park_pointer
expect "Warning again" demo_dialog_shown FFC107
demo_click_dialog 0 1
demo_park_pointer
expect "Warning gone again" demo_main_window_shown

step "a window made smaller than the card while the dialog opens: the card shrinks to fit and answers"
# At 200 x 250 the card is scaled by (250 - 16) / 400 = 0.585: 163.8 x 234
# from (18.1, 8); its OK button from (23.9, 198.1) to (173.1, 227.4), the
# icon band's square from (67.8, 31.4) to (132.2, 95.8).
demo_click_main 0
xdotool windowsize "$DEMO_WID" 200 250
demo_park_small() { xdotool mousemove --window "$DEMO_WID" 195 245; }
demo_park_small
small_dialog_shown() {
  demo_pixels_are 100 20 FFFFFF  100 180 FFFFFF  30 212 007BFF  165 222 007BFF || return 1
  [ "$(demo_count FFC107 68 32 64 64)" -ge 300 ] || return 1
  # Dimmed around the card: nothing of the window shows at full brightness.
  local p
  for p in "5 125" "195 125" "100 3" "100 246"; do
    set -- $p
    [ $((16#$(demo_pixel "$1" "$2" | cut -c1-2))) -lt 112 ] || return 1
  done
}
expect "small window: the whole card, its OK and its amber icon inside, the window dimmed" small_dialog_shown
demo_click 40 212
demo_park_small
expect "small window: OK closes the dialog" demo_pixel_is 100 20 479EE4
xdotool windowsize "$DEMO_WID" 343 552
demo_park_pointer
expect "back at its own size: the main window as it was" demo_main_window_shown
demo_click_main 0
demo_park_pointer
expect "back at its own size: the dialog at its own size" demo_dialog_shown FFC107
demo_click_dialog 0 1
demo_park_pointer
expect "back at its own size: OK closes it" demo_main_window_shown

step "the program ends cleanly when asked"
demo_stop
rc=$?
[ "$rc" -eq 0 ] || fail "DemoLumora exited with status $rc"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all real-window checks passed"
