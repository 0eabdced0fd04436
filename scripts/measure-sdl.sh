#!/usr/bin/env bash
# Measures the SDL host with the window probe under a private Xvfb, as
# medians of several runs: launch to first painted frame, peak resident
# memory, CPU over 5 s idle, and for the probe's 0.5 s fade the frames
# presented, the largest gap between two of them and the CPU it cost.
#
# Usage: scripts/measure-sdl.sh [BUILD-DIR] [RUNS]
#   BUILD-DIR defaults to build-sdl (it must hold tests/sdl_window_probe).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-sdl}"
RUNS="${2:-5}"
PROBE="$BUILD/tests/sdl_window_probe"
[ -x "$PROBE" ] || { echo "no probe at $PROBE (build the sdl_window_probe target)" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

source "$ROOT/scripts/xvfb-common.sh"
lumora_start_xvfb
# The first client of a new server pays for its keymap; warm it up first.
command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1 || true
WORK="$(mktemp -d)"
lumora_on_exit "rm -rf '$WORK'"
TICK_MS=$((1000 / $(getconf CLK_TCK)))

# CPU time of every thread of a process, in nanoseconds (scheduler clock).
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'
}
# utime + stime from /proc/PID/stat, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' /proc/"$1"/stat
}
wait_line() {  # wait_line FILE PATTERN: up to 10 s
  local i
  for ((i = 0; i < 200; i++)); do
    grep -q "$2" "$1" && return 0
    sleep 0.05
  done
  echo "timed out waiting for '$2' in $1" >&2
  return 1
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$WORK/results"
for ((run = 1; run <= RUNS; run++)); do
  log="$WORK/run$run.log"
  start_ns=$(date +%s%N)
  LUMORA_PROBE_TRACE=1 "$PROBE" 2>"$log" &
  pid=$!
  wid="$(timeout 15 xdotool search --sync --name '^Lumora window probe$' | head -n 1)"
  wait_line "$log" first-frame-epoch-ns
  first_ns=$(awk '/^first-frame-epoch-ns/ { print $2; exit }' "$log")
  main_ns=$(awk '/^main-epoch-ns/ { print $2; exit }' "$log")
  sleep 1  # let start-up settle (focus, expose)

  idle_ns0=$(cpu_ns "$pid"); idle_t0=$(cpu_ticks "$pid")
  sleep 5
  idle_ns1=$(cpu_ns "$pid"); idle_t1=$(cpu_ticks "$pid")

  anim_ns0=$(cpu_ns "$pid")
  xdotool mousemove --window "$wid" 80 150 click 1
  wait_line "$log" anim-finish
  sleep 0.2
  anim_ns1=$(cpu_ns "$pid")
  hwm_kb=$(awk '/^VmHWM/ { print $2 }' /proc/"$pid"/status)

  xdotool key Escape
  if ! wait "$pid"; then echo "probe failed; its output:" >&2; grep -v "^frame " "$log" >&2; exit 1; fi

  # Frames between the fade's start and its finish; the first gap counts
  # from the start.
  read -r frames gap < <(awk '
    /^anim-start/  { s = $2 }
    /^anim-finish/ { f = $2 }
    /^frame /      { t[++n] = $2 }
    END {
      last = s; g = 0; c = 0
      for (i = 1; i <= n; i++) if (t[i] > s && t[i] <= f + 0.002) {
        c++; if (t[i] - last > g) g = t[i] - last; last = t[i]
      }
      printf "%d %.1f\n", c, g * 1000
    }' "$log")

  first_ms=$(awk -v a="$start_ns" -v b="$first_ns" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  main_ms=$(awk -v a="$main_ns" -v b="$first_ns" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  idle_ms=$(awk -v a="$idle_ns0" -v b="$idle_ns1" 'BEGIN { printf "%.2f", (b - a) / 1e6 }')
  idle_tick_ms=$(( (idle_t1 - idle_t0) * TICK_MS ))
  anim_ms=$(awk -v a="$anim_ns0" -v b="$anim_ns1" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  echo "run $run: first frame ${first_ms} ms after launch (${main_ms} ms after main), peak RSS ${hwm_kb} KiB," \
       "idle CPU ${idle_ms} ms/5 s (stat: ${idle_tick_ms} ms), fade: ${frames} frames, largest gap ${gap} ms, CPU ${anim_ms} ms"
  echo "$first_ms $main_ms $hwm_kb $idle_ms $idle_tick_ms $frames $gap $anim_ms" >>"$WORK/results"
done

col() { awk -v c="$1" '{ print $c }' "$WORK/results" | median; }
echo
echo "medians of $RUNS runs ($(nproc) cores, $(uname -r), DISPLAY $DISPLAY Xvfb):"
echo "  launch to first frame:      $(col 1) ms (from main: $(col 2) ms)"
echo "  peak resident memory:       $(col 3) KiB"
echo "  CPU over 5 s idle:          $(col 4) ms (utime+stime: $(col 5) ms, ${TICK_MS} ms ticks)"
echo "  frames during the 0.5 s fade: $(col 6), largest gap $(col 7) ms"
echo "  CPU for the fade (incl. the click): $(col 8) ms"
