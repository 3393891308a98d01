#!/usr/bin/env bash
# Screenshots of the message dialog under Xvfb, in English, Japanese, Korean, Simplified
# Chinese and Thai, as PNG files
# in the build folder for a person to look at. The program shows each kind of message
# and waits; the screen is taken with ImageMagick (import) and cut to the dialog's
# window. ImageMagick then checks, as an outside reader, that each picture is the
# dialog as drawn: white background (the main program's purple in its own look), the
# kind's icon in its colour at the left, dark text; the program's report gives the
# language's charset and button texts.
# Usage: msgdialog_shots.sh SHOT.exe OUTPUT_FOLDER
source "$(dirname "$0")/../../support/shots.sh"

# pixel FILE X Y: the colour at a point as "r,g,b" (0..255).
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
# near "r,g,b" "r,g,b" TOLERANCE
near() {
  local IFS=, a b c x y z d
  read -r a b c <<<"$1"
  read -r x y z <<<"$2"
  for d in $((a - x)) $((b - y)) $((c - z)); do
    [ ${d#-} -le "$3" ] || return 1
  done
}

kinds="question error info count longpath question-kelvora"
# language | locale | charset | yes | no | ok
while IFS='|' read -r lang locale charset yes no ok; do
  [ -z "$lang" ] && continue
  item=$lang
  need_locale "$locale" || continue
  report="$work/$lang.txt"
  LC_ALL=$locale "$top/scripts/wine-run.sh" "$program" "$(winepath -w "$shots")" "$lang" >"$report" &
  pid=$!
  for kind in $kinds; do
    item="$lang $kind"
    ready="$shots/$lang-$kind.ready"
    if ! wait_ready "$ready" $pid; then
      check shown no yes
      continue
    fi
    out=$(tr -d '\r' <"$report")
    IFS=, read -r wx wy ww wh <<<"$(value "$kind.window")"
    png="$shots/$lang-$kind.png"
    import -window root -crop "${ww}x${wh}+${wx}+${wy}" +repage "$png"
    rm -f "$ready"
    check charset "$(value "$kind.charset")" "$charset"
    case $kind in
      question*) check left "$(value "$kind.left")" "$yes"; check right "$(value "$kind.right")" "$no" ;;
      *) check left "$(value "$kind.left")" "$ok"; check right "$(value "$kind.right")" "" ;;
    esac
    # Where the client area starts inside the window (borders and caption).
    IFS=, read -r cw ch <<<"$(value "$kind.client")"
    bx=$(((ww - cw) / 2))
    by=$((wh - ch - bx))
    # The background right of the icon: white, or the main program's purple at the top.
    background=$(pixel "$png" $((bx + 52)) $((by + 4)))
    if [ "$kind" = question-kelvora ]; then want=179,152,201; else want=255,255,255; fi
    near "$background" "$want" 24 || check background "$background" "$want"
    # The icon's disc or triangle in the kind's colour.
    icon=$(pixel "$png" $((bx + 16 + 5)) $((by + 15 + 16)))
    case $kind in
      question*) want=126,104,174 ;;
      info) want=87,68,123 ;;
      *) want=200,51,58 ;;
    esac
    near "$icon" "$want" 12 || check icon "$icon" "$want"
    # The text is drawn: dark pixels on the first line of the label (left 56, top 23).
    dark=$(convert "$png" -crop "$((cw - 56 - 10))x14+$((bx + 56))+$((by + 23))" +repage -colorspace Gray \
           -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info:)
    [ "$dark" -gt 20 ] || check text "$dark dark pixels" "more than 20"
  done
  wait $pid
  status=$?
  item=$lang
  check exit "$status" 0
  sed "s/^/shots: $lang: /" "$report"
done <<'TABLE'
en|en_US.UTF-8|1|Yes|No|OK
ja|ja_JP.UTF-8|128|はい|いいえ|OK
ko|ko_KR.UTF-8|129|예|아니요|확인
zh|zh_CN.UTF-8|134|是|否|确定
th|th_TH.UTF-8|222|ใช่|ไม่ใช่|ตกลง
TABLE

if [ $failures -ne 0 ]; then
  echo "shots: $failures failed checks"
  exit 1
fi
echo "shots: the message dialog's pictures are in $shots"
