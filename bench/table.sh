# The table's rows and their verdicts, sourced by the benchmark scripts: every figure beside the floor's where there is
# one, their ratio with the run's own noise, the goal, and whether it was met. A goal missed by more than that noise is
# written to the file BENCH_MISSES names, so that make bench can end with a failure.

# The table's head.
table_head() {
  echo "| figure | pellimore | floor | pellimore ÷ floor | goal | verdict |"
  echo "|---|---|---|---|---|---|"
}

# verdict VALUE NOISE GOAL NAME: "met", "missed", or "missed by less than the noise" for VALUE against GOAL ("≤ 1.2",
# "≥ 43", or empty for none: then nothing). NOISE is the run's own spread of VALUE (half the range of its parts).
verdict() {
  [ -n "$3" ] || return 0
  local said
  said=$(awk -v v="$1" -v n="$2" -v goal="$3" 'BEGIN {
    split(goal, g, " "); limit = g[2] + 0
    if (v == "" || v == "-") { print "missed (no figure)"; exit 2 }
    over = g[1] == "≥" ? limit - v : v - limit
    if (over <= 0) { print "met"; exit 0 }
    if (over <= n) { printf "missed, within the run'\''s noise (± %s)\n", n; exit 0 }
    print "missed"; exit 2
  }')
  local code=$?
  echo "$said"
  if ((code != 0)) && [ -n "${BENCH_MISSES:-}" ]; then echo "$4: $1 against $3" >>"$BENCH_MISSES"; fi
}

# row TITLE GAME FLOOR RATIO NOISE GOAL [JUDGED]: one row of the table. GOAL applies to the ratio, with NOISE as its
# noise; or, where JUDGED is given, to that figure of the game's, with NOISE as its noise. RATIO is empty where there
# is no floor.
row() {
  local title=$1 game=$2 floor=$3 ratio=$4 noise=$5 goal=$6 judged=${7:-} shown=$4
  [ -n "$ratio" ] && [ -n "$noise" ] && [ -z "$judged" ] && shown="$ratio ± $noise"
  local said
  said=$(verdict "${judged:-$ratio}" "${noise:-0}" "$goal" "$title")
  echo "| $title | $game | $floor | $shown | $goal | $said |"
}

# The median of the numbers on standard input, one a line, and half their range, as "median noise".
median_noise() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (!NR) { print "- 0"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s\n", m, (v[NR] - v[1]) / 2 }'
}

# The processors this shell may run on, one a line.
allowed_cpus() {
  awk '/^Cpus_allowed_list/ { n = split($2, parts, ",")
    for (i = 1; i <= n; i++) { if (split(parts[i], r, "-") == 2) for (c = r[1]; c <= r[2]; c++) print c; else print r[1] } }' \
    /proc/self/status
}

# The CPU time of every thread of process $1 so far, in nanoseconds, as the kernel's scheduler counts it.
process_cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
