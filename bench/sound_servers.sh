#!/bin/bash
# The game's sound through real servers, each started here with a null sink whose monitor is recorded: start-up
# (exec to the first presented picture) with PulseAudio and PipeWire; play to the first sample at the sink for
# PulseAudio and SDL's pipewire driver, beside a plain SDL player of the same format and buffer (the floor), and for
# pipewire-pulse; drop-outs with every core busy. Prints table rows (bench/table.sh).
# Usage: sound_servers.sh [PELLIMORE] [BENCH-DIR]
#   LATENCY_SECONDS (default 60) of plays for each latency figure, DROPOUT_SECONDS (default 300) with the cores busy
#   (0: no drop-out run), RUNS (default 10) starts for each start-up figure; with SOUND_SHORT set the pipewire-pulse
#   row, which is not the way the game takes where PipeWire runs, is left out.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
source "$ROOT/harness/sound_lib.sh"
source "$ROOT/bench/table.sh"
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
BENCH=${2:-$ROOT/build/bench/bench}
# harness/frame_probe.cpp, built beside the game.
PROBE=$(dirname "$PELLIMORE")/harness/frame_probe.so
LATENCY_SECONDS=${LATENCY_SECONDS:-60}
DROPOUT_SECONDS=${DROPOUT_SECONDS:-300}
RUNS=${RUNS:-10}
[ -x "$PELLIMORE" ] && [ -f "$PROBE" ] && [ -x "$BENCH/sound_latency" ] ||
  fail "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench"

first_drawn() { awk '$2 == 1 { print $1; exit }' "$1" 2>/dev/null | grep -q .; }

# Ten starts of the game; prints the row named $1. The rest are variables for the game's environment.
startup() {
  local title=$1 i log pid
  shift
  : >"$E2E_TMP/times"
  for ((i = 0; i < RUNS; i++)); do
    log=$E2E_TMP/frames.$i
    rm -f "$log" "$log.exec"
    (
      echo "${EPOCHREALTIME/./}" >"$log.exec"
      exec env "$@" LD_PRELOAD="$PROBE" PELLIMORE_PROBE_LOG="$log" "$PELLIMORE" -slow
    ) >/dev/null 2>&1 &
    pid=$!
    E2E_PIDS+=("$pid")
    wait_for 20 first_drawn "$log" || fail "no picture from the game in run $i"
    echo $(($(awk '$2 == 1 { print $1; exit }' "$log") - $(cat "$log.exec"))) >>"$E2E_TMP/times"
    kill -TERM "$pid"
    # Not timed: with nobody listening to a PulseAudio null sink, SDL's last close waits for it to drain.
    expect_exit_within "$pid" 10
  done
  local median noise max
  read -r median noise max < <(sort -n "$E2E_TMP/times" | awk '{ t[NR] = $1 / 1000 } END {
    printf "%.0f %.0f %.0f\n", t[int((NR + 1) / 2)], (t[int((3 * NR + 3) / 4)] - t[int((NR + 3) / 4)]) / 2, t[NR] }')
  row "start-up, $title: exec to the first presented picture, median / max of $RUNS (ms)" "$median / $max" "" "" \
    "$noise" "≤ 100" "$median"
}

# Plays for $2 seconds through driver $3 (the game's device, or the plain reference player with $4 = reference);
# prints "p50 p99 max dropouts at-losses not-found worst buffer plays noise", the noise being half the difference of
# the p99 of the first and the second half of the plays.
latency() {
  local out
  out=$(SDL_AUDIODRIVER=$3 "$BENCH/sound_latency" "$SINK" "$2" "${4:-game}" 2>>"$E2E_TMP/latency.log") ||
    fail "sound_latency failed: $(cat "$E2E_TMP/latency.log")"
  awk '{
    for (i = 1; i < NF; i += 2) v[$i] = $(i + 1)
    d = v["p99_first_ms"] - v["p99_second_ms"]; if (d < 0) d = -d
    print v["latency_p50_ms"], v["p99_ms"], v["max_ms"], v["dropouts"], v["at_losses"], v["plays"] - v["found"],
      v["worst"], v["buffer"], v["plays"], d / 2 }' <<<"$out"
}

