#!/bin/bash
# End-to-end cases under real Wayland compositors: weston (its x11 back end in the case's own Xvfb, CPU rendering)
# and headless mutter. The game runs without DISPLAY, as in a session without XWayland; keys go through weston's X
# window, and the picture is read from the X screen that shows weston's output. Usage: wayland.sh CASE PELLIMORE
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"
source "$HERE/test_fonts.sh"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"

# Starts weston and the game in a window on it; waits for the ready screen and sets VIEW_* to its place.
start_on_weston() {
  start_x 1200x900
  start_weston 1024x768
  start_wayland_game "$@"
  wait_for 20 view_shown "$E2E_TMP/ready.png" ||
    fail "no picture from the game on weston: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  note "view at ${VIEW_X},${VIEW_Y} of the X screen"
  OX=$VIEW_X OY=$VIEW_Y
}

case_weston_ready() {
  start_on_weston
  local s=$E2E_TMP/ready.png
  expect_hero "$s" 160 160
  for p in "8 22" "252 22" "8 73" "252 73" "130 25" "60 70"; do expect_pixel "$s" ${p% *} ${p#* } "0 192 0"; done
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  expect_clean_end
}

case_weston_play() {
  start_on_weston
  press space
  # In play the title plate is gone and the hero walks on.
  wait_for 5 eval 'shot "$E2E_TMP/play.png"; [ "$(pixel "$E2E_TMP/play.png" 130 25)" != "0 192 0" ]' ||
    fail "Space did not start play"
  expect_hero "$E2E_TMP/play.png" 160 160
  kill -TERM "$GAME_PID"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "SIGTERM ended the game with exit code $EXIT_CODE"
  expect_clean_end
}

# F1 opens the instructions in a window of their own and Enter answers them; the ready screen stands still, so
# whatever changes on the output is the dialog. The keyboard then comes back to the game without a click: Space
# starts play. The dialog is tied to the game's window without complaint. Weston 10 hands the keyboard on when the
# dialog's surface goes, but not while its fade-out runs: the window that a fading surface had focused keeps none.
case_weston_help() {
  WESTON_SHELL=close-animation=none start_on_weston
  local ready=$E2E_TMP/ready.png now=$E2E_TMP/now.png
  # Pressed again until the dialog shows: on a busy machine weston may hand the new window the keyboard late, and
  # under the dialog F1 is the dialog's, which ignores it.
  wait_for 30 eval 'press F1; shot "$now"; (($(changed_pixels "$ready" "$now") > 20000))' ||
    fail "F1 showed no dialog on weston: $(changed_pixels "$ready" "$now") pixels changed"
  note "the dialog took $(changed_pixels "$ready" "$now") pixels"
  press Return
  # All but the game's title bar, which shows that the keyboard has left it.
  wait_for 10 eval 'shot "$now"; (($(changed_pixels "$ready" "$now") <= 320 * 30))' ||
    fail "Enter did not close the dialog: $(changed_pixels "$ready" "$now") pixels still changed"
  press space
  wait_for 5 eval 'shot "$E2E_TMP/play.png"; [ "$(pixel "$E2E_TMP/play.png" 130 25)" != "0 192 0" ]' ||
    fail "Space did not start play after the dialog: the game's window did not get the keyboard back"
  ! grep 'Cannot keep the dialog above' "$E2E_TMP/game.err" || fail "the dialog was not tied to the game's window"
  kill -TERM "$GAME_PID"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "SIGTERM ended the game with exit code $EXIT_CODE"
  expect_clean_end
}

# The box around the pixels in which screenshots $1 and $2 differ, as "left top right bottom".
changed_box() {
  paste -d' ' "$1.txt" "$2.txt" | awk '$3 != $8 || $4 != $9 || $5 != $10 {
      if (!n++) { l = r = $1; t = b = $2 }
      if ($1 < l) l = $1; if ($1 > r) r = $1; if ($2 < t) t = $2; if ($2 > b) b = $2 }
    END { if (n) print l, t, r, b }'
}

