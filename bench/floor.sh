#!/bin/bash
# The game beside its floor (floor.cpp), each on an Xvfb with openbox of its own of the same size: both in play at
# once in windows of the same size, each pinned to a processor of its own and the two swapped each part, their CPU
# time (every thread's) over the same wall time, in INTERVALS parts; the ticks of both from harness/frame_probe.so,
# which both load. Prints table rows.
# Usage: floor.sh [PELLIMORE] [BENCH-DIR] [SECONDS-PER-PART]
#   FLOOR_SETTINGS, where set, names the settings to run (default: all, as in SETTINGS below).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PELLIMORE=${1:-$ROOT/build/bench/pellimore}
BENCH=${2:-$ROOT/build/bench/bench}
PART_SECONDS=${3:-1.5}
INTERVALS=4
# harness/frame_probe.cpp, built beside the game.
PROBE=$(dirname "$PELLIMORE")/harness/frame_probe.so
source "$ROOT/bench/table.sh"

# Each setting: name, screen, the options of both programs, the goal of the CPU ratio, the row's title.
SETTINGS=(
  "window 1024x768 - ≤ 1.2 window 320 × 320 (factor 1)"
  "big 1024x768 -big ≤ 1.2 -big window 400 × 400 (factor 1)"
  "scale2 1024x768 --scale=2 ≤ 1.1 window at --scale=2, 640 × 640 (factor 2)"
  "scale3 1280x1024 --scale=3 ≤ 1.1 window at --scale=3, 960 × 960 (factor 3)"
  "full1080 1920x1080 -fullscreen ≤ 1.1 full screen 1920 × 1080 (factor 2)"
  "full4k 3840x2160 -fullscreen ≤ 1.1 full screen 3840 × 2160 (factor 5)"
)

# One screen size in a process of its own, with X servers of its own: for each setting named in the arguments that
# uses it, a line "name game-ns floor-ns wall-us ..." (one triple per part), the ticks' figures of both
# ("p99 p99-first-half p99-second-half" each) and both peak resident sets (kB). With FLOOR_LOAD set, a busy loop
# at the lowest priority runs on each of the two processors meanwhile.
if [ "${FLOOR_SCREEN:-}" ]; then
  source "$ROOT/harness/lib.sh"
  mapfile -t CPUS < <(allowed_cpus)
  A=${CPUS[0]} B=${CPUS[1]:-${CPUS[0]}}
  start_x "$FLOOR_SCREEN"
  FLOOR_DISPLAY=$DISPLAY
  rm -f "$E2E_TMP/displayfd"
  start_x "$FLOOR_SCREEN"
  GAME_DISPLAY=$DISPLAY
  # Each program on a processor of its own; the X servers go where the scheduler puts them, as on a desktop.
  pin() {
    local cpu=$1 pid
    shift
    for pid in "$@"; do taskset -a -p -c "$cpu" "$pid" >/dev/null; done
  }
  for name in "$@"; do
    for s in "${SETTINGS[@]}"; do
      read -r sname _ options _ _ _ <<<"$s"
      [ "$sname" = "$name" ] || continue
      [ "$options" = - ] && options=
      DISPLAY=$FLOOR_DISPLAY
      PELLIMORE="$BENCH/floor" LD_PRELOAD=$PROBE PELLIMORE_PROBE_LOG=$E2E_TMP/floor.$name start_game $options
      floor_pid=$GAME_PID
      DISPLAY=$GAME_DISPLAY
      LD_PRELOAD=$PROBE PELLIMORE_PROBE_LOG=$E2E_TMP/game.$name start_game -slow $options
      pin "$A" "$GAME_PID"
      pin "$B" "$floor_pid"
      press space
      busy=()
      if [ "${FLOOR_LOAD:-}" ]; then
        for c in "$A" "$B"; do
          taskset -c "$c" nice -n 19 bash -c 'while :; do :; done' &
          busy+=($!)
          E2E_PIDS+=($!)
        done
      fi
      sleep 1
      line="$name"
      from=${EPOCHREALTIME/./}
      for ((i = 0; i < INTERVALS; i++)); do
        # The two processors swapped each part, so that neither program keeps the better one.
        if ((i % 2)); then
          pin "$B" "$GAME_PID"
          pin "$A" "$floor_pid"
        else
          pin "$A" "$GAME_PID"
          pin "$B" "$floor_pid"
        fi
        g0=$(process_cpu_ns "$GAME_PID") f0=$(process_cpu_ns "$floor_pid") t0=${EPOCHREALTIME/./}
        sleep "$PART_SECONDS"
        g1=$(process_cpu_ns "$GAME_PID") f1=$(process_cpu_ns "$floor_pid") t1=${EPOCHREALTIME/./}
        line+=" $((g1 - g0)) $((f1 - f0)) $((t1 - t0))"
        ((i == INTERVALS / 2 - 1)) && half=$t1
      done
      to=${EPOCHREALTIME/./}
      for p in "${busy[@]}"; do kill "$p"; wait "$p" 2>/dev/null; done
      for who in game floor; do
        for span in "$from $to" "$from $half" "$half $to"; do
          read -r _ _ _ p99 _ _ < <(bash "$ROOT/bench/pacing_stats.sh" "$E2E_TMP/$who.$name" $span)
          line+=" $p99"
        done
      done
      line+=" $(awk '/VmHWM/ { print $2 }' "/proc/$GAME_PID/status") $(awk '/VmHWM/ { print $2 }' "/proc/$floor_pid/status")"
      press Escape
      expect_exit_within "$GAME_PID" 5
      kill -TERM "$floor_pid"
      expect_exit_within "$floor_pid" 5
      echo "$line"
    done
  done
  exit 0
