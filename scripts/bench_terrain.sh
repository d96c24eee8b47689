#!/usr/bin/env bash
# Times the elevation layer on a 1201 x 1201 grid beside gdal_viewshed on
# the same grid: bench_terrain loads the grid and recomputes the line of
# sight from the radar at its centre, 5 m above the ground; gdal_viewshed
# computes the visibility of the same grid (written as an ESRI ASCII grid)
# from the same point and height, out to the same distance (the scope's
# bearing ring), without earth curvature. The two are run in turn, RUNS
# times (default 7), and the medians are printed.
#
#   scripts/bench_terrain.sh            RUNS=15 scripts/bench_terrain.sh
#
# This script alone installs gdal-bin. The benchmark is not a test: ctest
# never runs it, and a busy machine gives slower, noisier figures.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
if ! dpkg-query -W -f='${Status}' gdal-bin 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: gdal-bin"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gdal-bin
fi
build="$top/build/bench-release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERUX_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target bench_terrain
grid="$build/terrain"
mkdir -p "$grid"
observer=$(python3 "$top/scripts/make_elevation.py" --bench "$grid" | awk '/^observer/ {print $2, $3}')
export TERUX_BENCH="$build/bin/bench_terrain" TERUX_GRID="$grid" TERUX_OBSERVER="$observer"
exec python3 - "${RUNS:-7}" <<'EOF'
import json, os, statistics, subprocess, sys, time

runs = int(sys.argv[1])
bench, grid = os.environ["TERUX_BENCH"], os.environ["TERUX_GRID"]
ox, oy = os.environ["TERUX_OBSERVER"].split()
# The scope shows half the grid's width across its radius; the bearing ring
# that bounds the terrain is at 95 % of it.
reach = 0.95 * 1201 * 30.0 / 2.0

def ours():
    out = subprocess.run([bench, "--grid=" + os.path.join(grid, "bench.elev"),
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    rows = {b["name"].split("/")[0]: float(b["real_time"]) for b in json.loads(out)["benchmarks"]}
    return rows["BM_terrainLoad"], rows["BM_lineOfSightRecompute"]

def gdal():
    target = os.path.join(grid, "viewshed.tif")
    start = time.perf_counter()
    subprocess.run(["gdal_viewshed", "-q", "-ox", ox, "-oy", oy, "-oz", "5", "-md", str(reach),
                    "-cc", "0", "-f", "GTiff", os.path.join(grid, "bench.asc"), target],
                   check=True, capture_output=True)
    return (time.perf_counter() - start) * 1000.0

loads, recomputes, viewsheds = [], [], []
for i in range(runs):
    load, recompute = ours()
    shed = gdal()
    loads.append(load); recomputes.append(recompute); viewsheds.append(shed)
    print("run %d: load %.1f ms, line of sight %.1f ms, gdal_viewshed %.1f ms" % (i + 1, load, recompute, shed))
m_load, m_los, m_shed = (statistics.median(v) for v in (loads, recomputes, viewsheds))
print()
print("medians of %d alternated runs (1201 x 1201 grid, scope 1000 x 1000):" % runs)
print("  load                      %8.1f ms   (target <= 1000 ms)" % m_load)
print("  line-of-sight recompute   %8.1f ms" % m_los)
print("  gdal_viewshed             %8.1f ms" % m_shed)
print("  ratio recompute / gdal    %8.2f     (target <= 1.00)" % (m_los / m_shed))
EOF
