# Helpers for the real-window checks: a private X server with a window manager, the game, keys and screenshots.
# Sourced by the end-to-end cases (tests/e2e/) and the benchmarks (bench/); every process started here is ended by
# its id when the script exits.

E2E_PIDS=()
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-e2e.XXXXXX")
# Limits on how promptly something must happen are multiplied by this; the sanitizer build runs several times
# slower, and its pass sets it (limits on waits for a start are generous anyway).
E2E_TIME_SCALE=${E2E_TIME_SCALE:-1}
# How long a start may take: on a busy machine a start is slow, and waiting longer proves no less.
E2E_START_SECONDS=${E2E_START_SECONDS:-40}

# A home and runtime directory of the case's own, so that the game meets no sound server, session bus or settings
# of the desktop it runs on, nor those of a case beside it. A case that wants a sound server or a bus starts its
# own and sets the variables for it.
e2e_private_env() {
  export HOME=$E2E_TMP/home XDG_RUNTIME_DIR=$E2E_TMP/run
  export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
  mkdir -p "$XDG_CONFIG_HOME/pulse" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # libpulse would otherwise start a daemon of its own that outlives the case.
  echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"
  export PULSE_CLIENTCONFIG=$XDG_CONFIG_HOME/pulse/client.conf
  unset PULSE_SERVER PULSE_RUNTIME_PATH PIPEWIRE_RUNTIME_DIR PIPEWIRE_REMOTE SDL_AUDIODRIVER SDL_AUDIO_DEVICE_NAME
  # A bus address that leads nowhere: without any, libdbus would launch a session bus for the X display.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/no-bus
}
e2e_private_env

# Fails with what the sanitizers reported in the standard error of the games this case ran, if anything.
check_sanitizer_reports() {
  local f found=0
  # Said once: the exit runs the check again.
  [ -n "${E2E_SANITIZERS_REPORTED:-}" ] && return 1
  for f in "$E2E_TMP"/game*.err; do
    [ -f "$f" ] || continue
    if grep -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$f"; then
      echo "FAIL: the sanitizers reported in $(basename "$f"):" >&2
      sed 's/^/  | /' "$f" >&2
      found=1
      E2E_SANITIZERS_REPORTED=1
    fi
  done
  return $((found == 0 ? 0 : 1))
}

# Ends every process started here, newest first, each gone before the next is asked: a game still ending when its
# X server went away would end on the lost display instead.
end_all() {
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${E2E_PIDS[i]}" 2>/dev/null
    wait "${E2E_PIDS[i]}" 2>/dev/null
  done
  E2E_PIDS=()
}

# Ends what the case started and fails on anything the sanitizers reported; a case may call it before saying it
# passed, and the exit does it anyway.
e2e_finish() {
  end_all
  check_sanitizer_reports
}

e2e_cleanup() {
  local status=$?
  e2e_finish || status=1
  rm -rf "$E2E_TMP"
  exit "$status"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

note() { echo "  $*"; }

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local limit=$1 start=$EPOCHREALTIME
  shift
  while ! "$@" 2>/dev/null; do
    if (($(elapsed_ms "$start") > limit * 1000)); then return 1; fi
    sleep 0.02
  done
}

# Sleeps until $2 milliseconds after the $EPOCHREALTIME value $1.
sleep_until() {
  local left=$(($2 - $(elapsed_ms "$1")))
  ((left > 0)) && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
  return 0
}

# Milliseconds since an $EPOCHREALTIME value.
elapsed_ms() {
  local now=$EPOCHREALTIME
  echo $(((${now/./} - ${1/./}) / 1000))
}

