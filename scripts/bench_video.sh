#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs bench_video (what one
# frame of raw video costs with all 360 lines of 10,000 samples: every
# sample kept, fed by a feeder and thinned by the point budget, and in the
# B-scope) under a virtual X server with Mesa's software renderer.
#
#   scripts/bench_video.sh                               all three figures
#   scripts/bench_video.sh --benchmark_filter=fed        Google Benchmark flags pass through
#
# The benchmarks are not tests: ctest never runs them. Figures from a busy
# machine (other builds, test runs) come out slower and noisier.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build/bench-release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERUX_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target bench_video
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
exec "$top/scripts/xvfb.sh" 1280x1100x24 "$build/bin/bench_video" "$@"
