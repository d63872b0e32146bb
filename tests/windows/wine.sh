#!/bin/bash
# End-to-end cases of the Windows build: pellimore.exe from the zip, under Wine on a private Xvfb with openbox, driven
# by XTEST keys and read back from screenshots, the caption, the exit code and a PulseAudio null sink's monitor.
# Usage: wine.sh CASE ZIP LINUX-PELLIMORE FIXED-CLOCK-LIBRARY HEARD [UNIT-TESTS.exe]
#
# Wine's prefix is made once under build/windows-wine/ (PELLIMORE_WINEPREFIX chooses another) and shared by the cases,
# which run one at a time (CTest's lock on it); each case ends the prefix's server when it ends.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/harness/lib.sh"
source "$ROOT/harness/sound_lib.sh"
# The Linux build beside it takes its fonts from fontconfig: DejaVu Sans for every family, as in the Linux cases.
source "$ROOT/tests/e2e/test_fonts.sh"

CASE=${1:?case name}
ZIP=${2:?path to the zip}
LINUX_GAME=${3:?path to the Linux build of the game}
FIXED_CLOCK=${4:?path to fixed_clock.so}
HEARD=${5:?path to the recording reader}
UNIT_TESTS=${6:-}
[ -s "$ZIP" ] || fail "no zip at $ZIP (make windows makes it)"

WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$WINE" ] || fail "no wine64 (Debian's wine64 package)"
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=${PELLIMORE_WINEPREFIX:-$ROOT/build/windows-wine}
export WINEDEBUG=-all
# The first start of a prefix offers to download Mono and Gecko; the game needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'status=$?; "$WINESERVER" -k 2>/dev/null; (exit $status); e2e_cleanup' EXIT

unzip -q "$ZIP" -d "$E2E_TMP/zip" || fail "cannot unpack $ZIP"
EXE=$(find "$E2E_TMP/zip" -name pellimore.exe | head -1)
[ -n "$EXE" ] || fail "no pellimore.exe in $ZIP"

# The prefix, made on the first case's run.
wine_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$WINEPREFIX"
  local start=$EPOCHREALTIME
  "$WINE" wineboot.exe --init >"$E2E_TMP/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$E2E_TMP/wineboot.log")"
  "$WINESERVER" -w
  note "Wine prefix made in $(ms_to_s "$(elapsed_ms "$start")") s: $WINEPREFIX"
}

# The game's main window: Wine's windows carry the program's name as their class, the first one shown is the form.
game_window() {
  game_running || return 1
  GAME_WIN=$(xdotool search --onlyvisible --class '^pellimore\.exe$' 2>/dev/null | head -1)
  [ -n "$GAME_WIN" ]
}

# Starts pellimore.exe under Wine with the given options, the time of day held still (the same board every run, and
# the Linux build's); sets GAME_PID and GAME_WIN once its window is shown and focused. Wine runs the program in the
# process it starts: its exit code is the program's.
start_game() {
  [ -f "$E2E_TMP/game.err" ] && mv "$E2E_TMP/game.err" "$(mktemp "$E2E_TMP/game.XXXXXX.err")"
  LD_PRELOAD=$FIXED_CLOCK SDL_VIDEODRIVER=windows "$WINE" "$EXE" "$@" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  local start=$EPOCHREALTIME
  wait_for "$E2E_START_SECONDS" eval 'game_window || ! game_running'
  game_window || game_gave_up "$start" "no window from the game under Wine"
  wait_for "$E2E_START_SECONDS" eval 'game_focused || ! game_running'
  game_focused || xdotool windowactivate --sync "$GAME_WIN" 2>/dev/null
  wait_for 10 game_focused || game_gave_up "$start" "the game's window did not get the focus"
}

# Waits for the first frame: the title plate's fill at (130, 25) of the client area.
ready_shot() {
  client_geometry
  OX=$VIEW_X OY=$VIEW_Y
  shot_view_when "$1" 130 25 "0 192 0"
}

