#!/usr/bin/env bash
# Benchmark of the FAT formatter (not a test; scripts/test.sh does not run it). Each
# figure is the median of three runs in this one run of the script:
#   - quick format of a sparse 64 GiB image file and of a 1,000,000-sector image by the
#     formatter (formatregion.exe under Wine) against mkfs.fat -F 32 of the same file;
#   - whole-disk quick format of a 64 GiB simulated product disk through the format
#     dialog's path (formatdisk.exe: target, partition table cleared and written back,
#     formatter) against the formatter alone on the same region of a simulated disk
#     (formatregion.exe --sim --start 63);
#   - verify of a 4 GiB region on a disk of the simulated machine, in clusters per
#     second, against dd reading the same image: once with a disk whose verify reads
#     each cluster from the image (as a drive reads its media), once with a disk that
#     only checks the range (what the formatter and the device layer cost per cluster);
#     dd reads in 1 MiB blocks and in blocks of one cluster.
# The formatter's times are given twice: the whole Wine process (start-up included) and
# the format alone as the program measures it.
#   scripts/bench-format.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench-env.sh"
build=${1:-$top/build}
program="$build/tests/format/test_formatregion.exe"
dialog="$build/tests/format/test_formatdisk.exe"
[ -f "$program" ] || { echo "bench: build first (no $program)" >&2; exit 1; }
[ -f "$dialog" ] || { echo "bench: build first (no $dialog)" >&2; exit 1; }
command -v mkfs.fat >/dev/null || { echo "bench: mkfs.fat is missing (scripts/setup.sh)" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$top/.wine}" WINEARCH=win32 WINEDEBUG=-all
wineserver -p60 2>/dev/null || true
work=$(mktemp -d "$build/bench-format.XXXXXX")
trap 'rm -rf "$work"' EXIT
image=$work/region.img
windows() { printf 'Z:%s' "${1//\//\\}"; }
field() { grep -o -E "(^| )$1 [0-9.-]+" <<<"$2" | awk '{print $2}'; }
fresh() { rm -f "$image"; truncate -s $(($1 * 512)) "$image"; sync; }

# quick SECTORS: sets wall (formatter, whole process), inner (formatter, format alone)
# and mkfs (mkfs.fat), each the median of three in seconds.
quick() {
  local sectors=$1 i start out walls=() inners=() mkfss=()
  for i in 1 2 3; do
    fresh "$sectors"
    start=$(now)
    out=$(wine "$program" "$(windows "$image")" "$sectors" | tr -d '\r')
    walls+=("$(python3 -c "print($(now) - $start)")")
    [ "$(field result "$out")" = 0 ] || { echo "bench: the format failed: $out" >&2; exit 1; }
    fsck.fat -n "$image" >/dev/null || { echo "bench: fsck.fat finds faults" >&2; exit 1; }
    inners+=("$(python3 -c "print($(field ms "$out") / 1000)")")
    fresh "$sectors"
    start=$(now)
    mkfs.fat -F 32 "$image" >/dev/null 2>&1 || { echo "bench: mkfs.fat failed" >&2; exit 1; }
    mkfss+=("$(python3 -c "print($(now) - $start)")")
  done
  wall=$(median "${walls[@]}") inner=$(median "${inners[@]}") mkfs=$(median "${mkfss[@]}")
}

echo "bench: quick format of 64 GiB"
quick $((64 * 1024 * 1024 * 2))
q64="$wall $inner $mkfs"
echo "bench: quick format of 1,000,000 sectors"
quick 1000000
q1m="$wall $inner $mkfs"

