# Sourced by the sweep scripts, which run a probe program under several settings and
# compare its "key=value" lines with a table.
#
# The rest of the script runs in a private copy of the project's Wine prefix, made in a
# temporary folder and removed (its wineserver ended) when the script exits. What a
# sweep changes (the winecfg version, the international settings that a locale change
# rewrites) never reaches the shared prefix, in which other tests run in parallel. Sets
# top (the checkout) and WINEPREFIX.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source_prefix=${WINEPREFIX:-$top/.wine}
work=$(mktemp -d)
prefix=$work/prefix
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$source_prefix" "$prefix" || { echo "sweep: cannot copy the Wine prefix $source_prefix"; exit 1; }
export WINEPREFIX=$prefix WINEARCH=win32

failures=0
# value KEY: the value of the line "KEY=..." of the probe's output, $out.
value() { printf '%s\n' "$out" | sed -n "s/^$1=//p"; }
# locale_generated LOCALE: true when the Linux side has the locale (for example
# de_CH.UTF-8), which Wine needs to take it as the system locale.
locale_generated() {
  locale -a 2>/dev/null | grep -qix "$(echo "$1" | sed 's/UTF-8/utf8/')"
}
# check NAME ACTUAL EXPECTED: counts a failure of the case $item when they differ.
check() {
  if [ "$2" != "$3" ]; then
    echo "sweep: $item: $1 is '$2', expected '$3'"
    failures=$((failures + 1))
  fi
}
# prepare_shots FOLDER: the folder of a screenshot script, without the ready marks of an
# earlier run; Wine draws the captions and borders itself (scripts/setup.sh sets the
# same in the project's prefix; the copy may have been taken before it was written out).
prepare_shots() {
  mkdir -p "$1"
  rm -f "$1"/*.ready
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}
# need_locale LOCALE: true when the Linux side has the locale; otherwise says so and
# counts a failure.
need_locale() {
  locale_generated "$1" && return 0
  echo "shots: locale $1 is not generated on this machine (scripts/setup.sh makes it)"
  failures=$((failures + 1))
  return 1
}
