#!/usr/bin/env bash
# Runs the DrivenSystemLocale case of one program's message test under several system
# locales: Wine takes the system locale from LC_ALL, and ORVU_EXPECT_LANG tells the
# case which language that locale must select. The runs happen in a private copy of
# the Wine prefix (sweep_common.sh), since a locale change rewrites its international
# settings.
# Usage: messages_sweep.sh TEST.exe LOCALE=CODE ...   (for example de_CH=DEU)
set -uo pipefail
exe=$1
shift
source "$(dirname "$0")/../sweep_common.sh"

for pair in "$@"; do
  locale=${pair%%=*}.UTF-8
  code=${pair#*=}
  item=$locale
  if ! locale_generated "$locale"; then
    echo "sweep: locale $locale is not generated on this machine (scripts/setup.sh makes it)"
    failures=$((failures + 1))
    continue
  fi
  out=$(LC_ALL=$locale ORVU_EXPECT_LANG=$code "$top/scripts/wine-run.sh" "$exe" \
          --gtest_filter='DrivenSystemLocale.*' 2>&1 | tr -d '\r')
  if printf '%s\n' "$out" | grep -q '^\[  PASSED  \] 1 test\.'; then
    echo "sweep: $locale selects $code"
  else
    printf '%s\n' "$out"
    echo "sweep: $locale: the case failed or did not run (expected $code)"
    failures=$((failures + 1))
  fi
done

if [ $failures -ne 0 ]; then
  echo "sweep: $failures locales failed"
  exit 1
fi
echo "sweep: every locale as expected"
