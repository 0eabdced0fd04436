# Source-able helper: starts a private Weston (Debian's weston 10), the
# Wayland compositor the Wayland tests and measurements run under.
#
#   source scripts/xvfb-common.sh      # lumora_on_exit
#   source scripts/weston-common.sh
#   lumora_start_weston headless 2 || exit 77   # exports WAYLAND_DISPLAY
#
# lumora_start_weston BACKEND SCALE [WIDTHxHEIGHT]
#   BACKEND  headless: no output device and no seat (no pointer, no
#            keyboard), drawn by the pixman renderer; starts in a second.
#            x11: a window on the X display in DISPLAY, whose pointer and
#            keyboard become the compositor's seat (xdotool reaches Wayland
#            clients through it); its X window is exported as
#            LUMORA_WESTON_WINDOW. Takes 0.5-3 s to start.
#   SCALE    the output's scale (wl_output.scale).
# The compositor's socket and the clients' runtime folder live in a private
# 0700 folder (XDG_RUNTIME_DIR is exported); both go on exit. The
# compositor's log is in $LUMORA_WESTON_LOG. DISPLAY stays as it was: a
# client that is to see Wayland only is started with `env -u DISPLAY`.

LUMORA_WESTON_PID=""
LUMORA_WESTON_LOG=""

# lumora_stop_weston [PID]: the compositor of that process (the last one
# started by default).
lumora_stop_weston() {
  local pid="${1:-$LUMORA_WESTON_PID}"
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$pid" = "$LUMORA_WESTON_PID" ] && LUMORA_WESTON_PID=""
  fi
  return 0
}

lumora_start_weston() {
  local backend="$1" scale="$2" size="${3:-1024x1280}" runtime socket i
  command -v weston >/dev/null 2>&1 || { echo "weston is not installed" >&2; return 1; }
  runtime="$(mktemp -d)"
  chmod 700 "$runtime"
  lumora_on_exit "rm -rf '$runtime'"
  socket="lumora-$$"
  LUMORA_WESTON_LOG="$runtime/weston.log"
  # No window animations: a window caught mid-zoom is a pixel or two short
  # of its size in a capture. --debug lets a client take screenshots
  # (weston-screenshooter).
  printf '[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n' \
    > "$runtime/weston.ini"
  local args=(--socket="$socket" --config="$runtime/weston.ini" --idle-time=0 --use-pixman --scale="$scale" --debug
              --width="${size%x*}" --height="${size#*x}" --log="$LUMORA_WESTON_LOG")
  case "$backend" in
    headless) args+=(--backend=headless-backend.so) ;;
    x11) args+=(--backend=x11-backend.so) ;;
    *) echo "unknown Weston backend $backend" >&2; return 1 ;;
  esac
  XDG_RUNTIME_DIR="$runtime" weston "${args[@]}" >/dev/null 2>&1 &
  LUMORA_WESTON_PID=$!
  lumora_on_exit "lumora_stop_weston $LUMORA_WESTON_PID"
  # Ready once it listens on its socket.
  for ((i = 0; i < 300; i++)); do
    kill -0 "$LUMORA_WESTON_PID" 2>/dev/null || break
    if [ -S "$runtime/$socket" ]; then
      # Nested in X, its log names its output window.
      if [ "$backend" = x11 ]; then
        LUMORA_WESTON_WINDOW="$(sed -n 's/.*x11 output .*, window id \([0-9]*\).*/\1/p' "$LUMORA_WESTON_LOG" | head -n 1)"
        [ -n "$LUMORA_WESTON_WINDOW" ] || { sleep 0.02; continue; }
        export LUMORA_WESTON_WINDOW
      fi
      export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
      return 0
    fi
    sleep 0.02
  done
  echo "Weston ($backend) did not start:" >&2
  cat "$LUMORA_WESTON_LOG" >&2 2>/dev/null
  lumora_stop_weston
  return 1
}
