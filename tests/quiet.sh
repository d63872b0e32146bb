#!/bin/bash
# Keeps make test short: a step's output only when it fails, CTest's results as a few lines of progress marks, then
# a summary and every failing test's whole output.
#   quiet.sh step NAME COMMAND...    runs COMMAND; one line if it succeeds, its whole output if it fails
#   quiet.sh ctest DIR CTEST-ARGS... runs CTest in DIR
set -u

LOG_DIR=${QUIET_LOG_DIR:-${TMPDIR:-/tmp}}

step() {
  local name=$1 log start=$EPOCHREALTIME status
  shift
  mkdir -p "$LOG_DIR"
  log=$(mktemp "$LOG_DIR/step.XXXXXX.log")
  # A make below us would otherwise announce every directory it enters.
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS "$@" >"$log" 2>&1
  status=$?
  local took
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  if ((status == 0)); then
    echo "$name: done in $took s"
    rm -f "$log"
  else
    echo "$name: FAILED (exit code $status after $took s); its output:"
    sed 's/^/  | /' "$log"
    echo "$name: FAILED (the output above is also in $log)"
  fi
  return "$status"
}

# One mark per test as CTest reports it (. passed, F failed, T timed out, S skipped, E anything else), fifty to a
# line; then the counts, the failed tests with the first line that says why, and each one's whole output.
run_ctest() {
  local dir=$1
  shift
  cd "$dir" || return 1
  local start=$EPOCHREALTIME
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS ctest --output-on-failure "$@" 2>&1 | awk -v start="$start" '
    function flush_marks() { if (marks != "") { printf "[%4d/%d] %s\n", done, total, marks; marks = "" } }
    function reason(text,   n, l, i, pick) {
      n = split(text, l, "\n")
      for (i = 1; i <= n; i++) if (l[i] ~ /^FAIL:|Failure$|ERROR: [A-Za-z]*Sanitizer|runtime error:|^CMake Error/) { pick = l[i]; break }
      if (pick == "") for (i = n; i >= 1; i--) if (l[i] ~ /[^ ]/) { pick = l[i]; break }
      gsub(/^ +/, "", pick)
      return pick
    }
    /^ *Start +[0-9]+: / || /^Test project / { next }
    match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) {
      split($0, count, /[\/ ]+/)
      total = (count[1] == "") ? count[3] : count[2]
      done++
      rest = substr($0, RLENGTH + 1)
      # The name may hold spaces (a parameterised case prints its parameter): the status is what follows the
      # last run of padding dots.
      match(rest, / \.+ *(\*\*\*)?[A-Z][A-Za-z :()]*[a-z)] +[0-9.]+ sec$/)
      name = substr(rest, 1, RSTART - 1); sub(/ \(?# GetParam.*/, "", name)
      tail = substr(rest, RSTART)
      secs = tail; sub(/ sec$/, "", secs); sub(/.* /, "", secs)
      status = tail; sub(/^ \.+ *(\*\*\*)?/, "", status); sub(/ +[0-9.]+ sec$/, "", status)
      mark = status == "Passed" ? "." : status == "Failed" ? "F" : status == "Timeout" ? "T" : status ~ /Skipped|Disabled/ ? "S" : "E"
      marks = marks mark
      if (mark == ".") passed++; else if (mark == "S") skipped++; else { nfail++; failed[nfail] = name; why[nfail] = status " after " secs " s"; cur = nfail; next }
      cur = 0
      if (length(marks) == 50) flush_marks()
      next
    }
    /^[0-9]+% tests passed, / { cur = 0; summary = 1; next }
    summary && match($0, /^ *[^ ]+ += +[0-9.]+ sec\*proc \([0-9]+ tests?\)/) {
      line = $0; sub(/^ +/, "", line); split(line, f, /[ ()]+/); labels = labels (labels == "" ? "" : ", ") f[1] " " f[5]; next }
    summary { next }
    cur { out[cur] = out[cur] $0 "\n" }
    !summary && !cur && /[^ ]/ { other = other $0 "\n" }
    END {
      flush_marks()
      "date +%s.%N" | getline now
      printf "%d tests in %.1f s: %d passed, %d failed%s%s\n", done, now - start, passed, nfail,
        skipped ? ", " skipped " skipped" : "", labels == "" ? "" : " (by label: " labels ")"
      if (done == 0 && other != "") printf "CTest said:\n%s", other
      for (i = 1; i <= nfail; i++) printf "  FAILED %s (%s): %s\n", failed[i], why[i], reason(out[i])
      for (i = 1; i <= nfail; i++) {
        printf "---- %s: %s, its whole output:\n%s", failed[i], why[i], out[i]
      }
      if (nfail) printf "---- %d of %d tests failed\n", nfail, done
    }'
  local status=("${PIPESTATUS[@]}")
  return "${status[0]}"
}

case ${1:-} in
  step) shift; step "$@" ;;
  ctest) shift; run_ctest "$@" ;;
  *) echo "usage: quiet.sh step NAME COMMAND... | quiet.sh ctest DIR CTEST-ARGS..." >&2; exit 2 ;;
esac