# Starts Xvfb on a display it picks itself (so cases can run side by side) and openbox on it.
start_x() {
  local size=${1:-1024x768} fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  E2E_PIDS+=($!)
  local number
  read -r -t "$E2E_START_SECONDS" number <"$fifo" || fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_VIDEO_X11_WMCLASS
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for "$E2E_START_SECONDS" wm_running || fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
  # openbox names itself the window manager before it handles windows; a window mapped in between may stay unmapped
  # for good, and SDL waits for its map without end. A probe window that openbox has framed says it is ready.
  local try
  for try in 1 2 3; do wm_frames_a_window && return 0; done
  fail "openbox framed no window: $(cat "$E2E_TMP/openbox.log")"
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

# Whether the game still runs; one that has ended but not been waited for is no longer running.
game_running() { kill -0 "$GAME_PID" 2>/dev/null && [ "$(ps -o stat= -p "$GAME_PID" | cut -c1)" != Z ]; }

# Sets GAME_END to how the game ended, for a failure's message: its exit code, the signal that ended it, and
# everything it said on standard error.
game_end_report() {
  local code
  wait "$GAME_PID"
  code=$?
  GAME_END="the game ended with exit code $code"
  ((code > 128)) && GAME_END+=" (signal $((code - 128)))"
  GAME_END+="; its standard error: $(if [ -s "$E2E_TMP/game.err" ]; then cat "$E2E_TMP/game.err"; else echo "(empty)"; fi)"
}

# Fails with $1 unless the game still runs, and then says how it ended.
expect_game_running() {
  game_running && return 0
  game_end_report
  fail "$1: $GAME_END"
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

# Takes a screenshot of the whole screen into $1 (a PNG) and a list of its pixels ("x y r g b", screen coordinates)
# beside it, of the part given by $2 (WxH+X+Y) or of the whole screen.
shot() {
  # Stored with little compression: the PNG is read back once, by pixel_list, and thrown away with the case.
  import -window root -define png:compression-level=1 "$1" || fail "screenshot failed"
  pixel_list "$@"
}

# The pixel list beside picture $1 ("x y r g b", screen coordinates), of the part given by $2 (WxH+X+Y) or of the
# whole screen.
pixel_list() {
  local part=${2:-} w dx=0 dy=0
  if [ -n "$part" ]; then
    w=${part%%x*} dx=$(cut -d+ -f2 <<<"$part") dy=$(cut -d+ -f3 <<<"$part")
  else
    screen_size
    w=$SCREEN_W part="${SCREEN_W}x${SCREEN_H}+0+0"
  fi
  # The colours as ASCII PPM, three numbers a line, beside coordinates made once a case for each part: most of a
  # shot's cost was in making every line anew.
  local h=${part#*x} coords=$E2E_TMP/coords.$part n
  h=${h%%+*}
  [ -f "$coords" ] || awk -v w="$w" -v h="$h" -v dx="$dx" -v dy="$dy" \
    'BEGIN { for (y = 0; y < h; y++) for (x = 0; x < w; x++) print x + dx, y + dy }' >"$coords"
  convert "$1" -crop "$part" +repage -depth 8 -compress none ppm:- | tail -n +4 | tr -s ' \n' '\n' |
    paste -d' ' - - - >"$1.rgb"
  n=$(wc -l <"$1.rgb")
  head -n "$n" "$coords" | paste -d' ' - "$1.rgb" >"$1.txt"
  rm -f "$1.rgb"
}

# A screenshot with the pixel list of the game's client area only.
shot_view() { shot "$1" "${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}"; }

# Prints "r g b" for each "x,y" given, read from the pixel list of screenshot $1; coordinates are relative to
# ($OX, $OY), 0 0 unless set.
pixels() {
  local file=$1.txt
  shift
  # It stops once it has found them all: a list may be a whole screen's.
  awk -v ox="${OX:-0}" -v oy="${OY:-0}" -v want="$*" '
    BEGIN { n = split(want, w, " ")
            for (i = 1; i <= n; i++) { split(w[i], p, ","); if (!((p[1] + ox, p[2] + oy) in key)) left++; key[p[1] + ox, p[2] + oy] = i } }
    ($1, $2) in key { got[key[$1, $2]] = $3 " " $4 " " $5; if (--left == 0) exit }
    END { for (i = 1; i <= n; i++) print (i in got) ? got[i] : "none" }' "$file"
}

pixel() { pixels "$1" "$2,$3"; }

# Fails unless pixel ($2, $3) of screenshot $1 is "r g b" within $5 (default 0) on each channel.
expect_pixel() {
  local got want=$4 tol=${5:-0}
  got=$(pixel "$1" "$2" "$3")
  near "$got" "$want" "$tol" ||
    fail "pixel ($2,$3) is ($got), expected ($want)${5:+ within $5}"
}

# Waits for process $1 to end within $2 seconds (times E2E_TIME_SCALE) of the machine's own time; sets EXIT_CODE
# and EXIT_MS. Fails if it does not end. On a busy machine a process waits for the processor: the time the process
# itself spent ready to run but waiting (the kernel's run-queue count for it), or where that count is missing the
# time this loop's own wake-ups came late beyond their 10 ms naps (and 5 ms for starting them), extends the limit,
# to at most ten times the limit. Time spent blocked, as on a sound server that holds up the exit, does not.
expect_exit_within() {
  local pid=$1 limit_ms=$(($2 * 1000 * E2E_TIME_SCALE)) start=$EPOCHREALTIME late_ms=0 lap lap_ms state
  local queued0= queued queued_ms=0 excused
  read -r _ queued0 _ 2>/dev/null <"/proc/$pid/schedstat"
  while kill -0 "$pid" 2>/dev/null; do
    state=
    read -r _ _ state _ 2>/dev/null <"/proc/$pid/stat"
    [ "$state" = Z ] && break
    if [ -n "$queued0" ] && read -r _ queued _ 2>/dev/null <"/proc/$pid/schedstat"; then
      queued_ms=$(((queued - queued0) / 1000000))
    fi
    excused=$((queued_ms > late_ms ? queued_ms : late_ms))
    ((excused > 9 * limit_ms)) && excused=$((9 * limit_ms))
    if (($(elapsed_ms "$start") > limit_ms + excused)); then
      fail "process $pid still running after $(($(elapsed_ms "$start") / 1000)).$(($(elapsed_ms "$start") % 1000 / 100)) s" \
        "($((limit_ms / 1000)) s allowed, plus $excused ms waiting for the processor:" \
        "$queued_ms ms the process itself, $late_ms ms this check)"
    fi
    lap=$EPOCHREALTIME
    sleep 0.01
    lap_ms=$(elapsed_ms "$lap")
    ((lap_ms > 15)) && late_ms=$((late_ms + lap_ms - 15))
  done
  wait "$pid"
  EXIT_CODE=$?
  EXIT_MS=$(elapsed_ms "$start")
}

# Seconds with three decimals for a number of milliseconds.
ms_to_s() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# Counts the caption writes of window $1 during $2 seconds by the run's clock: with -fps the game rewrites it on
# every tick. The count starts once the spy listens (it first prints the value it finds), so that a slow start of
# the spy on a busy machine takes nothing from the game's count.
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

# Takes screenshot $1 of the game's client area again and again, for up to E2E_START_SECONDS, until the command
# in the remaining arguments succeeds on it: a slow start may not have its first frame on the screen yet, and the
# window manager may still be placing the window, so the client area's place is read anew for each shot (VIEW_*,
# and OX, OY with it). Returns 1 if it never does.
shot_view_until() {
  local shot_file=$1
  shift
  local shot_until=("$@")
  wait_for "$E2E_START_SECONDS" eval 'client_geometry; OX=$VIEW_X OY=$VIEW_Y; shot_view "$shot_file" && "${shot_until[@]}"'
}

# Such shots until pixel ($2, $3) of it is "r g b" $4 within $5 (default 0) on each channel.
shot_view_when() {
  local shot_x=$2 shot_y=$3 shot_rgb=$4 shot_tol=${5:-0}
  shot_view_until "$1" eval 'near "$(pixel "$shot_file" "$shot_x" "$shot_y")" "$shot_rgb" "$shot_tol"' ||
    fail "pixel ($shot_x,$shot_y) never showed ($shot_rgb) in $E2E_START_SECONDS s; last ($(pixel "$1" "$shot_x" "$shot_y"))"
}

# Whether colour "r g b" $1 is $2 within $3 on each channel.
near() {
  awk -v g="$1" -v w="$2" -v t="$3" 'BEGIN {
    split(g, a, " "); split(w, b, " ");
    for (i = 1; i <= 3; i++) { d = a[i] - b[i]; if (d < 0) d = -d; if (d > t || a[i] == "") exit 1 } }'
}
# The hero's face, 20 x 20, at (x, y) of the view: frame, rivet, eye white, pupil, mouth.
expect_hero() {
  local s=$1 x=$2 y=$3
  expect_pixel "$s" $((x)) $((y)) "0 0 0"
  expect_pixel "$s" $((x + 19)) $((y + 19)) "0 0 0"
  expect_pixel "$s" $((x + 1)) $((y + 1)) "255 255 0"
  expect_pixel "$s" $((x + 2)) $((y + 2)) "0 0 0"
  expect_pixel "$s" $((x + 6)) $((y + 5)) "255 255 255"
  expect_pixel "$s" $((x + 7)) $((y + 8)) "0 0 255"
  expect_pixel "$s" $((x + 10)) $((y + 12)) "0 0 0"
  expect_pixel "$s" $((x + 10)) $((y + 13)) "255 255 255"
}

# Finds the game's view in screenshot $1 by its title plate, whose outline (colour 1 0 0) runs from (7, 21) to
# (253, 74) of the view; sets VIEW_X VIEW_Y VIEW_W VIEW_H. For windows whose place only the picture tells (Wayland).
# With a factor $2 the view is shown that many times larger: the outline's top-left pixel is then the top-left of a
# block of $2 x $2.
find_view() {
  local at f=${2:-1}
  at=$(awk -v f="$f" '$3 == 1 && $4 == 0 && $5 == 0 { hit[$1 "," $2] = 1 }
    END { for (k in hit) { split(k, p, ","); x = p[1]; y = p[2]
            if (((x + 246 * f) "," y) in hit && (x "," (y + 53 * f)) in hit && ((x + 246 * f) "," (y + 53 * f)) in hit &&
                (f == 1 || (!(((x - 1) "," y) in hit) && !((x "," (y - 1)) in hit)))) {
              print x - 7 * f, y - 21 * f; exit } } }' "$1.txt")
  [ -n "$at" ] || return 1
  read -r VIEW_X VIEW_Y <<<"$at"
  VIEW_W=$((320 * f)) VIEW_H=$((320 * f))
}

# A screenshot into $1 in which the view can be found.
view_shown() { shot "$1" && find_view "$1"; }

# Starts weston with one output of $1 (WxH) as a window of the running X server (weston's x11 back end has a seat
# and a keyboard; its headless one has none), with a private runtime directory and socket. Sets WAYLAND_DISPLAY,
# WESTON_WIN and OUT_X OUT_Y OUT_W OUT_H, the output's place on the X screen. Keys sent with press() go to weston's
# window, which hands them to the focused Wayland surface.
start_weston() {
  local size=${1:-1024x768} info
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime HOME=$E2E_TMP/home
  mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
  # No panel: nothing on the output but the game's windows, and no launcher that a stray click would start. Lines
  # in WESTON_SHELL go into the same section.
  printf '[shell]\npanel-position=none\n%s\n' "${WESTON_SHELL:-}" >"$E2E_TMP/weston.ini"
  weston --backend=x11-backend.so --use-pixman --socket=pellimore-wayland --width="${size%x*}" \
    --height="${size#*x}" --idle-time=0 --config="$E2E_TMP/weston.ini" ${WESTON_ARGS:-} >"$E2E_TMP/weston.log" 2>&1 &
  WESTON_PID=$!
  E2E_PIDS+=($!)
  wait_for 20 test -S "$XDG_RUNTIME_DIR/pellimore-wayland" || fail "weston did not start: $(cat "$E2E_TMP/weston.log")"
  export WAYLAND_DISPLAY=pellimore-wayland
  # xdotool's search does not find weston's window; xwininfo's tree does.
  wait_for 10 eval 'WESTON_WIN=$(xwininfo -root -tree | awk "/\"Weston Compositor/ {print \$1; exit}"); [ -n "$WESTON_WIN" ]' ||
    fail "no window from weston"
  WESTON_WIN=$((WESTON_WIN))
  # Asked again until openbox, slow on a busy machine, has given it the focus.
  wait_for 20 eval 'xdotool windowactivate "$WESTON_WIN" >/dev/null 2>&1; sleep 0.1;
    [ "$(xdotool getwindowfocus)" = "$WESTON_WIN" ]' || fail "weston's window did not get the focus"
  info=$(xwininfo -id "$WESTON_WIN")
  OUT_X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  OUT_Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  # At an output scale (WESTON_ARGS=--scale=N) the size asked for is in points, the window N times as many pixels.
  OUT_W=$(awk '/Width:/ {print $2}' <<<"$info")
  OUT_H=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Starts headless mutter, GNOME's compositor, in a session bus of its own, with a private runtime directory and a
# virtual monitor of $1; sets WAYLAND_DISPLAY and MUTTER_PID.
start_mutter() {
  local size=${1:-1024x768}
  unset DISPLAY
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime HOME=$E2E_TMP/home
  mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
  dbus-run-session -- sh -c 'echo $$ >"$0"; exec mutter --wayland --headless --no-x11 \
    --wayland-display=pellimore-mutter --virtual-monitor "$1"' "$E2E_TMP/mutter.pid" "$size" \
    >"$E2E_TMP/mutter.log" 2>&1 &
  local session=$!
  wait_for 30 test -S "$XDG_RUNTIME_DIR/pellimore-mutter" ||
    { kill "$session"; fail "mutter did not start: $(cat "$E2E_TMP/mutter.log")"; }
  MUTTER_PID=$(cat "$E2E_TMP/mutter.pid")
  # Only mutter is ended: dbus-run-session then ends its bus itself, which a kill of it would leave running.
  E2E_PIDS+=("$MUTTER_PID")
  export WAYLAND_DISPLAY=pellimore-mutter
}

# Starts the game on the Wayland display alone, as in a session without XWayland; sets GAME_PID. Whatever was set
# in GAME_ENV (NAME=value words) goes into its environment.
start_wayland_game() {
  env -u DISPLAY $(wayland_sanitizer_options) ${GAME_ENV:-} "$PELLIMORE" "$@" >"$E2E_TMP/game.out" \
    2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
}

# Under the sanitizers, no leak check at the exit of a Wayland game: libdecor's plugin and Mesa's EGL driver are
# unloaded before it, so what they keep shows as an unknown module that no suppression can name. The X11 cases check
# the same game for leaks; every other report still fails the case.
wayland_sanitizer_options() { [ -z "${ASAN_OPTIONS:-}" ] || echo "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0"; }

# Fails if the game's standard error tells of an abort or a failed assertion.
expect_clean_end() {
  ! grep -E 'Assertion|Aborted|core dumped|AddressSanitizer' "$E2E_TMP/game.err" ||
    fail "the game did not end cleanly: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
}

# Prints the pixels of screenshot $1 in the $4 x $5 rectangle at ($2, $3), relative to its corner: pictures of two
# runs whose windows stood in different places compare with cmp.
relative_pixels() {
  awk -v x0="$2" -v y0="$3" -v w="$4" -v h="$5" \
    '$1 >= x0 && $1 < x0 + w && $2 >= y0 && $2 < y0 + h { print $1 - x0, $2 - y0, $3, $4, $5 }' "$1.txt"
}

# Counts the pixels in which the full-screen pixel lists of screenshots $1 and $2 differ.
changed_pixels() { paste -d' ' "$1.txt" "$2.txt" | awk '$3 != $8 || $4 != $9 || $5 != $10 { n++ } END { print n + 0 }'; }

# Starts sway, a tiling compositor (wlroots), headless and drawing with the CPU, on one output of $1 (WxH); lines in
# SWAY_CONFIG go into its configuration. sway refuses to run as root: as root it runs as nobody, in a directory of its
# own that the case's directory lets it reach. Sets WAYLAND_DISPLAY (the socket's path), SWAYSOCK and SWAY_PID.
start_sway() {
  local size=${1:-1280x800} dir=$E2E_TMP/sway as=()
  mkdir -p -m 700 "$dir/run"
  printf 'output HEADLESS-1 resolution %s\nxwayland disable\ndefault_border none\ndefault_floating_border none\n%s\n' \
    "$size" "${SWAY_CONFIG:-}" >"$dir/config"
  if [ "$(id -u)" = 0 ]; then
    chmod 711 "$E2E_TMP"
    chown -R nobody:nogroup "$dir"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$dir/run" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${as[@]}" sway -c "$dir/config" >"$E2E_TMP/sway.log" 2>&1 &
  SWAY_PID=$!
  E2E_PIDS+=("$SWAY_PID")
  wait_for 20 eval 'SWAYSOCK=$(ls "$dir"/run/sway-ipc.*.sock) && swaymsg -s "$SWAYSOCK" -t get_version' >/dev/null ||
    fail "sway did not start: $(cat "$E2E_TMP/sway.log")"
  export SWAYSOCK WAYLAND_DISPLAY
  WAYLAND_DISPLAY=$(ls "$dir"/run/wayland-* | grep -v lock | head -1)
  unset DISPLAY
}

# Plugs in one keyboard for the whole case: sway's seat has none, and a game that finds one at its start meets no
# keyboard plugged in while it runs. Keys (sway_press) come from keyboards of their own beside it.
hold_keyboard() {
  wtype -s 3600000 >"$E2E_TMP/held-keyboard.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 eval 'swaymsg -t get_inputs | grep -q "\"type\": \"keyboard\""' ||
    fail "no keyboard on sway: $(cat "$E2E_TMP/held-keyboard.log")"
}

# Presses the keys named (xkbcommon's names: space, Escape, Return, Left, F1), one after another, on a keyboard of
# their own.
sway_press() {
  local key
  for key in "$@"; do wtype -k "$key" || fail "wtype could not press $key"; done
}

# Takes a picture of sway's output into $1 with grim, and its pixel list.
sway_shot() {
  grim "$1" || fail "grim took no picture"
  pixel_list "$1" "$(identify -format '%wx%h+0+0' "$1")"
}

# The game's window in sway's tree: "floating_con|con X Y W H", the kind of its container and its content's place and
# size on the output.
sway_window() {
  swaymsg -t get_tree | jq -e -r 'first(.. | objects | select(.app_id? == "pellimore")) |
    "\(.type) \(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width) \(.window_rect.height)"'
}

# The share (per cent, one decimal) of the $3 x $3 blocks of the $4 x $5 part at ($1, $2) of the last pixel list
# read by block_share's caller ($6, a screenshot) whose pixels are all alike: a picture enlarged by whole factors
# without smoothing has them all alike, one smoothed has them alike only where it is flat.
block_share() {
  awk -v x0="$1" -v y0="$2" -v f="$3" -v w="$4" -v h="$5" '
    $1 >= x0 && $1 < x0 + w && $2 >= y0 && $2 < y0 + h {
      k = int(($1 - x0) / f) "," int(($2 - y0) / f); c = $3 " " $4 " " $5
      if (!(k in first)) first[k] = c; else if (first[k] != c) odd[k] = 1 }
    END { n = 0; for (k in first) n++; printf "%.1f", n ? 100 * (n - length(odd)) / n : 0 }' "$6.txt"
}

# The share of one core (per cent, one decimal) that the game, GAME_PID, takes over $1 seconds: its CPU time over the
# wall time, as the kernel counts it.
cpu_share() {
  local c0 c1 t0 t1
  read -r c0 _ <"/proc/$GAME_PID/schedstat"
  t0=$EPOCHREALTIME
  sleep "$1"
  read -r c1 _ <"/proc/$GAME_PID/schedstat"
  t1=$EPOCHREALTIME
  awk -v c=$((c1 - c0)) -v w=$((${t1/./} - ${t0/./})) 'BEGIN { printf "%.1f", c / 10 / w }'
}
