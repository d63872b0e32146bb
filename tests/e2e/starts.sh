#!/bin/bash
# End-to-end cases on hostile starts: Wayland sockets that do not answer as a compositor does, a compositor without a
# seat, no memfd and a full runtime directory. Each start ends within a few seconds, with one line and exit code 1,
# or on X11 where DISPLAY is set; never by a signal, never hanging. Usage: starts.sh CASE PELLIMORE NO-MEMFD-LIBRARY
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
NO_MEMFD=${3:-}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"
# The module is preloaded before the sanitizers' runtime, which would refuse to start (as in presentation.sh).
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0:detect_leaks=0"

# How long a start that cannot go on may take: the game waits two seconds for an answer.
START_LIMIT_S=4

# Starts a listener on the socket $1 that does what $2 says with each connection: close (accepts and closes it),
# silent (accepts and never answers), garbage (sends a message no compositor sends), noise (sends random bytes),
# deaf (never accepts). Returns once the socket listens.
fake_socket() {
  python3 - "$1" "$2" >"$E2E_TMP/fake-$2.log" 2>&1 <<'EOF' &
import os, socket, sys, time
path, mode = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path)
s.listen(1)
open(path + ".ready", "w").close()
held = []
while True:
    if mode == "deaf":
        time.sleep(3600)
    c, _ = s.accept()
    if mode == "close":
        c.close()
        continue
    if mode == "garbage":
        # Event 7 of wl_display, which has two.
        c.sendall(b"\x01\x00\x00\x00\x07\x00\x08\x00" * 4)
    elif mode == "noise":
        c.sendall(os.urandom(4096))
    held.append(c)
EOF
  E2E_PIDS+=($!)
  wait_for 10 test -e "$1.ready" || fail "no listener on $1: $(cat "$E2E_TMP/fake-$2.log")"
}

# Runs the game (options after --, environment words before) until it ends, at most $START_LIMIT_S seconds and a few
# more, and sets EXIT_CODE and START_MS; a game still running then is ended and fails the case.
run_start() {
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  [ -f "$E2E_TMP/game.err" ] && mv "$E2E_TMP/game.err" "$(mktemp "$E2E_TMP/game.XXXXXX.err")"
  local start=$EPOCHREALTIME
  env "${env[@]}" "$PELLIMORE" "$@" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  wait_for $((START_LIMIT_S + 6)) eval '! game_running' || {
    kill -KILL "$GAME_PID"
    fail "the game still ran $(($(elapsed_ms "$start") / 1000)) s after its start (${env[*]}):" \
      "$(cat "$E2E_TMP/game.err")"
  }
  wait "$GAME_PID"
  EXIT_CODE=$?
  START_MS=$(elapsed_ms "$start")
}

# The start ended within the limit with exit code 1 and one line, "pellimore: cannot open the display: ..." matching
# $1 (an extended regular expression); $2 names the start.
expect_refused() {
  ((EXIT_CODE == 1)) || fail "$2: the game ended with exit code $EXIT_CODE$( ((EXIT_CODE > 128)) &&
    echo " (signal $((EXIT_CODE - 128)))"): $(cat "$E2E_TMP/game.err")"
  local said
  said=$(grep -v '^ALSA' "$E2E_TMP/game.err")
  (($(wc -l <<<"$said") == 1)) && grep -q -x -E "pellimore: cannot open the display: $1" <<<"$said" ||
    fail "$2: the game said: $said"
  ((START_MS <= START_LIMIT_S * 1000 * E2E_TIME_SCALE)) || fail "$2: the game took $START_MS ms to give up"
  note "$2: $START_MS ms, exit code 1: $said"
  WORST_MS=$((START_MS > ${WORST_MS:-0} ? START_MS : ${WORST_MS:-0}))
}

# Sockets that are no compositor, each on its own and without DISPLAY: SDL 2.26 crashed on the one that closes
# (SIGSEGV) and waited for ever in wl_display_roundtrip on the others, SIGTERM ignored.
case_sockets() {
  local kind want
  while read -r kind want; do
    fake_socket "$XDG_RUNTIME_DIR/fake-$kind" "$kind"
    run_start -u DISPLAY WAYLAND_DISPLAY="fake-$kind" -- -slow
    expect_refused "the Wayland compositor at $XDG_RUNTIME_DIR/fake-$kind $want" "a socket that is $kind"
  done <<'EOF'
close closed the connection
silent did not answer within 2 s
garbage broke the protocol \(interface 'wl_display' has no event 7\)
noise (broke the protocol|did not answer within 2 s).*
deaf did not answer within 2 s
EOF
  # SDL_VIDEODRIVER=wayland asks for it where DISPLAY is unset too, and a socket that is not there is said so.
  run_start -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=nothing-here --
  expect_refused "the Wayland socket $XDG_RUNTIME_DIR/nothing-here cannot be reached: No such file or directory" \
    "no socket"
  note "the worst start: $WORST_MS ms"
}

