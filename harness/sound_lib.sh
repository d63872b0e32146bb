# Helpers for the sound-server checks, sourced after lib.sh: a private session (runtime dir, home, D-Bus), PulseAudio
# or PipeWire with WirePlumber and pipewire-pulse, each with a null sink, and recordings of that sink's monitor.
# Every process started here is ended by its id when the script exits (lib.sh's cleanup).

SINK=pellimore_e2e
SERVER_PIDS=()

# A runtime dir and home of the script's own, so that no server of the machine's session is seen or disturbed.
sound_session() {
  export XDG_RUNTIME_DIR=$E2E_TMP/run HOME=$E2E_TMP/home
  # The pulse directory made here: pipewire-pulse fails when a client (pactl, waiting for it) makes it first.
  mkdir -p "$XDG_RUNTIME_DIR/pulse" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR/pulse"
  unset PULSE_SERVER PULSE_SINK PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR SDL_AUDIODRIVER
  # A session bus of our own: WirePlumber needs one, and without one libdbus would launch a bus for the X display
  # that outlives the script.
  local bus=$E2E_TMP/bus pid
  pid=$(dbus-daemon --session --fork --address="unix:path=$bus" --print-pid) || fail "no session bus"
  E2E_PIDS+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus
}

sink_ready() { pactl list short sinks 2>/dev/null | awk -v s="$SINK" '$2 == s { found = 1 } END { exit !found }'; }
pulse_answers() { pactl info >/dev/null 2>&1; }

# Starts server $1 (pulseaudio or pipewire) with the null sink as the default output; waits until it serves.
start_sound_server() {
  SERVER_KIND=$1
  SERVER_PIDS=()
  case "$1" in
    pulseaudio)
      # As root it warns and runs.
      pulseaudio -n --daemonize=no --exit-idle-time=-1 -L "module-null-sink sink_name=$SINK" \
        -L module-native-protocol-unix >>"$E2E_TMP/pulseaudio.log" 2>&1 &
      SERVER_PIDS+=($!)
      E2E_PIDS+=($!)
      ;;
    pipewire)
      pipewire >>"$E2E_TMP/pipewire.log" 2>&1 &
      SERVER_PIDS+=($!)
      E2E_PIDS+=($!)
      wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fail "pipewire did not start: $(cat "$E2E_TMP/pipewire.log")"
      wireplumber >>"$E2E_TMP/wireplumber.log" 2>&1 &
      SERVER_PIDS+=($!)
      E2E_PIDS+=($!)
      pipewire-pulse >>"$E2E_TMP/pipewire-pulse.log" 2>&1 &
      SERVER_PIDS+=($!)
      E2E_PIDS+=($!)
      wait_for 10 pulse_answers || fail "pipewire-pulse did not start: $(cat "$E2E_TMP/pipewire-pulse.log")"
      pactl load-module module-null-sink sink_name="$SINK" rate=44100 channels=2 >/dev/null ||
        fail "no null sink on pipewire"
      ;;
    *) fail "unknown sound server $1" ;;
  esac
  wait_for 10 sink_ready || fail "no sink $SINK from $1: $(cat "$E2E_TMP"/*.log)"
  # pipewire-pulse says "Not supported" while WirePlumber has not yet made its default-nodes store: ask again.
  wait_for 10 pactl set-default-sink "$SINK" || fail "cannot make $SINK the default"
  wait_for 10 default_is_ours || fail "$SINK is not the default sink"
}

default_is_ours() { [ "$(pactl get-default-sink 2>/dev/null)" = "$SINK" ]; }

# Kills the server started last, as a crash would, and waits for it to be gone.
stop_sound_server() {
  local p
  for p in "${SERVER_PIDS[@]}"; do kill -KILL "$p" 2>/dev/null; done
  for p in "${SERVER_PIDS[@]}"; do wait "$p" 2>/dev/null; done
  SERVER_PIDS=()
  rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0.lock"
}

# Records the sink's monitor into $1: raw signed 16-bit mono at 44.1 kHz, the stored waves' own rate.
record_sink() {
  parec -d "$SINK.monitor" --raw --format=s16le --rate=44100 --channels=1 --latency-msec=10 >"$1" \
    2>>"$E2E_TMP/parec.log" &
  RECORDER_PID=$!
  E2E_PIDS+=($!)
  wait_for 10 recording_started || fail "parec did not start: $(cat "$E2E_TMP/parec.log")"
}

recording_started() { pactl list short source-outputs 2>/dev/null | grep -q .; }

# Whether a stream of the application named $1 plays on the server.
sound_stream_named() { pactl list sink-inputs 2>/dev/null | grep -q "application.name = \"$1\""; }

# Steers at random, and starts the next level or game whenever there is one, until the recording ($1) holds every
# wave index given after it, heard after $2 ms of recording; gives up after 100 s.
play_until_heard() {
  local file=$1 after=$2 start=$EPOCHREALTIME last=$EPOCHREALTIME keys=(Left Up Right Down) missing
  shift 2
  while :; do
    press "${keys[RANDOM % 4]}"
    sleep 0.$((20 + RANDOM % 30))
    if (($(elapsed_ms "$last") > 1500)); then
      last=$EPOCHREALTIME
      press Return space
      missing=$(waves_missing "$file" "$after" "$@")
      [ -z "$missing" ] && return 0
      (($(elapsed_ms "$start") > 100000)) && fail "not heard in 100 s of play: wave $missing; heard: $(heard_in "$file")"
    fi
  done
}

heard_in() { "$HEARD" "$1" | tr '\n' ';'; }

# The wave indexes among $3... that recording $1 does not hold after $2 ms.
waves_missing() {
  local file=$1 after=$2 got
  shift 2
  got=$("$HEARD" "$file" | awk -v after="$after" '$(NF - 1) + 0 >= after { print $1 }' | sort -u)
  for w in "$@"; do grep -qx "$w" <<<"$got" || echo -n "$w "; done
}
