#!/bin/bash
# Installs the Debian packages a make target needs that are missing, when we are root; otherwise names the one line
# that would, to be run as root, and fails. A package counts as present when it is installed or when an installed one
# provides it (libsdl2-compat-dev stands for libsdl2-dev, pkgconf for pkg-config), and nothing installed is removed
# to make room for one. Usage: deps.sh PACKAGE...
set -u

# Every package installed, and every name an installed one provides.
present=$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null |
  awk -F'|' '$1 ~ /^ii/ { print $2; n = split($3, p, /, */); for (i = 1; i <= n; i++) { sub(/ .*/, "", p[i]); print p[i] } }' |
  sort -u)
missing=$(printf '%s\n' "$@" | sort -u | grep -v -x -F -f <(printf '%s\n' "$present" | grep .) | xargs)
[ -z "$missing" ] && exit 0

line="apt-get update && apt-get install -y --no-remove $missing"
if [ "$(id -u)" != 0 ]; then
  echo "Missing packages: as root run: $line"
  exit 1
fi
count=$(wc -w <<<"$missing")
echo "packages: installing $count ($missing)"
start=$EPOCHREALTIME
log=$(mktemp "${TMPDIR:-/tmp}/pellimore-deps.XXXXXX.log")
if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-remove $missing; } >"$log" 2>&1; then
  sed 's/^/  | /' "$log"
  echo "packages: FAILED; the output above is also in $log"
  exit 1
fi
rm -f "$log"
echo "packages: done in $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
