#!/bin/bash
# make install and make uninstall in scratch directories: what a desktop gets (the game, its menu entry, icons,
# AppStream data, manual page and readme), and that each uninstall takes away exactly what the install with the
# same PREFIX and DESTDIR put in place, and the directories it made, and nothing else: whatever the paths hold, after
# make clean, and with symbolic links planted in the prefix. Usage: install_test.sh BUILD-DIR
BUILD=${1:?build directory}
source "$(dirname "$0")/scratch.sh" install
# Beside the scratch directory, whose every file the cases compare: the make logs and the install records.
WORK=$SCRATCH/work
TREE=$SCRATCH/tree
mkdir "$WORK" "$TREE"

INSTALLED="bin/pellimore share/applications/pellimore.desktop share/metainfo/io.github.pellimore.metainfo.xml
share/icons/hicolor/32x32/apps/pellimore.png share/icons/hicolor/48x48/apps/pellimore.png share/man/man6/pellimore.6
share/doc/pellimore/README.TXT share/doc/pellimore/LICENSE"

# make with the test's build directory and records, unless the words given name others; the output goes to
# $WORK/make.log.
mk() {
  env -u DESTDIR -u PREFIX make -C "$SRC" --no-print-directory BUILD="$BUILD" INSTALL_RECORDS="$WORK/records" "$@" \
    >"$WORK/make.log" 2>&1
}

# Every directory, file and link under the scratch tree, each file with its checksum.
tree_state() {
  (cd "$TREE" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec sha256sum {} + | sort -k2)
}

# Where the files of make install with the words $1 (PREFIX=… DESTDIR=…) go.
root_of() { (unset DESTDIR PREFIX; eval "$1"; echo "${DESTDIR:-}${PREFIX:-/usr/local}"); }

# What a desktop gets, read from the install under $1.
check_installed_files() {
  local root=$1 f size got
  for f in $INSTALLED; do [ -s "$root/$f" ] || fail "$f is not installed under $root"; done
  [ -x "$root/bin/pellimore" ] || fail "the game is not executable"
  for size in 32 48; do
    got=$(identify -format '%wx%h %m' "$root/share/icons/hicolor/${size}x${size}/apps/pellimore.png")
    [ "$got" = "${size}x${size} PNG" ] || fail "the ${size}x${size} icon is $got"
  done
  grep -q '<project_license>MIT AND Bitstream-Vera</project_license>' "$root/share/metainfo/io.github.pellimore.metainfo.xml" ||
    fail "the metainfo names no licence"
  cmp -s "$root/share/doc/pellimore/LICENSE" "$SRC/LICENSE" || fail "the installed LICENSE is not the repository's"

  local desktop=$root/share/applications/pellimore.desktop
  grep -qx 'StartupWMClass=pellimore' "$desktop" || fail "no StartupWMClass=pellimore in the menu entry"
  grep -qx 'Exec=pellimore' "$desktop" || fail "the menu entry does not start pellimore"
  grep -qx 'Icon=pellimore' "$desktop" || fail "the menu entry does not name the icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --pedantic --no-net "$root/share/metainfo/io.github.pellimore.metainfo.xml" >/dev/null ||
      fail "appstreamcli refuses the metainfo"
  fi

  groff -man -ww -z "$root/share/man/man6/pellimore.6" 2>&1 | grep . && fail "the manual page has errors"
  # The words as a reader sees them, without the page's escapes.
  groff -man -Tascii -P-cbou "$root/share/man/man6/pellimore.6" >"$WORK/man.txt" 2>/dev/null
  # Every option, key and pad control of the tables, as the build lists them.
  local word
  [ -s "$BUILD/options-and-keys.txt" ] || fail "no list of the options and keys in $BUILD"
  while IFS= read -r word; do
    grep -qwF -- "$word" "$WORK/man.txt" || fail "the manual page does not mention $word"
    grep -qwF -- "$word" "$root/share/doc/pellimore/README.TXT" || fail "README.TXT does not mention $word"
  done <"$BUILD/options-and-keys.txt"

  # The installed game runs: without a display it ends at once with its one line.
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$root/bin/pellimore" 2>"$WORK/err"
  local code=$?
  [ "$code" = 1 ] || fail "the installed game exits with $code without a display"
}