# Counts the caption writes of window $1 during $2 seconds by the run's clock: with -fps the game rewrites it on
# every tick, and Wine's window carries each write (the frame probe cannot be preloaded into a Windows program).
# The count starts once the spy listens (it first prints the value it finds), so that a slow start of the spy on a
# busy machine takes nothing from the game's count.
count_caption_writes() {
  local fifo spy fd line n=0 start left
  fifo=$(mktemp -u "$E2E_TMP/spy.XXXXXX")
  mkfifo "$fifo"
  stdbuf -oL xprop -spy -id "$1" _NET_WM_NAME >"$fifo" 2>/dev/null &
  spy=$!
  exec {fd}<"$fifo"
  if read -r -t "$E2E_START_SECONDS" -u "$fd" line; then
    start=$EPOCHREALTIME
    while left=$(($2 * 1000 - $(elapsed_ms "$start"))) && ((left > 0)); do
      read -r -t "$(ms_to_s "$left")" -u "$fd" line || break
      n=$((n + 1))
    done
  fi
  kill "$spy" 2>/dev/null
  wait "$spy" 2>/dev/null
  exec {fd}<&-
  rm -f "$fifo"
  echo "$n"
}

caption_starts() { [[ "$(xdotool getwindowname "$GAME_WIN")" == "$1"* ]]; }

