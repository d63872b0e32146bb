# X11 for the real-window checks: Xvfb with openbox or alone, the game's window and its dialogs on it, keys through
# XTEST, the ticks counted from the captions the game sets.
# Sourced by lib.sh.

# Starts Xvfb on a display it picks itself (so cases can run side by side) and openbox on it.
start_x() {
  start_bare_x "$@"
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for "$E2E_START_SECONDS" wm_running || fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
  # The X server's first key from XTEST switches the core keyboard to the XTEST device, and openbox, told that the
  # keyboard's map changed, lets go of its key bindings and takes them again: a case's first key, Alt+F4 say, could
  # reach the game in between. One key that nothing is bound to makes that switch now, and the probe below is framed
  # only after openbox has dealt with it.
  xdotool key Shift_L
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

# Runs the X client in the arguments, one that walks the whole tree of windows (xdotool search, xwininfo -name or
# -tree, xprop -name), again while it ended on an X error. A window destroyed while such a client walks the tree, as
# the window manager takes apart the frames of a game just ended, ends it with BadWindow and an empty answer: read as
# "no such window", a game shown for a moment seemed to have none. Its output and status are those of the walk that
# completed; if none did, 2, and the last error on standard error.
x_walk() {
  local try out status err=$E2E_TMP/x_walk.$BASHPID said
  for try in {1..20}; do
    out=$("$@" 2>"$err")
    status=$?
    said=$(<"$err")
    if [[ $said != *"X Error of failed request"* ]]; then
      [ -z "$out" ] || printf '%s\n' "$out"
      return "$status"
    fi
  done
  echo "$1 kept ending on an X error: ${said//$'\n'/ }" >&2
  return 2
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

wm_frames_a_window() {
  xev -name pellimore-wm-probe -geometry 16x16+0+0 >/dev/null 2>&1 &
  local probe=$! framed=1
  wait_for 5 eval 'x_walk xprop -name pellimore-wm-probe _NET_FRAME_EXTENTS | grep -q "= "' && framed=0
  kill "$probe" 2>/dev/null
  wait "$probe" 2>/dev/null
  return $framed
}

# Starts the game with the given options; sets GAME_PID and GAME_WIN once its window is shown and focused. The
# standard error of an earlier game of the case is kept for the sanitizer check. With -fps the game sets its caption
# on every tick, and the ticks are counted from those calls (count_ticks, start_tick_spy): harness/'s frame probe,
# preloaded ahead of any LD_PRELOAD the case gives, writes each caption the game sets into GAME_CAPTIONS. The
# window's caption itself counts nothing on SDL 3 (under sdl2-compat), which leaves one that has not changed
# unwritten.
start_game() {
  [ -f "$E2E_TMP/game.err" ] && mv "$E2E_TMP/game.err" "$(mktemp "$E2E_TMP/game.XXXXXX.err")"
  local probed=()
  GAME_CAPTIONS=
  if [[ " $* " == *" -fps "* ]]; then
    local probe=${FRAME_PROBE:-$(dirname "$PELLIMORE")/harness/frame_probe.so}
    [ -f "$probe" ] || fail "no frame probe at $probe (harness/ builds it beside the game)"
    GAME_CAPTIONS=$(mktemp "$E2E_TMP/captions.XXXXXX")
    probed=(LD_PRELOAD="$probe${LD_PRELOAD:+ $LD_PRELOAD}" PELLIMORE_PROBE_CAPTIONS="$GAME_CAPTIONS")
    # Under the sanitizers the probe comes before their runtime, which they allow when told.
    [ -z "${ASAN_OPTIONS:-}" ] || probed+=(ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0")
  fi
  # A background job of a script ignores SIGINT; the game gets it back, as from a terminal.
  env --default-signal=INT "${probed[@]}" "$PELLIMORE" "$@" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  local start=$EPOCHREALTIME
  # A game that ends while it starts is told at once, not after the whole wait. What the wait found is not asked
  # again: the focus, say, may have moved on since.
  GAME_WIN=
  wait_for "$E2E_START_SECONDS" eval 'game_window || ! game_running' && game_running ||
    game_gave_up "$start" "no window from the game"
  wait_for "$E2E_START_SECONDS" eval 'game_focused || ! game_running' && game_running ||
    game_gave_up "$start" "the game's window did not get the focus"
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
  local tree
  tree=$(x_walk xwininfo -root -tree 2>&1) || tree="(the tree could not be read: $tree)"
  state+="; named windows on $DISPLAY: $(grep -E '^ +0x[0-9a-f]+ "|^\(' <<<"$tree" | sed 's/^ *//' | tr '\n' ';')"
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
  GAME_WIN=$(x_walk xdotool search --onlyvisible --pid "$GAME_PID" | head -1)
  [ -n "$GAME_WIN" ]
}

game_focused() { [ "$(xdotool getwindowfocus)" = "$GAME_WIN" ]; }

# After a dialog closes the window manager gives the keyboard back to the game; on a loaded machine that can take
# seconds. The game's timer runs only while it has the focus, so a case that counts ticks waits for it first, and
# says so if it never comes, rather than counting a paused game's ticks.
wait_for_game_focus() {
  wait_for 10 game_focused && return 0
  xdotool windowactivate --sync "$GAME_WIN" 2>/dev/null
  wait_for 5 game_focused || fail "$1: the game's window did not get the focus back (it is $(xdotool getwindowfocus))"
}

# The seconds since the game last set its caption (with -fps: since its last tick), for a failure's message.
since_last_caption() {
  local last
  last=$(tail -1 "$GAME_CAPTIONS" 2>/dev/null | cut -d' ' -f1)
  [ -n "$last" ] || { echo "no caption yet"; return; }
  awk -v t="$last" -v now="$(date +%s%6N)" 'BEGIN { printf "last caption %.1f s ago", (now - t) / 1e6 }'
}

# A dialog is a window of its own; find it by its caption ($1, "Information" unless given) with xwininfo. The game
# keeps a closed dialog's window, unmapped, for the next one: only a viewable one is open.
# Returns 2 if the tree could not be read, so that no_dialog says that no such dialog is open only when it read none.
dialog_window() {
  local info status
  info=$(x_walk xwininfo -name "${1:-Information}")
  status=$?
  ((status == 2)) && return 2
  ((status == 0)) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  DIALOG_WIN=$(awk '/Window id:/ {print $4}' <<<"$info") && [ -n "$DIALOG_WIN" ]
}
no_dialog() {
  dialog_window "$@"
  (($? == 1))
}
dialog_focused() { [ "$(printf 0x%x "$(xdotool getwindowfocus)")" = "$DIALOG_WIN" ]; }

# Reads the caption of a game started with -fps until it shows the full rate. The measured rate covers a whole
# second; on a busy machine one second may be starved, so the caption is read until a second at the full rate shows
# (the game then keeps its schedule), and no reading may ever be above it.
expect_full_rate_caption() {
  local caption rate readings= deadline=$((20000 * E2E_TIME_SCALE)) start=$EPOCHREALTIME
  while :; do
    caption=$(xdotool getwindowname "$GAME_WIN")
    [[ "$caption" =~ ^"wanted fps: 43 | real fps: "([0-9]+)" | lag: "[0-9]+$ ]] || fail "caption is '$caption'"
    rate=${BASH_REMATCH[1]}
    readings+=" $rate"
    ((rate <= 44)) || fail "real fps is $rate, above the wanted 43 (readings:$readings)"
    ((rate >= 42)) && break
    (($(elapsed_ms "$start") < deadline)) || fail "real fps never reached 42 to 44 in $((deadline / 1000)) s (readings:$readings)"
    sleep 0.5
  done
  note "caption: $caption (readings:$readings)"
}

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

# The ticks of a game started with -fps so far: the captions of the -fps line it has set (a dialog's caption is none).
ticks_so_far() {
  [ -n "${GAME_CAPTIONS:-}" ] || fail "ticks are counted only in a game started with -fps"
  grep -c '^[0-9]* wanted fps: ' "$GAME_CAPTIONS"
}

# Counts the ticks of the game (started with -fps) during $1 seconds by the run's clock.
count_ticks() {
  local before start n
  hold_beside
  start=$EPOCHREALTIME
  before=$(ticks_so_far)
  sleep_until "$start" $(($1 * 1000))
  n=$(($(ticks_so_far) - before))
  release_beside
  echo "$n"
}

# Marks the moment from which tick_spy_count counts the game's ticks (a game started with -fps).
start_tick_spy() { TICK_SPY_FROM=$(ticks_so_far); }

tick_spy_count() { echo $(($(ticks_so_far) - TICK_SPY_FROM)); }
