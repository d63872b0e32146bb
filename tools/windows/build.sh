#!/bin/bash
# make windows: the libraries for Windows (deps.sh, cached by version), the game cross-built with the MinGW-w64
# toolchain in build/windows/, and the zip for Windows: the game, every DLL it loads that Windows does not bring, the
# licences of all of it and a readme; the same bytes from the same commit (time stamps the commit's, entries sorted,
# no Unix attributes). Usage: build.sh VERSION OUTPUT.zip
# With PELLIMORE_WINDOWS_TESTS=ON the unit tests are cross-built beside it (tests/windows/), for the cases under Wine;
# PELLIMORE_WINDOWS_BUILD names another build folder, PELLIMORE_WINDOWS_DEPS another folder for the libraries than
# the user's cache, where every checkout on the machine finds them. One run at a time works in a build folder.
set -euo pipefail
VERSION=${1:?version}
OUT=${2:?output zip}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${PELLIMORE_WINDOWS_BUILD:-$ROOT/build/windows}
DEPS=${PELLIMORE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/pellimore/windows-deps}
TRIPLET=x86_64-w64-mingw32
NAME=pellimore-$VERSION-win64
JOBS=${JOBS:-$(nproc)}
export LC_ALL=C

say() { echo "windows: $*"; }
die() { echo "windows: $*" >&2; exit 1; }

mkdir -p "$(dirname "$BUILD")"
exec 8>"$BUILD.lock"
flock 8
PREFIXES=$(JOBS=$JOBS bash "$HERE/deps.sh" "$DEPS")

