#!/usr/bin/env bash
# Sets the machine up, builds the suite and starts one of its programs under Wine:
#   scripts/run.sh [Kelvora|Gravolt]     (Kelvora when no name is given)
# Without a display it runs under Xvfb, saves a screenshot of the screen to
# build/<program>-screen.png (lower case) and ends. A program that is not part of the
# build yet stops the script after the build, which says so. No Wine process of the
# project's prefix is left when it ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
program=${1:-Kelvora}
case $program in
  Kelvora) exe_path=main/Kelvora.exe ;;
  Gravolt) exe_path=format/Gravolt.exe ;;
  *)
    echo "run: unknown program '$program' (Kelvora or Gravolt)" >&2
    exit 2
    ;;
esac
scripts/build.sh
build="$top/build"
exe="$build/$exe_path"
if [ ! -f "$exe" ]; then
  echo "run: set-up and build done; $program is not part of the build yet, so there is" \
    "nothing to start (scripts/test.sh runs the tests of what is built)"
  exit 0
fi
export WINEPREFIX="$top/.wine" WINEARCH=win32 WINEDEBUG=-all
source scripts/wine-env.sh
wine_utf8_locale
wine_end_on_exit
if [ -n "${DISPLAY:-}" ]; then
  wine "$exe"
  exit
fi
# The program stays until it is told to quit: the screenshot is taken once it had time
# to start, and the Wine processes are ended after.
shot="$build/$(echo "$program" | tr 'A-Z' 'a-z')-screen.png"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wine "$1" &
  sleep 8
  import -window root "$2" && echo "run: screenshot saved to $2"' _ "$exe" "$shot"
