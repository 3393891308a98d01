#!/usr/bin/env bash
# Benchmark of the restore run (not a test; scripts/test.sh does not run it). Backs up
# the data sets of the backup benchmark (10,000 small files and one 1 GiB file, see
# bench-backup-lib.sh) once, then restores each into an empty folder three ways: the
# real run (orvu_backuprun.exe --restore all), Wine's xcopy of the backup folder and a
# native cp on the Linux side. Each figure is the median of 3 after a warm-up round,
# each round led by another of the three ways. Every restore by the run is checked
# against the original with diff -r or cmp. Prints the times and the speed ratios
# ours/xcopy and ours/cp (above 1: ours is faster).
#   scripts/bench-restore.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/bench-backup-lib.sh"

run_ok --type 0 "$T" "$S:\\small\\*" "$S:\\large\\one.bin" || { echo "bench: the backup failed" >&2; exit 1; }
# The originals move out of the way: every restore goes into an empty folder.
ref=$ORVU_DRIVE_WORK/reference
mkdir -p "$ref" && mv "$src/small" "$src/large" "$ref/"
backup=$dst/ORVU/$S
empty() { rm -rf "${src:?}"/*; sync; }

# One restore of each kind into an empty folder, checked where it is ours.
restore_small() {
  case $1 in
    run) timed run-small run_ok --restore all "$T" "$T:\\ORVU\\$S\\small\\*"
         diff -r -q "$ref/small" "$src/small" >/dev/null || { echo "bench: the restore differs" >&2; exit 1; } ;;
    xcopy) timed xcopy-small wine xcopy "$T:\\ORVU\\$S\\small" "$S:\\small\\" /E /I /Q /Y
           [ "$(find "$src/small" -type f | wc -l)" = 10000 ] || { echo "bench: xcopy missed files" >&2; exit 1; } ;;
    cp) timed cp-small cp -r "$backup/small" "$src/small" ;;
  esac
}
restore_large() {
  mkdir -p "$src/large"
  case $1 in
    run) timed run-large run_ok --restore all "$T" "$T:\\ORVU\\$S\\large\\one.bin"
         cmp -s "$ref/large/one.bin" "$src/large/one.bin" || { echo "bench: the large restore differs" >&2; exit 1; } ;;
    xcopy) timed xcopy-large wine xcopy "$T:\\ORVU\\$S\\large\\one.bin" "$S:\\large\\" /I /Q /Y ;;
    cp) timed cp-large cp "$backup/large/one.bin" "$src/large/one.bin" ;;
  esac
}
round() {
  local way
  for way in $1; do empty; restore_small "$way"; done
  for way in $1; do empty; restore_large "$way"; done
}

in_rounds round
report "small|restore of 10,000 small files (SMALL) into an empty folder|files" "large|restore of the 1 GiB file|large"
