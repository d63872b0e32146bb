#!/bin/bash
# Start-up of the real game under Xvfb with a window manager: from exec to the first presented frame that shows a
# picture, and the peak memory then. Ten runs; prints markdown table rows. Usage: startup.sh [PELLIMORE] [BENCH-DIR]
# The frame's moment comes from harness/frame_probe.so, preloaded into the game; the exec's from the shell just
# before it replaces itself with the game.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
BENCH=${2:-$ROOT/build/bench/bench}
# harness/frame_probe.cpp, built beside the game.
PROBE=$(dirname "$PELLIMORE")/harness/frame_probe.so
RUNS=10
[ -x "$PELLIMORE" ] && [ -f "$PROBE" ] ||
  fail "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench"

first_drawn() { awk '$2 == 1 { print $1; exit }' "$1" 2>/dev/null | grep -q .; }

start_x 1024x768

# One series of runs; $1 names it in the table, the rest are variables for the game's environment.
series() {
local title=$1
shift
: >"$E2E_TMP/times"
for ((i = 0; i < RUNS; i++)); do
  rm -f "$E2E_TMP/frames.$i" "$E2E_TMP/exec.$i"
  log=$E2E_TMP/frames.$i
  (
    echo "${EPOCHREALTIME/./}" >"$E2E_TMP/exec.$i"
    exec env "$@" LD_PRELOAD="$PROBE" PELLIMORE_PROBE_LOG="$log" "$PELLIMORE" -slow
  ) >/dev/null 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid")
  wait_for 10 first_drawn "$log" || fail "no picture from the game in run $i"
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  echo "$(($(awk '$2 == 1 { print $1; exit }' "$log") - $(cat "$E2E_TMP/exec.$i"))) $hwm" >>"$E2E_TMP/times"
  kill -TERM "$pid"
  expect_exit_within "$pid" 3
done
sort -n "$E2E_TMP/times" | awk -v runs="$RUNS" -v title="$title" '
  { t[NR] = $1 / 1000; if ($2 > hwm) hwm = $2 }
  END {
    printf "| start-up%s: exec to the first presented picture, median / max of %d (ms) | %.0f / %.0f | | ≤ 100 |\n", title, runs, t[int((NR + 1) / 2)], t[NR]
    printf "| memory%s: peak resident set at the first picture (VmHWM) | %.0f MB | | ≤ 40 MB |\n", title, hwm / 1024
  }'
}

series ""
# Where there is no sound server SDL spends much of the start probing for one: the same without that search.
series " (dummy sound driver)" SDL_AUDIODRIVER=dummy
