#!/usr/bin/env bash
# Gravolt end to end under Xvfb: the test build of the program on the simulated machine
# (GravoltSim.exe, $1) through its scenarios, its facts compared with what a user must
# see, and screenshots of the main window and the format dialog (before, during and
# after a whole-disk format) in English, Japanese, German and Thai, as PNG files in $2.
#   lists     the lists fill as disks and letters arrive, "Whole Disk" first, the drives
#             in letter order; removing the selected drive disables Start
#   unplug    the product disk pulled out during the format: an error, no crash, the
#             lists empty afterwards
#   instance  a second start raises the first and ends
#   shots     the pictures, and the format's result, in each language
set -uo pipefail
exe=$1
shots=$2
source "$(dirname "$0")/../../common/sweep_common.sh"
prepare_shots "$shots"
rm -f "$shots"/*.png

# run NAME LOCALE SCENARIO: runs a scenario, taking each picture it asks for; its output
# in $out, its exit status in $status.
run() {
  local name=$1 locale=$2 scenario=$3 report="$work/$1.txt"
  LC_ALL=$locale "$top/scripts/wine-run.sh" "$exe" "$scenario" "$(winepath -w "$shots")" >"$report" 2>"$work/$1.err" &
  local pid=$!
  while kill -0 $pid 2>/dev/null; do
    for ready in "$shots"/*.ready; do
      [ -f "$ready" ] || continue
      local picture
      picture=$(basename "$ready" .ready)
      IFS=, read -r x y w h <"$ready"
      [ "$picture" = instance ] || import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shots/$name-$picture.png"
      [ "$picture" = instance ] && second_start
      rm -f "$ready"
    done
    sleep 0.2
  done
  wait $pid
  status=$?
  out=$(tr -d '\r' <"$report")
  sed "s/^/e2e: $name: /" <<<"$out"
}

# The second start, while the first sits minimised: it must end at once, with success.
second_start() {
  local started
  started=$(date +%s)
  LC_ALL=en_US.UTF-8 timeout 60 "$top/scripts/wine-run.sh" "$exe" second "$(winepath -w "$shots")" >"$work/second.txt" 2>&1
  item="instance second"
  check exit "$?" 0
  check "second start's steps" "$(tr -d '\r' <"$work/second.txt" | sed -n 's/^steps=//p')" all
  [ $(($(date +%s) - started)) -lt 30 ] || check "second start's time" slow quick
}

item=lists
run lists en_US.UTF-8 lists
check exit "$status" 0
check "empty disks" "$(value empty.disks)" ""
check "empty start" "$(value empty.start)" 0
check "first drives" "$(value first.drives)" "Whole Disk|G:|H:"
check "first start" "$(value first.start)" 1
check "second disk's drives" "$(value second.drives)" "Whole Disk|J:|K:"
check "selected" "$(value selected)" "H:"
check "after the pull" "$(value pulled.drives)" "Whole Disk|G:"
check "start after the pull" "$(value pulled.start)" 0

item=unplug
run unplug en_US.UTF-8 unplug
check exit "$status" 0
check "the run's message" "$(value result)" "Write HD Fail !"
check "disks after" "$(value after.disks)" ""
check "start after" "$(value after.start)" 0

item=instance
run instance en_US.UTF-8 instance
check exit "$status" 0
check minimised "$(value minimised)" 1
check raised "$(value raised)" 1

# language | locale | complete | Whole Disk
while IFS='|' read -r lang locale complete whole; do
  [ -z "$lang" ] && continue
  item="shots $lang"
  need_locale "$locale" || continue
  run "$lang" "$locale" shots
  check exit "$status" 0
  check "steps" "$(value steps)" all
  check "drives" "$(value before.drives)" "$whole|G:|H:"
  check "the run's message" "$(value result)" "$complete"
  check "drives after" "$(value after.drives)" "$whole|G:"
  for picture in main dialog-before dialog-during dialog-after main-after; do
    png="$shots/$lang-$picture.png"
    if [ ! -s "$png" ]; then
      check picture "$picture missing" "$picture taken"
      continue
    fi
    # Something is drawn: more than a few hundred dark pixels (texts, frames).
    dark=$(convert "$png" -colorspace Gray -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info:)
    [ "$dark" -gt 300 ] || check "$picture dark pixels" "$dark" "more than 300"
  done
done <<'TABLE'
en|en_US.UTF-8|Format Complete !|Whole Disk
ja|ja_JP.UTF-8|フォーマットが完了しました。|ディスク全体
de|de_CH.UTF-8|Formatierung abgeschlossen!|Gesamter Datenträger
th|th_TH.UTF-8|ฟอร์แมตเสร็จสมบูรณ์!|ทั้งดิสก์
TABLE

if [ $failures -ne 0 ]; then
  echo "e2e: $failures failed checks"
  exit 1
fi
echo "e2e: Gravolt's pictures are in $shots"
