#!/bin/bash
# The game's share of a core in play on the desktops at the edges: in a 1280 x 800 tile of sway against full screen on
# the same 1280 x 800 output, and at scale 2 (--scale=2 under Xvfb, weston's output at scale 2). Each setting runs RUNS
# times; the medians go into markdown table rows. Usage: desktops.sh [PELLIMORE] [SECONDS] [RUNS]
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
SECONDS_OF_PLAY=${2:-5}
RUNS=${3:-3}

# The game's CPU time over wall time (per cent of one core) in play over SECONDS_OF_PLAY.
share() {
  local c0 c1 t0 t1
  c0=$(awk '{print $1}' "/proc/$GAME_PID/schedstat") t0=$EPOCHREALTIME
  sleep "$SECONDS_OF_PLAY"
  c1=$(awk '{print $1}' "/proc/$GAME_PID/schedstat") t1=$EPOCHREALTIME
  awk -v c=$((c1 - c0)) -v w=$((${t1/./} - ${t0/./})) 'BEGIN { printf "%.1f ", c / 10 / w }'
}

# One setting in a process of its own, with servers of its own: prints one share per run.
if [ "${DESKTOPS_BENCH:-}" ]; then
  source "$ROOT/harness/lib.sh"
  case $DESKTOPS_BENCH in
    sway_tile | sway_full)
      SWAY_CONFIG='for_window [app_id="pellimore"] floating disable'
      start_sway 1280x800
      hold_keyboard
      for ((run = 0; run < RUNS; run++)); do
        if [ "$DESKTOPS_BENCH" = sway_full ]; then start_wayland_game -slow -fullscreen; else start_wayland_game -slow; fi
        wait_for 20 eval 'sway_window >/dev/null' || fail "no window from the game on sway"
        sleep 1
        sway_press space
        sleep 1
        share
        sway_press Escape
        expect_exit_within "$GAME_PID" 5
      done
      ;;
    x11_scale2)
      start_x 1280x800
      for ((run = 0; run < RUNS; run++)); do
        start_game -slow --scale=2
        press space
        sleep 1
        share
        press Escape
        expect_exit_within "$GAME_PID" 5
      done
      ;;
    weston_scale2)
      start_x 1400x1000
      WESTON_ARGS=--scale=2 start_weston 1200x900
      for ((run = 0; run < RUNS; run++)); do
        start_wayland_game -slow
        wait_for 20 eval 'shot "$E2E_TMP/s.png" && find_view "$E2E_TMP/s.png" 2' || fail "no picture on weston"
        press space
        sleep 1
        share
        press Escape
        expect_exit_within "$GAME_PID" 5
      done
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
