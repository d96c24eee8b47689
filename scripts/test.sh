#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test under a virtual X server with Mesa's software renderer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERUX_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
# Mesa and X keep allocations to the end of the process; they are not ours.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# A few seconds of every fuzz target on its corpus (clang build in build/fuzz),
# before the tests, so that the tests' summary is what the run ends with.
"$top/scripts/fuzz.sh" --short 3
cd "$build"
exec "$top/scripts/xvfb.sh" 1600x1200x24 \
  ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
