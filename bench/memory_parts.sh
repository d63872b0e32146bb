#!/bin/bash
# What the resident memory is made of, the game beside its floor, after SECONDS of play under Xvfb with openbox: the
# peak (VmHWM), /proc/PID/smaps_rollup's parts, the threads, and the resident kB of each mapping summed by what it
# maps (a library, the heap, the anonymous mappings: thread stacks, surfaces, large allocations). Prints markdown.
# Usage: memory_parts.sh [SECONDS] PROGRAM... (each PROGRAM "name=command words")
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/harness/lib.sh"
SECONDS_OF_PLAY=${1:-10}
shift
(($#)) || fail "usage: memory_parts.sh [SECONDS] name=command..."

start_x 1024x768

# The resident kB of each kind of mapping: the file's name (a library's without its version), [heap], [stack],
# or "anonymous"; and the process's totals.
parts() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "anonymous"; sub(/.*\//, "", name); sub(/\.so.*/, ".so", name); next }
    /^Rss:/ { rss[name] += $2 }
    END { for (n in rss) if (rss[n] > 0) print n, rss[n] }' "/proc/$1/smaps"
}

names=()
for program in "$@"; do
  name=${program%%=*}
  names+=("$name")
  # shellcheck disable=SC2086
  ${program#*=} >/dev/null 2>"$E2E_TMP/$name.err" &
  pid=$!
  E2E_PIDS+=("$pid")
  sleep 1
  # Into play, as a player starts it (the floor ignores the key).
  xdotool key --delay 5 space 2>/dev/null
  sleep "$SECONDS_OF_PLAY"
  awk '/^(VmHWM|VmRSS|RssAnon|RssFile|RssShmem|Threads):/ { print $1, $2 }' "/proc/$pid/status" >"$E2E_TMP/$name.status"
  awk 'NR > 1 { print $1, $2 }' "/proc/$pid/smaps_rollup" >"$E2E_TMP/$name.rollup"
  parts "$pid" >"$E2E_TMP/$name.parts"
  kill -TERM "$pid"
  expect_exit_within "$pid" 3
done

table() {
  local title=$1 suffix=$2 keys
  keys=$(cat "${@:3}" | awk '{ print $1 }' | awk '!seen[$0]++')
  local header="| $title |" rule="|---|" name
  for name in "${names[@]}"; do header+=" $name |"; rule+="---:|"; done
  echo "$header"
  echo "$rule"
  for k in $keys; do
    local line="| $k |"
    for name in "${names[@]}"; do
      line+=" $(awk -v k="$k" '$1 == k { v = $2 } END { print v == "" ? "-" : v }' "$E2E_TMP/$name.$suffix") |"
    done
    echo "$line"
  done
  echo
}
table "after ${SECONDS_OF_PLAY} s, /proc/PID/status (kB; threads)" status "$E2E_TMP"/*.status
table "smaps_rollup (kB)" rollup "$E2E_TMP"/*.rollup
# The mappings, largest first in the first program.
sort -k2,2nr -o "$E2E_TMP/${names[0]}.parts" "$E2E_TMP/${names[0]}.parts"
table "resident kB by mapping" parts "$E2E_TMP/${names[0]}.parts" "$E2E_TMP"/*.parts
