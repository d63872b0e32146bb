#!/bin/bash
# End-to-end cases: the real game in a private X server under a window manager, driven by XTEST keys and read
# back from screenshots, the caption (and, for its ticks, every caption the game sets) and the process's exit.
# Usage: e2e.sh CASE PATH-TO-PELLIMORE [TEST-PAD-LIBRARY]
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"
source "$HERE/test_fonts.sh"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
TEST_PAD=${3:-}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"

# The window's outer frame is centred on the screen, within the frame's own thickness.
expect_centred() {
  local extents left right top bottom fx fy fw fh
  extents=$(xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"$extents"
  [ -n "$bottom" ] || fail "no frame extents from the window manager"
  screen_size
  fx=$((VIEW_X - left)) fy=$((VIEW_Y - top)) fw=$((VIEW_W + left + right)) fh=$((VIEW_H + top + bottom))
  local dx=$((2 * fx + fw - SCREEN_W)) dy=$((2 * fy + fh - SCREEN_H))
  ((${dx#-} <= left + right + 2 && ${dy#-} <= top + bottom + 2)) ||
    fail "window frame ${fw}x${fh}+${fx}+${fy} is not centred on the ${SCREEN_W}x${SCREEN_H} screen"
}

# Ready screen: the title plate, the darkened strip, the hero in the middle.
expect_ready_screen() {
  local s=$1
  # The plate's outline corners and its green fill, clear of the lettering.
  for p in "7 21" "253 21" "7 74" "253 74"; do expect_pixel "$s" ${p% *} ${p#* } "1 0 0"; done
  for p in "8 22" "252 22" "8 73" "252 73" "130 25" "60 70"; do expect_pixel "$s" ${p% *} ${p#* } "0 192 0"; done
  # The title's margin is its key colour and lets the background through.
  local margin
  for margin in "6 40" "254 40" "100 20" "100 75"; do
    local got
    got=$(pixel "$s" ${margin% *} ${margin#* })
    [ "$got" != "60 44 42" ] && [ "$got" != "0 192 0" ] || fail "title margin at ($margin) shows ($got)"
  done
  # Rows 13 and 14 lie under the strip but below the text; row 15 is just below the strip.
  local dark plain
  dark=$(share_of_background "$s" 0 13 319 14 50 60 70)
  plain=$(share_of_background "$s" 0 15 319 16 0 0 0)
  note "strip: ${dark}% darkened background; below it: ${plain}% plain background"
  ((dark >= 98)) || fail "the top strip is not the darkened background (${dark}%)"
  ((plain >= 98)) || fail "the rows below the strip are not the plain background (${plain}%)"
  expect_hero "$s" 160 160
}

case_window() {
  start_x 1024x768
  start_game
  client_geometry
  note "client area ${VIEW_W}x${VIEW_H} at ${VIEW_X},${VIEW_Y}"
  [ "$VIEW_W" = 320 ] && [ "$VIEW_H" = 320 ] || fail "client area is ${VIEW_W}x${VIEW_H}, expected 320x320"
  [ "$(xdotool getwindowname "$GAME_WIN")" = "pellimore v0.6a" ] ||
    fail "caption is '$(xdotool getwindowname "$GAME_WIN")'"
  xprop -id "$GAME_WIN" WM_CLASS | grep -q '"pellimore", "pellimore"' || fail "WM_CLASS is $(xprop -id "$GAME_WIN" WM_CLASS)"
  # The plate's fill shows once the first frame is on the screen.
  shot_view_when "$E2E_TMP/ready.png" 130 25 "0 192 0"
  expect_centred
  expect_ready_screen "$E2E_TMP/ready.png"
}


case_big() {
  start_x 1024x768
  start_game -big
  client_geometry
  [ "$VIEW_W" = 400 ] && [ "$VIEW_H" = 400 ] || fail "client area with -big is ${VIEW_W}x${VIEW_H}, expected 400x400"
  # The first frames: the plate's fill and the trail square under the hero.
  shot_view_until "$E2E_TMP/big.png" eval '[ "$(pixel "$E2E_TMP/big.png" 130 25)" = "0 192 0" ] &&
    (($(share_of_background "$E2E_TMP/big.png" 212 212 213 213 90 90 90) == 100))' ||
    fail "no title plate, or no trail under the big hero's nose, in $E2E_START_SECONDS s"
  expect_centred
  # The big hero at (200, 200): face, eye, pupil; its black pixels are skipped, so its nose shows the trail square
  # of its own cell beneath it, and its frame the plain background.
  expect_pixel "$E2E_TMP/big.png" 201 201 "255 255 0"
  expect_pixel "$E2E_TMP/big.png" 208 206 "255 255 255"
  expect_pixel "$E2E_TMP/big.png" 209 208 "0 0 255"
  (($(share_of_background "$E2E_TMP/big.png" 212 212 213 213 90 90 90) == 100)) || fail "no trail under the big hero's nose"
  (($(share_of_background "$E2E_TMP/big.png" 200 200 200 224 0 0 0) == 100)) || fail "the big hero's frame is not see-through"
  for p in "7 21" "253 74"; do expect_pixel "$E2E_TMP/big.png" ${p% *} ${p#* } "1 0 0"; done
  expect_pixel "$E2E_TMP/big.png" 130 25 "0 192 0"
}

# Fails unless the 16 cells of the hero's row, but for its own, show no item.
row_is_clear() {
  local c x got
  for c in 1 2 3 4 5 6 7 8 10 11 12 13 14 15 16; do
    x=$(((c - 1) * 20 + 10))
    got=$(pixel "$1" "$x" 170)
    case $got in "255 255 255" | "255 30 10" | "255 255 0") return 1 ;; esac
  done
}

# Starts the game with options $@ until its board shows no item on the hero's row; sets VIEW_* and OX, OY.
start_game_on_clear_row() {
  local attempt
  for attempt in 1 2 3 4 5 6; do
    start_game "$@"
    client_geometry
    OX=$VIEW_X OY=$VIEW_Y
    shot_view_when "$E2E_TMP/ready.png" 130 25 "0 192 0"
    row_is_clear "$E2E_TMP/ready.png" && return 0
    note "items on the hero's row, another board"
    press Escape
    expect_exit_within "$GAME_PID" 2
  done
  fail "no board with a clear row in $attempt tries"
}

case_play() {
  start_x 1024x768
  # A board whose hero row holds no item in view, so that no pickup changes the energy during the check: the hero
  # goes left to the edge, bounces back over its own trail and on to the right, all over cells seen here.
  start_game_on_clear_row -fps
  # 150 ms a tick gives time to look at the bar: it loses a pixel every ten ticks, 1.5 s.
  press $(printf 'F2 %.0s' {1..127})
  wait_for 10 caption_starts "wanted fps: 7 |" || fail "F2 did not slow the timer: $(xdotool getwindowname "$GAME_WIN")"
  # What the bar shows depends on the number of ticks since Space, not on the time: the ticks are counted from the
  # captions the game sets, at most one more than it had set when Space was taken; and the game never ticks sooner than
  # every 150 ms, which bounds them from above by the run's clock.
  local t0=$EPOCHREALTIME
  press Left space
  start_tick_spy
  sleep_until "$t0" 750
  shot_view "$E2E_TMP/play1.png"
  local first second most
  most=$(($(elapsed_ms "$t0") / 150 + 1))
  first=$(bar_length "$E2E_TMP/play1.png" 6)
  note "energy bar $first px at $(elapsed_ms "$t0") ms, at most $most ticks into play"
  if ((most <= 9)); then
    ((first == 99)) || fail "the energy bar is $first px at the start of play, expected 99"
  else
    ((first == 99 || first == 98)) || fail "the energy bar is $first px at most $most ticks into play, expected 99 or 98"
  fi
  local s=$E2E_TMP/play1.png
  for p in "150 2" "150 11" "248 2" "248 11"; do expect_pixel "$s" ${p% *} ${p#* } "255 255 255"; done
  for p in "249 2" "249 11" "319 6" "249 6"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  for p in "150 1" "150 12"; do [ "$(pixel "$s" ${p% *} ${p#* })" != "255 255 255" ] || fail "bar too high at ($p)"; done
  # Heading left, the hero leaves its trail on the right of it; left of it and above it the board is untouched.
  (($(share_of_background "$s" 182 162 197 177 90 90 90) == 100)) || fail "no trail right of the hero"
  (($(share_of_background "$s" 142 162 157 177 0 0 0) == 100)) || fail "the cell left of the hero is not plain"
  (($(share_of_background "$s" 162 142 177 157 0 0 0) == 100)) || fail "the cell above the hero is not plain"
  expect_hero "$s" 160 160
  # At least twelve ticks seen since Space was taken: at least eleven into play.
  wait_for "$E2E_START_SECONDS" eval '(($(tick_spy_count) >= 12))' || fail "the game stopped ticking: $(tick_spy_count) ticks"
  shot_view "$E2E_TMP/play2.png"
  most=$(($(elapsed_ms "$t0") / 150 + 1))
  second=$(bar_length "$E2E_TMP/play2.png" 6)
  note "energy bar $second px at $(elapsed_ms "$t0") ms, eleven to $most ticks into play"
  if ((most <= 19)); then
    ((second == 98)) || fail "the energy bar is $second px eleven to nineteen ticks into play, expected 98"
  else
    # A machine so busy that the screenshot took long: the bar still drains by one pixel in ten ticks.
    ((second <= 98 && second >= 99 - most / 10)) ||
      fail "the energy bar is $second px eleven to $most ticks into play, expected 98 to $((99 - most / 10))"
  fi
}

caption_starts() { [[ "$(xdotool getwindowname "$GAME_WIN")" == "$1"* ]]; }

# The measured rate, read from the caption, reaches the wanted one and never goes above it.
case_fps() {
  start_x 1024x768
  local t0=$EPOCHREALTIME
  start_game -fps
  sleep_until "$t0" 2200
  expect_full_rate_caption
}

# The dialog's place and size on the screen: DLG_X DLG_Y DLG_W DLG_H.
dialog_geometry() {
  local info
  info=$(xwininfo -id "$DIALOG_WIN")
  DLG_X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  DLG_Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  DLG_W=$(awk '/Width:/ {print $2}' <<<"$info")
  DLG_H=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Checks what the open dialog shows: transient for the game's window, centred, the kind's icon at the top left in
# colour $1 ("r g b" within 40) at ($2, $3) of the dialog, dark letters on its light face, and the black frame of its
# OK button.
expect_dialog_picture() {
  local s=$E2E_TMP/dialog.png
  xprop -id "$DIALOG_WIN" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' "$GAME_WIN")" ||
    fail "the dialog is not transient for the game's window: $(xprop -id "$DIALOG_WIN" WM_TRANSIENT_FOR)"
  dialog_geometry
  screen_size
  local dx=$((2 * DLG_X + DLG_W - SCREEN_W)) dy=$((2 * DLG_Y + DLG_H - SCREEN_H))
  ((${dx#-} <= 40 && ${dy#-} <= 60)) || fail "the dialog ${DLG_W}x${DLG_H}+${DLG_X}+${DLG_Y} is not centred"
  # The window may be on the screen a moment before its first picture is.
  wait_for 5 eval 'shot "$s" "${DLG_W}x${DLG_H}+${DLG_X}+${DLG_Y}"; (OX=$DLG_X OY=$DLG_Y expect_pixel "$s" "$2" "$3" "$1" 40)' ||
    OX=$DLG_X OY=$DLG_Y expect_pixel "$s" "$2" "$3" "$1" 40
  local ink
  ink=$(awk -v ox="$DLG_X" -v oy="$DLG_Y" '$1 >= ox + 56 && $2 < oy + 60 && $3 < 80 && $4 < 80 && $5 < 80 { n++ }
    END { print n + 0 }' "$s.txt")
  note "dialog ${DLG_W}x${DLG_H}: $ink dark pixels of text"
  ((ink > 300)) || fail "no text in the dialog ($ink dark pixels)"
  OX=$DLG_X OY=$DLG_Y expect_pixel "$s" $(((DLG_W - 75) / 2)) $((DLG_H - 12 - 25)) "0 0 0"
}

# Presses the dialog's OK button with the mouse.
click_ok() {
  # A dialog just mapped on a loaded machine may still be moved into place: aim once its place holds still.
  local before try
  dialog_geometry
  for try in 1 2 3 4 5; do
    before="$DLG_X $DLG_Y"
    sleep 0.1
    dialog_geometry
    [ "$DLG_X $DLG_Y" = "$before" ] && break
  done
  xdotool mousemove $((DLG_X + DLG_W / 2)) $((DLG_Y + DLG_H - 12 - 12)) click 1
}

case_help() {
  start_x 1024x768
  start_game -fps
  press F1
  wait_for 20 dialog_window || fail "F1 opened no 'Information' dialog"
  local ticks
  ticks=$(count_ticks 1)
  note "$ticks ticks in the second with the dialog open"
  ((ticks >= 20)) || fail "the game stopped ticking while the instructions were shown ($ticks ticks in 1 s)"
  dialog_window || fail "the dialog closed by itself"
  wait_for 3 dialog_focused || fail "the dialog does not have the focus"
  expect_dialog_picture "0 90 210" 28 40
  # Keys that are not the button's leave it open, and do not reach the game: Space would start play.
  press a Left F2
  sleep 0.2
  dialog_window || fail "a key other than Enter, Space or Esc closed the dialog"
  local answer
  for answer in Return space Escape KP_Enter click; do
    if [ "$answer" != Return ]; then
      wait_for 3 game_focused || xdotool windowactivate --sync "$GAME_WIN"
      press F1
      wait_for 5 dialog_window || fail "F1 opened no dialog before the $answer answer"
      wait_for 3 dialog_focused || fail "the dialog does not have the focus"
    fi
    if [ "$answer" = click ]; then click_ok; else press "$answer"; fi
    wait_for 3 no_dialog || fail "$answer did not close the dialog"
    expect_game_running "gone after $answer closed the dialog"
    note "$answer closed the dialog"
  done
  # The keys are the game's again: F2 shows in the caption as a slower wanted rate; the F2 pressed while the dialog
  # was open did not count.
  wait_for 3 game_focused || xdotool windowactivate --sync "$GAME_WIN"
  press F2
  wait_for 2 caption_starts "wanted fps: 42 |" || fail "keys do not reach the game after the dialog: $(xdotool getwindowname "$GAME_WIN")"
}

# Busy loops on the processors the game runs on, so that the game, the X server and the window manager answer late,
# as on a loaded machine; two processors of the game's own, so that the case loads a large machine no more than a
# small one. Sets BUSY_CPUS to the list, and BUSY_PIDS to the loops.
start_busy_loops() {
  local allowed
  allowed=$(taskset -cp "$GAME_PID" | sed 's/.*: //')
  # The first two of a list such as "0-3,8".
  BUSY_CPUS=$(tr ',' '\n' <<<"$allowed" | awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' |
    head -2 | paste -sd,)
  taskset -acp "$BUSY_CPUS" "$GAME_PID" >/dev/null || fail "cannot pin the game to $BUSY_CPUS (allowed: $allowed)"
  local cpu
  BUSY_PIDS=()
  for cpu in ${BUSY_CPUS//,/ }; do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    E2E_PIDS+=($!)
    BUSY_PIDS+=($!)
  done
}

stop_busy_loops() {
  local pid
  for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${BUSY_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  BUSY_PIDS=()
}

# The instructions opened and closed forty times, answered by Enter, Space, Esc and a click in turn, beside busy loops
# on the game's processors: the game lives through every one, and no X error is said.
case_dialog_storm() {
  start_x 1024x768
  start_game
  start_busy_loops
  local round answers=(Return space Escape click) answer
  for round in $(seq 1 40); do
    answer=${answers[round % 4]}
    wait_for 10 game_focused || xdotool windowactivate --sync "$GAME_WIN" 2>/dev/null
    press F1
    wait_for 10 dialog_window || { expect_game_running "round $round"; press F1; wait_for 10 dialog_window; } ||
      fail "round $round: F1 opened no dialog"
    wait_for 10 dialog_focused || fail "round $round: the dialog did not get the focus"
    if [ "$answer" = click ]; then
      # A window just mapped on a loaded machine may still be moved into place after its place was read: the click
      # is aimed again where the dialog then is.
      click_ok
      wait_for 5 no_dialog || { dialog_window && click_ok; }
    else
      press "$answer"
    fi
    wait_for 10 no_dialog || fail "round $round: $answer did not close the dialog"
    expect_game_running "round $round, after $answer"
  done
  note "40 dialogs answered on processors $BUSY_CPUS kept busy"
  ! grep -i -E 'X error|BadWindow|failed request' "$E2E_TMP/game.err" ||
    fail "the game met an X error: $(cat "$E2E_TMP/game.err")"
}

# Answers the open dialog $1 by $2: a key held a second, long enough to repeat, or a click. Enter and Esc close it at
# once, Space when it is let go; the game must live on.
answer_dialog() {
  wait_for 10 dialog_window "$1" || fail "no '$1' dialog to answer"
  wait_for 10 dialog_focused || fail "the '$1' dialog did not get the focus"
  case $2 in
    click)
      click_ok
      wait_for 5 no_dialog "$1" || { dialog_window "$1" && click_ok; }
      ;;
    *)
      xdotool keydown "$2"
      sleep 1
      xdotool keyup "$2"
      ;;
  esac
  wait_for 10 no_dialog "$1" || fail "$2 did not close the '$1' dialog"
  # What a key that reached the game would have done has had time to show.
  sleep 0.3
  expect_game_running "gone after $2 closed the '$1' dialog"
}

# Each dialog answered each way, keys held so that they repeat, beside busy loops on the game's processors: nothing of
# the closing key reaches the game (the instructions leave the ready screen, a held Esc does not end the game, the
# warning's play goes on), and no X error is said.
case_dialog_keys() {
  start_x 1024x768
  local answer
  for answer in Return space Escape click; do
    start_game
    start_busy_loops
    # Under busy loops a game just shown may get the keyboard late: an F1 that reached no window is pressed again.
    wait_for 10 game_focused || xdotool windowactivate --sync "$GAME_WIN" 2>/dev/null
    press F1
    wait_for 10 dialog_window Information || { expect_game_running "before $answer"; press F1; }
    answer_dialog Information "$answer"
    client_geometry
    OX=$VIEW_X OY=$VIEW_Y
    shot_view "$E2E_TMP/ready.png"
    # The title plate shows only before play: a Space that reached the game would have started it.
    [ "$(pixel "$E2E_TMP/ready.png" 130 25)" = "0 192 0" ] || fail "$answer on the instructions started play"
    note "$answer closed the instructions; the game waits for its start"
    press Escape
    expect_exit_within "$GAME_PID" 10
    stop_busy_loops
  done
  for answer in Return space Escape click; do
    slow_until_warning
    start_busy_loops
    answer_dialog Warnung "$answer"
    wait_for_game_focus "after $answer closed the warning"
    local ticks
    ticks=$(count_ticks 1)
    ((ticks > 0)) || fail "no ticks after $answer closed the warning ($(since_last_caption); caption $(xdotool getwindowname "$GAME_WIN"))"
    note "$answer closed the warning; $ticks ticks in the second after it"
    press Escape
    expect_exit_within "$GAME_PID" 10
    stop_busy_loops
  done
  local f
  for f in "$E2E_TMP"/game*.err; do
    ! grep -i -E 'X error|BadWindow|failed request' "$f" || fail "the game met an X error: $(cat "$f")"
  done
}

# Slows the game to about 30 frames a second and starts play, then holds down the key HOLD_KEY if set; sets WARN_MS
# to the time until "Warnung" showed. A board on which the hero runs into two red stones ends the game first: then
# another board.
slow_until_warning() {
  local attempt
  for attempt in 1 2 3; do
    start_game -fps "$@"
    press $(printf 'F2 %.0s' {1..10})
    wait_for 2 caption_starts "wanted fps: 30 |" || fail "F2 did not slow the timer: $(xdotool getwindowname "$GAME_WIN")"
    press space
    [ -z "${HOLD_KEY:-}" ] || xdotool keydown "$HOLD_KEY"
    local t0=$EPOCHREALTIME
    if wait_for 10 dialog_window Warnung; then
      WARN_MS=$(elapsed_ms "$t0")
      return 0
    fi
    [ -z "${HOLD_KEY:-}" ] || xdotool keyup "$HOLD_KEY"
    note "no warning on this board, another one"
    press Escape
    expect_exit_within "$GAME_PID" 2
  done
  fail "no slow-machine warning in $attempt tries"
}

case_warning() {
  start_x 1024x768
  slow_until_warning
  note "warning $WARN_MS ms into play, at $(xdotool getwindowname "$GAME_WIN")"
  # 99 slow ticks at 30 a second, after the first second's measurement: about 4.3 s.
  ((WARN_MS <= 8000)) || fail "the warning took $WARN_MS ms"
  wait_for 3 dialog_focused || fail "the warning does not have the focus"
  expect_dialog_picture "255 204 0" 20 38
  local ticks
  ticks=$(count_ticks 1)
  ((ticks == 0)) || fail "$ticks ticks while the warning was open"
  press space
  wait_for 3 no_dialog Warnung || fail "Space did not close the warning"
  wait_for_game_focus "after Space closed the warning"
  ticks=$(count_ticks 2)
  note "$ticks ticks in the 2 s after the warning; caption $(xdotool getwindowname "$GAME_WIN")"
  ((ticks >= 30 && ticks <= 64)) || fail "play did not go on at about 30 ticks a second ($ticks in 2 s)"
  # Long enough for 99 more slow ticks: no second warning.
  sleep 3.5
  no_dialog Warnung || fail "a second warning came"
  expect_game_running "gone after the warning"
}

# A key held down in play as the slow-machine warning opens: on the X server, SDL lets go of it as the focus moves to
# the warning and takes its repeats there for new presses. Neither those nor its release answer the warning, which
# stays open, the ticks stopped; a fresh press does. Enter, and Space, which has just started play.
case_held_keys() {
  start_x 1024x768
  local key ticks
  for key in Return space; do
    HOLD_KEY=$key slow_until_warning
    sleep 1.5
    dialog_window Warnung || fail "$key, held in play as the warning opened, closed it"
    xdotool keyup "$key"
    sleep 0.3
    dialog_window Warnung || fail "the release of $key, held in play as the warning opened, closed it"
    ticks=$(count_ticks 1)
    ((ticks == 0)) || fail "$ticks ticks while the warning was open"
    wait_for 3 dialog_focused || fail "the warning does not have the focus"
    press "$key"
    wait_for 3 no_dialog Warnung || fail "a fresh $key did not close the warning"
    wait_for_game_focus "after $key closed the warning"
    ticks=$(count_ticks 1)
    ((ticks > 0)) || fail "no ticks after $key closed the warning ($(since_last_caption); caption $(xdotool getwindowname "$GAME_WIN"))"
    note "$key held as the warning opened, $WARN_MS ms into play, left it open; a fresh one closed it ($ticks ticks in the second after)"
    press Escape
    expect_exit_within "$GAME_PID" 10
  done
}

# Ends the game while the dialog $1 is open, by $2 (close_box, alt_f4 or a signal name); it must be gone within 1 s
# with exit code 0 (quoted: the time it took).
end_under_dialog() {
  local caption=$1 how=$2
  case $how in
    close_box)
      client_geometry
      local extents left right top bottom
      extents=$(xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
      read -r left right top bottom <<<"$extents"
      xdotool mousemove $((VIEW_X + VIEW_W + right - 11)) $((VIEW_Y - top / 2)) click 1
      ;;
    *) kill -s "$how" "$GAME_PID" ;;
  esac
  expect_exit_within "$GAME_PID" 1
  note "ended $EXIT_MS ms after $how with '$caption' open, exit code $EXIT_CODE"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after $how with '$caption' open: $(grep -v ALSA "$E2E_TMP/game.err")"
  no_dialog "$caption" || fail "the dialog '$caption' stayed"
}

case_end_under_help() {
  start_x 1024x768
  local how
  for how in close_box TERM INT; do
    start_game
    press F1
    wait_for 5 dialog_window || fail "F1 opened no dialog"
    end_under_dialog Information "$how"
  done
}

case_end_under_warning() {
  start_x 1024x768
  local how
  for how in close_box TERM; do
    slow_until_warning
    end_under_dialog Warnung "$how"
  done
}

# With the instructions open, another program taking the focus stops the ticks; the focus back on our dialog starts
# them again.
case_focus_under_help() {
  start_x 1024x768
  start_game -fps
  press F1
  wait_for 5 dialog_window || fail "F1 opened no dialog"
  wait_for 3 dialog_focused || fail "the dialog does not have the focus"
  local ticks other
  ticks=$(count_ticks 1)
  note "$ticks ticks in a second with our dialog focused"
  ((ticks >= 20)) || fail "only $ticks ticks in a second with the dialog focused"
  xmessage -geometry +0+0 -name other "another program" &
  E2E_PIDS+=($!)
  wait_for 5 eval 'other=$(xdotool search --onlyvisible --classname other | head -1); [ -n "$other" ]' ||
    fail "no other window"
  xdotool windowactivate --sync "$other"
  wait_for 3 eval '[ "$(xdotool getwindowfocus)" = "$other" ]' || fail "the other window did not take the focus"
  sleep 0.3
  ticks=$(count_ticks 1)
  note "$ticks ticks in a second away"
  ((ticks == 0)) || fail "$ticks ticks while another program had the focus over our dialog"
  xdotool windowactivate --sync "$((DIALOG_WIN))"
  wait_for 3 dialog_focused || fail "the dialog did not get the focus back"
  await_first_tick_back
  ticks=$(count_ticks 1)
  note "$ticks ticks in a second back on the dialog"
  ((ticks >= 20)) || fail "only $ticks ticks in a second after the focus came back to the dialog"
  press space
  wait_for 3 no_dialog || fail "Space did not close the dialog"
}

# The keypad's arrows with Num Lock off steer like the arrow keys: Left before the start sends the hero left.
case_keypad() {
  start_x 1024x768
  start_game_on_clear_row -fps
  # 150 ms a tick: a few cells of travel when the picture is taken.
  press $(printf 'F2 %.0s' {1..127})
  wait_for 2 caption_starts "wanted fps: 7 |" || fail "F2 did not slow the timer: $(xdotool getwindowname "$GAME_WIN")"
  press KP_Left space
  local t0=$EPOCHREALTIME
  sleep_until "$t0" 750
  local s=$E2E_TMP/keypad.png
  shot_view "$s"
  (($(share_of_background "$s" 182 162 197 177 90 90 90) == 100)) || fail "no trail right of the hero: it did not go left"
  (($(share_of_background "$s" 142 162 157 177 0 0 0) == 100)) || fail "the cell left of the hero is not plain"
}

# A copy of TrueType font $1 in $2 whose outlines are all unreadable: every byte of its glyf table 0x7F, so that each
# glyph claims 0x7F7F contours, which FreeType refuses. fontconfig still lists it and SDL_ttf still opens it.
spoil_outlines() {
  cp "$1" "$2" || return 1
  local tables i entry
  tables=$(od -An -tu1 -j4 -N2 "$1" | awk '{ print $1 * 256 + $2 }')
  for ((i = 0; i < tables; i++)); do
    entry=$(od -An -tx1 -j$((12 + 16 * i)) -N16 "$1" | tr -d ' \n')
    [ "${entry:0:8}" = 676c7966 ] || continue
    head -c $((16#${entry:24:8})) /dev/zero | tr '\0' '\177' |
      dd of="$2" bs=64K seek=$((16#${entry:16:8})) oflag=seek_bytes conv=notrunc status=none
    return
  done
  return 1
}

# Damages the one cache file in folder $1 so that fontconfig, which still takes it for valid, crashes on it: four
# bytes after another past its header are overwritten until fc-match crashes.
spoil_cache() {
  local cache good at
  cache=$(ls "$1"/*.cache-* 2>/dev/null | head -1)
  [ -n "$cache" ] || return 1
  good=$E2E_TMP/good.cache
  cp "$cache" "$good"
  for ((at = 64; at + 4 <= $(stat -c %s "$good"); at += 4)); do
    cp "$good" "$cache"
    printf AAAA | dd of="$cache" bs=1 seek="$at" conv=notrunc status=none
    fc-match verdana >/dev/null 2>&1
    (($? > 128)) && return 0
  done
  return 1
}

# Machines whose fonts fail the game: none at all; the only one damaged so that it opens but draws nothing; a damaged
# fontconfig cache that crashes whoever trusts it. The status line and the dialogs still have their letters, in the
# program's own font, and the game says so once at most.
fonts_case() {
  local kind=$1
  start_x 1024x768
  export FONTCONFIG_FILE=$E2E_TMP/fonts.conf
  local dirs=
  if [ "$kind" != none ]; then
    mkdir -p "$E2E_TMP/fonts" "$E2E_TMP/fontcache"
    dirs="<dir>$E2E_TMP/fonts</dir><cachedir>$E2E_TMP/fontcache</cachedir>"
  fi
  printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>%s</fontconfig>\n' "$dirs" \
    >"$FONTCONFIG_FILE"
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  case $kind in
    undrawable) spoil_outlines "$font" "$E2E_TMP/fonts/DejaVuSans.ttf" || fail "cannot spoil the font's outlines" ;;
    damaged_cache)
      cp "$font" "$E2E_TMP/fonts/"
      fc-cache "$E2E_TMP/fonts" || fail "fc-cache failed"
      spoil_cache "$E2E_TMP/fontcache" || fail "no damage to the cache crashes fc-match"
      ;;
  esac
  start_game
  # The title plate's fill: a frame, with its status line, is on the screen.
  shot_view_when "$E2E_TMP/font.png" 130 25 "0 192 0"
  local white
  white=$(awk -v ox="$VIEW_X" -v oy="$VIEW_Y" '$2 >= oy && $2 < oy + 13 && $1 >= ox && $1 < ox + 240 &&
    $3 >= 200 && $4 >= 200 && $5 >= 200 { n++ } END { print n + 0 }' "$E2E_TMP/font.png.txt")
  note "$white near-white pixels of text on the status line"
  ((white > 150)) || fail "no text on the status line ($white near-white pixels)"
  no_dialog pellimore || fail "an error box opened"
  press F1
  expect_game_running "gone before F1"
  wait_for 5 dialog_window || fail "F1 opened no dialog"
  expect_dialog_picture "0 90 210" 28 40
  press space
  wait_for 3 no_dialog || fail "Space did not close the dialog"
  press space
  sleep 0.3
  expect_game_running "gone after the dialog"
  local said stand_in
  said=$(cat "$E2E_TMP/game.err")
  note "standard error: ${said:-(empty)}"
  grep -q 'Canvas does not allow drawing' <<<"$said" && fail "the canvas error: $said"
  stand_in=$(grep -c "the program's own font stands in" <<<"$said")
  case $kind in
    none) ((stand_in == 0)) || fail "a word about fonts where none are missing: $said" ;;
    *) ((stand_in == 1)) || fail "expected one line about the program's own font, got: $said" ;;
  esac
}

case_fonts_none() { fonts_case none; }
case_fonts_undrawable() { fonts_case undrawable; }
case_fonts_damaged_cache() { fonts_case damaged_cache; }

case_fullscreen() {
  start_x 1280x800
  start_game -fullscreen
  wait_for 20 eval 'client_geometry; [ "$VIEW_W,$VIEW_H,$VIEW_X,$VIEW_Y" = "1280,800,0,0" ]' ||
    fail "full screen window is ${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}, expected the 1280x800 screen"
  OX=0 OY=0
  local s=$E2E_TMP/full.png
  # The title plate's fill, once a full-screen frame is on the screen.
  shot_view_when "$s" 596 130 "0 192 0" 4
  # 512 x 384 doubled is 1024 x 768, centred: bars of 128 columns left and right, 16 rows above and below.
  for p in "0 0" "127 400" "1152 400" "1279 799" "640 15" "640 784"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  # The play area's colours pass through the 16-bit picture: a few steps of tolerance.
  for p in "128 16" "1151 783" "228 416" "1100 400" "640 36" "640 780" "334 400" "335 400" "978 400" "640 78" \
    "640 79" "640 722"; do
    expect_pixel "$s" ${p% *} ${p#* } "0 64 128"
  done
  # The 321 x 321 play area from (104, 32) of the picture, its last column and row the background's.
  for p in "336 400" "977 400" "640 80" "640 721"; do
    [ "$(pixel "$s" ${p% *} ${p#* })" != "0 64 128" ] || fail "no play area at ($p)"
  done
  # The hero at (160, 160) of the view, each pixel a 2 x 2 block.
  expect_pixel "$s" 656 400 "0 0 0" 4
  expect_pixel "$s" 657 401 "0 0 0" 4
  expect_pixel "$s" 658 402 "255 255 0" 4
  expect_pixel "$s" 659 403 "255 255 0" 4
  expect_pixel "$s" 668 410 "255 255 255" 4
  expect_pixel "$s" 670 416 "0 0 255" 4
  expect_pixel "$s" 596 130 "0 192 0" 4
}

case_esc() {
  start_x 1024x768
  start_game
  press Escape
  expect_exit_within "$GAME_PID" 1
  note "ended $EXIT_MS ms after Esc with code $EXIT_CODE"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after Esc"
}

# The window manager's close command (Alt+F4 in openbox) sends the window the same close request as its close box.
case_close() {
  start_x 1024x768
  start_game
  press alt+F4
  expect_exit_within "$GAME_PID" 1
  note "ended $EXIT_MS ms after the close request with code $EXIT_CODE"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after closing the window"
}

# A click on the close box in the title bar, at the right end of the frame.
case_close_box() {
  start_x 1024x768
  start_game
  client_geometry
  local extents left right top bottom
  extents=$(xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"$extents"
  xdotool mousemove $((VIEW_X + VIEW_W + right - 11)) $((VIEW_Y - top / 2)) click 1
  expect_exit_within "$GAME_PID" 1
  note "ended $EXIT_MS ms after the click with code $EXIT_CODE"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after the close box"
}

case_no_display() {
  local code lines
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PELLIMORE" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
  code=$?
  lines=$(wc -l <"$E2E_TMP/err")
  note "exit code $code, standard error: $(cat "$E2E_TMP/err")"
  ((code == 1)) || fail "exit code $code without a display, expected 1"
  ((lines == 1)) || fail "$lines lines on standard error, expected one"
  grep -qi 'display' "$E2E_TMP/err" || fail "the message does not say what is missing"
  [ ! -s "$E2E_TMP/out" ] || fail "output on standard output: $(cat "$E2E_TMP/out")"
}

case_no_sound() {
  start_x 1024x768
  export SDL_AUDIODRIVER=nosuchdriver
  start_game -slow
  client_geometry
  OX=$VIEW_X OY=$VIEW_Y
  press space
  local s=$E2E_TMP/silent.png
  # Play runs: the energy box is up (a pickup may have changed the bar) and the hero has left a trail.
  shot_view_until "$s" eval '(($(share_of_background "$s" 142 162 157 177 90 90 90) == 100))'
  expect_game_running "gone without a sound output"
  for p in "300 2" "319 2" "300 11" "319 11"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  (($(share_of_background "$s" 142 162 157 177 90 90 90) == 100)) || fail "no trail behind the hero"
  local boxes
  boxes=$(x_walk xdotool search --onlyvisible --name '^pellimore$' 2>"$E2E_TMP/walk.err")
  (($? != 2)) || fail "the windows could not be read: $(cat "$E2E_TMP/walk.err")"
  [ -z "$boxes" ] || fail "an error box opened"
}

# With the focus on another program the game stands still; back, play goes on. A board whose row ends the play
# before the focus comes back (two red stones on it, or one and the energy run down) shows a still picture for
# another reason: another board.
case_focus() {
  start_x 1024x768
  local attempt
  for attempt in 1 2 3 4; do
    focus_round && return 0
    note "the play ended on this board before the focus came back: another board"
    press Escape
    expect_exit_within "$GAME_PID" 2
  done
  fail "the play ended before the focus came back on $attempt boards"
}

# Waits for the game's first tick once its window has the focus again, and says how long that took: the game hears of
# the focus only after the X server has given it (SDL's X11 driver holds a focus change back a moment), later still
# on a busy machine, as it hears of the focus going; the second counted after it is the game's own pace.
await_first_tick_back() {
  local from start=$EPOCHREALTIME
  from=$(ticks_so_far)
  wait_for $((3 * E2E_TIME_SCALE)) eval '(($(ticks_so_far) > from))' || fail "no tick within 3 s of the focus coming back"
  note "the first tick $(elapsed_ms "$start") ms after the focus came back"
}

focus_round() {
  start_game_on_clear_row -fps
  press space
  local ticks
  ticks=$(count_ticks 1)
  note "$ticks ticks in a second with the focus"
  # Not the full 43: a busy machine takes some of that second from the game.
  ((ticks >= 20)) || fail "only $ticks ticks in a second before the focus moved"
  # Another client's window, in a corner clear of the game's, takes the focus.
  xmessage -geometry +0+0 -name other "another program" &
  local other_pid=$!
  E2E_PIDS+=("$other_pid")
  local other
  wait_for 20 eval 'other=$(xdotool search --onlyvisible --classname other | head -1); [ -n "$other" ]' ||
    fail "no other window"
  xdotool windowactivate --sync "$other"
  wait_for 10 eval '[ "$(xdotool getwindowfocus)" = "$other" ]' || fail "the other window did not take the focus"
  # The game learns of the focus change a moment later, later still on a busy machine: it has three seconds to
  # stop, and then a whole second must pass without a tick.
  local away_start=$EPOCHREALTIME
  sleep 0.3
  while ticks=$(count_ticks 1) && ((ticks > 0 && $(elapsed_ms "$away_start") < 3000)); do
    note "$ticks ticks in a second just after the focus moved"
  done
  note "$ticks ticks in a second away"
  ((ticks == 0)) || fail "$ticks ticks while another window had the focus"
  shot "$E2E_TMP/away1.png" "${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}"
  sleep 0.3
  shot "$E2E_TMP/away2.png" "${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}"
  cmp -s "$E2E_TMP/away1.png.txt" "$E2E_TMP/away2.png.txt" || fail "the picture changed while away"
  xdotool windowactivate --sync "$GAME_WIN"
  wait_for 10 game_focused || fail "the game did not get the focus back"
  await_first_tick_back
  ticks=$(count_ticks 1)
  note "$ticks ticks in a second back"
  ((ticks >= 20)) || fail "only $ticks ticks in a second after the focus came back"
  shot "$E2E_TMP/back.png" "${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}"
  kill "$other_pid" 2>/dev/null
  if cmp -s "$E2E_TMP/away2.png.txt" "$E2E_TMP/back.png.txt"; then
    # Still in play, the strip has its black energy box; after a game over it has none.
    [ "$(pixel "$E2E_TMP/back.png" 319 2)" = "0 0 0" ] && fail "play did not go on after the focus came back"
    return 1
  fi
}

# A pad plays a level start: a virtual pad preloaded into the game (test_pad.so) is fed through a pipe (there is no
# /dev/uinput here). The shoulder slows the timer, Y shows the instructions and B closes them, the stick steers
# left, A starts, Back quits.
case_gamepad() {
  [ -f "$TEST_PAD" ] || fail "no test pad library at '$TEST_PAD'"
  start_x 1024x768
  local pipe=$E2E_TMP/pad
  mkfifo "$pipe"
  # Held open for reading and writing, the pipe never blocks the game's reads or our ticks.
  exec 4<>"$pipe"
  # The pad is preloaded before the sanitizers' runtime, which would refuse to start; it intercepts nothing that
  # they do.
  local sanitizers=${ASAN_OPTIONS:-}
  [ -n "$sanitizers" ] && sanitizers+=:verify_asan_link_order=0
  ASAN_OPTIONS=$sanitizers LD_PRELOAD=$TEST_PAD PELLIMORE_TEST_GAMEPAD=$pipe start_game -fps
  client_geometry
  OX=$VIEW_X OY=$VIEW_Y
  pad() { printf '%s\n' "$@" >&4; }
  local i
  for i in {1..127}; do pad "button leftshoulder 1" "button leftshoulder 0"; done
  wait_for 15 caption_starts "wanted fps: 7 |" || fail "the left shoulder did not slow the timer: $(xdotool getwindowname "$GAME_WIN")"
  # Y shows the instructions, B answers them, and neither reaches the game: it is still waiting for its start.
  pad "button y 1" "button y 0"
  wait_for 10 dialog_window || fail "Y opened no 'Information' dialog"
  pad "button b 1" "button b 0"
  wait_for 10 no_dialog || fail "B did not close the dialog"
  expect_game_running "B ended the game"
  pad "axis leftx -30000" "axis leftx 0" "button a 1" "button a 0"
  local t0=$EPOCHREALTIME
  # At 150 ms a tick the hero is a few cells left of its start after 0.9 s, its trail right of it.
  sleep_until "$t0" 900
  shot_view "$E2E_TMP/pad.png"
  local s=$E2E_TMP/pad.png
  expect_hero "$s" 160 160
  (($(share_of_background "$s" 182 162 197 177 90 90 90) == 100)) || fail "no trail right of the hero: it did not go left"
  for p in "300 2" "319 2" "300 11" "319 11"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  pad "button back 1" "button back 0"
  expect_exit_within "$GAME_PID" 2
  note "ended $EXIT_MS ms after Back with code $EXIT_CODE"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after Back: $(cat "$E2E_TMP/game.err")"
}

# Too little memory at the start (ulimit -v): the game either ends with exit code 1 and a line saying what it could
# not do, or it runs and Esc ends it; never a signal. The sanitizers' shadow memory fits no such limit: skipped there.
# Whether $1, the last line of a game that ended for want of memory, says why: the game's own line, or libpulse's. As
# SDL opens the sound output after the first frame, libpulse ends the process itself where an allocation of its own
# fails (its "Not enough memory", then exit code 1): nothing the game can catch, but one line and exit code 1 still.
says_why() { [[ "$1" == "pellimore: "?* || "$1" == "Not enough memory" ]]; }

case_memory() {
  if [ -n "${ASAN_OPTIONS:-}" ]; then
    echo "SKIP: no limit on the address space fits the sanitizers' shadow memory"
    exit 77
  fi
  start_x 1024x768
  local mb start last
  # Every two megabytes: where the start runs out depends on the libraries and fonts of the machine, and a limit a
  # little above it lets the game show its window and then fail in the first frames.
  for mb in 40 42 44 46 48 50 52 54 56 60; do
    (ulimit -v $((mb * 1024)) && exec "$PELLIMORE") >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
    GAME_PID=$!
    E2E_PIDS+=("$GAME_PID")
    start=$EPOCHREALTIME
    # Until it ends or shows its first frame (the title plate's fill): it may fail after its window is shown.
    local shown=0
    wait_for "$E2E_START_SECONDS" eval '! game_running || { game_window && game_focused && client_geometry &&
      OX=$VIEW_X && OY=$VIEW_Y && shot_view "$E2E_TMP/memory.png" && near "$(pixel "$E2E_TMP/memory.png" 130 25)" "0 192 0" 0; }' &&
      shown=1
    if game_running; then
      ((shown)) || game_gave_up "$start" "at $mb MB: the game neither ended nor showed a frame"
      press Escape
      expect_exit_within "$GAME_PID" 5
      ((EXIT_CODE == 0)) || fail "at $mb MB: exit code $EXIT_CODE after Esc: $(cat "$E2E_TMP/game.err")"
      note "$mb MB: the game ran; Esc ended it with 0"
    else
      game_end_report
      last=$(tail -1 "$E2E_TMP/game.err")
      note "$mb MB: $GAME_END"
      [[ "$GAME_END" == "the game ended with exit code 1;"* ]] || fail "at $mb MB: $GAME_END"
      says_why "$last" || fail "at $mb MB: no line saying why: $GAME_END"
      ! grep -q 'the display went away' "$E2E_TMP/game.err" || fail "at $mb MB: the display is blamed: $GAME_END"
    fi
    mv "$E2E_TMP/game.err" "$E2E_TMP/game.$mb.err"
  done
}

# Too little memory for the instructions (ulimit -v, in steps of half a megabyte): F1 either opens the dialog, or
# ends the game with exit code 1 and a last line saying why; the game goes on without it never, and never aborts (xcb's
# assertion where an allocation failed inside Xlib) or hangs (in XInternAtom). A limit at which the game cannot
# start ends it as case_memory has it. Skipped under the sanitizers, as there.
case_memory_dialog() {
  if [ -n "${ASAN_OPTIONS:-}" ]; then
    echo "SKIP: no limit on the address space fits the sanitizers' shadow memory"
    exit 77
  fi
  start_x 1024x768
  local kb start outcome opened=0 refused=0 unstarted=0
  for ((kb = 40 * 1024; kb <= 60 * 1024; kb += 512)); do
    (ulimit -v "$kb" && exec "$PELLIMORE") >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
    GAME_PID=$!
    E2E_PIDS+=("$GAME_PID")
    start=$EPOCHREALTIME
    wait_for "$E2E_START_SECONDS" eval '! game_running || { game_window && game_focused; }'
    # A game that fails just after its window took the focus is ending: it is given the time to end.
    if game_running && ! game_focused && ! wait_for 10 eval '! game_running'; then
      game_gave_up "$start" "at $kb KB: the game neither ended nor took the focus"
    fi
    if ! game_running; then
      game_end_report
      outcome=$(tail -1 "$E2E_TMP/game.err")
      [[ "$GAME_END" == "the game ended with exit code 1;"* ]] && says_why "$outcome" ||
        fail "at $kb KB, at the start: $GAME_END"
      [ "$outcome" != "Not enough memory" ] || note "$kb KB: libpulse ended the game as it opened the sound output"
      unstarted=$((unstarted + 1))
      continue
    fi
    press F1
    wait_for 10 eval '! game_running || dialog_window'
    if dialog_window; then
      press Return
      wait_for 5 no_dialog || fail "at $kb KB: Enter did not close the dialog"
      press Escape
      expect_exit_within "$GAME_PID" 5
      ((EXIT_CODE == 0)) || fail "at $kb KB: exit code $EXIT_CODE after the dialog and Esc: $(cat "$E2E_TMP/game.err")"
      opened=$((opened + 1))
    elif game_running && ! wait_for 5 eval '! game_running'; then
      game_gave_up "$start" "at $kb KB: F1 neither opened the dialog nor ended the game"
    else
      game_end_report
      outcome=$(tail -1 "$E2E_TMP/game.err")
      [[ "$GAME_END" == "the game ended with exit code 1;"* ]] || fail "at $kb KB, after F1: $GAME_END"
      [[ "$outcome" == "pellimore: "?* ]] || fail "at $kb KB, after F1: no line saying why: $GAME_END"
      refused=$((refused + 1))
      note "$kb KB: $outcome"
    fi
  done
  note "$unstarted limits too low to start, $refused ended by F1 with one line, $opened with the dialog shown"
  ((opened > 0)) || fail "the dialog opened at no limit up to 60 MB"
}

# --help and --version answer on standard output and end with 0 before any window opens: without a display they
# would otherwise end with 1.
case_answers() {
  local out code
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PELLIMORE" --version 2>"$E2E_TMP/err")
  code=$?
  ((code == 0)) || fail "--version exits with $code: $(cat "$E2E_TMP/err")"
  [ "$out" = "pellimore 0.6a" ] || fail "--version prints '$out'"
  [ ! -s "$E2E_TMP/err" ] || fail "--version ticks to standard error: $(cat "$E2E_TMP/err")"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PELLIMORE" -big --help nonsense 2>"$E2E_TMP/err")
  code=$?
  ((code == 0)) || fail "--help exits with $code: $(cat "$E2E_TMP/err")"
  # Every option, key and pad control of the tables, as the build lists them beside the game.
  local word words=${PELLIMORE%/*}/options-and-keys.txt
  [ -s "$words" ] || fail "no list of the options and keys at $words"
  while IFS= read -r word; do
    grep -qwF -- "$word" <<<"$out" || fail "--help does not mention $word"
  done <"$words"
  grep -q "^More in /.*/README.TXT$" <<<"$out" || fail "--help does not say where README.TXT is installed"
  # Near misses are words like any other: the game starts, and without a display ends with its one line.
  for word in -help --Version -version --version=1 --versionx --help=1 --helpx -- help; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PELLIMORE" "$word" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
    code=$?
    ((code == 1)) && grep -qi display "$E2E_TMP/err" || fail "'$word' answered (exit code $code: $(cat "$E2E_TMP/out"))"
  done
  # A factor from 1 to 8 is taken (the game goes on to look for its display); anything else after --scale= is a
  # usage error, before any display is asked for.
  for word in --scale=1 --scale=8 --scale --scale2; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PELLIMORE" "$word" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
    code=$?
    ((code == 1)) && grep -qi display "$E2E_TMP/err" || fail "'$word' was refused (exit code $code: $(cat "$E2E_TMP/err"))"
  done
  for word in --scale=0 --scale=9 --scale= --scale=2x --scale=-1 --scale=+2 "--scale= 2" --scale=1.5; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PELLIMORE" -big "$word" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
    code=$?
    ((code == 2)) || fail "'$word' exits with $code: $(cat "$E2E_TMP/err")"
    [ ! -s "$E2E_TMP/out" ] || fail "'$word' ticks to standard output: $(cat "$E2E_TMP/out")"
    [ "$(head -1 "$E2E_TMP/err")" = "pellimore: $word: the factor is a whole number from 1 to 8" ] &&
      grep -q '^Usage: pellimore .*\[--scale=N\]' "$E2E_TMP/err" || fail "'$word' says: $(cat "$E2E_TMP/err")"
  done
}

"case_$CASE" || exit 1
e2e_finish || exit 1
echo "PASS: $CASE"
