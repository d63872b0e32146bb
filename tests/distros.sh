#!/bin/bash
# Proves the game on fresh Debian machines: for each stack a new chroot under build/distros/, the tree copied in, the
# README's set-up run as root, the build, the tests by label; then one table. Run as root (make test-distros).
#   distros.sh [STACK...]            the stacks below, by default all
#   distros.sh shell STACK [CMD...]  a shell (or CMD) inside that stack's chroot, as the runs leave it
# DISTROS_LABELS: the CTest labels to run (default "unit"; "unit e2e" for the real-window cases too).
# DISTROS_FONTS: Debian packages of fonts to add, as a desktop brings them (default: Noto and Liberation).
set -u

SRC=$(cd "$(dirname "$0")/.." && pwd)
DIR=${DISTROS_DIR:-$SRC/build/distros}
LABELS=${DISTROS_LABELS:-unit}
FONTS=${DISTROS_FONTS-fonts-noto-core fonts-liberation2}
JOBS=${JOBS:-$(nproc)}

# Stack: Debian release, what the user installed before the game's set-up, what it is.
declare -A SUITE=([debian12]=bookworm [debian13]=trixie [debian13-compat]=trixie)
declare -A CHOSEN=([debian12]="" [debian13]="libsdl2-dev" [debian13-compat]="libsdl2-compat-dev")
STACKS=(debian12 debian13 debian13-compat)

say() { echo "distros: $*"; }
die() {
  echo "distros: $*" >&2
  exit 1
}

# The Debian archive this machine is set up with: the first source that is not the security archive's.
mirror() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }
         /^URIs:/ { print $2 }' | grep -v -- '-security' | grep -v -i 'security\.' | head -1
}

# Runs a command after its first argument, timed: "STACK: STEP: done in N s", or its log's end when it fails.
step() {
  local name=$1 log=$2 start=$EPOCHREALTIME status
  shift 2
  "$@" >"$log" 2>&1
  status=$?
  local took
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
  if ((status == 0)); then
    say "$name: done in $took s"
  else
    say "$name: FAILED (exit code $status after $took s; $log), its end:"
    tail -25 "$log" | sed 's/^/  | /'
  fi
  return "$status"
}

# A release's base system, made once and copied for each stack.
base() {
  local suite=$1 root=$DIR/$1-base
  [ -x "$root/usr/bin/apt-get" ] && return 0
  command -v debootstrap >/dev/null || die "debootstrap is missing: as root run: apt-get update && apt-get install -y debootstrap"
  local from
  from=$(mirror)
  [ -n "$from" ] || die "no Debian archive in /etc/apt/sources.list*"
  rm -rf "$root"
  step "$suite: debootstrap" "$DIR/$suite-base.log" debootstrap --variant=minbase "$suite" "$root" "$from"
}

# Inside the stack's chroot, in a mount namespace of its own (its mounts go with it, and nothing of the machine's
# can be reached through them once it ends), with a process namespace whose processes all end with it. The chroot's
# directory becomes that namespace's root, as a machine's root is a mount of its own: in a plain chroot, "/" is no
# mount point (unshare --mount cannot make it private) and the kernel refuses user namespaces to a chrooted process,
# and the game's tests take mount namespaces of their own, as root and as a user.
inside() {
  local root=$1
  shift
  unshare --mount --pid --fork --propagation private /bin/bash -c '
    root=$1; shift
    mount --bind "$root" "$root" &&
    mount -t proc proc "$root/proc" && mount -t sysfs sys "$root/sys" && mount --bind /dev "$root/dev" &&
      mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx" &&
      mount -t tmpfs shm "$root/dev/shm" && mount -t tmpfs tmp "$root/tmp" && mount -t tmpfs run "$root/run" || exit 1
    chmod 1777 "$root/tmp" "$root/dev/shm"
    # What a booted machine has in /run: the session lists of systemd-logind, which WirePlumber watches (without
    # them it gives up, and PipeWire has no default output).
    mkdir -p "$root"/run/systemd/{seats,sessions,users,machines} "$root/run/lock" "$root/run/user"
    cd "$root" && pivot_root . . && umount -l . || exit 1
    exec chroot / /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"' inside "$root" "$@"
}

