#!/bin/bash
# The game's sound through real servers, each started here with a null sink whose monitor is recorded: start-up
# (exec to the first presented picture) with no server, PulseAudio and PipeWire; play to the first sample at the
# sink for PulseAudio, pipewire-pulse and SDL's pipewire driver; drop-outs with every core busy. Prints markdown
# table rows. Usage: sound_servers.sh [PELLIMORE] [BENCH-DIR]
#   LATENCY_SECONDS (default 60) of plays for each latency figure, DROPOUT_SECONDS (default 300) with the cores busy
#   (0: no drop-out run).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
source "$ROOT/harness/sound_lib.sh"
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
  sort -n "$E2E_TMP/times" | awk -v runs="$RUNS" -v title="$title" '
    { t[NR] = $1 / 1000 }
    END { printf "| start-up, %s: exec to the first presented picture, median / max of %d (ms) | %.0f / %.0f | | ≤ 100 |\n",
          title, runs, t[int((NR + 1) / 2)], t[NR] }'
}

# Plays for $2 seconds through driver $3 (the game's device, or the plain reference player with $5 = reference);
# prints the row named $1 with goal $4. Drop-outs that overlap a loss of the recorder's own are the rig's.
latency() {
  local out
  out=$(SDL_AUDIODRIVER=$3 "$BENCH/sound_latency" "$SINK" "$2" "${5:-game}" 2>>"$E2E_TMP/latency.log") ||
    fail "sound_latency failed: $(cat "$E2E_TMP/latency.log")"
  awk -v title="$1" -v goal="$4" '{
    for (i = 1; i < NF; i += 2) v[$i] = $(i + 1)
    printf "| play to the first sample at the sink, %s: p50 / p99 / max of %d plays (ms), drop-outs (at recorder losses), worst match, buffer | %s / %s / %s, %s drop-outs (%s), %d not found, %s, %s frames | | %s |\n",
      title, v["plays"], v["latency_p50_ms"], v["p99_ms"], v["max_ms"], v["dropouts"], v["at_losses"], v["plays"] - v["found"], v["worst"], v["buffer"], goal }' <<<"$out"
}

# The recorder alone for $2 seconds: the stretches of the monitor it lost, with nothing playing.
recorder_alone() {
  local out
  out=$("$BENCH/sound_latency" "$SINK" "$2" silent 2>>"$E2E_TMP/latency.log") ||
    fail "sound_latency failed: $(cat "$E2E_TMP/latency.log")"
  awk -v title="$1" -v s="$2" '{
    for (i = 1; i < NF; i += 2) v[$i] = $(i + 1)
    printf "| the recorder alone, %s: stretches of the monitor lost in %d s | %s | | |\n", title, s, v["recorder_losses"] }' <<<"$out"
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
  latency "$1, every core busy for ${DROPOUT_SECONDS} s" "$DROPOUT_SECONDS" "$2" "no drop-out"
  latency "$1, a plain SDL player, every core busy for ${DROPOUT_SECONDS} s" "$DROPOUT_SECONDS" "$2" "" reference
  recorder_alone "$1, every core busy" "$DROPOUT_SECONDS"
  for i in "${busy[@]}"; do kill "$i"; done
  for i in "${busy[@]}"; do wait "$i" 2>/dev/null; done
}

start_x 1024x768
sound_session
startup "no sound server"

start_sound_server pulseaudio
# A desktop's sink always runs; a null sink runs while its monitor is recorded.
record_sink /dev/null
startup "PulseAudio 16"
latency "PulseAudio" "$LATENCY_SECONDS" pulseaudio "p99 ≤ 15"
((DROPOUT_SECONDS > 0)) && dropouts "PulseAudio" pulseaudio
stop_sound_server

start_sound_server pipewire
record_sink /dev/null
startup "PipeWire 0.3.65 (the driver the game chooses)"
latency "pipewire-pulse (SDL's pulseaudio driver)" "$LATENCY_SECONDS" pulseaudio "p99 ≤ 20"
latency "PipeWire (SDL's pipewire driver)" "$LATENCY_SECONDS" pipewire "p99 ≤ 20"
((DROPOUT_SECONDS > 0)) && dropouts "PipeWire (SDL's pipewire driver)" pipewire
stop_sound_server
