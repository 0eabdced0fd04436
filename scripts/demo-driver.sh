# Source-able helpers that drive DemoLumora in an X display as a user would:
# start it, click where its buttons are, capture the window, read pixels.
#
#   source scripts/xvfb-common.sh; source scripts/demo-driver.sh
#   lumora_start_xvfb || exit 77
#   demo_start build/demo/DemoLumora || exit 1
#   demo_click_main 0; demo_wait_pixel 10 300 474848 3 || ...
#
# Coordinates are the window's units, from its layout: the five buttons
# 241 x 44 stacked from (51, 227); the dialog card 280 x 400 at (31.5, 76)
# with its button row from x 41.5 to 301.5, y 401 to 451, the buttons right
# to left in ascending kind order, each 260/n - 5 wide with a 5-unit gap on
# its right. They become the captured window's pixels through DEMO_SCALE
# (device pixels per unit, 1 unless set) and DEMO_LEFT / DEMO_TOP (where the
# client area starts in the captured window: 0 where the X window is the
# client area, as under SDL; the frame's size where the system draws one,
# as Wine does).

DEMO_PID=""
DEMO_WID=""
DEMO_SHOT_DIR="${DEMO_SHOT_DIR:-$(mktemp -d)}"
DEMO_SHOT="$DEMO_SHOT_DIR/current.png"
DEMO_SCALE="${DEMO_SCALE:-1}"
DEMO_LEFT="${DEMO_LEFT:-0}"
DEMO_TOP="${DEMO_TOP:-0}"

# demo_at X Y: a point in units as "X Y" in the captured window's pixels.
demo_at() {
  awk -v x="$1" -v y="$2" -v s="$DEMO_SCALE" -v l="$DEMO_LEFT" -v t="$DEMO_TOP" \
    'BEGIN { printf "%d %d", l + int(x * s), t + int(y * s) }'
}

# demo_start COMMAND...: starts the program and waits (up to 10 s) for its
# window.
demo_start() {
  "$@" &
  DEMO_PID=$!
  lumora_on_exit demo_kill
  local i
  for ((i = 0; i < 200; i++)); do
    DEMO_WID="$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1 || true)"
    [ -n "$DEMO_WID" ] && return 0
    kill -0 "$DEMO_PID" 2>/dev/null || { echo "DemoLumora exited before showing its window" >&2; return 1; }
    sleep 0.05
  done
  echo "DemoLumora's window did not appear" >&2
  return 1
}

demo_kill() {
  if [ -n "$DEMO_PID" ] && kill -0 "$DEMO_PID" 2>/dev/null; then
    kill -KILL "$DEMO_PID" 2>/dev/null || true
    wait "$DEMO_PID" 2>/dev/null || true
  fi
  DEMO_PID=""
}

