// bench_terrain.cpp -- what the elevation layer costs on a grid of 1201 x
// 1201 heights in a scope of 1000 x 1000: loading the file, and one full
// line-of-sight recompute (every spot sampled, filed and masked in all 360
// degrees), as the first frame after a load or a radar move does it.
//
// The grid is the one scripts/make_elevation.py --bench writes; name it
// with --grid=PATH (scripts/bench_terrain.sh does, and times gdal_viewshed
// on the same grid beside it). No window is needed: nothing is drawn.
#include "bmode.h"
#include "dbank.h"
#include "dteddb.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static std::string s_grid;

// The engine as the runtime sets it up for radar mode 2 in a 1000 x 1000
// window, without a window, a ring or a bank.
static void startEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    Runtime_setWindowSize(1000, 1000);
    Runtime_setZoom(1.0f);
    Runtime_initTiming();
    g_runtime.radarMode = 2;
    Radar_init();
    PPIMode_init();
    BMode_init();
    DtedDb_init();
}

static void BM_terrainLoad(benchmark::State& state) {
    startEngine();
    for (auto _ : state) {
        if (DtedDb_load(s_grid.c_str()) != 1) {
            state.SkipWithError("the grid did not load (see --grid)");
            return;
        }
    }
}
BENCHMARK(BM_terrainLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

static void BM_lineOfSightRecompute(benchmark::State& state) {
    startEngine();
    if (DtedDb_load(s_grid.c_str()) != 1) {
        state.SkipWithError("the grid did not load (see --grid)");
        return;
    }
    DtedDb_setMode(1);
    long long shown = 0, points = 0;
    for (auto _ : state) {
        DtedDb_rebuild();
        for (int d = 0; d < kDtedCells; d++) DtedDb_processCell(d);
    }
    for (int d = 0; d < kDtedCells; d++) {
        points += DtedDb_cell(d)->count;
        shown += DtedDb_visibleCell(d)->count;
    }
    state.counters["spots"] = (double)points;
    state.counters["seen"] = (double)shown;
}
BENCHMARK(BM_lineOfSightRecompute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "--grid=", 7) == 0) s_grid = argv[i] + 7;
        else rest.push_back(argv[i]);
    }
    if (s_grid.empty()) {
        fprintf(stderr, "bench_terrain: give the grid with --grid=PATH (scripts/make_elevation.py --bench DIR)\n");
        return 2;
    }
    int n = (int)rest.size();
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
