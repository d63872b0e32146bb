#!/bin/bash
# End-to-end cases of the font lookup beside the game: fontconfig that never answers, an answer that comes late, the
# game ended while a lookup waits. Usage: fonts.sh CASE PATH-TO-PELLIMORE
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../harness/lib.sh"

CASE=${1:?case name}
PELLIMORE=${2:?path to the game}
[ -x "$PELLIMORE" ] || fail "no game at $PELLIMORE"

LOOKUP_FAILED='fontconfig cannot look up the font "verdana" (no answer in 10 s)'

# fontconfig's configuration file a FIFO: whoever looks a font up waits in fontconfig until the case writes the
# file, for ever if it never does.
hold_fontconfig() {
  export FONTCONFIG_FILE=$E2E_TMP/fonts.conf
  mkfifo "$FONTCONFIG_FILE" || fail "no FIFO for fontconfig's configuration"
}

# Writes the held configuration, with the fonts of folder $1, to whoever waits to read it; fails if nobody does.
release_fontconfig() {
  local text
  text=$(printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>%s%s</fontconfig>\n' \
    "<dir>$1</dir>" "<cachedir>$E2E_TMP/fontcache</cachedir>")
  # Opening the FIFO for writing waits for its reader; the text is lost unless someone reads it.
  timeout 10 bash -c 'printf "%s" "$1" >"$2"' _ "$text" "$FONTCONFIG_FILE" || fail "nobody reads the configuration"
}

# The game's children: its font lookup's processes.
lookup_children() { ps -o pid= --ppid "$GAME_PID" 2>/dev/null | xargs; }

# Fails unless the processes $@ are gone within $1 s (a zombie waiting for init is as good as gone).
expect_gone_within() {
  local limit=$1 pid
  shift
  for pid in "$@"; do
    wait_for "$limit" eval '[ ! -e /proc/$pid ] || [ "$(awk "{ print \$3 }" /proc/$pid/stat 2>/dev/null)" = Z ]' ||
      fail "the lookup's process $pid outlived the game: $(ps -o pid,ppid,stat,etime,comm -p "$pid" | tail -1)"
  done
}

# The open dialog's size: DLG_W DLG_H.
dialog_size() {
  local info
  info=$(xwininfo -id "$DIALOG_WIN")
  DLG_W=$(awk '/Width:/ {print $2}' <<<"$info")
  DLG_H=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Near-white pixels of the status line's text in screenshot $1, in columns $2 to $3 of the view.
text_ink() {
  awk -v ox="$VIEW_X" -v oy="$VIEW_Y" -v x0="$2" -v x1="$3" '$2 >= oy && $2 < oy + 15 && $1 >= ox + x0 &&
    $1 <= ox + x1 && $3 >= 200 && $4 >= 200 && $5 >= 200 { n++ } END { print n + 0 }' "$1.txt"
}

# The lines the game said about fonts.
font_lines() { grep -c "the program's own font stands in" "$E2E_TMP/game.err"; }

# F1 opens the instructions within $1 s, and Enter closes them; sets DLG_W and DLG_H.
help_within() {
  local start=$EPOCHREALTIME
  press F1
  wait_for "$1" dialog_window || fail "F1 opened no dialog in $1 s: $(cat "$E2E_TMP/game.err")"
  dialog_size
  note "F1: the dialog in $(elapsed_ms "$start") ms, ${DLG_W}x${DLG_H}"
  press Return
  wait_for 5 no_dialog || fail "Enter did not close the dialog"
}

# fontconfig never answers: the first picture, with its letters, comes while the lookup still waits, and F1's
# dialog opens at once; the lookup is given up after its limit, said once, its process ended; every dialog after
# opens at once too, and Esc ends the game.
case_hung_lookup() {
  start_x 1024x768
  hold_fontconfig
  local start=$EPOCHREALTIME
  start_game
  shot_view_when "$E2E_TMP/first.png" 130 25 "0 192 0"
  local first_ms white
  first_ms=$(elapsed_ms "$start")
  white=$(text_ink "$E2E_TMP/first.png" 0 240)
  note "the first picture $first_ms ms after the start, $white near-white pixels of text"
  ((white > 150)) || fail "no text on the status line ($white near-white pixels)"
  # The lookup is asked for by the first picture's text and given up 10 s later: a picture that waited for it comes
  # after the word.
  ! grep -qF "$LOOKUP_FAILED" "$E2E_TMP/game.err" ||
    fail "the first picture waited for the lookup to be given up ($first_ms ms): $(cat "$E2E_TMP/game.err")"
  [ -n "$(lookup_children)" ] || fail "no lookup waits in fontconfig"
  help_within 5
  ! grep -qF "$LOOKUP_FAILED" "$E2E_TMP/game.err" || fail "the dialog waited for the lookup to be given up"
  local finder
  finder=$(lookup_children)
  wait_for 20 grep -qF "$LOOKUP_FAILED" "$E2E_TMP/game.err" ||
    fail "the lookup was never given up: $(cat "$E2E_TMP/game.err")"
  note "said after $(elapsed_ms "$start") ms: $(grep -F "$LOOKUP_FAILED" "$E2E_TMP/game.err")"
  expect_gone_within 5 $finder
  local round
  for round in 1 2 3; do help_within 5; done
  expect_game_running "gone after the dialogs"
  shot_view "$E2E_TMP/after.png"
  white=$(text_ink "$E2E_TMP/after.png" 0 240)
  ((white > 150)) || fail "no text on the status line after the lookup failed ($white near-white pixels)"
  (($(font_lines) == 1)) || fail "expected one line about the program's own font: $(cat "$E2E_TMP/game.err")"
  press Escape
  expect_exit_within "$GAME_PID" 1
  ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after Esc"
}

# The game ended while its lookup waits in fontconfig: Esc, the close box, SIGTERM and SIGINT end it at once with
# exit code 0, and a SIGKILL too ends it; the lookup's process goes with it every time.
case_end_during_lookup() {
  start_x 1024x768
  hold_fontconfig
  local how children
  for how in Escape close_box TERM INT KILL; do
    start_game
    wait_for 5 eval '[ -n "$(lookup_children)" ]' || fail "no lookup waits in fontconfig"
    children=$(lookup_children)
    case $how in
      Escape) press Escape ;;
      close_box)
        client_geometry
        local extents left right top bottom
        extents=$(xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
        read -r left right top bottom <<<"$extents"
        xdotool mousemove $((VIEW_X + VIEW_W + right - 11)) $((VIEW_Y - top / 2)) click 1
        ;;
      *) kill -s "$how" "$GAME_PID" ;;
    esac
    expect_exit_within "$GAME_PID" 1
    note "$how: ended in $EXIT_MS ms with code $EXIT_CODE; its lookup's processes: $children"
    if [ "$how" = KILL ]; then
      ((EXIT_CODE == 128 + 9)) || fail "exit code $EXIT_CODE after SIGKILL"
    else
      ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after $how during the lookup: $(cat "$E2E_TMP/game.err")"
    fi
    expect_gone_within 2 $children
  done
}

