#!/bin/bash
# Builds FreeType, SDL2 and SDL2_ttf for 64-bit Windows with MinGW-w64 from Debian's own source packages, each once
# for each version: the sources come through apt-get source from the Debian archive this machine's apt is set up for
# (its signatures checked as apt checks them), with an apt configuration of our own so that the machine's apt state
# stays as it was. Usage: deps.sh DEPS-DIR; prints the install prefixes as one CMake list.
#
# DEPS-DIR/<source package>-<version>/<build>/ holds a library's source, build and install prefix, where <build> is
# named by what the build depends on (the compiler, this recipe, the libraries beneath it, as its stamp lists them):
# a build once made is found again by every checkout on the machine, and two checkouts of different recipes keep a
# build each. One run at a time works in DEPS-DIR (a lock), so that checkouts side by side build a library once.
# PELLIMORE_WINDOWS_UPDATE=1 reads the archive's source lists anew (they are read once, then kept, so that the same
# versions are built again).
set -euo pipefail
DEPS=${1:?deps directory}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
JOBS=${JOBS:-$(nproc)}
export LC_ALL=C
mkdir -p "$DEPS"
DEPS=$(cd "$DEPS" && pwd)
exec 9>"$DEPS/lock"
flock 9

say() { echo "windows deps: $*" >&2; }
die() { say "$*"; exit 1; }

# ld orders a DLL's import table by the paths of the import libraries it read: ours beside MinGW's own under /usr.
# The bytes (the game's too) are the same from any directory on the same side of /usr/lib/gcc; the user's cache, under
# /home or /root, sorts before it.
if [[ "$DEPS" > /usr/lib/gcc ]]; then
  say "note: $DEPS sorts after /usr/lib/gcc, so the import tables differ in order from a build with the cache in /home"
fi
command -v x86_64-w64-mingw32-gcc-posix >/dev/null || die "no MinGW-w64 compiler (g++-mingw-w64-x86-64-posix)"
command -v dpkg-source >/dev/null || die "no dpkg-source (dpkg-dev), which apt-get source unpacks with"

# The source lists: every deb entry of the machine's apt sources, as deb-src of the same archives, suites and
# components, with the same keys.
APT=$DEPS/apt
mkdir -p "$APT/etc/sources.list.d" "$APT/lists/partial" "$APT/cache/archives/partial"
eval "$(apt-config shell HOST_LIST Dir::Etc::SourceList/f HOST_PARTS Dir::Etc::SourceParts/d)"
new_sources=$(mktemp)
trap 'rm -f "$new_sources"' EXIT
{
  [ -f "${HOST_LIST:-}" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$HOST_LIST"
  for f in "${HOST_PARTS:-/nonexistent}"/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done
} >"$new_sources.list"
for f in "${HOST_PARTS:-/nonexistent}"/*.sources; do
  [ -f "$f" ] || continue
  # One stanza a paragraph; a stanza of binary packages becomes one of sources, every other field kept as it is.
  awk 'BEGIN { RS = ""; ORS = "" }
    { n = split($0, line, "\n"); keep = 0; out = ""
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^Types:/ && line[i] ~ /[ \t]deb(-src)?([ \t]|$)/) { keep = 1; line[i] = "Types: deb-src" }
        out = out line[i] "\n"
      }
      if (keep) print out "\n" }' "$f"
done >"$new_sources"
[ -s "$new_sources" ] || [ -s "$new_sources.list" ] || die "no deb entries in this machine's apt sources"
# Other lists than last time (another archive or suite) are read anew.
if ! cmp -s "$new_sources" "$APT/etc/sources.list.d/sources.sources" ||
  ! cmp -s "$new_sources.list" "$APT/etc/sources.list"; then
  mv "$new_sources" "$APT/etc/sources.list.d/sources.sources"
  mv "$new_sources.list" "$APT/etc/sources.list"
  rm -f "$APT"/lists/*_Sources* "$APT"/lists/*Release*
else
  rm -f "$new_sources.list"
fi

APT_OPTS=(-o "Dir::Etc::SourceList=$APT/etc/sources.list" -o "Dir::Etc::SourceParts=$APT/etc/sources.list.d"
  -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache" -o "Acquire::Languages=none" -q)
# As root, apt hands its downloads to its own user, who may not write into the build directory; it would fall back to
# root with a warning on every file.
[ "$(id -u)" = 0 ] && APT_OPTS+=(-o "APT::Sandbox::User=root")

if [ "${PELLIMORE_WINDOWS_UPDATE:-0}" = 1 ] || ! compgen -G "$APT/lists/*_Sources*" >/dev/null; then
  say "reading the archive's source lists"
  apt-get "${APT_OPTS[@]}" update >"$APT/update.log" 2>&1 || { cat "$APT/update.log" >&2; die "apt-get update failed"; }
  # apt leaves an index whose signature failed out and says so only as a warning.
  if grep -E '^(W|E): ' "$APT/update.log" | grep -q -i -E 'signature|not signed|NO_PUBKEY|unauthenticated'; then
    cat "$APT/update.log" >&2
    die "the archive's signatures could not be checked"
  fi
fi

# The version apt-get source takes: the newest among the lists.
source_version() {
  apt-get "${APT_OPTS[@]}" source --print-uris "$1" 2>/dev/null |
    sed -n "s/^'[^']*' $1_\(.*\)\.dsc [0-9]* .*/\1/p"
}

