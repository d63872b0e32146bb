# The start of the plain checks (install, release, lean set-up): SRC, the tree; SCRATCH, a directory of the check's
# own, removed at its exit; and fail. Usage: source scratch.sh NAME
set -u
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/pellimore-${1:?name}.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
