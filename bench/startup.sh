#!/bin/bash
# Start-up of the real game under Xvfb with a window manager, beside its floors: from exec to the first presented
# frame that shows a picture, and the peak memory then and after 10 s. The floors are floor.cpp (the game's schedule
# and enlargement) and floor_start.cpp (SDL's video, the same window, the board shown), the latter also with its first
# frame one timer Interval after its start, as the game's first tick comes. RUNS starts of each, taken in turns.
# Prints table rows. Usage: startup.sh [PELLIMORE] [BENCH-DIR] [RUNS]
#   STARTUP_OTHER names another build of the game (an earlier one) started in the same turns, for a before and after
#   measured side by side: its rows follow, beside the same floors.
# The frame's moment comes from harness/frame_probe.so, preloaded into each; the exec's from the shell just before it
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
# The game's frame timer: its first tick, and so its first picture, comes this long after the timer starts.
INTERVAL=23
[ -x "$PELLIMORE" ] && [ -f "$PROBE" ] && [ -x "$BENCH/floor" ] && [ -x "$BENCH/floor_start" ] ||
  fail "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench"

first_drawn() { awk '$2 == 1 { print $1; exit }' "$1" 2>/dev/null | grep -q .; }

start_x 1024x768

# One start: $1 names its series (and its files), $2 is the run, the rest the command (variables for its environment
# first, as env takes them). Prints "milliseconds peak-kB".
start_once() {
  local name=$1 run=$2 log=$E2E_TMP/frames.$1.$2 pid hwm
  shift 2
  rm -f "$log" "$log.exec"
  (
    echo "${EPOCHREALTIME/./}" >"$log.exec"
    exec env LD_PRELOAD="$PROBE" PELLIMORE_PROBE_LOG="$log" "$@"
  ) >/dev/null 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid")
  wait_for 10 first_drawn "$log" || fail "no picture from $name in run $run"
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  echo "$((($(awk '$2 == 1 { print $1; exit }' "$log") - $(cat "$log.exec")) / 1000)) $hwm"
  kill -TERM "$pid"
  expect_exit_within "$pid" 3
}

: >"$E2E_TMP/game" >"$E2E_TMP/floor" >"$E2E_TMP/start" >"$E2E_TMP/start_wait" >"$E2E_TMP/dummy" >"$E2E_TMP/other"
OTHER=${STARTUP_OTHER:-}
[ -z "$OTHER" ] || [ -x "$OTHER" ] || fail "STARTUP_OTHER: no program $OTHER"
for ((i = 0; i < RUNS; i++)); do
  start_once game "$i" "$PELLIMORE" -slow >>"$E2E_TMP/game"
  [ -z "$OTHER" ] || start_once other "$i" "$OTHER" -slow >>"$E2E_TMP/other"
  start_once floor "$i" "$BENCH/floor" -slow >>"$E2E_TMP/floor"
  start_once start "$i" "$BENCH/floor_start" >>"$E2E_TMP/start"
  start_once start_wait "$i" "$BENCH/floor_start" "$INTERVAL" >>"$E2E_TMP/start_wait"
  # Where there is no sound server SDL spends much of the start probing for one: the same without that search.
  start_once dummy "$i" SDL_AUDIODRIVER=dummy "$PELLIMORE" -slow >>"$E2E_TMP/dummy"
done
# The peak resident set after 10 s of the game and of floor_start, both at once: the peak memory of one does not
# depend on the other's.
"$PELLIMORE" -slow >/dev/null 2>&1 &
game_pid=$!
"$BENCH/floor_start" >/dev/null 2>&1 &
start_pid=$!
E2E_PIDS+=("$game_pid" "$start_pid")
sleep 10
gp=$(awk '/VmHWM/ { print $2 }' "/proc/$game_pid/status")
sp=$(awk '/VmHWM/ { print $2 }' "/proc/$start_pid/status")
kill -TERM "$game_pid" "$start_pid"
expect_exit_within "$game_pid" 3
expect_exit_within "$start_pid" 3

# The median and, as its noise, half the spread of the middle half of the runs, and the maximum.
middle() { sort -g | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  q1 = v[int((NR + 3) / 4)]; q3 = v[int((3 * NR + 3) / 4)]
  printf "%s %s %s\n", m, (q3 - q1) / 2, v[NR] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
read -r gm gn gmax < <(awk '{ print $1 }' "$E2E_TMP/game" | middle)
read -r fm _ fmax < <(awk '{ print $1 }' "$E2E_TMP/floor" | middle)
read -r sm _ smax < <(awk '{ print $1 }' "$E2E_TMP/start" | middle)
read -r wm _ wmax < <(awk '{ print $1 }' "$E2E_TMP/start_wait" | middle)
read -r dm dn dmax < <(awk '{ print $1 }' "$E2E_TMP/dummy" | middle)
row "start-up: exec to the first presented picture, median / max of $RUNS (ms)" "$gm / $gmax" "$fm / $fmax" \
  "$(ratio "$gm" "$fm")" "$gn" "≤ 100" "$gm"
# The game's first tick comes at once (its timer takes the schedule as started one Interval before), so the floor of
# the stack without the wait is the one it is held to; the one with the wait is kept for the comparison with before.
row "start-up beside floor_start (SDL's video, the same window, the board shown), median / max of $RUNS (ms)" \
  "$gm / $gmax" "$sm / $smax" "$(ratio "$gm" "$sm")" "$(ratio "$gn" "$sm")" "≤ 1.15"
row "start-up beside floor_start whose first frame waits one Interval ($INTERVAL ms), as the game's timer once did" \
  "$gm / $gmax" "$wm / $wmax" "$(ratio "$gm" "$wm")" "" ""
row "start-up (dummy sound driver): exec to the first presented picture, median / max of $RUNS (ms)" \
  "$dm / $dmax" "" "" "$dn" "≤ 100" "$dm"
if [ -n "$OTHER" ]; then
  read -r om _ omax < <(awk '{ print $1 }' "$E2E_TMP/other" | middle)
  read -r oh < <(awk '{ print $2 }' "$E2E_TMP/other" | sort -g | tail -1)
  row "the other build ($OTHER), in the same turns: exec to the first presented picture, median / max of $RUNS (ms)" \
    "$om / $omax" "$fm / $fmax" "$(ratio "$om" "$fm")" "" ""
  row "the other build beside floor_start, median / max of $RUNS (ms)" "$om / $omax" "$sm / $smax" \
    "$(ratio "$om" "$sm")" "" ""
  row "the other build: peak resident set at the first picture (VmHWM, MB)" "$((oh / 1024))" "" "" 0 ""
fi
read -r gh < <(awk '{ print $2 }' "$E2E_TMP/game" | sort -g | tail -1)
read -r fh < <(awk '{ print $2 }' "$E2E_TMP/floor" | sort -g | tail -1)
row "memory: peak resident set at the first picture (VmHWM, MB)" "$((gh / 1024))" "$((fh / 1024))" \
  "$(ratio "$gh" "$fh")" 0 "≤ 40" "$((gh / 1024))"
row "memory: peak resident set after 10 s (VmHWM, MB), beside floor_start" "$((gp / 1024))" "$((sp / 1024))" \
  "$(ratio "$gp" "$sp")" 0 "≤ 40" "$((gp / 1024))"
