#!/bin/bash
# Unpacks the Debian package and checks what it installs: the game runs under Xvfb and ends with Esc, and the menu
# entry, icons, AppStream data, manual page, readme and copyright are in place; and the source package beside it
# unpacks. Usage: deb_test.sh PACKAGE.deb
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"
DEB=${1:?path to the .deb}
[ -s "$DEB" ] || fail "no package at $DEB"
ROOT=$E2E_TMP/root
dpkg-deb -x "$DEB" "$ROOT" || fail "dpkg-deb cannot unpack $DEB"

[ "$(dpkg-deb -f "$DEB" Package Version Architecture | tr '\n' ' ')" = "Package: pellimore Version: 0.6a-1 Architecture: amd64 " ] ||
  fail "the package is $(dpkg-deb -f "$DEB" Package Version Architecture | tr '\n' ' ')"
# Nothing the tests use is needed to play.
depends=$(dpkg-deb -f "$DEB" Depends Pre-Depends Recommends)
note "depends: $depends"
for tool in xvfb xdotool openbox imagemagick gtest gmock benchmark appstream clang lintian debhelper; do
  ! grep -qi -- "$tool" <<<"$depends" || fail "the package depends on $tool"
done
grep -q 'libsdl2-2.0-0' <<<"$depends" || fail "the package does not depend on SDL"

for f in usr/games/pellimore usr/share/applications/pellimore.desktop usr/share/metainfo/io.github.pellimore.metainfo.xml \
  usr/share/icons/hicolor/32x32/apps/pellimore.png usr/share/icons/hicolor/48x48/apps/pellimore.png \
  usr/share/man/man6/pellimore.6.gz usr/share/doc/pellimore/README.TXT usr/share/doc/pellimore/copyright; do
  [ -s "$ROOT/$f" ] || fail "the package has no $f"
done
# Debian's own copies: the licence lives in the copyright file alone.
[ ! -e "$ROOT/usr/share/doc/pellimore/LICENSE" ] || fail "the package carries LICENSE beside its copyright file"
grep -q '^License: Expat' "$ROOT/usr/share/doc/pellimore/copyright" || fail "the copyright file names no licence"
grep -q '^License: CC0-1.0' "$ROOT/usr/share/doc/pellimore/copyright" || fail "the copyright file gives the metainfo no licence of its own"
# The font built into the game is declared by the source package it came from, at the version it was taken from.
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' fonts-dejavu-core)
[ "$(dpkg-deb -f "$DEB" Built-Using)" = "$built_using" ] ||
  fail "Built-Using is '$(dpkg-deb -f "$DEB" Built-Using)', not '$built_using'"

# The source package beside it unpacks into the tree; its upstream tarball leaves debian/ to the Debian one.
DSC=$(dirname "$DEB")/pellimore_$(dpkg-deb -f "$DEB" Version).dsc
[ -s "$DSC" ] || fail "no source package beside the package: $DSC"
dpkg-source -x "$DSC" "$E2E_TMP/source" >"$E2E_TMP/source.log" 2>&1 || fail "dpkg-source -x failed: $(cat "$E2E_TMP/source.log")"
for f in CMakeLists.txt Makefile src/game.cpp debian/rules debian/control; do
  [ -s "$E2E_TMP/source/$f" ] || fail "the source package has no $f"
done
grep -q '\.orig\.tar\.gz$' "$DSC" && grep -q '\.debian\.tar\.xz$' "$DSC" || fail "the .dsc does not list both tarballs: $(cat "$DSC")"
tar -tzf "$(dirname "$DEB")/pellimore_$(dpkg-deb -f "$DEB" Version | sed 's/-[^-]*$//').orig.tar.gz" | grep '/debian/' &&
  fail "the upstream tarball carries debian/"

desktop=$ROOT/usr/share/applications/pellimore.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
grep -qx 'Exec=pellimore' "$desktop" || fail "the menu entry does not start pellimore"
grep -qx 'Icon=pellimore' "$desktop" || fail "the menu entry does not name the icon"
for size in 32 48; do
  got=$(identify -format '%wx%h %m' "$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/pellimore.png")
  [ "$got" = "${size}x${size} PNG" ] || fail "the ${size}x${size} icon is $got"
done
appstreamcli validate --pedantic --no-net "$ROOT/usr/share/metainfo/io.github.pellimore.metainfo.xml" >"$E2E_TMP/as.log" 2>&1 ||
  fail "appstreamcli refuses the metainfo: $(cat "$E2E_TMP/as.log")"
zcat "$ROOT/usr/share/man/man6/pellimore.6.gz" >"$E2E_TMP/pellimore.6" || fail "the manual page does not unpack"
groff -man -ww -z "$E2E_TMP/pellimore.6" 2>&1 | grep . && fail "the manual page has errors"
groff -man -Tascii -P-cbou "$E2E_TMP/pellimore.6" >"$E2E_TMP/man.txt" 2>/dev/null
# Every option, key and pad control that the packaged game's --help lists: the words of its option lines, and the
# keys and controls of its key lines (cells between runs of blanks).
"$ROOT/usr/games/pellimore" --help | awk -F '  +' '
  /^Options/ { list = "options"; next }  /^Keys/ { list = "keys"; next }  /^$/ { list = ""; next }
  list == "options" { print $2 }
  list == "keys" && NF == 4 { print $2; n = split($3, pads, ", "); for (i = 1; i <= n; i++) print pads[i] }' \
  >"$E2E_TMP/words" || fail "the packaged game's --help fails"
[ "$(wc -l <"$E2E_TMP/words")" -gt 0 ] || fail "the packaged game's --help lists no options or keys"
while IFS= read -r word; do
  grep -qwF -- "$word" "$E2E_TMP/man.txt" || fail "the manual page does not mention $word"
  grep -qwF -- "$word" "$ROOT/usr/share/doc/pellimore/README.TXT" || fail "README.TXT does not mention $word"
done <"$E2E_TMP/words"

PELLIMORE=$ROOT/usr/games/pellimore
[ "$("$PELLIMORE" --version)" = "pellimore 0.6a" ] || fail "the packaged game's --version is $("$PELLIMORE" --version)"
"$PELLIMORE" --help | grep -qx 'More in /usr/share/doc/pellimore/README.TXT' ||
  fail "--help does not point at the packaged readme"

# The packaged game in a real window: it opens, shows its caption, and Esc ends it with 0.
start_x 1024x768
start_game
client_geometry
[ "$VIEW_W" = 320 ] && [ "$VIEW_H" = 320 ] || fail "the packaged game's client area is ${VIEW_W}x${VIEW_H}"
[ "$(xdotool getwindowname "$GAME_WIN")" = "pellimore v0.6a" ] || fail "caption is '$(xdotool getwindowname "$GAME_WIN")'"
press Escape
expect_exit_within "$GAME_PID" 2
((EXIT_CODE == 0)) || fail "the packaged game exits with $EXIT_CODE after Esc: $(cat "$E2E_TMP/game.err")"
echo "PASS: the package $DEB"
