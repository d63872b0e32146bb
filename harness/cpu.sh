# The processor's time in the real-window checks: exit limits that forgive waiting for it, the game's share of it.
# Sourced by lib.sh; both read the kernel's scheduler counts of the process (/proc/PID/schedstat).

# Waits for process $1 to end within $2 seconds (times E2E_TIME_SCALE) of the machine's own time; sets EXIT_CODE
# and EXIT_MS. Fails if it does not end. On a busy machine a process waits for the processor: the time the process
# itself spent ready to run but waiting (the kernel's run-queue counts for its threads, each of which the exit may
# wait for, those that ended since kept at their last count), or where that count is missing the time this loop's
# own wake-ups came late beyond their 10 ms naps (and 5 ms for starting them), extends the limit, to at most ten
# times the limit. Time spent blocked, as on a sound server that holds up the exit, does not.
expect_exit_within() {
  local pid=$1 limit_ms=$(($2 * 1000 * E2E_TIME_SCALE)) start=$EPOCHREALTIME late_ms=0 lap lap_ms state
  local queued queued_ms=0 excused task tid counted=
  # Each thread's run-queue count at the start (a thread started later counts from 0), and its latest.
  local -A queued0=() queued_now=()
  hold_beside
  for task in /proc/"$pid"/task/*/schedstat; do
    tid=${task%/schedstat} tid=${tid##*/}
    read -r _ queued _ 2>/dev/null <"$task" && queued0[$tid]=$queued counted=1
  done
  while kill -0 "$pid" 2>/dev/null; do
    state=
    read -r _ _ state _ 2>/dev/null <"/proc/$pid/stat"
    [ "$state" = Z ] && break
    if [ -n "$counted" ]; then
      for task in /proc/"$pid"/task/*/schedstat; do
        tid=${task%/schedstat} tid=${tid##*/}
        read -r _ queued _ 2>/dev/null <"$task" && queued_now[$tid]=$queued
      done
      queued=0
      for tid in "${!queued_now[@]}"; do queued=$((queued + queued_now[$tid] - ${queued0[$tid]:-0})); done
      queued_ms=$((queued / 1000000))
    fi
    excused=$((queued_ms > late_ms ? queued_ms : late_ms))
    ((excused > 9 * limit_ms)) && excused=$((9 * limit_ms))
    if (($(elapsed_ms "$start") > limit_ms + excused)); then
      # Where each thread is, for what held the exit up when it was not the processor.
      local threads=
      for task in /proc/"$pid"/task/*; do
        threads+=" $(cat "$task/comm" 2>/dev/null) ($(cut -d' ' -f3 "$task/stat" 2>/dev/null)"
        threads+=" in $(cat "$task/wchan" 2>/dev/null));"
      done
      fail "process $pid still running after $(($(elapsed_ms "$start") / 1000)).$(($(elapsed_ms "$start") % 1000 / 100)) s" \
        "($((limit_ms / 1000)) s allowed, plus $excused ms waiting for the processor:" \
        "$queued_ms ms the process itself, $late_ms ms this check); its threads:$threads"
    fi
    lap=$EPOCHREALTIME
    sleep 0.01
    lap_ms=$(elapsed_ms "$lap")
    ((lap_ms > 15)) && late_ms=$((late_ms + lap_ms - 15))
  done
  wait "$pid"
  EXIT_CODE=$?
  EXIT_MS=$(elapsed_ms "$start")
  release_beside
}

# The share of one core (per cent, one decimal) that the game, GAME_PID, takes over $1 seconds: its CPU time over the
# wall time, as the kernel counts it.
cpu_share() {
  local c0 c1 t0 t1
  hold_beside
  read -r c0 _ <"/proc/$GAME_PID/schedstat"
  t0=$EPOCHREALTIME
  sleep "$1"
  read -r c1 _ <"/proc/$GAME_PID/schedstat"
  t1=$EPOCHREALTIME
  release_beside
  awk -v c=$((c1 - c0)) -v w=$((${t1/./} - ${t0/./})) 'BEGIN { printf "%.1f", c / 10 / w }'
}
