#!/usr/bin/env bash
# Screenshots of two shell trees side by side, with ticks in all three states, under
# Xvfb in English, Japanese and Thai, as PNG files in the build folder for a person to
# look at. Two drive letters of the script's own hold the folders shown, among them a
# folder with a Japanese name on the left and one with a Thai name on the right. The
# program prints where it drew the boxes and the names; ImageMagick then checks, as an
# outside reader of the picture, that the boxes of the three states look different
# from each other (and the same in both trees) and that every name is drawn; the names
# in the language's own script must have glyphs in the tree's font (the font of the
# system locale; names in other scripts may show as empty boxes, as on a Windows
# without support for those scripts).
# Usage: shelltree_shots.sh SHOTS.exe OUTPUT_FOLDER
source "$(dirname "$0")/../../support/shots.sh"
source "$top/tests/backup/drives.sh"
trap 'release_drives; cleanup' EXIT
lease_drives 2 || exit 1
# The private prefix starts again: My Computer lists the drives that Wine's mount
# manager found when the prefix's services started, and these letters came after.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
k=${ORVU_DRIVES:0:1} l=${ORVU_DRIVES:1:1}
python3 - "$ORVU_DRIVE_WORK/$k" "$ORVU_DRIVE_WORK/$l" <<'PY'
import os, sys
k, l = sys.argv[1], sys.argv[2]
tree = {
    k: ["Documents/Letter.doc", "Documents/Budget.xls", "Music/song.mp3", "Photos/",
        "日本語の書類/報告書.txt", "日本語の書類/写真.jpg", "readme.txt"],
    l: ["Backup/old.zip", "Photos/", "เอกสาร/งาน.txt", "เอกสาร/บันทึก.txt", "notes.txt"],
}
for root, items in tree.items():
    for item in items:
        path = os.path.join(root, item)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not item.endswith("/"):
            open(path, "w").write("x")
PY
# crop FILE X Y W H OUT
crop() { convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"; }
# differ A B: the number of pixels in which two pictures differ.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

while IFS='|' read -r lang locale own; do
  [ -z "$lang" ] && continue
  item=$lang
  need_locale "$locale" || continue
  take_shot "shelltree-$lang" "$locale" || continue
  # 0 unticked, 1 ticked, 2 partly ticked.
  check state.documents "$(value state.documents)" 1
  check state.japanese "$(value state.japanese)" 2
  check state.computer "$(value state.computer)" 2
  check state.thai "$(value state.thai)" 2
  for box in unchecked checked grayed right.checked right.grayed; do
    IFS=, read -r x y w h <<<"$(value "box.$box")"
    # The 16-pixel box in the middle of its row.
    crop "$work/screen.png" "$x" $((y + (h - 16) / 2)) 16 16 "$work/box-$box.png"
    # Every box is drawn, the unticked one too (its frame).
    read -r count _ <<<"$(ink "$work/screen.png" "$x" $((y + (h - 16) / 2)) 16 16)"
    [ "$count" -ge 30 ] || check "box $box drawn" "$count ink pixels" "30 or more"
  done
  for pair in "unchecked checked" "unchecked grayed" "checked grayed"; do
    read -r a b <<<"$pair"
    n=$(differ "$work/box-$a.png" "$work/box-$b.png")
    [ "${n%%.*}" -ge 6 ] 2>/dev/null || check "box $a/$b" "$n pixels differ" "6 or more"
  done
  for pair in "checked right.checked" "grayed right.grayed"; do
    read -r a b <<<"$pair"
    n=$(differ "$work/box-$a.png" "$work/box-$b.png")
    check "box $a/$b alike" "$n" 0
  done
  for name in japanese japanese.file japanese.photo thai thai.file; do
    item="$lang $name"
    IFS=, read -r x y w h how <<<"$(value "text.$name")"
    [ -n "${h:-}" ] || { check "$name shown" no yes; continue; }
    read -r count _ <<<"$(ink "$work/screen.png" "$x" "$y" "$w" "$h")"
    [ "$count" -ge 8 ] || check drawn "$count ink pixels" "8 or more"
    case " $own " in *" $name "*) check "glyphs missing" "$(value "glyphs.$name")" 0 ;; esac
  done
  item=$lang
  echo "shots: $lang: boxes and names checked"
done <<'TABLE'
en|en_US.UTF-8|
ja|ja_JP.UTF-8|japanese japanese.file japanese.photo
th|th_TH.UTF-8|thai thai.file
TABLE

if [ $failures -ne 0 ]; then
  echo "shots: $failures failed checks"
  exit 1
fi
echo "shots: the shell trees' pictures are in $shots"
