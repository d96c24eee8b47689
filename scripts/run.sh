#!/usr/bin/env bash
# Builds the system and starts the engine on the project's own data folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERUX_TESTS=OFF >/dev/null
cmake --build "$top/build/release" --parallel
export TERUX_DIR="${TERUX_DIR:-$top}"
cd "$TERUX_DIR"
if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: starting the engine under a virtual X server."
  exec "$top/scripts/xvfb.sh" 1280x1100x24 "$top/build/release/bin/terux" "$@"
fi
exec "$top/build/release/bin/terux" "$@"
