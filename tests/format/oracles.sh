#!/usr/bin/env bash
# The formatter's images, checked from the Linux side. formatregion.exe (given as $1)
# formats image files, plain or as disks of the simulated machine with injected faults;
# each image stays as a sparse file in the folder $2, named by its region's sector count.
#
# Every image that formats gets the outside oracles: fsck.fat -n -v exits 0, minfo and
# mdir read it, mmd and mcopy write to it, fsck.fat is clean again and the copied file
# reads back equal. fatimage.py checks every field of the boot sectors, FSInfo, both FATs
# and the root directory with struct, and that the sectors the format must leave alone
# keep the pattern they were filled with. Regions that get no layout must stay untouched;
# a format that stops must have changed exactly the sectors written before the stop.
set -euo pipefail
source "$(dirname "$0")/oracle_common.sh"

fail() { echo "oracles: $*" >&2; exit 1; }
fatimage() { python3 "$here/fatimage.py" "$@"; }
# A fresh sparse image of the given sectors.
new_image() { rm -f "$1"; truncate -s $(($2 * 512)) "$1"; }
# format IMAGE COUNT [options]: runs the formatter, leaves its report line in $out.
format() {
  local image=$1 count=$2
  shift 2
  out=$("$top/scripts/wine-run.sh" "$program" "$@" "$(windows "$image")" "$count" | tr -d '\r') ||
    fail "formatregion failed on $image: $out"
  echo "$(basename "$image"): $out"
}
field() { grep -o -E "(^| )$1 [0-9-]+" <<<"$out" | awk '{print $2}'; }
expect_result() { [ "$(field result)" = "$1" ] || fail "expected result $1: $out"; }

payload=$work/payload.bin
head -c 300000 /dev/urandom > "$payload"

# fsck.fat has no offset: it checks a sparse copy of the region.
fsck_region() {
  local image=$1 start=$2 count=$3 target=$1 log
  if [ "$start" != 0 ]; then
    target=$work/region.img
    dd if="$image" of="$target" bs=512 skip="$start" count="$count" conv=sparse status=none
  fi
  log=$(fsck.fat -n -v "$target" 2>&1) || fail "fsck.fat finds faults in $image: $log"
  echo "$log"
}

# Clusters in use on an empty region: the FAT32 root directory's.
used() { if [ "$1" -gt 66580 ]; then echo 1; else echo 0; fi; }

# oracles IMAGE START COUNT [USED_CLUSTERS]: the outside checks of a formatted region.
oracles() {
  local image=$1 start=$2 count=$3 used=${4:-} m log
  m="$image@@$((start * 512))"
  log=$(fsck_region "$image" "$start" "$count")
  if [ -n "$used" ]; then
    grep -q -E " [01] files, $used/" <<<"$log" || fail "fsck.fat does not count $used used clusters: $log"
  fi
  minfo -i "$m" :: >/dev/null || fail "minfo cannot read $image"
  mdir -i "$m" :: >/dev/null || fail "mdir cannot read $image"
  mmd -i "$m" ::/ORVU || fail "mmd cannot write to $image"
  mcopy -i "$m" "$payload" ::/ORVU/PAYLOAD.BIN || fail "mcopy cannot write to $image"
  fsck_region "$image" "$start" "$count" >/dev/null
  rm -f "$work/back.bin"
  mcopy -i "$m" ::/ORVU/PAYLOAD.BIN "$work/back.bin" || fail "mcopy cannot read from $image"
  cmp "$payload" "$work/back.bin" || fail "the copied file differs in $image"
}

# ---- Every size of the sizing table on a plain image file ----
for count in 55 56 4169; do
  image=$images/$count.img
  new_image "$image" "$count"
  fatimage pattern "$image" 0 "$count"
  cp "$image" "$work/before.img"
  format "$image" "$count"
  expect_result 3001
  cmp "$image" "$work/before.img" || fail "a region without a layout was written: $image"
done
for count in 4170 16423 16424 32751 32752 32855 32856 65535 65536 66580 66581 132103 132104 132106 1000000 62914560 \
  267386719 267386720; do
  image=$images/$count.img
  new_image "$image" "$count"
  format "$image" "$count"
  expect_result 0
  fatimage check "$image" --count "$count"
  oracles "$image" 0 "$count" "$(used "$count")"
done

# ---- Exact bytes: regions inside a disk, pre-filled with a pattern ----
# (image, region start, region count, layout, sectors patterned at the start)
exact() {
  local image=$1 start=$2 count=$3 layout=$4 head=$5
  shift 5
  local total=$((start + count + 64))
  new_image "$image" "$total"
  fatimage pattern "$image" 0 $((start + head))
  fatimage pattern "$image" $((total - 128)) 128  # the end of the region and past it
  format "$image" "$count" --start "$start" "$@"
  expect_result 0
}
image=$images/65535-exact.img
exact "$image" 63 65535 6,8,8,32,8178 4096
fatimage check "$image" --start 63 --count 65535 --layout 6,8,8,32,8178 \
  --patterned 0,4159 --patterned $((63 + 65535 + 64 - 128)),128