say "the game (log in $BUILD/build.log)"
# A build folder configured from another source folder (the check program that stood here before the game) is made
# anew.
if [ -f "$BUILD/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT" "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD"
fi
mkdir -p "$BUILD"
# The program's header carries no time: ld writes none, and SOURCE_DATE_EPOCH would put one there. A release build
# for the zip: no symbols (in the Release flags, so that the toolchain's --no-insert-timestamp stays), no build paths
# in the bytes.
( unset SOURCE_DATE_EPOCH
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPELLIMORE_WINDOWS_PREFIXES="$PREFIXES" -DCMAKE_PREFIX_PATH="$PREFIXES" \
    -DPELLIMORE_TESTS="${PELLIMORE_WINDOWS_TESTS:-OFF}" \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$ROOT=. -ffile-prefix-map=$BUILD=." -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-s" &&
    cmake --build "$BUILD" -j"$JOBS" ) >"$BUILD/build.log" 2>&1 ||
  { tail -40 "$BUILD/build.log" >&2; die "build failed"; }
EXE=$BUILD/pellimore.exe

# Where a DLL may come from: the libraries built here, and the compiler's runtime (libstdc++, libgcc, winpthread).
SEARCH=()
IFS=';' read -r -a prefix_list <<<"$PREFIXES"
for p in "${prefix_list[@]}"; do SEARCH+=("$p/bin"); done
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  SEARCH+=("$(dirname "$(readlink -f "$("$TRIPLET-g++-posix" -print-file-name="$dll")")")")
done
MINGW_LIB=/usr/$TRIPLET/lib

# The DLLs that $1 imports, by name, as the loader reads them.
imports() { "$TRIPLET-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }

# The time stamp in the PE header of $1, in seconds since 1970.
pe_stamp() {
  local header
  header=$(od -An -j60 -N4 -tu4 "$1" | tr -d ' ')
  od -An -j$((header + 8)) -N4 -tu4 "$1" | tr -d ' '
}

# Copies DLL $1 to $2 without its debugging sections (Debian's MinGW runtime DLLs carry them: libstdc++ is 23 MB with
# them, 4 MB without). strip writes its own time into the header unless SOURCE_DATE_EPOCH names one: the DLL's own.
copy_dll() {
  SOURCE_DATE_EPOCH=$(pe_stamp "$1") "$TRIPLET-strip" --strip-debug -o "$2" "$1"
}

STAGE=$BUILD/zip/$NAME
rm -rf "$BUILD/zip"
mkdir -p "$STAGE/licences"
cp "$EXE" "$STAGE/"
# Every DLL the program needs, and every one those need: ours are copied beside it; one of Windows' own is known by
# the import library MinGW carries for it, and anything else is an error rather than a zip that cannot start.
declare -A SEEN=()
RUNTIME_PACKAGES=()
queue=("$EXE")
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r dll; do
    key=${dll,,}
    [ -n "${SEEN[$key]:-}" ] && continue
    SEEN[$key]=1
    found=
    for dir in "${SEARCH[@]}"; do
      [ -f "$dir/$dll" ] && found=$dir/$dll && break
    done
    if [ -n "$found" ]; then
      copy_dll "$found" "$STAGE/$dll"
      queue+=("$found")
      package=$(dpkg -S "$(readlink -f "$found")" 2>/dev/null | cut -d: -f1 || true)
      [ -n "$package" ] && RUNTIME_PACKAGES+=("$package")
    elif [ -f "$MINGW_LIB/lib${key%.dll}.a" ]; then
      :
    else
      die "$(basename "$file") needs $dll, which is neither built here nor part of Windows"
    fi
  done < <(imports "$file")
done

# The licences: the game's, its font's, each library's own and Debian's copyright file for its source package (which
# names the licences of every part of it), and the copyright files of the MinGW runtime packages whose DLLs are inside.
cp "$ROOT/LICENSE" "$STAGE/licences/pellimore.txt"
cp "$ROOT/src/assets/DejaVuSans.LICENSE" "$STAGE/licences/DejaVuSans.txt"
LIBRARIES=()
for p in "${prefix_list[@]}"; do
  dir=$(dirname "$p")
  key=$(basename "$(dirname "$dir")")
  src=$dir/src
  case "$key" in
    libsdl2-ttf-*) lib=SDL2_ttf licences=(LICENSE.txt) ;;
    libsdl2-*) lib=SDL2 licences=(LICENSE.txt) ;;
    freetype-*) lib=FreeType licences=(LICENSE.TXT docs/FTL.TXT) ;;
    *) die "no licence known for $key" ;;
  esac
  for l in "${licences[@]}"; do
    suffix=
    [ "${#licences[@]}" -gt 1 ] && suffix=-$(basename "${l%.*}")
    cp "$src/$l" "$STAGE/licences/$lib$suffix.txt"
  done
  cp "$src/debian/copyright" "$STAGE/licences/$lib.debian-copyright.txt"
  LIBRARIES+=("$lib, from Debian's source package ${key%%-[0-9]*} ${key#"${key%%-[0-9]*}"-}")
done
for package in $(printf '%s\n' "${RUNTIME_PACKAGES[@]}" | sort -u); do
  cp "/usr/share/doc/$package/copyright" "$STAGE/licences/$package.debian-copyright.txt"
done

# The readme, with Windows' line ends: what the zip holds, then the player's readme (keys, rules, options).
{
  compiler=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix 2>/dev/null ||
    "$TRIPLET-gcc-posix" -dumpfullversion)
  sed -e "s/@VERSION@/$VERSION/g" -e "s/@COMPILER@/$compiler/" \
    "$HERE/README.txt" | sed '/@LIBRARIES@/,$d'
  printf '  %s\n' "${LIBRARIES[@]}"
  sed '1,/@LIBRARIES@/d' "$HERE/README.txt"
  echo
  cat "$ROOT/README.TXT"
} | sed 's/\r$//; s/$/\r/' >"$STAGE/README.txt"

if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  STAMP=$(git -C "$ROOT" log -1 --format=%ct)
else
  STAMP=${SOURCE_DATE_EPOCH:?outside a git checkout, SOURCE_DATE_EPOCH gives the zip its time}
fi
mkdir -p "$(dirname "$OUT")"
python3 "$HERE/pack_zip.py" "$OUT" "$STAGE" "$STAMP" "$NAME"
say "$OUT: $(find "$STAGE" -type f | wc -l) files ($(cd "$STAGE" && ls -- *.exe *.dll | xargs))," \
  "sha256 $(sha256sum "$OUT" | cut -d' ' -f1)"