fi

[ -x "$PELLIMORE" ] && [ -f "$PROBE" ] && [ -x "$BENCH/floor" ] ||
  { echo "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench" >&2; exit 1; }

# Runs the settings named in the arguments, each screen once; prints their lines.
run() {
  local screen names s sname sscreen
  for screen in $(for s in "${SETTINGS[@]}"; do read -r _ sscreen _ <<<"$s"; echo "$sscreen"; done | awk '!seen[$0]++'); do
    names=()
    for s in "${SETTINGS[@]}"; do
      read -r sname sscreen _ <<<"$s"
      [ "$sscreen" = "$screen" ] && [[ " $* " == *" $sname "* ]] && names+=("$sname")
    done
    ((${#names[@]})) || continue
    FLOOR_SCREEN=$screen bash "$0" "$PELLIMORE" "$BENCH" "$PART_SECONDS" "${names[@]}" || exit 1
  done
}

# The CPU row of a setting's line ($1: title, $2: goal, the rest: the line).
cpu_row() {
  local title=$1 goal=$2
  shift 2
  local parts=("${@:2:$((3 * INTERVALS))}")
  local game floor ratio
  game=$(for ((i = 0; i < INTERVALS; i++)); do echo "${parts[3 * i]} ${parts[3 * i + 2]}"; done |
    awk '{ print $1 / 10 / $2 }' | median_noise)
  floor=$(for ((i = 0; i < INTERVALS; i++)); do echo "${parts[3 * i + 1]} ${parts[3 * i + 2]}"; done |
    awk '{ print $1 / 10 / $2 }' | median_noise)
  ratio=$(for ((i = 0; i < INTERVALS; i++)); do echo "${parts[3 * i]} ${parts[3 * i + 1]}"; done |
    awk '{ print ($2 > 0 ? $1 / $2 : "inf") }' | median_noise)
  read -r g _ <<<"$game"
  read -r f _ <<<"$floor"
  read -r r n <<<"$ratio"
  row "$title: CPU in play (% of one core, all threads), median of $INTERVALS parts of ${PART_SECONDS} s" \
    "$(printf '%.2f' "$g")" "$(printf '%.2f' "$f")" "$(printf '%.2f' "$r")" "$(printf '%.2f' "$n")" "$goal"
}

selected=${FLOOR_SETTINGS:-$(for s in "${SETTINGS[@]}"; do read -r n _ <<<"$s"; echo "$n"; done)}
lines=$(run $selected) || exit 1
loaded=${FLOOR_LOAD:+, a busy loop on each of the two processors}
for s in "${SETTINGS[@]}"; do
  read -r name _ _ op limit title <<<"$s"
  line=$(grep "^$name " <<<"$lines") || continue
  read -r -a v <<<"$line"
  k=$((1 + 3 * INTERVALS))
  # shellcheck disable=SC2086
  [ -z "$loaded" ] && cpu_row "$title" "$op $limit" $line
  if [ "$name" = window ]; then
    gp99=${v[k]} fp99=${v[k + 3]}
    # The noise: the ratios of the two halves of the play, half their difference.
    rn=$(awk -v g1="${v[k + 1]}" -v g2="${v[k + 2]}" -v f1="${v[k + 4]}" -v f2="${v[k + 5]}" \
      'BEGIN { d = g1 / f1 - g2 / f2; printf "%.2f", (d < 0 ? -d : d) / 2 }')
    row "pacing: inter-tick p99 (ms) in the $title$loaded" "$gp99" "$fp99" \
      "$(awk -v a="$gp99" -v b="$fp99" 'BEGIN { printf "%.2f", a / b }')" "$rn" "≤ 1.05"
    [ -z "$loaded" ] &&
      row "memory: peak resident set after play (VmHWM, MB)" "$((v[k + 6] / 1024))" "$((v[k + 7] / 1024))" \
        "$(awk -v a="${v[k + 6]}" -v b="${v[k + 7]}" 'BEGIN { printf "%.2f", a / b }')" 0 "≤ 40" "$((v[k + 6] / 1024))"
  fi
done