# A new chroot for the stack, from the release's base, set up as a fresh machine: the archive, the updates, no
# services started by packages, the tree in /src.
fresh() {
  local stack=$1 suite=${SUITE[$1]} root=$DIR/$1
  base "$suite" || return 1
  rm -rf "$root"
  cp -a "$DIR/$suite-base" "$root" || return 1
  local from
  from=$(mirror)
  printf 'deb %s %s main\ndeb %s %s-updates main\n' "$from" "$suite" "$from" "$suite" >"$root/etc/apt/sources.list"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" && chmod 755 "$root/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
  mkdir -p "$root/src"
  (cd "$SRC" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -c) | tar -x -C "$root/src"
}

# One stack: chroot, what the user chose, the README's set-up line as root, the build, each label's tests.
run_stack() {
  local stack=$1 root=$DIR/$1 logs=$DIR/$1.logs start=$EPOCHREALTIME
  rm -rf "$logs" && mkdir -p "$logs"
  RESULT[$stack]=""
  step "$stack: fresh chroot" "$logs/fresh.log" fresh "$stack" || return 1
  step "$stack: the user's packages (${CHOSEN[$stack]:-none}, $FONTS)" "$logs/chosen.log" inside "$root" /bin/sh -c \
    "apt-get update -qq && apt-get install -y -qq ${CHOSEN[$stack]} $FONTS" || return 1
  # The README's line, as it stands, with the target that installs every tool of the suite and configures it.
  local setup
  setup=$(grep -x '    command -v make .* make test' "$SRC/README.md" | sed 's/^    //; s/make test$/make test-build/')
  [ -n "$setup" ] || die "README.md gives no test command"
  step "$stack: set-up ($setup)" "$logs/setup.log" inside "$root" /bin/sh -c "cd /src && $setup" || return 1
  VERSIONS[$stack]=$(inside "$root" /bin/sh -c 'echo "Debian $(cat /etc/debian_version), SDL $(pkg-config --modversion sdl2)" \
    "($(dpkg-query -W -f="\${db:Status-Abbrev}\${Package} \${Version}\n" libsdl2-2.0-0 libsdl2-compat 2>/dev/null |
      sed -n "s/^ii *//p" | head -1))," \
    "SDL_ttf $(pkg-config --modversion SDL2_ttf), $(fc-list | wc -l) fonts"')
  step "$stack: build" "$logs/build.log" inside "$root" /bin/sh -c "cd /src && cmake --build build -j$JOBS" || return 1
  local label
  for label in $LABELS; do
    step "$stack: ctest -L $label" "$logs/$label.log" inside "$root" /bin/sh -c \
      "cd /src/build && ctest -j4 -L '^$label\$' --output-on-failure"
    RESULT[$stack]+="$label=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$logs/$label.log") "
  done
  TOOK[$stack]=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
}

[ "$(id -u)" = 0 ] || die "the chroots need root: as root run: make test-distros"
mkdir -p "$DIR"

if [ "${1:-}" = shell ]; then
  [ -n "${2:-}" ] && [ -d "$DIR/$2" ] || die "usage: distros.sh shell STACK [CMD...] (made stacks: $(ls "$DIR" | grep -v -e '-base' -e '\.' | xargs))"
  root=$DIR/$2
  shift 2
  inside "$root" "${@:-/bin/bash}"
  exit
fi

[ $# -gt 0 ] && STACKS=("$@")
declare -A RESULT VERSIONS TOOK
for stack in "${STACKS[@]}"; do
  [ -n "${SUITE[$stack]:-}" ] || die "no stack $stack (stacks: ${!SUITE[*]})"
done
for stack in "${STACKS[@]}"; do run_stack "$stack"; done

# stack × label: passed, or how many of how many failed.
status=0
{
  printf '| stack | what it has |'; for label in $LABELS; do printf ' %s |' "$label"; done; printf ' time |\n'
  printf '|---|---|'; for label in $LABELS; do printf -- '---|'; done; printf -- '---|\n'
  for stack in "${STACKS[@]}"; do
    printf '| %s | %s |' "$stack" "${VERSIONS[$stack]:-not set up}"
    for label in $LABELS; do
      counts=$(sed -n "s/.*$label=\([0-9]*\) \([0-9]*\) .*/\1 \2/p" <<<" ${RESULT[$stack]:-}")
      read -r failed total <<<"$counts"
      if [ -z "$counts" ]; then printf ' not run |'; status=1
      elif ((failed == 0)); then printf ' passed (%s) |' "$total"
      else printf ' FAILED %s of %s |' "$failed" "$total"; status=1; fi
    done
    printf ' %s |\n' "${TOOK[$stack]:+${TOOK[$stack]} s}"
  done
} | tee "$DIR/table.md"
exit "$status"
