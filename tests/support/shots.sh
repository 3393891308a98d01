# The shared start of the screenshot scripts, sourced by them: the program that shows
# the windows ($program, the first argument) and the folder of the pictures ($shots,
# the second, made and cleared of old ready marks), the private Wine prefix and the
# checks of tests/common/sweep_common.sh, and wait_ready.
set -uo pipefail
program=$1
shots=$2
source "$(dirname "${BASH_SOURCE[0]}")/../common/sweep_common.sh"
prepare_shots "$shots"

# wait_ready MARK PID: waits up to a minute for the ready mark (a file) that the program
# writes once its window is on the screen, while the process PID still runs; true once
# the mark is there.
wait_ready() {
  local _
  for _ in $(seq 600); do
    [ -f "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$1" ]
}
