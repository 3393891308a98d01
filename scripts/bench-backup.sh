#!/usr/bin/env bash
# Benchmark of the backup run (not a test; scripts/test.sh does not run it). Generates a
# tree of 10,000 small files and one 1 GiB file on a mapped source drive and copies each
# (three times, the median counts) to a mapped target drive three ways: the real run (orvu_backuprun.exe, every file
# copied), Wine's robocopy and Wine's xcopy. Prints files per second for the tree, MB
# per second for the large file, and the ratios of the run to the other two.
#   scripts/bench-backup.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
run="$build/tests/backup/orvu_backuprun.exe"
[ -f "$run" ] || { echo "bench: build first (no $run)" >&2; exit 1; }
export WINEPREFIX="$top/.wine" WINEARCH=win32 WINEDEBUG=-all
source "$top/tests/backup/drives.sh"
source "$top/scripts/wine-env.sh"
wine_utf8_locale
# One wineserver for the whole benchmark (-p60, the time attached); the drive letters
# and every Wine process of the prefix are gone when it ends.
wine_end_on_exit release_drives
wineserver -p60 2>/dev/null || true
lease_drives 2
s=${ORVU_DRIVES:0:1} t=${ORVU_DRIVES:1:1}
S=${s^^} T=${t^^}
src=$ORVU_DRIVE_WORK/$s dst=$ORVU_DRIVE_WORK/$t

echo "bench: generating 10,000 small files and a 1 GiB file"
python3 - "$src/small" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
for d in range(100):
    folder = os.path.join(root, f"folder{d:03}")
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, f"file{f:03}.txt"), "wb") as out:
            out.write(os.urandom(random.randint(200, 8000)))
PY
mkdir -p "$src/large"
python3 -c '
import sys
block = bytes(range(256)) * 4096
with open(sys.argv[1], "wb") as out:
    for _ in range(1024): out.write(block)' "$src/large/one.bin"
small_bytes=$(du -sb "$src/small" | cut -f1)
sync

now() { date +%s.%N; }
declare -A seconds
# time_it NAME COMMAND...: runs the command three times into an empty target and keeps
# the median of its wall-clock seconds (the page cache and the disk's write-back make
# single runs vary).
time_it() {
  local name=$1 start end i times=()
  shift
  for i in 1 2 3; do
    rm -rf "${dst:?}"/*
    sync
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "bench: $name failed" >&2; exit 1; }
    end=$(now)
    times+=("$(python3 -c "print($end - $start)")")
  done
  seconds[$name]=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 2p)
}
# robocopy's exit codes below 8 all mean success (1: files were copied). Wine 8's
# robocopy is only a stub that copies nothing: its figures are then left out.
robocopy_works=1
robocopy_ok() {
  local rc=0
  wine robocopy "$@" || rc=$?
  [ $rc -lt 8 ] || robocopy_works=0
  return 0
}
# The run program answers 0 for a run that ended normally, failed files or not.
run_ok() { wine "$run" "$@" 2>/dev/null | tr -d '\r' | grep -q "^result 0 .* failed 0 "; }
time_it run-small run_ok --type 0 --partition 7 "$T" "$S:\\small\\*"
[ "$(find "$dst/ORVU/$S/small" -type f | wc -l)" = 10000 ] || { echo "bench: the run did not copy every file" >&2; exit 1; }
time_it robocopy-small robocopy_ok "$S:\\small" "$T:\\robocopy" /E
time_it xcopy-small wine xcopy "$S:\\small" "$T:\\xcopy\\" /E /I /Q /Y
time_it run-large run_ok --type 0 --partition 7 "$T" "$S:\\large\\one.bin"
cmp -s "$src/large/one.bin" "$dst/ORVU/$S/large/one.bin" || { echo "bench: the large copy differs" >&2; exit 1; }
time_it robocopy-large robocopy_ok "$S:\\large" "$T:\\robocopy" one.bin
time_it xcopy-large wine xcopy "$S:\\large\\one.bin" "$T:\\xcopy\\" /I /Q /Y

python3 - "$robocopy_works" "$small_bytes" "${seconds[run-small]}" "${seconds[robocopy-small]}" "${seconds[xcopy-small]}" \
  "${seconds[run-large]}" "${seconds[robocopy-large]}" "${seconds[xcopy-large]}" <<'PY'
import sys
robocopy = sys.argv[1] == "1"
small_bytes = int(sys.argv[2])
rs, os_, xs, rl, ol, xl = map(float, sys.argv[3:])
mb = 1073741824 / 1e6
print(f"10,000 small files ({small_bytes / 1e6:.1f} MB):")
tools = (("backup run", rs, rl), ("robocopy", os_, ol), ("xcopy", xs, xl))
for name, t, _ in tools:
    if name == "robocopy" and not robocopy:
        print("  robocopy   not available (Wine's robocopy is a stub that copies nothing)")
        continue
    print(f"  {name:10} {t:7.2f} s  {10000 / t:8.0f} files/s  {small_bytes / 1e6 / t:7.1f} MB/s")
print("1 GiB file:")
for name, _, t in tools:
    if name == "robocopy" and not robocopy:
        continue
    print(f"  {name:10} {t:7.2f} s  {mb / t:8.1f} MB/s")
ratios = f"small files {xs / rs:.2f}x xcopy, large file {xl / rl:.2f}x xcopy"
if robocopy:
    ratios += f"; small files {os_ / rs:.2f}x robocopy, large file {ol / rl:.2f}x robocopy"
print("speed of the backup run relative to: " + ratios)
PY
