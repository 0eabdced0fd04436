#!/usr/bin/env bash
# DemoLumora on a private Weston at a given scale: the program's window
# captured from the compositor's output, one notice opened and answered,
# keys, a clean end.
#   tests/wayland/wayland-test.sh headless|seat SCALE DEMOLUMORAPROBE [CAPTURE_DIR]
# headless  Weston's headless backend (pixman renderer), and no X display
#           (DISPLAY unset): Wayland only. No seat either, so clicks
#           and keys go through the probe's own input (LUMORA_PROBE_INPUT),
#           and the output is captured with Weston's screenshooter. Also
#           checks that without a compositor, or with X11 asked for and no X
#           display, the program says so in one line and exits 1, and at 1x
#           that LUMORA_SCALE=1.5 paints a fractional buffer the viewport
#           shows at the window's size.
# seat      Weston nested in a private Xvfb: the X server's pointer and
#           keyboard are the compositor's seat, so xdotool clicks and types
#           through Weston; the output is captured from Weston's X window.
#           Both WAYLAND_DISPLAY and DISPLAY are set, as in a desktop session
#           with XWayland: the program takes Wayland (the output's scale),
#           and with LUMORA_BACKEND=x11 X11 (the X display's 1x).
# Exits 77 (skipped) when Weston or a tool is missing.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mode="$1"
scale="$2"
probe="$3"
export DEMO_SHOT_DIR="${4:-$(mktemp -d)}"
mkdir -p "$DEMO_SHOT_DIR"

tools=(weston convert)
[ "$mode" = headless ] && tools+=(weston-screenshooter)
[ "$mode" = seat ] && tools+=(Xvfb xdotool import)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$root/scripts/xvfb-common.sh"
source "$root/scripts/weston-common.sh"
source "$root/scripts/demo-driver.sh"
source "$root/scripts/demo-checks.sh"
export DEMO_SCALE="$scale"

# 1. The compositor, and the ways the program has to capture and drive it.
if [ "$mode" = headless ]; then
  lumora_start_weston headless "$scale" 450x700 || { echo "skipped: Weston would not start"; exit 77; }
  # The compositor's output as it stands, by its screenshooter.
  demo_capture() {
    local dir="$DEMO_SHOT_DIR/screenshooter"
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && timeout 10 weston-screenshooter >/dev/null 2>&1) || return 1
    mv "$dir"/wayland-screenshot-*.png "${1:-$DEMO_SHOT}" 2>/dev/null
  }
  demo_click() { echo "click $1 $2" >&3; }
  demo_key() { local k; for k in "$@"; do echo "key $k" >&3; done; }
  demo_park_pointer() { :; }
  demo_focus() { :; }
else
  export LUMORA_XVFB_SCREEN=1000x1500x24
  lumora_start_xvfb || { echo "skipped: no Xvfb could be started"; exit 77; }
  lumora_start_weston x11 "$scale" 450x700 || { echo "skipped: Weston would not start"; exit 77; }
  DEMO_WID="$LUMORA_WESTON_WINDOW"
  # The compositor draws the pointer into its output: it waits on its panel,
  # away from the window.
  demo_park_pointer() { xdotool mousemove --window "$DEMO_WID" 300 5; }
  # The X keyboard focus goes to Weston before the program's window maps:
  # Weston hands the keyboard to the window it activates, and a focus that
  # came to its X window later would put back the focus it had before (none).
  demo_focus() { :; }
  xdotool windowfocus --sync "$DEMO_WID"
fi

if [ "$mode" = headless ]; then
  step "only Wayland, and nothing there: one line, exit status 1"
  for case in "WAYLAND_DISPLAY=lumora-nowhere" "LUMORA_BACKEND=x11"; do
    err="$(env -u DISPLAY "$case" "$probe" 2>&1 >/dev/null)"
    rc=$?
    if [ "$rc" -ne 1 ] || [ "$(grep -c . <<<"$err")" -ne 1 ] || ! grep -q '^DemoLumora: ' <<<"$err"; then
      fail "$case: status $rc and: $err"
    else
      echo "   $case: $err"
    fi
  done
fi

# 2. The program: Wayland only (headless), or Wayland and X (seat).
no_x=(-u DISPLAY)
[ "$mode" = seat ] && no_x=()
step "DemoLumora on Wayland at scale $scale"
input="$DEMO_SHOT_DIR/input"
rm -f "$input" && mkfifo "$input"
env "${no_x[@]}" LUMORA_PROBE_INPUT=1 "$probe" <"$input" >"$DEMO_SHOT_DIR/probe.out" 2>"$DEMO_SHOT_DIR/probe.err" &
DEMO_PID=$!
exec 3>"$input"
lumora_on_exit "exec 3>&-; demo_kill"
for ((i = 0; i < 200; i++)); do
  grep -q '^first-frame' "$DEMO_SHOT_DIR/probe.out" && break
  kill -0 "$DEMO_PID" 2>/dev/null || break
  sleep 0.05
done
read -r -a first < <(grep '^first-frame' "$DEMO_SHOT_DIR/probe.out")
[ "${first[7]:-}" = "$scale.000" ] || { fail "first frame: ${first[*]:-none} (scale $scale expected)"; exit 1; }
echo "   ${first[*]}"

