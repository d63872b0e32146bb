#!/bin/bash
# Figures of a list of tick stamps ("microseconds ..." per line, from the probe or the busy poll) between the
# stamps $2 and $3 of file $1: "ticks-per-second min median p99 max ticks", intervals in milliseconds.
awk -v from="$2" -v to="$3" '$1 >= from && $1 <= to { if (n++) print ($1 - last) / 1000; last = $1 }' "$1" | sort -n |
  awk '{ d[NR] = $1; sum += $1 }
    END {
      if (NR < 2) { print "- - - - - 0"; exit }
      p99 = int(NR * 0.99); if (p99 < NR * 0.99) p99++
      printf "%.2f %.1f %.1f %.1f %.1f %d\n", NR * 1000 / sum, d[1], d[int((NR + 1) / 2)], d[p99], d[NR], NR + 1
    }'
