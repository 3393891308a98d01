# The shared start of the image tests, sourced by them: strict mode, the test program
# (the first argument), the top of the tree, a work folder removed at the end, and
# windows PATH, which gives the Z: path under which Wine sees a Linux path.
set -euo pipefail
program=$1
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows() { printf 'Z:%s' "${1//\//\\}"; }
