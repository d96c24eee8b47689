#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs bench_maps (what a
# 100,000-point coastline costs a frame, and a re-projection of it) under a
# virtual X server with Mesa's software renderer. Google Benchmark flags
# pass through, e.g. --benchmark_repetitions=5 for medians.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build/bench-release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERUX_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target bench_maps
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
exec "$top/scripts/xvfb.sh" 1280x1100x24 "$build/bin/bench_maps" "$@"
