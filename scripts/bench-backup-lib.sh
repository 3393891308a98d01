# Shared part of the backup engine's benchmarks (bench-backup.sh, bench-restore.sh),
# sourced by them with the build folder as $1: the Wine prefix with one wineserver for
# the whole benchmark, a mapped source drive ($S, Linux folder $src) and target drive
# ($T, folder $dst), the data sets (10,000 small files in $src/small, one 1 GiB file in
# $src/large/one.bin, $small_bytes the small set's size), the timing helpers (timed,
# median), the rounds (in_rounds) and the closing table (report).
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/bench-env.sh"
bench_prepare tests/backup/orvu_backuprun.exe 2 "${1:-}"
run=$program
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

declare -A times
# timed NAME COMMAND...: runs the command once and adds its wall-clock seconds to NAME.
timed() {
  local name=$1 start end
  shift
  start=$(now)
  "$@" >/dev/null 2>&1 || { echo "bench: $name failed" >&2; exit 1; }
  end=$(now)
  times[$name]="${times[$name]:-} $(python3 -c "print($end - $start)")"
}
fresh() { rm -rf "${dst:?}"/*; sync; }
# The run program answers 0 for a run that ended normally; no file may fail here. Its
# output goes to a file, not a pipe: a pipe stays open as long as any Wine process that
# inherited it, which the timing would count.
run_ok() {
  wine "$run" "$@" >"$ORVU_DRIVE_WORK/run.out" 2>/dev/null || true
  tr -d '\r' <"$ORVU_DRIVE_WORK/run.out" | grep -q "^result 0 .* failed 0 "
}

# in_rounds ROUND: calls ROUND with the order of the three ways (run, xcopy, cp) in a
# first round that warms the machine up (the data just written, Wine's first start) and
# is not counted, then in three counted rounds. Each round starts with another of the
# ways, so that what the machine still does after one (writing back, reclaiming) falls
# on each of them alike.
in_rounds() {
  local orders=("run xcopy cp" "xcopy cp run" "cp run xcopy") round
  for round in 0 1 2 3; do
    echo "bench: round $round"
    "$1" "${orders[$(((round + 2) % 3))]}"
    [ $round = 0 ] && times=()
  done
  return 0
}

# report WHAT|TITLE|UNIT...: prints every time taken, then for each measure WHAT (timed
# as run-WHAT, xcopy-WHAT and cp-WHAT) its title and the median of each way, with the
# speed for the UNIT "files" (the small set) or "large" (the 1 GiB file), then the speed
# ratios ours/xcopy and ours/cp (above 1: ours is faster).
report() {
  local measure what way args=()
  for measure in "$@"; do
    what=${measure%%|*}
    for way in run xcopy cp; do
      echo "bench: $way-$what:${times[$way-$what]}"
      args+=("$way-$what=$(median "${times[$way-$what]}")")
    done
  done
  python3 - "$small_bytes" "$#" "$@" "${args[@]}" <<'PY'
import sys
small_bytes, count = int(sys.argv[1]), int(sys.argv[2])
measures = [m.split("|") for m in sys.argv[3:3 + count]]
t = {k: float(v) for k, v in (a.split("=") for a in sys.argv[3 + count:])}
for what, title, unit in measures:
    print(title.replace("SMALL", f"{small_bytes / 1e6:.1f} MB") + ", median of 3:")
    for way in ("run", "xcopy", "cp"):
        s = t[f"{way}-{what}"]
        speed = {"files": f"{10000 / s:8.0f} files/s", "large": f"{1073741824 / 1e6 / s:8.1f} MB/s"}.get(unit, "")
        print(f"  {way:6} {s:7.2f} s  {speed}".rstrip())
print("speed ratios, ours/xcopy and ours/native cp (above 1: ours is faster):")
for what, _, _ in measures:
    r = t[f"run-{what}"]
    print(f"  {what:8} ours/xcopy {t[f'xcopy-{what}'] / r:5.2f}   ours/cp {t[f'cp-{what}'] / r:6.3f}")
PY
}
