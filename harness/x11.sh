# X11 for the real-window checks: Xvfb with openbox or alone, the game's window and its dialogs on it, keys through
# XTEST, caption spies.
# Sourced by lib.sh.

# Starts Xvfb on a display it picks itself (so cases can run side by side) and openbox on it.
start_x() {
  start_bare_x "$@"
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for "$E2E_START_SECONDS" wm_running || fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
  # openbox names itself the window manager before it handles windows; a window mapped in between may stay unmapped
  # for good, and SDL waits for its map without end. A probe window that openbox has framed says it is ready.
  local try
  for try in 1 2 3; do wm_frames_a_window && return 0; done
  fail "openbox framed no window: $(cat "$E2E_TMP/openbox.log")"
}

# Starts Xvfb alone, with no window manager, as a bare X session or a kiosk has it; sets DISPLAY and XVFB_PID.
start_bare_x() {
  local size=${1:-1024x768} fifo
  fifo=$(mktemp -u "$E2E_TMP/displayfd.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  E2E_PIDS+=($!)
  local number
  read -r -t "$E2E_START_SECONDS" number <"$fifo" || fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_VIDEO_X11_WMCLASS
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

wm_frames_a_window() {
  xev -name pellimore-wm-probe -geometry 16x16+0+0 >/dev/null 2>&1 &
  local probe=$! framed=1
  wait_for 5 eval 'xprop -name pellimore-wm-probe _NET_FRAME_EXTENTS | grep -q "= "' && framed=0
  kill "$probe" 2>/dev/null
  wait "$probe" 2>/dev/null
  return $framed
}

# Starts the game with the given options; sets GAME_PID and GAME_WIN once its window is shown and focused. The
# standard error of an earlier game of the case is kept for the sanitizer check.
start_game() {
  [ -f "$E2E_TMP/game.err" ] && mv "$E2E_TMP/game.err" "$(mktemp "$E2E_TMP/game.XXXXXX.err")"
  # A background job of a script ignores SIGINT; the game gets it back, as from a terminal.
  env --default-signal=INT "$PELLIMORE" "$@" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  local start=$EPOCHREALTIME
  # A game that ends while it starts is told at once, not after the whole wait.
  wait_for "$E2E_START_SECONDS" eval 'game_window || ! game_running'
  game_window || game_gave_up "$start" "no window from the game"
  wait_for "$E2E_START_SECONDS" eval 'game_focused || ! game_running'
  game_focused || game_gave_up "$start" "the game's window did not get the focus"
}

# Fails with $2 and why the wait that began at $1 gave up: whether the game still runs or how it ended, and
# everything it and the X server said. (The game says nothing while it starts: an empty reason meant that.)
game_gave_up() {
  local state
  if game_running; then
    state="after $(($(elapsed_ms "$1") / 1000)) s, the game is still running"
    # Where it is: the kernel's wait channel of each thread, and the threads' stacks where gdb is at hand.
    state+=" (waiting in: $(cat /proc/"$GAME_PID"/task/*/wchan 2>/dev/null | tr '\0' ' ' | xargs))"
    command -v gdb >/dev/null &&
      state+="; its threads: $(timeout 20 gdb -batch -p "$GAME_PID" -ex 'thread apply all bt 12' 2>/dev/null | grep -E '^(#|Thread)')"
    state+="; its standard error: $(if [ -s "$E2E_TMP/game.err" ]; then cat "$E2E_TMP/game.err"; else echo "(empty)"; fi)"
  else
    game_end_report
    state="after $(($(elapsed_ms "$1") / 1000)) s: $GAME_END"
  fi
  state+="; named windows on $DISPLAY: $(xwininfo -root -tree 2>&1 | grep -E '^ +0x[0-9a-f]+ "' | sed 's/^ *//' |
    tr '\n' ';')"
  local focus
  focus=$(xdotool getwindowfocus 2>&1)
  state+=" focus on $(printf '0x%x' "$focus" 2>/dev/null || echo "$focus"): $(xprop -id "$focus" _NET_WM_PID WM_CLASS \
    _NET_WM_NAME 2>&1 | tr '\n' ' ')"
  [ -s "$E2E_TMP/xvfb.log" ] && state+="; Xvfb said: $(cat "$E2E_TMP/xvfb.log")"
  [ -s "$E2E_TMP/openbox.log" ] && state+="; openbox said: $(cat "$E2E_TMP/openbox.log")"
  fail "$2: $state"
}

game_window() {
  game_running || return 1
  GAME_WIN=$(xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -1)
  [ -n "$GAME_WIN" ]
}

game_focused() { [ "$(xdotool getwindowfocus)" = "$GAME_WIN" ]; }

# A dialog is a window of its own; find it by its caption ($1, "Information" unless given) with xwininfo. The game
# keeps a closed dialog's window, unmapped, for the next one: only a viewable one is open.
dialog_window() {
  local info
  info=$(xwininfo -name "${1:-Information}" 2>/dev/null) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  DIALOG_WIN=$(awk '/Window id:/ {print $4}' <<<"$info") && [ -n "$DIALOG_WIN" ]
}
no_dialog() { ! dialog_window "$@"; }
dialog_focused() { [ "$(printf 0x%x "$(xdotool getwindowfocus)")" = "$DIALOG_WIN" ]; }

# Keys go through XTEST to the focused window, as from a keyboard.
press() { xdotool key --delay 5 "$@"; }

# The client area of the game's window on the screen: VIEW_X VIEW_Y VIEW_W VIEW_H.
client_geometry() {
  local info
  info=$(xwininfo -id "$GAME_WIN")
  VIEW_X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  VIEW_Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  VIEW_W=$(awk '/Width:/ {print $2}' <<<"$info")
  VIEW_H=$(awk '/Height:/ {print $2}' <<<"$info")
}

screen_size() {
  read -r SCREEN_W SCREEN_H < <(xdotool getdisplaygeometry)
}

# Counts the caption writes of window $1 during $2 seconds by the run's clock: with -fps the game rewrites it on
# every tick. The count starts once the spy listens (it first prints the value it finds), so that a slow start of
# the spy on a busy machine takes nothing from the game's count.
count_caption_writes() {
  local fifo spy fd line n=0 start left
  hold_beside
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
  release_beside
  echo "$n"
}

# A spy on window $1's caption that runs on in the background: tick_spy_count prints how many writes it has seen
# so far (with -fps, the ticks since it started listening). At most one runs at a time.
start_tick_spy() {
  TICK_SPY_LOG=$(mktemp "$E2E_TMP/ticks.XXXXXX")
  stdbuf -oL xprop -spy -id "$1" _NET_WM_NAME >"$TICK_SPY_LOG" 2>/dev/null &
  TICK_SPY_PID=$!
  E2E_PIDS+=("$TICK_SPY_PID")
  wait_for "$E2E_START_SECONDS" eval '[ -s "$TICK_SPY_LOG" ]' || fail "the caption spy did not start"
}

tick_spy_count() {
  local n
  n=$(wc -l <"$TICK_SPY_LOG")
  echo $((n - 1))
}
