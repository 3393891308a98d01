#!/usr/bin/env bash
# What the format dialog leaves on a product disk, checked from the Linux side.
# formatdisk.exe (given as $1) formats a simulated product disk that serves an image
# file, through the dialog's path (target, partition table, formatter, table again);
# the images stay in the folder $2.
#
# For each: Python's struct reads the MBR (the entries the run must leave), the
# partition is cut out of the image, fsck.fat -n exits 0 on it, mtools writes a file to
# it and reads it back equal, and fsck.fat is clean again.
set -euo pipefail
source "$(dirname "$0")/oracle_common.sh"

fail() { echo "dialog oracles: $*" >&2; exit 1; }
payload=$work/payload.bin
head -c 200000 /dev/urandom > "$payload"

# run NAME SECTORS [options]: a fresh sparse image formatted through the dialog; the
# shown message must be 20111 (Format Complete !).
run() {
  local name=$1 sectors=$2
  shift 2
  image=$images/$name.img
  rm -f "$image"
  truncate -s $((sectors * 512)) "$image"
  local out
  out=$("$top/scripts/wine-run.sh" "$program" "$@" "$(windows "$image")" "$sectors" | tr -d '\r') ||
    fail "$name: formatdisk failed: $out"
  echo "$name: $out"
  grep -q '^result 20111 ' <<<"$out" || fail "$name: not complete: $out"
}

# mbr IMAGE: the four entries as "boot type lba count" lines, the signature checked.
mbr() {
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    sector = f.read(512)
if sector[510:512] != b"\x55\xaa":
    sys.exit("no MBR signature")
for i in range(4):
    boot, typ, lba, count = struct.unpack_from("<B3xB3xII", sector, 446 + 16 * i)
    print(f"{boot:#04x} {typ:#04x} {lba} {count}")
PY
}

# filesystem IMAGE LBA COUNT: the partition cut out, checked and written with mtools.
filesystem() {
  local part=$work/part.img
  rm -f "$part"
  dd if="$1" of="$part" bs=512 skip="$2" count="$3" conv=sparse status=none
  fsck.fat -n "$part" >/dev/null || fail "$1: fsck.fat finds faults in the partition at $2"
  mcopy -i "$part" "$payload" ::PAYLOAD.BIN || fail "$1: mcopy cannot write"
  mcopy -i "$part" ::PAYLOAD.BIN "$work/back.bin" || fail "$1: mcopy cannot read"
  cmp -s "$payload" "$work/back.bin" || fail "$1: the file read back differs"
  fsck.fat -n "$part" >/dev/null || fail "$1: fsck.fat finds faults after the write"
}

# The whole disk: entry 0 active FAT32 from 63 to the end, entries 1-3 empty.
sectors=2097152
run whole-disk $sectors
expected="0x80 0x0c 63 $((sectors - 63))
0x00 0x00 0 0
0x00 0x00 0 0
0x00 0x00 0 0"
[ "$(mbr "$images/whole-disk.img")" = "$expected" ] || fail "whole disk: MBR entries $(mbr "$images/whole-disk.img")"
filesystem "$images/whole-disk.img" 63 $((sectors - 63))

# The whole disk again with the cluster verify (a small disk: one request per cluster).
sectors=140000
run whole-disk-verify $sectors --verify
read -r boot type lba count < <(mbr "$images/whole-disk-verify.img" | head -1)
[ "$boot $type $lba $count" = "0x80 0x0c 63 $((sectors - 63))" ] || fail "whole disk verify: entry 0 $boot $type $lba $count"
filesystem "$images/whole-disk-verify.img" 63 $((sectors - 63))

# The first drive of two: its entry typed 0x0C again, the second drive's untouched.
sectors=2097152
each=$(((sectors - 63) / 2))
run drive $sectors --drive
expected="0x00 0x0c 63 $each
0x00 0x0c $((63 + each)) $each
0x00 0x00 0 0
0x00 0x00 0 0"
[ "$(mbr "$images/drive.img")" = "$expected" ] || fail "drive: MBR entries $(mbr "$images/drive.img")"
filesystem "$images/drive.img" 63 $each
echo "dialog oracles: every image checks out (in $images)"
