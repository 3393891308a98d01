# Sourced by the benchmarks (scripts/bench-*.sh), after they set top (the checkout).
# now: the wall clock in seconds. median VALUES: the middle one of three values, given
# as words of one or more arguments.
now() { date +%s.%N; }
median() { printf '%s\n' $* | sort -g | sed -n 2p; }

# bench_prepare PROGRAM DRIVES [BUILD]: sets program to PROGRAM's path in the build
# folder (BUILD, else build/) and stops when it is not built; runs Wine in the
# project's prefix without its messages and under a UTF-8 locale; leases DRIVES drive
# letters of the benchmark's own (tests/backup/drives.sh: ORVU_DRIVES, ORVU_DRIVE_WORK)
# and then starts one wineserver for the whole benchmark (-p60, the time attached). The
# letters and every Wine process of the prefix are gone when the benchmark ends.
bench_prepare() {
  program="${3:-$top/build}/$1"
  [ -f "$program" ] || { echo "bench: build first (no $program)" >&2; exit 1; }
  export WINEPREFIX="$top/.wine" WINEARCH=win32 WINEDEBUG=-all
  source "$top/tests/backup/drives.sh"
  source "$top/scripts/wine-env.sh"
  wine_utf8_locale
  wine_end_on_exit release_drives
  lease_drives "$2"
  wineserver -p60 2>/dev/null || true
}
