#!/usr/bin/env bash
# Outside evidence for the choice of the message language: runs the probe program
# (which carries the language tests' message files) under several system locales.
# Wine takes the system locale from LC_ALL and answers GetLocaleInfoA from its own
# locale data; the runs happen in a copy of the prefix (sweep_common.sh).
# Usage: locale_sweep.sh PROBE.exe
set -uo pipefail
probe=$1
source "$(dirname "$0")/sweep_common.sh"

# Fixture files carried: ENG CHT CHS JPN KOR (8-bit, gives nothing) FRA (20002 empty)
# DEU ESN PTG TRK THA; no Italian, no Polish.
# locale | lcid | abbreviation | system code | current language | code | charset |
#   language id | 20001 | 20002 | 20033 formatted with "Kelvora" and "Windows 98"
while IFS='|' read -r locale lcid abbrev syscode current code charset langid name yes support; do
  [ -z "$locale" ] && continue
  item=$locale
  if ! locale_generated "$locale"; then
    echo "sweep: locale $locale is not generated on this machine (scripts/setup.sh makes it)"
    failures=$((failures + 1))
    continue
  fi
  out=$(LC_ALL=$locale "$top/scripts/wine-run.sh" "$probe" | tr -d '\r')
  check lcid "$(value lcid)" "$lcid"
  check abbrev "$(value abbrev)" "$abbrev"
  check syscode "$(value syscode)" "$syscode"
  check current "$(value current)" "$current"
  check code "$(value code)" "$code"
  check charset "$(value charset)" "$charset"
  check langid "$(value langid)" "$langid"
  check name "$(value name)" "$name"
  check yes "$(value yes)" "$yes"
  check support "$(value support)" "$support"
  echo "sweep: $locale: $(printf '%s' "$out" | tr '\n' ' ')"
done <<'TABLE'
de_CH.UTF-8|0807|DES|DEU|DEU|DEU|1|1031|Deutsch|Ja|Kelvora unterstützt Windows 98 nicht !
pt_BR.UTF-8|0416|PTB|PTG|PTG|PTG|1|2070|Português|Sim|Kelvora does not support Windows 98 !
zh_HK.UTF-8|0c04|ZHH|CHT|CHT|CHT|136|1028|繁體中文|是|Kelvora 不支援 Windows 98 !
zh_TW.UTF-8|0404|CHT|CHT|CHT|CHT|136|1028|繁體中文|是|Kelvora 不支援 Windows 98 !
zh_CN.UTF-8|0804|CHS|CHS|CHS|CHS|134|2052|简体中文|是|Kelvora 不支持 Windows 98 !
it_IT.UTF-8|0410|ITA|ITA|(none)|ENG|1|1033|English|Yes|Kelvora does not support Windows 98 !
ru_RU.UTF-8|0419|RUS|ENG|ENG|ENG|1|1033|English|Yes|Kelvora does not support Windows 98 !
ja_JP.UTF-8|0411|JPN|JPN|JPN|JPN|128|1041|日本語|はい|Kelvora は Windows 98 をサポートしていません !
tr_TR.UTF-8|041f|TRK|TRK|TRK|TRK|162|1055|Türkçe|Evet|Kelvora, Windows 98 desteklemiyor !
fr_FR.UTF-8|040c|FRA|FRA|FRA|FRA|1|1036|Français|Yes|Kelvora ne prend pas en charge Windows 98 !
es_ES.UTF-8|0c0a|ESN|ESN|ESN|ESN|1|3082|Español|Sí|Kelvora does not support Windows 98 !
pl_PL.UTF-8|0415|PLK|PLK|(none)|ENG|1|1033|English|Yes|Kelvora does not support Windows 98 !
ko_KR.UTF-8|0412|KOR|KOR|KOR|KOR|129|1042|English|Yes|Kelvora does not support Windows 98 !
th_TH.UTF-8|041e|THA|THA|THA|THA|222|1054|ไทย|ใช่|Kelvora does not support Windows 98 !
en_US.UTF-8|0409|ENU|ENG|ENG|ENG|1|1033|English|Yes|Kelvora does not support Windows 98 !
TABLE

if [ $failures -ne 0 ]; then
  echo "sweep: $failures failed checks"
  exit 1
fi
echo "sweep: every locale as expected"
