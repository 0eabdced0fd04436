#!/usr/bin/env bash
# Compiles the Windows version resource and manifest with the MinGW resource
# compiler and checks what went in: the version must be the project's.
#   tests/demo/windows-resource-test.sh DemoLumora.rc OUTPUT_DIR VERSION_HEADER_DIR VERSION
# Exits 77 (skipped) when i686-w64-mingw32-windres is missing.
set -euo pipefail
rc="$1"
out="$2/DemoLumora_res.o"
include="$3"
version="$4"
command -v i686-w64-mingw32-windres >/dev/null 2>&1 ||
  { echo "skipped: i686-w64-mingw32-windres (binutils-mingw-w64-i686) is not installed"; exit 77; }
mkdir -p "$2"
rm -f "$out"
i686-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED \
  -I "$include" -c 65001 "$rc" -O coff -o "$out"
[ -s "$out" ] || { echo "no resource object written"; exit 1; }

# Version strings are stored as UTF-16, the manifest as its own bytes.
strings16="$(strings -el "$out")"
for want in FileDescription ProductName FileVersion ProductVersion; do
  grep -qx "$want" <<<"$strings16" || { echo "missing version key $want"; exit 1; }
done
[ "$(grep -cx DemoLumora <<<"$strings16")" -ge 2 ] || { echo "description or product name is not DemoLumora"; exit 1; }
[ "$(grep -cxF "$version" <<<"$strings16")" -ge 2 ] || { echo "file or product version is not $version"; exit 1; }
# The fixed part carries the same four numbers (VS_FIXEDFILEINFO: the
# signature 0xFEEF04BD, then file and product version as pairs of 16-bit
# words, most significant first).
IFS=. read -r v1 v2 v3 v4 <<<"$version"
fixed="$(printf '%04x%04x%04x%04x' "$v2" "$v1" "$v4" "$v3")"
fixed="$(sed -E 's/(..)(..)/\2\1/g' <<<"$fixed")"  # little-endian words
od -An -v -tx1 "$out" | tr -d ' \n' | grep -q "bd04effe00000100${fixed}${fixed}" ||
  { echo "the fixed version numbers are not $version"; exit 1; }
for want in PerMonitorV2 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' 'level="asInvoker"'; do
  grep -qF "$want" <(strings "$out") || { echo "manifest lacks $want"; exit 1; }
done
echo "resource compiled: $out"
