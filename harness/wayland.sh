# Wayland compositors for the real-window checks: weston inside the case's Xvfb, headless mutter, headless sway.
# Sourced by lib.sh; the game runs on their display alone, as in a session without XWayland.

# Starts weston with one output of $1 (WxH) as a window of the running X server (weston's x11 back end has a seat
# and a keyboard; its headless one has none), with a private runtime directory and socket. Sets WAYLAND_DISPLAY,
# WESTON_WIN and OUT_X OUT_Y OUT_W OUT_H, the output's place on the X screen. Keys sent with press() go to weston's
# window, which hands them to the focused Wayland surface.
start_weston() {
  local size=${1:-1024x768} info
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime HOME=$E2E_TMP/home
  mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
  # No panel: nothing on the output but the game's windows, and no launcher that a stray click would start. No fade
  # in from black at weston's start: a game that showed its first frame quickly was read through the fade's last
  # steps, a shade darker (254 for 255). Lines in WESTON_SHELL go into the same section.
  printf '[shell]\npanel-position=none\nstartup-animation=none\n%s\n' "${WESTON_SHELL:-}" >"$E2E_TMP/weston.ini"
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
