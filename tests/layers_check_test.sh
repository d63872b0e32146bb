#!/bin/bash
# The layers check itself, on a tiny tree of four layers planted for each case: it passes the tree as it stands and
# fails, naming the include, on each way a file can break its layer or the desktop's corner; then on the real tree
# with faults planted in it: an upward include it once had, an upward one written with angle brackets, and an X11
# header outside the corner. Usage: layers_check_test.sh LAYERS-CHECK SOURCE-TREE
set -u
CHECK=$(readlink -f "${1:?path to layers_check.sh}")
ROOT=${2:?the source tree}
TMP=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-layers.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

# The planted tree: Base below Left and Right (Right with a second file, Extra), below Top, the corner's Shim beside
# it, and the program App.
plant() {
  rm -rf "$TMP/tree" && mkdir -p "$TMP/tree/src/platform/linux"
  cd "$TMP/tree" || exit 2
  printf '%s\n' '# lowest first' 'Base' 'Left, Right: Extra' 'Top, linux/Shim' 'App' >layers.txt
  printf '#pragma once\n#include <vector>\n' >src/platform/Base.h
  printf '#include "Base.h"\n\n#include <SDL.h>\n' >src/platform/Base.cpp
  printf '#pragma once\n#include "Base.h"\n' >src/platform/Left.h
  printf '#pragma once\n#include "Extra.h"\n' >src/platform/Right.h
  printf '#pragma once\n#include "Base.h"\n' >src/platform/Extra.h
  printf '#include "Right.h"\n#include "Extra.h"\n#include "Base.h"\n' >src/platform/Right.cpp
  printf '#include "Left.h"\n#include "Right.h"\n#include <SDL_video.h>\n' >src/platform/Top.cpp
  printf '#pragma once\n' >src/platform/linux/Shim.h
  printf '#include "Shim.h"\n#include <Base.h>\n#include <SDL_syswm.h>\n#include <X11/Xlib.h>\n#include <wayland-client.h>\n#include <xkbcommon/xkbcommon.h>\n#include <libdecor.h>\nextern "C" int Guard() { return 0; }\n' >src/platform/linux/Shim.cpp
  printf '#include "Top.h"\n#include <cstdio>\n' >src/App.cpp
  printf '#pragma once\n' >src/platform/Top.h
}

# Each case: its name, the shell words that plant the fault, and what the check must say (empty: it must pass).
CASES=(
  "the tree as planted|:|"
  "an upward include|sed -i '1a #include \"Top.h\"' src/platform/Base.cpp|src/platform/Base.cpp:2: #include \"Top.h\": Base (layer 1) may include only the units of the layers below it, and Top is on layer 3"
  "a unit's second file upward|printf '#include \"Top.h\"\n' >>src/platform/Extra.h|src/platform/Extra.h:3: #include \"Top.h\": Right (layer 2) may include only the units of the layers below it, and Top is on layer 3"
  "an include on its own layer|printf '#include \"Right.h\"\n' >>src/platform/Left.h|src/platform/Left.h:3: #include \"Right.h\": Left (layer 2) may include only the units of the layers below it, and Right is on its own layer"
  "an include with a path|printf '#include \"platform/Top.h\"\n' >>src/platform/Right.cpp|src/platform/Right.cpp:4: #include \"platform/Top.h\": Right (layer 2)"
  "a file of no unit|printf '#pragma once\n' >src/platform/Stray.h|src/platform/Stray.h: in no unit of layers.txt"
  "an include of no unit|printf '#include \"Nowhere.h\"\n' >>src/platform/Top.cpp|src/platform/Top.cpp:4: #include \"Nowhere.h\": Nowhere.h is in no unit of layers.txt"
  "SDL above the platform|printf '#include <SDL.h>\n' >>src/App.cpp|src/App.cpp:3: #include <SDL.h>: SDL headers belong to src/platform/ alone"
  "an upward include in angle brackets|sed -i '1a #include <Top.h>' src/platform/Base.cpp|src/platform/Base.cpp:2: #include <Top.h>: Base (layer 1) may include only the units of the layers below it, and Top is on layer 3"
  "a corner file upward|printf '#include \"Top.h\"\n' >>src/platform/linux/Shim.cpp|src/platform/linux/Shim.cpp:9: #include \"Top.h\": linux/Shim (layer 3) may include only the units of the layers below it, and Top is on its own layer"
  "a corner file reached by its path|printf '#include \"linux/Shim.h\"\n' >>src/platform/Left.h|src/platform/Left.h:3: #include \"linux/Shim.h\": Left (layer 2) may include only the units of the layers below it, and linux/Shim is on layer 3"
  "X11 outside the corner|printf '#include <X11/Xlib.h>\n' >>src/platform/Right.cpp|src/platform/Right.cpp:4: #include <X11/Xlib.h>: X11, Wayland, xkbcommon and libdecor headers belong to src/platform/linux/ alone"
  "Wayland outside the corner|printf '#include <wayland-client.h>\n' >>src/platform/Top.h|src/platform/Top.h:2: #include <wayland-client.h>: X11, Wayland, xkbcommon and libdecor headers belong to src/platform/linux/ alone"
  "xkbcommon outside the corner|printf '#include <xkbcommon/xkbcommon.h>\n' >>src/platform/Base.h|src/platform/Base.h:3: #include <xkbcommon/xkbcommon.h>: X11, Wayland, xkbcommon and libdecor headers belong to src/platform/linux/ alone"
  "libdecor outside the corner|printf '#include <libdecor.h>\n' >>src/platform/Extra.h|src/platform/Extra.h:3: #include <libdecor.h>: X11, Wayland, xkbcommon and libdecor headers belong to src/platform/linux/ alone"
  "SDL_syswm.h outside the corner|printf '#include <SDL_syswm.h>\n' >>src/platform/Top.cpp|src/platform/Top.cpp:4: #include <SDL_syswm.h>: SDL_syswm.h brings in the window systems' headers and belongs to the desktop corners (src/platform/linux/) alone"
  "an include through a macro|printf '#include TOP_HEADER\n' >>src/platform/Base.cpp|src/platform/Base.cpp:4: #include TOP_HEADER: an include through a macro, which this check cannot follow"
  "an extern declaration in a source file|printf 'extern int Hidden(int Count);  // of Top\n' >>src/platform/Base.cpp|src/platform/Base.cpp:4: extern int Hidden(int Count);  // of Top: a declaration of another unit's name, past its header"
)

