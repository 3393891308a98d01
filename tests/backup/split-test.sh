#!/usr/bin/env bash
# Split files through the real run (orvu_backuprun.exe, given as $1) on a FAT target:
# the record's byte layout read with Python's struct module, the parts joined and
# compared with the source, first with a 1 MiB part size, then at the real 2 GiB
# boundary with sparse sources.
set -euo pipefail
run=$1
source "$(dirname "$0")/drives.sh"
need_utf8_names
lease_source_and_target
src=$ORVU_DRIVE_WORK/$s backup=$ORVU_DRIVE_WORK/$t/ORVU/$S record=$ORVU_DRIVE_WORK/$t/ORVU/Kelvora.Orvu.Split
joined() { (shopt -s nullglob; cat "$backup/$1" "$backup/$1".split*); }

mkdir -p "$src/Daten"
head -c 1048576 /dev/urandom > "$src/Daten/exact.bin"
head -c 1048577 /dev/urandom > "$src/Daten/one more.bin"
head -c 2621440 /dev/urandom > "$src/Daten/vidéo.img"
out=$(backuprun --type 0 --part-size 1048576 "$T" "$S:\\Daten\\*")
grep -q "^result 0 found 3 processed 3 failed 0 " <<<"$out" || fail "small parts: $out"
[ ! -e "$backup/Daten/exact.bin.split01" ] || fail "a file of exactly one part was split"
[ "$(stat -c %s "$backup/Daten/one more.bin.split01")" = 1 ] || fail "the second part is not 1 byte"
ls "$backup/Daten" | sort > "$ORVU_DRIVE_WORK/listing"
printf '%s\n' exact.bin "one more.bin" "one more.bin.split01" vidéo.img vidéo.img.split01 vidéo.img.split02 |
  sort | cmp -s - "$ORVU_DRIVE_WORK/listing" || fail "parts: $(cat "$ORVU_DRIVE_WORK/listing")"
for f in exact.bin "one more.bin" vidéo.img; do
  joined "Daten/$f" | cmp -s - "$src/Daten/$f" || fail "joined parts of $f differ"
done
expected="$S\\Daten\\one more.bin|2|1048577|0
$S\\Daten\\vidéo.img|3|2621440|0"
[ "$(read_record "$record" | sort)" = "$expected" ] || fail "record: $(read_record "$record")"
attrs=$("$orvu_top/scripts/wine-run.sh" "C:\\windows\\system32\\attrib.exe" "$T:\\ORVU\\Kelvora.Orvu.Split" 2>/dev/null)
grep -q " H " <<<"$attrs" || fail "the record is not hidden: $attrs"

# The real boundary: 2 GiB is copied whole, 2 GiB + 1 byte becomes two parts.
rm -rf "$src/Daten" "$ORVU_DRIVE_WORK/$t/ORVU"
mkdir -p "$src/Big"
truncate -s 2147483648 "$src/Big/exact.img"
truncate -s 2147483649 "$src/Big/over.img"
for f in exact.img over.img; do
  printf 'first' | dd of="$src/Big/$f" conv=notrunc status=none
  printf 'L' | dd of="$src/Big/$f" bs=1 seek=$(($(stat -c %s "$src/Big/$f") - 1)) conv=notrunc status=none
done
out=$(backuprun --type 0 "$T" "$S:\\Big\\*")
grep -q "^result 0 found 2 processed 2 failed 0 " <<<"$out" || fail "2 GiB: $out"
[ "$(stat -c %s "$backup/Big/exact.img")" = 2147483648 ] || fail "exact.img was not copied whole"
[ ! -e "$backup/Big/exact.img.split01" ] || fail "exact.img was split"
[ "$(stat -c %s "$backup/Big/over.img")" = 2147483648 ] || fail "first part of over.img is not 2 GiB"
[ "$(stat -c %s "$backup/Big/over.img.split01")" = 1 ] || fail "second part of over.img is not 1 byte"
cmp -s "$backup/Big/exact.img" "$src/Big/exact.img" || fail "exact.img differs"
joined Big/over.img | cmp -s - "$src/Big/over.img" || fail "joined parts of over.img differ"
[ "$(read_record "$record")" = "$S\\Big\\over.img|2|2147483649|0" ] || fail "record: $(read_record "$record")"
echo "split-test: passed"
