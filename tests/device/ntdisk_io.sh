#!/usr/bin/env bash
# Outside evidence for the NT disk's sector transfers: the Linux side fills a disk image
# with random sectors, the program (ntdiskio.cpp) reads and writes it through clNtDisk on
# the simulated machine with one injected failure per transfer, and cmp compares the
# bytes read and the whole image afterwards with what they must be.
# Usage: ntdisk_io.sh NTDISKIO.exe
source "$(dirname "$0")/image_test.sh"

sectors=131072  # 64 MiB
image=$work/disk.img
truncate -s $((sectors * 512)) "$image"
head -c $((128 * 512)) /dev/urandom > "$work/to-read.bin"
dd if="$work/to-read.bin" of="$image" bs=512 seek=100 conv=notrunc status=none
head -c $((300 * 512)) /dev/urandom > "$work/to-write.bin"
# The last sector, read by the disk's initialisation, must stay as it is too.
head -c 512 /dev/urandom | dd of="$image" bs=512 seek=$((sectors - 1)) conv=notrunc status=none
cp "$image" "$work/expected.img"
dd if="$work/to-write.bin" of="$work/expected.img" bs=512 seek=5000 conv=notrunc status=none

"$top/scripts/wine-run.sh" "$program" "$(windows "$image")" $sectors 100 128 "$(windows "$work/read.bin")" \
  5000 "$(windows "$work/to-write.bin")"
cmp "$work/read.bin" "$work/to-read.bin"
cmp "$image" "$work/expected.img"
echo "ntdisk_io: read, write and verify match the image"