for entry in "${CASES[@]}"; do
  IFS='|' read -r name fault want <<<"$entry"
  plant
  eval "$fault"
  said=$(bash "$CHECK" layers.txt src 2>&1)
  code=$?
  if [ -z "$want" ]; then
    ((code == 0)) && [ -z "$said" ] || fail "$name: the check failed the tree (code $code): $said"
  else
    ((code == 1)) || fail "$name: the check exits with $code, not 1: $said"
    grep -qF -- "$want" <<<"$said" || fail "$name: the check did not say '$want', but: $said"
    (($(grep -c . <<<"$said") == 1)) || fail "$name: not the one offending include alone: $said"
  fi
done

# The real tree: as it stands it passes; with a fault planted in a copy of it, it fails and names the line.
cd "$ROOT" || exit 2
said=$(bash "$CHECK" src/layers.txt src 2>&1) || fail "the real tree breaks its layers: $said"
REAL_CASES=(
  "Forms including Dialogs again, as it once did for the error box|sed -i '0,/^#include \"Forms.h\"$/s//#include \"Forms.h\"\n#include \"Dialogs.h\"/' src/platform/Forms.cpp|src/platform/Forms.cpp:3: #include \"Dialogs.h\": Forms (layer 5) may include only the units of the layers below it, and Dialogs is on layer 6"
  "Presentation including Forms in angle brackets|sed -i '0,/^#include \"Presentation.h\"$/s//#include \"Presentation.h\"\n#include <Forms.h>/' src/platform/Presentation.cpp|: #include <Forms.h>: Presentation (layer 4) may include only the units of the layers below it, and Forms is on layer 5"
  "Forms including Xlib itself|sed -i '0,/^#include <SDL.h>$/s//#include <SDL.h>\n#include <X11\/Xlib.h>/' src/platform/Forms.cpp|: #include <X11/Xlib.h>: X11, Wayland, xkbcommon and libdecor headers belong to src/platform/linux/ alone"
)
for entry in "${REAL_CASES[@]}"; do
  IFS='|' read -r name fault want <<<"$entry"
  rm -rf "$TMP/real" && mkdir -p "$TMP/real" && cp -r "$ROOT/src" "$TMP/real/"
  cd "$TMP/real" || exit 2
  eval "$fault"
  said=$(bash "$CHECK" src/layers.txt src 2>&1)
  code=$?
  ((code == 1)) && grep -qF -- "$want" <<<"$said" && (($(grep -c . <<<"$said") == 1)) ||
    fail "$name: the real tree with it planted (code $code): $said"
done

exit $FAILED
