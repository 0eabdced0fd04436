#!/usr/bin/env bash
# Measures DemoLumora on a private Xvfb and prints:
#  - time from process start to the first frame reaching the window (a
#    probe build of the same program reports the moment; median of 5 runs),
#  - peak resident memory (VmHWM) after a dialog has been shown,
#  - CPU use over 5 s idle, and during one dialog's 0.5 s opening.
#   scripts/measure-demo.sh [build-dir]     (default: build-release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-release}")"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target DemoLumora DemoLumoraProbe -j"${JOBS:-2}" >/dev/null
source "$root/scripts/xvfb-common.sh"
source "$root/scripts/demo-driver.sh"
lumora_start_xvfb || { echo "could not start Xvfb" >&2; exit 1; }
work="$(mktemp -d)"
lumora_on_exit "rm -rf '$work'"

# CPU time of every thread of a process, in nanoseconds.
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    total=$((total + $(cut -d' ' -f1 "$t")))
  done
  echo "$total"
}

# 1. Start-up: the shell notes the time, then becomes the probe.
times=()
cpus=()
for run in 1 2 3 4 5; do
  out="$work/probe-$run.out"
  bash -c 'date +%s%N; exec "$0"' "$build/demo/DemoLumoraProbe" >"$out" 2>/dev/null &
  pid=$!
  for ((i = 0; i < 200; i++)); do
    grep -q '^first-frame' "$out" && break
    sleep 0.05
  done
  start=$(head -n 1 "$out")
  frame=$(awk '/^first-frame/ { print $2 }' "$out")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$frame" ] || { echo "the probe reported no frame" >&2; exit 1; }
  times+=("$(( (frame - start) / 1000 ))")
  cpus+=("$(awk '/^first-frame/ { print $4 }' "$out")")
done
fmt_ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }
summary() {
  local sorted
  sorted=($(printf '%s\n' "$@" | sort -n))
  echo "median $(fmt_ms "${sorted[2]}") (min $(fmt_ms "${sorted[0]}"), max $(fmt_ms "${sorted[4]}"), 5 runs)"
}
echo "start to first frame: $(summary "${times[@]}")"
echo "CPU time of the process up to its first frame: $(summary "${cpus[@]}")"
echo "(load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg))"

# 2. The shipped program: idle, then one dialog opening.
demo_start "$build/demo/DemoLumora"
demo_park_pointer
demo_wait demo_main_window_shown || { echo "main window not shown" >&2; exit 1; }
sleep 1
c0=$(cpu_ns "$DEMO_PID")
sleep 5
c1=$(cpu_ns "$DEMO_PID")
awk -v ns=$((c1 - c0)) 'BEGIN { printf "CPU over 5 s idle: %.2f ms of CPU (%.3f %% of one core)\n", ns / 1e6, ns / 5e9 * 100 }'

# xdotool moves and clicks in one go; the opening runs 0.5 s after the
# click, so the window measured is from just before the click to 0.6 s
# after xdotool has returned.
c0=$(cpu_ns "$DEMO_PID")
t0=$(date +%s%N)
demo_click_main 0
sleep 0.6
c1=$(cpu_ns "$DEMO_PID")
t1=$(date +%s%N)
awk -v ns=$((c1 - c0)) -v wall=$((t1 - t0)) 'BEGIN { printf "CPU during one dialog opening: %.1f ms of CPU over %.0f ms (%.1f %% of one core)\n", ns / 1e6, wall / 1e6, ns / wall * 100 }'
demo_wait demo_dialog_shown FFC107 || echo "warning: dialog not seen" >&2
c0=$(cpu_ns "$DEMO_PID")
sleep 2
c1=$(cpu_ns "$DEMO_PID")
awk -v ns=$((c1 - c0)) 'BEGIN { printf "CPU over 2 s with the dialog open (idle): %.2f ms of CPU\n", ns / 1e6 }'
echo "peak memory: $(awk '/^VmHWM/ { print $2, $3 }' /proc/"$DEMO_PID"/status) (VmHWM), threads: $(ls /proc/"$DEMO_PID"/task | wc -l)"
demo_stop || true
