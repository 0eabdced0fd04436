# Source-able helpers for running the Windows build under Wine.
#
#   source scripts/wine-common.sh
#   lumora_wine_prefix "$build/wine-x86_64" x86_64 [DPI]   # made once, then reused
#   lumora_wine "$build/demo/DemoLumora.exe"               # in WINEPREFIX
#
# Wine runs 32-bit Windows programs with its 32-bit loader, which needs a
# kernel that runs 32-bit programs; 64-bit ones with its 64-bit loader.
# Each prefix serves one architecture. Gecko and Mono are not wanted (their
# installers would ask on the first start), and Wine's own log stays quiet.

export WINEDEBUG="${WINEDEBUG:--all}"
# A crash ends the program instead of starting Wine's debugger, which would
# wait for ever.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"

LUMORA_WINE32=/usr/lib/wine/wine
LUMORA_WINE64=/usr/lib/wine/wine64

# i686 or x86_64: the architecture of a Windows program, from its PE header.
lumora_pe_arch() {
  local pe machine
  pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  machine=$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' ')
  case "$machine" in
    014c) echo i686 ;;
    8664) echo x86_64 ;;
    *) echo "unknown" ;;
  esac
}

# Whether Wine can run 32-bit programs here: its 32-bit loader is installed
# and the kernel runs 32-bit code (a kernel started without IA-32 emulation
# does not).
lumora_wine_runs_32bit() {
  [ -x "$LUMORA_WINE32" ] && "$LUMORA_WINE32" --version >/dev/null 2>&1
}

# The architecture the Windows tests run as: the shipped one (i686) where
# Wine can run it, else x86_64.
lumora_wine_test_arch() {
  if lumora_wine_runs_32bit; then echo i686; else echo x86_64; fi
}

lumora_wine_loader() {
  if [ "$1" = i686 ]; then echo "$LUMORA_WINE32"; else echo "$LUMORA_WINE64"; fi
}

# lumora_wine_prefix PREFIX ARCH [DPI]: exports WINEPREFIX (and the loader
# for ARCH) and makes the prefix on first use, under a lock, so that tests
# started together share one. DPI (default 96) is the prefix's display
# scale; changing it restarts the prefix's Wine server.
lumora_wine_prefix() {
  local prefix="$1" arch="$2" dpi="${3:-96}" winearch=win64
  [ "$arch" = i686 ] && winearch=win32
  mkdir -p "$(dirname "$prefix")"
  export WINEPREFIX="$prefix" WINEARCH="$winearch"
  export WINELOADER
  WINELOADER="$(lumora_wine_loader "$arch")"
  (
    flock 9
    if [ ! -f "$prefix/.lumora-ready" ]; then
      rm -rf "$prefix"
      # A fresh prefix boots in about 10-20 s.
      "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
      lumora_wineserver -w  # the registry reaches its files when the server ends
      [ -f "$prefix/system.reg" ] || { echo "wineboot made no prefix in $prefix" >&2; exit 1; }
      # The private X displays have no window manager: Wine draws the
      # window frames itself, as Windows does, and waits for no manager
      # (otherwise 2 s whenever a window hides).
      "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
      lumora_wineserver -w
      touch "$prefix/.lumora-ready"
    fi
    local now
    now=$(cat "$prefix/.lumora-dpi" 2>/dev/null || echo 96)
    if [ "$now" != "$dpi" ]; then
      "$WINELOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
      lumora_wineserver -k
      lumora_wineserver -w
      echo "$dpi" >"$prefix/.lumora-dpi"
    fi
  ) 9>"$prefix.lock"
}

# The prefix's Wine server (wineserver -k ends it, -w waits for it to end).
lumora_wineserver() {
  local server=/usr/lib/wine/wineserver64
  [ "$WINEARCH" = win32 ] && [ -x /usr/lib/wine/wineserver32 ] && server=/usr/lib/wine/wineserver32
  [ -x "$server" ] || server=/usr/lib/wine/wineserver
  "$server" "$@" 2>/dev/null || true
}

# lumora_wine PROGRAM [ARGS...]: runs a Windows program in WINEPREFIX.
lumora_wine() { "$WINELOADER" "$@"; }