# The ready screen: the title plate's outline and fill, the hero in the middle.
expect_ready_screen() {
  local s=$1 p
  for p in "7 21" "253 21" "7 74" "253 74"; do expect_pixel "$s" ${p% *} ${p#* } "1 0 0"; done
  for p in "8 22" "252 22" "8 73" "252 73" "130 25" "60 70"; do expect_pixel "$s" ${p% *} ${p#* } "0 192 0"; done
  expect_hero "$s" 160 160
}

case_window() {
  wine_prefix
  start_x 1024x768
  start_game
  client_geometry
  note "client area ${VIEW_W}x${VIEW_H} at ${VIEW_X},${VIEW_Y}"
  [ "$VIEW_W" = 320 ] && [ "$VIEW_H" = 320 ] || fail "client area is ${VIEW_W}x${VIEW_H}, expected 320x320"
  [ "$(xdotool getwindowname "$GAME_WIN")" = "pellimore v0.6a" ] ||
    fail "caption is '$(xdotool getwindowname "$GAME_WIN")'"
  # The window of fixed size asks for a close box alone, as the Linux build's does: Wine tells the window manager in
  # the same Motif hints (move and close; border, title and menu).
  local hints
  hints=$(xprop -id "$GAME_WIN" _MOTIF_WM_HINTS)
  [ "${hints#*= }" = "0x3, 0x24, 0x1a, 0x0, 0x0" ] || fail "the window's hints are not a close box's alone: $hints"
  ready_shot "$E2E_TMP/ready.png"
  expect_ready_screen "$E2E_TMP/ready.png"
}

# The ready screen of the Windows build is the Linux build's, pixel for pixel: the same board (the time of day held
# still for both), the same pictures, and the status line in the same DejaVu Sans (the cases' fontconfig offers it
# for Verdana; Wine's fonts folder has no Verdana, and the font built into the program stands in).
case_ready_pixels() {
  wine_prefix
  start_x 1024x768
  # The Linux build first, on the same X server.
  [ -x "$LINUX_GAME" ] || fail "no Linux game at $LINUX_GAME"
  LD_PRELOAD=$FIXED_CLOCK "$LINUX_GAME" >"$E2E_TMP/linux.out" 2>"$E2E_TMP/linux.err" &
  local linux_pid=$!
  E2E_PIDS+=("$linux_pid")
  GAME_PID=$linux_pid
  wait_for "$E2E_START_SECONDS" eval 'GAME_WIN=$(xdotool search --onlyvisible --pid "$linux_pid" 2>/dev/null | head -1); [ -n "$GAME_WIN" ]' ||
    fail "no window from the Linux game: $(cat "$E2E_TMP/linux.err")"
  ready_shot "$E2E_TMP/linux.png"
  # A moment for a second frame: the first may still be on its way in part.
  sleep 0.3
  shot_view "$E2E_TMP/linux.png"
  relative_pixels "$E2E_TMP/linux.png" "$VIEW_X" "$VIEW_Y" 320 320 >"$E2E_TMP/linux.pixels"
  xdotool windowactivate --sync "$GAME_WIN" key Escape
  expect_exit_within "$linux_pid" 5

  start_game
  ready_shot "$E2E_TMP/windows.png"
  sleep 0.3
  shot_view "$E2E_TMP/windows.png"
  relative_pixels "$E2E_TMP/windows.png" "$VIEW_X" "$VIEW_Y" 320 320 >"$E2E_TMP/windows.pixels"
  local all differ
  all=$(wc -l <"$E2E_TMP/windows.pixels")
  differ=$(paste -d' ' "$E2E_TMP/linux.pixels" "$E2E_TMP/windows.pixels" |
    awk '$1 != $6 || $2 != $7 || $3 != $8 || $4 != $9 || $5 != $10 { n++ } END { print n + 0 }')
  note "$all pixels of the ready screen compared, $differ differ"
  ((all == 320 * 320)) || fail "only $all pixels of the Windows build's view read"
  if ((differ > 0)); then
    paste -d' ' "$E2E_TMP/linux.pixels" "$E2E_TMP/windows.pixels" |
      awk '$3 != $8 || $4 != $9 || $5 != $10 { print "  (" $1 "," $2 "): Linux " $3 " " $4 " " $5 ", Windows " $8 " " $9 " " $10 }' |
      head -10
    fail "$differ pixels of the ready screen differ from the Linux build's"
  fi
  expect_ready_screen "$E2E_TMP/windows.png"
}

case_help() {
  wine_prefix
  start_x 1024x768
  start_game -fps
  press F1
  wait_for 20 dialog_window || fail "F1 opened no 'Information' dialog"
  local writes
  writes=$(count_caption_writes "$GAME_WIN" 1)
  note "$writes ticks in the second with the dialog open"
  ((writes >= 20)) || fail "the game stopped ticking while the instructions were shown ($writes ticks in 1 s)"
  # The dialog's light face and its dark text.
  local info dx dy dw dh ink
  info=$(xwininfo -id "$DIALOG_WIN")
  dx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info") dy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  dw=$(awk '/Width:/ {print $2}' <<<"$info") dh=$(awk '/Height:/ {print $2}' <<<"$info")
  sleep 0.3
  shot "$E2E_TMP/dialog.png" "${dw}x${dh}+${dx}+${dy}"
  OX=$dx OY=$dy expect_pixel "$E2E_TMP/dialog.png" 4 $((dh - 4)) "240 240 240"
  ink=$(awk '$3 < 80 && $4 < 80 && $5 < 80 { n++ } END { print n + 0 }' "$E2E_TMP/dialog.png.txt")
  note "dialog ${dw}x${dh}: $ink dark pixels"
  ((ink > 300)) || fail "no text in the dialog ($ink dark pixels)"
  wait_for 3 dialog_focused || xdotool windowactivate --sync "$DIALOG_WIN"
  press Return
  wait_for 5 no_dialog || fail "Enter did not close the dialog"
  expect_game_running "gone after Enter closed the dialog"
  wait_for 3 game_focused || xdotool windowactivate --sync "$GAME_WIN"
  press F2
  wait_for 3 caption_starts "wanted fps: 42 |" ||
    fail "keys do not reach the game after the dialog: $(xdotool getwindowname "$GAME_WIN")"
}

# Space starts play: the energy bar at the top right, full; Left and Up then move the hero, whose trail shows behind
# it: right of it heading left, below it heading up.
case_play() {
  wine_prefix
  start_x 1024x768
  start_game
  ready_shot "$E2E_TMP/ready.png"
  local s=$E2E_TMP/play.png bar
  press Left space
  shot_view_until "$s" eval '(($(bar_length "$s" 6) >= 90))' || fail "Space did not start play: no energy bar"
  bar=$(bar_length "$s" 6)
  note "energy bar $bar px after Space"
  shot_view_until "$s" eval '(($(share_of_background "$s" 182 162 197 177 90 90 90) == 100))' ||
    fail "no trail right of the hero after Left"
  expect_hero "$s" 160 160
  press Up
  shot_view_until "$s" eval '(($(share_of_background "$s" 162 182 177 197 90 90 90) == 100))' ||
    fail "no trail below the hero after Up"
  expect_game_running "gone in play"
}

case_big() {
  wine_prefix
  start_x 1024x768
  start_game -big
  client_geometry
  [ "$VIEW_W" = 400 ] && [ "$VIEW_H" = 400 ] || fail "client area with -big is ${VIEW_W}x${VIEW_H}, expected 400x400"
  OX=$VIEW_X OY=$VIEW_Y
  shot_view_when "$E2E_TMP/big.png" 130 25 "0 192 0"
  # The big hero at (200, 200): face, eye, pupil.
  expect_pixel "$E2E_TMP/big.png" 201 201 "255 255 0"
  expect_pixel "$E2E_TMP/big.png" 208 206 "255 255 255"
  expect_pixel "$E2E_TMP/big.png" 209 208 "0 0 255"
}

case_fullscreen() {
  wine_prefix
  start_x 1280x800
  start_game -fullscreen
  wait_for 20 eval 'client_geometry; [ "$VIEW_W,$VIEW_H,$VIEW_X,$VIEW_Y" = "1280,800,0,0" ]' ||
    fail "full screen window is ${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}, expected the 1280x800 screen"
  OX=0 OY=0
  local s=$E2E_TMP/full.png p
  # 512 x 384 doubled is 1024 x 768, centred: bars of 128 columns left and right, 16 rows above and below; the play
  # area's colour around the 321 x 321 board, and the title plate's fill.
  shot_view_when "$s" 596 130 "0 192 0" 4
  for p in "0 0" "127 400" "1152 400" "1279 799" "640 15" "640 784"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  for p in "128 16" "1151 783" "228 416" "1100 400"; do expect_pixel "$s" ${p% *} ${p#* } "0 64 128" 4; done
  expect_pixel "$s" 658 402 "255 255 0" 4
}

case_fps() {
  wine_prefix
  start_x 1024x768
  local t0=$EPOCHREALTIME
  start_game -fps
  sleep_until "$t0" 2200
  expect_full_rate_caption
}

case_esc() {
  wine_prefix
  start_x 1024x768
  start_game
  press Escape
  expect_exit_within "$GAME_PID" 5
  note "ended $EXIT_MS ms after Esc with code $EXIT_CODE"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after Esc"
}

# A click on the close box at the right end of the title bar that openbox draws for Wine's window.
case_close_box() {
  wine_prefix
  start_x 1024x768
  start_game
  client_geometry
  local extents left right top bottom
  extents=$(xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"$extents"
  [ -n "$top" ] || fail "no frame extents from the window manager"
  xdotool mousemove $((VIEW_X + VIEW_W + right - 11)) $((VIEW_Y - top / 2)) click 1
  expect_exit_within "$GAME_PID" 5
  note "ended $EXIT_MS ms after the click with code $EXIT_CODE"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after the close box"
}

# The desktop's scale, as Windows' display settings set it (the dots per inch in the registry): at 200 % the window and
# its picture are twice as large, each pixel a sharp 2 x 2 block; at 150 % the whole factor below it, 1, as on Linux.
case_desktop_scale() {
  wine_prefix
  start_x 1280x1024
  # The prefix is the cases' together: its own setting comes back however the case ends.
  trap 'status=$?; "$WINE" reg delete "HKCU\Control Panel\Desktop" /v LogPixels /f >/dev/null 2>&1;
        "$WINESERVER" -k 2>/dev/null; (exit $status); e2e_cleanup' EXIT
  local dpi want
  for dpi in 192 144; do
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
      fail "cannot set the dots per inch to $dpi"
    "$WINESERVER" -w
    want=$((dpi >= 192 ? 640 : 320))
    start_game
    client_geometry
    note "at $dpi dots per inch: client area ${VIEW_W}x${VIEW_H}"
    [ "$VIEW_W" = "$want" ] && [ "$VIEW_H" = "$want" ] ||
      fail "client area at $dpi dots per inch is ${VIEW_W}x${VIEW_H}, expected ${want}x$want"
    OX=$VIEW_X OY=$VIEW_Y
    local f=$((want / 320)) s=$E2E_TMP/scale$dpi.png
    shot_view_when "$s" $((130 * f)) $((25 * f)) "0 192 0"
    # The hero's eye white and pupil, each pixel a block of f x f.
    expect_pixel "$s" $((166 * f)) $((165 * f)) "255 255 255"
    expect_pixel "$s" $((166 * f + f - 1)) $((165 * f + f - 1)) "255 255 255"
    expect_pixel "$s" $((167 * f)) $((168 * f)) "0 0 255"
    expect_pixel "$s" $((167 * f + f - 1)) $((168 * f + f - 1)) "0 0 255"
    press Escape
    expect_exit_within "$GAME_PID" 5
  done
}

# The rightmost column of white text in the status strip (rows 0 to 13) of view screenshot $1.
text_end() {
  awk -v ox="$OX" -v oy="$OY" '$2 >= oy && $2 <= oy + 13 && $3 > 240 && $4 > 240 && $5 > 240 && $1 - ox > end { end = $1 - ox }
    END { print end + 0 }' "$1.txt"
}

# The status line's face comes from the Windows fonts folder where it is there: a Verdana put into it (DejaVu Sans Mono
# under Verdana's file name, wider than the built-in DejaVu Sans) lays the ready screen's line out wider than the
# font built into the program does without it.
case_fonts_folder() {
  wine_prefix
  start_x 1024x768
  FONTS=$WINEPREFIX/drive_c/windows/Fonts
  [ ! -e "$FONTS/verdana.ttf" ] || fail "the prefix has a verdana.ttf of its own already"
  # The prefix is the cases' together: the face put in goes however the case ends.
  trap 'status=$?; rm -f "$FONTS/verdana.ttf"; "$WINESERVER" -k 2>/dev/null; (exit $status); e2e_cleanup' EXIT
  local own found
  start_game
  ready_shot "$E2E_TMP/own.png"
  own=$(text_end "$E2E_TMP/own.png")
  press Escape
  expect_exit_within "$GAME_PID" 5
  mkdir -p "$FONTS"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$FONTS/verdana.ttf" || fail "no DejaVu Sans Mono to put in"
  start_game
  ready_shot "$E2E_TMP/found.png"
  found=$(text_end "$E2E_TMP/found.png")
  note "the status line ends at x = $own in the built-in font, at x = $found in the fonts folder's Verdana"
  ((own > 200 && own < 260)) || fail "the status line in the built-in font ends at x = $own"
  ((found > own + 20)) || fail "the fonts folder's Verdana was not taken (the line ends at x = $found, $own before)"
}

# --help and --version answer on standard output and end with 0, before any window.
case_answers() {
  wine_prefix
  local code
  "$WINE" "$EXE" --version >"$E2E_TMP/out" 2>"$E2E_TMP/err"
  code=$?
  ((code == 0)) || fail "--version exits with $code: $(cat "$E2E_TMP/err")"
  [ "$(tr -d '\r' <"$E2E_TMP/out")" = "pellimore 0.6a" ] || fail "--version says: $(cat "$E2E_TMP/out")"
  "$WINE" "$EXE" --help >"$E2E_TMP/out" 2>"$E2E_TMP/err"
  code=$?
  ((code == 0)) || fail "--help exits with $code: $(cat "$E2E_TMP/err")"
  grep -q '^Usage: pellimore ' "$E2E_TMP/out" || fail "--help says: $(head -3 "$E2E_TMP/out")"
  grep -q 'README.txt' "$E2E_TMP/out" || fail "--help does not name the readme beside the program"
  note "--help: $(wc -l <"$E2E_TMP/out") lines"
}

# What Wine's console showed on the terminal of file $1, as text: its cursor's moves forward are the spaces they
# stand for, its other controls and the carriage returns go.
console_text() {
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$1"
}

# The game started from cmd in Wine's console, on a terminal of its own (a wide one, so that no line of the help
# wraps): what --version and --help print reaches that console whole, line for line what they print on a pipe, and
# cmd ends with 0.
case_console() {
  wine_prefix
  local dir code option
  dir=$(dirname "$EXE")
  for option in --version --help; do
    (cd "$dir" && "$WINE" pellimore.exe "$option") 2>/dev/null | tr -d '\r' >"$E2E_TMP/pipe$option"
    [ -s "$E2E_TMP/pipe$option" ] || fail "pellimore.exe $option printed nothing on a pipe"
    (cd "$dir" && script -qec "stty cols 132 rows 50; '$WINE' cmd /c pellimore.exe $option" /dev/null) \
      </dev/null >"$E2E_TMP/console$option" 2>"$E2E_TMP/console$option.err"
    code=$?
    ((code == 0)) || fail "cmd /c pellimore.exe $option ended with $code: $(cat "$E2E_TMP/console$option.err")"
    console_text "$E2E_TMP/console$option" >"$E2E_TMP/console$option.txt"
    if ! cmp -s "$E2E_TMP/pipe$option" "$E2E_TMP/console$option.txt"; then
      diff "$E2E_TMP/pipe$option" "$E2E_TMP/console$option.txt" | head -10 | sed 's/^/  /'
      fail "what cmd /c pellimore.exe $option showed in the console is not what it prints (above: < pipe, > console)"
    fi
    note "$option: $(wc -l <"$E2E_TMP/console$option.txt") lines in the console"
  done
  [ "$(cat "$E2E_TMP/console--version.txt")" = "pellimore 0.6a" ] ||
    fail "the console shows for --version: $(cat "$E2E_TMP/console--version.txt")"
}

# The pickups reach a PulseAudio null sink through Wine's WASAPI, and are recognised in its monitor's recording as
# the stored waves, as on Linux.
case_sound() {
  wine_prefix
  start_x 1024x768
  sound_session
  start_sound_server pulseaudio
  record_sink "$E2E_TMP/heard.raw"
  start_game
  press space
  play_until_heard "$E2E_TMP/heard.raw" 0 0 1
  note "heard: $("$HEARD" "$E2E_TMP/heard.raw" | tr '\n' ';')"
  grep -q 'no sound output' "$E2E_TMP/game.err" && fail "the game had no sound output: $(cat "$E2E_TMP/game.err")"
  expect_game_running "gone in play"
}

# Without any sound server or card the game says so in one line of its own and plays on, silent; no error box.
case_no_sound() {
  wine_prefix
  start_x 1024x768
  start_game
  client_geometry
  OX=$VIEW_X OY=$VIEW_Y
  press Left space
  local s=$E2E_TMP/silent.png
  shot_view_until "$s" eval '(($(share_of_background "$s" 182 162 197 177 90 90 90) == 100))' ||
    fail "no play without a sound device"
  expect_game_running "gone without a sound output"
  local said
  said=$(grep -c '^pellimore: ' "$E2E_TMP/game.err")
  note "the game said: $(grep '^pellimore: ' "$E2E_TMP/game.err")"
  ((said == 1)) && grep -q '^pellimore: no sound output' "$E2E_TMP/game.err" ||
    fail "expected one line of the game's about the sound output: $(grep '^pellimore: ' "$E2E_TMP/game.err")"
  [ -z "$(xdotool search --onlyvisible --name '^pellimore$')" ] || fail "an error box opened"
}

# The unit tests cross-built for Windows, run under Wine on the case's X server (the dialogs' and forms' tests open
# windows on SDL's offscreen driver, which needs none; the rest need nothing of the desktop).
case_unit() {
  [ -n "$UNIT_TESTS" ] && [ -f "$UNIT_TESTS" ] || fail "no unit tests for Windows at '$UNIT_TESTS'"
  wine_prefix
  start_x 1024x768
  local dir
  dir=$(dirname "$EXE")
  # Beside the DLLs of the zip, which they load as the game does.
  cp "$UNIT_TESTS" "$dir/"
  # Among them the clock's, which counts how many sleeps end on the millisecond's step: with the work beside the suite
  # held still, as the Linux build's real-window checks that time something hold it.
  hold_beside
  (cd "$dir" && "$WINE" "./$(basename "$UNIT_TESTS")" --gtest_brief=1) >"$E2E_TMP/unit.out" 2>&1
  local code=$?
  release_beside
  tr -d "\r" <"$E2E_TMP/unit.out" | grep -E "Failure|^\\[  (PASSED|FAILED) |^\\[==========\\]|FAILED|Expected|Which is|Value of|Actual" | sed "s/^/  /" | head -60
  ((code == 0)) || fail "the unit tests failed under Wine (exit code $code)"
}

"case_$CASE" || exit 1
e2e_finish || exit 1
echo "PASS: $CASE"
