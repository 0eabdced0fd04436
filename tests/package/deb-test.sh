#!/usr/bin/env bash
# Makes the Debian packages of a built tree, checks what they hold (the
# licence in Debian's copyright format in both) and what they depend on,
# then unpacks the library's package into an empty root (dpkg-deb -x, as
# the files would land on a system) and builds examples/hello-dialog
# against it. The source package is made too, and carries the licence.
#   tests/package/deb-test.sh BUILD_DIR CXX_COMPILER
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
cxx="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
program="$(ls "$work"/packages/demolumora_*.deb)"
library="$(ls "$work"/packages/libtovikdialogs-dev_*.deb)"

# depends DEB PACKAGE...: each package is named in the Depends field.
depends() {
  local field names p
  field="$(dpkg-deb -f "$1" Depends)"
  names="$(tr ',' '\n' <<<"$field" | sed -E 's/^ +//; s/[ (].*//')"
  shift
  for p in "$@"; do
    grep -qxF "$p" <<<"$names" || fail "Depends lacks $p: $field"
  done
}
depends "$program" libsdl2-2.0-0 libcairo2 libpango-1.0-0 libpangocairo-1.0-0 libc6
depends "$library" libsdl2-dev libcairo2-dev libpango1.0-dev libglib2.0-dev pkg-config
# (The listings are read whole: grep -q ending a pipe early fails it.)
grep -q ' ./usr/bin/DemoLumora$' <<<"$(dpkg-deb -c "$program")" || fail "the program is not in $program"
if [ -f "$build/docs/html/index.html" ]; then
  grep -q 'libtovikdialogs-dev/html/index.html$' <<<"$(dpkg-deb -c "$library")" ||
    fail "the reference is not in $library"
fi
for deb in "$program" "$library"; do
  package="$(dpkg-deb -f "$deb" Package)"
  copyright="./usr/share/doc/$package/copyright"
  grep -q " $copyright\$" <<<"$(dpkg-deb -c "$deb")" || fail "$(basename "$deb") has no $copyright"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "$copyright" >"$work/copyright"
  [ "$(head -n 1 "$work/copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] &&
    grep -qx 'License: Expat' "$work/copyright" && grep -q '^ Permission is hereby granted' "$work/copyright" ||
    fail "the copyright file of $package is not the MIT licence in Debian's format"
done
for module in tovikdialogs lumora-ui lumora-headless lumora-cairo lumora-sdl lumora-wayland lumora-atspi; do
  grep -q " ./usr/lib/pkgconfig/$module.pc\$" <<<"$(dpkg-deb -c "$library")" ||
    fail "$(basename "$library") has no pkg-config module $module"
done
echo "-- packages and their dependencies: $(basename "$program"), $(basename "$library")"

dpkg-deb -x "$library" "$work/root"
cmake -S "$root/examples/hello-dialog" -B "$work/hello" -DCMAKE_PREFIX_PATH="$work/root/usr" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/hello" >/dev/null
[ -x "$work/hello/hello-dialog" ] || fail "hello-dialog was not built"
grep -q "$work/root/usr/lib/libtovik_dialogs.a" "$work/hello/CMakeFiles/hello-dialog.dir/link.txt" ||
  fail "hello-dialog did not link the unpacked library"
echo "-- hello-dialog builds against the unpacked $(basename "$library")"

# The pkg-config modules find the prefix from where they lie.
read -r cflags <<<"$(PKG_CONFIG_PATH="$work/root/usr/lib/pkgconfig" pkg-config --cflags tovikdialogs)"
[ "$(realpath -m "${cflags#-I}")" = "$work/root/usr/include/lumora" ] ||
  fail "the unpacked tovikdialogs.pc points elsewhere: $cflags"

(cd "$build" && cpack --config CPackSourceConfig.cmake -B "$work/source" >/dev/null)
source_package="$(ls "$work"/source/DemoLumora-*-Source.tar.gz)"
grep -qx 'DemoLumora-[0-9.]*-Source/LICENSE' <<<"$(tar -tzf "$source_package")" ||
  fail "$(basename "$source_package") has no LICENSE"
echo "-- $(basename "$source_package") carries the licence"
