#!/bin/bash
# Writes the key fuzzer's seeds into $1: a start (two bytes, little-endian, taken modulo the number of starts) and a
# random seed (two bytes), then records of a key (0 Enter, 1 Space, 2-5 Left, Up, Right, Down, 6 F2, 7 F3; 248 none)
# and the ticks after it (0-3; 224-227 for 8, 16, 24, 32); see keys_format.h and keys_starts.h.
set -eu
out=${1:?seed folder}
mkdir -p "$out"

# bytes B...: writes each decimal value as one byte.
bytes() { LC_ALL=C awk '{ for (i = 1; i <= NF; i++) printf "%c", $i }' <<<"$*"; }

# The first start (level 1, ready): Space, then each arrow in turn with one to three ticks between.
steps=
for ((i = 0; i < 24; i++)); do steps+=" $((2 + i % 4)) $((1 + i * 5 % 3))"; done
bytes 0 0 1 0 1 1 "$steps" >"$out/turns_from_the_first_start"

# Starts spread over the recorded games: Enter and Space (a new game or the next stage), then a run towards an edge
# with turns back at the end, the timer slowed and quickened on the way.
for start in 97 211 307 401 503; do
  bytes $((start % 256)) $((start / 256)) 2 0 0 1 1 1 2 227 4 3 6 1 7 1 3 226 5 2 >"$out/run_to_an_edge_from_$start"
done