# One case: with the install $2 in place beside it (make install words, or -), make install $3 (twice where $4 is
# "twice"), then make uninstall $3 brings the scratch tree back to what it was; where $4 names a file, something
# else has replaced that file of the install before the uninstall, and it stays.
run_case() {
  local name=$1 beside=$2 words=$3 extra=${4:-} root before after i
  root=$(root_of "$words")
  if [ "$beside" != - ]; then
    mk install $beside || fail "$name: make install $beside failed: $(cat "$WORK/make.log")"
  fi
  before=$(tree_state)
  for i in 1 $([ "$extra" = twice ] && echo 2); do
    mk install $words || fail "$name: make install $words failed: $(cat "$WORK/make.log")"
  done
  check_installed_files "$root"
  case $extra in
    */*) echo "another program's README" >"$root/$extra" ;;
  esac
  mk uninstall $words || fail "$name: make uninstall $words failed: $(cat "$WORK/make.log")"
  case $extra in
    */*)
      [ "$(cat "$root/$extra")" = "another program's README" ] || fail "$name: make uninstall removed $extra, which was no longer its own"
      grep -q "changed since the install: $root/$extra" "$WORK/make.log" || fail "$name: make uninstall did not say it left $extra: $(cat "$WORK/make.log")"
      # The record stays while that file does, so that the directories the install made for it can still go.
      grep -q "Kept the record" "$WORK/make.log" || fail "$name: make uninstall did not keep a record of what is left: $(cat "$WORK/make.log")"
      rm "$root/$extra"
      mk uninstall $words || fail "$name: make uninstall $words after $extra had gone failed: $(cat "$WORK/make.log")"
      ;;
  esac
  after=$(tree_state)
  [ "$after" = "$before" ] || fail "$name: make uninstall $words did not restore the scratch tree:
$(diff <(echo "$before") <(echo "$after"))"
  # Once undone there is no such install: the uninstall says so, fails, and removes nothing.
  mk uninstall $words && fail "$name: a second make uninstall $words succeeded"
  grep -q "no make install with" "$WORK/make.log" || fail "$name: a second make uninstall said: $(cat "$WORK/make.log")"
  [ "$(tree_state)" = "$before" ] || fail "$name: a second make uninstall changed the scratch tree"
  if [ "$beside" != - ]; then
    mk uninstall $beside || fail "$name: make uninstall $beside failed: $(cat "$WORK/make.log")"
  fi
}

# Something of another program's in the prefix, which no uninstall may touch.
mkdir -p "$TREE/prefix/share/applications"
echo "[Desktop Entry]" >"$TREE/prefix/share/applications/other.desktop"
start=$(tree_state)

# case | installed beside it | the install under test | more
while IFS='|' read -r -u 3 name beside words extra; do
  [ -n "$name" ] || continue
  run_case "$name" "$beside" "$words" "$extra"
  [ "$(tree_state)" = "$start" ] || fail "$name: the scratch tree is not as it was: $(diff <(echo "$start") <(tree_state))"
done 3<<EOF
prefix|-|PREFIX=$TREE/prefix|
prefix_installed_twice|-|PREFIX=$TREE/prefix|twice
destdir|-|DESTDIR=$TREE/stage PREFIX=/usr/local|
destdir_beside_a_real_install|PREFIX=$TREE/prefix|DESTDIR=$TREE/stage PREFIX=$TREE/prefix|
readme_replaced_since|-|PREFIX=$TREE/prefix|share/doc/pellimore/README.TXT
EOF

# An install that fails halfway (a file stands where the manual's directory would go) fails, and the uninstall takes
# away what it did put in place.
mkdir -p "$TREE/blocked/share"
echo "not a directory" >"$TREE/blocked/share/man"
before=$(tree_state)
mk install PREFIX="$TREE/blocked" && fail "make install succeeded with a file where the manual's directory would go"
[ -x "$TREE/blocked/bin/pellimore" ] || fail "the failed install put nothing in place: $(cat "$WORK/make.log")"
mk uninstall PREFIX="$TREE/blocked" || fail "make uninstall after a failed install failed: $(cat "$WORK/make.log")"
[ "$(tree_state)" = "$before" ] || fail "make uninstall after a failed install left: $(diff <(echo "$before") <(tree_state))"
rm -r "$TREE/blocked"

