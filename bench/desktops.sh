#!/bin/bash
# The game's share of a core in play on the desktops at the edges: in a 1280 x 800 tile of sway against full screen on
# the same 1280 x 800 output, and at scale 2 (--scale=2 under Xvfb, weston's output at scale 2). Each setting runs RUNS
# times; the medians go into markdown table rows. Usage: desktops.sh [PELLIMORE] [SECONDS] [RUNS]
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
SECONDS_OF_PLAY=${2:-5}
RUNS=${3:-3}

# RUNS games, each started by the command in the arguments, then in play for SECONDS_OF_PLAY after Space ($PRESS),
# ended by Esc: prints the share of a core each took.
measure_runs() {
  local run
  for ((run = 0; run < RUNS; run++)); do
    "$@"
    $PRESS space
    sleep 1
    printf '%s ' "$(cpu_share "$SECONDS_OF_PLAY")"
    $PRESS Escape
    expect_exit_within "$GAME_PID" 5
  done
}

# One setting in a process of its own, with servers of its own: prints one share per run.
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
  case $DESKTOPS_BENCH in
    sway_tile | sway_full)
      SWAY_CONFIG='for_window [app_id="pellimore"] floating disable'
      start_sway 1280x800
      hold_keyboard
      PRESS=sway_press
      if [ "$DESKTOPS_BENCH" = sway_full ]; then measure_runs on_sway -slow -fullscreen; else measure_runs on_sway -slow; fi
      ;;
    x11_scale2)
      start_x 1280x800
      PRESS=press measure_runs start_game -slow --scale=2
      ;;
    weston_scale2)
      start_x 1400x1000
      WESTON_ARGS=--scale=2 start_weston 600x450
      PRESS=press measure_runs on_weston -slow
      ;;
  esac
  echo
  exit 0
fi

[ -x "$PELLIMORE" ] || { echo "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench" >&2; exit 1; }

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'; }
run() { DESKTOPS_BENCH=$1 bash "$0" "$PELLIMORE" "$SECONDS_OF_PLAY" "$RUNS" | median; }

tile=$(run sway_tile) || exit 1
full=$(run sway_full) || exit 1
echo "| sway, 1280 x 800 output: CPU in play (% of one core), in a 1280 x 800 tile / full screen, medians of $RUNS | $tile / $full | | tile ≤ 4 |"
echo "| scale 2: CPU in play (% of one core), --scale=2 under Xvfb (640 x 640) / weston's output at scale 2, medians of $RUNS | $(run x11_scale2) / $(run weston_scale2) | | |"
