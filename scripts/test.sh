#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test under Wine and Xvfb.
# Extra arguments go to ctest (for example: scripts/test.sh -L backup, or -R Pattern).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/build.sh
build="$top/build"

export WINEPREFIX="$top/.wine" WINEARCH=win32 WINEDEBUG=-all
source scripts/wine-env.sh
wine_utf8_locale
# One wineserver for the whole run, so that each test's Wine process starts quickly; it
# would stay a minute after the last test (-p60: the time must be attached, "-p 60"
# means for ever), so every Wine process of the prefix is ended when the run ends,
# interrupted or not.
wine_end_on_exit
wineserver -p60 2>/dev/null || true  # already running: keep it
set +e
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --no-tests=error "$@" \
  > "$build/ctest.log" 2>&1
rc=$?
set -e
# The summary goes last: the failures' output first, then ctest's own tally.
summary_from=$(grep -n -E '^[0-9]+% tests passed' "$build/ctest.log" | tail -1 | cut -d: -f1)
if [ -n "$summary_from" ]; then
  head -n $((summary_from - 1)) "$build/ctest.log" | grep -v -E '^ *([0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|Start +[0-9]+:)' || true
  tail -n +"$summary_from" "$build/ctest.log"
else
  cat "$build/ctest.log"
fi
if [ $rc = 0 ] && [ $# = 0 ]; then
  git rev-parse HEAD > "$build/.tests-passed" 2>/dev/null || true
fi
exit $rc
