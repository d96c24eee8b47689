// bench_video.cpp -- what a frame of raw video costs on this machine's GL:
// Runtime_update + Runtime_display + buffer swap + glFinish in a window of
// 1000 x 1000 (mode 2: sweep, rings and radials as well), with all 360
// one-degree lines holding 10,000 samples each.
//
//   BM_fullVideoFrame    every line imported with every sample kept: the
//                        most the video ever holds (3.6 million samples)
//   BM_fedVideoFrame     a feeder commits one full line a frame, as rawfeed
//                        does, and the engine's point budget thins what it
//                        imports; timed after two sweeps of warm-up
//   BM_fullVideoBScope   the full lines in the B-scope
//
// Decay is off, so every line stays lit (the heaviest case). The frames run
// on a simulated 30 Hz clock. "Time" is the wall time of a frame, "CPU" the
// CPU time of the whole process (Mesa's rasterizer threads included);
// main_cpu_ms is that of the thread that drives GL. Needs an X display:
// scripts/bench_video.sh runs it under a virtual one. Besides the Google
// Benchmark flags it takes --dump=DIR: no timing; the full-video frames of
// the PPI and the B-scope at point sizes 1 to 3 are written to DIR as PPM
// pictures, to compare two builds byte for byte.

#include "bench_picture.h"
#include "dbank.h"
#include "module.h"
#include "plat.h"
#include "radar.h"
#include "rcontrol.h"
#include "runtime.h"
#include "sample_default.h"
#include "shm.h"
#include "video.h"
#include "wiper.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <unistd.h>

constexpr int kWindow  = 1000;             // pixels, width and height
constexpr int kSamples = kDBankMaxVideo;   // samples per line, the whole video area

struct VideoBenchState {
    bool         ready;     // Runtime_init has run
    DBankHeader* bank;      // the engine's bank, written as a feeder would
    int          next;      // degree of the next line the feeder commits
    std::string  dataRoot;  // scratch TERUX_DIR for the log
};

static VideoBenchState s_vbench;

// ---- The feeder

// One line of samples spread over the scope's radius, with a pattern of
// amplitudes that changes along the line and from one degree to the next.
static void commitLine(int degree) {
    DBankHeader* bank = s_vbench.bank;
    VideoSample* area = DBank_videoArea(bank);
    const float step = g_radarView.scale * 1000.0f / kSamples;
    for (int i = 0; i < kSamples; i++) {
        area[i].range = step * (float)(i + 1);
        area[i].amplitude = (float)((i * 7 + degree * 13) % 110);
    }
    bank->videoCount = kSamples;
    bank->videoAzimuth = (float)(degree * M_PI / 180.0);
    DBank_storeWord(&bank->videoLineReady, 1);
}

static void feedNextLine() {
    if (DBank_loadWord(&s_vbench.bank->videoLineReady) != 0) return;
    commitLine(s_vbench.next);
    s_vbench.next = (s_vbench.next + 1) % kVideoLines;
}

// Every line full, each sample kept: the import runs at step 1.
static void fillAllLines() {
    RawVideo_free();
    RawVideo_adaptStep(0);
    for (int d = 0; d < kVideoLines; d++) {
        commitLine(d);
        RawVideo_import(0.0f);
    }
}

static int samplesHeld() {
    int n = 0;
    for (int d = 0; d < kVideoLines; d++) n += RawVideo_line(d)->count;
    return n;
}

// ---- The engine

static void setEnvDefault(const char* name, const std::string& value) {
    if (!getenv(name)) setenv(name, value.c_str(), 1);
}

static bool startEngine() {
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_video: no DISPLAY (run it under scripts/bench_video.sh)\n");
        return false;
    }
    const int key = 0x5C000000 + ((int)getpid() & 0x3FFFFF) * 4;
    char text[32];
    snprintf(text, sizeof text, "%x", key);
    setEnvDefault("TRX_CTRL_SHMKEY", text);
    snprintf(text, sizeof text, "%x", key + 1);
    setEnvDefault("TRX_BANK_SHMKEY", text);
    setEnvDefault("TERUX_PORT", std::to_string(20000 + (int)(getpid() % 30000)));
    char dir[] = "/tmp/bench_video.XXXXXX";
    if (!getenv("TERUX_DIR") && mkdtemp(dir)) {
        s_vbench.dataRoot = dir;
        setenv("TERUX_DIR", dir, 1);
    }
    if (!Plat_openWindow(kWindow, kWindow, "bench_video", "TeruxBench")) return false;
    Plat_initGlut();
    Runtime_setWindowSize(kWindow, kWindow);
    Module_register(&g_defaultModule);
    Runtime_init();
    s_vbench.ready = true;
    s_vbench.bank = DBank_header();
    if (!s_vbench.bank) {
        fprintf(stderr, "bench_video: the engine has no bank segment\n");
        return false;
    }
    Wiper_setRate(Wiper_baseRate());   // what frame pacing sets when a frame keeps up
    Runtime_setDecay(0);
    return true;
}

