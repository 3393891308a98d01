# Sourced by the formatter's oracle scripts, called as SCRIPT PROGRAM FOLDER: sets
# program, images (the folder, emptied), here, top (the checkout) and work (a temporary
# folder removed at exit); mtools checks every image it opens and writes long names.
program=$1
images=$2
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
rm -rf "$images"
mkdir -p "$images"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=0 MTOOLS_NO_VFAT=0

# windows PATH: the Linux path as Wine's Z: drive sees it.
windows() { printf 'Z:%s' "${1//\//\\}"; }
