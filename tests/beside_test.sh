#!/bin/bash
# The work make test runs beside the suite (cmake/beside.sh, the holds of harness/lib.sh): it runs in a process group
# of its own, a hold stops all of it and nothing else, not even a process that has the id the work was given, letting
# go starts it again, its group's id stays its own until it is let go, its exit code comes through, and it ends with
# the shell that started it.
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BESIDE=$SRC/cmake/beside.sh
source "$SRC/harness/lib.sh"

failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}
state() { ps -o stat= -p "$1" 2>/dev/null | cut -c1; }
group_of() { ps -o pgid= -p "$1" 2>/dev/null | tr -d ' '; }
# The process of group $1 whose command line is $2.
member() { ps -e -o pid=,pgid=,args= | awk -v g="$1" -v cmd="$2" '$2 == g { $1 = $1; p = $1; $1 = ""; $2 = ""; sub(/^ +/, ""); if ($0 == cmd) print p }'; }
stopped() { [ "$(state "$1")" = T ]; }
running() { local s; s=$(state "$1"); [ -n "$s" ] && [ "$s" != T ] && [ "$s" != Z ]; }
gone() { [ -z "$(state "$1")" ] || [ "$(state "$1")" = Z ]; }

# The work: a shell with a child of its own that ends with code 7 once the file go is there.
go=$E2E_TMP/go
bash "$BESIDE" start sh -c "sleep 301 & while [ ! -e '$go' ]; do sleep 0.05; done; kill \$!; exit 7" &
beside=$!
wait_for 5 eval '[ -n "$(member "$beside" "sleep 301")" ]' || { echo "FAIL: the work did not start"; exit 1; }
child=$(member "$beside" "sleep 301")
# A process of the suite's own beside it, in the suite's group: what a reused id would name.
sleep 302 &
other=$!

check "the work's group is the id its starter got" [ "$(group_of "$beside")" = "$beside" ]
check "the work's children are in that group" [ "$(group_of "$child")" = "$beside" ]

export E2E_BESIDE_PID=$beside E2E_BESIDE_DIR=$E2E_TMP/holds
hold_beside
check "a hold stops the work's child" wait_for 5 stopped "$child"
check "a hold stops nothing else" running "$other"
release_beside
check "letting go starts the work's child again" wait_for 5 running "$child"

# An id that no group has, as the work's id would be once another process took it over: that process is left alone.
E2E_BESIDE_PID=$other
said=$(hold_beside 2>&1)
check "a hold on an id that is no group stops nothing" running "$other"
check "and says that nothing is held" grep -q "is no process group: it is not held" <<<"$said"
E2E_BESIDE_HOLDS=0
E2E_BESIDE_PID=$beside

touch "$go"
check "the work ends" wait_for 5 gone "$child"
sleep 0.5
check "its group's leader stays until it is let go" running "$beside"
bash "$BESIDE" normal "$beside"
wait "$beside"
status=$?
check "the work's exit code comes through (7, got $status)" [ "$status" = 7 ]

# The shell that started the work goes (make stopped by Ctrl-C): the work goes with it.
bash -c "bash '$BESIDE' start sleep 303 & echo \$! >'$E2E_TMP/leader'; wait" &
starter=$!
wait_for 5 eval '[ -s "$E2E_TMP/leader" ] && [ -n "$(member "$(cat "$E2E_TMP/leader")" "sleep 303")" ]' ||
  { echo "FAIL: the second work did not start"; exit 1; }
leader=$(cat "$E2E_TMP/leader")
orphan=$(member "$leader" "sleep 303")
{ kill -KILL "$starter"; wait "$starter"; } 2>/dev/null
check "the work ends with the shell that started it" wait_for 5 gone "$orphan"
check "and so does its leader" wait_for 5 gone "$leader"

{ kill -CONT "$other"; kill "$other"; wait "$other"; } 2>/dev/null
((failures == 0)) || exit 1
echo "PASS: beside"
