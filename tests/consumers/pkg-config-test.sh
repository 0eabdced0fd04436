#!/usr/bin/env bash
# The installed library through pkg-config: examples/hello-dialog built by
# its plain Makefile against the installed prefix, then run on SDL's
# offscreen driver (asked for by SDL_VIDEODRIVER) until its window is
# painted, and once more without any display.
#   tests/consumers/pkg-config-test.sh BUILD_DIR CXX_COMPILER [EXTRA_FLAGS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
cxx="$2"
flags="${3:-}"
work="$(mktemp -d)"
pid=""
trap 'if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" --component dialogs >/dev/null
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
modules=(tovikdialogs lumora-ui lumora-headless lumora-cairo lumora-sdl lumora-atspi)
pkg-config --validate "${modules[@]}" || fail "the installed .pc files do not validate"
pkg-config --exists --print-errors "${modules[@]}"

# As a programmer who copied the folder would: make in it, nothing else.
mkdir "$work/hello"
cp "$root/examples/hello-dialog/Makefile" "$root/examples/hello-dialog/hello-dialog.cpp" "$work/hello/"
make -s -C "$work/hello" CXX="$cxx" CXXFLAGS="-O1 $flags" LDFLAGS="$flags" ||
  fail "hello-dialog did not build through pkg-config"
echo "-- hello-dialog built by its Makefile through pkg-config"

# Headless: the offscreen driver saves each frame it is given as a BMP
# file in the working directory. The window is white with the light grey
# button in the middle; the program ends with status 0 when asked to.
mkdir "$work/run"
(cd "$work/run" && SDL_VIDEODRIVER=offscreen SDL_VIDEO_OFFSCREEN_SAVE_FRAMES=1 \
  exec "$work/hello/hello-dialog" >"$work/run.out" 2>&1) &
pid=$!
# Polled, never slept for: until a whole frame can be read.
deadline=$(($(date +%s) + 30))
while :; do
  frame="$(ls "$work/run"/*.bmp 2>/dev/null | head -n 1 || true)"
  if [ -n "$frame" ]; then
    if look="$(convert "$frame" -format '%w %h %[fx:round(255*p{5,5}.r)] %[fx:round(255*p{140,280}.r)]' \
                 info: 2>/dev/null)"; then
      break
    fi
  fi
  kill -0 "$pid" 2>/dev/null || { cat "$work/run.out"; fail "hello-dialog ended before its first frame"; }
  [ "$(date +%s)" -lt "$deadline" ] || fail "hello-dialog painted no frame on the offscreen driver"
  sleep 0.05
done
read -r width height corner button <<<"$look"
[ "$width" -eq 420 ] && [ "$height" -eq 560 ] && [ "$corner" -eq 255 ] &&
  [ "$button" -ge 200 ] && [ "$button" -le 240 ] ||
  fail "hello-dialog's first frame is not its window (size ${width}x$height, corner $corner, button $button)"
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || { cat "$work/run.out"; fail "hello-dialog ended with status $rc"; }
echo "-- hello-dialog ran headless on the offscreen driver: its window painted, status 0 at the end"

bash "$root/tests/demo/no-display-test.sh" hello-dialog "$work/hello/hello-dialog"
