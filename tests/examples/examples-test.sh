#!/usr/bin/env bash
# Builds the examples against the installed package, as a programmer who
# picked it up would, and runs them: form-and-dialogs' own tests on the
# headless host, then the programs in a real window on a private Xvfb,
# hello-dialog clicked through a question as a user would, and the two
# programs with render loops of their own (sdl-overlay, gl-overlay, on
# Mesa's software OpenGL) asked and answered over their moving pictures;
# then sdl-overlay as a screen reader meets it (overlay-atspi-test.sh).
#   tests/examples/examples-test.sh BUILD_DIR CXX_COMPILER [EXTRA_FLAGS]
# A failed look leaves its capture in BUILD_DIR/tests/examples-failure.png.
# The windows are skipped (the rest still runs) when Xvfb or xdotool is
# missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
cxx="$2"
flags="${3:-}"
work="$(mktemp -d)"
source "$root/scripts/xvfb-common.sh"
lumora_on_exit "rm -rf '$work'"

cmake --install "$build" --prefix "$work/prefix" --component dialogs >/dev/null
cmake -S "$root/examples" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/build" -j 2 >/dev/null
echo "-- examples built against the installed package"

[ -x "$work/build/form-and-dialogs/form-and-dialogs-tests" ] || { echo "form-and-dialogs-tests was not built"; exit 1; }
"$work/build/form-and-dialogs/form-and-dialogs-tests" --gtest_brief=1
echo "-- form-and-dialogs: its headless tests pass"

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "-- no $tool: the examples' windows are not tried"; exit 0; }
done
lumora_start_xvfb || { echo "-- no Xvfb could be started: the examples' windows are not tried"; exit 0; }

