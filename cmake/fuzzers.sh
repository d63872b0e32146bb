#!/bin/bash
# The libFuzzer targets of a fuzz build: their seeds, and their runs, each for its own time on a processor of its
# own, at most LANES at once, the longest first, each lane running its share one after another; then a line for each
# with what it tried.
#   fuzzers.sh seeds FUZZ-BUILD                          the stored assets, the key seeds, games recorded by the
#                                                        soak's player (run from the tree's top)
#   fuzzers.sh run FUZZ-BUILD LANES SECONDS|NAME=SECONDS...
# One number gives every target that time; NAME=SECONDS words give each named target its own, and the others the
# first plain number among them (none: 30).
set -u
ACTION=${1:?seeds or run}
BUILD=${2:?fuzz build directory}
if [ "$ACTION" = seeds ]; then
  mkdir -p "$BUILD/seeds/dib_fuzz" "$BUILD/seeds/wave_fuzz" || exit 1
  cp src/assets/hero.dib src/assets/hero_big.dib src/assets/titel.dib "$BUILD/seeds/dib_fuzz/" || exit 1
  cp src/assets/*.wav "$BUILD/seeds/wave_fuzz/" || exit 1
  bash fuzz/keys_seeds.sh "$BUILD/seeds/keys_fuzz" || exit 1
  for s in 1 2 3; do
    "$BUILD/fuzz/keys_seed_recorder" "$BUILD/seeds/keys_fuzz/stages_$s" "$s" $((s * 3)) 2900 >/dev/null || exit 1
  done
  exit 0
fi
[ "$ACTION" = run ] || { echo "usage: fuzzers.sh seeds|run FUZZ-BUILD ..." >&2; exit 2; }
LANES=${3:?how many at once}
shift 3
cd "$BUILD" || exit 1

seconds_for() {
  local name=$1 word plain=30
  for word in "${TIMES[@]}"; do
    case $word in
      "$name"=*) echo "${word#*=}"; return ;;
      *=*) ;;
      *) plain=$word ;;
    esac
  done
  echo "$plain"
}
TIMES=("$@")

# The targets by time, longest first, each given to the lane with the least time so far.
plan=$(for f in fuzz/*_fuzz; do n=$(basename "$f"); echo "$(seconds_for "$n") $n"; done | sort -k1,1nr -k2 |
  awk -v lanes="$LANES" '{ best = 0; for (i = 1; i < lanes; i++) if (load[i] < load[best]) best = i
                           load[best] += $1; print best, $1, $2 }')

# A key fuzzer's input plays at most 32 ticks from its start: a header and fifty records hold more than that.
run_one() {
  local name=$1 secs=$2 len
  case $name in keys_fuzz) len=-max_len=104 ;; *) len=-max_len=30000 ;; esac
  mkdir -p "corpus/$name" "seeds/$name"
  "./fuzz/$name" "corpus/$name" "seeds/$name" -max_total_time="$secs" "$len" -artifact_prefix="$name-" \
    -print_final_stats=1 >"$name.log" 2>&1
}

pids=()
for lane in $(awk '{ print $1 }' <<<"$plan" | sort -u); do
  (
    status=0
    while read -r _ secs name; do run_one "$name" "$secs" || status=1; done < <(awk -v l="$lane" '$1 == l' <<<"$plan")
    exit $status
  ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

# Where more run at once than there are processors, the report says so.
at_once=$(awk '{ print $1 }' <<<"$plan" | sort -u | wc -l)
where="on a processor of its own"
((at_once > $(nproc))) && where="side by side with $((at_once - 1)) others on $(nproc) processor$( (($(nproc) > 1)) && echo s)"
while read -r _ secs name; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$name.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$name.log")
  if [ -n "$runs" ]; then
    echo "$name: $runs inputs in $secs s $where, $rate a second; corpus $(ls "corpus/$name" | wc -l)" \
      "inputs, the longest $(for c in "corpus/$name"/*; do wc -c <"$c"; done | sort -n | tail -1) bytes"
    grep -h '^keys_fuzz depth:' "$name.log" | sed 's/^/  /'
  else
    echo "$name: FAILED, its log ($BUILD/$name.log) but for the progress lines:"
    grep -v '^#[0-9]' "$name.log"
  fi
done < <(sort -k3 <<<"$plan")
exit $status