# The compiler as Debian packaged it, so that an update of it builds the libraries again.
COMPILER="$(x86_64-w64-mingw32-gcc-posix --version | head -1)"
COMPILER+=" $(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix 2>/dev/null || true)"
RECIPE=$(cat "$0" "$TOOLCHAIN" | sha256sum | cut -d' ' -f1)
PREFIXES=()
KEYS=()
MAPS="-ffile-prefix-map=$DEPS=/windows-deps"

# Builds source package $1 of upstream series $2 (a version prefix) with CMake options $3...; sets KEY to
# <package>-<version>.
build_package() {
  local name=$1 series=$2 version dir stamp
  shift 2
  version=$(source_version "$name")
  [ -n "$version" ] || die "no source package $name in the archive's lists (see $APT/update.log)"
  case "$version" in
    "$series".*) ;;
    *) die "$name is $version here; the Windows build is made from the $series series that Debian 12 ships" ;;
  esac
  KEY=$name-$version
  # An option may name the package's own version as @KEY@.
  set -- "${@//@KEY@/$KEY}"
  stamp="$KEY; $COMPILER; recipe $RECIPE; on ${KEYS[*]:-nothing}"
  dir=$DEPS/$KEY/$(sha256sum <<<"$stamp" | cut -c1-16)
  # Each library's folder is named in the bytes as /windows-deps/<package>-<version>, whichever build of it this is
  # (the last map that matches a path is the one taken).
  MAPS+=" -ffile-prefix-map=$dir=/windows-deps/$KEY"
  if [ -f "$dir/stamp" ] && [ "$(cat "$dir/stamp")" = "$stamp" ]; then
    say "$KEY: built before ($dir)"
    PREFIXES+=("$dir/prefix")
    KEYS+=("$KEY/$(basename "$dir")")
    return 0
  fi
  say "$KEY: fetching and building (log in $dir/build.log)"
  rm -rf "$dir"
  mkdir -p "$dir/source"
  # apt-get source checks each file against the hashes of the signed lists and refuses one that is not authenticated.
  (cd "$dir/source" && apt-get "${APT_OPTS[@]}" source "$name=$version") >"$dir/build.log" 2>&1 ||
    { tail -20 "$dir/build.log" >&2; die "apt-get source $name=$version failed"; }
  local tree
  tree=$(find "$dir/source" -mindepth 1 -maxdepth 1 -type d | head -1)
  [ -f "$tree/CMakeLists.txt" ] || die "no source tree in $dir/source"
  mv "$tree" "$dir/src"
  # The source's own time for whatever the compiler and linker stamp (the DLL's header too); build paths mapped away
  # so that the DLL's bytes do not depend on where the tree lies; no symbols.
  local epoch
  epoch=$(cd "$dir/src" && dpkg-parsechangelog -STimestamp)
  # The prefixes of the libraries built before are in the list so that find_package finds them.
  local prefixes
  prefixes=$(IFS=';'; echo "${PREFIXES[*]}")
  if ! (
    export SOURCE_DATE_EPOCH=$epoch
    cmake -S "$dir/src" -B "$dir/build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/prefix" -DPELLIMORE_WINDOWS_PREFIXES="$prefixes" \
      -DCMAKE_PREFIX_PATH="$prefixes" -DCMAKE_C_FLAGS="$MAPS" -DCMAKE_CXX_FLAGS="$MAPS" -DCMAKE_SHARED_LINKER_FLAGS=-s \
      -DCMAKE_EXE_LINKER_FLAGS=-s "$@" &&
      cmake --build "$dir/build" -j"$JOBS" && cmake --install "$dir/build"
  ) >>"$dir/build.log" 2>&1; then
    tail -40 "$dir/build.log" >&2
    die "$KEY did not build"
  fi
  echo "$stamp" >"$dir/stamp"
  PREFIXES+=("$dir/prefix")
  KEYS+=("$KEY/$(basename "$dir")")
}

# FreeType alone: no zlib, bzip2, PNG, HarfBuzz or Brotli from outside (its own inflate reads compressed fonts).
build_package freetype 2.12 -DBUILD_SHARED_LIBS=ON -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
FREETYPE=$KEY
# SDL2 as a DLL with its SDL2main; its revision names the Debian source it was built from.
build_package libsdl2 2.26 -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
  -DSDL_VENDOR_INFO="MinGW-w64 build of Debian @KEY@"
SDL=$KEY
# SDL2_ttf on that FreeType and SDL2, as Debian's but for HarfBuzz, which the game's Latin text does not need.
build_package libsdl2-ttf 2.20 -DBUILD_SHARED_LIBS=ON -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF
TTF=$KEY
say "using $FREETYPE, $SDL, $TTF"
(IFS=';'; echo "${PREFIXES[*]}")
