#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs bench_frame (what one
# frame of terux costs: a full scope, an empty one and each of its
# overlays, the B-scope and the A/R display at capacity, the import of a
# full batch, and the real terux driven from outside) under a virtual X
# server with Mesa's software renderer.
#
#   scripts/bench.sh                          every figure
#   scripts/bench.sh --benchmark_filter=full  Google Benchmark flags pass through
#   scripts/bench.sh --dump=DIR               no timing: fixed frames as PPM pictures,
#                                             to compare two builds pixel for pixel
#
# The benchmarks are not tests: ctest never runs them. Figures from a busy
# machine (other builds, test runs) come out slower and noisier.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build/bench-release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERUX_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target bench_frame terux
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
exec "$top/scripts/xvfb.sh" 1280x1100x24 "$build/bin/bench_frame" "$@"
