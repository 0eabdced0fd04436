#!/usr/bin/env bash
# Measures the real program under a private Xvfb and prints medians of
# several runs:
#  - launch to first painted frame (and from main() to it),
#  - peak resident memory (VmHWM) after a dialog has opened and closed,
#  - CPU during one dialog's 0.5 s opening and during its closing,
#  - CPU over 5 s idle with the main window, and with a dialog open,
#  - frames presented during the 0.5 s opening and the largest gap.
# The probe build DemoLumoraProbe reports its first frame on stdout and
# every presented frame on stderr; the shipped DemoLumora prints nothing.
# Then the endurance run: CLICKS random clicks over the shipped program's
# window; it must be alive, answer a final scenario correctly (pixel check)
# and have grown its resident memory by less than 1 MiB.
#
#   scripts/measure.sh [--wine] [BUILD-DIR] [RUNS] [CLICKS]
#     --wine     the Windows build under Wine (its own prefix in BUILD-DIR);
#                idle CPU is also given for Wine's own processes (its
#                server and desktop), which serve the program
#     BUILD-DIR  default build-perf, or build-win-perf with --wine
#                (configured Release here if it is new)
#     RUNS       default 5
#     CLICKS     default 2000; 0 skips the endurance run
#   LUMORA_MEASURE_A11Y=1 scripts/measure.sh ...
#     the same runs with accessibility on: in a private session bus with the
#     AT-SPI registry running, so that the program's bridge registers it.
#   LUMORA_MEASURE_A11Y=session scripts/measure.sh ...
#     in a private session bus with accessibility off: what the session bus
#     alone costs (SDL talks to it too), the baseline for the figures above.
#     Without either the program gets the caller's environment (no session
#     bus on a plain console or in CI: the bridge does nothing).
#
#   scripts/measure.sh --side-by-side [BUILD-DIR] [PAIRS]
#     DemoLumoraProbe beside the naive floor (bench/naive_floor: the same
#     window and warning dialog on SDL2, Cairo and Pango directly), in PAIRS
#     interleaved pairs (default 11) on one Xvfb, the order alternating, the
#     first pair dropped as a warm-up. Prints the medians of the per-pair
#     ratios (demo / floor) for launch to first painted frame, CPU of one
#     opening and peak resident memory, beside both programs' medians. On a
#     shared machine the ratios are what means something.
#
#   scripts/measure.sh --side-by-side --wayland [BUILD-DIR] [ROUNDS]
#     DemoLumoraProbe on Wayland beside itself on X11, in ROUNDS interleaved
#     rounds (default 9, the first dropped as a warm-up, the order rotating):
#       x11          the SDL host on Xvfb;
#       wayland      the Wayland host, on a Weston nested in that Xvfb (its
#                    x11 backend, whose seat SDL's Wayland driver needs);
#       wl-headless  the Wayland host on Weston's headless backend;
#       sdl-wayland  SDL's own Wayland driver on the nested Weston
#                    (LUMORA_BACKEND=x11 SDL_VIDEODRIVER=wayland), its window
#                    surface an OpenGL texture, on Mesa's software renderer.
#     Each launch opens and closes one warning dialog through the probe's
#     input (LUMORA_PROBE_INPUT). Prints each one's medians of launch to
#     first painted frame, CPU until then, peak resident memory and CPU of
#     the opening, and the medians of the per-round ratios to x11.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
side_by_side=0
wine=""
wayland=""
if [ "${1:-}" = --side-by-side ]; then
  side_by_side=1
  shift
  if [ "${1:-}" = --wayland ]; then
    wayland=1
    shift
  fi
elif [ "${1:-}" = --wine ]; then
  wine=1
  shift
fi
if [ "${LUMORA_MEASURE_A11Y:-0}" != 0 ] && [ -z "${LUMORA_MEASURE_SESSION:-}" ]; then
  [ -z "$wine" ] || { echo "measure.sh: LUMORA_MEASURE_A11Y is for the Linux build" >&2; exit 2; }
  private="$(mktemp -d)"
  chmod 700 "$private"
  exec env LUMORA_MEASURE_SESSION="$private" GSETTINGS_BACKEND=memory XDG_CONFIG_HOME="$private" XDG_RUNTIME_DIR="$private" \
    dbus-run-session -- bash "$0" "$@"
