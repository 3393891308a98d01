#!/usr/bin/env bash
# What the registry and driver items write, read back with Wine's own reg tool (query
# and export) and the driver file compared with cmp: the Uninstall entry (an equal
# value is left as it is, so a REG_EXPAND_SZ of the same text keeps its type), the Run
# values removed from HKLM and HKCU, and a driver's Version and Used records through a
# first install, a removal while another product uses it, and the last removal.
# Key and value names are unique to this run and removed afterwards.
set -euo pipefail
tool=$1
payload=$2
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$top/.wine}" WINEARCH=win32 WINEDEBUG=-all
run() { "$top/scripts/wine-run.sh" "$tool" "$@" | tr -d '\r'; }
query() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }
tag="KelvoraT$$x$RANDOM"
drv="ORVUS$$x$RANDOM"
ukey="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$tag"
runkey='Software\Microsoft\Windows\CurrentVersion\Run'
dkey="HKLM\\Software\\ORVU\\$drv"
work=$(mktemp -d)
cleanup() {
  wine reg delete "$ukey" /f >/dev/null 2>&1 || true
  wine reg delete "$dkey" /f >/dev/null 2>&1 || true
  for root in HKLM HKCU; do
    wine reg delete "$root\\$runkey" /v "$tag" /f >/dev/null 2>&1 || true
    wine reg delete "$root\\$runkey" /v "$tag-other" /f >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
check() { # description, command...
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what"; fail=1; fi
}
has_line() { printf '%s\n' "$1" | grep -Eq "$2"; }

# The Uninstall entry, new.
cmd='C:\Program Files\Kelvora\Uninstall.exe'
icon='C:\Program Files\Kelvora\Kelvora.EXE'
check "uninstall entry result" [ "$(run reg-uninstall "$tag" "$cmd" "$icon")" = 0 ]
out=$(query "$ukey")
check "DisplayName" has_line "$out" "^ +DisplayName +REG_SZ +$tag\$"
check "UninstallString" has_line "$out" '^ +UninstallString +REG_SZ +C:\\Program Files\\Kelvora\\Uninstall\.exe$'
check "DisplayIcon" has_line "$out" '^ +DisplayIcon +REG_SZ +C:\\Program Files\\Kelvora\\Kelvora\.EXE$'

# Written again over an equal DisplayIcon (kept, type and all) and another command.
wine reg add "$ukey" /v DisplayIcon /t REG_EXPAND_SZ /d "$icon" /f >/dev/null
wine reg add "$ukey" /v UninstallString /t REG_EXPAND_SZ /d 'D:\Old\Uninstall.exe' /f >/dev/null
check "second uninstall entry result" [ "$(run reg-uninstall "$tag" "$cmd" "$icon")" = 0 ]
out=$(query "$ukey")
check "equal DisplayIcon left as it was" has_line "$out" '^ +DisplayIcon +REG_EXPAND_SZ +C:\\Program Files\\Kelvora\\Kelvora\.EXE$'
check "changed UninstallString written" has_line "$out" '^ +UninstallString +REG_SZ +C:\\Program Files\\Kelvora\\Uninstall\.exe$'

# Run values.
for root in HKLM HKCU; do
  wine reg add "$root\\$runkey" /v "$tag" /d "$icon" /f >/dev/null
  wine reg add "$root\\$runkey" /v "$tag-other" /d 'C:\other.exe' /f >/dev/null
done
check "run value removal result" [ "$(run unreg-run "$tag")" = 0 ]
for root in HKLM HKCU; do
  out=$(query "$root\\$runkey")
  check "$root run value gone" bash -c "! printf '%s\n' \"\$1\" | grep -Eq '^ +$tag +REG_SZ'" _ "$out"
  check "$root other run value kept" has_line "$out" "^ +$tag-other +REG_SZ"
done

# A driver's records: first install.
mkdir -p "$work/WINDOWS"
win=$(winepath -w "$work/WINDOWS" 2>/dev/null | tr -d '\r')
got=$(run install-sys "$drv" Kelvora "$win")
check "driver install result and service path ($got)" [ "$got" = "0 System32\\drivers\\$drv.SYS" ]
sys="$work/WINDOWS/System32/drivers/$drv.SYS"
check "driver file equals the payload" cmp -s "$sys" "$payload/driver.bin"
records() {
  rm -f "$work/out.reg"
  wine reg export "$dkey" "$(winepath -w "$work/out.reg" | tr -d '\r')" >/dev/null 2>&1 || return 0
  python3 - "$work/out.reg" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("latin-1")
section = None
for line in text.splitlines():
    line = line.strip()
    if line.startswith("["):
        section = line.strip("[]").split("\\")[-1]
    elif "=" in line and section:
        name, value = line.split("=", 1)
        print(f"{section} {name.strip(chr(34))} {value}")
PY
}
out=$(records)
check "Version 100 ($out)" has_line "$out" "^$drv Version dword:00000064\$"
check "Kelvora's use recorded with a date ($out)" has_line "$out" '^Used Kelvora "[^"]*[0-9][^"]*"$'

# Removal while another product uses the driver: only Kelvora's record goes.
wine reg add "$dkey\\Used" /v Lumina /d 'then' /f >/dev/null
got=$(run uninstall-sys "$drv" Kelvora "$win")
check "shared removal result ($got)" [ "$got" = "0 registered" ]
out=$(records)
check "Version kept" has_line "$out" "^$drv Version dword:00000064\$"
check "Lumina's use kept" has_line "$out" '^Used Lumina "then"$'
check "Kelvora's use gone" bash -c "! printf '%s\n' \"\$1\" | grep -q '^Used Kelvora'" _ "$out"
check "file kept" [ -f "$sys" ]

# The last product's removal: service, key and file go.
got=$(run uninstall-sys "$drv" Lumina "$win")
check "last removal result ($got)" [ "$got" = "0 gone" ]
check "driver key gone" bash -c "! wine reg query '$dkey' >/dev/null 2>&1"
check "file gone" [ ! -e "$sys" ]

[ $fail = 0 ] && echo "setup_registry: all checks passed"
exit $fail
