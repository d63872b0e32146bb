#!/bin/bash
# The Windows zip's check program run under Wine, from the zip unpacked, on a private Xvfb with openbox and a private
# PulseAudio: its window shows its colour and its three lines of text, and its 440 Hz tone reaches the sound server.
# The seed of the Windows end-to-end cases. Usage: wine_check.sh ZIP [SCREENSHOT.png]
#
# Wine's prefix is made once under build/windows-wine/ (PELLIMORE_WINEPREFIX chooses another) and kept; its start and
# the program's are timed.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/harness/lib.sh"
source "$ROOT/harness/sound_lib.sh"
ZIP=${1:?path to the zip}
SHOT=${2:-$ROOT/build/windows/wine_check.png}
[ -s "$ZIP" ] || fail "no zip at $ZIP"
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$WINE" ] || fail "no wine64 (Debian's wine64 package)"
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=${PELLIMORE_WINEPREFIX:-$ROOT/build/windows-wine}
export WINEDEBUG=-all
# The first start of a prefix offers to download Mono and Gecko; the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# What the program shows: the window's background, and white text on it.
BACKGROUND="40 90 160"
TONE_HZ=440

# Wine's server and the programs it keeps for the prefix (services, explorer) end with the prefix's server, which
# this script started; lib.sh's cleanup then ends the rest.
trap 'status=$?; "$WINESERVER" -k 2>/dev/null; (exit $status); e2e_cleanup' EXIT

unzip -q "$ZIP" -d "$E2E_TMP/zip" || fail "cannot unpack $ZIP"
EXE=$(find "$E2E_TMP/zip" -name sdl_check.exe | head -1)
[ -n "$EXE" ] || fail "no sdl_check.exe in $ZIP"

start_x
sound_session
start_sound_server pulseaudio

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  start=$EPOCHREALTIME
  "$WINE" wineboot.exe --init >"$E2E_TMP/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$E2E_TMP/wineboot.log")"
  "$WINESERVER" -w
  note "Wine prefix made in $(ms_to_s "$(elapsed_ms "$start")") s: $WINEPREFIX"
fi

ready() { grep -q '^ready' "$E2E_TMP/check.out"; }
check_window() {
  WIN=$(xdotool search --onlyvisible --name '^pellimore check$' 2>/dev/null | head -1)
  [ -n "$WIN" ]
}

# Runs the program with SDL's sound driver $1 for four seconds: it starts, says what it opened and ends by itself,
# and its tone is recorded from the sink's monitor. With $2 set, its window is looked at too: where it shows no text,
# its colour, and three lines of white text.
run_check() {
  local driver=$1 look=${2:-}
  record_sink "$E2E_TMP/sound.raw"
  # The last run's words would answer the wait below before this run's shell has emptied the file.
  rm -f "$E2E_TMP/check.out" "$E2E_TMP/check.err"
  local start=$EPOCHREALTIME
  SDL_VIDEODRIVER=windows SDL_AUDIODRIVER=$driver "$WINE" "$EXE" --seconds=4 >"$E2E_TMP/check.out" \
    2>"$E2E_TMP/check.err" &
  CHECK_PID=$!
  E2E_PIDS+=("$CHECK_PID")
  wait_for "$E2E_START_SECONDS" eval 'ready || ! kill -0 $CHECK_PID' && ready ||
    fail "the program did not start with $driver; it said: $(cat "$E2E_TMP/check.out" "$E2E_TMP/check.err")" \
      "(WINEDEBUG=-all hides Wine's own word, such as a DLL it did not find)"
  local ready_ms
  ready_ms=$(elapsed_ms "$start")
  wait_for "$E2E_START_SECONDS" check_window || fail "no window named \"pellimore check\" on the screen"
  sed 's/\r$//; s/^/  program: /' "$E2E_TMP/check.out"
  grep -q "^sound: $driver, 44100 Hz, 2 channels" "$E2E_TMP/check.out" || fail "the sound device is not $driver's"
  # The game's status line measures as on Linux, where SDL_ttf shapes with HarfBuzz: the same font, size and hinting.
  grep -q '^status line: 235 x 13 px' "$E2E_TMP/check.out" || fail "the status line does not measure 235 x 13 px"
  note "started under Wine with $driver in $(ms_to_s "$ready_ms") s (window drawn, tone playing);" \
    "its window on the screen after $(ms_to_s "$(elapsed_ms "$start")") s"

  if [ -n "$look" ]; then
    GAME_WIN=$WIN
    client_geometry
    [ "$VIEW_W" = 400 ] && [ "$VIEW_H" = 120 ] || fail "the window is ${VIEW_W}x$VIEW_H, not 400x120"
    # A moment for the window manager's frame and Wine's first paint to settle.
    sleep 0.5
    shot "$SHOT" "${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}"
    OX=$VIEW_X OY=$VIEW_Y expect_pixel "$SHOT" $((VIEW_W - 4)) $((VIEW_H - 4)) "$BACKGROUND"
    local white lines
    white=$(awk '$3 > 230 && $4 > 230 && $5 > 230' "$SHOT.txt" | wc -l)
    lines=$(awk '$3 > 230 && $4 > 230 && $5 > 230 { print $2 }' "$SHOT.txt" | sort -un |
      awk 'NR == 1 || $1 > last + 1 { n++ } { last = $1 } END { print n + 0 }')
    note "white text: $white pixels in $lines bands of rows; the screen in $SHOT"
    ((white > 300)) || fail "only $white white pixels in the window: no text drawn"
    ((lines == 3)) || fail "the text lies in $lines bands of rows, not the three lines drawn"
    rm -f "$SHOT.txt"
  fi

  expect_exit_within "$CHECK_PID" 20
  ((EXIT_CODE == 0)) || fail "the program ended with exit code $EXIT_CODE: $(cat "$E2E_TMP/check.err")"
  grep -q '^done' "$E2E_TMP/check.out" || fail "the program did not end by itself: $(cat "$E2E_TMP/check.out")"

  # The tone on the sink's monitor: long enough, and at its pitch, from the mean distance between rising zero
  # crossings (those across a gap in the sound left out); the gaps of more than 10 ms are told.
  kill "$RECORDER_PID" 2>/dev/null
  wait "$RECORDER_PID" 2>/dev/null
  local loud span hz gaps
  read -r loud span hz gaps <<<"$(od -An -v -t d2 -w2 "$E2E_TMP/sound.raw" | awk -v tone="$TONE_HZ" '
    BEGIN { period = 44100 / tone }
    { s = $1 + 0
      if (s > 2000 || s < -2000) {
        if (last && NR - last > 441) gaps++
        loud++; if (!first) first = NR; last = NR
      }
      if (prev < 0 && s >= 0) {
        if (rise && NR - rise > period / 2 && NR - rise < period * 2) { sum += NR - rise; n++ }
        rise = NR
      }
      prev = s }
    END { printf "%d %d %d %d\n", loud, last - first, n ? 44100 * n / sum : 0, gaps }')"
  ((loud > 44100)) || fail "less than a second of the tone reached the sound server with $driver ($loud loud samples)"
  note "sound with $driver: the tone from first to last over" \
    "$(awk -v n="$span" 'BEGIN { printf "%.2f", n / 44100 }') s, at $hz Hz, with $gaps gaps of more than 10 ms"
  ((hz > TONE_HZ * 98 / 100 && hz < TONE_HZ * 102 / 100)) || fail "the tone is at $hz Hz, not $TONE_HZ Hz"
}

run_check wasapi look
run_check directsound
echo "PASS: the Windows check program under Wine: window, text, and sound through WASAPI and DirectSound"
