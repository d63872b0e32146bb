#!/bin/bash
# Installs the Debian packages a make target needs that are missing, when we are root; otherwise names the one line
# that would, to be run as root, and fails. A package counts as present when it is installed or when an installed one
# provides it (libsdl2-compat-dev stands for libsdl2-dev, pkgconf for pkg-config), and nothing installed is removed
# to make room for one. Usage: deps.sh [--if-installable WHAT] PACKAGE...
# With --if-installable, a set that this machine's apt cannot provide (a package without a candidate for this
# architecture, even after reading the lists anew as root) is left out with one line saying WHAT goes without it, and
# that is no failure; a set it can provide is asked for like any other.
set -u
what=
if [ "${1:-}" = --if-installable ]; then
  what=${2:?what goes without the packages}
  shift 2
fi

# Every package installed, and every name an installed one provides.
present=$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null |
  awk -F'|' '$1 ~ /^ii/ { print $2; n = split($3, p, /, */); for (i = 1; i <= n; i++) { sub(/ .*/, "", p[i]); print p[i] } }' |
  sort -u)
missing=$(printf '%s\n' "$@" | sort -u | grep -v -x -F -f <(printf '%s\n' "$present" | grep .) | xargs)
[ -z "$missing" ] && exit 0

# The packages among $missing that apt has no version of to install.
no_candidate() {
  local p
  for p in $missing; do
    apt-cache policy "$p" 2>/dev/null | grep -q '^ *Candidate: [^(]' || printf '%s ' "$p"
  done
}
updated=0
if [ -n "$what" ]; then
  lacking=$(no_candidate)
  # The lists of a fresh machine may be empty or old: as root, read them anew before concluding.
  if [ -n "$lacking" ] && [ "$(id -u)" = 0 ]; then
    apt-get update -qq >/dev/null 2>&1 && updated=1
    lacking=$(no_candidate)
  fi
  if [ -n "$lacking" ]; then
    echo "packages: $what left out: apt has no ${lacking% } for $(dpkg --print-architecture 2>/dev/null || uname -m)"
    exit 0
  fi
fi

line="apt-get update && apt-get install -y --no-remove $missing"
if [ "$(id -u)" != 0 ]; then
  echo "Missing packages: as root run: $line"
  exit 1
fi
count=$(wc -w <<<"$missing")
echo "packages: installing $count ($missing)"
start=$EPOCHREALTIME
log=$(mktemp "${TMPDIR:-/tmp}/pellimore-deps.XXXXXX.log")
if ! { { ((updated)) || apt-get update -qq; } && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-remove $missing; } >"$log" 2>&1; then
  sed 's/^/  | /' "$log"
  echo "packages: FAILED; the output above is also in $log"
  exit 1
fi
rm -f "$log"
echo "packages: done in $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
