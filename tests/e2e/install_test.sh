#!/bin/bash
# make install and make uninstall in scratch directories: what a desktop gets (the game, its menu entry, icons,
# AppStream data, manual page and readme), and that each uninstall takes away exactly what the install with the
# same PREFIX and DESTDIR put in place, and the directories it made, and nothing else. Usage: install_test.sh BUILD-DIR
BUILD=${1:?build directory}
source "$(dirname "$0")/scratch.sh" install
# Beside the scratch directory, whose every file the cases compare: the make logs and the install records.
WORK=$SCRATCH/work
TREE=$SCRATCH/tree
mkdir "$WORK" "$TREE"

INSTALLED="bin/pellimore share/applications/pellimore.desktop share/metainfo/io.github.pellimore.metainfo.xml
share/icons/hicolor/32x32/apps/pellimore.png share/icons/hicolor/48x48/apps/pellimore.png share/man/man6/pellimore.6
share/doc/pellimore/README.TXT share/doc/pellimore/LICENSE"

# make with the test's build directory and records; the output goes to $WORK/make.log.
mk() {
  env -u DESTDIR -u PREFIX make -C "$SRC" --no-print-directory "$@" BUILD="$BUILD" INSTALL_RECORDS="$WORK/records" \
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
      rm "$root/$extra"
      rmdir -p --ignore-fail-on-non-empty "$(dirname "$root/$extra")"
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

# An uninstall with a PREFIX that was never installed says so and fails.
mk uninstall PREFIX="$TREE/never" && fail "make uninstall of a PREFIX never installed succeeded"
grep -q "no make install with PREFIX=$TREE/never is recorded" "$WORK/make.log" ||
  fail "make uninstall of a PREFIX never installed said: $(cat "$WORK/make.log")"
echo "PASS: make install and make uninstall with PREFIX, DESTDIR, DESTDIR beside a real install, and a failed install"
