#!/usr/bin/env bash
# Benchmark of the backup run (not a test; scripts/test.sh does not run it). Generates a
# tree of 10,000 small files and one 1 GiB file on a mapped source drive and copies
# them to a mapped target drive three ways: the real run (orvu_backuprun.exe, every
# file copied), Wine's xcopy and a native cp on the Linux side. Then a "changed only"
# pass with nothing changed over the full target: the run with backup type 1 against
# xcopy /D and cp -u. Each figure is the median of 3, the three ways taking turns in
# every round so that the machine's load falls on all of them alike. Prints the times,
# the speed ratios ours/xcopy and ours/cp (above 1: ours is faster), and the calls
# that one small file costs through the engine's file-call table.
#   scripts/bench-backup.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/bench-backup-lib.sh"

for round in 1 2 3; do
  echo "bench: round $round"
  # Everything copied into an empty target.
  fresh; timed run-small run_ok --type 0 "$T" "$S:\\small\\*"
  [ "$(find "$dst/ORVU/$S/small" -type f | wc -l)" = 10000 ] || { echo "bench: the run did not copy every file" >&2; exit 1; }
  fresh; timed xcopy-small wine xcopy "$S:\\small" "$T:\\xcopy\\" /E /I /Q /Y
  fresh; timed cp-small cp -r "$src/small" "$dst/cp"
  # Changed only, nothing changed: each over its own full copy.
  fresh
  run_ok --type 0 "$T" "$S:\\small\\*"
  wine xcopy "$S:\\small" "$T:\\xcopy\\" /E /I /Q /Y >/dev/null 2>&1
  cp -r --preserve=timestamps "$src/small" "$dst/cp"
  sync
  timed run-changed run_ok --type 1 "$T" "$S:\\small\\*"
  out=$(wine "$run" --type 1 "$T" "$S:\\small\\*" 2>/dev/null | tr -d '\r')
  grep -q " copied 0 " <<<"$out" || { echo "bench: the changed-only pass copied files: $out" >&2; exit 1; }
  timed xcopy-changed wine xcopy "$S:\\small" "$T:\\xcopy\\" /E /I /Q /Y /D
  timed cp-changed cp -ru --preserve=timestamps "$src/small" "$dst/cp"
  # The large file.
  fresh; timed run-large run_ok --type 0 "$T" "$S:\\large\\one.bin"
  cmp -s "$src/large/one.bin" "$dst/ORVU/$S/large/one.bin" || { echo "bench: the large copy differs" >&2; exit 1; }
  fresh; timed xcopy-large wine xcopy "$S:\\large\\one.bin" "$T:\\xcopy\\" /I /Q /Y
  fresh; timed cp-large cp "$src/large/one.bin" "$dst/one.bin"
done

# What one small file costs: the calls through the engine's file-call table.
fresh
calls=$(wine "$run" --type 0 --count-calls 1 "$T" "$S:\\small\\*" 2>/dev/null | tr -d '\r' | grep '^calls ')
calls_changed=$(wine "$run" --type 1 --count-calls 1 "$T" "$S:\\small\\*" 2>/dev/null | tr -d '\r' | grep '^calls ')

args=()
for name in run-small xcopy-small cp-small run-changed xcopy-changed cp-changed run-large xcopy-large cp-large; do
  args+=("$name=$(median "${times[$name]}")")
done
python3 - "$small_bytes" "$calls" "$calls_changed" "${args[@]}" <<'PY'
import sys
small_bytes = int(sys.argv[1])
calls, calls_changed = sys.argv[2], sys.argv[3]
t = dict(a.split("=") for a in sys.argv[4:])
t = {k: float(v) for k, v in t.items()}
mb = 1073741824 / 1e6
print(f"10,000 small files ({small_bytes / 1e6:.1f} MB), median of 3:")
for name in ("run", "xcopy", "cp"):
    s = t[f"{name}-small"]
    print(f"  {name:6} {s:7.2f} s  {10000 / s:8.0f} files/s")
print("changed only, nothing changed (run type 1, xcopy /D, cp -u):")
for name in ("run", "xcopy", "cp"):
    print(f"  {name:6} {t[f'{name}-changed']:7.2f} s")
print("1 GiB file:")
for name in ("run", "xcopy", "cp"):
    s = t[f"{name}-large"]
    print(f"  {name:6} {s:7.2f} s  {mb / s:8.1f} MB/s")
print("speed ratios, ours/xcopy and ours/native cp (above 1: ours is faster):")
for what in ("small", "changed", "large"):
    r = t[f"run-{what}"]
    print(f"  {what:8} ours/xcopy {t[f'xcopy-{what}'] / r:5.2f}   ours/cp {t[f'cp-{what}'] / r:6.3f}")
for label, line in (("copy", calls), ("changed only", calls_changed)):
    parts = line.split()
    total = int(parts[1])
    detail = " ".join(f"{k}={int(v) / 10000:.2f}" for k, v in (p.split("=") for p in parts[2:]))
    print(f"calls per file through the file-call table, {label}: {total / 10000:.2f} ({detail})")
PY
