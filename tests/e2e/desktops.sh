#!/bin/bash
# End-to-end cases on the desktops at the edges: sway, a tiling compositor (headless, drawing with the CPU), and the
# display going away under the game (the X server, weston, sway). Usage: desktops.sh CASE PELLIMORE
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"

# Starts sway with one keyboard held and the game on it; waits for its window (sets WIN_KIND WIN_X WIN_Y WIN_W WIN_H)
# and for its ready screen in that window (VIEW_*, and OX, OY).
start_on_sway() {
  start_sway 1280x800
  hold_keyboard
  start_wayland_game "$@"
  wait_for 30 eval 'read -r WIN_KIND WIN_X WIN_Y WIN_W WIN_H < <(sway_window)' ||
    fail "no window from the game on sway: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  wait_for 20 eval 'sway_shot "$E2E_TMP/ready.png" && find_view "$E2E_TMP/ready.png"' ||
    fail "no ready screen on sway: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  OX=$VIEW_X OY=$VIEW_Y
}

# The game's share of one core (per cent) over $1 seconds.
cpu_share() {
  local c0 c1 t0 t1
  c0=$(awk '{print $1}' "/proc/$GAME_PID/schedstat") t0=$EPOCHREALTIME
  sleep "$1"
  c1=$(awk '{print $1}' "/proc/$GAME_PID/schedstat") t1=$EPOCHREALTIME
  awk -v c=$((c1 - c0)) -v w=$((${t1/./} - ${t0/./})) 'BEGIN { printf "%.1f", c / 10 / w }'
}

# A window of fixed size floats at its size, whole, with the picture from its top-left corner; play goes on there and
# Esc ends it with exit code 0.
case_sway_float() {
  start_on_sway
  note "window $WIN_KIND at $WIN_X,$WIN_Y, $WIN_W x $WIN_H"
  [ "$WIN_KIND $WIN_W $WIN_H" = "floating_con 320 320" ] || fail "the window is $WIN_KIND, $WIN_W x $WIN_H"
  ((VIEW_X == WIN_X && VIEW_Y == WIN_Y)) || fail "the view stands at $VIEW_X,$VIEW_Y, the window at $WIN_X,$WIN_Y"
  expect_hero "$E2E_TMP/ready.png" 160 160
  sway_press space
  wait_for 5 eval 'sway_shot "$E2E_TMP/play.png"; [ "$(pixel "$E2E_TMP/play.png" 130 25)" != "0 192 0" ]' ||
    fail "Space did not start play"
  expect_hero "$E2E_TMP/play.png" 160 160
  note "CPU in play: $(cpu_share 3) % of a core"
  sway_press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  expect_clean_end
}

# Full screen on a tiling compositor: the 512 x 384 picture doubled, centred on black bars (1280 x 800: bars of 128
# columns and 16 rows), the hero in 2 x 2 blocks.
case_sway_fullscreen() {
  start_sway 1280x800
  hold_keyboard
  start_wayland_game -fullscreen
  local s=$E2E_TMP/full.png
  OX=0 OY=0
  wait_for 30 eval 'sway_shot "$s"; [ "$(pixel "$s" 128 16)" = "0 64 128" ] && [ "$(pixel "$s" 0 0)" = "0 0 0" ]' ||
    fail "the output is not covered by the enlarged picture: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  for p in "0 0" "127 400" "1152 400" "1279 799" "640 15" "640 784"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  for p in "128 16" "1151 783" "640 78"; do expect_pixel "$s" ${p% *} ${p#* } "0 64 128"; done
  expect_pixel "$s" 656 400 "0 0 0" 4
  expect_pixel "$s" 657 401 "0 0 0" 4
  expect_pixel "$s" 658 402 "255 255 0" 4
  expect_pixel "$s" 659 403 "255 255 0" 4
  sway_press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the full-screen game with exit code $EXIT_CODE"
  expect_clean_end
}

# The compositor's close (the window's kill binding) is the close box: exit code 0.
case_sway_close() {
  start_on_sway
  swaymsg '[app_id="pellimore"] kill' >/dev/null || fail "swaymsg could not close the window"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "sway's close ended the game with exit code $EXIT_CODE"
  expect_clean_end
}

