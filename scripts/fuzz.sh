#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs them on their seed
# corpora, printing one line of figures per target.
#
#   scripts/fuzz.sh --short SECONDS [target...]   each target for SECONDS (the test step)
#   scripts/fuzz.sh --runs N [--workers K] [target...]
#                                                 N executions of each target, shared
#                                                 by K processes on one corpus (default 1)
#   scripts/fuzz.sh --figures [target...]         the figures of the last long runs again,
#                                                 from their logs, without running anything
#
# Without targets every fuzz_* program runs. New inputs of long runs go to
# build/fuzz/corpus/<target> (short runs start from the seeds each time),
# crashes and hangs to build/fuzz/crashes/<target>; the script fails when
# any target found one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz"
mode=""; amount=0; workers=1; targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --short) mode=short; amount=$2; shift 2 ;;
    --runs) mode=runs; amount=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --figures) mode=figures; shift ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ -n "$mode" ] || { echo "usage: $0 --short SECONDS | --runs N [--workers K] | --figures [target...]" >&2; exit 2; }

# Figures of one log: a final statistic libFuzzer printed.
stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -1; }

if [ "$mode" = figures ]; then
  [ ${#targets[@]} -gt 0 ] || for d in "$build"/logs/runs/fuzz_*; do targets+=("$(basename "$d")"); done
  printf "%-26s %12s %8s %9s %12s %12s %s\n" target executions workers exec/s "slowest (s)" "peak RSS MB" result
  for t in "${targets[@]}"; do
    logs=("$build/logs/runs/$t"/*.log)
    execs=0; rate=0; slowest=0; rss=0
    for l in "${logs[@]}"; do
      n=$(stat "$l" number_of_executed_units); execs=$(( execs + ${n:-0} ))
      e=$(stat "$l" average_exec_per_sec); rate=$(( rate + ${e:-0} ))
      s=$(stat "$l" slowest_unit_time_sec); [ "${s:-0}" -gt "$slowest" ] && slowest=$s
      r=$(stat "$l" peak_rss_mb); [ "${r:-0}" -gt "$rss" ] && rss=$r
    done
    result=ok
    grep -q -E "^==[0-9]+==ERROR|runtime error|ALARM: working on the last Unit" "${logs[@]}" && result=FOUND
    [ "$execs" -gt 0 ] || result="no finished run"
    printf "%-26s %12d %8d %9d %12d %12d %s\n" "$t" "$execs" "${#logs[@]}" "$rate" "$slowest" "$rss" "$result"
  done
  exit 0
fi

cmake -S "$top/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel 4 >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  for p in "$build"/bin/fuzz_*; do targets+=("$(basename "$p")"); done
fi

# Longest input per target: the datagram target must reach the longest
# datagram, the slot target needs little more than one slot.
max_len() {
  case "$1" in
    fuzz_udp) echo 8192 ;;
    fuzz_commands) echo 512 ;;
    fuzz_rawfeed) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=0
printf "%-26s %12s %9s %8s %s\n" target executions exec/s seconds result
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"; crashes="$build/crashes/$t"; logs="$build/logs/$mode/$t"
  # The short run starts from the seeds alone each time, so its length does
  # not grow with what long runs have collected.
  [ "$mode" = short ] && { corpus="$build/short/$t"; rm -rf "$corpus"; }
  mkdir -p "$corpus" "$crashes" "$logs"
  rm -f "$logs"/*.log
  seeds=()
  [ -d "$top/tests/fuzz/corpus/$t" ] && seeds+=("$top/tests/fuzz/corpus/$t")
  common=(-max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1
          -artifact_prefix="$crashes/")
  start=$(date +%s)
  if [ "$mode" = short ]; then
    "$build/bin/$t" "${common[@]}" -max_total_time="$amount" "$corpus" "${seeds[@]}" \
      >"$logs/0.log" 2>&1 && rc=0 || rc=$?
  else
    pids=()
    for ((w = 0; w < workers; w++)); do
      "$build/bin/$t" "${common[@]}" -runs=$(( (amount + workers - 1) / workers )) -seed=$((w + 1)) \
        "$corpus" "${seeds[@]}" >"$logs/$w.log" 2>&1 &
      pids+=($!)
    done
    rc=0
    for p in "${pids[@]}"; do wait "$p" || rc=$?; done
  fi
  seconds=$(( $(date +%s) - start ))
  execs=0
  for l in "$logs"/*.log; do
    n=$(stat "$l" number_of_executed_units); execs=$(( execs + ${n:-0} ))
  done
  rate=$(( execs / (seconds > 0 ? seconds : 1) ))
  result=ok
  if [ "$rc" -ne 0 ] || grep -q -E "^==[0-9]+==ERROR|runtime error|ALARM: working on the last Unit" "$logs"/*.log; then
    result="FOUND (see $logs, inputs in $crashes)"
    failed=1
  fi
  printf "%-26s %12d %9d %8d %s\n" "$t" "$execs" "$rate" "$seconds" "$result"
done
exit $failed
