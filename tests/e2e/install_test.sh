#!/bin/bash
# Installs the build into a scratch prefix and checks what a desktop gets: the game, its menu entry, icons,
# AppStream data, manual page and readme. Usage: install_test.sh BUILD-DIR
set -u
BUILD=${1:?build directory}
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-install.XXXXXX")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-install-work.XXXXXX")
trap 'rm -rf "$PREFIX" "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

SRC=$(cd "$(dirname "$0")/../.." && pwd)
# Something of another program's in the same place, which the uninstall must leave alone.
mkdir -p "$PREFIX/share/applications"
echo "[Desktop Entry]" >"$PREFIX/share/applications/other.desktop"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install failed"

for f in bin/pellimore share/applications/pellimore.desktop share/metainfo/io.github.pellimore.metainfo.xml \
  share/icons/hicolor/32x32/apps/pellimore.png share/icons/hicolor/48x48/apps/pellimore.png \
  share/man/man6/pellimore.6 share/doc/pellimore/README.TXT share/doc/pellimore/LICENSE; do
  [ -s "$PREFIX/$f" ] || fail "$f is not installed"
done
[ -x "$PREFIX/bin/pellimore" ] || fail "the game is not executable"

for size in 32 48; do
  got=$(identify -format '%wx%h %m' "$PREFIX/share/icons/hicolor/${size}x${size}/apps/pellimore.png")
  [ "$got" = "${size}x${size} PNG" ] || fail "the ${size}x${size} icon is $got"
done

grep -q '<project_license>MIT AND Bitstream-Vera</project_license>' "$PREFIX/share/metainfo/io.github.pellimore.metainfo.xml" ||
  fail "the metainfo names no licence"
cmp -s "$PREFIX/share/doc/pellimore/LICENSE" "$(dirname "$0")/../../LICENSE" || fail "the installed LICENSE is not the repository's"

desktop=$PREFIX/share/applications/pellimore.desktop
grep -qx 'StartupWMClass=pellimore' "$desktop" || fail "no StartupWMClass=pellimore in the menu entry"
grep -qx 'Exec=pellimore' "$desktop" || fail "the menu entry does not start pellimore"
grep -qx 'Icon=pellimore' "$desktop" || fail "the menu entry does not name the icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$PREFIX/share/metainfo/io.github.pellimore.metainfo.xml" >/dev/null ||
    fail "appstreamcli refuses the metainfo"
fi

groff -man -ww -z "$PREFIX/share/man/man6/pellimore.6" 2>&1 | grep . && fail "the manual page has errors"
# The words as a reader sees them, without the page's escapes.
groff -man -Tascii -P-cbou "$PREFIX/share/man/man6/pellimore.6" >"$WORK/man.txt" 2>/dev/null
for word in -big -fullscreen -slow -fps --help --version Space Enter Esc F1 F2 F3 "left stick" D-pad Start Back shoulder; do
  grep -q -- "$word" "$WORK/man.txt" || fail "the manual page does not mention $word"
  grep -q -- "$word" "$PREFIX/share/doc/pellimore/README.TXT" || fail "README.TXT does not mention $word"
done

# The installed game runs: without a display it ends at once with its one line.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$PREFIX/bin/pellimore" 2>"$WORK/err"
code=$?
[ "$code" = 1 ] || fail "the installed game exits with $code without a display"
# make uninstall takes away every file the install put in place, and nothing else.
installed=$(grep -c . "$BUILD/install_manifest.txt")
((installed >= 8)) || fail "the install manifest lists only $installed files"
make -C "$SRC" --no-print-directory uninstall BUILD="$BUILD" >"$WORK/uninstall.log" 2>&1 || fail "make uninstall failed: $(cat "$WORK/uninstall.log")"
rm -f "$WORK/uninstall.log"
left=$(cd "$PREFIX" && find . -type f | sort)
[ "$left" = "./share/applications/other.desktop" ] || fail "after make uninstall there is still: $left"
[ ! -e "$PREFIX/share/doc/pellimore" ] || fail "make uninstall left the game's documentation directory"
echo "PASS: install into $PREFIX and uninstall"
