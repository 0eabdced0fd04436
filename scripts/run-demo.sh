#!/usr/bin/env bash
# Installs what DemoLumora needs (Debian 12, as root or through sudo), builds
# it in Release in build-release/ and starts it.
#
# Where there is no display it says so and runs the program on a virtual
# display instead, clicks through its five scenarios as a user would and
# saves a screenshot of each step in out/demo-run/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target DemoLumora -j"${JOBS:-$(nproc)}"
demo="$build/demo/DemoLumora"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$demo"
fi

echo "No display to show the window on (DISPLAY is empty or its X server cannot be reached): running DemoLumora on a virtual display (Xvfb) and saving screenshots instead."
shots="$root/out/demo-run"
rm -rf "$shots"
mkdir -p "$shots"
export DEMO_SHOT_DIR="$shots"
source "$root/scripts/xvfb-common.sh"
source "$root/scripts/demo-driver.sh"
lumora_start_xvfb || { echo "could not start Xvfb" >&2; exit 1; }
lumora_on_exit 'rm -f "$DEMO_SHOT"'
demo_start "$demo"
demo_focus
demo_park_pointer

n=0
# shot NAME CHECK...: waits until the window shows what CHECK looks for,
# then keeps that capture as NN-NAME.png.
shot() {
  local name="$1"
  shift
  demo_wait "$@" || echo "warning: $name did not look as expected" >&2
  n=$((n + 1))
  cp "$DEMO_SHOT" "$(printf '%s/%02d-%s.png' "$shots" "$n" "$name")"
}
# answer RANK COUNT: presses a dialog button and moves the pointer away.
answer() {
  demo_click_dialog "$1" "$2"
  demo_park_pointer
}
# A notice's "OK", then the main window back before the next scenario.
close_notice() {
  answer 0 1
  demo_wait demo_main_window_shown || echo "warning: the dialog did not close" >&2
}
# open_scenario INDEX [ACCENT]: clicks a main button; with ACCENT, waits for
# the dialog to be open.
open_scenario() {
  demo_click_main "$1"
  demo_park_pointer
  if [ -n "${2:-}" ]; then
    demo_wait demo_dialog_shown "$2" || echo "warning: scenario $1 did not open" >&2
  fi
}

shot main-window demo_main_window_shown
open_scenario 0; shot warning demo_dialog_shown FFC107; close_notice
open_scenario 1; shot error demo_dialog_shown DC3545; close_notice
open_scenario 2; shot information demo_dialog_shown 17A2B8; close_notice
open_scenario 3; shot confirmation demo_dialog_shown 28A745; answer 0 2
shot confirmation-sim-warning demo_dialog_shown FFC107; close_notice
open_scenario 3 28A745; answer 1 2
shot confirmation-nao-custom demo_dialog_shown 007BFF; close_notice
open_scenario 4; shot custom demo_dialog_shown 007BFF; answer 0 3
shot custom-sim-information demo_dialog_shown 17A2B8; close_notice
open_scenario 4 007BFF; answer 1 3
shot custom-nao-information demo_dialog_shown 17A2B8; close_notice
open_scenario 4 007BFF; answer 2 3
shot custom-cancelar-information demo_dialog_shown 17A2B8; close_notice
shot main-window-again demo_main_window_shown
demo_stop || true

echo "DemoLumora ran through its five scenarios; screenshots saved in $shots"
