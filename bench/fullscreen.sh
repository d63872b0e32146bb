#!/bin/bash
# Full screen beside the window on screens of three sizes under Xvfb, and the window on native Wayland (weston in
# Xvfb): the game's CPU time over wall time in play, the path its frames took (from harness/frame_probe.so;
# "buffers" where they went into the game's own Wayland buffers, which the probe does not see), and the time one
# presentation takes (tick_bench's Present on that X server). Each setting runs RUNS times; the medians go into
# markdown table rows. Usage: fullscreen.sh [PELLIMORE] [BENCH-BUILD-DIR] [SECONDS] [RUNS]
#   BENCH_MIN_TIME, where set, is each tick_bench repetition's least time in seconds (Google Benchmark's 0.5 else).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
BENCH=${2:-$ROOT/build/bench/bench}
# harness/frame_probe.cpp, built beside the game.
PROBE=$(dirname "$PELLIMORE")/harness/frame_probe.so
SECONDS_OF_PLAY=${3:-5}
RUNS=${4:-3}

# The CPU share (per cent of one core) of the game in play, GAME_PID, over SECONDS_OF_PLAY, and the path its last
# frame took (from the probe's log $1); then Esc ends it.
play_share() {
  local share
  share=$(cpu_share "$SECONDS_OF_PLAY")
  press Escape
  expect_exit_within "$GAME_PID" 5
  printf '%s ' "$share"
  # Frames drawn into the game's own Wayland buffers pass no SDL call that the probe sees.
  if [ -s "$1" ]; then tail -1 "$1" | awk '{ printf "%s ", $3 }'; else printf 'buffers '; fi
}

# One screen size in a process of its own, so that each gets a fresh X server: prints
# "window-cpu window-path full-cpu full-path window-present-us full-present-us" per run.
if [ "${FULLSCREEN_BENCH_SIZE:-}" ]; then
  source "$ROOT/harness/lib.sh"
  # The game in play for SECONDS_OF_PLAY; prints its CPU share and the path of its frames.
  measure() {
    local log=$E2E_TMP/frames.$RANDOM
    LD_PRELOAD=$PROBE PELLIMORE_PROBE_LOG=$log start_game -slow "$@"
    press space
    sleep 1
    play_share "$log"
  }
  # tick_bench's median time of one presentation (microseconds) in the layout $1, on this X server.
  present_us() {
    SDL_VIDEODRIVER=x11 "$BENCH/tick_bench" --benchmark_filter="^Present/$1/" \
      ${BENCH_MIN_TIME:+--benchmark_min_time=$BENCH_MIN_TIME} 2>/dev/null |
      awk '$1 ~ /_median$/ { printf "%.0f ", $2 }'
  }
  start_x "$FULLSCREEN_BENCH_SIZE"
  for ((run = 0; run < RUNS; run++)); do
    measure
    measure -fullscreen
    present_us 320x320x32
    present_us 321x321x16
    echo
  done
  exit 0
fi

# Native Wayland: the window on weston, its CPU share and path.
if [ "${FULLSCREEN_BENCH_WAYLAND:-}" ]; then
  source "$ROOT/harness/lib.sh"
  start_x 1200x900
  start_weston 1024x768
  for ((run = 0; run < RUNS; run++)); do
    log=$E2E_TMP/frames.$run
    GAME_ENV="LD_PRELOAD=$PROBE PELLIMORE_PROBE_LOG=$log" start_wayland_game -slow
    wait_for 20 eval 'test -s "$log" || view_shown "$E2E_TMP/shown.png"' || fail "no picture from the game on weston"
    sleep 1
    press space
    sleep 1
    play_share "$log"
    echo
  done
  exit 0
fi

[ -x "$PELLIMORE" ] && [ -f "$PROBE" ] && [ -x "$BENCH/tick_bench" ] ||
  { echo "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'; }

for size in 1024x768 1920x1080 3840x2160; do
  out=$(FULLSCREEN_BENCH_SIZE=$size bash "$0" "$PELLIMORE" "$BENCH" "$SECONDS_OF_PLAY" "$RUNS") || exit 1
  wcpu=$(awk '{ print $1 }' <<<"$out" | median) fcpu=$(awk '{ print $3 }' <<<"$out" | median)
  wpath=$(awk 'END { print $2 }' <<<"$out") fpath=$(awk 'END { print $4 }' <<<"$out")
  wus=$(awk '{ print $5 }' <<<"$out" | median) fus=$(awk '{ print $6 }' <<<"$out" | median)
  case $size in 1920x1080) goal="full screen ≤ 5" ;; 3840x2160) goal="full screen ≤ 10" ;; *) goal="" ;; esac
  echo "| $size screen, window / full screen: CPU time over wall time (% of one core), medians of $RUNS, path | $wcpu ($wpath) / $fcpu ($fpath) | | $goal |"
  echo "| $size screen, window / full screen: one presentation (µs), tick_bench median | $wus / $fus | | |"
done
out=$(FULLSCREEN_BENCH_WAYLAND=1 bash "$0" "$PELLIMORE" "$BENCH" "$SECONDS_OF_PLAY" "$RUNS") || exit 1
echo "| native Wayland window (weston, CPU rendering): CPU time over wall time (% of one core), median of $RUNS, path | $(awk '{ print $1 }' <<<"$out" | median) ($(awk 'END { print $2 }' <<<"$out")) | | |"
