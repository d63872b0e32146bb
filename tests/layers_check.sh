#!/bin/bash
# Holds the sources to their layers: every .h and .cpp file below SRC-DIR belongs to a unit of LAYERS-FILE, and each
# of its includes of our own headers, #include "..." or #include <...>, names a file of its own unit or of a unit on a
# lower layer. No file outside SRC-DIR/platform/ includes an SDL header; no file outside the Linux corner
# (SRC-DIR/platform/linux/) includes an X11, Wayland, xkbcommon or libdecor header, and none outside the desktop
# corners SDL_syswm.h, which brings theirs in. An include through a macro cannot be followed, and an extern
# declaration in a .cpp file reaches into another unit past its header: both are named too. Names every offending
# line and fails. Usage: layers_check.sh LAYERS-FILE SRC-DIR
#
# A file of SRC-DIR/platform/ is named by its path there without its extension (Forms, linux/X11); any other file by
# its name alone (game, Form1). An include names the file the compiler would find: beside the including file first
# (for "..."), then in SRC-DIR/platform/, then by its name alone.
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
  # A path with its "dir/../" and "./" parts taken out.
  function tidy(path,   n, parts, i, out, depth, kept) {
    n = split(path, parts, "/")
    depth = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "." || parts[i] == "") continue
      if (parts[i] == ".." && depth > 0) { depth--; continue }
      kept[++depth] = parts[i]
    }
    out = ""
    for (i = 1; i <= depth; i++) out = out (i > 1 ? "/" : "") kept[i]
    return out
  }
  # The name of a file of the tree, as the layers name it.
  function name(path,   rest) {
    if (index(path, platform) == 1) {
      rest = substr(path, length(platform) + 1)
      sub(/\.[^.]*$/, "", rest)
      return rest
    }
    return stem(path)
  }
  function exists(path,   line, got) {
    got = (getline line < path)
    if (got >= 0) close(path)
    return got >= 0
  }
  # The unit of an included file, empty if it is none of ours. Quoted is 1 for "...", 0 for <...>.
  function unit_of(target, file, quoted,   dir, beside) {
    if (quoted) {
      dir = file
      sub(/[^\/]*$/, "", dir)
      beside = tidy(dir target)
      if (exists(beside) && (name(beside) in unit)) return unit[name(beside)]
    }
    beside = target
    sub(/\.[^.]*$/, "", beside)
    if (tidy(beside) in unit) return unit[tidy(beside)]
    if ((quoted || index(target, "/") == 0) && (stem(target) in unit)) return unit[stem(target)]
    return ""
  }
  # The layers, lowest first: each line a layer, its units parted by commas, a unit'"'"'s further files after a colon.
  FILENAME == layers {
    line = $0
    sub(/#.*/, "", line)
    if (trim(line) == "") next
    level++
    n = split(line, entries, ",")
    for (i = 1; i <= n; i++) {
      entry = trim(entries[i])
      unitname = entry
      extra = ""
      if (index(entry, ":")) {
        unitname = trim(substr(entry, 1, index(entry, ":") - 1))
        extra = substr(entry, index(entry, ":") + 1)
      }
      if (unitname in layer) { print layers ": " unitname " is named twice"; bad++ }
      layer[unitname] = level
      unit[unitname] = unitname
      m = split(extra, files, " ")
      for (j = 1; j <= m; j++) unit[files[j]] = unitname
    }
    next
  }
  FNR == 1 {
    own = (name(FILENAME) in unit) ? unit[name(FILENAME)] : ""
    if (own == "") complain(FILENAME ": in no unit of " layers)
    outside = index(FILENAME, platform) != 1
    in_linux = index(FILENAME, platform "linux/") == 1
    in_corner = in_linux || index(FILENAME, platform "windows/") == 1
    is_source = FILENAME ~ /\.cpp$/
  }
  /^[ \t]*#[ \t]*include[ \t]*["<]/ {
    quoted = match($0, /#[ \t]*include[ \t]*"/) > 0
    target = $0
    if (quoted) { sub(/^[^"]*"/, "", target); sub(/".*/, "", target); shown = "\"" target "\"" }
    else { sub(/^[^<]*</, "", target); sub(/>.*/, "", target); shown = "<" target ">" }
    where = FILENAME ":" FNR ": #include " shown
    to = unit_of(target, FILENAME, quoted)
    if (to == "") {
      if (quoted) complain(where ": " target " is in no unit of " layers)
    } else if (own != "" && to != own && layer[to] >= layer[own]) {
      complain(where ": " own " (layer " layer[own] ") may include only the units of the layers below it, and " to \
               (layer[to] == layer[own] ? " is on its own layer" : " is on layer " layer[to]))
    }
    if (target ~ /^SDL/ && outside)
      complain(where ": SDL headers belong to " platform " alone")
    else if (target ~ /^(X11\/|wayland-|xkbcommon\/|libdecor)/ && !in_linux)
      complain(where ": X11, Wayland, xkbcommon and libdecor headers belong to " platform "linux/ alone")
    else if (target == "SDL_syswm.h" && !in_corner)
      complain(where ": SDL_syswm.h brings in the window systems'"'"' headers and belongs to the desktop corners (" \
               platform "linux/) alone")
    next
  }
  /^[ \t]*#[ \t]*include[ \t]*[A-Za-z_]/ {
    complain(FILENAME ":" FNR ": " trim($0) ": an include through a macro, which this check cannot follow")
  }
  is_source && /^[ \t]*extern[ \t]/ && !/[{]/ && /;[ \t]*(\/\/.*)?$/ {
    complain(FILENAME ":" FNR ": " trim($0) ": a declaration of another unit'"'"'s name, past its header")
  }
  END { exit bad > 0 }
' "$LAYERS" "${FILES[@]}"
