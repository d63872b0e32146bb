#!/bin/bash
# The picture on the screen is the same whichever way the frames reach it: each case runs the game once through each
# path of the presenter's table (PELLIMORE_PRESENTATION: SDL's renderer, the window surface, on Wayland our own
# shared-memory buffers), on X11 and on Wayland, in a window and full screen, and compares the screenshots pixel for
# pixel. The time of day stands still for the game (fixed_clock.so), so the runs lay out the same level. Usage: presentation.sh CASE PELLIMORE FIXED-CLOCK-LIBRARY
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"
source "$HERE/test_fonts.sh"
# The clock is preloaded before the sanitizers' runtime, which would refuse to start; it intercepts nothing that
# they do. What the loader keeps for the clock's own dlsym then shows as an unknown module at exit, so these cases
# leave the leak check to the other X11 cases, which run the same game without the clock.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0:detect_leaks=0"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
FIXED_CLOCK=${3:?path to fixed_clock.so}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"
[ -f "$FIXED_CLOCK" ] || fail "no library at $FIXED_CLOCK"

# The paths, as the presenter's table in the source names them: a new path is compared here without a word more.
# Our own shared-memory buffers are Wayland's: on X11 asking for them gives another path.
mapfile -t PATHS < <(sed -n 's/^ *{"\([a-z0-9_]*\)", Make[A-Za-z]*},.*/\1/p' "$HERE/../../src/platform/Presentation.cpp")
((${#PATHS[@]} >= 3)) || fail "no presentation paths read from src/platform/Presentation.cpp (${PATHS[*]})"
X11_PATHS=()
for path in "${PATHS[@]}"; do [ "$path" = shm ] || X11_PATHS+=("$path"); done

# Fails unless the pixel lists of the two runs are one and the same, and names the first pixel that differs.
expect_same_pictures() {
  local first=$1 other=$2 lines
  lines=$(wc -l <"$first")
  ((lines > 0)) || fail "no pixels in the picture"
  cmp -s "$first" "$other" ||
    fail "the pictures of $(basename "$first" .list) and $(basename "$other" .list) differ, first at:" \
      "$(diff "$first" "$other" | grep -m2 '^[<>]' | tr '\n' ' ')"
  note "$lines pixels alike"
}

# Every path's picture against the first path's.
expect_all_alike() {
  local path
  for path in "${@:2}"; do expect_same_pictures "$E2E_TMP/$1.list" "$E2E_TMP/$path.list"; done
}

# The ready screen's hero and plate, so that two black or empty pictures cannot pass as alike.
expect_ready_view() {
  expect_hero "$1" 160 160
  expect_pixel "$1" 130 25 "0 192 0"
}

case_x11_window() {
  start_x 1024x768
  local path
  for path in "${X11_PATHS[@]}"; do
    LD_PRELOAD=$FIXED_CLOCK PELLIMORE_PRESENTATION=$path start_game
    client_geometry
    OX=$VIEW_X OY=$VIEW_Y
    wait_for 10 eval 'shot_view "$E2E_TMP/$path.png"; [ "$(pixel "$E2E_TMP/$path.png" 130 25)" = "0 192 0" ]' ||
      fail "no ready screen through the $path"
    expect_ready_view "$E2E_TMP/$path.png"
    relative_pixels "$E2E_TMP/$path.png" "$VIEW_X" "$VIEW_Y" "$VIEW_W" "$VIEW_H" >"$E2E_TMP/$path.list"
    press Escape
    expect_exit_within "$GAME_PID" 5
  done
  expect_all_alike "${X11_PATHS[@]}"
}

case_x11_fullscreen() {
  start_x 1280x800
  local path
  for path in "${X11_PATHS[@]}"; do
    LD_PRELOAD=$FIXED_CLOCK PELLIMORE_PRESENTATION=$path start_game -fullscreen
    OX=0 OY=0
    # The view's (160, 160) is screen (128 + 2 * (104 + 160), 16 + 2 * (32 + 160)).
    wait_for 10 eval 'shot "$E2E_TMP/$path.png"; [ "$(pixel "$E2E_TMP/$path.png" 658 402)" = "255 255 0" ]' ||
      fail "no full-screen picture through the $path"
    expect_pixel "$E2E_TMP/$path.png" 0 0 "0 0 0"
    expect_pixel "$E2E_TMP/$path.png" 128 16 "0 64 128"
    relative_pixels "$E2E_TMP/$path.png" 0 0 1280 800 >"$E2E_TMP/$path.list"
    press Escape
    expect_exit_within "$GAME_PID" 5
  done
  expect_all_alike "${X11_PATHS[@]}"
}

case_weston_window() {
  start_x 1200x900
  start_weston 1024x768
  local path
  for path in "${PATHS[@]}"; do
    GAME_ENV="LD_PRELOAD=$FIXED_CLOCK PELLIMORE_PRESENTATION=$path" start_wayland_game
    wait_for 20 view_shown "$E2E_TMP/$path.png" || fail "no picture on weston through the $path"
    OX=$VIEW_X OY=$VIEW_Y
    expect_ready_view "$E2E_TMP/$path.png"
    relative_pixels "$E2E_TMP/$path.png" "$VIEW_X" "$VIEW_Y" "$VIEW_W" "$VIEW_H" >"$E2E_TMP/$path.list"
    press Escape
    expect_exit_within "$GAME_PID" 5
    ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  done
  expect_all_alike "${PATHS[@]}"
}

case_weston_fullscreen() {
  start_x 1400x1000
  start_weston 1280x800
  local path
  for path in "${PATHS[@]}"; do
    GAME_ENV="LD_PRELOAD=$FIXED_CLOCK PELLIMORE_PRESENTATION=$path" start_wayland_game -fullscreen
    OX=$OUT_X OY=$OUT_Y
    wait_for 20 eval 'shot "$E2E_TMP/$path.png"; [ "$(pixel "$E2E_TMP/$path.png" 658 402)" = "255 255 0" ]' ||
      fail "no full-screen picture on weston through the $path"
    expect_pixel "$E2E_TMP/$path.png" 0 0 "0 0 0"
    expect_pixel "$E2E_TMP/$path.png" 128 16 "0 64 128"
    relative_pixels "$E2E_TMP/$path.png" "$OUT_X" "$OUT_Y" "$OUT_W" "$OUT_H" >"$E2E_TMP/$path.list"
    press Escape
    expect_exit_within "$GAME_PID" 5
    ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  done
  expect_all_alike "${PATHS[@]}"
}

"case_$CASE" || exit 1
echo "PASS: $CASE"