# Keyboards plugged in while the game runs, as a virtual or on-screen keyboard or a remote-input tool is, each with a
# key held down a fifth of a second as it comes: the first one the game meets, and more after it. Each game starts
# with no keyboard on the seat; the game and the keyboards share one processor with a busy loop. SDL 2.26 looked the
# held key up before it knew a layout, and updated a keyboard state it had not made yet.
case_sway_keyboard_plugged() {
  start_sway 1280x800
  local cpu game plugs=0
  # The last processor this case may use.
  cpu=$(taskset -c -p $$ | sed 's/.*: //; s/.*[,-]//')
  taskset -c "$cpu" sh -c 'while :; do :; done' &
  E2E_PIDS+=($!)
  for game in 1 2 3 4 5 6; do
    start_wayland_game -slow
    local pid=$GAME_PID
    taskset -c -p "$cpu" "$pid" >/dev/null
    wait_for 30 eval 'sway_window >/dev/null' || fail "no window from game $game"
    for key in space Left space Up; do
      taskset -c "$cpu" wtype -P "$key" -s 200 -p "$key" || fail "wtype could not press $key"
      plugs=$((plugs + 1))
      sleep 0.1
    done
    sleep 0.3
    kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ] || {
      wait "$pid"
      fail "game $game ended with exit code $? after a keyboard was plugged in: $(grep -v -e '^ALSA' "$E2E_TMP/game.err")"
    }
    kill -TERM "$pid"
    expect_exit_within "$pid" 5
    ((EXIT_CODE == 0)) || fail "game $game ended with exit code $EXIT_CODE after SIGTERM"
    expect_clean_end
  done
  note "$plugs keyboards plugged in beside 6 games"
}

# On X11 the form and its dialog ask for their size as minimum and maximum and, in the Motif hints that window
# managers read, for moving and closing only, with a border, a title and a window menu: no minimise or maximise
# button. openbox leaves out the maximise button of a window of fixed size; minimising it still allows.
case_x11_hints() {
  start_x 1024x768
  start_game
  local hints='_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x1a, 0x0, 0x0' info
  [ "$(xprop -id "$GAME_WIN" _MOTIF_WM_HINTS)" = "$hints" ] || fail "the form's $(xprop -id "$GAME_WIN" _MOTIF_WM_HINTS)"
  info=$(xprop -id "$GAME_WIN" WM_NORMAL_HINTS)
  grep -q 'minimum size: 320 by 320' <<<"$info" && grep -q 'maximum size: 320 by 320' <<<"$info" ||
    fail "the form's size hints: $info"
  ! xprop -id "$GAME_WIN" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE || fail "openbox offers to maximise the form"
  press F1
  local dialog
  wait_for 20 eval 'dialog=$(xwininfo -name Information 2>/dev/null | awk "/Window id:/ {print \$4}"); [ -n "$dialog" ]' ||
    fail "F1 opened no dialog"
  wait_for 5 eval '[ "$(xprop -id "$dialog" _MOTIF_WM_HINTS)" = "$hints" ]' ||
    fail "the dialog's $(xprop -id "$dialog" _MOTIF_WM_HINTS)"
  press Escape
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
}

# The display went away: one line, exit code 1, within a second; never a crash, never 0.
expect_display_loss() {
  expect_exit_within "$GAME_PID" 1
  note "the game ended $EXIT_MS ms after, with exit code $EXIT_CODE"
  ((EXIT_CODE == 1)) || fail "the game ended with exit code $EXIT_CODE: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  local said
  said=$(grep 'display went away' "$E2E_TMP/game.err")
  grep -q -x 'pellimore: the display went away (.*)' <<<"$said" && (($(wc -l <<<"$said") == 1)) ||
    fail "the game said: $(cat "$E2E_TMP/game.err")"
  ! grep -q -i -E 'segmentation|core dumped|X Error|XIO' "$E2E_TMP/game.err" || fail "the game said: $(cat "$E2E_TMP/game.err")"
  note "it said: $said"
}

case_x11_killed() {
  start_x 1024x768
  start_game
  press space
  sleep 0.5
  { kill -KILL "$XVFB_PID"; wait "$XVFB_PID"; } 2>/dev/null
  expect_display_loss
}

case_weston_killed() {
  start_x 1200x900
  start_weston 1024x768
  start_wayland_game
  wait_for 20 view_shown "$E2E_TMP/ready.png" || fail "no picture from the game on weston"
  press space
  sleep 0.5
  { kill -KILL "$WESTON_PID"; wait "$WESTON_PID"; } 2>/dev/null
  expect_display_loss
}

case_sway_killed() {
  start_on_sway
  sway_press space
  sleep 0.5
  { kill -KILL "$SWAY_PID"; wait "$SWAY_PID"; } 2>/dev/null
  expect_display_loss
}

"case_$CASE" || exit 1
e2e_finish || exit 1
echo "PASS: $CASE"
