#!/usr/bin/env bash
# Outside evidence for the Windows 98 disk and drive: the Linux side fills a disk image
# with random sectors and a blank partition table, the program (w98io.cpp) writes and
# reads it through the maker's disk driver and through vwin32 on the simulated Windows 98
# machine, and dd, cmp and Python's struct check the result: a 130-sector write landed
# whole, the write whose second chunk failed left exactly its first 64 sectors, the
# drive's write landed at its partition's offset, the bytes read are the image's, and
# the driver's record and partition node hold the published fields.
# Usage: w98_io.sh W98IO.exe
source "$(dirname "$0")/image_test.sh"

partitioned_test_disk 130

"$top/scripts/wine-run.sh" "$program" "$(windows "$image")" $sectors $start $length \
  "$(windows "$work/to-write.bin")" "$(windows "$work")"

cp "$work/before.img" "$work/expected.img"
dd if="$work/to-write.bin" of="$work/expected.img" bs=512 seek=1000 conv=notrunc status=none
dd if="$work/to-write.bin" of="$work/expected.img" bs=512 seek=3000 count=64 conv=notrunc status=none
dd if="$work/to-write.bin" of="$work/expected.img" bs=512 seek=$((start + 500)) conv=notrunc status=none
# Everything behind the partition table, byte for byte.
cmp <(tail -c +513 "$image") <(tail -c +513 "$work/expected.img")
dd if="$work/before.img" of="$work/expected-disk-read.bin" bs=512 skip=100 count=128 status=none
cmp "$work/disk-read.bin" "$work/expected-disk-read.bin"
dd if="$work/before.img" of="$work/expected-drive-read.bin" bs=512 skip=$start count=64 status=none
cmp "$work/drive-read.bin" "$work/expected-drive-read.bin"

python3 - "$work/record.bin" "$work/node.bin" $start <<'PY'
import struct, sys
record = open(sys.argv[1], 'rb').read()
node = open(sys.argv[2], 'rb').read()
start = int(sys.argv[3])
assert len(record) == 221 and len(node) == 62, (len(record), len(node))
first_node, = struct.unpack_from('<I', record, 16)
assert first_node != 0, "no partition node"
assert record[116] == 0, "an IDE disk says bus 0"
assert record[32] & 0x04 == 0, "not removable"
assert record[138:146] == b'ACME    ', record[138:146]
assert record[146:162] == b'IMAGE DISK      ', record[146:162]
assert record[162:166] == b'2.01', record[162:166]
assert struct.unpack_from('<H', record, 219)[0] == 512
next_node, = struct.unpack_from('<I', node, 16)
assert next_node == 0, "C: is the only partition"
assert node[20] == 2, "drive index of C:"
assert struct.unpack_from('<I', node, 40)[0] == start
assert node[61] == 0x0C
PY
echo "w98_io: disk and drive sectors and the driver's records match"
