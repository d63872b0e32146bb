#!/bin/bash
# make install and make uninstall: an install that records what it put in place, and an uninstall that takes away
# exactly that and the directories the install made, for one PREFIX and DESTDIR at a time.
#   installs.sh install BUILD-DIR RECORDS-DIR PREFIX [DESTDIR]
#   installs.sh uninstall BUILD-DIR RECORDS-DIR PREFIX [DESTDIR]
# A record is one file in RECORDS-DIR per PREFIX and DESTDIR: "file SHA256 PATH" and "dir PATH" lines, with the
# DESTDIR in each path. Only a file still as it was installed is removed: one that something else has replaced
# since is left.
set -u
ACTION=${1:?install or uninstall}
BUILD=${2:?build directory}
RECORDS=${3:?directory of the install records}
PREFIX=${4:?prefix}
DESTDIR=${5:-}

fail() {
  echo "make $ACTION: $*" >&2
  exit 1
}

# Absolute, without a trailing slash, as cmake --install joins them: DESTDIR then PREFIX.
absolute() { realpath -m -- "$1"; }
PREFIX=$(absolute "$PREFIX")
[ -n "$DESTDIR" ] && DESTDIR=$(absolute "$DESTDIR")
[ "$DESTDIR" = / ] && DESTDIR=
WHERE="PREFIX=$PREFIX${DESTDIR:+ DESTDIR=$DESTDIR}"
RECORD=$RECORDS/$(printf '%s\n%s\n' "$DESTDIR" "$PREFIX" | sha1sum | cut -c1-16).txt

installed_files() { sed -n 's/^file [0-9a-f]* //p' "$1"; }
made_dirs() { sed -n 's/^dir //p' "$1"; }

install() {
  [ -f "$BUILD/cmake_install.cmake" ] || fail "$BUILD is not a configured build directory"
  mkdir -p "$RECORDS" || fail "cannot make $RECORDS"
  stage=$(mktemp -d "$BUILD/install-stage.XXXXXX") || fail "cannot make a staging directory in $BUILD"
  new=$(mktemp "$RECORDS/new.XXXXXX") || fail "cannot write in $RECORDS"
  trap 'rm -rf "$stage" "$new"' EXIT
  # What the install will put in place, learnt from the same install into a scratch directory.
  DESTDIR=$stage cmake --install "$BUILD" --prefix "$PREFIX" >"$stage.log" 2>&1 ||
    { cat "$stage.log" >&2; rm -f "$stage.log"; fail "cmake --install failed"; }
  rm -f "$stage.log"
  # The directories it will make: those of the staged tree missing at the destination, and DESTDIR's own missing
  # ancestors, parents before children.
  local d rel dirs=()
  d=${DESTDIR:-/}
  while [ ! -e "$d" ]; do dirs=("$d" "${dirs[@]}") d=$(dirname "$d"); done
  while IFS= read -r -d '' rel; do
    rel=${rel#"$stage"}
    [ -e "$DESTDIR$rel" ] || dirs+=("$DESTDIR$rel")
  done < <(find "$stage" -mindepth 1 -type d -print0 | sort -z)
  local files=()
  while IFS= read -r -d '' rel; do files+=("$DESTDIR${rel#"$stage"}"); done < <(find "$stage" ! -type d -print0 | sort -z)

  # Each file as the install writes it: only a file found so at the destination is recorded as the install's, so
  # that an install that fails halfway records what it did put in place.
  local sums=() f
  for f in "${files[@]}"; do sums+=("$(sha256sum <"$stage${f#"$DESTDIR"}" | cut -d' ' -f1)"); done
  local installed=0
  if [ -n "$DESTDIR" ]; then
    DESTDIR=$DESTDIR cmake --install "$BUILD" --prefix "$PREFIX" && installed=1
  else
    env -u DESTDIR cmake --install "$BUILD" --prefix "$PREFIX" && installed=1
  fi

  {
    echo "# make install $WHERE"
    local i
    for i in "${!files[@]}"; do
      f=${files[i]}
      [ -f "$f" ] && [ "$(sha256sum <"$f" | cut -d' ' -f1)" = "${sums[i]}" ] && echo "file ${sums[i]} $f"
    done
    for d in "${dirs[@]}"; do [ -d "$d" ] && echo "dir $d"; done
    # An earlier install to the same place made directories that this one found; they are still ours to remove,
    # as are the files it put in place that this one did not.
    if [ -f "$RECORD" ]; then
      made_dirs "$RECORD" | while IFS= read -r d; do [ -d "$d" ] && echo "dir $d"; done
      grep '^file ' "$RECORD" | while IFS= read -r line; do
        f=${line#file * }
        printf '%s\n' "${files[@]}" | grep -qxF -- "$f" || echo "$line"
      done
    fi
  } >"$new"
  if grep -q '^file \|^dir ' "$new"; then
    { grep -v '^dir ' "$new"; grep '^dir ' "$new" | sort -u; } >"$new.sorted" && mv "$new.sorted" "$RECORD" ||
      fail "cannot write $RECORD"
  fi
  ((installed)) || fail "cmake --install failed; make uninstall $WHERE takes away what it put in place"
  echo "Installed ${#files[@]} files under $DESTDIR$PREFIX; make uninstall $WHERE takes them away again"
}

uninstall() {
  if [ ! -f "$RECORD" ]; then
    echo "make uninstall: no make install with $WHERE is recorded in $RECORDS; nothing removed." >&2
    local r
    for r in "$RECORDS"/*.txt; do
      [ -f "$r" ] && echo "  recorded: $(head -1 "$r" | sed 's/^# //')" >&2
    done
    exit 1
  fi
  local f line sum removed=0 left=0
  while IFS= read -r line; do
    sum=${line#file } sum=${sum%% *} f=${line#file * }
    if [ ! -e "$f" ] && [ ! -L "$f" ]; then
      echo "Already gone: $f"
    elif [ "$(sha256sum <"$f" | cut -d' ' -f1)" != "$sum" ]; then
      echo "Left in place, changed since the install: $f"
      left=$((left + 1))
    else
      rm -f -- "$f" || fail "cannot remove $f"
      removed=$((removed + 1))
    fi
  done < <(grep '^file ' "$RECORD")
  # Deepest first, and only those left empty.
  made_dirs "$RECORD" | sort -r | while IFS= read -r f; do
    [ -d "$f" ] && rmdir -- "$f" 2>/dev/null
  done
  rm -f "$RECORD"
  echo "Removed $removed files and the empty directories the install made ($WHERE)"
  ((left == 0)) || echo "Left $left files that something else has put in their place since"
}

case $ACTION in
  install) install ;;
  uninstall) uninstall ;;
  *) fail "unknown action" ;;
esac
