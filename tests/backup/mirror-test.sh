#!/usr/bin/env bash
# Backs a source drive up through the real run (orvu_backuprun.exe, given as $1) and
# compares the backup with the source: diff -r of the source folder against the
# target's ORVU\<source letter> with the expected exclusions, then "changed only" runs.
set -euo pipefail
run=$1
source "$(dirname "$0")/drives.sh"
need_utf8_names
lease_source_and_target
src=$ORVU_DRIVE_WORK/$s backup=$ORVU_DRIVE_WORK/$t/ORVU/$S

mkdir -p "$src/Données/日本語 フォルダ" "$src/Data/.git/objects" "$src/Data/sub/deeper" "$src/RECYCLER" \
  "$src/System Volume Information" "$src/empty folder"
echo "über" > "$src/Données/résumé.txt"
echo "中文内容" > "$src/Données/日本語 フォルダ/ファイル.txt"
echo "git" > "$src/Data/.git/config"
echo "profile" > "$src/Data/.profile"        # a dot file: copied (and hidden under Wine)
echo "read only" > "$src/Data/readonly.txt"
chmod a-w "$src/Data/readonly.txt"           # read-only under Wine
echo "hidden" > "$src/Data/sub/hidden.txt"
echo "paging" > "$src/PAGEFILE.SYS"          # left out in the drive root only
echo "hibernation" > "$src/hiberfil.sys"
echo "not in the root" > "$src/Data/sub/pagefile.sys"
echo "bin" > "$src/RECYCLER/x"
echo "svi" > "$src/System Volume Information/y"
: > "$src/Data/empty.txt"
head -c 3500000 /dev/urandom > "$src/Data/sub/deeper/large.bin"
ln -s .. "$src/Data/sub/loop"                # leads back up: must not be followed
mkdir -p "$ORVU_DRIVE_WORK/elsewhere" && echo "behind a link" > "$ORVU_DRIVE_WORK/elsewhere/data.txt"
ln -s "$ORVU_DRIVE_WORK/elsewhere" "$src/Data/linked"  # real data: not followed either, and said so
"$orvu_top/scripts/wine-run.sh" "C:\\windows\\system32\\attrib.exe" +h "$S:\\Data\\sub\\hidden.txt" >/dev/null 2>&1

out=$(backuprun --type 0 "$T" "$S:\\*")
echo "$out"
grep -q "^result 0 found 8 processed 8 failed 2 copied 8 " <<<"$out" || fail "first run: $out"
# Each folder that is a link gets a line that says it was not followed (code 681).
for link in 'Data\sub\loop' 'Data\linked'; do
  grep -qF "fail: Search Folder [$S:\\$link] fail(681)" <<<"$out" || fail "no line for the link $link: $out"
done
diff -r -x .git -x PAGEFILE.SYS -x hiberfil.sys -x RECYCLER -x "System Volume Information" -x loop -x linked \
  "$src" "$backup" || fail "the backup differs from the source"
for gone in .git PAGEFILE.SYS hiberfil.sys RECYCLER "System Volume Information" sub/loop Data/.git Data/sub/loop Data/linked; do
  [ ! -e "$backup/$gone" ] || fail "$gone was backed up"
done
[ -d "$backup/empty folder" ] || fail "the empty folder is missing"
attrs=$("$orvu_top/scripts/wine-run.sh" "C:\\windows\\system32\\attrib.exe" "$T:\\ORVU\\$S\\Data\\sub\\hidden.txt" 2>/dev/null)
grep -q " H " <<<"$attrs" || fail "hidden attribute lost: $attrs"
[ -z "$(stat -c %A "$backup/Data/readonly.txt" | tr -cd w)" ] || fail "read-only attribute lost"

# Changed only: nothing to copy, then exactly the touched file.
out=$(backuprun --type 1 "$T" "$S:\\*")
grep -q "processed 8 failed 2 copied 0 " <<<"$out" || fail "second run copied: $out"
touch -d "+1 minute" "$src/Données/résumé.txt"
out=$(backuprun --type 1 "$T" "$S:\\*")
grep -q "processed 8 failed 2 copied 1 " <<<"$out" || fail "third run: $out"
# A FAT or exFAT target keeps times in 2-second steps: rounded backup times are still the
# same there, while NTFS compares them exactly (the file system's name decides, whatever
# the partition type).
python3 - "$src" "$backup" <<'PY'
import os, sys
src, backup = sys.argv[1:]
for root, dirs, files in os.walk(backup):
    for name in files:
        b = os.path.join(root, name)
        s = os.path.join(src, os.path.relpath(b, backup))
        t = os.stat(s).st_mtime_ns
        os.utime(b, ns=(t, (t // 2_000_000_000 + 1) * 2_000_000_000))
PY
for fs in FAT32 exFAT; do
  out=$(backuprun --type 1 --partition 7 --volume-fs $fs "$T" "$S:\\*")
  grep -q "processed 8 failed 2 copied 0 " <<<"$out" || fail "rounded times copied again on $fs: $out"
done
out=$(backuprun --type 1 --partition 12 --volume-fs NTFS "$T" "$S:\\*")
grep -q "processed 8 failed 2 copied 8 " <<<"$out" || fail "NTFS compares exact times: $out"
echo "mirror-test: passed"
