#!/usr/bin/env bash
# The long soak: the engine, the feeders and the panel together for
# SECONDS (1800 by default), through the suite's soak test run for that
# long. Prints the engine's resident memory range, the commands posted and
# the log's size; fails when memory moved by more than 5 %, a command was
# lost or run twice, or the flood of bad commands grew the log.
#
#   scripts/soak.sh [SECONDS]      (1800 by default)
#
# It builds its own optimised tree without sanitizers in build/soak, so the
# memory figure is the engine's as users run it, and a test build going on
# at the same time cannot swap the programs under it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
build="$top/build/soak"
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERUX_SANITIZE=OFF \
  -DTERUX_BENCH=OFF >/dev/null
cmake --build "$build" --parallel 4 >/dev/null
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export TERUX_SOAK_SECONDS=$seconds
exec "$top/scripts/xvfb.sh" 1600x1200x24 "$build/bin/soak_test" --gtest_filter='Soak.*'
