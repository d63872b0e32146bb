# The entry of the real-window helpers: the case's private environment and the end of every process it started.
# The end-to-end cases (tests/e2e/) and the benchmarks (bench/) source this one file, which sources the helpers of
# each concern beside it; every process started through them is ended by its id when the script exits.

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

# The work make test runs beside the suite (E2E_BESIDE_PID, its process group, which cmake/beside.sh start makes and
# keeps for as long as the suite runs; E2E_BESIDE_DIR, where the holds are kept), held still while a check measures
# how promptly or how often something happens: idle work though it is, a link beside an exit held it up by a second
# on two processors. One signal to the group reaches every process of that work at once and no other. Each case
# holding it leaves a file named by its process; the last to let go starts the work again. Nested holds of one case
# count once.
E2E_BESIDE_HOLDS=0
beside_signal() {
  # A group whose work has ended is left with its leader alone (beside.sh start), or with none.
  kill -"$1" -- "-$E2E_BESIDE_PID" 2>/dev/null
  return 0
}
hold_beside() {
  [ -n "${E2E_BESIDE_PID:-}" ] && [ -n "${E2E_BESIDE_DIR:-}" ] || return 0
  E2E_BESIDE_HOLDS=$((E2E_BESIDE_HOLDS + 1))
  ((E2E_BESIDE_HOLDS == 1)) || return 0
  mkdir -p "$E2E_BESIDE_DIR"
  kill -0 -- "-$E2E_BESIDE_PID" 2>/dev/null ||
    echo "the work beside the tests (E2E_BESIDE_PID=$E2E_BESIDE_PID) is no process group: it is not held" >&2
  { flock 9; touch "$E2E_BESIDE_DIR/hold.$$"; beside_signal STOP; } 9>"$E2E_BESIDE_DIR/lock"
}
release_beside() {
  ((E2E_BESIDE_HOLDS > 0)) || return 0
  E2E_BESIDE_HOLDS=$((E2E_BESIDE_HOLDS - 1))
  ((E2E_BESIDE_HOLDS == 0)) || return 0
  local f
  {
    flock 9
    rm -f "$E2E_BESIDE_DIR/hold.$$"
    # The holds of cases that ended without letting go (a case killed at its limit) hold nothing.
    for f in "$E2E_BESIDE_DIR"/hold.*; do [ -e "$f" ] && ! kill -0 "${f##*.}" 2>/dev/null && rm -f "$f"; done
    compgen -G "$E2E_BESIDE_DIR/hold.*" >/dev/null || beside_signal CONT
  } 9>"$E2E_BESIDE_DIR/lock"
  return 0
}

# How long a process of the case may take to end when asked, before it is killed and the case fails for it.
E2E_END_SECONDS=${E2E_END_SECONDS:-10}

# Whether process $1 is still one this case started: its parent is this script, or its environment names the case's
# own directory (a process that daemonized, or one started through a helper). The id of one that ended early (a
# server killed mid-case, a recorder stopped) may since be another's: of a case beside this one, of a compiler.
started_here() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ] || return 0
  read -r _ stat _ <<<"$stat"
  [ "$stat" = $$ ] && return 0
  tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qF "=$E2E_TMP/"
}

# Whether process $1 has ended (a child of the script's that has ended but not been waited for has).
process_ended() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

# Ends every process started here, newest first, each gone before the next is asked: a game still ending when its
# X server went away would end on the lost display instead. One that does not end within E2E_END_SECONDS of being
# asked is named, killed, and fails the case: a hang said as one, not a case that runs on until its limit.
end_all() {
  local i pid what limit_ms=$((E2E_END_SECONDS * 1000 * E2E_TIME_SCALE)) start status=0
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[i]}
    started_here "$pid" || continue
    what=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)
    kill "$pid" 2>/dev/null
    start=$EPOCHREALTIME
    while ! process_ended "$pid"; do
      if (($(elapsed_ms "$start") > limit_ms)); then
        echo "FAIL: process $pid (${what% }) did not end within $((limit_ms / 1000)) s of SIGTERM; killed:" \
          "$(process_report "$pid")" >&2
        kill -KILL "$pid" 2>/dev/null
        status=1
        break
      fi
      sleep 0.02
    done
    wait "$pid" 2>/dev/null
  done
  E2E_PIDS=()
  return $status
}

# What process $1 and its threads were doing, for a failure's message: each thread's name, state and kernel wait.
process_report() {
  local task name state wchan
  for task in /proc/"$1"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    state=$(cat "$task/stat" 2>/dev/null)
    state=${state##*) }
    wchan=$(cat "$task/wchan" 2>/dev/null)
    printf '%s' "${task##*/} $name ${state%% *} ${wchan:-?}; "
  done
}

# Ends what the case started and fails on anything the sanitizers reported; a case may call it before saying it
# passed, and the exit does it anyway.
e2e_finish() {
  local status=0
  end_all || status=1
  check_sanitizer_reports || status=1
  return $status
}

e2e_cleanup() {
  local status=$?
  ((E2E_BESIDE_HOLDS > 0)) && E2E_BESIDE_HOLDS=1 && release_beside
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

# Seconds with three decimals for a number of milliseconds.
ms_to_s() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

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

# Fails if the game's standard error tells of an abort or a failed assertion.
expect_clean_end() {
  ! grep -E 'Assertion|Aborted|core dumped|AddressSanitizer' "$E2E_TMP/game.err" ||
    fail "the game did not end cleanly: $(grep -v '^ALSA' "$E2E_TMP/game.err")"
}

# Whether the SDL 2 the game loads ($PELLIMORE) is sdl2-compat, SDL 3 underneath: its file says 2.32.50 or later
# (libSDL2-2.0.so.0.3200.54; SDL 2's own releases stop below 2.32.50).
sdl3_underneath() {
  local lib
  lib=$(ldd "$PELLIMORE" 2>/dev/null | awk '/libSDL2-2\.0\.so/ { print $3; exit }')
  [ -n "$lib" ] && lib=$(readlink -f "$lib") || return 1
  [[ "$lib" =~ \.so\.0\.([0-9]+)00\.([0-9]+)$ ]] || return 1
  ((BASH_REMATCH[1] > 32 || (BASH_REMATCH[1] == 32 && BASH_REMATCH[2] >= 50)))
}

# The helpers of each concern. They only define functions, which call one another when they run, so the order
# they are sourced in does not matter.
E2E_HARNESS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$E2E_HARNESS/x11.sh"
source "$E2E_HARNESS/wayland.sh"
source "$E2E_HARNESS/pixels.sh"
source "$E2E_HARNESS/cpu.sh"