# DejaVu Sans with outlines twice as large (half the units to the em) into $1: a face the case tells from the
# program's own by its size.
large_font() {
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf tables i entry at units
  cp "$font" "$1" || return 1
  tables=$(od -An -tu1 -j4 -N2 "$font" | awk '{ print $1 * 256 + $2 }')
  for ((i = 0; i < tables; i++)); do
    entry=$(od -An -tx1 -j$((12 + 16 * i)) -N16 "$font" | tr -d ' \n')
    [ "${entry:0:8}" = 68656164 ] || continue
    at=$((16#${entry:16:8} + 18))
    units=$(od -An -tu1 -j"$at" -N2 "$font" | awk '{ print int(($1 * 256 + $2) / 2) }')
    printf "\\x$(printf %02x $((units >> 8)))\\x$(printf %02x $((units & 255)))" |
      dd of="$1" bs=1 seek="$at" conv=notrunc status=none
    return
  done
  return 1
}

# An answer that comes late: the game draws in its own font meanwhile, and its dialog opens in it; once fontconfig
# answers, the status line changes to the face found (here twice as large) and so do the dialogs opened after.
case_late_answer() {
  start_x 1024x768
  mkdir -p "$E2E_TMP/fonts"
  large_font "$E2E_TMP/fonts/DejaVuSans-Large.ttf" || fail "cannot make the large font"
  hold_fontconfig
  start_game
  shot_view_when "$E2E_TMP/own.png" 130 25 "0 192 0"
  local near far
  near=$(text_ink "$E2E_TMP/own.png" 0 240)
  far=$(text_ink "$E2E_TMP/own.png" 250 319)
  note "before the answer: $near near-white pixels of text, $far right of it"
  ((near > 150 && far == 0)) || fail "the text before the answer is not the program's own ($near, $far pixels)"
  help_within 5
  local own_h=$DLG_H
  release_fontconfig "$E2E_TMP/fonts"
  local start=$EPOCHREALTIME
  shot_view_until "$E2E_TMP/found.png" eval '(($(text_ink "$E2E_TMP/found.png" 250 319) > 50))' ||
    fail "the status line never changed to the font found: $(cat "$E2E_TMP/game.err")"
  note "the found font on the status line $(elapsed_ms "$start") ms after the answer could come"
  help_within 5
  note "the dialog: $own_h rows high in the program's own font, $DLG_H in the one found"
  ((DLG_H > own_h * 3 / 2)) ||
    fail "the dialog after the answer is not in the font found (${DLG_H} rows, ${own_h} before)"
  expect_game_running "gone after the dialogs"
  (($(font_lines) == 0)) || fail "a word about fonts where the lookup answered: $(cat "$E2E_TMP/game.err")"
}

"case_$CASE" || exit 1
e2e_finish || exit 1
echo "PASS: $CASE"
