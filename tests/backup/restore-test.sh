#!/usr/bin/env bash
# Restore and delete through the real runs (orvu_backuprun.exe, given as $1), checked
# from Linux: a backed-up tree restored after its sources were deleted or changed (diff
# -r, file times read with Python, attributes with attrib), a split file at the real
# 2 GiB boundary joined again, a split file with a part missing that leaves the PC's
# file as it was (cmp), no access change on the PC side (Wine's own trace of the
# security calls), and deletes checked with the record read by Python's struct module.
set -euo pipefail
run=$1
source "$(dirname "$0")/drives.sh"
need_utf8_names
lease_source_and_target
src=$ORVU_DRIVE_WORK/$s root=$ORVU_DRIVE_WORK/$t/ORVU record=$ORVU_DRIVE_WORK/$t/ORVU/Kelvora.Orvu.Split
ref=$ORVU_DRIVE_WORK/reference
attrib() { "$orvu_top/scripts/wine-run.sh" "C:\\windows\\system32\\attrib.exe" "$@" 2>/dev/null | tr -d '\r'; }
# Every file below $1 has the last-write time of its counterpart below $2 (to 1 µs).
same_times() {
  python3 - "$1" "$2" <<'PY' || fail "file times differ"
import os, sys
a, b = sys.argv[1:]
bad = []
for folder, _, files in os.walk(a):
    for name in files:
        x = os.path.join(folder, name)
        y = os.path.join(b, os.path.relpath(x, a))
        if abs(os.stat(x).st_mtime_ns - os.stat(y).st_mtime_ns) >= 1000:
            bad.append(os.path.relpath(x, a))
if bad:
    print("times differ:", bad, file=sys.stderr)
    sys.exit(1)
PY
}

# The tree: names outside ASCII, a hidden and a read-only file, and a sparse file one
# byte over 2 GiB that the backup splits into two parts.
mkdir -p "$src/Données/日本語 フォルダ" "$src/Data/sub" "$src/Big"
echo "über" > "$src/Données/résumé.txt"
echo "中文内容" > "$src/Données/日本語 フォルダ/ファイル.txt"
echo "hidden" > "$src/Data/sub/hidden.txt"
echo "read only" > "$src/Data/readonly.txt"
echo "changes" > "$src/Data/changes.txt"
head -c 3500000 /dev/urandom > "$src/Data/sub/large.bin"
truncate -s 2147483649 "$src/Big/over.img"
printf 'first' | dd of="$src/Big/over.img" conv=notrunc status=none
printf 'L' | dd of="$src/Big/over.img" bs=1 seek=2147483648 conv=notrunc status=none
touch -d "2020-02-29 12:34:56.789" "$src/Données/résumé.txt"
attrib +h "$S:\\Data\\sub\\hidden.txt" >/dev/null
chmod a-w "$src/Data/readonly.txt"
out=$(backuprun --type 0 "$T" "$S:\\*")
grep -q "^result 0 found 7 processed 7 failed 0 " <<<"$out" || fail "backup: $out"
[ -f "$root/$S/Big/over.img.split01" ] || fail "the large file was not split"
cp -a --sparse=always "$src" "$ref"

