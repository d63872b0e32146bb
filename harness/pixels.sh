# Screenshots and the pixels in them: pixel lists, colour checks, the game's view found by its picture, comparisons.
# Sourced by lib.sh; pictures of the X screen come from ImageMagick's import, sway's from grim (wayland.sh).

# Takes a screenshot of the whole screen into $1 (a PNG) and a list of its pixels ("x y r g b", screen coordinates)
# beside it, of the part given by $2 (WxH+X+Y) or of the whole screen.
shot() {
  # Stored with little compression: the PNG is read back once, by pixel_list, and thrown away with the case.
  import -window root -define png:compression-level=1 "$1" || fail "screenshot failed"
  pixel_list "$@"
}

# The pixel list beside picture $1 ("x y r g b", screen coordinates), of the part given by $2 (WxH+X+Y) or of the
# whole screen.
pixel_list() {
  local part=${2:-} w dx=0 dy=0
  if [ -n "$part" ]; then
    w=${part%%x*} dx=$(cut -d+ -f2 <<<"$part") dy=$(cut -d+ -f3 <<<"$part")
  else
    screen_size
    w=$SCREEN_W part="${SCREEN_W}x${SCREEN_H}+0+0"
  fi
  # The colours as ASCII PPM, three numbers a line, beside coordinates made once a case for each part: most of a
  # shot's cost was in making every line anew.
  local h=${part#*x} coords=$E2E_TMP/coords.$part n
  h=${h%%+*}
  [ -f "$coords" ] || awk -v w="$w" -v h="$h" -v dx="$dx" -v dy="$dy" \
    'BEGIN { for (y = 0; y < h; y++) for (x = 0; x < w; x++) print x + dx, y + dy }' >"$coords"
  convert "$1" -crop "$part" +repage -depth 8 -compress none ppm:- | tail -n +4 | tr -s ' \n' '\n' |
    paste -d' ' - - - >"$1.rgb"
  n=$(wc -l <"$1.rgb")
  head -n "$n" "$coords" | paste -d' ' - "$1.rgb" >"$1.txt"
  rm -f "$1.rgb"
}

# A screenshot with the pixel list of the game's client area only.
shot_view() { shot "$1" "${VIEW_W}x${VIEW_H}+${VIEW_X}+${VIEW_Y}"; }

# Prints "r g b" for each "x,y" given, read from the pixel list of screenshot $1; coordinates are relative to
# ($OX, $OY), 0 0 unless set.
pixels() {
  local file=$1.txt
  shift
  # It stops once it has found them all: a list may be a whole screen's.
  awk -v ox="${OX:-0}" -v oy="${OY:-0}" -v want="$*" '
    BEGIN { n = split(want, w, " ")
            for (i = 1; i <= n; i++) { split(w[i], p, ","); if (!((p[1] + ox, p[2] + oy) in key)) left++; key[p[1] + ox, p[2] + oy] = i } }
    ($1, $2) in key { got[key[$1, $2]] = $3 " " $4 " " $5; if (--left == 0) exit }
    END { for (i = 1; i <= n; i++) print (i in got) ? got[i] : "none" }' "$file"
}

pixel() { pixels "$1" "$2,$3"; }

# Fails unless pixel ($2, $3) of screenshot $1 is "r g b" within $5 (default 0) on each channel.
expect_pixel() {
  local got want=$4 tol=${5:-0}
  got=$(pixel "$1" "$2" "$3")
  near "$got" "$want" "$tol" ||
    fail "pixel ($2,$3) is ($got), expected ($want)${5:+ within $5}"
}

# Takes screenshot $1 of the game's client area again and again, for up to E2E_START_SECONDS, until the command
# in the remaining arguments succeeds on it: a slow start may not have its first frame on the screen yet, and the
# window manager may still be placing the window, so the client area's place is read anew for each shot (VIEW_*,
# and OX, OY with it). Returns 1 if it never does.
shot_view_until() {
  local shot_file=$1
  shift
  local shot_until=("$@")
  wait_for "$E2E_START_SECONDS" eval 'client_geometry; OX=$VIEW_X OY=$VIEW_Y; shot_view "$shot_file" && "${shot_until[@]}"'
}

# Such shots until pixel ($2, $3) of it is "r g b" $4 within $5 (default 0) on each channel.
shot_view_when() {
  local shot_x=$2 shot_y=$3 shot_rgb=$4 shot_tol=${5:-0}
  shot_view_until "$1" eval 'near "$(pixel "$shot_file" "$shot_x" "$shot_y")" "$shot_rgb" "$shot_tol"' ||
    fail "pixel ($shot_x,$shot_y) never showed ($shot_rgb) in $E2E_START_SECONDS s; last ($(pixel "$1" "$shot_x" "$shot_y"))"
}

# Whether colour "r g b" $1 is $2 within $3 on each channel.
near() {
  awk -v g="$1" -v w="$2" -v t="$3" 'BEGIN {
    split(g, a, " "); split(w, b, " ");
    for (i = 1; i <= 3; i++) { d = a[i] - b[i]; if (d < 0) d = -d; if (d > t || a[i] == "") exit 1 } }'
}
# The hero's face, 20 x 20, at (x, y) of the view: frame, rivet, eye white, pupil, mouth.
expect_hero() {
  local s=$1 x=$2 y=$3
  expect_pixel "$s" $((x)) $((y)) "0 0 0"
  expect_pixel "$s" $((x + 19)) $((y + 19)) "0 0 0"
  expect_pixel "$s" $((x + 1)) $((y + 1)) "255 255 0"
  expect_pixel "$s" $((x + 2)) $((y + 2)) "0 0 0"
  expect_pixel "$s" $((x + 6)) $((y + 5)) "255 255 255"
  expect_pixel "$s" $((x + 7)) $((y + 8)) "0 0 255"
  expect_pixel "$s" $((x + 10)) $((y + 12)) "0 0 0"
  expect_pixel "$s" $((x + 10)) $((y + 13)) "255 255 255"
}

