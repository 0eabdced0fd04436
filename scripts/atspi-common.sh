# Source-able helper: a private accessibility session, in which a test
# reads a program under Xvfb as a screen reader does, through Debian's
# AT-SPI registry and pyatspi.
#
#   source scripts/xvfb-common.sh      # lumora_on_exit
#   source scripts/atspi-common.sh
#   missing="$(lumora_atspi_missing xdotool)" || { echo "skipped: $missing is not installed"; exit 77; }
#   lumora_atspi_session "$0" "$@"     # the script again, inside the session
#   lumora_start_xvfb || exit 77
#   lumora_atspi_enable || exit 1
#
# The session is a bus of its own (dbus-run-session), settings in memory
# and the buses' sockets in a private 0700 folder ($LUMORA_ATSPI_SESSION,
# removed on exit): nothing of the user's desktop is read or written, and
# test runs side by side do not meet.

# lumora_atspi_missing [TOOL...]: fails, naming it, at the first of the
# session's tools, the given ones, at-spi2-core or python3-pyatspi that is
# not installed. Inside the session they were found before the re-exec,
# and asking again would only import pyatspi a second time.
lumora_atspi_missing() {
  [ -z "${LUMORA_ATSPI_SESSION:-}" ] || return 0
  local tool
  for tool in dbus-run-session gdbus Xvfb "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return 1; }
  done
  [ -x /usr/libexec/at-spi-bus-launcher ] || { echo at-spi2-core; return 1; }
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo python3-pyatspi; return 1; }
}

# lumora_atspi_session SCRIPT [ARGS...]: outside the session, runs
# `bash SCRIPT ARGS` in a new one and does not return; inside it, returns.
lumora_atspi_session() {
  if [ -n "${LUMORA_ATSPI_SESSION:-}" ]; then
    lumora_on_exit "rm -rf '$LUMORA_ATSPI_SESSION'"
    return 0
  fi
  local private
  private="$(mktemp -d)"
  chmod 700 "$private"
  exec env LUMORA_ATSPI_SESSION="$private" GSETTINGS_BACKEND=memory XDG_CONFIG_HOME="$private" \
    XDG_RUNTIME_DIR="$private" dbus-run-session -- bash "$@"
}

# lumora_atspi_enable: switches accessibility on. Setting the status starts
# the bus launcher, as a desktop session does.
lumora_atspi_enable() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
}