step "the program's last buffer is 343 x 552 units at $scale pixels a unit"
echo "shot $DEMO_SHOT_DIR/buffer.png" >&3
for ((i = 0; i < 100; i++)); do grep -q '^shot ' "$DEMO_SHOT_DIR/probe.out" && break; sleep 0.05; done
read -r -a shot < <(grep '^shot ' "$DEMO_SHOT_DIR/probe.out")
[ "${shot[2]:-} ${shot[3]:-}" = "$((343 * scale)) $((552 * scale))" ] ||
  fail "the buffer is ${shot[2]:-?} x ${shot[3]:-?} pixels"

step "the compositor shows the window at ${scale}x: its strips 343 x 130 units"
demo_park_pointer
# libdecor's frame, drawn around the window, may shade the window's last
# column of pixels with its shadow: the strips show 343 units, or a pixel
# less. (The buffer's own size is checked above.)
window_wide() { [ "$DEMO_CLIENT_WIDTH" -ge $((343 * scale - 1)) ] && [ "$DEMO_CLIENT_WIDTH" -le $((343 * scale)) ]; }
strips_high() { [ "$DEMO_STRIPS_HEIGHT" -eq $((130 * scale)) ]; }
# On a loaded machine the compositor's output may lag the program's first
# frames by a few seconds, its window edges blended meanwhile: look again
# (for up to 5 s) before judging, as every other look is polled.
for ((look = 0; look < 20; look++)); do
  DEMO_WAIT=10 demo_locate_client || { fail "no strip pixels in the output"; exit 1; }
  window_wide && strips_high && break
  sleep 0.25
done
window_wide || fail "the window is $DEMO_CLIENT_WIDTH pixels wide"
strips_high || fail "the strips are $DEMO_STRIPS_HEIGHT pixels high"
expect "main window" demo_main_window_shown

step "Warning opens its notice; at ${scale}x its card's edges are crisp; OK closes it"
demo_click_main 0
demo_park_pointer
expect "the warning notice" demo_dialog_shown FFC107
if [ "$scale" -eq 2 ]; then
  demo_card_edges_crisp || fail "the card's edges are not crisp at 2x"
fi
demo_click_dialog 0 1
demo_park_pointer
expect "the notice gone after OK" demo_main_window_shown

step "keys: Tab to the Error button, space opens its notice"
demo_focus
demo_key Tab space
expect "space on the focused Error button" demo_dialog_shown DC3545
demo_click_dialog 0 1
demo_park_pointer
expect "the Error notice gone after OK" demo_main_window_shown

step "the program ends cleanly when asked"
if [ "$mode" = headless ]; then echo quit >&3; else kill -TERM "$DEMO_PID"; fi
for ((i = 0; i < 200; i++)); do kill -0 "$DEMO_PID" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$DEMO_PID" 2>/dev/null; then
  fail "DemoLumora did not end"
else
  wait "$DEMO_PID"
  rc=$?
  DEMO_PID=""
  [ "$rc" -eq 0 ] || fail "DemoLumora exited with status $rc: $(grep -v '^frame' "$DEMO_SHOT_DIR/probe.err")"
fi

if [ "$mode" = seat ]; then
  # Last: its X window takes the X keyboard focus from Weston's.
  step "LUMORA_BACKEND=x11 with both displays there: X11, at the X display's 1x"
  x11_out="$(echo quit | LUMORA_BACKEND=x11 LUMORA_PROBE_INPUT=1 timeout 30 "$probe" 2>/dev/null)"
  grep -q '^first-frame .* scale 1.000$' <<<"$x11_out" || fail "LUMORA_BACKEND=x11 gave: $x11_out"
fi

if [ "$mode" = headless ] && [ "$scale" -eq 1 ]; then
  step "LUMORA_SCALE=1.5 on a 1x output: a 515 x 828 buffer shown at 343 x 552 through the viewport"
  rm -f "$input" && mkfifo "$input"
  env -u DISPLAY LUMORA_SCALE=1.5 LUMORA_PROBE_INPUT=1 "$probe" <"$input" >"$DEMO_SHOT_DIR/probe.out" 2>"$DEMO_SHOT_DIR/probe.err" &
  DEMO_PID=$!
  exec 3>"$input"
  for ((i = 0; i < 200; i++)); do grep -q '^first-frame' "$DEMO_SHOT_DIR/probe.out" && break; sleep 0.05; done
  echo "shot $DEMO_SHOT_DIR/buffer-1.5.png" >&3
  for ((i = 0; i < 100; i++)); do grep -q '^shot ' "$DEMO_SHOT_DIR/probe.out" && break; sleep 0.05; done
  read -r -a shot < <(grep '^shot ' "$DEMO_SHOT_DIR/probe.out")
  [ "${shot[2]:-} ${shot[3]:-}" = "515 828" ] || fail "the buffer at 1.5 is ${shot[2]:-?} x ${shot[3]:-?} pixels"
  DEMO_SCALE=1 DEMO_WAIT=10 demo_locate_client || fail "no strip pixels at 1.5"
  [ "$DEMO_CLIENT_WIDTH" -ge 342 ] && [ "$DEMO_CLIENT_WIDTH" -le 343 ] ||
    fail "the window at 1.5 is shown $DEMO_CLIENT_WIDTH pixels wide"
  echo quit >&3
  for ((i = 0; i < 200; i++)); do kill -0 "$DEMO_PID" 2>/dev/null || break; sleep 0.05; done
  wait "$DEMO_PID" || fail "DemoLumora exited with status $? at 1.5"
  DEMO_PID=""
fi

checks_done Wayland