# PREFIX and DESTDIR are paths, taken as they are: quotes, backticks, $(…), blanks and a semicolon in them run
# nothing and say where the files go. (On make's command line $$ writes a $.)
ran=$WORK/ran
odd="$TREE/odd \`touch $ran\` \$(touch $ran) \"double\" 'single' ;x"
before=$(tree_state)
for var in PREFIX DESTDIR; do
  if [ "$var" = PREFIX ]; then
    words=(PREFIX="${odd//\$/\$\$}") root=$odd
  else
    words=(DESTDIR="${odd//\$/\$\$}" PREFIX=/usr/local) root=$odd/usr/local
  fi
  for action in install uninstall; do
    mk "$action" "${words[@]}" || fail "make $action with quotes and commands in $var failed: $(cat "$WORK/make.log")"
    [ ! -e "$ran" ] || fail "make $action ran a command written in $var"
    if [ "$action" = install ]; then
      for f in $INSTALLED; do [ -s "$root/$f" ] || fail "$f is not in the $var $root: $(cat "$WORK/make.log")"; done
    fi
  done
  [ "$(tree_state)" = "$before" ] || fail "make uninstall with quotes and commands in $var left: $(diff <(echo "$before") <(tree_state))"
done

# A PREFIX or DESTDIR that cannot be used is refused, in plain words, before anything is touched.
refused() {
  local what=$1 words=$2 says=$3 action
  for action in install uninstall; do
    mk "$action" "$words" && fail "make $action with $what succeeded"
    grep -qF -- "$says" "$WORK/make.log" || fail "make $action with $what said: $(cat "$WORK/make.log")"
    [ "$(tree_state)" = "$before" ] || fail "make $action with $what changed the scratch tree"
  done
}
refused "an empty PREFIX" PREFIX= "PREFIX is empty"
refused "a relative PREFIX" PREFIX=games "PREFIX=games is a relative path"
refused "a line break in PREFIX" PREFIX="$TREE/two"$'\n'"lines" "holds a line break"
refused "a line break in DESTDIR" DESTDIR="$TREE/two"$'\n'"lines" "holds a line break"
refused "a backslash in PREFIX" PREFIX="$TREE/back\\slash" "holds a backslash"

# make clean takes the build directory away, and with it the records of staged installs, which it names; the record
# of an install without DESTDIR is under its prefix, and make uninstall still takes all of it away.
cleaned=$WORK/cleaned
mk install INSTALL_RECORDS="$cleaned/installs" PREFIX="$TREE/prefix" || fail "make install failed: $(cat "$WORK/make.log")"
mk install INSTALL_RECORDS="$cleaned/installs" DESTDIR="$TREE/stage" PREFIX=/usr/local ||
  fail "make install with DESTDIR failed: $(cat "$WORK/make.log")"
mk clean BUILD="$cleaned" INSTALL_RECORDS="$cleaned/installs" || fail "make clean failed: $(cat "$WORK/make.log")"
[ ! -e "$cleaned" ] || fail "make clean left $cleaned"
grep -qF "forgetting the record of make install PREFIX=/usr/local DESTDIR=$TREE/stage" "$WORK/make.log" ||
  fail "make clean did not name the staged install whose record it threw away: $(cat "$WORK/make.log")"
mk uninstall INSTALL_RECORDS="$cleaned/installs" PREFIX="$TREE/prefix" ||
  fail "make uninstall after make clean failed: $(cat "$WORK/make.log")"
rm -r "$TREE/stage"
[ "$(tree_state)" = "$before" ] || fail "make uninstall after make clean left: $(diff <(echo "$before") <(tree_state))"

