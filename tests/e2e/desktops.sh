#!/bin/bash
# End-to-end cases on the desktops at the edges: sway, a tiling compositor (headless, drawing with the CPU), and the
# display going away under the game (the X server, weston, sway), HiDPI outputs and enlarged windows.
# Usage: desktops.sh CASE PELLIMORE [FIXED-CLOCK-LIBRARY]
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"
source "$HERE/test_fonts.sh"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
FIXED_CLOCK=${3:-}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"
# The clock is preloaded before the sanitizers' runtime, which would refuse to start (as in presentation.sh).
[ -n "${ASAN_OPTIONS:-}" ] && [ "$CASE" = x11_scale2 ] &&
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0:detect_leaks=0"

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

# Esc on sway's keyboard ends the game with exit code 0, cleanly.
expect_esc_ends_game() {
  sway_press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  expect_clean_end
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
  expect_esc_ends_game
}

# Told to tile the window, sway gives it the whole output, 1280 x 800: the 320 x 320 picture doubled, centred on black
# bars, sharp, and its cost in play that of a window of its own size. Under SDL 3 the window keeps its own size.
case_sway_tiled() {
  SWAY_CONFIG='for_window [app_id="pellimore"] floating disable'
  start_sway 1280x800
  hold_keyboard
  start_wayland_game
  local s=$E2E_TMP/tiled.png
  wait_for 30 eval 'read -r WIN_KIND WIN_X WIN_Y WIN_W WIN_H < <(sway_window)' || fail "no window from the game on sway"
  [ "$WIN_KIND $WIN_W $WIN_H" = "con 1280 800" ] || fail "the window is $WIN_KIND, $WIN_W x $WIN_H"
  if sdl3_underneath; then
    # A limit (ARCHITECTURE.md's quirks): SDL 3 keeps a window of fixed size at its own size in the tile, and sway
    # shows its 320 x 320 in the tile's top-left corner on black, the picture whole and unenlarged.
    wait_for 20 eval 'sway_shot "$s" && find_view "$s"' ||
      fail "no picture in the tile: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
    note "SDL 3 underneath: the view at $VIEW_X,$VIEW_Y, unenlarged"
    ((VIEW_X == 0 && VIEW_Y == 0)) || fail "the view stands at $VIEW_X,$VIEW_Y, not in the tile's corner"
    OX=0 OY=0
    for p in "320 0" "640 400" "1279 799" "0 320"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
    expect_hero "$s" 160 160
    expect_esc_ends_game
    return
  fi
  wait_for 20 eval 'sway_shot "$s" && find_view "$s" 2' ||
    fail "no doubled picture in the tile: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  ((VIEW_X == 320 && VIEW_Y == 80)) || fail "the doubled view stands at $VIEW_X,$VIEW_Y, not centred at 320,80"
  OX=0 OY=0
  for p in "0 0" "319 400" "960 400" "1279 799" "640 79" "640 720"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  OX=$VIEW_X OY=$VIEW_Y
  # The hero at (160, 160) of the view, each pixel a 2 x 2 block.
  expect_pixel "$s" 320 320 "0 0 0"
  expect_pixel "$s" 321 321 "0 0 0"
  expect_pixel "$s" 322 322 "255 255 0"
  expect_pixel "$s" 323 323 "255 255 0"
  local share
  share=$(block_share "$VIEW_X" "$VIEW_Y" 2 640 640 "$s")
  note "$share % of the view in whole 2 x 2 blocks"
  [ "$share" = "100.0" ] || fail "only $share % of the view lies in whole 2 x 2 blocks"
  sway_press space
  sleep 1
  local cpu
  cpu=$(cpu_share 3)
  note "CPU in play in the tile: $cpu % of a core"
  # Twice the goal of 4 %, for a busy machine; the sanitizers' build runs several times slower.
  awk -v c="$cpu" -v limit=$((8 * E2E_TIME_SCALE)) 'BEGIN { exit !(c <= limit) }' ||
    fail "the game takes $cpu % of a core in play in the tile"
  expect_esc_ends_game
}

