#!/usr/bin/env bash
# Kills the engine's peers with -9 at random moments and starts them again,
# next to one running engine, then checks what is left:
#
#   scripts/killed_peers.sh [ROUNDS] [BUILD_DIR]     (100 rounds, build/test)
#
# Each round starts one peer picked at random (a feeder, a scene, the
# panel) on the engine's keys and port, kills it with SIGKILL after 0.02 to
# 1.5 s, and checks that the engine still runs. At the end a fresh feeder
# must run to its end, the engine must stop cleanly on SIGTERM, and no
# segment or lock file of the run's keys may be left in /dev/shm.
# The programs come from BUILD_DIR (build it first: scripts/test.sh does).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-100}
build=${2:-$top/build/test}
bin="$build/bin"
if [ -z "${DISPLAY:-}" ]; then
  exec "$top/scripts/xvfb.sh" 1024x768x24 "$0" "$rounds" "$build"
fi
# Without the sanitizers' quarantine of freed memory the engine's resident
# size printed at the end is its own.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:quarantine_size_mb=0}"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe

# Keys and a port of this run's own (decimal for /dev/shm, hex for the variables).
ring=$(( 0x5000000 + ($$ % 0x100000) * 16 ))
bank=$(( ring + 1 ))
port=$(( 30000 + $$ % 20000 ))
dir=$(mktemp -d "${TMPDIR:-/tmp}/terux-killed.XXXXXX")
ln -s "$top/Data" "$dir/Data"
export TERUX_DIR="$dir" TRX_CTRL_SHMKEY=$(printf '%x' $ring) TRX_BANK_SHMKEY=$(printf '%x' $bank)
export TERUX_PORT=$port TERUX_WINSIZE=300

peers=()
for p in shm_random_feed shm_table_feed shm_terrain_feed udp_command_feed udp_echo_feed \
         udp_list_feed rawfeed harbor_coast harbor_transit vostrel terux_gui; do
  [ -x "$bin/$p" ] && peers+=("$p")
done
[ ${#peers[@]} -gt 0 ] || { echo "killed_peers.sh: no peer programs in $bin" >&2; exit 2; }

"$bin/terux" >"$dir/engine.txt" 2>&1 &
engine=$!
cleanup() { kill -9 "$engine" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 1 300); do [ -e "/dev/shm/$bank" ] && break; sleep 0.05; done
[ -e "/dev/shm/$bank" ] || { echo "the engine did not lay out its bank"; cat "$dir/engine.txt"; exit 1; }

declare -A count
start=$(date +%s)
rss0=$(awk '/VmRSS/ {print $2}' /proc/$engine/status)
for ((r = 1; r <= rounds; r++)); do
  p=${peers[RANDOM % ${#peers[@]}]}
  args=()
  case "$p" in udp_*) args=("$port") ;; esac
  "$bin/$p" "${args[@]}" >>"$dir/$p.txt" 2>&1 &
  pid=$!
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 0.02 + (r % 1480) / 1000 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  count[$p]=$(( ${count[$p]:-0} + 1 ))
  if ! kill -0 "$engine" 2>/dev/null; then
    echo "round $r: the engine died after $p was killed"; tail -30 "$dir/engine.txt"; exit 1
  fi
done
rss1=$(awk '/VmRSS/ {print $2}' /proc/$engine/status)

# The next start of a feeder after all the kills runs to its end.
if ! timeout 120 "$bin/shm_table_feed" --batches 3 --speed 4 >"$dir/last_feed.txt" 2>&1; then
  echo "a feeder started after the kills failed"; cat "$dir/last_feed.txt"; exit 1
fi
kill -TERM "$engine"
code=0; wait "$engine" || code=$?
trap - EXIT
left=$(ls /dev/shm | grep -E "^($ring|$bank)(\.|$)" || true)

echo "killed-peer rounds: $rounds in $(( $(date +%s) - start )) s"
for p in "${!count[@]}"; do printf "  %-18s %d kills\n" "$p" "${count[$p]}"; done
echo "engine resident memory: ${rss0} kB before, ${rss1} kB after the rounds"
echo "engine exit code on SIGTERM: $code"
echo "left in /dev/shm: ${left:-nothing}"
rm -rf "$dir"
[ "$code" -eq 0 ] && [ -z "$left" ]