static void stopEngine() {
    if (s_vbench.ready) Runtime_shutdown();
    if (s_vbench.bank) Shm_detach(s_vbench.bank);
    if (RControl_header()) RControl_close();
    if (Plat_windowOpen()) Plat_closeWindow();
    if (!s_vbench.dataRoot.empty()) {
        unlink((s_vbench.dataRoot + "/fout.txt").c_str());
        rmdir(s_vbench.dataRoot.c_str());
    }
    s_vbench.bank = nullptr;
    s_vbench.ready = false;
}

static double threadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void frame() {
    Runtime_update();
    Runtime_display();
    Plat_swapBuffers();
    glFinish();
    g_runtime.simTime += g_runtime.wantedPeriod;
}

// The feeder's writes are outside the timing; the import is inside, in
// Runtime_update, as in the engine.
static void runFrames(benchmark::State& state, bool feed) {
    const double cpu0 = threadCpuSeconds();
    for (auto _ : state) {
        frame();
        if (feed) {
            state.PauseTiming();
            feedNextLine();
            state.ResumeTiming();
        }
    }
    state.counters["main_cpu_ms"] =
        benchmark::Counter((threadCpuSeconds() - cpu0) * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["samples_held"] = samplesHeld();
    state.counters["single_points"] = RawVideo_lastDrawn();
    state.counters["import_step"] = RawVideo_step();
}

// ---- Benchmarks

static void BM_fullVideoFrame(benchmark::State& state) {
    if (!s_vbench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    Runtime_setRadarMode(2);
    fillAllLines();
    runFrames(state, false);
}
BENCHMARK(BM_fullVideoFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3.0);

static void BM_fedVideoFrame(benchmark::State& state) {
    if (!s_vbench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    Runtime_setRadarMode(2);
    fillAllLines();
    for (int i = 0; i < 2 * kVideoLines; i++) {
        feedNextLine();
        frame();
    }
    runFrames(state, true);
}
BENCHMARK(BM_fedVideoFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3.0);

static void BM_fullVideoBScope(benchmark::State& state) {
    if (!s_vbench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    Runtime_setRadarMode(4);
    fillAllLines();
    runFrames(state, false);
    Runtime_setRadarMode(2);
}
BENCHMARK(BM_fullVideoBScope)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3.0);

// ---- Pictures for comparing builds

// The frame is read before the swap, from the back buffer it was drawn in.
static bool dumpFrame(const std::string& path) {
    Runtime_update();
    Runtime_display();
    glFinish();
    const bool ok = Bench_writePicture(path, kWindow, kWindow);
    Plat_swapBuffers();
    g_runtime.simTime += g_runtime.wantedPeriod;
    printf("%s %s\n", ok ? "wrote" : "cannot write", path.c_str());
    return ok;
}

static int dumpPictures(const std::string& dir) {
    static const struct { int mode; const char* name; } kModes[] = {
        {2, "ppi"}, {1, "ppi_mode1"}, {4, "bscope"},
    };
    bool ok = true;
    for (const auto& m : kModes) {
        Runtime_setRadarMode(m.mode);
        fillAllLines();
        for (int size = 1; size <= 3; size++) {
            RawVideo_setPointSize((float)size);
            ok = dumpFrame(dir + "/" + m.name + "_size" + std::to_string(size) + ".ppm") && ok;
        }
        RawVideo_setPointSize(1.0f);
    }
    Runtime_setRadarMode(2);
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    std::vector<char*> args;
    const std::string dumpDir = Bench_takeDumpDir(argc, argv, &args);
    return Bench_run(dumpDir, &args, startEngine, stopEngine, dumpPictures);
}