# weston's output at scale 2 (HiDPI): the window is 320 logical pixels, 640 on the screen, and the game hands a buffer
# of the output's scale, the picture doubled by the game itself: at least 97 % of it in whole 2 x 2 blocks (the rest
# is the compositor's business), in a window and full screen.
case_weston_scale2() {
  start_x 1400x1000
  WESTON_ARGS=--scale=2 start_weston 600x450
  ((OUT_W == 1200 && OUT_H == 900)) || fail "weston's output at scale 2 is $OUT_W x $OUT_H pixels"
  start_wayland_game
  local s=$E2E_TMP/window.png share
  wait_for 20 eval 'shot "$s" && find_view "$s" 2' ||
    fail "no sharp doubled picture on weston at scale 2: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  share=$(block_share "$VIEW_X" "$VIEW_Y" 2 640 640 "$s")
  note "window: $share % of the view in whole 2 x 2 blocks"
  awk -v p="$share" 'BEGIN { exit !(p >= 97) }' || fail "only $share % of the window's view in whole 2 x 2 blocks"
  OX=$VIEW_X OY=$VIEW_Y
  expect_pixel "$s" 322 322 "255 255 0"
  expect_pixel "$s" 323 323 "255 255 0"
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  # Full screen: 600 x 450 logical pixels, 1200 x 900 on the screen; 512 x 384 fits twice, 1024 x 768, on bars of 88
  # columns and 66 rows.
  start_wayland_game -fullscreen
  s=$E2E_TMP/full.png
  OX=$OUT_X OY=$OUT_Y
  wait_for 20 eval 'shot "$s"; [ "$(pixel "$s" 88 66)" = "0 64 128" ] && [ "$(pixel "$s" 0 0)" = "0 0 0" ]' ||
    fail "the output is not covered by the doubled picture: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  for p in "87 450" "1112 450" "600 65" "600 834"; do expect_pixel "$s" ${p% *} ${p#* } "0 0 0"; done
  share=$(block_share $((OUT_X + 88)) $((OUT_Y + 66)) 2 1024 768 "$s")
  note "full screen: $share % of the picture in whole 2 x 2 blocks"
  awk -v p="$share" 'BEGIN { exit !(p >= 97) }' || fail "only $share % of the full-screen picture in whole 2 x 2 blocks"
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the full-screen game with exit code $EXIT_CODE"
  expect_clean_end
}

# --scale=2 on X11: a 640 x 640 client, the picture in whole 2 x 2 blocks, and each block the pixel the window shows
# at scale 1. The time of day stands still for the game (fixed_clock.so), so both runs lay out the same level.
case_x11_scale2() {
  [ -f "${FIXED_CLOCK:-}" ] || fail "no fixed clock library given"
  start_x 1024x768
  local factor
  for factor in 1 2; do
    LD_PRELOAD=$FIXED_CLOCK start_game --scale=$factor
    client_geometry
    ((VIEW_W == 320 * factor && VIEW_H == 320 * factor)) || fail "at --scale=$factor the client is $VIEW_W x $VIEW_H"
    OX=$VIEW_X OY=$VIEW_Y
    wait_for 10 eval 'shot_view "$E2E_TMP/$factor.png"; [ "$(pixel "$E2E_TMP/$factor.png" $((130 * factor)) $((25 * factor)))" = "0 192 0" ]' ||
      fail "no ready screen at --scale=$factor"
    press Escape
    expect_exit_within "$GAME_PID" 5
    ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  done
  local share
  share=$(block_share "$VIEW_X" "$VIEW_Y" 2 640 640 "$E2E_TMP/2.png")
  [ "$share" = "100.0" ] || fail "only $share % of the doubled client in whole 2 x 2 blocks"
  # Every other pixel of the doubled picture, against the picture at scale 1.
  awk -v x0="$VIEW_X" -v y0="$VIEW_Y" '($1 - x0) % 2 == 0 && ($2 - y0) % 2 == 0 { print ($1 - x0) / 2, ($2 - y0) / 2, $3, $4, $5 }' \
    "$E2E_TMP/2.png.txt" | sort >"$E2E_TMP/2.list"
  local one_x one_y
  read -r one_x one_y _ < "$E2E_TMP/1.png.txt"
  awk -v x0="$one_x" -v y0="$one_y" '{ print $1 - x0, $2 - y0, $3, $4, $5 }' "$E2E_TMP/1.png.txt" | sort >"$E2E_TMP/1.list"
  cmp -s "$E2E_TMP/1.list" "$E2E_TMP/2.list" ||
    fail "the doubled picture differs from the one at scale 1, first at: $(diff "$E2E_TMP/1.list" "$E2E_TMP/2.list" | grep -m2 '^[<>]' | tr '\n' ' ')"
  note "$(wc -l <"$E2E_TMP/1.list") pixels alike"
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
  expect_esc_ends_game
}

