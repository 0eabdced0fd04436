#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libsdl2-dev libcairo2-dev libpango1.0-dev libglib2.0-dev fonts-open-sans fonts-noto-color-emoji
  xvfb xauth xdotool imagemagick x11-apps x11-utils
  binutils-mingw-w64-i686 valgrind procps
  dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi gsettings-desktop-schemas
  doxygen dpkg-dev file zlib1g-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -o DPkg::Lock::Timeout=600
$SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