# F1 and its answer, round after round, the pointer each time somewhere else on the dialog's frame as the answer
# closes it (the title bar, the shadow around it, the text, beside it) and moved on after it: the dialog's window and
# its frame go with the key that answered it, while the compositor still sends the frame's pointer events. The game
# lives through every round, and the keyboard comes back to it each time.
case_weston_dialog_rounds() {
  WESTON_SHELL=close-animation=none start_on_weston
  local ready=$E2E_TMP/ready.png now=$E2E_TMP/now.png round box l t r b x y
  xdotool mousemove --sync 0 0
  for round in $(seq 1 "${DIALOG_ROUNDS:-16}"); do
    wait_for 30 eval 'press F1; shot "$now"; (($(changed_pixels "$ready" "$now") > 20000))' ||
      { expect_game_running "round $round"; fail "round $round: F1 showed no dialog on weston"; }
    box=$(changed_box "$ready" "$now")
    read -r l t r b <<<"$box"
    # The frame's shadow is 24 points wide around the title bar and the text; the title bar is the top of the rest.
    case $((round % 4)) in
      0) x=$(((l + r) / 2)) y=$((t + 24 + 12)) ;;
      1) x=$((l + 8)) y=$(((t + b) / 2)) ;;
      2) x=$(((l + r) / 2)) y=$(((t + b) / 2)) ;;
      3) x=$((r + 30)) y=$(((t + b) / 2)) ;;
    esac
    xdotool mousemove --sync $((x - 2)) "$y" && xdotool mousemove --sync "$x" "$y"
    press Return
    wait_for 10 eval 'shot "$now"; (($(changed_pixels "$ready" "$now") <= 320 * 30 + 2000))' ||
      { expect_game_running "round $round"; fail "round $round: Enter did not close the dialog (box $box)"; }
    xdotool mousemove --sync $((x + 5)) $((y + 5)) && xdotool mousemove --sync $((VIEW_X + 160)) $((VIEW_Y + 160))
    expect_game_running "round $round, the pointer at $x,$y of the dialog's box $box"
  done
  note "$round rounds"
  press space
  wait_for 5 eval 'shot "$E2E_TMP/play.png"; [ "$(pixel "$E2E_TMP/play.png" 130 25)" != "0 192 0" ]' ||
    fail "Space did not start play after the dialogs: the game's window did not get the keyboard back"
  kill -TERM "$GAME_PID"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "SIGTERM ended the game with exit code $EXIT_CODE"
  expect_clean_end
}

game_gone() { ! kill -0 "$GAME_PID" || [ "$(ps -o stat= -p "$GAME_PID" | cut -c1)" = Z ]; }
# Moves onto ($1, $2) from beside it, so that weston sees the pointer enter, clicks, and waits a second for the end.
click_until_gone() {
  xdotool mousemove --sync $(($1 - 3)) "$2" && xdotool mousemove --sync "$1" "$2" && xdotool click 1 &&
    wait_for 1 game_gone
}

case_weston_close_box() {
  start_on_weston
  # The close box sits at the right end of the title bar that libdecor draws above the view.
  local x=$((VIEW_X + 304)) y=$((VIEW_Y - 13))
  # Weston follows the pointer only once it has entered its window: from outside, then onto the close box. A click
  # that weston takes before the pointer has reached the title bar is lost: click until the game ends.
  xdotool mousemove --sync 0 0
  wait_for 15 click_until_gone "$x" "$y" ||
    fail "the close box did not end the game"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "the close box ended the game with exit code $EXIT_CODE"
  expect_clean_end
}

case_weston_fullscreen() {
  start_x 1400x1000
  start_weston 1280x800
  start_wayland_game -fullscreen
  local s=$E2E_TMP/full.png
  OX=$OUT_X OY=$OUT_Y
  # 512 x 384 doubled is 1024 x 768, centred on the output: bars of 128 columns and 16 rows.
  wait_for 20 eval 'shot "$s"; [ "$(pixel "$s" 128 16)" = "0 64 128" ] && [ "$(pixel "$s" 0 0)" = "0 0 0" ]' ||
    fail "the output is not covered by the enlarged picture: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  for p in "0 0" "127 400" "1152 400" "1279 799" "640 15" "640 784"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  for p in "128 16" "1151 783" "334 400" "978 400" "640 78" "640 722"; do expect_pixel "$s" ${p% *} ${p#* } "0 64 128"; done
  # The hero at (160, 160) of the view, each pixel a 2 x 2 block, through the 16-bit picture.
  expect_pixel "$s" 656 400 "0 0 0" 4
  expect_pixel "$s" 657 401 "0 0 0" 4
  expect_pixel "$s" 658 402 "255 255 0" 4
  expect_pixel "$s" 659 403 "255 255 0" 4
  expect_pixel "$s" 668 410 "255 255 255" 4
  expect_pixel "$s" 670 416 "0 0 255" 4
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the full-screen game with exit code $EXIT_CODE"
  expect_clean_end
}

