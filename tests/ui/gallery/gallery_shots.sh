#!/usr/bin/env bash
# Screenshots of the gallery window (every control of the class library) under Xvfb in
# English, Japanese and Thai, as PNG files in the build folder for a person to look
# at. The program prints, for every text it shows, the screen rectangle in which the
# text is drawn; ImageMagick then checks, as an outside reader of the picture, that
# each text is drawn there (pixels that differ from the area's background) and is not
# cut off: its pixels keep clear of the area's far edge (right, left for right-aligned
# text, both for centred text, and the bottom where asked).
# Usage: gallery_shots.sh GALLERY.exe OUTPUT_FOLDER
source "$(dirname "$0")/../../support/shots.sh"

while IFS='|' read -r lang locale charset; do
  [ -z "$lang" ] && continue
  item=$lang
  need_locale "$locale" || continue
  take_shot "gallery-$lang" "$locale" || continue
  check charset "$(value charset)" "$charset"
  check tree.nodes "$(value tree.nodes)" 6
  check list.checked "$(value list.checked)" 101
  check hotkey "$(value hotkey)" Ctrl+Alt+F
  # The rounded form: its corner shows what lies behind, its middle its own purple.
  IFS=, read -r rx ry rw rh <<<"$(value rounded)"
  corner=$(convert "$work/screen.png" -depth 8 -format "%[hex:p{$((rx + 1)),$((ry + 1))}]" info:)
  middle=$(convert "$work/screen.png" -depth 8 -format "%[hex:p{$((rx + rw / 2)),$((ry + rh / 2))}]" info:)
  check rounded.middle "$middle" 57447B
  [ "$corner" != 57447B ] || check rounded.corner 57447B "not the form's colour"
  areas=$(printf '%s\n' "$out" | sed -n 's/^text\.\([^=]*\)=.*/\1/p')
  [ "$(printf '%s\n' "$areas" | wc -l)" -ge 30 ] || check areas "$(printf '%s\n' "$areas" | wc -l)" "30 or more"
  for name in $areas; do
    item="$lang $name"
    IFS=, read -r x y w h how <<<"$(value "text.$name")"
    read -r count left itop right bottom <<<"$(ink "$work/screen.png" "$x" "$y" "$w" "$h")"
    if [ "$count" -lt 8 ]; then
      check drawn "$count ink pixels" "8 or more"
      continue
    fi
    case $how in
      l*) [ "$right" -le $((w - 2)) ] || check clipped "ink up to $right of $w" "clear of the right edge" ;;
      r*) [ "$left" -ge 2 ] || check clipped "ink from $left" "clear of the left edge" ;;
      c*) { [ "$left" -ge 2 ] && [ "$right" -le $((w - 2)) ]; } || check clipped "ink $left..$right of $w" "clear of both edges" ;;
    esac
    case $how in
      *v) [ "$bottom" -le $((h - 1)) ] || check clipped "ink down to $bottom of $h" "clear of the bottom edge" ;;
    esac
  done
  item=$lang
  echo "shots: $lang: $(printf '%s\n' "$areas" | wc -l) texts checked"
done <<'TABLE'
en|en_US.UTF-8|1
ja|ja_JP.UTF-8|128
th|th_TH.UTF-8|222
TABLE

if [ $failures -ne 0 ]; then
  echo "shots: $failures failed checks"
  exit 1
fi
echo "shots: the gallery's pictures are in $shots"
