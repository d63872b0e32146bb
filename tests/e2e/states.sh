#!/bin/bash
# End-to-end cases on the window's states at the X11 edges: a scale the screen cannot hold, the keyboard after a dialog
# where no window manager hands it on, and dialogs closed under Xwayland.
# Usage: states.sh CASE PELLIMORE
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"
# SDL's silent sound device: the game then says nothing on standard error unless something is wrong.
export SDL_AUDIODRIVER=dummy

# Each row of standard input ("options|GDK_SCALE|Xft.dpi|side|line", - for none) is a game started on the running X
# server: its client area is side x side, its frame wholly on the screen with the title plate showing, and standard
# error holds exactly the line given.
expect_scales() {
  local options gdk dpi side line extents left right top bottom
  while IFS='|' read -r options gdk dpi side line; do
    if [ "$dpi" = - ]; then
      xprop -root -remove RESOURCE_MANAGER
    else
      xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
    fi
    if [ "$gdk" = - ]; then unset GDK_SCALE; else export GDK_SCALE=$gdk; fi
    local asked="$options, GDK_SCALE $gdk, Xft.dpi $dpi"
    # The options split into words.
    if [ "$options" = - ]; then start_game; else start_game $options; fi
    client_geometry
    note "$asked: client ${VIEW_W}x${VIEW_H} at $VIEW_X,$VIEW_Y"
    ((VIEW_W == side && VIEW_H == side)) || fail "$asked: the client is ${VIEW_W}x${VIEW_H}, not ${side}x${side}"
    extents=$(xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r left right top bottom <<<"$extents"
    [ -n "$bottom" ] || fail "$asked: no frame extents from the window manager"
    screen_size
    ((VIEW_X - left >= 0 && VIEW_Y - top >= 0 && VIEW_X + VIEW_W + right <= SCREEN_W &&
      VIEW_Y + VIEW_H + bottom <= SCREEN_H)) ||
      fail "$asked: the frame $((VIEW_W + left + right))x$((VIEW_H + top + bottom))+$((VIEW_X - left))+$((VIEW_Y - top)) leaves the ${SCREEN_W}x${SCREEN_H} screen"
    local base=320
    [[ "$options" == *-big* ]] && base=400
    local factor=$((side / base))
    shot_view_when "$E2E_TMP/scaled.png" $((130 * factor)) $((25 * factor)) "0 192 0"
    press Escape
    expect_exit_within "$GAME_PID" 5
    ((EXIT_CODE == 0)) || fail "$asked: Esc ended the game with exit code $EXIT_CODE"
    if [ "$line" = - ]; then
      [ ! -s "$E2E_TMP/game.err" ] || fail "$asked: the game said: $(cat "$E2E_TMP/game.err")"
    else
      [ "$(cat "$E2E_TMP/game.err")" = "$line" ] ||
        fail "$asked: the game said '$(cat "$E2E_TMP/game.err")', not '$line'"
    fi
  done
  unset GDK_SCALE
}

# On a 640 x 480 screen nothing larger than the window at scale 1 fits with its title bar.
case_x11_scale_small_screen() {
  start_x 640x480
  expect_scales <<'EOF'
--scale=2|-|-|320|pellimore: --scale=2 does not fit the screen (640 x 480); using 1
-big --scale=2|-|-|400|pellimore: --scale=2 does not fit the screen (640 x 480); using 1
-|2|-|320|pellimore: the desktop's scale of 2 does not fit the screen (640 x 480); using 1
-|-|-|320|-
EOF
}

# On 1024 x 768 the window fits doubled, the big one only at scale 1; a desktop's scale past any screen is lowered too.
case_x11_scale_large_screen() {
  start_x 1024x768
  expect_scales <<'EOF'
--scale=8|-|-|640|pellimore: --scale=8 does not fit the screen (1024 x 768); using 2
-big --scale=2|-|-|400|pellimore: --scale=2 does not fit the screen (1024 x 768); using 1
-|99999|-|640|pellimore: the desktop's scale of 8 does not fit the screen (1024 x 768); using 2
-|-|100000|640|pellimore: the desktop's scale of 8 does not fit the screen (1024 x 768); using 2
--scale=2|-|-|640|-
EOF
}

# An X session without a window manager (a kiosk): the instructions opened and closed by Enter, and the keyboard is the
# game's again by itself, with the pointer left away from every window: Space starts play, Esc ends the game.
case_x11_bare_dialog_focus() {
  start_bare_x 1024x768
  xdotool mousemove 0 0
  start_game
  client_geometry
  OX=$VIEW_X OY=$VIEW_Y
  shot_view_when "$E2E_TMP/ready.png" 130 25 "0 192 0"
  local round
  for round in 1 2; do
    press F1
    wait_for 10 dialog_window || fail "round $round: F1 opened no dialog"
    wait_for 5 dialog_focused || fail "round $round: the dialog did not get the keyboard"
    press Return
    wait_for 10 no_dialog || fail "round $round: Enter did not close the dialog"
    wait_for 5 game_focused ||
      fail "round $round: after the dialog the keyboard is on $(xdotool getwindowfocus 2>&1 | tr '\n' ' '), not the game's window"
  done
  press space
  wait_for 5 eval 'shot_view "$E2E_TMP/play.png"; [ "$(pixel "$E2E_TMP/play.png" 130 25)" != "0 192 0" ]' ||
    fail "Space did not start play after the dialog"
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  [ ! -s "$E2E_TMP/game.err" ] || fail "the game said: $(cat "$E2E_TMP/game.err")"
}

# The game as an X client of Xwayland under weston (weston's x11 back end inside the case's Xvfb, started with
# --xwayland): the instructions opened by F1 and closed by Enter five times, nothing said on standard error, the game
# still ticking. weston keeps a hidden window's frame until the window is destroyed, which the game once waited for
# half a second at each close, saying so.
case_xwayland_dialogs() {
  start_x 1200x900
  WESTON_ARGS=--xwayland start_weston 1024x768
  local outer=$DISPLAY xwayland=
  wait_for 20 eval 'xwayland=$(sed -n "s/.*xserver listening on display \(:[0-9]*\).*/\1/p" "$E2E_TMP/weston.log" | head -1); [ -n "$xwayland" ]' ||
    fail "weston offers no Xwayland display: $(cat "$E2E_TMP/weston.log")"
  note "Xwayland on $xwayland"
  # The game and the look at its windows on Xwayland; the keys through the outer X server into weston's window.
  export DISPLAY=$xwayland SDL_VIDEODRIVER=x11
  unset WAYLAND_DISPLAY
  start_game -fps
  local round
  for round in 1 2 3 4 5; do
    DISPLAY=$outer press F1
    wait_for 10 dialog_window || fail "round $round: F1 opened no dialog: $(cat "$E2E_TMP/game.err")"
    wait_for 10 dialog_focused || fail "round $round: the dialog did not get the keyboard"
    DISPLAY=$outer press Return
    wait_for 10 no_dialog || fail "round $round: Enter did not close the dialog"
    wait_for 10 game_focused || fail "round $round: the game's window did not get the keyboard back"
    expect_game_running "round $round"
  done
  local ticks
  ticks=$(count_ticks 1)
  note "$ticks ticks in the second after five dialogs"
  ((ticks >= 20)) || fail "only $ticks ticks in a second after five dialogs"
  [ ! -s "$E2E_TMP/game.err" ] || fail "the game said: $(cat "$E2E_TMP/game.err")"
  DISPLAY=$outer press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  [ ! -s "$E2E_TMP/game.err" ] || fail "the game said at its end: $(cat "$E2E_TMP/game.err")"
}

"case_$CASE" || exit 1
e2e_finish || exit 1
echo "PASS: $CASE"
