# Source-able helper: starts a private Xvfb on a free display number
# (screen 1280x1024x24, or LUMORA_XVFB_SCREEN).
#
#   source scripts/xvfb-common.sh
#   lumora_start_xvfb || exit 77      # exports DISPLAY, stops Xvfb on exit
#
# The server runs with -noreset: without it Xvfb resets itself whenever its
# last client leaves, and the next connection stalls. Cleanup runs from an
# EXIT trap; a caller with its own exit work registers it with
# lumora_on_exit "command" instead of replacing the trap.

LUMORA_EXIT_ACTIONS=()
LUMORA_XVFB_PID=""

lumora_on_exit() {
  LUMORA_EXIT_ACTIONS+=("$1")
  trap lumora_run_exit_actions EXIT
}

lumora_run_exit_actions() {
  local i
  for ((i = ${#LUMORA_EXIT_ACTIONS[@]} - 1; i >= 0; i--)); do
    eval "${LUMORA_EXIT_ACTIONS[$i]}" || true
  done
  LUMORA_EXIT_ACTIONS=()
}

lumora_stop_xvfb() {
  if [ -n "$LUMORA_XVFB_PID" ]; then
    kill "$LUMORA_XVFB_PID" 2>/dev/null || true
    wait "$LUMORA_XVFB_PID" 2>/dev/null || true
    LUMORA_XVFB_PID=""
  fi
}

# lumora_start_xvfb [first-display-number]
# Returns 1 when Xvfb is not installed or no server could be started.
lumora_start_xvfb() {
  command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed" >&2; return 1; }
  local n="${1:-90}" last tries=0 i
  last=$((n + 200))
  for ((; n < last; n++)); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${LUMORA_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
    LUMORA_XVFB_PID=$!
    # Ready once its socket is there; another process may have taken the
    # number between the check and the start, then Xvfb exits: try the next.
    for ((i = 0; i < 100; i++)); do
      kill -0 "$LUMORA_XVFB_PID" 2>/dev/null || break
      if [ -S "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$LUMORA_XVFB_PID" ]; then
        export DISPLAY=":$n"
        lumora_on_exit lumora_stop_xvfb
        return 0
      fi
      sleep 0.05
    done
    kill "$LUMORA_XVFB_PID" 2>/dev/null || true
    wait "$LUMORA_XVFB_PID" 2>/dev/null || true
    LUMORA_XVFB_PID=""
    tries=$((tries + 1))
    [ "$tries" -ge 5 ] && break
  done
  echo "could not start Xvfb" >&2
  return 1
}
