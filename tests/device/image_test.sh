# The shared start of the image tests, sourced by them: strict mode, the test program
# (the first argument), the top of the tree, a work folder removed at the end, and
# windows PATH, which gives the Z: path under which Wine sees a Linux path.
set -euo pipefail
program=$1
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows() { printf 'Z:%s' "${1//\//\\}"; }
# random_disk_image SECTORS: $image becomes a disk of random sectors with a blank
# partition table (its first sector zero), and $work/before.img a copy of it.
random_disk_image() {
  image=$work/disk.img
  head -c $(($1 * 512)) /dev/urandom > "$image"
  dd if=/dev/zero of="$image" bs=512 count=1 conv=notrunc status=none
  cp "$image" "$work/before.img"
}
# partitioned_test_disk WRITE_SECTORS: the disk of the drive tests: $sectors (64 MiB) of
# random sectors with a blank partition table (random_disk_image), the partition at
# $start of $length sectors, and $work/to-write.bin of WRITE_SECTORS random sectors.
partitioned_test_disk() {
  sectors=131072
  start=2048
  length=100000
  random_disk_image $sectors
  head -c $(($1 * 512)) /dev/urandom > "$work/to-write.bin"
}
