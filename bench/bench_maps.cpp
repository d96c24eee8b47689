// bench_maps.cpp -- what the map layers cost a frame of terux: one frame
// (Runtime_update + Runtime_display + buffer swap + glFinish, 1000 x 1000)
// of an empty scope, and of the same scope under a coastline of 100,000
// points at the default accuracy (every 10th point drawn) and at accuracy 1;
// and what one re-projection of that coastline costs (every view change).
//
// The engine starts as terux starts it (default module, Runtime_init) on a
// ring, a bank and a port of its own, on a simulated 30 Hz clock. The
// coastline is generated into a scratch data root: 100 wiggly rings about
// the radar, all inside the centred bearing ring, so every point is drawn.
//
// Needs an X display: scripts/bench_maps.sh runs it under a virtual one.

#include "coastdb.h"
#include "module.h"
#include "num.h"
#include "plat.h"
#include "radar.h"
#include "rcontrol.h"
#include "runtime.h"
#include "sample_default.h"
#include "wiper.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

constexpr int kWindow   = 1000;   // pixels, width and height
constexpr int kLines    = 100;    // polylines of the coastline
constexpr int kPerLine  = 1000;   // points per polyline: 100,000 in all

struct MapsBench {
    bool        ready;      // Runtime_init has run
    std::string dataRoot;   // scratch TERUX_DIR: log and the coastline
    std::string coastPath;
};

static MapsBench s_maps;

// Ring k of radius 0.1 .. 0.9 degrees about (0, 0), its radius wobbling by
// a few per cent so the lines cross pixels as a real coast does.
static bool writeCoastline(const std::string& path) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    fprintf(f, "%d\n", kLines);
    for (int k = 0; k < kLines; k++) {
        const double radius = 0.1 + 0.8 * k / kLines;
        fprintf(f, "%d\n", kPerLine);
        for (int i = 0; i < kPerLine; i++) {
            const double a = 2.0 * M_PI * i / kPerLine;
            const double r = radius * (1.0 + 0.03 * std::sin(37.0 * a + k) + 0.01 * (Num_rand() / (double)kNumRandMax));
            fprintf(f, "%.5f\t%.5f\n", r * std::cos(a), r * std::sin(a));
        }
        fprintf(f, "%.5f\t%.5f\t%.5f\t%.5f\n", -radius, -radius, radius, radius);
    }
    fprintf(f, "-1\t-1\t1\t1\n");
    return fclose(f) == 0;
}

static bool startEngine() {
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_maps: no DISPLAY\n");
        return false;
    }
    char dir[] = "/tmp/bench_maps.XXXXXX";
    if (!mkdtemp(dir)) return false;
    s_maps.dataRoot = dir;
    s_maps.coastPath = s_maps.dataRoot + "/bench.cst";
    setenv("TERUX_DIR", dir, 1);
    const int key = 0x5C000000 + ((int)getpid() & 0x3FFFFF) * 4;
    char text[32];
    snprintf(text, sizeof text, "%x", key);
    setenv("TRX_CTRL_SHMKEY", text, 1);
    snprintf(text, sizeof text, "%x", key + 1);
    setenv("TRX_BANK_SHMKEY", text, 1);
    setenv("TERUX_PORT", std::to_string(20000 + (int)(getpid() % 30000)).c_str(), 1);
    if (!writeCoastline(s_maps.coastPath)) return false;
    if (!Plat_openWindow(kWindow, kWindow, "bench_maps", "TeruxBench")) return false;
    Plat_initGlut();
    Runtime_setWindowSize(kWindow, kWindow);
    Module_register(&g_defaultModule);
    Runtime_init();
    s_maps.ready = true;
    Wiper_setRate(Wiper_baseRate());
    return true;
}

static void stopEngine() {
    if (s_maps.ready) Runtime_shutdown();
    if (RControl_header()) RControl_close();
    if (Plat_windowOpen()) Plat_closeWindow();
    unlink(s_maps.coastPath.c_str());
    unlink((s_maps.dataRoot + "/fout.txt").c_str());
    unlink((s_maps.dataRoot + "/\\fout.txt").c_str());
    rmdir(s_maps.dataRoot.c_str());
}

static void runFrames(benchmark::State& state) {
    for (auto _ : state) {
        Runtime_update();
        Runtime_display();
        Plat_swapBuffers();
        glFinish();
        g_runtime.simTime += g_runtime.wantedPeriod;
    }
}

static int drawnPoints() {
    int n = 0;
    std::vector<int> drawn;
    for (int i = 0; i < CoastDb_polylineCount(); i++) n += CoastDb_drawnPoints(CoastDb_polyline(i), &drawn);
    return n;
}

static bool ready(benchmark::State& state) {
    if (!s_maps.ready) state.SkipWithError("no engine");
    return s_maps.ready;
}

static void BM_emptyScopeFrame(benchmark::State& state) {
    if (!ready(state)) return;
    CoastDb_freeMem();
    runFrames(state);
}
BENCHMARK(BM_emptyScopeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// state.range(0): the accuracy, 10 (the default) or 1.
static void BM_coastlineFrame(benchmark::State& state) {
    if (!ready(state)) return;
    if (!CoastDb_load(s_maps.coastPath.c_str())) {
        state.SkipWithError("coastline did not load");
        return;
    }
    CoastDb_setAccuracy((float)state.range(0));
    runFrames(state);
    state.counters["points_drawn"] = drawnPoints();
    CoastDb_setAccuracy(10.0f);
}
BENCHMARK(BM_coastlineFrame)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

static void BM_coastlineRebuild(benchmark::State& state) {
    if (!ready(state)) return;
    if (!CoastDb_load(s_maps.coastPath.c_str())) {
        state.SkipWithError("coastline did not load");
        return;
    }
    for (auto _ : state) CoastDb_rebuild();
}
BENCHMARK(BM_coastlineRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!startEngine()) {
        stopEngine();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopEngine();
    return 0;
}
