#!/usr/bin/env bash
# Sets the machine up, builds the suite and starts Kelvora under Wine. Without a display
# it runs under Xvfb, saves a screenshot of the screen to build/kelvora-screen.png and
# ends. As long as Kelvora is not part of the build, it stops after the build and says
# so. No Wine process of the project's prefix is left when it ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/build.sh
build="$top/build"
exe="$build/main/Kelvora.exe"
if [ ! -f "$exe" ]; then
  echo "run: set-up and build done; Kelvora is not part of the build yet, so there is" \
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
# Kelvora stays in the notification area until it is told to quit: the screenshot is
# taken once it had time to start, and the Wine processes are ended after.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wine "$1" &
  sleep 8
  import -window root "$2" && echo "run: screenshot saved to $2"' _ "$exe" "$build/kelvora-screen.png"
