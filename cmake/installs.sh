#!/bin/bash
# make install and make uninstall: an install that records what it put in place, and an uninstall that takes away
# exactly that and the directories the install made, for one PREFIX and DESTDIR at a time; and what make clean says
# of the records it throws away.
#   PREFIX=… DESTDIR=… installs.sh install BUILD-DIR RECORDS-DIR
#   PREFIX=… DESTDIR=… installs.sh uninstall BUILD-DIR RECORDS-DIR
#   installs.sh forget BUILD-DIR RECORDS-DIR
# PREFIX and DESTDIR come in the environment, never through a shell line, so that any path is taken as it is.
# A record holds "file SHA256 PATH" and "dir PATH" lines, with the DESTDIR in each path. An install without DESTDIR
# keeps its record under the prefix, in share/pellimore/, beside what it describes: make clean, another build
# directory or a fresh checkout leave it there, and whoever uninstalls, with whatever home, finds it. An install into
# DESTDIR, a packager's staging tree, must leave nothing there but what the package ships, so its record goes in
# RECORDS-DIR, the build's, and make clean names the records it throws away.
# Only a file still as it was installed is removed; a record stays, with what is left, while anything it lists is
# there. No symbolic link that the install did not make is followed: what lies below one is left alone.
set -u
ACTION=${1:-}
BUILD=${2:-}
RECORDS=${3:-}

fail() {
  echo "make $ACTION: $*" >&2
  exit 1
}
[ -n "$BUILD" ] && [ -n "$RECORDS" ] || fail "usage: installs.sh install|uninstall|forget BUILD-DIR RECORDS-DIR"

