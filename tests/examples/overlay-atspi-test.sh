#!/usr/bin/env bash
# sdl-overlay as a screen reader meets it: a game with no accessibility of
# its own becomes readable while a dialog asks something. In a private
# session bus (dbus-run-session) with Debian's AT-SPI registry and
# accessibility switched on, the program under Xvfb is driven by pyatspi
# (overlay_atspi_client.py): one frame named by its window's title, the
# dialog inside it while shown, its buttons pressed through the Action
# interface.
#   tests/examples/overlay-atspi-test.sh SDL_OVERLAY
# Says so and passes when a tool is missing (the rest of the examples'
# test has run).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$1"

source "$root/scripts/xvfb-common.sh"
source "$root/scripts/atspi-common.sh"
missing="$(lumora_atspi_missing xdotool)" ||
  { echo "-- no $missing: sdl-overlay's screen-reader view is not tried"; exit 0; }
lumora_atspi_session "$0" "$@"
lumora_start_xvfb || { echo "-- no Xvfb could be started: sdl-overlay's screen-reader view is not tried"; exit 0; }
lumora_atspi_enable || { echo "could not switch accessibility on"; exit 1; }

out="$LUMORA_ATSPI_SESSION/program.out"
"$program" >"$out" 2>&1 &
pid=$!
lumora_on_exit "kill -KILL $pid 2>/dev/null || true"
wid=""
for ((i = 0; i < 200; i++)); do
  wid="$(xdotool search --onlyvisible --name '^sdl-overlay$' 2>/dev/null | head -n 1 || true)"
  [ -n "$wid" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "sdl-overlay ended before showing its window:"; cat "$out"; exit 1; }
  sleep 0.05
done
[ -n "$wid" ] || { echo "sdl-overlay's window did not appear"; exit 1; }

# The shared steps are imported from the source tree: no bytecode is
# written beside them, where the source package is read from meanwhile.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests/atspi" /usr/bin/python3 "$root/tests/examples/overlay_atspi_client.py" "$(basename "$program")" "$wid" ||
  { echo "the screen reader's checks failed:"; cat "$out"; exit 1; }
rc=0
for ((i = 0; i < 200; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || { echo "sdl-overlay ended with status $rc"; cat "$out"; exit 1; }
grep -qx "resposta: Não" "$out" && grep -qx "resposta: Sim" "$out" ||
  { echo "the answers did not reach the callable:"; cat "$out"; exit 1; }
echo "-- sdl-overlay: a screen reader read its frame and the dialog in it, and answered Não, then Sim"
