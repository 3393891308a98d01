#!/usr/bin/env bash
# Runs a backup test program under Wine with two drive letters of its own (see
# drives.sh), given to it in ORVU_DRIVES; the letters and their folders are removed after.
source "$(dirname "$0")/drives.sh"
trap release_drives EXIT
lease_drives 2 || exit 1
"$orvu_top/scripts/wine-run.sh" "$@"
