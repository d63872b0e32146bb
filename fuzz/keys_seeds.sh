#!/bin/bash
# Writes the key fuzzer's seeds into $1: records of a key (0 Enter, 1 Space, 2-5 Left, Up, Right, Down, 6 F2, 7 F3)
# and the ticks after it, behind a random seed and a start level; see keys_format.h.
set -eu
out=${1:?seed folder}
mkdir -p "$out"

# bytes B...: writes each decimal value as one byte.
bytes() { LC_ALL=C awk '{ for (i = 1; i <= NF; i++) printf "%c", $i }' <<<"$*"; }

# A game started and left to run out of energy, a new game after it, and that one too run out.
bytes 1 0 0 0 1 1 0 "$(printf '0 255 %.0s' {1..8})" 0 2 1 0 "$(printf '3 255 %.0s' {1..8})" >"$out/two_games_over"

# Three hundred turns through a level: Space, then each arrow in turn with one to three ticks between.
steps=
for ((i = 0; i < 300; i++)); do steps+=" $((2 + i % 4)) $((1 + i * 5 % 3))"; done
bytes 2 0 0 0 1 1 2 "$steps" >"$out/three_hundred_turns"

# The last level and its wrap to 0, with the timer slowed and quickened on the way.
steps=
for ((i = 0; i < 120; i++)); do steps+=" $((2 + i * 5 % 6)) $((i % 3 == 0 ? 230 : 3))"; done
bytes 3 0 0 0 255 1 0 "$steps" >"$out/last_level"
