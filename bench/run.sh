#!/bin/bash
# make bench and make bench-long: every figure in one table (bench/table.sh), each beside the floor's where there is
# one, each goal marked met or missed; then the goals missed by more than the run's own noise, and exit code 1 if
# there were any (2 if a measurement itself failed). The table is kept in BENCH-BUILD-DIR/table.md.
# Usage: run.sh BENCH-BUILD-DIR [short|long]
#   short (make bench): about three minutes of measuring on two processors; long (make bench-long): the long sound
#   runs, drop-outs with every core busy among them, and longer parts everywhere else (about half an hour).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/table.sh"
BUILD=${1:?the bench build directory}
MODE=${2:-short}
PELLIMORE=$BUILD/pellimore
BENCH=$BUILD/bench
BENCH_MISSES=$(mktemp)
export BENCH_MISSES
trap 'rm -f "$BENCH_MISSES"' EXIT

if [ "$MODE" = long ]; then
  PART_SECONDS=5 DESKTOP_SECONDS=6 DESKTOP_RUNS=3 MIN_TIME=
  SOUND=(LATENCY_SECONDS=60 DROPOUT_SECONDS=300 RUNS=10)
else
  PART_SECONDS=2 DESKTOP_SECONDS=3 DESKTOP_RUNS=1 MIN_TIME=0.1
  SOUND=(LATENCY_SECONDS=12 DROPOUT_SECONDS=0 RUNS=5 SOUND_SHORT=1)
fi

# The tick benchmark's rows: each layout's tick beside the floor's tick (bench/floor_frame.h) on SDL's dummy driver.
tick_rows() {
  "$BENCH/tick_bench" ${MIN_TIME:+--benchmark_min_time=$MIN_TIME} 2>/dev/null >"$BUILD/tick_bench.txt" || return 1
  awk '/^Medians/ { on = 1; next } on && $1 ~ /x/' "$BUILD/tick_bench.txt" |
    while read -r layout floor tick ratio noise heavy hratio _ present _; do
      row "tick in play, $layout, SDL's dummy driver: median tick (µs), with a hundred trail cells; the floor's tick" \
        "$tick, $heavy (presenting $present)" "$floor" "$ratio" "$noise" "≤ 3"
    done
}

# Every other Google Benchmark program's figures, without a floor or a goal.
other_rows() {
  local b
  for b in "$BENCH"/*_bench; do
    [ -x "$b" ] && [ "$(basename "$b")" != tick_bench ] || continue
    "$b" --benchmark_format=csv ${MIN_TIME:+--benchmark_min_time=$MIN_TIME} 2>/dev/null | awk -F, -v prog="$(basename "$b")" '
      NR == 1 { for (i = 1; i <= NF; i++) head[i] = $i; next }
      { gsub(/"/, ""); extra = ""; for (i = 11; i <= NF; i++) if ($i != "") extra = extra sprintf(", %s %s", head[i], $i)
        printf "| %s: %s | %s %s (cpu %s)%s | | | | |\n", prog, $1, $3, $5, $4, extra }' || return 1
  done
}

{
  table_head
  bash "$ROOT/bench/startup.sh" "$PELLIMORE" "$BENCH" || exit 2
  bash "$ROOT/bench/floor.sh" "$PELLIMORE" "$BENCH" "$PART_SECONDS" || exit 2
  FLOOR_LOAD=1 FLOOR_SETTINGS=window bash "$ROOT/bench/floor.sh" "$PELLIMORE" "$BENCH" "$PART_SECONDS" || exit 2
  env "${SOUND[@]}" bash "$ROOT/bench/sound_servers.sh" "$PELLIMORE" "$BENCH" || exit 2
  bash "$ROOT/bench/desktops.sh" "$PELLIMORE" "$DESKTOP_SECONDS" "$DESKTOP_RUNS" || exit 2
  tick_rows || exit 2
  other_rows || exit 2
} | tee "$BUILD/table.md"
status=${PIPESTATUS[0]}
echo "Measured on: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) of $(nproc --all) processors," \
  "$(. /etc/os-release; echo "$PRETTY_NAME")"
((status == 0)) || { echo "make bench: a measurement failed" >&2; exit "$status"; }
if [ -s "$BENCH_MISSES" ]; then
  echo "Goals missed by more than the run's own noise:" >&2
  sed 's/^/  /' "$BENCH_MISSES" >&2
  exit 1
fi