[ "$(field free)" = 33497088 ] || fail "free space of 65,535 sectors: $out"
oracles "$image" 63 65535 0
image=$images/1000000-exact.img
exact "$image" 2048 1000000 12,32,8,976,124752 4096
fatimage check "$image" --start 2048 --count 1000000 --layout 12,32,8,976,124752 \
  --patterned 0,6144 --patterned $((2048 + 1000000 + 64 - 128)),128
[ "$(field free) $(field bad) $(field steptotal) $(field stepdone)" = "510980096 0 1005056 1005056" ] ||
  fail "free and bad space or work of 1,000,000 sectors: $out"
oracles "$image" 2048 1000000 1

# A label, a serial number and the disk's own geometry; a disk that reports no geometry.
for count in 1000000 40000; do
  image=$images/$count-label.img
  new_image "$image" "$count"
  format "$image" "$count" --label "ORVU BACKUP" --serial 0x1234ABCD --geometry 16,32
  expect_result 0
  fatimage check "$image" --count "$count" --label "ORVU BACKUP" --serial 0x1234ABCD --geometry 16,32
  mlabel -s -i "$image" :: | grep -q "ORVU BACKUP" || fail "mtools does not read the label of $image"
  oracles "$image" 0 "$count" "$(used "$count")"
  image=$images/$count-nogeometry.img
  new_image "$image" "$count"
  format "$image" "$count" --geometry 0,0
  expect_result 0
  fatimage check "$image" --count "$count" --geometry 255,63
  oracles "$image" 0 "$count" "$(used "$count")"
done

# ---- Faults on a disk of the simulated machine: a 1,000,000-sector region at 2048 ----
# R 32, F 976, S 8: FATs at 32 and 1008, cluster 2 at 1984 (region sectors).
start=2048 count=1000000 total=1010000
sim_image() {
  image=$images/$count-$1.img
  new_image "$image" $total
  fatimage pattern "$image" 0 $((start + 4096))
}
patterned="--patterned 0,$((start + 4096))"
changed() { echo "--changed $((start + $1)),$2"; }

# A write fails in cluster 2: the root directory moves to cluster 3, 2 is bad in both FATs.
sim_image cluster2
format "$image" $count --sim --start $start --fail-write-cluster 2
expect_result 0
[ "$(field root) $(field bad)" = "3 4096" ] || fail "cluster 2: $out"
fatimage check "$image" --start $start --count $count --root 3 --bad 2 $patterned
oracles "$image" $start $count 2

# A write fails while the first FAT is zeroed (its second chunk, region sectors 97-160);
# the old boot sector (region sector 0) was cleared first.
sim_image zeroing
format "$image" $count --sim --start $start --fail-write 132
expect_result 3005
# shellcheck disable=SC2046
fatimage changed "$image" $patterned $(changed 0 1) $(changed 32 65) $(changed 1008 1)

# The FSInfo read fails: everything but FSInfo is written.
sim_image fsinfo
format "$image" $count --sim --start $start --fail-read 1
expect_result 3004
# shellcheck disable=SC2046
fatimage changed "$image" $patterned $(changed 0 1) $(changed 6 1) $(changed 32 1952) $(changed 1984 8)

# Cancel after three zeroing chunks: the old boot sector cleared, both FAT heads and
# 3 x 64 sectors of FAT 1.
sim_image cancel
format "$image" $count --sim --start $start --cancel-after-chunks 3
expect_result 3006
# shellcheck disable=SC2046
fatimage changed "$image" $patterned $(changed 0 1) $(changed 32 $((1 + 192))) $(changed 1008 1)

# The verify fails on clusters 5 and 9: bad in both FATs, the rest verified.
sim_image verify
format "$image" $count --sim --start $start --verify --fail-verify-cluster 5 --fail-verify-cluster 9
expect_result 0
[ "$(field verified) $(field bad) $(field maindone) $(field maintotal)" = "124754 8192 510980096 510980096" ] ||
  fail "verify: $out"
fatimage check "$image" --start $start --count $count --bad 5,9 $patterned
oracles "$image" $start $count 3

# Verify after the root moved past a cluster that cannot be written, with the root's
# own cluster failing the verify: the root is never verified, so it keeps its chain end.
sim_image verify-root
format "$image" $count --sim --start $start --verify --fail-write-cluster 2 --fail-verify-cluster 3 \
  --fail-verify-cluster 7
expect_result 0
fatimage check "$image" --start $start --count $count --root 3 --bad 2,7 $patterned
oracles "$image" $start $count 3
echo "oracles: every image passed"
