#!/bin/bash
# make dist: the release tarball of the tree, the same bytes from the same commit: the files git tracks (and new ones
# it does not ignore) under one top directory, sorted by name, owned by 0, every time stamp the last commit's, and
# gzip without a name or time. Outside a git checkout (an unpacked tarball) every file below the top but build/, and
# the newest time stamp among them. Top-level directories named after the top directory's name are left out (the
# Debian package's upstream tarball leaves out debian/). Usage: dist.sh OUTPUT.tar.gz TOP-DIRECTORY-NAME [LEFT-OUT...]
set -euo pipefail
OUT=${1:?output file}
TOP=${2:?top directory name}
shift 2
LEFT_OUT=("$@")
SRC=$(cd "$(dirname "$0")/.." && pwd)
cd "$SRC"
export LC_ALL=C

LIST=$(mktemp)
trap 'rm -f "$LIST" "$OUT.part"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A file deleted but not yet committed is not part of the tree.
  git ls-files -z --cached --others --exclude-standard | sort -zu |
    while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done >"$LIST"
  STAMP=$(git log -1 --format=%ct)
else
  find . -path ./build -prune -o ! -type d -printf '%P\0' | sort -z >"$LIST"
  STAMP=$(xargs -0 stat -c %Y <"$LIST" | sort -n | tail -1)
fi
for d in "${LEFT_OUT[@]}"; do
  grep -zv "^$d/" "$LIST" >"$LIST.kept" || true
  mv "$LIST.kept" "$LIST"
done
[ -s "$LIST" ] || { echo "dist.sh: no files in $SRC" >&2; exit 1; }

mkdir -p "$(dirname "$OUT")"
tar --create --format=gnu --no-recursion --mtime="@$STAMP" --owner=0 --group=0 --numeric-owner \
  --mode='a+rX,u+w,go-w' --transform="flags=rSH;s,^,$TOP/," --null --files-from="$LIST" |
  gzip -9 -n >"$OUT.part"
mv "$OUT.part" "$OUT"
echo "$OUT: $(tr -cd '\0' <"$LIST" | wc -c) files, sha256 $(sha256sum "$OUT" | cut -d' ' -f1)"
