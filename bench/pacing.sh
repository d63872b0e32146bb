#!/bin/bash
# Pacing of the real game under Xvfb: 10 s of play at Interval 23, with the frame rate, the inter-tick intervals and
# the CPU time over wall time, beside a busy poll of the same schedule. Prints markdown table rows.
# Usage: pacing.sh [PELLIMORE] [BENCH-BUILD-DIR] [SECONDS]
# The frames are stamped by harness/frame_probe.so, preloaded into the game: it wraps the one call that presents a
# frame, so each stamp is a tick's presentation; the game itself is unchanged. CPU time comes from the kernel's
# schedstat of the game's process over the same 10 s.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
BENCH=${2:-$ROOT/build/bench/bench}
# harness/frame_probe.cpp, built beside the game.
PROBE=$(dirname "$PELLIMORE")/harness/frame_probe.so
SECONDS_OF_PLAY=${3:-10}
[ -x "$PELLIMORE" ] && [ -f "$PROBE" ] && [ -x "$BENCH/busy_poll" ] ||
  fail "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench"

cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

start_x 1024x768
LOG=$E2E_TMP/frames
export LD_PRELOAD=$PROBE PELLIMORE_PROBE_LOG=$LOG
start_game -slow
unset LD_PRELOAD PELLIMORE_PROBE_LOG
press space
sleep 1
c0=$(cpu_ns "$GAME_PID") t0=$EPOCHREALTIME
sleep "$SECONDS_OF_PLAY"
c1=$(cpu_ns "$GAME_PID") t1=$EPOCHREALTIME
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$GAME_PID/status")
press Escape
expect_exit_within "$GAME_PID" 2

from=${t0/./} to=${t1/./}
read -r rate min median p99 max frames < <(bash "$ROOT/bench/pacing_stats.sh" "$LOG" "$from" "$to")
cpu=$(awk -v c=$((c1 - c0)) -v w=$((to - from)) 'BEGIN { printf "%.1f", c / 10 / w }')

"$BENCH/busy_poll" "$SECONDS_OF_PLAY" 23 >"$E2E_TMP/busy" 2>"$E2E_TMP/busy.cpu"
read -r brate bmin bmedian bp99 bmax bframes < <(bash "$ROOT/bench/pacing_stats.sh" "$E2E_TMP/busy" 0 9e18)
bcpu=$(awk '{ printf "%.1f", $2 * 100 / $4 }' "$E2E_TMP/busy.cpu")

echo "| pacing: ticks per second, ${SECONDS_OF_PLAY} s of play at Interval 23 | $rate | $brate | 43 |"
echo "| pacing: inter-tick min / median / p99 / max (ms) | $min / $median / $p99 / $max | $bmin / $bmedian / $bp99 / $bmax | p99 ≤ 24 |"
echo "| pacing: CPU time over wall time (% of one core) | $cpu | $bcpu | ≤ 1 |"
echo "| memory: peak resident set after ${SECONDS_OF_PLAY} s of play (VmHWM) | $((hwm / 1024)) MB | | ≤ 40 MB |"
