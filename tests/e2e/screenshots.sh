#!/bin/bash
# Screenshots of the real window under Xvfb with openbox, frame and caption included, for the README: the ready
# screen, a frame in play, a game over, and -big. Usage: screenshots.sh PATH-TO-PELLIMORE OUT-DIR
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"
PELLIMORE=${1:?path to the game}
OUT=${2:?output directory}
mkdir -p "$OUT"

# The window with its frame, from the screen.
frame_shot() {
  local extents left right top bottom
  client_geometry
  extents=$(xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"$extents"
  import -window root -crop "$((VIEW_W + left + right))x$((VIEW_H + top + bottom))+$((VIEW_X - left))+$((VIEW_Y - top))" \
    +repage -strip "$1" || fail "screenshot failed"
  echo "$1"
}

stop_game() {
  press Escape
  expect_exit_within "$GAME_PID" 2
}

start_x 800x600

start_game -slow
sleep 0.3
frame_shot "$OUT/ready.png"
# A little play: off to the right, then down.
press space
sleep 0.5
press Down
sleep 0.4
frame_shot "$OUT/play.png"
stop_game

start_game -slow
# One millisecond a tick: the energy runs out within a couple of seconds; then back to the normal pace.
press $(printf 'F3 %.0s' {1..22})
press space
sleep 2.5
press $(printf 'F2 %.0s' {1..22})
sleep 0.5
frame_shot "$OUT/gameover.png"
stop_game

start_game -big -slow
sleep 0.3
frame_shot "$OUT/big.png"
stop_game