pid=""
wid=""
# start PROGRAM TITLE OUTPUT: runs it and waits (up to 20 s) for its window.
start() {
  "$1" >"$3" 2>&1 &
  pid=$!
  lumora_on_exit "kill -KILL $pid 2>/dev/null || true"
  local deadline=$(($(date +%s) + 20))
  while :; do
    wid="$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1 || true)"
    [ -n "$wid" ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "$2 ended before showing its window:"; cat "$3"; return 1; }
    [ "$(date +%s)" -lt "$deadline" ] || { echo "$2's window did not appear"; return 1; }
    sleep 0.05
  done
}
# failed WHAT: says what was not seen, with the pixels the checks read,
# and keeps the capture.
failed() {
  echo "$1 (corner $(grey 5 5), card $(grey 100 120), button $(grey 140 280))"
  cp "$work/shot.png" "$build/tests/examples-failure.png" 2>/dev/null || true
  exit 1
}
# stop: asks the program to end, as the desktop does, and wants status 0.
stop() {
  kill -TERM "$pid"
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || { echo "the program ended with status $rc"; return 1; }
}
# wait_for CHECK...: polls until CHECK succeeds, for up to 10 s. A real
# program paints in its own time: every look is polled, never slept for.
wait_for() {
  local deadline=$(($(date +%s) + 10))
  while :; do
    "$@" && return 0
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
# grey X Y: the red channel of one pixel of a fresh capture (the window
# and the card are grey or white where these checks look).
grey() {
  import -window "$wid" "$work/shot.png"
  convert "$work/shot.png" -format "%[fx:round(255*p{$1,$2}.r)]" info:
}
# A dialog is up when the window's corner is dimmed by the backdrop (70 %
# black over the white window: 76) and the card is white.
dialog_shown() { local c; c="$(grey 5 5)"; [ "$c" -ge 70 ] && [ "$c" -le 82 ] && [ "$(grey 100 120)" -eq 255 ]; }
dialog_gone() { [ "$(grey 5 5)" -eq 255 ]; }
# The window is up and painted: white, with the light grey button in the
# middle. Clicks before that may reach a window not yet mapped.
painted() { local b; [ "$(grey 5 5)" -eq 255 ] && b="$(grey 140 280)" && [ "$b" -ge 200 ] && [ "$b" -le 240 ]; }
answered() { grep -qx "$1" "$work/hello.out"; }

# The 420 x 560 window: the button 160 x 44 in the middle; the card 280 x
# 400 at (70, 80), its buttons right to left Sim, Não, Cancelar, each
# 260 / 3 - 5 wide, in the row from card y 325 to 375.
start "$work/build/hello-dialog/hello-dialog" hello-dialog "$work/hello.out"
wait_for painted || failed "hello-dialog: the window was never painted"
for answer in "Sim 294" "Não 208" "Cancelar 122"; do
  set -- $answer
  xdotool mousemove --window "$wid" 210 280 click 1
  wait_for dialog_shown || failed "hello-dialog: no dialog after the click"
  xdotool mousemove --window "$wid" "$2" 430 click 1
  wait_for answered "resposta: $1" || { echo "hello-dialog: \"$1\" was not printed"; cat "$work/hello.out"; exit 1; }
  xdotool mousemove --window "$wid" 5 5
  wait_for dialog_gone || failed "hello-dialog: the dialog stayed after \"$1\""
done
stop
echo "-- hello-dialog: asked, answered Sim, Não and Cancelar, printed each"

start "$work/build/form-and-dialogs/form-and-dialogs" form-and-dialogs "$work/form.out"
stop
echo "-- form-and-dialogs: its window opens and the program ends cleanly"

# The overlay programs: an 800 x 600 window of their own, a dark field
# (20 30 60) with a yellow bar (FF DC 00) sweeping across it; the card 280
# x 400 at (260, 100), "Não" at 270..395 and "Sim" at 400..525 of the row
# 425..475. Beneath the backdrop (70 % black) the bar is 77 66 0.
# look: a fresh capture, read once: CARD (280, 120), SIM (405, 430) and
# CORNER (790, 590) as "R G B", and on row 50, above the card, BAR (where
# the bar starts, empty when it is off the window) and BAR_RGB (its colour
# 10 pixels in). The whole row is read: a reader that stops early fails
# the pipe.
look() {
  import -window "$wid" "$work/shot.png" || return 1
  local p='%[fx:round(255*p{X}.r)] %[fx:round(255*p{X}.g)] %[fx:round(255*p{X}.b)]'
  IFS='|' read -r CARD SIM CORNER < <(convert "$work/shot.png" \
    -format "${p//X/280,120}|${p//X/405,430}|${p//X/790,590}" info:)
  read -r BAR BAR_RGB < <(convert "$work/shot.png" -crop 800x1+0+50 -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && !x && $3 > 40 { x = $1 + 1 }
                      x && $1 == x + 9 { rgb = $3 " " $4 " " $5 }
                      END { if (x) print x - 1, rgb }')
}
corner_undimmed() { [ "$CORNER" = "32 48 96" ] || [ "$CORNER" = "255 220 0" ]; }
game_drawn() { look && corner_undimmed; }
card_shown() { look && [ "$CARD" = "255 255 255" ] && [ "$SIM" = "0 123 255" ]; }
# Gone, not going: the dialog keeps the keyboard until it is disposed, and
# its backdrop's closing fade ends steeply (16 ms before its end it still
# dims by a fifth), so a corner the backdrop no longer dims means the
# dialog is gone; a card merely fading would let the next key reach it.
card_gone() { look && [ "$CARD" != "255 255 255" ] && corner_undimmed; }
# The bar, dimmed as 70 % black over it makes it.
bar_dimmed() {
  [ -n "$BAR" ] && set -- $BAR_RGB && [ "$#" -eq 3 ] &&
    [ "$1" -ge 72 ] && [ "$1" -le 82 ] && [ "$2" -ge 61 ] && [ "$2" -le 71 ] && [ "$3" -le 3 ]
}
bar_dimmed_now() { look && bar_dimmed; }
bar_moved() { look && [ -n "$BAR" ] && [ "$BAR" != "$1" ] && bar_dimmed; }
asked() { [ "$(grep -c '^pergunta$' "$out")" -eq "$1" ]; }
# ended: waits (up to 10 s) for the program to end and wants status 0.
ended() {
  local i rc=0
  for ((i = 0; i < 200; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ]
}
overlay_failed() {
  echo "$name: $1 (card $CARD, Sim $SIM, corner $CORNER, bar at ${BAR:-none} $BAR_RGB)"
  cp "$work/shot.png" "$build/tests/examples-failure.png" 2>/dev/null || true
  cat "$out"
  exit 1
}
CARD="" SIM="" CORNER="" BAR="" BAR_RGB=""
# These programs start SDL themselves, and SDL then leaves at exit two
# blocks of a library it has unloaded, whose allocation no stack can name
# (a ten-line SDL program with a renderer does the same): in a sanitized
# build their leak check is off. The overlay's own memory is leak-checked
# by its headless tests (tests/embed); everything else is checked here too.
overlay_asan="${ASAN_OPTIONS:-}"
[ -n "$flags" ] && overlay_asan="${overlay_asan:+$overlay_asan:}detect_leaks=0"
for name in sdl-overlay gl-overlay; do
  out="$work/$name.out"
  ASAN_OPTIONS="$overlay_asan" start "$work/build/$name/$name" "$name" "$out"
  wait_for game_drawn || overlay_failed "the game was never drawn"
  xdotool key --window "$wid" space
  wait_for card_shown || overlay_failed "no dialog after the space bar"
  asked 1 || overlay_failed "asked $(grep -c '^pergunta$' "$out") times"
  # The game goes on beneath the dimmed backdrop: its bar moves, dimmed.
  bar_dimmed || wait_for bar_dimmed_now || overlay_failed "the bar is not dimmed beneath the backdrop"
  wait_for bar_moved "$BAR" || overlay_failed "the game stood still beneath the dialog"
  [ "$CARD" = "255 255 255" ] && [ "$SIM" = "0 123 255" ] || overlay_failed "the card's pixels"
  xdotool mousemove --window "$wid" 332 450 click 1
  wait_for grep -qx "resposta: Não" "$out" || overlay_failed "\"Não\" did not reach the callable"
  wait_for card_gone || overlay_failed "the dialog stayed after \"Não\""
  # The game has its input back: the space bar asks again.
  xdotool key --window "$wid" space
  wait_for card_shown || overlay_failed "no second question: the game did not get its input back"
  asked 2 || overlay_failed "asked $(grep -c '^pergunta$' "$out") times"
  xdotool mousemove --window "$wid" 462 450 click 1
  ended || overlay_failed "it did not end with status 0 after \"Sim\""
  grep -qx "resposta: Sim" "$out" || overlay_failed "\"Sim\" did not reach the callable"
  echo "-- $name: asked over its moving game, answered Não, asked again, answered Sim and ended with 0"
done

ASAN_OPTIONS="$overlay_asan" bash "$root/tests/examples/overlay-atspi-test.sh" "$work/build/sdl-overlay/sdl-overlay"
