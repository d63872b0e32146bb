#!/bin/bash
# Checks how the real-window helpers end what a case started (harness/lib.sh's end_all): a process that does not end
# when asked is named, killed and fails the case within the limit; one that went to the background is still ended;
# one whose id is not the case's own (another case's, say) is left alone. Usage: end_all_test.sh PATH-TO-LIB.SH
set -u
source "${1:?path to harness/lib.sh}"
E2E_END_SECONDS=1
E2E_TIME_SCALE=1
errors=$E2E_TMP/errors

# Whether process $1 still runs (a zombie child not waited for does not).
runs() { ! process_ended "$1"; }

# An obedient child, one that ignores SIGTERM, and one of our own whose parent has gone (as a daemon's has).
sleep 60 &
obedient=$!
bash -c 'trap "" TERM; exec sleep 60' &
stubborn=$!
daemon=$(sleep 60 >/dev/null 2>&1 & echo $!)
# Another case's: its environment names none of this case's directories, and its parent has gone.
stranger=$(env -i PATH="$PATH" sleep 60 >/dev/null 2>&1 & echo $!)
trap 'kill -KILL "$stranger" 2>/dev/null; e2e_cleanup' EXIT
E2E_PIDS=("$stranger" "$daemon" "$stubborn" "$obedient")
wait_for 5 eval '[ "$(cat /proc/$stubborn/comm 2>/dev/null)" = sleep ]' || fail "the stubborn child did not start"

start=$EPOCHREALTIME
end_all 2>"$errors"
status=$?
took=$(elapsed_ms "$start")
((status == 1)) || fail "end_all gave $status with a process that would not end; it said: $(cat "$errors")"
grep -q "^FAIL: process $stubborn (sleep 60) did not end within 1 s of SIGTERM; killed: " "$errors" ||
  fail "the stubborn process not named: $(cat "$errors")"
[ "$(grep -c '^FAIL' "$errors")" = 1 ] || fail "more named than the stubborn process: $(cat "$errors")"
((took < 4000)) || fail "end_all took $took ms with a limit of 1 s"
for pid in "$obedient" "$stubborn" "$daemon"; do
  wait_for 2 eval '! runs '"$pid" || fail "process $pid ($(cat /proc/"$pid"/cmdline | tr '\0' ' ')) still runs after end_all"
done
runs "$stranger" || fail "another case's process ($stranger) was ended"
((${#E2E_PIDS[@]} == 0)) || fail "end_all kept ${E2E_PIDS[*]}"

# Everything ending when asked: no failure, and at once.
sleep 60 &
E2E_PIDS=($!)
start=$EPOCHREALTIME
end_all 2>"$errors" || fail "end_all failed with processes that ended when asked: $(cat "$errors")"
took=$(elapsed_ms "$start")
((took < 1000)) || fail "end_all took $took ms for a process that ended when asked"
[ ! -s "$errors" ] || fail "end_all said something: $(cat "$errors")"
echo "PASS: end_all"