# A directory of the install that a symbolic link has replaced since, with copies of the install's files behind it:
# make uninstall follows no link that the install did not make, says so once, and keeps the record of what is left.
mk install PREFIX="$TREE/prefix" || fail "make install failed: $(cat "$WORK/make.log")"
doc=$TREE/prefix/share/doc/pellimore
mkdir "$TREE/elsewhere"
cp -p "$doc"/* "$TREE/elsewhere/"
rm -r "$doc"
ln -s "$TREE/elsewhere" "$doc"
mk uninstall PREFIX="$TREE/prefix" && fail "make uninstall past a link planted in the prefix succeeded"
[ "$(grep -c "^Left alone: $doc is a symbolic link" "$WORK/make.log")" = 1 ] ||
  fail "make uninstall did not say once that it left $doc alone: $(cat "$WORK/make.log")"
for f in README.TXT LICENSE; do
  cmp -s "$TREE/elsewhere/$f" "$SRC/$f" || fail "make uninstall removed $TREE/elsewhere/$f, through the link $doc"
done
rm "$doc"
mk uninstall PREFIX="$TREE/prefix" || fail "make uninstall once the link had gone failed: $(cat "$WORK/make.log")"
rm -r "$TREE/elsewhere"
[ "$(tree_state)" = "$before" ] || fail "make uninstall past a link left: $(diff <(echo "$before") <(tree_state))"

# Links planted before the install, in place of a directory and of a file it writes: the install writes through
# neither, names each once, installs the rest and fails; make uninstall takes away just what it put in place.
mkdir -p "$TREE/elsewhere" "$TREE/prefix/bin"
echo "another program" >"$TREE/another"
ln -s "$TREE/elsewhere" "$TREE/prefix/share/doc"
ln -s "$TREE/another" "$TREE/prefix/bin/pellimore"
planted=$(tree_state)
mk install PREFIX="$TREE/prefix" && fail "make install past links planted in the prefix succeeded"
for link in share/doc bin/pellimore; do
  [ "$(grep -c "^Left alone: $TREE/prefix/$link is a symbolic link" "$WORK/make.log")" = 1 ] ||
    fail "make install did not say once that it left $link alone: $(cat "$WORK/make.log")"
done
[ -z "$(ls -A "$TREE/elsewhere")" ] || fail "make install wrote through the link share/doc: $(ls -A "$TREE/elsewhere")"
[ "$(cat "$TREE/another")" = "another program" ] || fail "make install wrote through the link bin/pellimore"
[ -s "$TREE/prefix/share/man/man6/pellimore.6" ] || fail "make install did not install the rest: $(cat "$WORK/make.log")"
mk uninstall PREFIX="$TREE/prefix" || fail "make uninstall after the links failed: $(cat "$WORK/make.log")"
[ "$(tree_state)" = "$planted" ] || fail "make uninstall after the links left: $(diff <(echo "$planted") <(tree_state))"
rm "$TREE/prefix/share/doc" "$TREE/prefix/bin/pellimore"
rmdir "$TREE/prefix/bin"
# Where the record itself would go below a link, nothing is installed at all.
mkdir "$TREE/linked"
ln -s "$TREE/elsewhere" "$TREE/linked/share"
planted=$(tree_state)
mk install PREFIX="$TREE/linked" && fail "make install with the record's place behind a link succeeded"
grep -q "nothing was installed" "$WORK/make.log" || fail "make install with the record's place behind a link said: $(cat "$WORK/make.log")"
[ "$(tree_state)" = "$planted" ] || fail "make install with the record's place behind a link wrote: $(diff <(echo "$planted") <(tree_state))"
rm -r "$TREE/linked" "$TREE/elsewhere" "$TREE/another"
[ "$(tree_state)" = "$before" ] || fail "the scratch tree is not as it was: $(diff <(echo "$before") <(tree_state))"

# An uninstall with a PREFIX that was never installed says so and fails.
mk uninstall PREFIX="$TREE/never" && fail "make uninstall of a PREFIX never installed succeeded"
grep -q "no make install with PREFIX=$TREE/never is recorded" "$WORK/make.log" ||
  fail "make uninstall of a PREFIX never installed said: $(cat "$WORK/make.log")"
echo "PASS: make install and make uninstall with PREFIX, DESTDIR, DESTDIR beside a real install, a failed install, odd and unusable paths, make clean between, and links planted in the prefix"