echo "bench: whole-disk quick format of a 64 GiB simulated disk, dialog path and formatter alone"
sectors=$((64 * 1024 * 1024 * 2))
dialog_walls=() dialog_inners=() engine_walls=() engine_inners=()
for i in 1 2 3; do
  fresh "$sectors"
  start=$(now)
  out=$(xvfb-run -a wine "$dialog" "$(windows "$image")" "$sectors" | tr -d '\r')
  dialog_walls+=("$(python3 -c "print($(now) - $start)")")
  [ "$(field result "$out")" = 20111 ] || { echo "bench: the dialog's format failed: $out" >&2; exit 1; }
  dialog_inners+=("$(python3 -c "print($(field ms "$out") / 1000)")")
  fresh "$sectors"
  start=$(now)
  out=$(wine "$program" --sim --start 63 "$(windows "$image")" $((sectors - 63)) | tr -d '\r')
  engine_walls+=("$(python3 -c "print($(now) - $start)")")
  [ "$(field result "$out")" = 0 ] || { echo "bench: the format failed: $out" >&2; exit 1; }
  engine_inners+=("$(python3 -c "print($(field ms "$out") / 1000)")")
done
whole="$(median "${dialog_walls[@]}") $(median "${dialog_inners[@]}") $(median "${engine_walls[@]}") $(median "${engine_inners[@]}")"

echo "bench: verify of 4 GiB on the simulated machine"
sectors=$((4 * 1024 * 1024 * 2))
checks=() reads=() dds=() ddcs=()
for i in 1 2 3; do
  fresh "$sectors"
  for how in check read; do
    out=$(wine "$program" --sim --verify $([ $how = read ] && echo --verify-reads) "$(windows "$image")" "$sectors" |
      tr -d '\r')
    [ "$(field result "$out")" = 0 ] || { echo "bench: the verify failed: $out" >&2; exit 1; }
    seconds=$(python3 -c "print($(field verifyms "$out") / 1000)")
    if [ $how = check ]; then checks+=("$seconds"); else reads+=("$seconds"); fi
  done
  clusters=$(($(field clusters "$out") - 1))
  cluster_bytes=$(($(field cluster "$out") * 512))
  start=$(now)
  dd if="$image" of=/dev/null bs=1M status=none
  dds+=("$(python3 -c "print($(now) - $start)")")
  start=$(now)
  dd if="$image" of=/dev/null bs="$cluster_bytes" status=none
  ddcs+=("$(python3 -c "print($(now) - $start)")")
done
check=$(median "${checks[@]}") read=$(median "${reads[@]}") ddtime=$(median "${dds[@]}") ddc=$(median "${ddcs[@]}")

python3 - $q64 $q1m "$check" "$read" "$ddtime" "$ddc" "$clusters" "$cluster_bytes" "$sectors" $whole <<'PY'
import sys
w64, i64, m64, w1m, i1m, m1m, check, read, dd, ddc = map(float, sys.argv[1:11])
clusters, cluster_bytes, sectors = map(int, sys.argv[11:14])
dw, di, ew, ei = map(float, sys.argv[14:18])
print("Quick format (median of 3; formatter: whole Wine process / format alone):")
for name, w, i, m in (("64 GiB sparse image", w64, i64, m64), ("1,000,000 sectors", w1m, i1m, m1m)):
    print(f"  {name:20} formatter {w:6.2f} s / {i:6.3f} s   mkfs.fat -F 32 {m:6.3f} s"
          f"   mkfs.fat time / formatter time {m / w:5.2f} / {m / i:5.2f}")
print("Whole-disk quick format of a 64 GiB simulated disk (median of 3; whole process / format alone):")
print(f"  through the format dialog's path  {dw:6.2f} s / {di:6.3f} s")
print(f"  the formatter alone                {ew:6.2f} s / {ei:6.3f} s"
      f"   dialog path / formatter alone {di / ei:5.2f}")
print(f"Verify of 4 GiB ({clusters:,} clusters of {cluster_bytes} bytes, median of 3):")
print(f"  formatter, disk reads each cluster  {read:7.2f} s  {clusters / read:12,.0f} clusters/s")
print(f"  formatter, disk checks the range    {check:7.2f} s  {clusters / check:12,.0f} clusters/s")
per_dd = sectors * 512 / cluster_bytes
for name, t in (("1 MiB", dd), (f"{cluster_bytes} bytes", ddc)):
    print(f"  dd of the image, {name + ' blocks':18} {t:7.2f} s  {per_dd / t:12,.0f} clusters/s"
          f"  ({sectors * 512 / t / 1e6:,.0f} MB/s)")
PY
