#!/usr/bin/env bash
# Reads the built Windows program back and checks what a Windows user's
# system sees in it: a windowed (GUI subsystem) PE that starts at the Unicode
# entry point and imports only Windows' own DLLs, and carries the version
# resource and the application manifest.
#   tests/demo/windows-program-test.sh DemoLumora.exe
# Exits 77 (skipped) when the mingw-w64 binutils for its architecture are
# missing.
set -uo pipefail
exe="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/wine-common.sh"
case "$(lumora_pe_arch "$exe")" in
  i686) tools=i686-w64-mingw32 magic=010b ;;
  x86_64) tools=x86_64-w64-mingw32 magic=020b ;;
  *) echo "not a Windows program: $exe"; exit 1 ;;
esac
command -v "$tools-objdump" >/dev/null 2>&1 && command -v "$tools-windres" >/dev/null 2>&1 ||
  { echo "skipped: $tools binutils are not installed"; exit 77; }
failures=0
fail() { failures=$((failures + 1)); echo "FAILED: $*"; }

headers="$("$tools-objdump" -p "$exe")"
grep -q "^Magic[[:space:]]*$magic" <<<"$headers" || fail "not a PE of its architecture (magic $magic)"
grep -q "^Subsystem[[:space:]]*00000002" <<<"$headers" || fail "not a windowed (GUI subsystem) program"
grep -q "__wgetmainargs" <<<"$headers" || fail "does not start at the Unicode entry point"
# Windows' own DLLs only: the C and C++ runtimes are linked in.
system='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|winmm|d2d1|dwrite|windowscodecs|msvcrt|imm32|uuid)\.dll$'
while read -r dll; do
  grep -qiE "$system" <<<"$dll" || fail "imports $dll, which is not part of Windows"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
echo "imports: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '\n' ' ')"

resources="$("$tools-windres" -i "$exe" -O rc 2>&1)"
version="$(sed -n '/VERSIONINFO/,/^END/p' <<<"$resources")"
for want in 'FILEVERSION 1, 0, 0, 0' 'PRODUCTVERSION 1, 0, 0, 0' 'VALUE "FileDescription", "DemoLumora"' \
            'VALUE "ProductName", "DemoLumora"' 'VALUE "FileVersion", "1.0.0.0"' \
            'VALUE "ProductVersion", "1.0.0.0"'; do
  grep -qF "$want" <<<"$version" || fail "version resource lacks: $want"
done
# The manifest is resource 1 of type 24 (RT_MANIFEST), the one Windows reads
# when the program starts.
manifest="$(sed -n '/^1 24/,/^END/p' <<<"$resources")"
[ -n "$manifest" ] || fail "no manifest resource (1, type 24)"
for want in '>PerMonitorV2</dpiAwareness>' 'Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' \
            'requestedExecutionLevel level=""asInvoker""'; do
  grep -qF "$want" <<<"$manifest" || fail "manifest lacks: $want"
done

[ "$failures" -eq 0 ] || exit 1
echo "Windows program checked: $exe"
