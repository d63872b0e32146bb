#!/bin/bash
# Playing needs no test tools: make run asks for the build packages alone, CMake configures with the tests off
# when neither GoogleTest nor Google Benchmark can be found, and builds optimised when no build type is given; the
# hint for missing packages is one line to run. Usage: lean_test.sh
source "$(dirname "$0")/scratch.sh" lean

TEST_TOOLS="libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick openbox appstream groff-base
clang lintian debhelper libpng-dev"
# What each target would install, as make writes out its recipes without running them.
plan() { make -C "$SRC" -n --no-print-directory "$1" BUILD="$SCRATCH/build" 2>&1 | grep -o 'cmake/deps.sh .*' | sort -u; }

run_plan=$(plan run)
[ -n "$run_plan" ] || fail "make run checks no packages"
for p in cmake g++ pkgconf libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core; do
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
# Each package is asked for once, however many of the lists name it.
twice=$(awk '{ delete seen; for (i = 2; i <= NF; i++) if (seen[$i]++ == 1) print $i }' <<<"$test_plan")
[ -z "$twice" ] || fail "make test names these packages more than once in one list: $twice"

# The hint for missing packages, as a user who cannot install them sees it: one line that installs them all, to be
# run as root (a minimal Debian has no sudo), that brings the archive's lists up to date first and removes nothing.
cp "$SRC/Makefile" "$SCRATCH/Makefile"
mkdir -p "$SCRATCH/cmake" && cp "$SRC/cmake/deps.sh" "$SCRATCH/cmake/deps.sh"
chmod 755 "$SCRATCH"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
hint=$("${as_user[@]}" make -C "$SCRATCH" --no-print-directory deps \
  PACKAGES="cmake pellimore-missing-a cmake pellimore-missing-b pellimore-missing-a" 2>&1) &&
  fail "make deps succeeded with packages missing: $hint"
[ "$(grep -v '^make: \*\*\*' <<<"$hint")" = "Missing packages: as root run: apt-get update && apt-get install -y --no-remove pellimore-missing-a pellimore-missing-b" ] ||
  fail "the hint for missing packages is: $hint"
# A name that an installed package provides is there (libsdl2-compat-dev provides libsdl2-dev): nothing to install.
provided=$(comm -13 <(dpkg-query -W -f='${db:Status-Abbrev}|${Package}\n' | sed -n 's/^ii *|//p' | sort -u) \
  <(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' | sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep . | sort -u) | head -1)
if [ -n "$provided" ]; then
  said=$("${as_user[@]}" make -C "$SCRATCH" --no-print-directory deps PACKAGES="cmake $provided" 2>&1) ||
    fail "make deps takes $provided, which an installed package provides, for missing: $said"
fi

# CI runs exactly the README's test command, and the README gives the commands to play and to test.
readme_test=$(grep -x '    command -v make .* make test' "$SRC/README.md" | sed 's/^    //')
[ -n "$readme_test" ] || fail "README.md gives no test command"
grep -qx '    command -v make .* make run' "$SRC/README.md" || fail "README.md gives no command to play"
grep -qxF -- "$readme_test" "$SRC/.ci/run" || fail ".ci/run does not run the README's test command: $readme_test"

# make help: a line for each target a user runs (not the package lists' own), under a few headings, and nothing
# else done.
help=$(make -C "$SRC" --no-print-directory help BUILD="$SCRATCH/build" 2>&1) || fail "make help failed: $help"
odd=$(grep -v -E '^[A-Z][a-z]+$|^  make ' <<<"$help")
[ -z "$odd" ] || fail "make help says more than its lines: $odd"
listed=$(sed -n 's/^  make \[\{0,1\}\([a-z0-9-]*\).*/\1/p' <<<"$help" | sort)
rules=$(grep -o -E '^[a-z][a-z0-9-]*:' "$SRC/Makefile" | tr -d : | grep -v -x -E 'deps|.*-deps|help' | sort -u)
[ "$listed" = "$rules" ] || fail "make help and the Makefile's targets differ: $(diff <(echo "$listed") <(echo "$rules"))"

# The first configuration for playing, with the test and benchmark frameworks and the asset maker's libpng out of
# reach.
cmake -S "$SRC" -B "$SCRATCH/build" -DPELLIMORE_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON >"$SCRATCH/log" 2>&1 || fail "CMake needs more than playing does: $(cat "$SCRATCH/log")"
targets=$(cmake --build "$SCRATCH/build" --target help)
grep -qx '... pellimore' <<<"$targets" || fail "no pellimore target without the tests"
# CMake alone, with no build type given, builds optimised.
grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$SCRATCH/build/CMakeCache.txt" ||
  fail "CMake alone chose the build type '$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$SCRATCH/build/CMakeCache.txt")'"
grep '"command"' "$SCRATCH/build/compile_commands.json" | grep 'Project1.cpp' | grep -q -- ' -O2 ' ||
  fail "CMake alone compiles the game without -O2: $(grep 'Project1.cpp' "$SCRATCH/build/compile_commands.json")"
! grep -q 'unit_tests' <<<"$targets" || fail "the unit tests are configured with the tests off"
# And the tests asked for without GoogleTest: a plain message that says what to do.
cmake -S "$SRC" -B "$SCRATCH/with-tests" -DPELLIMORE_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$SCRATCH/log" 2>&1 &&
  fail "CMake configured the tests without GoogleTest"
grep -q 'GoogleTest is missing' "$SCRATCH/log" || fail "no plain message without GoogleTest: $(cat "$SCRATCH/log")"
echo "PASS: lean set-up"