# Where both displays are set, as in a GNOME session with XWayland, the game takes X11; asked, it takes Wayland.
case_weston_driver() {
  start_x 1200x900
  start_weston 1024x768
  "$PELLIMORE" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  wait_for 10 game_window || fail "with DISPLAY and WAYLAND_DISPLAY set the game made no X window"
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the X11 game with exit code $EXIT_CODE"
  env $(wayland_sanitizer_options) SDL_VIDEODRIVER=wayland "$PELLIMORE" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  wait_for 20 view_shown "$E2E_TMP/asked.png" || fail "SDL_VIDEODRIVER=wayland showed no picture on weston"
  xdotool search --pid "$GAME_PID" >/dev/null && fail "SDL_VIDEODRIVER=wayland still made an X window"
  kill -TERM "$GAME_PID"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "SIGTERM ended the Wayland game with exit code $EXIT_CODE"
  expect_clean_end
}

# Whatever the executable is called, the window system knows the game as "pellimore", the name of its desktop
# entry: the X11 window's class and the Wayland app id.
case_wm_class() {
  start_x 1200x900
  cp "$PELLIMORE" "$E2E_TMP/renamed-game"
  PELLIMORE=$E2E_TMP/renamed-game
  start_game
  local class
  class=$(xprop -id "$GAME_WIN" WM_CLASS)
  [ "$class" = 'WM_CLASS(STRING) = "pellimore", "pellimore"' ] || fail "the X11 window's class is: $class"
  press Escape
  expect_exit_within "$GAME_PID" 5
  start_weston 1024x768
  GAME_ENV="WAYLAND_DEBUG=client" start_wayland_game
  wait_for 20 grep -q 'xdg_toplevel[@#][0-9]*\.set_app_id' "$E2E_TMP/game.err" || fail "the game set no app id on weston"
  grep -q 'xdg_toplevel[@#][0-9]*\.set_app_id("pellimore")' "$E2E_TMP/game.err" ||
    fail "the app id is: $(grep -o 'set_app_id(.*)' "$E2E_TMP/game.err")"
  kill -TERM "$GAME_PID"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "SIGTERM ended the game with exit code $EXIT_CODE"
}

# GNOME's compositor, headless: nothing to look at, but every frame the game presents is a commit of its surface.
case_mutter() {
  start_mutter 1024x768
  GAME_ENV="WAYLAND_DEBUG=client" start_wayland_game
  local start=$EPOCHREALTIME
  wait_for 30 eval '(($(grep -c "wl_surface[@#][0-9]*\.commit" "$E2E_TMP/game.err") > 10))' ||
    fail "no frames on mutter: $(grep -v -e '^ALSA' -e '^\[' "$E2E_TMP/game.err" | tail -5)"
  local before after
  before=$(grep -c 'wl_surface[@#][0-9]*\.commit' "$E2E_TMP/game.err")
  sleep_until "$EPOCHREALTIME" 1000
  after=$(grep -c 'wl_surface[@#][0-9]*\.commit' "$E2E_TMP/game.err")
  note "$((after - before)) commits in a second, $(elapsed_ms "$start") ms after the start"
  # 43 where the machine has room; a busy one still shows the ticks going on.
  ((after - before >= 10)) || fail "only $((after - before)) frames in a second on mutter"
  kill -TERM "$GAME_PID"
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "SIGTERM ended the game on mutter with exit code $EXIT_CODE"
  expect_clean_end
}

"case_$CASE" || exit 1
echo "PASS: $CASE"
