#!/usr/bin/env bash
# Benchmark of the shell tree (not a test; scripts/test.sh does not run it). On a mapped
# drive with a folder of 10,000 files, a program shows the tree in a window under Xvfb
# and times: rooting it at My Computer until painted; opening the path to the folder's
# drive; opening the folder (its 10,000 files listed, added and painted); ticking the
# folder; listing the tree again. Peers in the same run: the folder listed with
# FindFirstFile alone and a bare tree view given 10,000 plain items (both inside the
# program), Wine's "dir /b" of the folder, and a native ls. Each figure is the median
# of 3 runs.
#   scripts/bench-shelltree.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench-env.sh"
bench_prepare tests/ui/shelltree/test_shelltreebench.exe 1 "${1:-}"
bench=$program
d=${ORVU_DRIVES:0:1}
D=${d^^}
folder=$ORVU_DRIVE_WORK/$d/big
echo "bench: generating a folder of 10,000 files"
python3 - "$folder" <<'PY'
import os, sys
os.makedirs(sys.argv[1])
for i in range(10000):
    with open(os.path.join(sys.argv[1], f"file{i:05}.txt"), "w") as out:
        out.write("x")
PY
sync

declare -A times
for round in 1 2 3; do
  echo "bench: round $round"
  out=$(xvfb-run -a -s "-screen 0 1280x1024x24" wine "$bench" "$D:\\big" 2>/dev/null | tr -d '\r')
  grep -q '^nodes=10000$' <<<"$out" || { echo "bench: the folder did not open with 10,000 nodes: $out" >&2; exit 1; }
  for key in root path expand tick refresh findfile plaintree; do
    times[$key]="${times[$key]:-} $(sed -n "s/^$key=\([0-9.]*\).*/\1/p" <<<"$out")"
  done
  start=$(now)
  n=$(wine cmd /c dir /b "$D:\\big" 2>/dev/null | wc -l)
  [ "$n" -eq 10000 ] || { echo "bench: dir listed $n entries" >&2; exit 1; }
  times[dir]="${times[dir]:-} $(python3 -c "print(($(now) - $start) * 1000)")"
  start=$(now)
  ls "$folder" >/dev/null
  times[ls]="${times[ls]:-} $(python3 -c "print(($(now) - $start) * 1000)")"
done

echo "shell tree, median of 3 (milliseconds):"
printf '  %-44s %8.1f\n' \
  "root at My Computer, painted" "$(median "${times[root]}")" \
  "open the path to the folder's drive" "$(median "${times[path]}")" \
  "open the folder of 10,000 files, painted" "$(median "${times[expand]}")" \
  "tick that folder (10,000 nodes follow)" "$(median "${times[tick]}")" \
  "list the whole tree again" "$(median "${times[refresh]}")"
echo "peers (milliseconds):"
printf '  %-44s %8.1f\n' \
  "FindFirstFile over the folder, in the program" "$(median "${times[findfile]}")" \
  "bare tree view, 10,000 items added and shown" "$(median "${times[plaintree]}")" \
  "Wine's dir /b of the folder (with start-up)" "$(median "${times[dir]}")" \
  "native ls of the folder" "$(median "${times[ls]}")"
