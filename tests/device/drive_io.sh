#!/usr/bin/env bash
# Outside evidence for the volume sectors of an NT drive on the proxy path: the Linux side
# fills a disk image with random sectors and a blank master boot record, the program
# (driveio.cpp) reads and writes drive G: through its disk with the simulated machine,
# and dd, cmp and Python's struct check the image afterwards: the bytes read are the
# disk's from the partition's first sector on, the write landed at the partition's
# offset, nothing past the partition's end and nothing of drive H: (whose position is
# unknown) was written, and the partition table holds both entries with G:'s new type.
# Usage: drive_io.sh DRIVEIO.exe
source "$(dirname "$0")/image_test.sh"

partitioned_test_disk 300

"$top/scripts/wine-run.sh" "$program" "$(windows "$image")" $sectors $start $length 64 \
  "$(windows "$work/read.bin")" 5000 "$(windows "$work/to-write.bin")"

dd if="$work/before.img" of="$work/expected-read.bin" bs=512 skip=$start count=64 status=none
cmp "$work/read.bin" "$work/expected-read.bin"
cp "$work/before.img" "$work/expected.img"
dd if="$work/to-write.bin" of="$work/expected.img" bs=512 seek=$((start + 5000)) conv=notrunc status=none
# Everything behind the partition table is as expected, byte for byte.
cmp <(tail -c +513 "$image") <(tail -c +513 "$work/expected.img")
python3 - "$image" $start $length <<'PY'
import struct, sys
path, start, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, 'rb') as f:
    mbr = f.read(512)
assert mbr[:446] == bytes(446), "boot code area written"
assert mbr[510:512] == b'\x55\xaa', "no partition table signature"
entries = [struct.unpack_from('<B3sB3sII', mbr, 446 + 16 * i) for i in range(4)]
assert (entries[0][2], entries[0][4], entries[0][5]) == (0x0B, start, length), entries[0]
assert (entries[1][2], entries[1][4], entries[1][5]) == (0x0C, start + length, 1000), entries[1]
assert entries[2][2] == 0 and entries[3][2] == 0, entries
PY
echo "drive_io: volume sectors on the proxy path match the image"