# make clean removes BUILD-DIR: the staged installs recorded there can no longer be uninstalled by make.
forget() {
  local r
  case $(realpath -m -s -- "$RECORDS")/ in
    "$(realpath -m -s -- "$BUILD")"/*) ;;
    *) return 0 ;;
  esac
  for r in "$RECORDS"/*.txt; do
    [ -f "$r" ] || continue
    echo "make clean: forgetting the record of $(head -1 "$r" | sed 's/^# //'); that tree stays as it is, to remove by hand"
  done
  return 0
}
if [ "$ACTION" = forget ]; then
  forget
  exit 0
fi

# A PREFIX or DESTDIR that cannot be used, said plainly: the records hold one path a line, cmake --install takes a
# backslash for a directory separator, and a relative PREFIX would depend on where make runs.
unusable() {
  case $2 in
    *[[:cntrl:]]*) fail "$1 $(printf %q "$2") holds a line break or another control character, which no record of an install can hold: choose a directory without one" ;;
    *\\*) fail "$1=$2 holds a backslash, which cmake --install takes for a directory separator: choose a directory without one" ;;
  esac
}
[ -n "${PREFIX+set}" ] || fail "PREFIX is not set (make sets it, to /usr/local unless given)"
case $PREFIX in
  "") fail "PREFIX is empty: give the directory to install under, such as PREFIX=/usr/local (the default) or PREFIX=\$HOME/.local" ;;
  /*) unusable PREFIX "$PREFIX" ;;
  *) fail "PREFIX=$PREFIX is a relative path: give an absolute one, beginning with /, such as PREFIX=$PWD/$PREFIX" ;;
esac
DESTDIR=${DESTDIR:-}
unusable DESTDIR "$DESTDIR"

# Absolute, without a trailing slash, as cmake --install joins them: DESTDIR then PREFIX. Symbolic links in them are
# the user's own and stay as they are; a relative DESTDIR is taken from where make runs.
PREFIX=$(realpath -m -s -- "$PREFIX")
[ -n "$DESTDIR" ] && DESTDIR=$(realpath -m -s -- "$DESTDIR")
[ "$DESTDIR" = / ] && DESTDIR=
# ROOT: where the files go. BASE: below it no symbolic link is followed; above it the path is the user's.
ROOT=$DESTDIR${PREFIX%/}
BASE=${DESTDIR:-${PREFIX%/}}
WHERE="PREFIX=$(printf %q "$PREFIX")${DESTDIR:+ DESTDIR=$(printf %q "$DESTDIR")}"
if [ -n "$DESTDIR" ]; then
  RECORD=$RECORDS/$(printf '%s\n%s\n' "$DESTDIR" "$PREFIX" | sha1sum | cut -c1-16).txt
else
  RECORD=$ROOT/share/pellimore/make-install.record
fi
export LC_ALL=C

below() { [[ $1 == "$2"/* ]]; }

# The first symbolic link on the way from BASE down to $1, $1 itself not counted; fails when there is none.
link_on_way() {
  local p=$BASE part parts
  below "$1" "$BASE" || return 1
  IFS=/ read -ra parts <<<"${1#"$BASE"/}"
  for part in "${parts[@]:0:${#parts[@]}-1}"; do
    p=$p/$part
    [ -L "$p" ] && { printf '%s\n' "$p"; return 0; }
  done
  return 1
}

# Says once of each symbolic link that what lies below it was left alone.
declare -A SAID
say_link() {
  [ -n "${SAID[$1]:-}" ] && return
  SAID[$1]=1
  echo "Left alone: $1 is a symbolic link that make install did not make; nothing below it was touched"
}

# Whether $1 is a path that an install with this PREFIX and DESTDIR writes: below ROOT for a file; for a directory
# also ROOT itself or one above it (made where the prefix was missing), and nothing with . or .. in it.
sane_path() {
  case $2/ in */../* | */./* | *//*) return 1 ;; esac
  below "$2" "$ROOT" && return 0
  [ "$1" = dir ] && { [ "$2" = "${ROOT:-/}" ] || below "$ROOT" "$2"; }
}

# The record's lines that such an install can have written: a record that someone has edited removes nothing else.
record_lines() {
  local line
  while IFS= read -r line; do
    case $line in
      "file "*) [[ $line =~ ^file\ [0-9a-f]{64}\ (/.*)$ ]] && sane_path file "${BASH_REMATCH[1]}" && printf '%s\n' "$line" ;;
      "dir "*) sane_path dir "${line#dir }" && printf '%s\n' "$line" ;;
    esac
  done <"$1"
}

# What stands in the way of the record of an install without DESTDIR: a symbolic link, or something not a directory.
record_blocked() {
  local link d
  if link=$(link_on_way "$RECORD"); then
    echo "$link is a symbolic link that make install did not make"
  elif [ -L "$RECORD" ]; then
    echo "$RECORD is a symbolic link that make install did not make"
  else
    for d in "$ROOT/share" "$ROOT/share/pellimore"; do
      [ -e "$d" ] && [ ! -d "$d" ] && { echo "$d is not a directory"; return 0; }
    done
    [ -e "$RECORD" ] && [ ! -f "$RECORD" ] && { echo "$RECORD is not a file"; return 0; }
    return 1
  fi
}

# Whether the directory $1 holds nothing but $2.
holds_only() {
  local e
  for e in "$1"/* "$1"/.*; do
    case ${e##*/} in . | ..) continue ;; esac
    [ -e "$e" ] || [ -L "$e" ] || continue
    [ "$e" = "$2" ] || return 1
  done
}

