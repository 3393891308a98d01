#!/usr/bin/env bash
# The settings file as another reader sees it: the common writers store booleans as
# TRUE/FALSE, integers in decimal and strings as they are, in
# <data folder>\ORVU\Kelvora\Kelvora.ini (all-users folder on the NT family, the user's on
# Windows 9x); Python's configparser reads it back. Values written by another writer read
# as the Part's rules say ("true" is true, "yes" false, missing keys give the defaults);
# reading creates nothing; without a data folder nothing is written anywhere.
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/../../scripts/wine-run.sh" "$tool" "$@" | tr -d '\r'; }
win() { echo "Z:${1//\//\\}"; }

dir=$(mktemp -d /tmp/orvu-ini.XXXXXX)
work=$(mktemp -d /tmp/orvu-ini-cwd.XXXXXX)
trap 'rm -rf "$dir" "$work"' EXIT
cd "$work"
data=$(win "$dir")
ini="$dir/common/ORVU/Kelvora/Kelvora.ini"
fail=0
expect() {  # expect <label> <got> <expected>
  if [ "$2" != "$3" ]; then echo "FAIL: $1: got '$2', expected '$3'"; fail=1; fi
}
lines() { tr '\n' ' ' | sed 's/ $//'; }

# Reads on a PC without settings: the defaults, and nothing made.
got=$(run settings nt "$data" path readbool GENERAL UsbButton 1 readbool FilesBackup FolderWin 0 \
      readint FilesBackup BackupType 1 readstr FilesBackup Hotkey Ctrl+Alt+F | lines)
expect "reads without a file" "$got" "$data\\common\\ORVU\\Kelvora\\Kelvora.ini 1 0 1 Ctrl+Alt+F"
[ -z "$(ls -A "$dir")" ] || { echo "FAIL: a read created $(ls -A "$dir")"; fail=1; }

# Writes, read back by configparser.
run settings nt "$data" writebool GENERAL UsbButton 0 writebool FilesBackup FolderDocment 1 \
  writestr FilesBackup Hotkey "Ctrl+Shift+B" writeint FilesBackup AfterBackup 2 \
  writeint ScheduleBackup Weekday3Time -75 writebool ScheduleBackup Weekday3 1 >/dev/null
[ -f "$ini" ] || { echo "FAIL: no $ini"; find "$dir"; exit 1; }
got=$(python3 - "$ini" <<'PY'
import configparser, sys
c = configparser.ConfigParser(delimiters=("=",), interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
for s, k in [("GENERAL", "UsbButton"), ("FilesBackup", "FolderDocment"), ("FilesBackup", "Hotkey"),
             ("FilesBackup", "AfterBackup"), ("ScheduleBackup", "Weekday3Time"), ("ScheduleBackup", "Weekday3")]:
    print(c.get(s, k, fallback="<missing>"))
PY
)
expect "written values" "$(echo "$got" | lines)" "FALSE TRUE Ctrl+Shift+B 2 -75 TRUE"

# Values from another writer.
python3 - "$ini" <<'PY'
import configparser, sys
c = configparser.ConfigParser(delimiters=("=",), interpolation=None)
c.optionxform = str
c["GENERAL"] = {"UsbButton": "true"}
c["FilesBackup"] = {"FolderWin": "yes", "FolderProg": "TRUE", "FolderDocment": "1",
                    "BackupType": "abc", "AfterBackup": "3", "Hotkey": "Alt+F9"}
with open(sys.argv[1], "w") as f:
    c.write(f, space_around_delimiters=False)
PY
got=$(run settings nt "$data" readbool GENERAL UsbButton 0 readbool FilesBackup FolderWin 1 \
      readbool FilesBackup FolderProg 0 readbool FilesBackup FolderDocment 1 \
      readint FilesBackup BackupType 1 readint FilesBackup AfterBackup 0 readstr FilesBackup Hotkey x \
      readbool FilesBackup HideBackupFolder 1 readbool FilesBackup BackupConfirm 1 \
      readbool ScheduleBackup Weekday0 0 readint ScheduleBackup Weekday0Time 0 | lines)
expect "reads of another writer's file" "$got" "1 0 1 0 1 3 Alt+F9 1 1 0 0"

# Windows 9x: the user's own application-data folder.
run settings 9x "$data" writebool GENERAL UsbButton 1 >/dev/null
got=$(python3 -c 'import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1]); print(c.get("GENERAL","UsbButton",fallback="<missing>"))' \
      "$dir/user/ORVU/Kelvora/Kelvora.ini")
expect "Windows 9x file" "$got" "TRUE"

# No data folder: readers give defaults, writers write nothing, anywhere.
got=$(run settings nt - path writebool GENERAL UsbButton 0 writestr FilesBackup Hotkey x \
      readbool GENERAL UsbButton 1 readstr FilesBackup Hotkey dflt | lines)
expect "without a data folder" "$got" " 1 dflt"
[ -z "$(ls -A "$work")" ] || { echo "FAIL: files made in the working folder: $(ls -A "$work")"; fail=1; }

[ $fail = 0 ] && echo "settings_ini: all checks passed"
exit $fail
