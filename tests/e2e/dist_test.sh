#!/bin/bash
# make dist gives the same bytes from the same commit: two clones made at different times under different umasks
# give the same tarball, which holds every file git tracks, owned by 0 and stamped with the commit's time, and an
# unpacked copy of it makes the same tarball again. Usage: dist_test.sh
source "$(dirname "$0")/scratch.sh" dist

VERSION=$(sed -n '1s/^[^(]*(\([^)]*\)-[^-)]*).*/\1/p' "$SRC/debian/changelog")
[ -n "$VERSION" ] || fail "no version in debian/changelog"
TARBALL=build/pellimore-$VERSION.tar.gz

# make dist in directory $1, with umask $2; prints the tarball's checksum.
dist_in() {
  (umask "$2" && env -u MAKEFLAGS -u MAKELEVEL make -C "$1" --no-print-directory dist >"$1.log" 2>&1) ||
    fail "make dist in $1 failed: $(cat "$1.log")"
  sha256sum <"$1/$TARBALL" | cut -d' ' -f1
}

(umask 022 && git clone -q "$SRC" "$SCRATCH/a") || fail "cannot clone $SRC"
sleep 1.1
(umask 077 && git clone -q "$SRC" "$SCRATCH/b") || fail "cannot clone $SRC"
a=$(dist_in "$SCRATCH/a" 022)
b=$(dist_in "$SCRATCH/b" 077)
[ "$a" = "$b" ] || fail "two clones of one commit give different tarballs: $a and $b"
echo "  pellimore-$VERSION.tar.gz: sha256 $a"

listing=$SCRATCH/listing
tar -tvzf "$SCRATCH/a/$TARBALL" >"$listing" || fail "the tarball does not unpack"
# Every file git tracks, under one top directory, in the order of their names.
diff <(git -C "$SCRATCH/a" ls-files | sed "s|^|pellimore-$VERSION/|") <(awk '{ print $6 }' "$listing") ||
  fail "the tarball does not hold exactly the files git tracks, sorted by name"
stamp=$(TZ=UTC0 git -C "$SCRATCH/a" log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M')
awk -v stamp="$stamp" '$2 != "0/0" || $4 " " $5 != stamp { print; bad = 1 } END { exit bad }' \
  <(TZ=UTC0 tar -tvzf "$SCRATCH/a/$TARBALL") || fail "entries above are not owned by 0 or not stamped $stamp (the commit's time)"
[ "$(od -An -tu4 -j4 -N4 "$SCRATCH/a/$TARBALL" | tr -d ' ')" = 0 ] || fail "the gzip header holds a time stamp"

# The unpacked release, no longer a git checkout, makes the same tarball.
mkdir "$SCRATCH/unpacked"
tar -xzf "$SCRATCH/a/$TARBALL" -C "$SCRATCH/unpacked" || fail "the tarball does not unpack"
c=$(dist_in "$SCRATCH/unpacked/pellimore-$VERSION" 022)
[ "$c" = "$a" ] || fail "the unpacked release makes another tarball: $c"
echo "PASS: make dist, the same bytes from one commit"
