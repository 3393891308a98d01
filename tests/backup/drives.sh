# Drive letters for the backup tests, sourced by the test scripts. lease_drives N takes
# N free letters: each is a symbolic link in the Wine prefix's dosdevices folder to a
# fresh folder under $ORVU_DRIVE_WORK. A link is made with ln -sT, which fails when the
# letter is taken (plain ln -s would put the link inside the folder that a taken letter
# leads to), so tests running in parallel in one prefix never share a letter.
# The letters are left in $ORVU_DRIVES ("kl"); release_drives removes links and folders.

orvu_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$orvu_top/.wine}"
orvu_dosdevices="$WINEPREFIX/dosdevices"
orvu_pool="k l m n o p q r s t u v"
ORVU_DRIVES=""
ORVU_DRIVE_WORK=""

release_drives() {
  local l
  for l in $(echo "$ORVU_DRIVES" | grep -o .); do rm -f "$orvu_dosdevices/$l:"; done
  ORVU_DRIVES=""
  if [ -n "$ORVU_DRIVE_WORK" ]; then chmod -R u+w "$ORVU_DRIVE_WORK" 2>/dev/null; rm -rf "$ORVU_DRIVE_WORK"; fi
  ORVU_DRIVE_WORK=""
}

lease_drives() {
  local need=$1 deadline=$((SECONDS + 600)) l target
  ORVU_DRIVE_WORK=$(mktemp -d /tmp/orvu-backup-drives.XXXXXX)
  while :; do
    for l in $orvu_pool; do
      # A link whose folder is gone was left by a test that was killed.
      target=$(readlink "$orvu_dosdevices/$l:" 2>/dev/null) &&
        case "$target" in /tmp/orvu-backup-drives.*) [ -d "$target" ] || rm -f "$orvu_dosdevices/$l:" ;; esac
      mkdir -p "$ORVU_DRIVE_WORK/$l"
      if ln -sT "$ORVU_DRIVE_WORK/$l" "$orvu_dosdevices/$l:" 2>/dev/null; then
        ORVU_DRIVES="$ORVU_DRIVES$l"
        [ ${#ORVU_DRIVES} -ge "$need" ] && { export ORVU_DRIVES ORVU_DRIVE_WORK; return 0; }
      fi
    done
    # Not enough free: give back what was taken so that no two tests wait on each other.
    for l in $(echo "$ORVU_DRIVES" | grep -o .); do rm -f "$orvu_dosdevices/$l:"; done
    ORVU_DRIVES=""
    if [ $SECONDS -ge $deadline ]; then echo "drives: no free drive letters" >&2; return 1; fi
    sleep "0.$((RANDOM % 9 + 1))"
  done
}

# For the shell-driven run tests: leases a source and a target letter and sets s and t
# (lower case), S and T (upper case), and defines fail (message, exit 1) and backuprun
# (the run program $run under Wine, its output without carriage returns).
lease_source_and_target() {
  trap release_drives EXIT
  lease_drives 2 || exit 1
  s=${ORVU_DRIVES:0:1} t=${ORVU_DRIVES:1:1}
  S=${s^^} T=${t^^}
}
fail() { echo "$(basename "$0" .sh): $*" >&2; exit 1; }
backuprun() { "$orvu_top/scripts/wine-run.sh" "$run" "$@" 2>/dev/null | tr -d '\r'; }

# For tests whose file names go outside ASCII: Wine takes such names only under a UTF-8
# locale. Gives Wine C.UTF-8 when the caller's locale is not UTF-8 (as wine-run.sh does),
# and fails naming the locale as the cause when even that is not possible.
need_utf8_names() {
  source "$orvu_top/scripts/wine-env.sh"
  wine_utf8_locale quiet
  local charmap
  charmap=$(locale charmap 2>/dev/null)
  [ "$charmap" = UTF-8 ] || fail "this test's file names go outside ASCII, which Wine refuses under the locale" \
    "here (${charmap:-unknown}, not UTF-8), and there is no C.UTF-8 to give it"
}

# The split record at the Linux path $1 as "name|parts|size|kind" lines, read with
# Python's struct module, independently of the program.
read_record() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) % 2063 == 0, len(data)
for i in range(0, len(data), 2063):
    name, parts, low, high, kind = struct.unpack("<2050siIIB", data[i:i + 2063])
    name = name.decode("utf-16-le")
    assert name.index("\0") > 0 and set(name[name.index("\0"):]) == {"\0"}
    print(f"{name.rstrip(chr(0))}|{parts}|{(high << 32) | low}|{kind}")
PY
}
