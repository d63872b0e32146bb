#!/bin/bash
# Holds the sources to their layers: every .h and .cpp file below SRC-DIR belongs to a unit of LAYERS-FILE, and each
# of its #include "..." names a file of its own unit or of a unit on a lower layer; no file outside SRC-DIR/platform/
# includes an SDL header. Names every offending include and fails. Usage: layers_check.sh LAYERS-FILE SRC-DIR
set -u
LAYERS=${1:?the file of layers}
SRC=${2:?the source directory}
[ -f "$LAYERS" ] || { echo "no file of layers at $LAYERS" >&2; exit 2; }
[ -d "$SRC" ] || { echo "no sources at $SRC" >&2; exit 2; }

mapfile -t FILES < <(find "$SRC" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)
((${#FILES[@]} > 0)) || { echo "no .h or .cpp files below $SRC" >&2; exit 2; }

awk -v layers="$LAYERS" -v platform="${SRC%/}/platform/" '
  function stem(path) { sub(/.*\//, "", path); sub(/\.[^.]*$/, "", path); return path }
  function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
  function complain(text) { print text; bad++ }
  # The layers, lowest first: each line a layer, its units parted by commas, a unit'"'"'s further files after a colon.
  FILENAME == layers {
    line = $0
    sub(/#.*/, "", line)
    if (trim(line) == "") next
    level++
    n = split(line, entries, ",")
    for (i = 1; i <= n; i++) {
      entry = trim(entries[i])
      name = entry
      extra = ""
      if (index(entry, ":")) {
        name = trim(substr(entry, 1, index(entry, ":") - 1))
        extra = substr(entry, index(entry, ":") + 1)
      }
      if (name in layer) { print layers ": " name " is named twice"; bad++ }
      layer[name] = level
      unit[name] = name
      m = split(extra, files, " ")
      for (j = 1; j <= m; j++) unit[files[j]] = name
    }
    next
  }
  FNR == 1 {
    own = unit[stem(FILENAME)]
    if (own == "") complain(FILENAME ": in no unit of " layers)
    outside = index(FILENAME, platform) != 1
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*/, "", target)
    to = unit[stem(target)]
    where = FILENAME ":" FNR ": #include \"" target "\""
    if (to == "") complain(where ": " target " is in no unit of " layers)
    else if (own != "" && to != own && layer[to] >= layer[own])
      complain(where ": " own " (layer " layer[own] ") may include only the units of the layers below it, and " to \
               (layer[to] == layer[own] ? " is on its own layer" : " is on layer " layer[to]))
  }
  /^[ \t]*#[ \t]*include[ \t]*<SDL/ && outside {
    target = $0
    sub(/^[^<]*</, "", target)
    sub(/>.*/, "", target)
    complain(FILENAME ":" FNR ": #include <" target ">: SDL headers belong to " platform " alone")
  }
  END { exit bad > 0 }
' "$LAYERS" "${FILES[@]}"
