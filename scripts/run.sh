#!/usr/bin/env bash
# Builds the system and starts the control panel on the install tree
# (build/release/root: the programs, Data and Help); its On/Off button
# starts the engine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERUX_TESTS=OFF >/dev/null
cmake --build "$top/build/release" --parallel
root="$top/build/release/root"
export TERUX_DIR="${TERUX_DIR:-$root}"
cd "$TERUX_DIR"
if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: starting the control panel under a virtual X server."
  exec "$top/scripts/xvfb.sh" 1600x1000x24 "$root/terux_gui" "$@"
fi
exec "$root/terux_gui" "$@"