# Finds the game's view in screenshot $1 by its title plate, whose outline (colour 1 0 0) runs from (7, 21) to
# (253, 74) of the view; sets VIEW_X VIEW_Y VIEW_W VIEW_H. For windows whose place only the picture tells (Wayland).
# With a factor $2 the view is shown that many times larger: the outline's top-left pixel is then the top-left of a
# block of $2 x $2.
find_view() {
  local at f=${2:-1}
  at=$(awk -v f="$f" '$3 == 1 && $4 == 0 && $5 == 0 { hit[$1 "," $2] = 1 }
    END { for (k in hit) { split(k, p, ","); x = p[1]; y = p[2]
            if (((x + 246 * f) "," y) in hit && (x "," (y + 53 * f)) in hit && ((x + 246 * f) "," (y + 53 * f)) in hit &&
                (f == 1 || (!(((x - 1) "," y) in hit) && !((x "," (y - 1)) in hit)))) {
              print x - 7 * f, y - 21 * f; exit } } }' "$1.txt")
  [ -n "$at" ] || return 1
  read -r VIEW_X VIEW_Y <<<"$at"
  VIEW_W=$((320 * f)) VIEW_H=$((320 * f))
}

# A screenshot into $1 in which the view can be found.
view_shown() { shot "$1" && find_view "$1"; }

# Prints the pixels of screenshot $1 in the $4 x $5 rectangle at ($2, $3), relative to its corner: pictures of two
# runs whose windows stood in different places compare with cmp.
relative_pixels() {
  awk -v x0="$2" -v y0="$3" -v w="$4" -v h="$5" \
    '$1 >= x0 && $1 < x0 + w && $2 >= y0 && $2 < y0 + h { print $1 - x0, $2 - y0, $3, $4, $5 }' "$1.txt"
}

# Counts the pixels in which the full-screen pixel lists of screenshots $1 and $2 differ.
changed_pixels() { paste -d' ' "$1.txt" "$2.txt" | awk '$3 != $8 || $4 != $9 || $5 != $10 { n++ } END { print n + 0 }'; }

# The share (per cent, one decimal) of the $3 x $3 blocks of the $4 x $5 part at ($1, $2) of the last pixel list
# read by block_share's caller ($6, a screenshot) whose pixels are all alike: a picture enlarged by whole factors
# without smoothing has them all alike, one smoothed has them alike only where it is flat.
block_share() {
  awk -v x0="$1" -v y0="$2" -v f="$3" -v w="$4" -v h="$5" '
    $1 >= x0 && $1 < x0 + w && $2 >= y0 && $2 < y0 + h {
      k = int(($1 - x0) / f) "," int(($2 - y0) / f); c = $3 " " $4 " " $5
      if (!(k in first)) first[k] = c; else if (first[k] != c) odd[k] = 1 }
    END { n = 0; for (k in first) n++; printf "%.1f", n ? 100 * (n - length(odd)) / n : 0 }' "$6.txt"
}

# The background picture's colours, and what the status strip (minus 50, 60, 70) and a trail square (minus 90) make
# of them.
BG_COLOURS="0,93,40 0,100,47 2,103,45 24,105,35 3,111,48 2,119,50 16,117,48 33,120,35 55,119,28 53,131,31
82,126,23 85,138,23 120,141,13 152,148,11 199,160,5 255,176,0"

# Share (in per cent) of the pixels from ($2,$3) to ($4,$5) of screenshot $1, relative to (OX, OY), whose colour is
# a background colour, or the colour of a sugar cube, red stone or yellow stone, lowered by ($6, $7, $8).
share_of_background() {
  awk -v ox="$OX" -v oy="$OY" -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" -v dr="$6" -v dg="$7" -v db="$8" \
    -v colours="$BG_COLOURS" '
    function sub0(v, d) { return v - d < 0 ? 0 : v - d }
    BEGIN {
      n = split(colours " 255,255,255 255,30,10 255,255,0", c, /[ \n]+/)
      for (i = 1; i <= n; i++) { split(c[i], v, ","); ok[sub0(v[1], dr) " " sub0(v[2], dg) " " sub0(v[3], db)] = 1 }
    }
    $1 >= x0 + ox && $1 <= x1 + ox && $2 >= y0 + oy && $2 <= y1 + oy { all++; if (($3 " " $4 " " $5) in ok) hit++ }
    END { print all ? int(hit * 100 / all) : 0 }' "$1.txt"
}

# Length of the white run of row $2 from x = 150 on.
bar_length() {
  awk -v ox="$OX" -v oy="$OY" -v y="$2" '$2 == y + oy && $1 >= ox + 150 { row[$1 - ox] = ($3 " " $4 " " $5) }
    END { n = 0; while ((150 + n) in row && row[150 + n] == "255 255 255") n++; print n }' "$1.txt"
}
