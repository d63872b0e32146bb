#!/bin/bash
# The game through real sound servers, each started here with a null sink whose monitor is recorded: PulseAudio, and
# PipeWire with WirePlumber and its PulseAudio layer. Usage: sound.sh SERVER CASE PATH-TO-PELLIMORE PATH-TO-HEARD
#   SERVER: pulseaudio | pipewire | none
#   CASE:   heard   - the first picture comes as soon as without a server; pickups are heard as the stored waves
#           restart - the server is killed and started again mid-play: the ticks go on, and pickups are heard again
#           quiet   - (no server, no sound card) one plain line on standard error, none of ALSA's, and play runs
#           frozen_then_esc - the server is killed mid-play, and once the game has noticed, a frozen one (it takes
#                     connections, never answers) takes its place, which the game's reopening waits on: play goes on, and Esc still ends the
#                     game within seconds, with 0
#           recorder_then_esc - Esc right after a recorder started, and right after one stopped, on the sink's
#                     monitor: the game ends with 0 (under the sanitizers: and leaves no leak of its own)
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"
source "$HERE/../../harness/sound_lib.sh"
# Under the sanitizers, whole allocation stacks: what SDL and libpulse leave behind when their server goes away is
# known by its caller (tests/lsan.supp), which the short stacks of the fast unwinder do not reach.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"

SERVER=${1:?server}
CASE=${2:?case name}
PELLIMORE=${3:?path to the game}
HEARD=${4:?path to the recording reader}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"
[ -x "$HEARD" ] || fail "no recording reader at $HEARD"

# Milliseconds from exec to the first presented picture of the game, started with the environment given.
first_picture_ms() {
  local log=$E2E_TMP/frames.$RANDOM exec_at pid
  (
    echo "${EPOCHREALTIME/./}" >"$log.exec"
    exec env "$@" $(probe_sanitizer_options) LD_PRELOAD="$FRAME_PROBE" PELLIMORE_PROBE_LOG="$log" "$PELLIMORE" -slow
  ) >/dev/null 2>"$log.err" &
  pid=$!
  E2E_PIDS+=("$pid")
  wait_for 20 first_drawn "$log" || fail "no picture from the game: $(cat "$log.err")"
  exec_at=$(cat "$log.exec")
  echo $((($(awk '$2 == 1 { print $1; exit }' "$log") - exec_at) / 1000))
  kill -TERM "$pid"
  expect_exit_within "$pid" 5
}

# Under the sanitizers the probe is preloaded before their runtime, which they allow when told.
probe_sanitizer_options() { [ -z "${ASAN_OPTIONS:-}" ] || echo "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0"; }

first_drawn() { awk '$2 == 1 { print $1; exit }' "$1" 2>/dev/null | grep -q .; }

# The longest time without a frame from microsecond $2 to $3, in ms, the frames as the frame probe stamped them in $1
# (a wall-clock microsecond count first on each line); the ends of that stretch count, so no frame at all is a pause
# of all of it.
longest_pause_ms() {
  awk -v from="$2" -v to="$3" 'BEGIN { prev = from }
    $1 >= from && $1 <= to { if ($1 - prev > gap) gap = $1 - prev; prev = $1 }
    END { if (to - prev > gap) gap = to - prev; print int(gap / 1000) }' "$1"
}

case_heard() {
  start_x 1024x768
  sound_session
  local quiet loud
  # Side by side in this run: the game with no sound output at all, then with the server running.
  quiet=$(first_picture_ms SDL_AUDIODRIVER=dummy) || exit 1
  start_sound_server "$SERVER"
  loud=$(first_picture_ms) || exit 1
  note "first picture: $quiet ms without sound, $loud ms with $SERVER"
  ((loud <= quiet + 500)) || fail "the first picture took $loud ms with $SERVER, $quiet ms without sound"

  record_sink "$E2E_TMP/heard.raw"
  start_game
  wait_for 10 sound_stream_named pellimore || fail "no stream named pellimore: $(pactl list sink-inputs)"
  press space
  play_until_heard "$E2E_TMP/heard.raw" 0 0 1
  note "heard: $(heard_in "$E2E_TMP/heard.raw")"
  grep -q 'ALSA lib' "$E2E_TMP/game.err" && fail "ALSA's lines on standard error: $(cat "$E2E_TMP/game.err")"
  return 0
}

case_restart() {
  start_x 1024x768
  sound_session
  start_sound_server "$SERVER"
  # The ticks' record: every tick presents a frame, which the frame probe stamps. (Not the caption that -fps writes
  # each tick: SDL 3 beneath sdl2-compat leaves out a write that changes nothing, so at a steady rate none comes.)
  local stamps=$E2E_TMP/frames game=$PELLIMORE killed back
  PELLIMORE=env start_game $(probe_sanitizer_options) LD_PRELOAD="$FRAME_PROBE" PELLIMORE_PROBE_LOG="$stamps" "$game"
  press space
  sleep 0.5
  killed=${EPOCHREALTIME/./}
  stop_sound_server
  wait_for 10 grep -q 'sound output lost' "$E2E_TMP/game.err" || fail "the loss was not noticed: $(cat "$E2E_TMP/game.err")"
  sleep 1
  back=$EPOCHREALTIME
  start_sound_server "$SERVER"
  wait_for 10 grep -q 'sound output is back' "$E2E_TMP/game.err" ||
    fail "the output did not come back: $(cat "$E2E_TMP/game.err")"
  local again
  again=$(elapsed_ms "$back")
  note "output back $again ms after the server"
  ((again <= 3000)) || fail "the output came back $again ms after the server, more than 3 s"
  local pause
  pause=$(longest_pause_ms "$stamps" "$killed" "${EPOCHREALTIME/./}")
  note "longest pause between ticks meanwhile: $pause ms"
  ((pause < 500)) || fail "the ticks stopped for $pause ms while the server was away"
  expect_game_running "gone after the server came back"
  record_sink "$E2E_TMP/again.raw"
  # The thump, the pickup met most often: the heard case shows the chord as well.
  play_until_heard "$E2E_TMP/again.raw" 0 1
  note "heard again: $(heard_in "$E2E_TMP/again.raw")"
  [ "$(grep -c 'sound output lost' "$E2E_TMP/game.err")" = 1 ] && [ "$(grep -c 'sound output is back' "$E2E_TMP/game.err")" = 1 ] ||
    fail "expected one line for the loss and one for the return: $(cat "$E2E_TMP/game.err")"
}

