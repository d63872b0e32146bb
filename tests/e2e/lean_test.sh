#!/bin/bash
# Playing needs no test tools: make run asks for the build packages alone, and CMake configures with the tests off
# when neither GoogleTest nor Google Benchmark can be found. Usage: lean_test.sh
set -u
SRC=$(cd "$(dirname "$0")/../.." && pwd)
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-lean.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

TEST_TOOLS="libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick openbox appstream groff-base
clang lintian debhelper libpng-dev"
# What each target would install, as make writes out its recipes without running them.
plan() { make -C "$SRC" -n --no-print-directory "$1" BUILD="$SCRATCH/build" 2>&1 | grep -o 'for p in [^;]*;' | sort -u; }

run_plan=$(plan run)
[ -n "$run_plan" ] || fail "make run checks no packages"
for p in cmake g++ pkg-config libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core; do
  grep -qw -- "$p" <<<"$run_plan" || fail "make run does not ask for $p"
done
for p in $TEST_TOOLS; do
  ! grep -qw -- "$p" <<<"$run_plan" || fail "make run asks for $p, which playing does not need"
done
test_plan=$(plan test)
for p in libgtest-dev xvfb openbox imagemagick; do
  grep -qw -- "$p" <<<"$test_plan" || fail "make test does not ask for $p"
done
grep -qw libbenchmark-dev <<<"$(plan bench)" || fail "make bench does not ask for libbenchmark-dev"
grep -qw lintian <<<"$(plan deb)" || fail "make deb does not ask for lintian"

# The first configuration for playing, with the test and benchmark frameworks and the asset maker's libpng out of
# reach.
cmake -S "$SRC" -B "$SCRATCH/build" -DPELLIMORE_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON >"$SCRATCH/log" 2>&1 || fail "CMake needs more than playing does: $(cat "$SCRATCH/log")"
grep -qx '... pellimore' <(cmake --build "$SCRATCH/build" --target help) || fail "no pellimore target without the tests"
! grep -q 'unit_tests' <(cmake --build "$SCRATCH/build" --target help) || fail "the unit tests are configured with the tests off"
# And the tests asked for without GoogleTest: a plain message that says what to do.
cmake -S "$SRC" -B "$SCRATCH/with-tests" -DPELLIMORE_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$SCRATCH/log" 2>&1 &&
  fail "CMake configured the tests without GoogleTest"
grep -q 'GoogleTest is missing' "$SCRATCH/log" || fail "no plain message without GoogleTest: $(cat "$SCRATCH/log")"
echo "PASS: lean set-up"
