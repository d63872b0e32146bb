#!/bin/bash
# Start-up of the real game beside its floor (floor.cpp) under Xvfb with a window manager: from exec to the first
# presented frame that shows a picture, and the peak memory then; RUNS starts of each, taken in turns. Prints table
# rows. Usage: startup.sh [PELLIMORE] [BENCH-DIR] [RUNS]
# The frame's moment comes from harness/frame_probe.so, preloaded into both; the exec's from the shell just before it
# replaces itself with the program.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
source "$ROOT/bench/table.sh"
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
BENCH=${2:-$ROOT/build/bench/bench}
RUNS=${3:-10}
# harness/frame_probe.cpp, built beside the game.
PROBE=$(dirname "$PELLIMORE")/harness/frame_probe.so
[ -x "$PELLIMORE" ] && [ -f "$PROBE" ] && [ -x "$BENCH/floor" ] ||
  fail "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench"

first_drawn() { awk '$2 == 1 { print $1; exit }' "$1" 2>/dev/null | grep -q .; }

start_x 1024x768

# One start of the program $1 (a name for the files, then the program): prints "milliseconds peak-kB".
start_once() {
  local name=$1 program=$2 log=$E2E_TMP/frames.$1.$3 pid hwm
  rm -f "$log" "$log.exec"
  (
    echo "${EPOCHREALTIME/./}" >"$log.exec"
    exec env LD_PRELOAD="$PROBE" PELLIMORE_PROBE_LOG="$log" "$program" -slow
  ) >/dev/null 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid")
  wait_for 10 first_drawn "$log" || fail "no picture from $name in run $3"
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  echo "$((($(awk '$2 == 1 { print $1; exit }' "$log") - $(cat "$log.exec")) / 1000)) $hwm"
  kill -TERM "$pid"
  expect_exit_within "$pid" 3
}

: >"$E2E_TMP/game" >"$E2E_TMP/floor"
for ((i = 0; i < RUNS; i++)); do
  start_once game "$PELLIMORE" "$i" >>"$E2E_TMP/game"
  start_once floor "$BENCH/floor" "$i" >>"$E2E_TMP/floor"
done
# The median and, as its noise, half the spread of the middle half of the runs.
middle() { sort -g | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  q1 = v[int((NR + 3) / 4)]; q3 = v[int((3 * NR + 3) / 4)]
  printf "%s %s %s\n", m, (q3 - q1) / 2, v[NR] }'; }
read -r gm gn gmax < <(awk '{ print $1 }' "$E2E_TMP/game" | middle)
read -r fm _ fmax < <(awk '{ print $1 }' "$E2E_TMP/floor" | middle)
row "start-up: exec to the first presented picture, median / max of $RUNS (ms)" "$gm / $gmax" "$fm / $fmax" \
  "$(awk -v a="$gm" -v b="$fm" 'BEGIN { printf "%.2f", a / b }')" "$gn" "≤ 100" "$gm"
read -r gh < <(awk '{ print $2 }' "$E2E_TMP/game" | sort -g | tail -1)
read -r fh < <(awk '{ print $2 }' "$E2E_TMP/floor" | sort -g | tail -1)
row "memory: peak resident set at the first picture (VmHWM, MB)" "$((gh / 1024))" "$((fh / 1024))" \
  "$(awk -v a="$gh" -v b="$fh" 'BEGIN { printf "%.2f", a / b }')" 0 "≤ 40" "$((gh / 1024))"
