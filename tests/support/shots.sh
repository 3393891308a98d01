# The shared start of the screenshot scripts, sourced by them: the program that shows
# the windows ($program, the first argument) and the folder of the pictures ($shots,
# the second, made and cleared of old ready marks), the private Wine prefix and the
# checks of tests/common/sweep_common.sh, and wait_ready, take_shot and ink.
set -uo pipefail
program=$1
shots=$2
source "$(dirname "${BASH_SOURCE[0]}")/../common/sweep_common.sh"
prepare_shots "$shots"

# wait_ready MARK PID: waits up to a minute for the ready mark (a file) that the program
# writes once its window is on the screen, while the process PID still runs; true once
# the mark is there.
wait_ready() {
  local _
  for _ in $(seq 600); do
    [ -f "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$1" ]
}

# take_shot NAME LOCALE: runs $program under LOCALE (arguments: the folder $shots and
# NAME), waits until it made $shots/NAME.ready, takes the screen into $work/screen.png
# and the program's window ("window=x,y,w,h" in its report) into $shots/NAME.png,
# deletes the mark so that the program ends, and sets $out to the program's report.
# False (a failure counted) when the program never got ready.
take_shot() {
  local name=$1 locale=$2 pid wx wy ww wh
  local report="$shots/$name.txt" ready="$shots/$name.ready"
  LC_ALL=$locale "$top/scripts/wine-run.sh" "$program" "$(winepath -w "$shots")" "$name" >"$report" &
  pid=$!
  if ! wait_ready "$ready" $pid; then
    check shown no yes
    wait $pid
    return 1
  fi
  out=$(tr -d '\r' <"$report")
  import -window root "$work/screen.png"
  IFS=, read -r wx wy ww wh <<<"$(value window)"
  convert "$work/screen.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$shots/$name.png"
  rm -f "$ready"
  wait $pid
  check exit "$?" 0
}

# ink FILE X Y W H: "count left top right bottom" of the pixels that differ from the
# area's most common colour (its background), relative to the area; "0" for none.
ink() {
  local area=$work/area.png bg
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$area"
  bg=$(convert "$area" -format %c histogram:info:- | sort -rn | head -1 | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p')
  # White where the picture differs from the background, black elsewhere.
  convert "$area" \( +clone -fill "$bg" -colorize 100% \) -compose Difference -composite -colorspace Gray \
    -threshold 25% "$work/mask.png"
  local count
  count=$(convert "$work/mask.png" -format "%[fx:int(mean*w*h+0.5)]" info:)
  if [ "$count" -eq 0 ]; then echo 0; return; fi
  # The bounding box of the white (ink) pixels.
  local box
  box=$(convert "$work/mask.png" -bordercolor black -border 1 -trim -format "%w %h %X %Y" info:)
  read -r bw bh bx by <<<"$box"
  bx=$((${bx#+} - 1)); by=$((${by#+} - 1))
  echo "$count $bx $by $((bx + bw)) $((by + bh))"
}
