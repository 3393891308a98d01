#!/usr/bin/env bash
# Benchmark of the backup run (not a test; scripts/test.sh does not run it). Generates a
# tree of 10,000 small files and one 1 GiB file on a mapped source drive and copies
# them to a mapped target drive three ways: the real run (orvu_backuprun.exe, every
# file copied), Wine's xcopy and a native cp on the Linux side. Then a "changed only"
# pass with nothing changed over the full target: the run with backup type 1 against
# xcopy /D and cp -u. Each figure is the median of 3 after a warm-up round, each round
# led by another of the three ways. Prints the times, the speed ratios ours/xcopy and
# ours/cp (above 1: ours is faster), and the calls that one small file costs through
# the engine's file-call table.
#   scripts/bench-backup.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/bench-backup-lib.sh"

# Everything copied into an empty target.
copy_small() {
  fresh
  case $1 in
    run) timed run-small run_ok --type 0 "$T" "$S:\\small\\*"
         [ "$(find "$dst/ORVU/$S/small" -type f | wc -l)" = 10000 ] ||
           { echo "bench: the run did not copy every file" >&2; exit 1; } ;;
    xcopy) timed xcopy-small wine xcopy "$S:\\small" "$T:\\xcopy\\" /E /I /Q /Y ;;
    cp) timed cp-small cp -r "$src/small" "$dst/cp" ;;
  esac
}
# Changed only, nothing changed: each over its own full copy.
full_copies() {
  fresh
  run_ok --type 0 "$T" "$S:\\small\\*"
  wine xcopy "$S:\\small" "$T:\\xcopy\\" /E /I /Q /Y >/dev/null 2>&1
  cp -r --preserve=timestamps "$src/small" "$dst/cp"
  sync
}
changed_small() {
  case $1 in
    run) timed run-changed run_ok --type 1 "$T" "$S:\\small\\*"
         out=$(wine "$run" --type 1 "$T" "$S:\\small\\*" 2>/dev/null | tr -d '\r')
         grep -q " copied 0 " <<<"$out" || { echo "bench: the changed-only pass copied files: $out" >&2; exit 1; } ;;
    xcopy) timed xcopy-changed wine xcopy "$S:\\small" "$T:\\xcopy\\" /E /I /Q /Y /D ;;
    cp) timed cp-changed cp -ru --preserve=timestamps "$src/small" "$dst/cp" ;;
  esac
}
copy_large() {
  fresh
  case $1 in
    run) timed run-large run_ok --type 0 "$T" "$S:\\large\\one.bin"
         cmp -s "$src/large/one.bin" "$dst/ORVU/$S/large/one.bin" || { echo "bench: the large copy differs" >&2; exit 1; } ;;
    xcopy) timed xcopy-large wine xcopy "$S:\\large\\one.bin" "$T:\\xcopy\\" /I /Q /Y ;;
    cp) timed cp-large cp "$src/large/one.bin" "$dst/one.bin" ;;
  esac
}
round() {
  local way
  for way in $1; do copy_small "$way"; done
  full_copies
  for way in $1; do changed_small "$way"; done
  for way in $1; do copy_large "$way"; done
}

in_rounds round

# What one small file costs: the calls through the engine's file-call table.
fresh
calls=$(wine "$run" --type 0 --count-calls 1 "$T" "$S:\\small\\*" 2>/dev/null | tr -d '\r' | grep '^calls ')
calls_changed=$(wine "$run" --type 1 --count-calls 1 "$T" "$S:\\small\\*" 2>/dev/null | tr -d '\r' | grep '^calls ')

report "small|10,000 small files (SMALL)|files" "changed|changed only, nothing changed (run type 1, xcopy /D, cp -u)|" \
  "large|1 GiB file|large"
python3 - "$calls" "$calls_changed" <<'PY'
import sys
for label, line in (("copy", sys.argv[1]), ("changed only", sys.argv[2])):
    parts = line.split()
    total = int(parts[1])
    detail = " ".join(f"{k}={int(v) / 10000:.2f}" for k, v in (p.split("=") for p in parts[2:]))
    print(f"calls per file through the file-call table, {label}: {total / 10000:.2f} ({detail})")
PY
