#!/usr/bin/env bash
# CreateShortcut writes a .LNK that lnkinfo (liblnk) reads back: target, working folder,
# icon, show command, and nothing else set; a second link of the same name replaces it.
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/../../scripts/wine-run.sh" "$tool" "$@" | tr -d '\r'; }
win() { echo "Z:${1//\//\\}"; }  # Wine's Z: drive is the Linux root

dir=$(mktemp -d /tmp/orvu-lnk.XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/Program Files/Kelvora" "$dir/Other"
touch "$dir/Program Files/Kelvora/Kelvora.EXE" "$dir/Other/Gravolt.EXE"
fail=0
check() {  # check <lnkinfo output> <label> <expected value>
  local got
  got=$(printf '%s\n' "$1" | sed -n "s/^[[:space:]]*$2[[:space:]]*: //p" | head -1)
  if [ "$got" != "$3" ]; then echo "FAIL: $2 is '$got', expected '$3'"; fail=1; fi
}

target=$(win "$dir/Program Files/Kelvora/Kelvora.EXE")
rc=$(run shortcut "$target" Kelvora "$(win "$dir/Start Menu/Kelvora")")
[ "$rc" = 0 ] || { echo "FAIL: CreateShortcut returned $rc"; exit 1; }
link="$dir/Start Menu/Kelvora/Kelvora.LNK"
[ -f "$link" ] || { echo "FAIL: no $link"; ls -R "$dir"; exit 1; }
info=$(lnkinfo "$link" 2>/dev/null)
check "$info" "Local path" "$target"
check "$info" "Working directory" "$(win "$dir/Program Files/Kelvora")"
check "$info" "Icon location" "$target"
check "$info" "Icon index" "0"
check "$info" "Show Window value" "0x00000000"
check "$info" "Hot Key value" "0"
for absent in "description string" "command line arguments string"; do
  if printf '%s\n' "$info" | grep -q "Contains a $absent"; then echo "FAIL: link has a $absent"; fail=1; fi
done

other=$(win "$dir/Other/Gravolt.EXE")
rc=$(run shortcut "$other" Kelvora "$(win "$dir/Start Menu/Kelvora")")
[ "$rc" = 0 ] || { echo "FAIL: second CreateShortcut returned $rc"; exit 1; }
info=$(lnkinfo "$link" 2>/dev/null)
check "$info" "Local path" "$other"
check "$info" "Working directory" "$(win "$dir/Other")"
[ "$(ls "$dir/Start Menu/Kelvora" | wc -l)" = 1 ] || { echo "FAIL: more than one link"; fail=1; }

[ $fail = 0 ] && echo "shortcut_lnk: all checks passed"
exit $fail
