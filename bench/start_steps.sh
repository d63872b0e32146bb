#!/bin/bash
# Where the start's time goes, the game beside its floor: RUNS starts of each program taken in turns, each pinned to
# one processor (the X server and its window manager on another), every step stamped by bench/start_trace.so
# preloaded, and the peak memory at the first picture. Prints one markdown table of medians, milliseconds from the
# exec: a step's "end" is when its last call returned, "in" the time spent inside its calls.
# Usage: start_steps.sh [RUNS] PROGRAM... (each PROGRAM "name=command words"; the first is the one compared)
#   START_CPU (default 11) runs the programs, START_X_CPU (default 12) the X server and openbox, all at the niceness
#   START_NICE (default -15): on a machine shared with builds that go anywhere, the programs' processor is then
#   theirs whenever they want it, as an idle machine's would be.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
RUNS=${1:-10}
shift
CPU=${START_CPU:-11}
X_CPU=${START_X_CPU:-12}
NICE=${START_NICE:--15}
TRACE=${START_TRACE:-$ROOT/build/bench/bench/start_trace.so}
[ -f "$TRACE" ] || fail "build first: cmake -B build/bench -DPELLIMORE_BENCH=ON && cmake --build build/bench"
(($#)) || fail "usage: start_steps.sh [RUNS] name=command..."

taskset -p -c "$X_CPU" $$ >/dev/null
renice -n "$NICE" -p $$ >/dev/null
start_x 1024x768
taskset -p -c 0-10 $$ >/dev/null

pictured() { grep -q '^[0-9]* picture end' "$1" 2>/dev/null; }

# One start: $1 the log's name, the rest the command. Leaves the trace in $E2E_TMP/$1 with the exec stamped first.
start_once() {
  local log=$E2E_TMP/$1 pid
  shift
  rm -f "$log" "$log.trace"
  (
    echo "${EPOCHREALTIME/./} exec end" >"$log.exec"
    exec taskset -c "$CPU" env LD_PRELOAD="$TRACE" PELLIMORE_TRACE_LOG="$log.trace" "$@"
  ) >/dev/null 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid")
  wait_for 10 pictured "$log.trace" || fail "no picture from $* in $log"
  awk '/VmHWM/ { print "0 hwm " $2 }' "/proc/$pid/status" >"$log.hwm"
  kill -TERM "$pid"
  expect_exit_within "$pid" 3
  cat "$log.exec" "$log.trace" "$log.hwm" >"$log"
}

# A start's figures, one "step value" a line: each step's last end and time inside it, from the exec, in ms.
figures() {
  awk '
    $2 == "exec" { t0 = $1; next }
    $2 == "hwm" { printf "peak-MB %.1f\n", $3 / 1024; next }
    $3 == "begin" && $2 == "fontopen" && !("fontopen" in since) && ("fontlib" in end) { wait = $1 - end["fontlib"] }
    $3 == "begin" && $2 == "xreply" { replies++ }
    $3 == "begin" { if (!(($2) in depth) || depth[$2] == 0) since[$2] = $1; depth[$2]++; next }
    $3 == "end" {
      end[$2] = $1
      if (depth[$2] > 0 && --depth[$2] == 0) inside[$2] += $1 - since[$2]
    }
    END {
      for (s in end) printf "%s-end %.2f\n", s, (end[s] - t0) / 1000
      for (s in inside) printf "%s-in %.2f\n", s, inside[s] / 1000
      if (wait != "") printf "fontanswer-in %.2f\n", wait / 1000
      printf "xreply-count %d\n", replies
    }' "$1"
}

names=()
for program in "$@"; do names+=("${program%%=*}"); done
programs=("$@")
for ((i = 0; i < RUNS; i++)); do
  # Each round begins with the next program, so that each follows each of the others as often: a start after one
  # of the same program finds more of its libraries in the caches.
  for ((k = 0; k < $#; k++)); do
    program=${programs[(i + k) % $#]}
    name=${program%%=*}
    # shellcheck disable=SC2086
    start_once "$name.$i" ${program#*=}
    figures "$E2E_TMP/$name.$i" >"$E2E_TMP/$name.$i.fig"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
steps=$(cat "$E2E_TMP"/*.fig | awk '{ print $1 }' | sort -u)
header="| median of $RUNS, ms from the exec (program on processor $CPU) |"
rule="|---|"
for name in "${names[@]}"; do header+=" $name |"; rule+="---|"; done
header+=" ratio to ${names[1]:-} |"
rule+="---|"
echo "$header"
echo "$rule"
for step in $steps; do
  line="| $step |"
  values=()
  for name in "${names[@]}"; do
    v=$(cat "$E2E_TMP/$name".*.fig | awk -v s="$step" '$1 == s { print $2 }' | median)
    values+=("$v")
    line+=" ${v:--} |"
  done
  r=$(awk -v a="${values[0]}" -v b="${values[1]:-}" 'BEGIN { if (a != "" && b != "" && b > 0) printf "%.2f", a / b; else printf "-" }')
  echo "$line $r |"
done
# The runs themselves, for a closer look.
[ "${START_KEEP:-}" ] && find "$E2E_TMP" -maxdepth 1 -type f -name "*.[0-9]*" -exec cp {} "$START_KEEP"/ \;
exit 0
