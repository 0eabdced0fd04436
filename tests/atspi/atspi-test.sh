#!/usr/bin/env bash
# DemoLumora as a screen reader meets it, and without any session bus.
#   tests/atspi/atspi-test.sh DEMOLUMORA
# 1. In a private session bus (dbus-run-session) with Debian's AT-SPI
#    registry and accessibility switched on, the real program under Xvfb is
#    driven by pyatspi (atspi_client.py): find it, press through the Action
#    interface, hear the focus, see the dialogs come and go; then again
#    with the dialogs in English, their names and locale heard so; then at
#    2x, where the extents are the window's device pixels.
# 2. With no session bus at all, the same program starts, works as ever
#    (pixels checked), never starts its bridge thread and ends cleanly.
# Exits 77 (skipped) when a tool is missing.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/tests/atspi"
demo="$1"

source "$root/scripts/xvfb-common.sh"
source "$root/scripts/atspi-common.sh"
missing="$(lumora_atspi_missing xdotool import convert)" || { echo "skipped: $missing is not installed"; exit 77; }
lumora_atspi_session "$0" "$@"
source "$root/scripts/demo-driver.sh"
source "$root/scripts/demo-checks.sh"
lumora_start_xvfb || { echo "skipped: no Xvfb could be started"; exit 77; }
bridge_threads() { cat /proc/"$DEMO_PID"/task/*/comm 2>/dev/null | grep -c '^lumora-atspi$' || true; }

echo "== with a screen reader's registry on the session bus"
lumora_atspi_enable || fail "could not switch accessibility on"
demo_start "$demo" || exit 1
/usr/bin/python3 "$here/atspi_client.py" "$(basename "$demo")" || fail "the screen reader's checks"
[ "$(bridge_threads)" -eq 1 ] || fail "expected one bridge thread"
demo_stop
rc=$?
[ "$rc" -eq 0 ] || fail "DemoLumora exited with status $rc"

echo "== the same in English (LUMORA_LANGUAGE=en)"
demo_start env LUMORA_LANGUAGE=en "$demo" || exit 1
/usr/bin/python3 "$here/atspi_client.py" "$(basename "$demo")" en || fail "the screen reader's checks in English"
demo_stop
rc=$?
[ "$rc" -eq 0 ] || fail "DemoLumora in English exited with status $rc"

echo "== at 2x (LUMORA_SCALE=2): the extents are the window's device pixels"
LUMORA_SCALE=2 demo_start "$demo" || exit 1
/usr/bin/python3 "$here/atspi_client.py" "$(basename "$demo")" --extents-at 2 || fail "the extents at 2x"
demo_stop
rc=$?
[ "$rc" -eq 0 ] || fail "DemoLumora exited with status $rc at 2x"

echo "== with no session bus"
saved_bus="$DBUS_SESSION_BUS_ADDRESS"
unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
demo_start "$demo" || exit 1
export DBUS_SESSION_BUS_ADDRESS="$saved_bus"
demo_park_pointer
expect "main window without a session bus" demo_main_window_shown
demo_click_main 0
demo_park_pointer
expect "the warning dialog without a session bus" demo_dialog_shown FFC107
demo_click_dialog 0 1
demo_park_pointer
expect "the warning dialog did not close" demo_main_window_shown
[ "$(bridge_threads)" -eq 0 ] || fail "a bridge thread runs without a session bus"
demo_stop
rc=$?
[ "$rc" -eq 0 ] || fail "DemoLumora exited with status $rc without a session bus"

checks_done "accessibility"
