#!/bin/bash
# The work make test runs beside its tests: moves a process and all it has started from idle work (SCHED_IDLE) to
# the normal policy, keeping its nice value, once the tests no longer need the processors, and lets it go on where a
# check left it held. A process started after this inherits the new policy from its parent. Usage: beside.sh normal PID
set -u
[ "${1:-}" = normal ] || { echo "usage: beside.sh normal PID" >&2; exit 2; }
root=${2:?process id}
# Every process below root, from one listing of parents and children.
below=$(ps -e -o pid=,ppid= | awk -v root="$root" '
  { parent[$1] = $2 }
  END { want[root] = 1
        do { more = 0; for (p in parent) if (!(p in want) && (parent[p] in want)) { want[p] = 1; more = 1 } } while (more)
        for (p in want) print p }')
for pid in $below; do chrt --other --all-tasks --pid 0 "$pid" 2>/dev/null; kill -CONT "$pid" 2>/dev/null; done
exit 0
