#!/usr/bin/env bash
# Runs a command under a virtual X server of its own:
#
#   scripts/xvfb.sh WxHxD command [args...]
#
# The server never resets between clients (-noreset: a client connecting
# while it resets after the last one left would be refused), and it picks a
# free display number itself (-displayfd), so several runs can go at once on
# one machine without racing for a number. The server ends with the command;
# the command's exit code is this script's.
set -euo pipefail
screen=$1
shift
fifo=$(mktemp -u "${TMPDIR:-/tmp}/terux-xvfb.XXXXXX")
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
number=""
if ! read -r -t 20 number <&3 || [ -z "$number" ]; then
  echo "xvfb.sh: the virtual X server did not start" >&2
  exit 1
fi
exec 3>&-
export DISPLAY=":$number"
set +e
"$@"
code=$?
set -e
exit "$code"