# The game's window on sway as sway_window tells it, once it is "$1" (floating_con WxH or con WxH); sets WIN_*.
await_window() {
  local want=$1
  wait_for 10 eval 'read -r WIN_KIND WIN_X WIN_Y WIN_W WIN_H < <(sway_window) &&
    [ "$WIN_KIND ${WIN_W}x$WIN_H" = "$want" ]' ||
    fail "$2: the window is $WIN_KIND, $WIN_W x $WIN_H, not $want"
}

# Whether screenshot $1 shows the hero's face with its top-left corner at ($2, $3) of the screen, each pixel a $4 x $4
# block, within 4 on each channel (the full-screen picture goes through 16 bits).
hero_at() {
  local s=$1 x=$2 y=$3 f=$4 p got i=0
  got=$(OX=0 OY=0 pixels "$s" "$((x + f - 1)),$((y + f - 1))" "$((x + f)),$((y + f))" "$((x + 2 * f)),$((y + 2 * f))" \
    "$((x + 6 * f)),$((y + 5 * f))" "$((x + 7 * f)),$((y + 8 * f))")
  for p in "0 0 0" "255 255 0" "0 0 0" "255 255 255" "0 0 255"; do
    i=$((i + 1))
    near "$(sed -n "${i}p" <<<"$got")" "$p" 4 || return 1
  done
}

# Whether, in screenshot $1, the desktop shows beside the window (WIN_*): right of it, below it and beyond its corner
# the colour of the output's far corner, which the window never covers.
desktop_beside_window() {
  local s=$1 desktop
  desktop=$(OX=0 OY=0 pixel "$s" 1279 799)
  [ "$(OX=0 OY=0 pixels "$s" "$((WIN_X + WIN_W + 2)),$((WIN_Y + 10))" "$((WIN_X + 10)),$((WIN_Y + WIN_H + 2))" \
    "$((WIN_X + WIN_W + 2)),$((WIN_Y + WIN_H + 2))" | sort -u)" = "$desktop" ]
}

# The window floats at $1 (WxH) with the logical picture unenlarged in it, the view at ($2, $3) of the window, and
# beside the window the desktop shows, not the game's black or its picture: the buffer has the floating window's
# size. $4 says when. The window's place is read again with each picture: sway may still be placing it.
expect_floating() {
  local s=$E2E_TMP/floating.png size=$1 dx=$2 dy=$3 when=$4
  await_window "floating_con $size" "$when"
  wait_for 10 eval 'read -r WIN_KIND WIN_X WIN_Y WIN_W WIN_H < <(sway_window) && sway_shot "$s" &&
    hero_at "$s" $((WIN_X + dx + 160)) $((WIN_Y + dy + 160)) 1 && desktop_beside_window "$s"' ||
    fail "$when: in the window at $WIN_X,$WIN_Y, $WIN_W x $WIN_H, no hero at" \
      "$((WIN_X + dx + 160)),$((WIN_Y + dy + 160))" \
      "or no desktop beside it: ($(OX=0 OY=0 pixels "$s" "$((WIN_X + WIN_W + 2)),$((WIN_Y + 10))" \
      "$((WIN_X + 10)),$((WIN_Y + WIN_H + 2))" | tr '\n' ' ')) against ($(OX=0 OY=0 pixel "$s" 1279 799))"
}

# The window tiled on all of the output: the view doubled, centred; under SDL 3, which keeps a window of fixed size at
# its own size (ARCHITECTURE.md's quirks), unenlarged in the tile's corner.
expect_tiled() {
  local s=$E2E_TMP/tiled.png
  await_window "con 1280x800" "$1"
  if sdl3_underneath; then
    wait_for 10 eval 'sway_shot "$s" && find_view "$s" && ((VIEW_X == 0 && VIEW_Y == 0))' ||
      fail "$1: no view in the tile's corner (${VIEW_X:-none},${VIEW_Y:-})"
    return
  fi
  wait_for 10 eval 'sway_shot "$s" && find_view "$s" 2 && ((VIEW_X == 320 && VIEW_Y == 80))' ||
    fail "$1: no doubled view centred in the tile (${VIEW_X:-none},${VIEW_Y:-})"
}

