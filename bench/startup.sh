#!/bin/bash
# Start-up of the real game under Xvfb with a window manager: from exec to the first presented frame that shows a
# picture, and the peak memory then and after 10 s, beside the floor of the stack (bench/floor_start.cpp: SDL's video,
# the same window, the board shown). Ten runs a series; prints markdown table rows. Usage: startup.sh [PELLIMORE]
# [BENCH-DIR]. The frame's moment comes from harness/frame_probe.so, preloaded into the program; the exec's from the
# shell just before it replaces itself with the program.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
BENCH=${2:-$ROOT/build/bench/bench}
FLOOR=$BENCH/floor_start
# harness/frame_probe.cpp, built beside the game.
PROBE=$(dirname "$PELLIMORE")/harness/frame_probe.so
RUNS=10
# The game's frame timer: its first tick, and so its first picture, comes this long after the timer starts.
INTERVAL=23
[ -x "$PELLIMORE" ] && [ -x "$FLOOR" ] && [ -f "$PROBE" ] ||
  fail "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench"

first_drawn() { awk '$2 == 1 { print $1; exit }' "$1" 2>/dev/null | grep -q .; }

start_x 1024x768

# One series of runs: $1 names it, $2 is the file its "milliseconds peak-kB" lines go to, the rest is the command
# (variables for its environment first, as env takes them).
series() {
  local title=$1 times=$2
  shift 2
  : >"$times"
  for ((i = 0; i < RUNS; i++)); do
    rm -f "$E2E_TMP/frames.$i" "$E2E_TMP/exec.$i"
    log=$E2E_TMP/frames.$i
    (
      echo "${EPOCHREALTIME/./}" >"$E2E_TMP/exec.$i"
      exec env LD_PRELOAD="$PROBE" PELLIMORE_PROBE_LOG="$log" "$@"
    ) >/dev/null 2>&1 &
    pid=$!
    E2E_PIDS+=("$pid")
    wait_for 10 first_drawn "$log" || fail "no picture from $title in run $i"
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    echo "$(($(awk '$2 == 1 { print $1; exit }' "$log") - $(cat "$E2E_TMP/exec.$i"))) $hwm" >>"$times"
    kill -TERM "$pid"
    expect_exit_within "$pid" 3
  done
}

# The median and the maximum of a series' start-ups in milliseconds, and its highest peak in MB.
median() { sort -n "$1" | awk '{ t[NR] = $1 / 1000 } END { printf "%.1f", t[int((NR + 1) / 2)] }'; }
highest() { sort -n "$1" | awk '{ t[NR] = $1 / 1000 } END { printf "%.0f", t[NR] }'; }
peak() { awk '$2 > hwm { hwm = $2 } END { printf "%.1f", hwm / 1024 }' "$1"; }

# The peak resident set after 10 s, of one run of the command.
after_play() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  E2E_PIDS+=("$pid")
  sleep 10
  awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"
  kill -TERM "$pid"
  expect_exit_within "$pid" 3
}

series "the game" "$E2E_TMP/game" "$PELLIMORE" -slow
series "the floor" "$E2E_TMP/floor" "$FLOOR"
series "the floor with the timer's wait" "$E2E_TMP/floor_wait" "$FLOOR" "$INTERVAL"
# Where there is no sound server SDL spends much of the start probing for one: the same without that search.
series "the game (dummy sound driver)" "$E2E_TMP/dummy" SDL_AUDIODRIVER=dummy "$PELLIMORE" -slow
game_play=$(after_play "$PELLIMORE" -slow)
floor_play=$(after_play "$FLOOR")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
cat <<EOF
| start-up: exec to the first presented picture, median / max of $RUNS (ms) | $(median "$E2E_TMP/game") / $(highest "$E2E_TMP/game") | | ≤ 100 |
| start-up, the floor (SDL's video, the same window, the board shown): median / max of $RUNS (ms) | $(median "$E2E_TMP/floor") / $(highest "$E2E_TMP/floor") | | |
| start-up, the floor whose first frame waits one Interval ($INTERVAL ms) after its start, as the game's timer: median / max of $RUNS (ms) | $(median "$E2E_TMP/floor_wait") / $(highest "$E2E_TMP/floor_wait") | | |
| start-up over the floor's, medians: plain floor / the floor with the timer's wait | $(ratio "$(median "$E2E_TMP/game")" "$(median "$E2E_TMP/floor")") / $(ratio "$(median "$E2E_TMP/game")" "$(median "$E2E_TMP/floor_wait")") | | ≤ 1.15 |
| start-up (dummy sound driver): exec to the first presented picture, median / max of $RUNS (ms) | $(median "$E2E_TMP/dummy") / $(highest "$E2E_TMP/dummy") | | ≤ 100 |
| memory: peak resident set at the first picture (VmHWM), the game / the floor | $(peak "$E2E_TMP/game") / $(peak "$E2E_TMP/floor") MB | | ≤ 40 MB |
| memory: peak resident set after 10 s (VmHWM), the game / the floor, ratio | $game_play / $floor_play MB, $(ratio "$game_play" "$floor_play") | | |
EOF
