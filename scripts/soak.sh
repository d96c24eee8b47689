#!/usr/bin/env bash
# The long soak: the engine, the feeders and the panel together for
# SECONDS (1800 by default), through the suite's soak test run for that
# long. Prints the engine's resident memory range, the commands posted and
# the log's size; fails when memory moved by more than 5 %, a command was
# lost or run twice, or the flood of bad commands grew the log.
#
#   scripts/soak.sh [SECONDS] [BUILD_DIR]      (1800, build/test; build it first)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
build=${2:-$top/build/test}
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TERUX_SOAK_SECONDS=$seconds
exec "$top/scripts/xvfb.sh" 1600x1200x24 "$build/bin/soak_test" --gtest_filter='Soak.*'