# Writes the lines on standard input as the record, or removes the record when there are none.
write_record() {
  local dir=${RECORD%/*} tmp
  tmp=$(mktemp "$dir/.make-install.XXXXXX") || fail "cannot write in $dir"
  cat >"$tmp"
  if grep -q '^file \|^dir ' "$tmp"; then
    mv -fT -- "$tmp" "$RECORD" || { rm -f "$tmp"; fail "cannot write $RECORD"; }
  else
    rm -f -- "$tmp" "$RECORD"
  fi
}

install() {
  [ -f "$BUILD/cmake_install.cmake" ] || fail "$BUILD is not a configured build directory"
  local blocked
  if [ -z "$DESTDIR" ] && blocked=$(record_blocked); then
    fail "left alone: $blocked; the record of the install goes in $RECORD, so nothing was installed"
  fi
  if [ -n "$DESTDIR" ]; then mkdir -p -- "$RECORDS" || fail "cannot make $RECORDS"; fi
  stage=$(mktemp -d "$BUILD/install-stage.XXXXXX") || fail "cannot make a staging directory in $BUILD"
  TMP=
  trap 'rm -rf "$stage" "$stage.log"; [ -z "$TMP" ] || rm -f -- "$TMP"' EXIT
  # The install is made in a scratch directory, then put in place from there file by file, each step looked at:
  # cmake --install itself would follow any symbolic link it met.
  DESTDIR=$stage cmake --install "$BUILD" --prefix "$PREFIX" >"$stage.log" 2>&1 ||
    { cat "$stage.log" >&2; fail "cmake --install failed"; }
  # The record's own directory is made as the install's are.
  [ -n "$DESTDIR" ] || mkdir -p -- "$stage${RECORD%/*}"

  # The directories it will make: DESTDIR's own missing ancestors, then those of the staged tree missing at the
  # destination, parents before children.
  local d rel dirs=() made=() failed=0 left=0 link
  d=${DESTDIR:-/}
  while [ ! -e "$d" ] && [ ! -L "$d" ]; do dirs=("$d" "${dirs[@]}") d=$(dirname "$d"); done
  while IFS= read -r -d '' rel; do dirs+=("$DESTDIR${rel#"$stage"}"); done < <(find "$stage" -mindepth 1 -type d -print0 | sort -z)
  for d in "${dirs[@]}"; do
    if link=$(link_on_way "$d"); then
      say_link "$link"
      left=1
    elif below "$d" "$BASE" && [ -L "$d" ]; then
      say_link "$d"
      left=1
    elif [ -d "$d" ]; then
      :
    elif [ -e "$d" ]; then
      echo "Cannot install below $d: something that is not a directory stands there" >&2
      failed=1
    elif mkdir -- "$d"; then
      made+=("$d")
    else
      failed=1
    fi
  done

  # Each file put in place whole, by a rename within its directory: never written through a link or into a file
  # that is another's too.
  local f sum files=() sums=() count=0
  while IFS= read -r -d '' rel; do
    rel=${rel#"$stage"} f=$DESTDIR$rel
    if [ ! -f "$stage$rel" ] || [ -L "$stage$rel" ]; then
      echo "Cannot install $f: the build made no plain file of it" >&2
      failed=1
      continue
    fi
    if link=$(link_on_way "$f"); then
      say_link "$link"
      left=1
      continue
    fi
    [ -d "${f%/*}" ] || continue
    if [ -L "$f" ]; then
      echo "Left alone: $f is a symbolic link that make install did not make"
      left=1
      continue
    fi
    if [ -d "$f" ]; then
      echo "Cannot install $f: a directory stands there" >&2
      failed=1
      continue
    fi
    sum=$(sha256sum <"$stage$rel" | cut -d' ' -f1)
    if TMP=$(mktemp "${f%/*}/.pellimore-install.XXXXXX") && cp --preserve=mode,timestamps -- "$stage$rel" "$TMP" &&
      mv -fT -- "$TMP" "$f"; then
      TMP=
      files+=("$f") sums+=("$sum")
      count=$((count + 1))
    else
      [ -z "$TMP" ] || rm -f -- "$TMP"
      TMP=
      echo "Cannot install $f" >&2
      failed=1
    fi
  done < <(find "$stage" ! -type d -print0 | sort -z)

  local i line record
  record=$(
    echo "# make install $WHERE"
    for i in "${!files[@]}"; do echo "file ${sums[i]} ${files[i]}"; done
    for d in "${made[@]}"; do echo "dir $d"; done
    # An earlier install to the same place made directories that this one found; they are still ours to remove,
    # as are the files it put in place that this one did not.
    if [ -f "$RECORD" ]; then
      record_lines "$RECORD" | while IFS= read -r line; do
        case $line in
          "dir "*) [ -d "${line#dir }" ] && echo "$line" ;;
          *) printf '%s\n' "${files[@]}" | grep -qxF -- "${line#file * }" || echo "$line" ;;
        esac
      done
    fi
  )
  write_record < <(grep -v '^dir ' <<<"$record"; grep '^dir ' <<<"$record" | sort -u)

  local undo="make uninstall $WHERE takes away what it put in place"
  ((failed == 0)) || fail "the install did not finish; $undo"
  ((left == 0)) || fail "the install left alone what is named above; $undo"
  echo "Installed $count files under ${ROOT:-/}; make uninstall $WHERE takes them away again"
}

uninstall() {
  local blocked
  if [ -z "$DESTDIR" ] && blocked=$(record_blocked); then
    fail "left alone: $blocked; the record of the install is looked for in $RECORD, so nothing was removed"
  fi
  if [ ! -f "$RECORD" ]; then
    echo "make uninstall: no make install with $WHERE is recorded in $RECORD; nothing removed." >&2
    local r
    for r in "$RECORDS"/*.txt; do
      [ -f "$r" ] && echo "  recorded in $RECORDS: $(head -1 "$r" | sed 's/^# //')" >&2
    done
    exit 1
  fi
  local lines f line sum link removed=0 changed=0 left=0 kept=()
  lines=$(record_lines "$RECORD")
  while IFS= read -r line; do
    sum=${line#file } sum=${sum%% *} f=${line#file * }
    if link=$(link_on_way "$f"); then
      say_link "$link"
      left=$((left + 1)) kept+=("$line")
    elif [ -L "$f" ]; then
      echo "Left alone: $f is a symbolic link that make install did not make"
      left=$((left + 1)) kept+=("$line")
    elif [ ! -e "$f" ]; then
      echo "Already gone: $f"
    elif [ ! -f "$f" ]; then
      echo "Left alone: $f is no longer a file"
      left=$((left + 1)) kept+=("$line")
    elif [ "$(sha256sum <"$f" | cut -d' ' -f1)" != "$sum" ]; then
      echo "Left in place, changed since the install: $f"
      changed=$((changed + 1)) kept+=("$line")
    elif rm -f -- "$f"; then
      removed=$((removed + 1))
    else
      echo "Cannot remove $f" >&2
      kept+=("$line")
    fi
  done < <(grep '^file ' <<<"$lines")
  # Deepest first, and only those left empty; those that something still fills stay in the record.
  local d dirs=()
  while IFS= read -r d; do
    [ -n "$d" ] || continue
    if link=$(link_on_way "$d"); then
      say_link "$link"
      left=$((left + 1)) dirs+=("$d")
    elif below "$d" "$BASE" && [ -L "$d" ]; then
      say_link "$d"
      left=$((left + 1)) dirs+=("$d")
    elif [ -d "$d" ] && ! rmdir -- "$d" 2>/dev/null; then
      dirs+=("$d")
    fi
  done < <(sed -n 's/^dir //p' <<<"$lines" | sort -r)
  # The directories that hold the record stay for it; once it is all that is left, they go with it.
  if [ -z "$DESTDIR" ] && ((${#kept[@]} == 0)); then
    local child=$RECORD e rest=()
    d=${RECORD%/*}
    for e in "${dirs[@]}"; do
      if [ "$e" = "$d" ] && holds_only "$d" "$child"; then
        child=$d d=${d%/*}
      else
        rest+=("$e")
      fi
    done
    if ((${#rest[@]} == 0)); then
      rm -f -- "$RECORD"
      for e in "${dirs[@]}"; do rmdir -- "$e" || rest+=("$e"); done
      dirs=()
    fi
  fi
  if [ -f "$RECORD" ]; then
    write_record < <(
      echo "# make install $WHERE"
      for line in "${kept[@]}"; do echo "$line"; done
      for d in "${dirs[@]}"; do echo "dir $d"; done
    )
  fi
  echo "Removed $removed files and the empty directories the install made ($WHERE)"
  ((changed == 0)) || echo "Left $changed files that something else has put in their place since"
  if [ -f "$RECORD" ]; then
    echo "Kept the record of what is still there in $RECORD: make uninstall $WHERE again takes it away once it is as the install left it, or gone"
  fi
  ((left == 0)) || fail "what lies below the symbolic links named above was left alone, and stays recorded"
}

case $ACTION in
  install) install ;;
  uninstall) uninstall ;;
  *) fail "unknown action" ;;
esac
