#!/usr/bin/env bash
# DemoLumora in a real window: starts it on a private Xvfb, drives it with
# xdotool as a user would, and checks the captured pixels of every scenario.
#   tests/demo/real-window-test.sh [--wine PREFIX] [--dpi N] DEMOLUMORA [CAPTURE_DIR]
# With --wine, DEMOLUMORA is the Windows build, run under Wine in PREFIX
# (made on first use) at N dots per inch (default 96). Without it, N is the
# X desktop's: the Xft.dpi resource (xrdb), then an XSETTINGS manager
# (xsettingsd) that says 96 and then N again while the program runs, which
# the window follows. Either way the same checks at the scale that gives,
# plus the client area's size in pixels and, at 2x, the card's crisp edges.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or Wine (xrdb and
# xsettingsd for the X desktop at N) is missing.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
wine_prefix=""
dpi=96
while [ $# -gt 0 ]; do
  case "$1" in
    --wine) wine_prefix="$2"; shift 2 ;;
    --dpi) dpi="$2"; shift 2 ;;
    *) break ;;
  esac
done
demo="$1"
export DEMO_SHOT_DIR="${2:-$(mktemp -d)}"
mkdir -p "$DEMO_SHOT_DIR"

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$root/scripts/xvfb-common.sh"
source "$root/scripts/demo-driver.sh"
launch=("$demo")
if [ -n "$wine_prefix" ]; then
  source "$root/scripts/wine-common.sh"
  arch="$(lumora_pe_arch "$demo")"
  [ -x "$(lumora_wine_loader "$arch")" ] || { echo "skipped: no Wine for $arch programs"; exit 77; }
  lumora_wine_prefix "$wine_prefix" "$arch" "$dpi" || exit 1
  launch=("$WINELOADER" "$demo")
  # Room for the window at 2x (a 686 x 1104 client area and its frame).
  export LUMORA_XVFB_SCREEN=1600x1400x24
  export DEMO_SCALE=$((dpi / 96)) DEMO_CLOSE_KEYS=alt+F4
  # Direct2D under Wine draws through OpenGL on a software rasteriser: the
  # first frame waits seconds for its device, and on a busy machine every
  # frame takes a good part of a second.
  export DEMO_WAIT="${DEMO_WAIT:-30}"
fi
if [ -n "$wine_prefix" ]; then
  lumora_on_exit lumora_wineserver\ -k
  # Without a display the window cannot be made: one clear line, status 1.
  echo "-- a start-up failure (no display): one message, exit status 1"
  startup_err="$(env -u DISPLAY "${launch[@]}" 2>&1 >/dev/null)"
  startup_rc=$?
  if [ "$startup_rc" -ne 1 ] || [ "$(grep -c . <<<"$startup_err")" -ne 1 ] ||
     ! grep -q '^DemoLumora: ' <<<"$startup_err"; then
    echo "FAILED: start-up failure gave status $startup_rc and: $startup_err"
    exit 1
  fi
  echo "   $startup_err"
fi
x11_scaled=""
if [ -z "$wine_prefix" ] && [ "$dpi" != 96 ]; then
  for tool in xrdb xsettingsd; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  x11_scaled=1
  export LUMORA_XVFB_SCREEN=1600x1400x24 DEMO_SCALE=$((dpi / 96))
fi
lumora_start_xvfb || { echo "skipped: no Xvfb could be started"; exit 77; }
if [ -n "$x11_scaled" ]; then
  # The desktop's DPI as xrdb leaves it for programs that read no manager.
  echo "Xft.dpi: $dpi" | xrdb -merge || { echo "FAILED: xrdb"; exit 1; }
fi

source "$root/scripts/demo-checks.sh"
dim_stays_single() {
  # Sampled over a second: a second dialog would darken the window to 9 %.
  local i
  for ((i = 0; i < 10; i++)); do
    demo_capture && demo_pixel_is 10 300 474848 || return 1
    sleep 0.1
  done
}

demo_start "${launch[@]}" || exit 1
demo_focus
if [ -n "$wine_prefix" ]; then
  # Wine draws the window's frame: the client area starts where the first
  # strip's pixels do, and spans 343 x 552 units at the scale the DPI gives.
  step "client area: 343 x 552 units at $DEMO_SCALE device pixels per unit"
  # Direct2D's first frame under Wine waits for its OpenGL device (shaders
  # compiled on the processor by Mesa's llvmpipe): seconds on a busy machine.
  DEMO_WAIT=30 demo_locate_client || { fail "no strip pixels in the window"; exit 1; }
  [ "$DEMO_CLIENT_WIDTH" -eq $((343 * DEMO_SCALE)) ] ||
    fail "client area $DEMO_CLIENT_WIDTH pixels wide, not $((343 * DEMO_SCALE))"
  [ "$DEMO_STRIPS_HEIGHT" -eq $((130 * DEMO_SCALE)) ] ||
    fail "strips $DEMO_STRIPS_HEIGHT pixels high, not $((130 * DEMO_SCALE))"
  # Below the strips the bare background runs down to the client's end: a
  # column one unit wide, 422 units high.
  below=$(($(demo_count EDF0F0 5 130 1 422) / DEMO_SCALE))
  [ "$below" -eq $((422 * DEMO_SCALE)) ] ||
    fail "client area $((DEMO_STRIPS_HEIGHT + below)) pixels high, not $((552 * DEMO_SCALE))"
