#!/usr/bin/env bash
# Sets the machine up, builds the suite and starts Kelvora under Wine. Without a display
# it runs under Xvfb and saves a screenshot of the screen to build/kelvora-screen.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/build.sh
build="$top/build"
exe="$build/main/Kelvora.exe"
if [ ! -f "$exe" ]; then
  echo "run: Kelvora is not built yet (no $exe)" >&2
  exit 1
fi
export WINEPREFIX="$top/.wine" WINEARCH=win32 WINEDEBUG=-all
if [ -n "${DISPLAY:-}" ]; then
  exec wine "$exe"
fi
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wine "$1" & pid=$!
  sleep 8
  import -window root "$2" && echo "run: screenshot saved to $2"
  wait $pid' _ "$exe" "$build/kelvora-screen.png"