# Where DISPLAY is set beside a Wayland display that does not answer, the game asked for Wayland takes X11, says so,
# and plays there.
case_x11_fallback() {
  start_x 1024x768
  fake_socket "$XDG_RUNTIME_DIR/fake-silent" silent
  local start=$EPOCHREALTIME
  env SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=fake-silent "$PELLIMORE" >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  wait_for 20 eval 'game_window || ! game_running'
  game_window || game_gave_up "$start" "no X11 window from the game whose Wayland display did not answer"
  note "an X11 window $(elapsed_ms "$start") ms after the start"
  local want="pellimore: the Wayland display cannot be used (the Wayland compositor at $XDG_RUNTIME_DIR/fake-silent"
  want+=" did not answer within 2 s); taking the X display $DISPLAY"
  grep -q -x -F "$want" "$E2E_TMP/game.err" || fail "the game said: $(cat "$E2E_TMP/game.err")"
  wait_for 20 game_focused || xdotool windowactivate --sync "$GAME_WIN"
  press Escape
  expect_exit_within "$GAME_PID" 5
  ((EXIT_CODE == 0)) || fail "Esc ended the X11 game with exit code $EXIT_CODE"
  expect_clean_end
}

# weston's headless back end has no seat: SDL 2.26 crashed in SDL_Init on every start there.
case_weston_headless() {
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=headless-backend.so --socket=pellimore-headless --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 20 test -S "$XDG_RUNTIME_DIR/pellimore-headless" || fail "weston did not start: $(cat "$E2E_TMP/weston.log")"
  local round
  for round in 1 2 3; do
    run_start -u DISPLAY WAYLAND_DISPLAY=pellimore-headless --
    expect_refused "the Wayland compositor at $XDG_RUNTIME_DIR/pellimore-headless offers no wl_seat" "start $round"
  done
}

# No memfd (the module makes memfd_create fail with ENOSYS) and a runtime directory on a full tmpfs of 512 kB, where
# libdecor and the cursors would make their shared memory: SDL 2.26 crashed in libdecor's commit of the title bar.
# The tmpfs is mounted in a mount namespace of the game's own. With room there, the same game plays without memfd.
case_weston_no_memfd() {
  [ -f "$NO_MEMFD" ] || fail "no memfd module given"
  start_x 1200x900
  start_weston 1024x768
  local full=$E2E_TMP/full socket=$XDG_RUNTIME_DIR/pellimore-wayland as=()
  mkdir -p "$full"
  [ "$(id -u)" = 0 ] || as=(--map-root-user)
  # Where / is no mount point (a chroot, as tests/distros.sh makes them, whose namespace is private already) its
  # propagation cannot be made private: the new namespace keeps the one it has.
  unshare --mount "${as[@]}" true 2>/dev/null || as+=(--propagation unchanged)
  unshare --mount "${as[@]}" true 2>/dev/null || fail "no mount namespace to be had for the full tmpfs"
  local start=$EPOCHREALTIME
  # shellcheck disable=SC2016
  unshare --mount "${as[@]}" sh -c 'mount -t tmpfs -o size=512k,mode=700 tmpfs "$1" &&
    { dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null; true; } && shift && exec "$@"' sh "$full" \
    env -u DISPLAY XDG_RUNTIME_DIR="$full" WAYLAND_DISPLAY="$socket" LD_PRELOAD="$NO_MEMFD" "$PELLIMORE" \
    >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  wait_for $((START_LIMIT_S + 6)) eval '! game_running' || fail "the game still ran: $(cat "$E2E_TMP/game.err")"
  wait "$GAME_PID"
  EXIT_CODE=$?
  START_MS=$(elapsed_ms "$start")
  expect_refused "no shared memory for the window's buffers \\(memfd_create: Function not implemented, and no room in \
$full: No space left on device\\)" "no memfd, a full runtime directory"
  # Still without memfd, but with room in the runtime directory, the game plays on the same weston: its frames' buffers
  # and libdecor's are files there.
  mv "$E2E_TMP/game.err" "$E2E_TMP/game.no-memfd.err"
  GAME_ENV="LD_PRELOAD=$NO_MEMFD" start_wayland_game
  wait_for 20 view_shown "$E2E_TMP/ready.png" ||
    fail "no picture from the game without memfd on weston: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
  OX=$VIEW_X OY=$VIEW_Y
  expect_hero "$E2E_TMP/ready.png" 160 160
  kill -TERM "$GAME_PID"
  expect_exit_within "$GAME_PID" 5
}

"case_$CASE" || exit 1
e2e_finish || exit 1
echo "PASS: $CASE"