# The output covered by the full-screen picture, doubled, black at its corners: ($2, $3) is where the view lies.
expect_full() {
  local s=$E2E_TMP/full.png x=$2 y=$3
  wait_for 10 eval 'sway_shot "$s" && hero_at "$s" $((x + 320)) $((y + 320)) 2' ||
    fail "$1: no doubled hero at $((x + 320)),$((y + 320)) of the output"
  OX=0 OY=0
  expect_pixel "$s" 0 0 "0 0 0"
  expect_pixel "$s" 1279 799 "0 0 0"
}

# Tiled and floated again, full screen and back, twice, by sway's commands: the window's buffer follows every
# configure, both ways. SDL 2.26 took the tile's size for the window's own and went on committing 1280 x 800 buffers
# in the 320 x 320 floating frame, the picture outside it.
case_sway_states() {
  start_on_sway
  local round
  expect_floating 320x320 0 0 "at the start"
  for round in 1 2; do
    swaymsg "[pid=$GAME_PID] floating disable" >/dev/null || fail "swaymsg could not tile the window"
    expect_tiled "round $round, tiled"
    swaymsg "[pid=$GAME_PID] floating enable" >/dev/null || fail "swaymsg could not float the window"
    expect_floating 320x320 0 0 "round $round, floating after the tile"
    swaymsg "[pid=$GAME_PID] fullscreen enable" >/dev/null || fail "swaymsg could not make the window full screen"
    # The 320 x 320 client area doubled on the 1280 x 800 output.
    expect_full "round $round, full screen" 320 80
    swaymsg "[pid=$GAME_PID] fullscreen disable" >/dev/null || fail "swaymsg could not end full screen"
    expect_floating 320x320 0 0 "round $round, floating after full screen"
  done
  # Full screen from the tile, and floating after it.
  swaymsg "[pid=$GAME_PID] floating disable" >/dev/null || fail "swaymsg could not tile the window"
  expect_tiled "tiled again"
  swaymsg "[pid=$GAME_PID] fullscreen enable" >/dev/null || fail "swaymsg could not make the tile full screen"
  expect_full "full screen from the tile" 320 80
  swaymsg "[pid=$GAME_PID] fullscreen disable" >/dev/null || fail "swaymsg could not end full screen"
  expect_tiled "tiled after full screen"
  swaymsg "[pid=$GAME_PID] floating enable" >/dev/null || fail "swaymsg could not float the window"
  expect_floating 320x320 0 0 "floating after the tile's full screen"
  expect_game_running "the game ended among the window's states"
  expect_esc_ends_game
}

# The game in full screen (its 512 x 384 logical screen), taken out of it by sway: a floating window of that size
# with the logical screen in it unenlarged, the view at (104, 32) of it; put back, the doubled picture on the output.
case_sway_fullscreen_states() {
  start_sway 1280x800
  hold_keyboard
  start_wayland_game -fullscreen
  wait_for 30 eval 'sway_window >/dev/null' || fail "no window from the game on sway"
  local round
  expect_full "at the start" 336 80
  for round in 1 2; do
    swaymsg "[pid=$GAME_PID] fullscreen disable" >/dev/null || fail "swaymsg could not end full screen"
    if sdl3_underneath; then
      # SDL 3 lifts the window's size limits while it is full screen, from before its first frame on: sway, which
      # decides then whether a window floats, tiles it, and the 512 x 384 of its own stand in the tile's corner
      # (ARCHITECTURE.md's quirks), the view at (104, 32) of them.
      await_window "con 1280x800" "round $round, out of full screen"
      wait_for 10 eval 'sway_shot "$E2E_TMP/out.png" && hero_at "$E2E_TMP/out.png" 264 192 1' ||
        fail "round $round, out of full screen: no hero at 264,192 of the tile"
    else
      expect_floating 512x384 104 32 "round $round, out of full screen"
    fi
    swaymsg "[pid=$GAME_PID] fullscreen enable" >/dev/null || fail "swaymsg could not make the window full screen"
    expect_full "round $round, full screen again" 336 80
  done
  expect_esc_ends_game
}

