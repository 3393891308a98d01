#!/usr/bin/env bash
# SetRunAsAdmin writes "RUNASADMIN" as the value named by the program's path under
# ...\AppCompatFlags\Layers: under HKLM on Vista x86 (and later x86 versions), under
# HKCU on Vista x64 and ia64, nowhere on other versions. `wine reg query` reads it back.
# The value names are unique to this run and removed afterwards; nothing prefix-wide
# changes (the Windows version is the tool's own fake).
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$top/.wine}" WINEARCH=win32 WINEDEBUG=-all
run() { "$top/scripts/wine-run.sh" "$tool" "$@" | tr -d '\r'; }
key='Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Layers'
tag="orvu-compat-$$-$RANDOM"

# name platform major minor native-architecture expected-code expected-root [layers]
cases=(
  "win98 1 4 10 0 2 none"
  "win2000 2 5 0 0 4 none"
  "winxp 2 5 1 0 5 none"
  "winxp64 2 5 2 9 6 none"
  "vista 2 6 0 0 8 HKLM"
  "win7x86 2 6 1 0 8 HKLM"
  "vista64 2 6 0 9 9 HKCU"
  "vistaia64 2 6 0 6 10 HKCU"
  "vistaempty 2 6 0 0 8 none EMPTY"
)
paths=()
cleanup() { for p in "${paths[@]}"; do run uncompat "$p" >/dev/null 2>&1 || true; done; }
trap cleanup EXIT

for c in "${cases[@]}"; do
  read -r name platform major minor arch code root layers <<<"$c"
  path="C:\\$tag\\$name\\Restart.EXE"
  paths+=("$path")
  if [ "${layers:-}" = EMPTY ]; then
    got=$(run compat "$path" "$platform" "$major" "$minor" "$arch" "")
  else
    got=$(run compat "$path" "$platform" "$major" "$minor" "$arch")
  fi
  [ "$got" = "$code" ] || { echo "FAIL: $name: version code $got, expected $code"; exit 1; }
done

hklm=$(wine reg query "HKLM\\$key" 2>/dev/null | tr -d '\r' || true)
hkcu=$(wine reg query "HKCU\\$key" 2>/dev/null | tr -d '\r' || true)
fail=0
for c in "${cases[@]}"; do
  read -r name platform major minor arch code root layers <<<"$c"
  path="C:\\$tag\\$name\\Restart.EXE"
  for r in HKLM HKCU; do
    if [ $r = HKLM ]; then listing=$hklm; else listing=$hkcu; fi
    line=$(printf '%s\n' "$listing" | grep -F "$path" || true)
    if [ "$r" = "$root" ]; then
      if ! printf '%s\n' "$line" | grep -Eq "REG_SZ[[:space:]]+RUNASADMIN$"; then
        echo "FAIL: $name: no RUNASADMIN value under $r (got '$line')"; fail=1
      fi
    elif [ -n "$line" ]; then
      echo "FAIL: $name: unexpected value under $r: $line"; fail=1
    fi
  done
done
[ $fail = 0 ] && echo "compat_layers: all checks passed"
exit $fail
