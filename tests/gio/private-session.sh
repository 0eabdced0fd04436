#!/usr/bin/env bash
# Runs a command on a private session bus of its own (dbus-run-session),
# its settings in a private folder through dconf, so that nothing of the
# user's desktop is read or changed; LUMORA_PRIVATE_SESSION tells the tests
# they may change settings there.
#   tests/gio/private-session.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when a tool is missing.
set -uo pipefail
for tool in dbus-run-session gsettings; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
gsettings list-keys org.gnome.desktop.interface 2>/dev/null | grep -qx color-scheme ||
  { echo "skipped: GNOME's desktop schemas have no color-scheme"; exit 77; }
private="$(mktemp -d)"
chmod 700 "$private"
trap 'rm -rf "$private"' EXIT
# dconf keeps its database under the configuration folder and a file of
# the same name under the runtime one: they must differ.
mkdir -m 700 "$private/config" "$private/runtime" "$private/cache"
env -u DBUS_SESSION_BUS_ADDRESS LUMORA_PRIVATE_SESSION=1 GSETTINGS_BACKEND=dconf \
  XDG_CONFIG_HOME="$private/config" XDG_RUNTIME_DIR="$private/runtime" XDG_CACHE_HOME="$private/cache" \
  dbus-run-session -- "$@"
