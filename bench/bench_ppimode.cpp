// bench_ppimode.cpp -- one frame of a full PPI scope: 1000 named echoes
// with trails and inlays and 5000 x-echoes, drawn by terux's own module in
// a window of 1000 x 1000 (radar mode 2, with sweep, rings and radials),
// and the scan of the bins under the sweep.
//
// Needs an X display (run under xvfb-run); the textures come from the data
// root (TERUX_DIR, else the current directory).
#include "dbank.h"
#include "htrack.h"
#include "incrust.h"
#include "module.h"
#include "num.h"
#include "plat.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "wiper.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

static const double kPi = 3.141592653589793;

static double uniform(double lo, double hi) { return lo + (hi - lo) * Num_rand() / 32767.0; }

static void fillBank() {
    for (int id = 1; id <= 1000; id++) {
        EchoRecord r;
        memset(&r, 0, sizeof r);
        r.id = id;
        snprintf(r.name, sizeof r.name, "T%04d", id);
        r.azimuth = (float)uniform(-kPi, kPi);
        r.range = (float)uniform(5.0, 195.0);
        r.intensity = 1.0f;
        r.length = 30.0f;
        r.width = 10.0f;
        r.lifetime = 30000;
        DBank_updateEchoList(&r, 1);
    }
    for (int i = 0; i < 5000; i++) {
        XEchoRecord x;
        memset(&x, 0, sizeof x);
        x.azimuth = (float)uniform(-kPi, kPi);
        x.range = (float)uniform(5.0, 195.0);
        x.elevation = (float)uniform(0.0, 0.05);
        x.intensity = 0.5f;
        x.lifetime = 30000;
        DBank_updateXEchoList(&x, 1);
    }
}

// The engine as terux starts it, on a private bank and a ring and port of
// its own, with every echo offered for a few turns so that the trails have
// points and every blob exists.
static bool startScope() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    if (!getenv("DISPLAY")) return false;
    char key[32];
    snprintf(key, sizeof key, "%x", 0x5000000 + (int)getpid());
    setenv("TRX_CTRL_SHMKEY", key, 1);
    setenv("TRX_BANK_SHMKEY", "0", 1);
    snprintf(key, sizeof key, "%d", 20000 + (int)(getpid() % 30000));
    setenv("TERUX_PORT", key, 1);
    if (!Plat_openWindow(1000, 1000, "bench_ppimode", "TeruxBench")) return false;
    Plat_initGlut();
    Runtime_setWindowSize(1000, 1000);
    Module_register(&g_defaultModule);
    Runtime_init();
    DBank_setIncrementalMode();
    PPIMode_showHTrack(1);
    Num_srand(1);
    fillBank();
    Runtime_setRotationSpeed(60);
    Wiper_setRate(Wiper_baseRate());   // frame pacing would set it every pass
    for (int frame = 0; frame < 30 * 4; frame++) Runtime_update();
    ok = true;
    return ok;
}

static void BM_fullScopeDisplay(benchmark::State& state) {
    if (!startScope()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        Runtime_display();
        glFinish();
    }
    int blobs = 0;
    for (int d = 0; d < kPpiCells; d++) {
        const PpiCell* cell = PPIMode_cell(d);
        for (int i = 0; i < cell->count; i++) blobs += cell->blobs[i].kind != 0;
    }
    state.counters["blobs"] = blobs;
    state.counters["inlays"] = PPIMode_incrustList()->count;
}
BENCHMARK(BM_fullScopeDisplay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The parts of the frame that the PPI and the module draw.
static void BM_drawEchoes(benchmark::State& state) {
    if (!startScope()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        PPIMode_drawEchoes();
        glFinish();
    }
}
BENCHMARK(BM_drawEchoes)->Unit(benchmark::kMillisecond);

static void BM_drawOverlays(benchmark::State& state) {
    if (!startScope()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        PPIMode_drawOverlays();
        glFinish();
    }
}
BENCHMARK(BM_drawOverlays)->Unit(benchmark::kMillisecond);

// The update alone: decay, scan under the sweep, hooks, the sweep step.
static void BM_fullScopeUpdate(benchmark::State& state) {
    if (!startScope()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) Runtime_update();
}
BENCHMARK(BM_fullScopeUpdate)->Unit(benchmark::kMicrosecond);

static void Sample_drawBSprite_wrap(PpiEcho* b, float x, float y){ Sample_drawBSprite((BEcho*)b, x, y);}
static void BM_inlaysOnly(benchmark::State& state) {
    if (!startScope()) return;
    HTrack_show(PPIMode_htrackList(), 0);
    for (auto _ : state) { glClear(GL_COLOR_BUFFER_BIT); PPIMode_drawOverlays(); glFinish(); }
    HTrack_show(PPIMode_htrackList(), 1);
}
BENCHMARK(BM_inlaysOnly)->Unit(benchmark::kMillisecond);
static void BM_inlaysNoText(benchmark::State& state) {
    if (!startScope()) return;
    HTrack_show(PPIMode_htrackList(), 0);
    Radar_displayUnits(0);
    for (auto _ : state) { glClear(GL_COLOR_BUFFER_BIT); PPIMode_drawOverlays(); glFinish(); }
    Radar_displayUnits(1);
    HTrack_show(PPIMode_htrackList(), 1);
}
BENCHMARK(BM_inlaysNoText)->Unit(benchmark::kMillisecond);
static void BM_trailsOnly(benchmark::State& state) {
    if (!startScope()) return;
    Incrust_show(PPIMode_incrustList(), 0);
    for (auto _ : state) { glClear(GL_COLOR_BUFFER_BIT); PPIMode_drawOverlays(); glFinish(); }
    Incrust_show(PPIMode_incrustList(), 1);
}
BENCHMARK(BM_trailsOnly)->Unit(benchmark::kMillisecond);
static void BM_noSpriteDisc(benchmark::State& state) {
    if (!startScope()) return;
    PPIMode_setEchoDrawHook(Sample_drawBSprite_wrap);
    for (auto _ : state) { glClear(GL_COLOR_BUFFER_BIT); PPIMode_drawEchoes(); glFinish(); }
    PPIMode_setEchoDrawHook(Sample_drawPpiSprite);
}
BENCHMARK(BM_noSpriteDisc)->Unit(benchmark::kMillisecond);
static void BM_builtinTexture(benchmark::State& state) {
    if (!startScope()) return;
    PPIMode_setEchoDrawHook(nullptr);
    g_runtime.echoDrawMode = (int)state.range(0);
    for (auto _ : state) { glClear(GL_COLOR_BUFFER_BIT); PPIMode_drawEchoes(); glFinish(); }
    PPIMode_setEchoDrawHook(Sample_drawPpiSprite);
}
BENCHMARK(BM_builtinTexture)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
