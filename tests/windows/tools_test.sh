#!/bin/bash
# How make test comes by the Windows cases' tools: it asks for them like for every other tool where this machine's apt
# has them, and where apt has none of some (another architecture, an archive without Wine) it says so in one line and
# goes on. cmake/deps.sh runs here against an apt-get and an apt-cache of the test's own, as root and as a user.
# Usage: tools_test.sh SOURCE-TREE
set -u
ROOT=$(readlink -f "${1:?the source tree}")
TMP=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-tools.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
chmod 755 "$TMP"
# What the fake apt writes down, writable by the user the script runs as too.
S=$TMP/state
mkdir -p "$S" && chmod 777 "$S"
FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

# The fake apt: apt-cache policy gives a candidate to every package but those named in $S/none (until an update
# has brought the lists of $S/after-update), and apt-get writes each of its calls down and succeeds.
mkdir -p "$TMP/bin"
cat >"$TMP/bin/apt-cache" <<EOF
#!/bin/bash
[ "\$1" = policy ] || exit 100
none=$S/none
[ -f $S/updated ] && [ -f $S/after-update ] && none=$S/after-update
for p in "\${@:2}"; do
  echo "\$p:"
  echo "  Installed: (none)"
  if grep -qxF "\$p" "\$none" 2>/dev/null; then echo "  Candidate: (none)"; else echo "  Candidate: 1.0-1"; fi
done
EOF
cat >"$TMP/bin/apt-get" <<EOF
#!/bin/bash
echo "apt-get \$*" >>$S/calls
[ "\$1" = update ] || [ "\$2" = update ] && touch $S/updated
exit 0
EOF
chmod 755 "$TMP/bin/apt-cache" "$TMP/bin/apt-get"
ARCH=$(dpkg --print-architecture)
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# The user may not reach into the tree (a clone under a private folder of root's): the script runs from a copy here.
cp "$ROOT/cmake/deps.sh" "$TMP/deps.sh" && chmod 644 "$TMP/deps.sh"
[ "$(id -u)" = 0 ] || as_user=()

# Runs deps.sh --if-installable as the Makefile does, as "root" or "user", with the packages after; sets OUT and CODE.
deps() {
  local who=$1
  shift
  rm -f "$S/calls" "$S/updated"
  local run=()
  [ "$who" = user ] && run=("${as_user[@]}")
  OUT=$(cd "$TMP" && PATH="$TMP/bin:$PATH" "${run[@]}" bash "$TMP/deps.sh" --if-installable "the Windows cases" "$@" 2>&1)
  CODE=$?
  CALLS=$(cat "$S/calls" 2>/dev/null)
}

# Everything installed: nothing said, nothing asked of apt.
deps root cmake bash
[ "$CODE" = 0 ] && [ -z "$OUT" ] && [ -z "$CALLS" ] ||
  fail "with every package installed: exit code $CODE, said '$OUT', apt calls '$CALLS'"

# A package without a candidate: one line naming it and the architecture, no failure, nothing installed; as root the
# lists are read anew first, in case they were only old.
printf '%s\n' pellimore-absent-b >"$S/none"
for who in root user; do
  [ "$who" = user ] && [ ${#as_user[@]} = 0 ] && continue
  deps "$who" cmake pellimore-absent-a pellimore-absent-b
  [ "$CODE" = 0 ] || fail "as $who, a package without a candidate failed make test (exit code $CODE): $OUT"
  [ "$OUT" = "packages: the Windows cases left out: apt has no pellimore-absent-b for $ARCH" ] ||
    fail "as $who, the line for a package without a candidate is: $OUT"
  grep -q install <<<"$CALLS" && fail "as $who, apt-get installed with a package missing from the archive: $CALLS"
done
deps root pellimore-absent-a pellimore-absent-b
[ "$CALLS" = "apt-get update -qq" ] || fail "as root, the lists were not read anew before leaving the cases out: $CALLS"

# Old lists that lacked it: once read anew, it is there and installed, with one update alone.
printf '%s\n' pellimore-absent-b >"$S/none"
: >"$S/after-update"
deps root cmake pellimore-absent-a pellimore-absent-b
[ "$CODE" = 0 ] || fail "as root, a package found after the update was not installed (exit code $CODE): $OUT"
[ "$(grep -c update <<<"$CALLS")" = 1 ] || fail "as root, the lists were read more than once: $CALLS"
grep -q 'install -y -qq --no-remove pellimore-absent-a pellimore-absent-b$' <<<"$CALLS" ||
  fail "as root, the packages found after the update were not installed: $CALLS"
rm -f "$S/after-update"

# Every package has a candidate: asked for like any other tool, installed as root, named in one line as a user
# (make test fails there, as for any missing tool).
: >"$S/none"
deps root cmake pellimore-absent-a pellimore-absent-b
[ "$CODE" = 0 ] && grep -q 'install -y -qq --no-remove pellimore-absent-a pellimore-absent-b$' <<<"$CALLS" ||
  fail "as root, installable packages were not installed (exit code $CODE): $OUT; apt calls: $CALLS"
grep -q 'left out' <<<"$OUT" && fail "as root, installable packages were left out: $OUT"
if [ ${#as_user[@]} != 0 ]; then
  deps user cmake pellimore-absent-a pellimore-absent-b
  [ "$CODE" != 0 ] || fail "as a user, make test went on without installable packages: $OUT"
  [ "$OUT" = "Missing packages: as root run: apt-get update && apt-get install -y --no-remove pellimore-absent-a pellimore-absent-b" ] ||
    fail "as a user, the line for installable packages is: $OUT"
fi

# make test asks for the Windows tools this way: the cross compiler and Wine among them.
plan=$(make -C "$ROOT" -n --no-print-directory test-deps BUILD="$TMP/build" 2>&1 | grep -o 'cmake/deps.sh --if-installable .*')
for p in g++-mingw-w64-x86-64-posix wine64 unzip; do
  grep -qw -- "$p" <<<"$plan" || fail "make test does not ask for $p where apt has it: ${plan:-no such line}"
done

((FAILED == 0)) && echo "PASS"
exit "$FAILED"