# At a fractional output scale the window is sized so that its pixels hold the picture a whole number of times, the
# number nearest the scale: 1.25 gives 1 (a window of 256 points, 320 pixels), 1.5 and 1.75 give 2 (428 points, 642
# pixels, and 368, 644: the picture doubled, a black column and row of one or two pixels on each side). The view
# fills the window from its corner, sharp; SDL 2.26 alone gave a window of 320 points and the picture unenlarged on
# wide black bars in it. Each output is a whole number of points wide and high, as grim needs to take its picture
# pixel for pixel (at 1280 x 800 and 1.5 it resamples the picture itself).
case_sway_fractional_scale() {
  local scale size factor points s px py share
  while read -r scale size factor points; do
    SWAY_CONFIG="output HEADLESS-1 scale $scale" start_sway "$size"
    hold_keyboard
    start_wayland_game
    await_window "floating_con ${points}x$points" "at scale $scale"
    s=$E2E_TMP/scale-$scale.png
    # The window's corner in the output's pixels; the view within two of it.
    px=$(awk -v x="$WIN_X" -v f="$scale" 'BEGIN { printf "%d", x * f + 0.5 }')
    py=$(awk -v y="$WIN_Y" -v f="$scale" 'BEGIN { printf "%d", y * f + 0.5 }')
    wait_for 20 eval 'sway_shot "$s" && find_view "$s" "$factor" &&
      ((VIEW_X >= px && VIEW_X - px <= 2 && VIEW_Y >= py && VIEW_Y - py <= 2))' ||
      fail "at scale $scale no view enlarged $factor times at the window's corner ($px,$py):" \
        "$(find_view "$s" 1 && echo "one unenlarged at $VIEW_X,$VIEW_Y")"
    share=$(block_share "$VIEW_X" "$VIEW_Y" "$factor" $((320 * factor)) $((320 * factor)) "$s")
    note "scale $scale: a window of $points points, the view $factor times at $VIEW_X,$VIEW_Y, $share % in whole blocks"
    awk -v p="$share" 'BEGIN { exit !(p >= 97) }' || fail "at scale $scale only $share % of the view in whole blocks"
    OX=$VIEW_X OY=$VIEW_Y
    expect_pixel "$s" $((161 * factor)) $((161 * factor)) "255 255 0"
    expect_pixel "$s" $((167 * factor)) $((168 * factor)) "0 0 255"
    expect_esc_ends_game
    end_all
  done <<'EOF'
1.25 1280x800 1 256
1.5 1200x750 2 428
1.75 1190x700 2 368
EOF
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

# The desktop's whole scale factor makes the X11 window that many times larger: GDK_SCALE, else Xft.dpi / 96 rounded
# down; --scale= says more than either.
case_x11_desktop_scale() {
  start_x 1024x768
  local dpi gdk option width
  while read -r dpi gdk option width; do
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
    if [ "$gdk" = - ]; then unset GDK_SCALE; else export GDK_SCALE=$gdk; fi
    if [ "$option" = - ]; then start_game; else start_game "$option"; fi
    client_geometry
    note "Xft.dpi $dpi, GDK_SCALE $gdk, $option: $VIEW_W x $VIEW_H"
    ((VIEW_W == width && VIEW_H == width)) ||
      fail "with Xft.dpi $dpi, GDK_SCALE $gdk and $option the client is $VIEW_W x $VIEW_H, not $width"
    press Escape
    expect_exit_within "$GAME_PID" 5
    ((EXIT_CODE == 0)) || fail "Esc ended the game with exit code $EXIT_CODE"
  done <<'EOF'
96 - - 320
192 - - 640
144 - - 320
96 2 - 640
192 1 - 320
192 - --scale=1 320
EOF
  unset GDK_SCALE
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
  # The first Esc closes the dialog once it has the keyboard (a key the form still gets under an open dialog goes
  # nowhere); the second is the game's once the form has the keyboard again (a key that still reaches the closed
  # dialog's window goes nowhere).
  DIALOG_WIN=$dialog
  wait_for 20 dialog_focused || fail "the dialog did not get the keyboard"
  press Escape
  wait_for 20 eval '! xwininfo -name Information 2>/dev/null | grep -q IsViewable' || fail "Esc did not close the dialog"
  wait_for 20 game_focused || xdotool windowactivate --sync "$GAME_WIN"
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