# The row of the game's latency through $3 for $2 seconds, titled $1, with goal $4, beside the plain player's when $5
# is set.
latency_row() {
  local g f=""
  g=($(latency "$1" "$2" "$3"))
  [ -n "${5:-}" ] && f=($(latency "$1" "$2" "$3" reference))
  local shown="${g[0]} / ${g[1]} / ${g[2]}, ${g[3]} drop-outs (${g[4]}), ${g[5]} not found, worst ${g[6]}"
  local floor="" ratio=""
  if [ -n "${5:-}" ]; then
    floor="${f[0]} / ${f[1]} / ${f[2]}, ${f[3]} drop-outs (${f[4]}), ${f[5]} not found, worst ${f[6]}"
    ratio=$(awk -v a="${g[1]}" -v b="${f[1]}" 'BEGIN { printf "%.2f", a / b }')
  fi
  local title="play to the first sample at the sink, $1: p50 / p99 / max of ${g[8]} plays (ms), drop-outs"
  title+=" (at recorder losses), ${g[7]}-frame buffer; ratio of the p99"
  row "$title" \
    "$shown" "$floor" "$ratio" "${g[9]}" "$4" "${g[1]}"
}

# The recorder alone for $2 seconds: the stretches of the monitor it lost, with nothing playing.
recorder_alone() {
  local out
  out=$("$BENCH/sound_latency" "$SINK" "$2" silent 2>>"$E2E_TMP/latency.log") ||
    fail "sound_latency failed: $(cat "$E2E_TMP/latency.log")"
  row "the recorder alone, $1: stretches of the monitor lost in $2 s" \
    "$(awk '{ for (i = 1; i < NF; i += 2) v[$i] = $(i + 1); print v["recorder_losses"] }' <<<"$out")" "" "" "" ""
}

# With a busy loop on every core, at the lowest priority: the game, a plain SDL player of the same buffer, and the
# recorder alone, one after the other under the same load, DROPOUT_SECONDS each.
dropouts() {
  local busy=() i
  for ((i = 0; i < $(nproc); i++)); do
    nice -n 19 bash -c 'while :; do :; done' &
    busy+=($!)
    E2E_PIDS+=($!)
  done
  local g f
  g=($(latency "$1" "$DROPOUT_SECONDS" "$2"))
  f=($(latency "$1" "$DROPOUT_SECONDS" "$2" reference))
  row "drop-outs, $1, every core busy for ${DROPOUT_SECONDS} s: plays not heard as the wave (at recorder losses)" \
    "${g[3]} (${g[4]}) of ${g[8]}" "${f[3]} (${f[4]}) of ${f[8]}" "" 0 "≤ 0" "${g[3]}"
  recorder_alone "$1, every core busy" "$DROPOUT_SECONDS"
  for i in "${busy[@]}"; do kill "$i"; done
  for i in "${busy[@]}"; do wait "$i" 2>/dev/null; done
}

start_x 1024x768
sound_session

start_sound_server pulseaudio
# A desktop's sink always runs; a null sink runs while its monitor is recorded.
record_sink /dev/null
startup "PulseAudio $(pulseaudio --version 2>/dev/null | awk '{ print $2 }' | cut -d. -f1)"
latency_row "PulseAudio" "$LATENCY_SECONDS" pulseaudio "≤ 15" floor
((DROPOUT_SECONDS > 0)) && dropouts "PulseAudio" pulseaudio
stop_sound_server

start_sound_server pipewire
record_sink /dev/null
startup "PipeWire $(pipewire --version 2>/dev/null | awk '/Linked with/ { print $NF }') (the driver the game chooses)"
[ -z "${SOUND_SHORT:-}" ] && latency_row "pipewire-pulse (SDL's pulseaudio driver)" "$LATENCY_SECONDS" pulseaudio "≤ 20"
latency_row "PipeWire (SDL's pipewire driver)" "$LATENCY_SECONDS" pipewire "≤ 20" floor
((DROPOUT_SECONDS > 0)) && dropouts "PipeWire (SDL's pipewire driver)" pipewire
stop_sound_server
