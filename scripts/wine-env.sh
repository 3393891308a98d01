# Sourced by the scripts that run Wine. Gives Wine a UTF-8 locale and ends the Wine
# processes of a prefix.
#
# Wine maps Windows file names to Unix ones through the character set of the Unix
# locale. Under a locale that is not UTF-8 (a fresh machine often has no LANG at all,
# which means plain ASCII) every file name with a character outside ASCII is refused
# with "invalid name" (error 123). A caller whose locale is UTF-8 keeps it: Wine takes
# its system locale from it, and the language tests choose theirs through LC_ALL.

# wine_utf8_locale: when the caller's locale is not UTF-8, sets LC_ALL to C.UTF-8 (LC_ALL
# because one unusable category, a LANG that names a locale not generated here, would
# leave glibc, and Wine, in plain ASCII). Says so on stderr unless given "quiet".
wine_utf8_locale() {
  local charmap
  charmap=$(locale charmap 2>/dev/null)
  [ "$charmap" = UTF-8 ] && return 0
  if ! locale -a 2>/dev/null | grep -qix 'c\.utf-\?8'; then
    echo "wine-env: the locale is ${charmap:-unknown} and this machine has no C.UTF-8:" \
      "Wine will refuse every file name outside ASCII" >&2
    return 0
  fi
  export LC_ALL=C.UTF-8
  [ "${1:-}" = quiet ] || echo "wine-env: the locale is ${charmap:-unknown}, not UTF-8: Wine runs under C.UTF-8" >&2
}

# wine_end [PREFIX]: ends the wineserver of the prefix ($WINEPREFIX by default) and with
# it every Wine process of that prefix, and waits until they are gone.
wine_end() {
  local prefix=${1:-$WINEPREFIX}
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix wineserver -w 2>/dev/null
  return 0
}

# wine_end_on_exit [COMMAND]: runs COMMAND (if given) and then wine_end when the calling
# script ends, also when it is interrupted or terminated.
wine_end_on_exit() {
  trap "${1:+$1; }wine_end" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
