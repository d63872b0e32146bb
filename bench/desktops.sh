#!/bin/bash
# The game's share of a core in play on the Wayland desktops, where the floor (an SDL window surface) would go through
# SDL 2.26's GL rasteriser and so is no floor: in a 1280 x 800 tile of sway against full screen on the same output,
# weston's output at scale 2, and a window on weston. Each setting runs RUNS times, each run measured in three parts
# of SECONDS / 3 (every thread's CPU time); prints table rows (bench/table.sh) with the median and half the spread
# of the parts. Usage: desktops.sh [PELLIMORE] [SECONDS] [RUNS]
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/table.sh"
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
SECONDS_OF_PLAY=${2:-5}
RUNS=${3:-3}
PARTS=3

# RUNS games, each started by the command in the arguments, then in play for SECONDS_OF_PLAY after Space ($PRESS),
# ended by Esc: prints the share of a core each part took, one a line.
measure_runs() {
  local run part c0 c1 t0 t1
  for ((run = 0; run < RUNS; run++)); do
    "$@"
    $PRESS space
    sleep 1
    for ((part = 0; part < PARTS; part++)); do
      c0=$(process_cpu_ns "$GAME_PID") t0=${EPOCHREALTIME/./}
      sleep "$(awk -v s="$SECONDS_OF_PLAY" -v p="$PARTS" 'BEGIN { print s / p }')"
      c1=$(process_cpu_ns "$GAME_PID") t1=${EPOCHREALTIME/./}
      awk -v c=$((c1 - c0)) -v w=$((t1 - t0)) 'BEGIN { printf "%.2f\n", c / 10 / w }'
    done
    $PRESS Escape
    expect_exit_within "$GAME_PID" 5
  done
}

# One setting in a process of its own, with servers of its own.
if [ "${DESKTOPS_BENCH:-}" ]; then
  source "$ROOT/harness/lib.sh"
  # The game started, its first frame shown.
  on_sway() {
    start_wayland_game "$@"
    wait_for 20 eval 'sway_window >/dev/null' || fail "no window from the game on sway"
    sleep 1
  }
  on_weston() {
    start_wayland_game "$@"
    wait_for 20 eval 'shot "$E2E_TMP/s.png" && find_view "$E2E_TMP/s.png" 2' || fail "no picture on weston"
  }
  on_weston_window() {
    start_wayland_game "$@"
    wait_for 20 eval 'view_shown "$E2E_TMP/shown.png"' || fail "no picture from the game on weston"
    sleep 1
  }
  case $DESKTOPS_BENCH in
    sway_tile | sway_full)
      SWAY_CONFIG='for_window [app_id="pellimore"] floating disable'
      start_sway 1280x800
      hold_keyboard
      PRESS=sway_press
      if [ "$DESKTOPS_BENCH" = sway_full ]; then measure_runs on_sway -slow -fullscreen; else measure_runs on_sway -slow; fi
      ;;
    weston_scale2)
      start_x 1400x1000
      WESTON_ARGS=--scale=2 start_weston 600x450
      PRESS=press measure_runs on_weston -slow
      ;;
    weston_window)
      start_x 1200x900
      start_weston 1024x768
      PRESS=press measure_runs on_weston_window -slow
      ;;
  esac
  exit 0
fi

[ -x "$PELLIMORE" ] ||
  { echo "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench" >&2; exit 1; }

# The row of a setting ($1) titled $2 with goal $3.
setting_row() {
  local out median noise
  out=$(DESKTOPS_BENCH=$1 bash "$0" "$PELLIMORE" "$SECONDS_OF_PLAY" "$RUNS") || exit 1
  read -r median noise < <(median_noise <<<"$out")
  row "$2: CPU in play (% of one core, all threads), median of $((RUNS * PARTS)) parts of $RUNS run(s) of $SECONDS_OF_PLAY s" \
    "$median" "" "" "$noise" "$3" "$median"
}

setting_row sway_tile "sway, 1280 x 800 output, in a 1280 x 800 tile (factor 2)" "≤ 4"
setting_row sway_full "sway, 1280 x 800 output, full screen (factor 2)" ""
setting_row weston_scale2 "weston's output at scale 2, the window doubled by the game" ""
setting_row weston_window "weston, a 320 × 320 window (CPU rendering)" ""
