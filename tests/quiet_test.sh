#!/bin/bash
# Checks the short test report on a small CTest project of its own: passes are marks, every failure comes with its
# reason and its whole output, and a failing step prints what it said. Usage: quiet_test.sh PATH-TO-QUIET.SH
set -u
QUIET=${1:?path to quiet.sh}
dir=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-quiet.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; echo "--- the report:"; cat "$dir/out"; exit 1; }

{
  for i in $(seq 1 60); do echo "add_test(pass$i sh -c \"echo chatter $i\")"; done
  echo 'add_test(broken sh -c "echo first line; echo FAIL: the reason; echo last line; exit 3")'
  echo 'add_test("Suite/Table.Case/Two # GetParam() = 2-byte object <01-02>" sh -c "echo ok")'
  echo 'add_test(hangs sleep 30)'
  echo 'set_tests_properties(hangs PROPERTIES TIMEOUT 1)'
} >"$dir/CTestTestfile.cmake"

bash "$QUIET" ctest "$dir" -j4 >"$dir/out" 2>&1
status=$?
((status != 0)) || fail "the report's exit status is 0 with failing tests"
lines=$(wc -l <"$dir/out")
grep -q '^\[  50/63\] \.\{50\}$' "$dir/out" || fail "no line of fifty marks"
[ "$(grep -o '[.FTES]' <<<"$(grep '^\[' "$dir/out" | sed 's/^\[[ 0-9\/]*\] //')" | tr -d '\n' | tr -d . | fold -w1 | sort | tr -d '\n')" = FT ] ||
  fail "the marks do not show one failure and one timeout"
grep -q '^63 tests in [0-9.]* s: 61 passed, 2 failed$' "$dir/out" || fail "no summary line"
grep -q '^  FAILED broken (Failed after [0-9.]* s): FAIL: the reason$' "$dir/out" || fail "the failure's reason is not named"
grep -q '^  FAILED hangs (Timeout after [0-9.]* s)' "$dir/out" || fail "the timeout is not named"
grep -A4 '^---- broken:' "$dir/out" | grep -q '^last line$' || fail "the failure's whole output is not there"
! grep -q chatter "$dir/out" || fail "a passing test's output is shown"
((lines <= 20)) || fail "$lines lines for 63 tests"

QUIET_LOG_DIR=$dir/logs bash "$QUIET" step "a step" sh -c 'echo what went wrong; exit 4' >"$dir/out" 2>&1
status=$?
((status == 4)) || fail "a failing step's status is $status, expected 4"
grep -q '^  | what went wrong$' "$dir/out" || fail "a failing step's output is not shown"
QUIET_LOG_DIR=$dir/logs bash "$QUIET" step "a step" sh -c 'echo noise' >"$dir/out" 2>&1 || fail "a step that succeeds fails"
grep -q '^a step: done in [0-9.]* s$' "$dir/out" && ! grep -q noise "$dir/out" || fail "a step that succeeds is not one quiet line"
echo "PASS: the short report"