# Everything restored after the sources are gone.
chmod -R u+w "$src" && rm -rf "${src:?}"/*
out=$(backuprun --restore all "$T" "$T:\\ORVU\\*")
echo "$out"
grep -q "^result 0 found 7 processed 7 failed 0 copied 7 " <<<"$out" || fail "restore all: $out"
diff -r "$ref" "$src" || fail "the restored tree differs from the original"
same_times "$ref" "$src"
grep -q " H " <<<"$(attrib "$S:\\Data\\sub\\hidden.txt")" || fail "hidden attribute lost"
[ -z "$(stat -c %A "$src/Data/readonly.txt" | tr -cd w)" ] || fail "read-only attribute lost"
[ "$(find "$src" -name '*.tmp' | wc -l)" = 0 ] || fail "temporary files left: $(find "$src" -name '*.tmp')"
[ ! -e "$src/Big/over.img.split01" ] && [ ! -e "$src/Kelvora.Orvu.Split" ] || fail "backup files were restored"

# Changed only: a changed file and a missing one come back, the rest is left alone.
echo "changed on the PC" > "$src/Data/changes.txt"
rm "$src/Données/日本語 フォルダ/ファイル.txt"
out=$(backuprun --restore changed "$T" "$T:\\ORVU\\$S\\Data\\*" "$T:\\ORVU\\$S\\Données\\*")
grep -q "^result 0 found 6 processed 6 failed 0 copied 2 " <<<"$out" || fail "restore changed: $out"
diff -r "$ref" "$src" || fail "the tree differs after restoring changed files"
same_times "$ref" "$src"

# No access grant on the PC side: restoring one file deep below existing folders makes
# no security call on any PC path (Wine traces every one of them).
rm -rf "${src:?}/Données"
mkdir -p "$src/Données"
trace=$(ORVU_WINEDEBUG=trace+security,trace+advapi "$orvu_top/scripts/wine-run.sh" "$run" --restore all "$T" \
  "$T:\\ORVU\\$S\\Données\\日本語 フォルダ\\ファイル.txt" 2>&1 | tr -d '\r')
grep -q "^result 0 found 1 processed 1 failed 0 copied 1 " <<<"$trace" || fail "deep restore: $trace"
grep -E "(SetFileSecurity|SetNamedSecurityInfo|SetSecurityInfo)[AW]? \(L?\"$S:" <<<"$trace" &&
  fail "the restore changed access on the PC side"
cmp -s "$ref/Données/日本語 フォルダ/ファイル.txt" "$src/Données/日本語 フォルダ/ファイル.txt" || fail "deep file differs"

# A split file with a part missing: the PC's file stays as it was, one failure line.
rm -rf "${root:?}" "${src:?}"/*
mkdir -p "$src/Daten"
head -c 2621440 /dev/urandom > "$src/Daten/vidéo.img"
backuprun --type 0 --part-size 1048576 "$T" "$S:\\Daten\\*" | grep -q "^result 0 found 1 processed 1 failed 0 " ||
  fail "split backup"
head -c 2621440 /dev/urandom > "$src/Daten/vidéo.img"
cp -a "$src/Daten/vidéo.img" "$ORVU_DRIVE_WORK/pc-file"
rm "$root/$S/Daten/vidéo.img.split02"
out=$(backuprun --restore all --part-size 1048576 "$T" "$T:\\ORVU\\$S\\Daten\\*")
grep -q "^result 0 found 1 processed 0 failed 1 " <<<"$out" || fail "restore with a part missing: $out"
grep -qF "fail: Restore File [$T:\\ORVU\\$S\\Daten\\vidéo.img] fail(2)" <<<"$out" || fail "no line for the part: $out"
cmp -s "$ORVU_DRIVE_WORK/pc-file" "$src/Daten/vidéo.img" || fail "the PC's file changed"
[ "$(stat -c %Y "$ORVU_DRIVE_WORK/pc-file")" = "$(stat -c %Y "$src/Daten/vidéo.img")" ] || fail "the PC file's time changed"
[ "$(ls "$src/Daten")" = "vidéo.img" ] || fail "files left beside the PC's file: $(ls "$src/Daten")"

# Delete: a split file of three parts with its entry, a folder with the entries below it;
# the neighbour whose name begins the same stays, and a path outside the backup is refused.
rm -rf "${root:?}" "${src:?}"/*
mkdir -p "$src/Data/Sub" "$src/Database"
for f in Data/video.img Data/Sub/b.bin Database/c.bin Database/three.img; do head -c 2621440 /dev/urandom > "$src/$f"; done
backuprun --type 0 --part-size 1048576 "$T" "$S:\\*" | grep -q "^result 0 found 4 processed 4 failed 0 " ||
  fail "delete: backup"
[ "$(read_record "$record" | wc -l)" = 4 ] || fail "delete: record before: $(read_record "$record")"
echo "outside" > "$ORVU_DRIVE_WORK/$t/outside.txt"
out=$(backuprun --delete 1 --part-size 1048576 "$T" "$T:\\ORVU\\$S\\Database\\three.img" "$T:\\ORVU\\$S\\Data\\*" \
  "$T:\\ORVU\\..\\outside.txt")
grep -q "^result 0 " <<<"$out" || fail "delete: $out"
[ "$(cd "$root/$S" && find . -type f | sort | tr '\n' ' ')" = \
  "./Database/c.bin ./Database/c.bin.split01 ./Database/c.bin.split02 " ] ||
  fail "delete left: $(cd "$root/$S" && find . | sort | tr '\n' ' ')"
[ "$(read_record "$record")" = "$S\\Database\\c.bin|3|2621440|0" ] || fail "delete: record after: $(read_record "$record")"
[ -f "$ORVU_DRIVE_WORK/$t/outside.txt" ] || fail "a path outside the backup was deleted"
echo "restore-test: passed"
