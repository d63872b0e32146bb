# The fonts the real-window cases give the game and the desktops they start, whichever the machine has installed:
# DejaVu Sans for every family but monospace, as the unit tests have them (tests/test_fonts.h), since the pictures the
# cases read are measured in it; the cases of failing fonts set their own. Usage: source test_fonts.sh, after
# harness/lib.sh (it needs E2E_TMP).
test_fonts_dir=/usr/share/fonts/truetype/dejavu
mkdir -p "$E2E_TMP/test-fonts/fonts"
for test_font in DejaVuSans.ttf DejaVuSansMono.ttf; do
  ln -sf "$test_fonts_dir/$test_font" "$E2E_TMP/test-fonts/fonts/$test_font"
done
cat >"$E2E_TMP/test-fonts/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$E2E_TMP/test-fonts/fonts</dir>
  <cachedir>$E2E_TMP/test-fonts/cache</cachedir>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern"><edit name="family" mode="append_last"><string>DejaVu Sans</string></edit></match>
</fontconfig>
CONF
export FONTCONFIG_FILE=$E2E_TMP/test-fonts/fonts.conf
unset test_fonts_dir test_font