case_quiet() {
  start_x 1024x768
  sound_session
  start_game -slow
  press space
  sleep 0.5
  expect_game_running "gone without a sound output"
  press Escape
  expect_exit_within "$GAME_PID" 5
  local said
  said=$(cat "$E2E_TMP/game.err")
  note "standard error: $said"
  [ "$(wc -l <"$E2E_TMP/game.err")" = 1 ] || fail "expected one line on standard error, got: $said"
  grep -Eq '^pellimore: no sound output \(.+\); playing silently$' "$E2E_TMP/game.err" ||
    fail "not the plain line about the sound output: $said"
}

# SDL's drivers wait for a server's first answer without end (SDL 3's pipewire driver beneath sdl2-compat, started
# while its server goes away, does): an end that waited for the reopening of a lost output would never come.
case_frozen_then_esc() {
  start_x 1024x768
  sound_session
  start_sound_server "$SERVER"
  local stamps=$E2E_TMP/frames game=$PELLIMORE
  PELLIMORE=env start_game $(probe_sanitizer_options) LD_PRELOAD="$FRAME_PROBE" PELLIMORE_PROBE_LOG="$stamps" "$game"
  wait_for 10 sound_stream_named pellimore || fail "no stream named pellimore: $(pactl list sink-inputs)"
  press space
  stop_sound_server
  wait_for 10 grep -q 'sound output lost' "$E2E_TMP/game.err" || fail "the loss was not noticed: $(cat "$E2E_TMP/game.err")"
  # Tried again every second, the output meets the frozen server at the next try.
  local socket=$XDG_RUNTIME_DIR/pipewire-0 log=$E2E_TMP/frozen.log
  [ "$SERVER" = pulseaudio ] && socket=$XDG_RUNTIME_DIR/pulse/native
  rm -f "$socket"
  "$FROZEN_SERVER" "$socket" >"$log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 grep -q connected "$log" || fail "the game did not try the frozen server: $(cat "$log" "$E2E_TMP/game.err")"
  # Well into its wait for an answer.
  sleep 1
  expect_game_running "gone while its output waited on a frozen server"
  local before
  before=$(wc -l <"$stamps")
  sleep 0.5
  (($(wc -l <"$stamps") > before)) || fail "no frame in half a second while the output waited on a frozen server"
  press Escape
  expect_exit_within "$GAME_PID" 5
  note "Esc with the output waiting on a frozen server: exit code $EXIT_CODE in $EXIT_MS ms"
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE: $(cat "$E2E_TMP/game.err")"
}

# A recorder coming or going makes the server tell its clients; SDL's PulseAudio thread then asks about the source,
# and a game ended before the answer comes must end as cleanly as any other.
case_recorder_then_esc() {
  start_x 1024x768
  sound_session
  start_sound_server "$SERVER"
  local how
  for how in started stopped; do
    start_game
    wait_for 10 sound_stream_named pellimore || fail "no stream named pellimore: $(pactl list sink-inputs)"
    press space
    record_sink "$E2E_TMP/$how.raw"
    if [ "$how" = stopped ]; then
      kill "$RECORDER_PID"
      wait "$RECORDER_PID" 2>/dev/null
    fi
    press Escape
    expect_exit_within "$GAME_PID" 5
    note "Esc right after a recorder $how: exit code $EXIT_CODE in $EXIT_MS ms"
    ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after a recorder $how: $(cat "$E2E_TMP/game.err")"
    [ "$how" = started ] && { kill "$RECORDER_PID"; wait "$RECORDER_PID" 2>/dev/null; }
  done
  return 0
}

FRAME_PROBE=${FRAME_PROBE:-$(dirname "$PELLIMORE")/harness/frame_probe.so}
FROZEN_SERVER=$(dirname "$HEARD")/frozen_server
[ -x "$FROZEN_SERVER" ] || fail "no frozen server at $FROZEN_SERVER (built beside the recording reader)"
[ -f "$FRAME_PROBE" ] || fail "no frame probe at $FRAME_PROBE"
case "$CASE" in
  heard) case_heard ;;
  restart) case_restart ;;
  quiet) case_quiet ;;
  frozen_then_esc) case_frozen_then_esc ;;
  recorder_then_esc) case_recorder_then_esc ;;
  *) fail "unknown case $CASE" ;;
esac
echo "PASS: $SERVER $CASE"
