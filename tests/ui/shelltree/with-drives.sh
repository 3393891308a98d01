#!/usr/bin/env bash
# Runs a shell-tree test program under Wine with two drive letters of its own (see
# tests/backup/drives.sh, whose ORVU_DRIVES and ORVU_DRIVE_WORK it gets) and a trash
# of its own: the shell's Delete moves files to the Recycle Bin, which Wine keeps in
# the Linux user's trash ($XDG_DATA_HOME/Trash), here $ORVU_DRIVE_WORK/xdg/Trash. The
# letters, their folders and that trash are removed after.
source "$(dirname "$0")/../../backup/drives.sh"
trap release_drives EXIT
lease_drives 2 || exit 1
export XDG_DATA_HOME="$ORVU_DRIVE_WORK/xdg"
mkdir -p "$XDG_DATA_HOME"
"$orvu_top/scripts/wine-run.sh" "$@"
