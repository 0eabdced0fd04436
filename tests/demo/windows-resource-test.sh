#!/usr/bin/env bash
# Compiles the Windows version resource and manifest with the MinGW resource
# compiler and checks what went in.
#   tests/demo/windows-resource-test.sh DemoLumora.rc OUTPUT_DIR
# Exits 77 (skipped) when i686-w64-mingw32-windres is missing.
set -euo pipefail
rc="$1"
out="$2/DemoLumora_res.o"
command -v i686-w64-mingw32-windres >/dev/null 2>&1 ||
  { echo "skipped: i686-w64-mingw32-windres (binutils-mingw-w64-i686) is not installed"; exit 77; }
mkdir -p "$2"
rm -f "$out"
i686-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED \
  -c 65001 "$rc" -O coff -o "$out"
[ -s "$out" ] || { echo "no resource object written"; exit 1; }

# Version strings are stored as UTF-16, the manifest as its own bytes.
strings16="$(strings -el "$out")"
for want in FileDescription ProductName FileVersion ProductVersion; do
  grep -qx "$want" <<<"$strings16" || { echo "missing version key $want"; exit 1; }
done
[ "$(grep -cx DemoLumora <<<"$strings16")" -ge 2 ] || { echo "description or product name is not DemoLumora"; exit 1; }
[ "$(grep -cx 1.0.0.0 <<<"$strings16")" -ge 2 ] || { echo "file or product version is not 1.0.0.0"; exit 1; }
for want in PerMonitorV2 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' 'level="asInvoker"'; do
  grep -qF "$want" <(strings "$out") || { echo "manifest lacks $want"; exit 1; }
done
echo "resource compiled: $out"