# demo_stop: asks the program to end and returns its exit status; kills it
# after 10 s. It asks as the desktop would: with the keys in DEMO_CLOSE_KEYS
# (alt+F4 for a Windows program), else with SIGTERM (the desktop's quit
# request under SDL).
demo_stop() {
  local pid="$DEMO_PID" i rc=0
  [ -n "$pid" ] || return 0
  if [ -n "${DEMO_CLOSE_KEYS:-}" ]; then
    xdotool key $DEMO_CLOSE_KEYS
  else
    kill -TERM "$pid" 2>/dev/null || true
  fi
  for ((i = 0; i < 200; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "DemoLumora did not end when asked" >&2
    demo_kill
    return 124
  fi
  wait "$pid" || rc=$?
  DEMO_PID=""
  return "$rc"
}

# shellcheck disable=SC2046  # demo_at prints two words on purpose
demo_click() { xdotool mousemove --window "$DEMO_WID" $(demo_at "$1" "$2") click 1; }
# Parks the pointer on bare background, so no button shows its hover look.
# shellcheck disable=SC2046
demo_park_pointer() { xdotool mousemove --window "$DEMO_WID" $(demo_at 335 545); }
# demo_click_main INDEX: the scenario button INDEX from the top (0..4).
demo_click_main() { demo_click 171 $((227 + 44 * $1 + 22)); }
# demo_click_dialog RANK COUNT: the dialog button of ascending kind rank
# RANK in a row of COUNT (rank 0 is the rightmost).
demo_click_dialog() {
  local x
  x=$(awk -v r="$1" -v n="$2" 'BEGIN { w = 260 / n - 5; printf "%d", 41.5 + 255 - r * (w + 5) - w / 2 }')
  demo_click "$x" 426
}
# Keys go to the window with the keyboard focus (demo_focus gives it).
demo_key() { xdotool key "$@"; }
demo_focus() { xdotool windowfocus --sync "$DEMO_WID"; }

# demo_capture [FILE]: the window's pixels as drawn.
demo_capture() { import -window "$DEMO_WID" "${1:-$DEMO_SHOT}"; }

# demo_pixel X Y [FILE]: RRGGBB of one pixel of the last capture.
demo_pixel() {
  local p
  read -r -a p < <(demo_at "$1" "$2")
  convert "${3:-$DEMO_SHOT}" -format "%[hex:p{${p[0]},${p[1]}}]" info: | cut -c1-6
}

# demo_near RRGGBB RRGGBB TOLERANCE: each channel within the tolerance.
demo_near() {
  local a="$1" b="$2" t="$3" k
  for k in 0 2 4; do
    local d=$(( 16#${a:$k:2} - 16#${b:$k:2} ))
    [ "${d#-}" -le "$t" ] || return 1
  done
}

# demo_count COLOUR X Y W H [FILE]: pixels of exactly RRGGBB in the box.
demo_count() {
  local p box
  read -r -a p < <(demo_at "$2" "$3")
  box=$(awk -v w="$4" -v h="$5" -v s="$DEMO_SCALE" 'BEGIN { printf "%dx%d", int(w * s), int(h * s) }')
  convert "${6:-$DEMO_SHOT}" -crop "$box+${p[0]}+${p[1]}" +repage -alpha off -transparent "#$1" \
    -alpha extract -negate -format '%[fx:int(mean * w * h + 0.5)]' info:
}

# demo_wait CHECK...: captures until the command CHECK succeeds on the
# capture, for up to DEMO_WAIT seconds (default 5). A real program paints
# in its own time, so every look is polled, never slept for.
demo_wait() {
  local deadline=$(( $(date +%s%N) + ${DEMO_WAIT:-5} * 1000000000 ))
  while :; do
    demo_capture && "$@" && return 0
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# demo_locate_client: finds the client area in the captured window where
# the system draws a frame around it (Wine): the first strip's pixels start
# it. Sets DEMO_LEFT and DEMO_TOP, and DEMO_CLIENT_WIDTH and
# DEMO_STRIPS_HEIGHT (343 and 130 units in pixels); fails if no strip shows
# within DEMO_WAIT seconds.
demo_strips_visible() {
  [ "$(convert "$DEMO_SHOT" -fill black +opaque '#479EE4' -fill white -opaque '#479EE4' \
    -format '%[fx:maxima > 0]' info:)" = 1 ]
}
demo_locate_client() {
  demo_wait demo_strips_visible || return 1
  read -r DEMO_CLIENT_WIDTH DEMO_STRIPS_HEIGHT DEMO_LEFT DEMO_TOP < <(convert "$DEMO_SHOT" \
    -fill black +opaque '#479EE4' -fill white -opaque '#479EE4' -trim -format '%w %h %X %Y' info: |
    tr -d '+')
  export DEMO_LEFT DEMO_TOP
}

# Checks to pass to demo_wait.
demo_pixel_is() { demo_near "$(demo_pixel "$1" "$2")" "$3" "${4:-2}"; }
demo_pixels_are() {  # X Y RRGGBB X Y RRGGBB ...: all read in one pass
  local format="" want=() got p i
  while [ $# -ge 3 ]; do
    read -r -a p < <(demo_at "$1" "$2")
    format+="%[hex:p{${p[0]},${p[1]}}] "
    want+=("$3")
    shift 3
  done
  read -r -a got < <(convert "$DEMO_SHOT" -format "$format" info:)
  for ((i = 0; i < ${#want[@]}; i++)); do
    demo_near "${got[$i]:0:6}" "${want[$i]}" 2 || return 1
  done
}
# The main window as it stands with no dialog: the three strips, the
# background, and the five tinted buttons in order.
demo_main_window_shown() {
  demo_pixels_are 5 25 479EE4  5 65 479EE4  5 105 479EE4  10 300 EDF0F0  171 540 EDF0F0 \
    60 249 FFC107  60 293 DC3545  60 337 17A2B8  60 381 28A745  60 425 007BFF
}
# A dialog fully open: the window dimmed to 30 % beside the card, the white
# card, and at least 300 icon pixels (at 1x) in the accent colour RRGGBB.
demo_dialog_shown() {
  demo_pixels_are 10 300 474848  335 545 474848  40 100 FFFFFF || return 1
  [ "$(demo_count "$1" 117 116 109 110)" -ge "$(awk -v s="$DEMO_SCALE" 'BEGIN { printf "%d", 300 * s * s }')" ]
}
# At 2x, a dialog's card edges on whole pixels: the card spans x 31.5 to
# 311.5 units (pixels 63 to 622), and the pixels either side of each edge
# are the dimmed window and the card's white, nothing between.
demo_card_edges_crisp() {
  demo_pixel_is 31 300 474848 && demo_pixel_is 31.5 300 FFFFFF 0 &&
    demo_pixel_is 311 300 FFFFFF 0 && demo_pixel_is 311.5 300 474848
}
