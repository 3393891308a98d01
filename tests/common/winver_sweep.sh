#!/usr/bin/env bash
# Outside evidence for the Windows version code: runs the probe program under several
# "winecfg -v" settings. The shared Wine prefix is never switched (tests run in parallel
# in it): each setting is made in a copy of it in a temporary folder.
# Usage: winver_sweep.sh PROBE.exe
set -uo pipefail
probe=$1
source "$(dirname "$0")/sweep_common.sh"

# setting  code  nt  server  name
while read -r setting code nt server name; do
  item=$setting
  WINEDEBUG=-all wine winecfg -v "$setting" >/dev/null 2>&1 || { echo "sweep: winecfg -v $setting failed"; failures=$((failures + 1)); continue; }
  out=$("$top/scripts/wine-run.sh" "$probe" | tr -d '\r')
  check code "$(value code)" "$code"
  check nt "$(value nt)" "$nt"
  check server "$(value server)" "$server"
  check name "$(value name)" "$name"
  check arch "$(value arch)" 0
  # The system folder is the system's own on every family (no "system32" made up on 9x).
  check sysdir "$(value sysdir)" "$(value sysdir_real)"
  check windir "$(value windir | tr 'A-Z' 'a-z')" "$(value windir_real | tr 'A-Z' 'a-z')"
  echo "sweep: $setting: $(printf '%s' "$out" | tr '\n' ' ')"
done <<'TABLE'
win98   2 0 0 Windows 98
winxp   5 1 0 Windows XP
win2003 5 1 1 Windows XP
vista   8 1 0 Windows Vista
win7    8 1 0 Windows Vista
TABLE

if [ $failures -ne 0 ]; then
  echo "sweep: $failures failed checks"
  exit 1
fi
echo "sweep: all settings as expected"
