#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Idempotent: does nothing when everything is already there.
#   scripts/install-deps.sh                  # everything
#   scripts/install-deps.sh --windows-build  # only what building for Windows needs
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libsdl2-dev libcairo2-dev libpango1.0-dev libglib2.0-dev fonts-open-sans fonts-noto-color-emoji
  # The dialogs' built-in languages: DejaVu Sans draws Arabic, Hebrew and
  # Russian, WenQuanYi Micro Hei Chinese and Japanese (about 8 MB together).
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth xdotool imagemagick x11-apps x11-utils
  binutils-mingw-w64-i686 valgrind procps
  dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi gsettings-desktop-schemas
  # GNOME's settings changed from another process in the colour-scheme
  # test; glibc's locale sources, compiled for the system-language test.
  dconf-gsettings-backend dconf-service locales
  doxygen dpkg-dev file zlib1g-dev
  # The Wayland host (its protocols' glue is generated at build time, its
  # decorations come from libdecor where the compositor draws none), and
  # the desktops it and the X11 scale are tested on: Weston, an XSETTINGS
  # manager and xrdb.
  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev libdecor-0-plugin-1-cairo
  weston xsettingsd x11-xserver-utils
  # The Windows build: the cross compilers (32-bit x86, the shipped program;
  # 64-bit for the Windows tests where the kernel runs no 32-bit code), zlib
  # for them (the screenshot program's animations), GoogleTest's sources to
  # build for them, and Wine with Mesa's OpenGL (Direct2D draws through it
  # under Wine) and the font libraries, for both architectures.
  g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  wine wine64 wine32:i386
  libgl1 libgl1-mesa-dri libglx-mesa0 libfreetype6 libfontconfig1
  libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libfreetype6:i386 libfontconfig1:i386
)

if [ "${1:-}" = --windows-build ]; then
  PACKAGES=(cmake make g++-mingw-w64-i686 binutils-mingw-w64-i686)
fi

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
# The :i386 packages (32-bit Wine) need the architecture enabled first.
if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -o DPkg::Lock::Timeout=600
$SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