fi
# The window's size in pixels, from a capture: "W H".
window_pixels() { demo_capture && convert "$DEMO_SHOT" -format '%w %h' info:; }
if [ -n "$x11_scaled" ]; then
  step "the Xft.dpi resource at $dpi: the window is 343 x 552 units at $DEMO_SCALE pixels per unit"
  [ "$(window_pixels)" = "$((343 * DEMO_SCALE)) $((552 * DEMO_SCALE))" ] ||
    fail "the window is $(window_pixels) pixels at $dpi DPI"

  step "an XSETTINGS manager says 96 DPI, then $dpi DPI: the running window follows"
  settings="$DEMO_SHOT_DIR/xsettingsd.conf"
  printf 'Gdk/WindowScalingFactor 1\nXft/DPI %d\n' $((96 * 1024)) >"$settings"
  xsettingsd -c "$settings" >/dev/null 2>&1 &
  xsettingsd_pid=$!
  lumora_on_exit "kill $xsettingsd_pid 2>/dev/null"
  at_scale() { [ "$(window_pixels)" = "$((343 * $1)) $((552 * $1))" ]; }
  saved_scale=$DEMO_SCALE
  DEMO_SCALE=1
  expect "the window at 1x under the manager's 96 DPI" at_scale 1
  # Parked once the window is at 1x: parked before, at 1x places in a
  # window still at 2x, the pointer may rest on a button, which then shows
  # its hover look (the window shrinking beneath it moves no pointer).
  demo_park_pointer
  expect "the main window painted at 1x" demo_main_window_shown
  # As GNOME says 200 %: the window factor and the fonts' DPI.
  printf 'Gdk/WindowScalingFactor %d\nXft/DPI %d\n' "$saved_scale" $((dpi * 1024)) >"$settings"
  kill -HUP "$xsettingsd_pid"
  DEMO_SCALE=$saved_scale
  expect "the window back at ${DEMO_SCALE}x" at_scale "$DEMO_SCALE"
fi
demo_park_pointer

step "main window: strips, background, five tinted buttons in order"
expect "main window" demo_main_window_shown

step "the banner's text is drawn at the window's scale"
read -r -a at < <(demo_at 0 0)
read -r ink_w ink_h < <(convert "$DEMO_SHOT" -crop "$((343 * DEMO_SCALE))x$((50 * DEMO_SCALE))+${at[0]}+${at[1]}" \
  +repage -alpha off -fuzz 12% -transparent '#DEFDEA' -alpha extract -negate -trim -format '%w %h' info:)
# "Tovik Sistemas - 2025" at size 30: about 295 x 22 units of ink, whatever the font's details.
if [ "$ink_w" -lt $((265 * DEMO_SCALE)) ] || [ "$ink_w" -gt $((330 * DEMO_SCALE)) ] ||
   [ "$ink_h" -lt $((18 * DEMO_SCALE)) ] || [ "$ink_h" -gt $((27 * DEMO_SCALE)) ]; then
  fail "banner text ink is $ink_w x $ink_h pixels at scale $DEMO_SCALE"
fi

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

if [ "$DEMO_SCALE" -eq 2 ]; then
  step "at 2x the card's edges fall on whole pixels: crisp"
  demo_click_main 0
  demo_park_pointer
  expect "Warning at 2x" demo_dialog_shown FFC107
  demo_card_edges_crisp || fail "the card's edges are not crisp at 2x"
  demo_click_dialog 0 1
  demo_park_pointer
  expect "Warning gone at 2x" demo_main_window_shown
fi

# Under Wine the windows here are unmanaged (no window manager) and
# xdotool sizes the X window, not the Windows one: a smaller window is tried
# on Linux only; the Win32 host's sizing is tested in tests/win32.
if [ -z "$wine_prefix" ]; then
  step "a window made smaller than the card while the dialog opens: the card shrinks to fit and answers"
  # At 200 x 250 the card is scaled by (250 - 16) / 400 = 0.585: 163.8 x 234
  # from (18.1, 8); its OK button from (23.9, 198.1) to (173.1, 227.4), the
  # icon band's square from (67.8, 31.4) to (132.2, 95.8).
  demo_click_main 0
  xdotool windowsize "$DEMO_WID" $((200 * DEMO_SCALE)) $((250 * DEMO_SCALE))
  # shellcheck disable=SC2046
  demo_park_small() { xdotool mousemove --window "$DEMO_WID" $(demo_at 195 245); }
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
  xdotool windowsize "$DEMO_WID" $((343 * DEMO_SCALE)) $((552 * DEMO_SCALE))
  demo_park_pointer
  expect "back at its own size: the main window as it was" demo_main_window_shown
  demo_click_main 0
  demo_park_pointer
  expect "back at its own size: the dialog at its own size" demo_dialog_shown FFC107
  demo_click_dialog 0 1
  demo_park_pointer
  expect "back at its own size: OK closes it" demo_main_window_shown
fi

step "the program ends cleanly when asked"
demo_stop
rc=$?
[ "$rc" -eq 0 ] || fail "DemoLumora exited with status $rc"

checks_done real-window