fi
default_build="$root/build-perf"
[ -n "$wine" ] && default_build="$root/build-win-perf"
build="$(realpath -m "${1:-$default_build}")"
runs="${2:-5}"
clicks="${3:-2000}"

launch=()
exe=""
burst_wait=5
settle=1  # seconds between the first frame and the idle measurement
if [ -n "$wine" ]; then
  source "$root/scripts/wine-common.sh"
  arch="$(lumora_wine_test_arch)"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch-w64-mingw32.cmake" >/dev/null
  fi
  exe=".exe"
  burst_wait=30
  settle=3  # Direct3D under Wine finishes its start-up work after the first frame
  export DEMO_WAIT=30
elif [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=(DemoLumora DemoLumoraProbe)
[ "$side_by_side" = 1 ] && targets=(DemoLumoraProbe naive_floor)
[ -n "$wayland" ] && targets=(DemoLumoraProbe)
cmake --build "$build" --target "${targets[@]}" -j"${JOBS:-2}" >/dev/null
for tool in Xvfb xdotool xprop import convert; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
source "$root/scripts/xvfb-common.sh"
source "$root/scripts/demo-driver.sh"
lumora_start_xvfb || { echo "could not start Xvfb" >&2; exit 1; }
if [ -n "$wine" ]; then
  prefix="$build/wine-measure"
  lumora_wine_prefix "$prefix" "$(lumora_pe_arch "$build/demo/DemoLumora.exe")" 96
  lumora_on_exit "lumora_wineserver -k"
  launch=("$WINELOADER")
  export DEMO_CLOSE_KEYS=alt+F4
  # Wine's server for this prefix lives for the whole measurement, as it
  # would on a desktop where Wine runs: a launch is the program's.
  lumora_wineserver -p
fi
probe="$build/demo/DemoLumoraProbe$exe"
shipped="$build/demo/DemoLumora$exe"
# One client holds the server for the whole run, so that no program of
# ours is ever its first or last client.
xprop -root -spy >/dev/null 2>&1 &
holder=$!
lumora_on_exit "kill $holder 2>/dev/null || true"
work="$(mktemp -d)"
lumora_on_exit "rm -rf '$work'"
[ -n "${LUMORA_MEASURE_SESSION:-}" ] && lumora_on_exit "rm -rf '$LUMORA_MEASURE_SESSION'"
accessibility="off (no session bus)"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && accessibility="off (session bus, accessibility not switched on)"
if [ -n "${LUMORA_MEASURE_SESSION:-}" ] && [ "${LUMORA_MEASURE_A11Y}" = 1 ]; then
  # Starts the bus launcher and switches accessibility on, as a desktop
  # with a screen reader does; the registry starts when the program joins.
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
  a11y_bus="$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress | sed "s/^('//; s/',)$//")"
  accessibility="on"
fi
# Applications the accessibility registry knows (0 without one).
registered_apps() {
  [ -n "${a11y_bus:-}" ] || { echo 0; return; }
  gdbus call --address "$a11y_bus" --dest org.a11y.atspi.Registry \
    --object-path /org/a11y/atspi/accessible/root --method org.a11y.atspi.Accessible.GetChildren |
    grep -o "objectpath" | wc -l
}

# CPU time of every thread of a process, in nanoseconds (scheduler clock).
# (%.0f: mawk's %d stops at 2^31, 2.1 s of CPU)
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
# CPU of Wine's own processes for this prefix (server, desktop), which do
# work on the program's behalf; 0 without Wine.
wine_cpu_ns() {
  [ -n "$wine" ] || { echo 0; return; }
  local p total=0
  for p in $(grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
    [ "$p" = "$DEMO_PID" ] && continue
    total=$((total + $(cpu_ns "$p")))
  done
  echo "$total"
}
rss_kib() { awk '/^VmRSS/ { print $2 }' /proc/"$1"/status; }
hwm_kib() { awk '/^VmHWM/ { print $2 }' /proc/"$1"/status; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Lines "frame T RUNNING" so far (a Windows program ends them with CR LF);
# wait_bursts FILE N: until N animated bursts have ended (a frame with
# RUNNING 0 after one with 1), up to 5 s (30 s under Wine, where Direct2D
# draws through OpenGL on a software rasteriser and frames come slowly).
bursts_ended() {
  awk '{ sub(/\r$/, "") } $1 == "frame" { if ($3 == 1) a = 1; else if (a) { n++; a = 0 } } END { print n + 0 }' "$1"
}
wait_bursts() {
  local i
  for ((i = 0; i < burst_wait * 20; i++)); do
    [ "$(bursts_ended "$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for animation $2 to end; frames so far:" >&2
  cat "$1" >&2
  return 1
}
# burst_stats FILE N: frames and largest gap (ms) of the N-th animated
# burst, from the frame that started it to the one that ended it.
burst_stats() {
  awk -v want="$2" '
    { sub(/\r$/, "") }
    $1 != "frame" { next }
    $3 == 1 && !a { a = 1; n++; if (n == want) { c = 1; g = 0; last = $2 } ; next }
    a && n == want { c++; if ($2 - last > g) g = $2 - last; last = $2 }
    $3 == 0 && a { a = 0 }
    END { printf "%d %.1f\n", c, g * 1000 }' "$1"
}

# probe_once PROGRAM PREFIX: one launch of a probe-speaking program: the
# window shown, one warning dialog opened and closed. Prints "first-frame-ms
# opening-cpu-ms peak-rss-kib frames largest-gap-ms closing-cpu-ms" into
# PROBE_RESULT (not a subshell: its exit would run this script's clean-up).
probe_once() {
  local out="$2.out" err="$2.err" i start first c0 c1 opening closing frames gap hwm
  bash -c 'date +%s%N; exec "$0"' "$1" >"$out" 2>"$err" &
  DEMO_PID=$!
  lumora_on_exit demo_kill
  for ((i = 0; i < 200; i++)); do
    grep -q '^first-frame' "$out" && break
    sleep 0.05
  done
  start=$(head -n 1 "$out")
  first=$(awk '/^first-frame/ { print $2 }' "$out")
  [ -n "$first" ] || { echo "$1 reported no frame" >&2; return 1; }
  DEMO_WID=""
  for ((i = 0; i < 100; i++)); do
    DEMO_WID="$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1 || true)"
    [ -n "$DEMO_WID" ] && break
    sleep 0.05
  done
  demo_park_pointer
  demo_wait demo_main_window_shown || echo "warning: $1: main window not seen" >&2
  sleep 0.5
  c0=$(cpu_ns "$DEMO_PID")
  demo_click_main 0
  wait_bursts "$err" 1
  c1=$(cpu_ns "$DEMO_PID")
  opening=$((c1 - c0))
  read -r frames gap < <(burst_stats "$err" 1)
  demo_wait demo_dialog_shown FFC107 || echo "warning: $1: dialog not seen" >&2
  c0=$(cpu_ns "$DEMO_PID")
  demo_click_dialog 0 1
  wait_bursts "$err" 2
  c1=$(cpu_ns "$DEMO_PID")
  closing=$((c1 - c0))
  hwm=$(hwm_kib "$DEMO_PID")
  demo_stop >/dev/null 2>&1 || true
  PROBE_RESULT=$(awk -v s="$start" -v f="$first" -v o="$opening" -v h="$hwm" -v n="$frames" -v g="$gap" -v c="$closing" \
    'BEGIN { printf "%.2f %.2f %d %d %.1f %.2f\n", (f - s) / 1e6, o / 1e6, h, n, g, c / 1e6 }')
}

# wayland_once NAME PREFIX ENV...: one launch of DemoLumoraProbe with the
# environment ENV (DISPLAY unset for the Wayland runs): the first frame,
# then one warning dialog opened (and its CPU and frames) through the
# probe's input, peak resident memory, and the end. Prints "first-frame-ms
# cpu-until-first-ms peak-rss-kib opening-cpu-ms frames" into PROBE_RESULT.
wayland_once() {
  local prefix="$2" i start first cpu c0 c1 frames hwm
  shift 2
  rm -f "$prefix.in" && mkfifo "$prefix.in"
  env "$@" LUMORA_PROBE_INPUT=1 bash -c 'date +%s%N; exec "$0"' "$probe" \
    <"$prefix.in" >"$prefix.out" 2>"$prefix.err" &
  DEMO_PID=$!
  exec 4>"$prefix.in"
  for ((i = 0; i < 400; i++)); do
    grep -q '^first-frame' "$prefix.out" && break
    kill -0 "$DEMO_PID" 2>/dev/null || break
    sleep 0.025
  done
  start=$(head -n 1 "$prefix.out")
  read -r first cpu < <(awk '/^first-frame/ { print $2, $4 }' "$prefix.out")
  [ -n "${first:-}" ] || { echo "no first frame; it said:" >&2; cat "$prefix.err" >&2; exec 4>&-; return 1; }
  sleep 0.5
  c0=$(cpu_ns "$DEMO_PID")
  echo "click 171 249" >&4
  wait_bursts "$prefix.err" 1
  c1=$(cpu_ns "$DEMO_PID")
  read -r frames _ < <(burst_stats "$prefix.err" 1)
  hwm=$(hwm_kib "$DEMO_PID")
  echo quit >&4
  exec 4>&-
  for ((i = 0; i < 200; i++)); do kill -0 "$DEMO_PID" 2>/dev/null || break; sleep 0.025; done
  demo_kill
  PROBE_RESULT=$(awk -v s="$start" -v f="$first" -v c="$cpu" -v h="$hwm" -v o="$((c1 - c0))" -v n="$frames" \
    'BEGIN { printf "%.2f %.2f %d %.2f %d\n", (f - s) / 1e6, c / 1e3, h, o / 1e6, n }')
}

if [ -n "$wayland" ]; then
  rounds="${2:-9}"
  burst_wait=15  # Mesa's software OpenGL under SDL's Wayland driver is slow on a busy machine
  source "$root/scripts/weston-common.sh"
  x11_display="$DISPLAY"
  # One nested Weston (with a seat) and one headless, for every round.
  lumora_start_weston x11 1 400x640 || exit 1
  nested="$WAYLAND_DISPLAY"
  nested_runtime="$XDG_RUNTIME_DIR"
  lumora_start_weston headless 1 400x640 || exit 1
  headless="$WAYLAND_DISPLAY"
  headless_runtime="$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY
  configs=(x11 wayland wl-headless sdl-wayland)
  run_config() {
    case "$1" in
      x11) wayland_once x11 "$2" -u WAYLAND_DISPLAY DISPLAY="$x11_display" ;;
      wayland) wayland_once wayland "$2" -u DISPLAY WAYLAND_DISPLAY="$nested" XDG_RUNTIME_DIR="$nested_runtime" ;;
      wl-headless) wayland_once wl-headless "$2" -u DISPLAY WAYLAND_DISPLAY="$headless" XDG_RUNTIME_DIR="$headless_runtime" ;;
      sdl-wayland) wayland_once sdl-wayland "$2" -u DISPLAY WAYLAND_DISPLAY="$nested" XDG_RUNTIME_DIR="$nested_runtime" \
                     LUMORA_BACKEND=x11 SDL_VIDEODRIVER=wayland ;;
    esac
  }
  load0="$(cut -d' ' -f1-3 /proc/loadavg)"
  for c in "${configs[@]}"; do : >"$work/$c"; done
  for ((round = 0; round < rounds; round++)); do
    line="round $round:"
    for ((k = 0; k < ${#configs[@]}; k++)); do
      c=${configs[$(( (k + round) % ${#configs[@]} ))]}
      run_config "$c" "$work/$c$round" || exit 1
      line+=" $c $PROBE_RESULT |"
      ((round == 0)) || echo "$PROBE_RESULT" >>"$work/$c"
    done
    echo "$line$( ((round == 0)) && echo '  (warm-up, dropped)')"
  done
  col() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }
  ratio() { paste "$work/$1" "$work/x11" | awk -v c="$2" -v n="$3" '{ print $c / $(n + c) }' | median; }
  echo
  echo "Wayland beside X11, medians of $((rounds - 1)) interleaved rounds ($(nproc) cores, load $load0 at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end):"
  printf '  %-12s %18s %16s %18s %16s %8s\n' "" "first frame" "CPU until then" "peak resident" "CPU of opening" "frames"
  for c in "${configs[@]}"; do
    printf '  %-12s %8.1f ms %6.2fx %7.1f ms %6.2fx %8d KiB %5.2fx %7.1f ms %5.2fx %8s\n' "$c" \
      "$(col "$c" 1)" "$(ratio "$c" 1 5)" "$(col "$c" 2)" "$(ratio "$c" 2 5)" "$(col "$c" 3)" "$(ratio "$c" 3 5)" \
      "$(col "$c" 4)" "$(ratio "$c" 4 5)" "$(col "$c" 5)"
  done
  echo "  (ratios: the median of each round's figure over x11's in the same round)"
  exit 0
fi

if [ "$side_by_side" = 1 ]; then
  pairs="${2:-11}"
  demo="$build/demo/DemoLumoraProbe"
  floor="$build/bench/naive_floor"
  load0="$(cut -d' ' -f1-3 /proc/loadavg)"
  : >"$work/pairs"
  for ((pair = 0; pair < pairs; pair++)); do
    # The order alternates, so neither program always runs on a cache the
    # other warmed.
    if ((pair % 2)); then
      probe_once "$demo" "$work/d$pair"; d=$PROBE_RESULT
      probe_once "$floor" "$work/f$pair"; f=$PROBE_RESULT
    else
      probe_once "$floor" "$work/f$pair"; f=$PROBE_RESULT
      probe_once "$demo" "$work/d$pair"; d=$PROBE_RESULT
    fi
    echo "pair $pair: demo $d | floor $f$( ((pair == 0)) && echo '  (warm-up, dropped)')"
    ((pair == 0)) && continue
    echo "$d $f" >>"$work/pairs"
  done
  col() { awk -v c="$1" '{ print $c }' "$work/pairs" | median; }
  ratios() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$work/pairs"; }
  ratio() { ratios "$1" "$2" | median; }
  # The middle half of the pairs' ratios, so that a median shows its scatter.
  spread() { ratios "$1" "$2" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f-%.3f", v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }'; }
  echo
  echo "side by side, medians of $((pairs - 1)) interleaved pairs ($(nproc) cores, load $load0 at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end):"
  echo "                              demo / floor (middle half)    demo        floor"
  printf '  launch to first frame:      %6.3f (%s)     %6.1f ms   %6.1f ms\n' "$(ratio 1 7)" "$(spread 1 7)" "$(col 1)" "$(col 7)"
  printf '  CPU of one opening:         %6.3f (%s)     %6.1f ms   %6.1f ms\n' "$(ratio 2 8)" "$(spread 2 8)" "$(col 2)" "$(col 8)"
  printf '  peak resident memory:       %6.3f (%s)     %6d KiB  %6d KiB\n' "$(ratio 3 9)" "$(spread 3 9)" "$(col 3)" "$(col 9)"
  printf '  CPU of one closing:         %6.3f (%s)     %6.1f ms   %6.1f ms\n' "$(ratio 6 12)" "$(spread 6 12)" "$(col 6)" "$(col 12)"
  printf '  frames in the opening:                                  %6s      %6s    (largest gap %.1f / %.1f ms)\n' "$(col 4)" "$(col 10)" "$(col 5)" "$(col 11)"
  exit 0
fi

: >"$work/results"
for ((run = 1; run <= runs; run++)); do
  out="$work/run$run.out"
  err="$work/run$run.err"
  # The shell notes the time, then becomes the probe.
  bash -c 'date +%s%N; exec "$@"' _ "${launch[@]}" "$probe" >"$out" 2>"$err" &
  DEMO_PID=$!
  lumora_on_exit demo_kill
  for ((i = 0; i < 200; i++)); do
    grep -q '^first-frame' "$out" && break
    sleep 0.05
  done
  start=$(head -n 1 "$out")
  read -r first cpu_first main_ns < <(awk '{ sub(/\r$/, "") } /^first-frame/ { print $2, $4, $6 }' "$out")
  [ -n "$first" ] || { echo "the probe reported no frame" >&2; exit 1; }
  DEMO_WID=""
  for ((i = 0; i < 100; i++)); do
    DEMO_WID="$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1 || true)"
    [ -n "$DEMO_WID" ] && break
    sleep 0.05
  done
  if [ -n "$wine" ]; then demo_locate_client || { echo "no client area found" >&2; exit 1; }; fi
  demo_park_pointer
  demo_wait demo_main_window_shown || { echo "main window not shown" >&2; exit 1; }
  sleep "$settle"

  c0=$(cpu_ns "$DEMO_PID"); w0=$(wine_cpu_ns); sleep 5; c1=$(cpu_ns "$DEMO_PID"); w1=$(wine_cpu_ns)
  idle_main=$((c1 - c0))
  wine_idle_main=$((w1 - w0))

  # Opening: from just before the click until its last frame.
  c0=$(cpu_ns "$DEMO_PID")
  demo_click_main 0
  wait_bursts "$err" 1
  c1=$(cpu_ns "$DEMO_PID")
  opening=$((c1 - c0))
  read -r frames gap < <(burst_stats "$err" 1)
  demo_wait demo_dialog_shown FFC107 || echo "warning: dialog not seen" >&2
  sleep 0.5

  c0=$(cpu_ns "$DEMO_PID"); w0=$(wine_cpu_ns); sleep 5; c1=$(cpu_ns "$DEMO_PID"); w1=$(wine_cpu_ns)
  idle_dialog=$((c1 - c0))
  wine_idle_dialog=$((w1 - w0))

  c0=$(cpu_ns "$DEMO_PID")
  demo_click_dialog 0 1
  wait_bursts "$err" 2
  c1=$(cpu_ns "$DEMO_PID")
  closing=$((c1 - c0))
  demo_wait demo_main_window_shown || echo "warning: main window not back" >&2
  hwm=$(hwm_kib "$DEMO_PID")
  if [ -n "${a11y_bus:-}" ] && [ "$(registered_apps)" -lt 1 ]; then
    echo "warning: the program is not registered with the accessibility registry" >&2
  fi
  demo_stop >/dev/null 2>&1 || true

  awk -v s="$start" -v f="$first" -v m="$main_ns" -v cf="$cpu_first" -v h="$hwm" \
      -v im="$idle_main" -v id="$idle_dialog" -v o="$opening" -v c="$closing" -v n="$frames" -v g="$gap" \
      -v run="$run" -v wm="${wine_idle_main:-0}" -v wd="${wine_idle_dialog:-0}" 'BEGIN {
    printf "run %d: first frame %.1f ms after launch (%.1f ms after main, CPU %s ms), peak RSS %d KiB, ", run, (f - s) / 1e6, (f - m) / 1e6, cf < 0 ? "n/a" : sprintf("%.1f", cf / 1e3), h
    printf "idle %.2f / %.2f ms per 5 s (main / dialog), opening %.1f ms CPU in %d frames (largest gap %.1f ms), closing %.1f ms CPU\n", im / 1e6, id / 1e6, o / 1e6, n, g, c / 1e6
    printf "%.1f %.1f %.1f %d %.2f %.2f %.1f %d %.1f %.1f %.2f %.2f\n", (f - s) / 1e6, (f - m) / 1e6, cf / 1e3, h, im / 1e6, id / 1e6, o / 1e6, n, g, c / 1e6, wm / 1e6, wd / 1e6 > "/dev/stderr"
  }' 2>>"$work/results"
done

col() { awk -v c="$1" '{ print $c }' "$work/results" | median; }
echo
echo "medians of $runs runs, accessibility $accessibility ($(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), Xvfb $DISPLAY, load $(cut -d' ' -f1-3 /proc/loadavg)):"
echo "  launch to first frame:          $(col 1) ms (from main: $(col 2) ms; CPU until then: $(col 3) ms)"
echo "  peak resident memory:           $(col 4) KiB"
echo "  CPU for one opening (0.5 s):    $(col 7) ms; for its closing: $(col 10) ms"
echo "  CPU over 5 s idle:              $(col 5) ms with the main window, $(col 6) ms with a dialog open"
echo "  frames during the opening:      $(col 8), largest gap $(col 9) ms"
if [ -n "$wine" ]; then
  echo "  (Wine $(lumora_wine --version 2>/dev/null), $(lumora_pe_arch "$probe") build; CPU until the first frame is not read there)"
  echo "  Wine's server and desktop over 5 s idle: $(col 11) ms with the main window, $(col 12) ms with a dialog open"
fi

[ "$clicks" -gt 0 ] || exit 0

# Endurance: the shipped program, CLICKS random clicks in batches (one
# xdotool process per batch, a short pause after each click so that most
# land while something animates).
echo
demo_start "${launch[@]}" "$shipped"
if [ -n "$wine" ]; then demo_locate_client || { echo "no client area found" >&2; exit 1; }; fi
demo_park_pointer
demo_wait demo_main_window_shown || { echo "main window not shown" >&2; exit 1; }
# Warm: one dialog of each kind seen before the baseline is taken.
for k in 0 1 2; do
  demo_click_main "$k"; sleep 0.6; demo_click_dialog 0 1; sleep 0.6
done
demo_wait demo_main_window_shown || { echo "main window not back after warming" >&2; exit 1; }
rss0=$(rss_kib "$DEMO_PID")
RANDOM=20261215
done_clicks=0
t0=$(date +%s)
while [ "$done_clicks" -lt "$clicks" ]; do
  batch=()
  for ((i = 0; i < 50 && done_clicks < clicks; i++, done_clicks++)); do
    batch+=(mousemove --window "$DEMO_WID" $((DEMO_LEFT + RANDOM % 343)) $((DEMO_TOP + RANDOM % 552)) click 1 sleep 0.0$((RANDOM % 10)))
  done
  xdotool "${batch[@]}"
  kill -0 "$DEMO_PID" 2>/dev/null || { echo "endurance: DemoLumora died after $done_clicks clicks" >&2; exit 1; }
done
t1=$(date +%s)
# Answer whatever is left open: the rightmost dialog button, until the
# bare main window shows.
for ((round = 0; round < 40; round++)); do
  sleep 0.7
  demo_capture && demo_main_window_shown && break
  demo_click 281 426
done
demo_park_pointer
scenario="failed"
if demo_wait demo_main_window_shown; then
  demo_click_main 0
  if demo_wait demo_dialog_shown FFC107; then
    demo_click_dialog 0 1
    demo_wait demo_main_window_shown && scenario="answered correctly (warning shown, OK closed it)"
  fi
fi
sleep 1
rss1=$(rss_kib "$DEMO_PID")
alive=no
kill -0 "$DEMO_PID" 2>/dev/null && alive=yes
growth=$((rss1 - rss0))
echo "endurance: $clicks random clicks in $((t1 - t0)) s; alive: $alive; final scenario: $scenario;"
echo "  resident memory $rss0 KiB -> $rss1 KiB (growth $growth KiB, limit 1024 KiB)"
demo_stop >/dev/null 2>&1 || true
[ "$alive" = yes ] && [ "$scenario" != failed ] && [ "$growth" -lt 1024 ]
