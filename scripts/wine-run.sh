#!/usr/bin/env bash
# Runs a Windows program of the build under the project's Wine prefix, with Wine's heap
# checking on: freed blocks are filled with 0xFEEEFEEE, so a use after free shows. Any
# heap error that Wine reports fails the run even when the program itself succeeded.
# Under a locale that is not UTF-8 the program runs under C.UTF-8 (see wine-env.sh).
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/wine-env.sh"
wine_utf8_locale quiet
export WINEPREFIX="${WINEPREFIX:-$top/.wine}" WINEARCH=win32
export WINEDEBUG="${ORVU_WINEDEBUG:--all,warn+heap}"
errs=$(mktemp)
trap 'rm -f "$errs"' EXIT
# Wine's stderr goes to a file rather than a pipe: the wineserver and service processes
# that Wine starts inherit it and would hold a pipe open after the program ends.
wine "$@" 2>"$errs"
rc=$?
cat "$errs" >&2
# A crash inside the program comes back as a Windows exception code. Only Wine's own
# host process dies by a Linux signal (exit status 128 + n); under heavy parallel load
# Wine 8 does that now and then while a process exits. Such a run is tried once more.
if [ $rc -gt 128 ] && [ $rc -le $((128 + 64)) ]; then
  echo "wine-run: Wine itself died by signal $((rc - 128)); running the program again" >&2
  wine "$@" 2>"$errs"
  rc=$?
  cat "$errs" >&2
fi
if grep -q -E '^[0-9a-f]*:?(err|warn):heap' "$errs"; then
  echo "wine-run: Wine reported heap errors" >&2
  [ $rc = 0 ] && rc=3
fi
exit $rc
