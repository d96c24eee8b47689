// bench_frame.cpp -- what one frame of terux costs on this machine's GL:
// Runtime_update + Runtime_display + buffer swap + glFinish in a window of
// 1000 x 1000, for a full scope and an empty one, each overlay of the
// empty scope on its own, the B-scope and the A/R display at capacity, and
// what the import of a full batch from the bank segment costs. Last, the
// real `terux` program is started and driven from outside: one posted
// command per frame gives its unpaced frame period, and a paced run its
// CPU per frame.
//
// The engine is started as terux starts it (the default module registered,
// Runtime_init), on an RControl ring, a bank and a UDP port of its own. The
// frames run on a simulated 30 Hz clock: each one counts as one wanted
// period, so the sweep, the decay and the trail ages advance exactly as in
// a paced engine that keeps up, and two runs draw the same pictures.
//
// "Time" is the wall time of a frame, "CPU" the CPU time of the whole
// process (Mesa's rasterizer threads included); main_cpu_ms is the CPU time
// of the thread that drives GL.
//
// Needs an X display (scripts/bench.sh runs it under xvfb-run) and, for the
// figures of the real program, the `terux` built beside this program. Besides
// the Google Benchmark flags it takes --dump=DIR: no timing; fixed frames
// of the full scope (terux's sprites, then the engine's own blob drawings)
// and of the empty one are written to DIR as PPM pictures, so that two
// builds can be compared pixel for pixel.

#include "armode.h"
#include "bench_picture.h"
#include "bmode.h"
#include "client_helpers.h"
#include "dbank.h"
#include "grids.h"
#include "htrack.h"
#include "incrust.h"
#include "module.h"
#include "num.h"
#include "plat.h"
#include "plat_launch.h"
#include "ppimode.h"
#include "radar.h"
#include "rcontrol.h"
#include "records.h"
#include "rings.h"
#include "runtime.h"
#include "sample_default.h"
#include "shm.h"
#include "tga.h"
#include "util.h"
#include "wiper.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- The scene

constexpr int    kWindow         = 1000;    // pixels, width and height
constexpr int    kTargets        = kDBankMaxEchoes;    // named echoes, one batch
constexpr int    kTerrainEchoes  = kDBankMaxXEchoes;   // x-echoes, one batch
// At 20 rpm a turn is 90 frames, less than the 99 frames a blob takes to
// fade: every echo is lit in every frame, the most the scope ever draws.
constexpr int    kRpm            = 20;
constexpr int    kWarmUpTurns    = 12;      // trails hold 30 s = 10 turns of points
constexpr int    kSelectedId     = 7;       // one inlay is drawn highlighted
constexpr double kPi             = 3.141592653589793;

// One moving target of the feeder: metres east and north of the radar,
// speed in m/s, heading in radians.
struct Target {
    double x, y;
    double speed, heading;
};

struct BenchState {
    bool                ready;      // Runtime_init has run
    DBankHeader*        bank;       // the engine's bank, written as a feeder would
    int                 batch;      // stamp of the last committed batch
    std::vector<Target> targets;
    std::vector<XEchoRecord> terrain;
    std::string         dataRoot;   // scratch TERUX_DIR (log, texture link)
    std::string         binDir;     // where this program and `terux` are
};

static BenchState s_bench;

static double uniform(double lo, double hi) { return lo + (hi - lo) * Num_rand() / (double)kNumRandMax; }

static void placeTargets() {
    s_bench.targets.resize(kTargets);
    for (Target& t : s_bench.targets) {
        const double az = uniform(-kPi, kPi), range = uniform(10000.0, 190000.0);
        t.x = range * std::sin(az);
        t.y = range * std::cos(az);
        t.speed = uniform(100.0, 300.0);
        t.heading = uniform(-kPi, kPi);
    }
}

// Moves every target by one turn of the sweep; one that leaves 5..195 km
// turns round.
static void moveTargets(double seconds) {
    for (Target& t : s_bench.targets) {
        t.x += t.speed * seconds * std::sin(t.heading);
        t.y += t.speed * seconds * std::cos(t.heading);
        const double r = std::hypot(t.x, t.y);
        if (r < 5000.0 || r > 195000.0) t.heading += kPi;
    }
}

// The feeder's side: one batch of every target, committed.
static void writeEchoBatch(DBankHeader* bank) {
    for (int i = 0; i < kTargets; i++) {
        const Target& t = s_bench.targets[i];
        EchoRecord* rec = DBank_findOrAppendEcho(bank, i + 1);
        if (!rec) break;
        memset(rec, 0, sizeof *rec);
        rec->id = i + 1;
        char name[kDBankNameSize];
        snprintf(name, sizeof name, "TRK%04d", i + 1);
        DBank_setEchoName(rec, name);
        DBank_setEchoPolar(rec, (float)std::atan2(t.x, t.y), 0.0f, (float)std::hypot(t.x, t.y));
        rec->speed = (float)t.speed;
        rec->heading = (float)t.heading;
        rec->intensity = 1.0f;
        rec->length = 30.0f;
        rec->width = 10.0f;
        rec->lifetime = 60;
    }
    DBank_commitEchoes(bank, ++s_bench.batch);
}

// Terrain returns spread over the whole circle; they live for an hour and
// the sweep offers them again at every turn.
static void placeTerrain() {
    s_bench.terrain.resize(kTerrainEchoes);
    for (XEchoRecord& rec : s_bench.terrain) {
        memset(&rec, 0, sizeof rec);
        rec.coordKind = kCoordPolar;
        rec.azimuth = (float)uniform(-kPi, kPi);
        rec.elevation = (float)uniform(0.0, 0.02);
        rec.range = (float)uniform(2000.0, 195000.0);
        rec.intensity = (float)uniform(0.2, 1.0);
        rec.lifetime = 3600;
    }
}

// The same returns every time, as a terrain feeder sends them: a newer
// batch takes over the slots of the older one.
static void writeTerrainBatch(DBankHeader* bank) {
    bank->xEchoCount = 0;
    for (const XEchoRecord& t : s_bench.terrain) {
        XEchoRecord* rec = DBank_appendXEcho(bank, kTerrainEchoes);
        if (!rec) break;
        *rec = t;
    }
    DBank_commitXEchoes(bank, ++s_bench.batch);
}

// ---- The engine

static int keyBase() { return 0x5B000000 + ((int)getpid() & 0x3FFFFF) * 4; }

static void setEnvDefault(const char* name, const std::string& value) {
    if (!getenv(name)) setenv(name, value.c_str(), 1);
}

// A data root of the bench's own, so the engine's log goes nowhere shared;
// the echo textures are the source tree's.
static void makeDataRoot() {
    if (getenv("TERUX_DIR")) {
        s_bench.dataRoot = getenv("TERUX_DIR");
        return;
    }
    char dir[] = "/tmp/bench_frame.XXXXXX";
    if (!mkdtemp(dir)) return;
    s_bench.dataRoot = dir;
    std::string source = __FILE__;
    source = source.substr(0, source.rfind('/')) + "/../Data/Echoes";
    mkdir((s_bench.dataRoot + "/Data").c_str(), 0700);
    if (symlink(source.c_str(), (s_bench.dataRoot + "/Data/Echoes").c_str()) != 0)
        fprintf(stderr, "bench_frame: no echo textures linked from %s\n", source.c_str());
    setenv("TERUX_DIR", dir, 1);
}

static void removeDataRoot() {
    if (s_bench.dataRoot.rfind("/tmp/bench_frame.", 0) != 0) return;
    for (const char* name : {"/terux/Data", "/terux/\\fout.txt", "/terux/fout.txt"})
        unlink((s_bench.dataRoot + name).c_str());
    rmdir((s_bench.dataRoot + "/terux").c_str());
    unlink((s_bench.dataRoot + "/Data/Echoes").c_str());
    rmdir((s_bench.dataRoot + "/Data").c_str());
    unlink((s_bench.dataRoot + "/\\fout.txt").c_str());
    unlink((s_bench.dataRoot + "/fout.txt").c_str());
    rmdir(s_bench.dataRoot.c_str());
}

static bool startEngine() {
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_frame: no DISPLAY (run it under xvfb-run)\n");
        return false;
    }
    char text[32];
    snprintf(text, sizeof text, "%x", keyBase());
    setEnvDefault("TRX_CTRL_SHMKEY", text);
    snprintf(text, sizeof text, "%x", keyBase() + 1);
    setEnvDefault("TRX_BANK_SHMKEY", text);
    setEnvDefault("TERUX_PORT", std::to_string(20000 + (int)(getpid() % 30000)));
    makeDataRoot();

    if (!Plat_openWindow(kWindow, kWindow, "bench_frame", "TeruxBench")) return false;
    Plat_initGlut();
    Runtime_setWindowSize(kWindow, kWindow);
    Module_register(&g_defaultModule);
    Runtime_init();
    s_bench.ready = true;
    s_bench.bank = DBank_header();
    if (!s_bench.bank) {
        fprintf(stderr, "bench_frame: the engine has no bank segment\n");
        return false;
    }
    if (!glIsTexture(SAMPLE_TEXTURE) || !glIsTexture(ECHO_TEXTURE))
        fprintf(stderr, "bench_frame: echo textures missing, sprites are drawn untextured\n");
    Runtime_setRotationSpeed(kRpm);
    Wiper_setRate(Wiper_baseRate());   // what frame pacing sets when a frame keeps up
    PPIMode_showHTrack(1);
    Runtime_showInfos(1);
    return true;
}

// Whatever startEngine got as far as making is taken down again.
static void stopEngine() {
    if (s_bench.ready) Runtime_shutdown();
    if (s_bench.bank) Shm_detach(s_bench.bank);
    if (RControl_header()) RControl_close();
    if (Plat_windowOpen()) Plat_closeWindow();
    removeDataRoot();
    s_bench.bank = nullptr;
    s_bench.ready = false;
}

// The drawing half of the front end's pass: the frame, the swap, and the
// wait until GL has finished it.
static void drawFrame() {
    Runtime_display();
    Plat_swapBuffers();
    glFinish();
}

static void stepClock() { g_runtime.simTime += g_runtime.wantedPeriod; }

// The feeder sends the next batch once the engine has taken the last one
// (terux imports on the frame after each turn).
static bool feederHasWork() { return s_bench.bank->echoesReady == 0; }

static void feedNextBatch() {
    moveTargets(60.0 / kRpm);
    writeEchoBatch(s_bench.bank);
}

static void emptyScope() {
    if (g_runtime.radarMode != 2) Runtime_setRadarMode(2);
    Runtime_reset();
    s_bench.bank->echoCount = 0;
    s_bench.bank->echoesReady = 0;
    s_bench.bank->xEchoCount = 0;
    s_bench.bank->xEchoesReady = 0;
    DBank_selectEcho(-1);
}

// Every target and terrain echo filed and shown for several turns, so that
// every blob is lit and every trail holds its 30 s of points; in the PPI
// with sweep unless another display mode is given.
static void fullScope(int radarMode = 2) {
    emptyScope();
    if (radarMode != 2) Runtime_setRadarMode(radarMode);
    Num_srand(1);
    placeTargets();
    placeTerrain();
    writeTerrainBatch(s_bench.bank);
    writeEchoBatch(s_bench.bank);
    DBank_selectEcho(kSelectedId);
    const int frames = kWarmUpTurns * (int)std::lround(60.0 / kRpm / g_runtime.wantedPeriod);
    for (int i = 0; i < frames; i++) {
        Runtime_update();
        stepClock();
        if (feederHasWork()) feedNextBatch();
    }
}

// ---- What the scope shows

struct ScopeCounts {
    int blobs;         // blobs of kind > 0 bright enough to be drawn
    int inlays;        // inlays in the PPI list
    int trailPoints;   // points of the PPI trails
};

static ScopeCounts countScope() {
    ScopeCounts c{0, 0, 0};
    for (int d = 0; d < kPpiCells; d++) {
        const PpiCell* cell = PPIMode_cell(d);
        for (int i = 0; cell && i < cell->count; i++)
            c.blobs += cell->blobs[i].kind > 0 && cell->blobs[i].intensity > 0.01f;
    }
    const IncrustList* inlays = PPIMode_incrustList();
    for (int i = 0; i < inlays->count; i++) c.inlays += inlays->entries[i].id != 0;
    const HTrackList* trails = PPIMode_htrackList();
    for (int i = 0; i < trails->count; i++) c.trailPoints += trails->entries[i].count;
    return c;
}

static double threadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

// ---- Benchmarks

static void runFrames(benchmark::State& state, bool feed, void (*frame)() = drawFrame) {
    const double cpu0 = threadCpuSeconds();
    for (auto _ : state) {
        Runtime_update();
        frame();
        stepClock();
        if (feed && feederHasWork()) {
            state.PauseTiming();
            feedNextBatch();
            state.ResumeTiming();
        }
    }
    state.counters["main_cpu_ms"] =
        benchmark::Counter((threadCpuSeconds() - cpu0) * 1000.0, benchmark::Counter::kAvgIterations);
}

static void BM_emptyScopeFrame(benchmark::State& state) {
    if (!s_bench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    emptyScope();
    runFrames(state, false);
}
BENCHMARK(BM_emptyScopeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);

// The feeder moves the targets and sends a batch each turn, outside the
// timing; the import on the frame after the turn is timed as in terux.
static void BM_fullScopeFrame(benchmark::State& state) {
    if (!s_bench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    fullScope();
    runFrames(state, true);
    const ScopeCounts c = countScope();
    state.counters["blobs"] = c.blobs;
    state.counters["inlays"] = c.inlays;
    state.counters["trail_points"] = c.trailPoints;
}
BENCHMARK(BM_fullScopeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(4.0);

// The B-scope (argument 4) and the A/R display (3) fed and lit as the full
// PPI is.
static void BM_modeScopeFrame(benchmark::State& state) {
    if (!s_bench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    const int mode = (int)state.range(0);
    state.SetLabel(mode == 4 ? "B-scope" : "A/R");
    fullScope(mode);
    runFrames(state, true);
}
BENCHMARK(BM_modeScopeFrame)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3.0);

// ---- The empty scope, one overlay at a time
//
// Each frame is the engine's update, then the frame's set-up as
// Runtime_display does it (view, clear), one overlay and the swap: the
// overlay's cost is its figure less the floor's.

// The runtime's line, of the same shape: its time changes as the frames go.
static void drawInfoLineAlone() {
    char text[160];
    snprintf(text, sizeof text, "%s : want(30)hz | get(30)hz | cycles(0) | rpm(20)", Util_formatTime(g_runtime.simTime));
    glLineWidth(1);
    Radar_drawText((float)-g_radarView.viewWidth, (float)-g_radarView.viewHeight, 0.2f, text);
}

struct Overlay {
    const char* name;
    void (*draw)();   // null: nothing, the floor of the window
};

// Not an overlay of the scope but the yardstick of any scheme that would
// keep an overlay as a picture and only put it on each frame: the cheapest
// put-on this GL has, one window-sized texture of a ring-like picture
// (2% of its texels lit, the rest transparent) on one quad, texel for
// pixel, nearest sampling and the alpha test. Its cost is nearly all fill
// on the rasteriser threads, whatever the picture holds.
static void drawWindowPicture() {
    static GLuint texture = 0;
    if (texture == 0) {
        std::vector<uint32_t> texels((size_t)kWindow * kWindow, 0);
        for (size_t i = 0; i < texels.size(); i += 50) texels[i] = 0xFF00C000u;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWindow, kWindow, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    const float w = (float)g_radarView.viewWidth, h = (float)g_radarView.viewHeight;
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-w, -h);
    glTexCoord2f(1, 0); glVertex2f(w, -h);
    glTexCoord2f(1, 1); glVertex2f(w, h);
    glTexCoord2f(0, 1); glVertex2f(-w, h);
    glEnd();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

static const Overlay kOverlays[] = {
    {"floor", nullptr},
    {"sweep", Wiper_draw},
    {"radials", Radial_draw},
    {"range_rings", CGrid_draw},
    {"bearing_ring", CRing_draw},
    {"info_line", drawInfoLineAlone},
    {"zones", Sample_drawZones},
    {"window_picture", drawWindowPicture},
};

static void beginBareFrame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-g_radarView.viewWidth, g_radarView.viewWidth, -g_radarView.viewHeight, g_radarView.viewHeight);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The layer of the bare frames below: the set-up, it, and the swap.
static void (*s_bareLayer)();

static void drawBareFrame() {
    beginBareFrame();
    glPushMatrix();
    if (s_bareLayer) s_bareLayer();
    glPopMatrix();
    Plat_swapBuffers();
    glFinish();
}

static void BM_emptyScopeOverlay(benchmark::State& state) {
    if (!s_bench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    const Overlay& overlay = kOverlays[state.range(0)];
    state.SetLabel(overlay.name);
    emptyScope();
    s_bareLayer = overlay.draw;
    runFrames(state, false, drawBareFrame);
}
BENCHMARK(BM_emptyScopeOverlay)
    ->DenseRange(0, (int)(sizeof kOverlays / sizeof kOverlays[0]) - 1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);

// ---- The full scope, one layer at a time
//
// The full scope's update (the sweep's scan of echoes and x-echoes, the
// trails' and inlays' feed) runs in every frame as in the full frame; the
// drawing is the bare set-up, one layer and the swap. "update" draws no
// layer: the floor of the others, and with the empty floor above, what the
// full scope's update costs. terux draws no x-echo blobs: the 5000 x-echoes
// cost only their scan in the update.

static void drawInlayLayer() { Incrust_draw(PPIMode_incrustList()); }
static void drawTrailLayer() { HTrack_draw(PPIMode_htrackList()); }

static const Overlay kFullLayers[] = {
    {"update", nullptr},
    {"echoes", PPIMode_drawEchoes},
    {"inlays", drawInlayLayer},
    {"trails", drawTrailLayer},
};

static void BM_fullScopeLayer(benchmark::State& state) {
    if (!s_bench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    const Overlay& layer = kFullLayers[state.range(0)];
    state.SetLabel(layer.name);
    fullScope();
    s_bareLayer = layer.draw;
    runFrames(state, true, drawBareFrame);
}
BENCHMARK(BM_fullScopeLayer)
    ->DenseRange(0, (int)(sizeof kFullLayers / sizeof kFullLayers[0]) - 1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);

// A full batch of 1000 echoes and 5000 x-echoes taken from the segment into
// bins that hold the previous batch, as in a running scene.
static void BM_importFullBatch(benchmark::State& state) {
    if (!s_bench.ready) {
        state.SkipWithError("no engine");
        return;
    }
    fullScope();
    for (auto _ : state) {
        state.PauseTiming();
        moveTargets(60.0 / kRpm);
        writeEchoBatch(s_bench.bank);
        writeTerrainBatch(s_bench.bank);
        state.ResumeTiming();
        DBank_import();
    }
    int filed = 0;
    for (int b = 0; b < kXEchoBins; b++) filed += DBank_xEchoBin(b)->count;
    state.counters["xechoes_filed"] = filed;
}
BENCHMARK(BM_importFullBatch)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

// ---- The real program, driven from outside
//
// `terux` runs on this display in a window of the same size, on a ring, a
// bank and a port of its own. The engine runs the commands waiting in its
// ring once per frame, after the swap: a command posted and waited for is
// one frame. Its CPU comes from /proc: the whole process (Mesa's threads
// included) and its main thread. These run last: the ring pointer of this
// process moves to the program's ring and stays there.

struct Terux {
    int             pid;
    DBankHeader*    bank;   // its bank, attached as a feeder
    RControlHeader* ring;   // its ring, the process's ring pointer
};

static double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

// utime + stime of /proc/<pid>/stat or /proc/<pid>/task/<pid>/stat, s.
static double procCpuSeconds(int pid, bool mainThread) {
    const std::string path = "/proc/" + std::to_string(pid) +
                             (mainThread ? "/task/" + std::to_string(pid) : std::string()) + "/stat";
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return 0.0;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int k = 3; k <= 15 && rest >> field; k++) {
        if (k == 14) utime = atof(field.c_str());
        if (k == 15) stime = atof(field.c_str());
    }
    return (utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// The environment variables the child reads, set for the spawn only.
struct EnvOverride {
    const char* name;
    std::string value;
};

static int spawnWith(const std::vector<std::string>& argv, const std::vector<EnvOverride>& env) {
    std::vector<std::string> saved;
    std::vector<bool> had;
    for (const EnvOverride& e : env) {
        const char* old = getenv(e.name);
        had.push_back(old != nullptr);
        saved.push_back(old ? old : "");
        setenv(e.name, e.value.c_str(), 1);
    }
    const int pid = Plat_spawn(argv);
    for (size_t i = 0; i < env.size(); i++) {
        if (had[i]) setenv(env[i].name, saved[i].c_str(), 1);
        else unsetenv(env[i].name);
    }
    return pid;
}

// Posts one command and waits until the engine has run it.
static bool postAndWait(Terux* t, const char* name, int i0 = 0, float f0 = 0.0f) {
    if (RControl_post(name, i0, 0, 0, f0, 0, 0, nullptr, nullptr, nullptr) != 1) return false;
    const double deadline = nowSeconds() + 10.0;
    while (__atomic_load_n(&t->ring->pending, __ATOMIC_ACQUIRE) != 0) {
        if (nowSeconds() > deadline) return false;
        usleep(50);
    }
    return true;
}

static bool startTerux(Terux* t) {
    *t = Terux{-1, nullptr, nullptr};
    const int ringKey = keyBase() + 2, bankKey = keyBase() + 3;
    const std::string root = s_bench.dataRoot + "/terux";
    mkdir(root.c_str(), 0700);
    symlink("../Data", (root + "/Data").c_str());
    char ring[32], bank[32];
    snprintf(ring, sizeof ring, "%x", ringKey);
    snprintf(bank, sizeof bank, "%x", bankKey);
    t->pid = spawnWith({s_bench.binDir + "/terux"},
                       {{"TRX_CTRL_SHMKEY", ring}, {"TRX_BANK_SHMKEY", bank}, {"TERUX_DIR", root},
                        {"TERUX_WINSIZE", std::to_string(kWindow)},
                        {"TERUX_PORT", std::to_string(20000 + (int)((getpid() + 1) % 30000))}});
    if (t->pid < 0) return false;
    RControl_close();
    if (!RControl_open(ringKey, RControlClient)) return false;
    t->ring = RControl_header();
    const double deadline = nowSeconds() + 30.0;
    while (__atomic_load_n(&t->ring->engineRunning, __ATOMIC_ACQUIRE) != 1) {
        if (nowSeconds() > deadline || !Plat_processRunning(t->pid)) return false;
        usleep(10000);
    }
    t->bank = DBank_connect(bankKey);
    return t->bank != nullptr && postAndWait(t, "Runtime_setRotationSpeed", kRpm) &&
           postAndWait(t, "Runtime_showInfos", 1) && postAndWait(t, "Runtime_showHTrack", 1);
}

// The engine stops when its engine-running word is cleared.
static void stopTerux(Terux* t) {
    if (t->ring) __atomic_store_n(&t->ring->engineRunning, 0, __ATOMIC_RELEASE);
    const double deadline = nowSeconds() + 10.0;
    while (t->pid > 0 && Plat_processRunning(t->pid) && nowSeconds() < deadline) {
        Plat_reapChildren();
        usleep(10000);
    }
    if (t->pid > 0 && Plat_processRunning(t->pid)) kill(t->pid, SIGKILL);
    Plat_reapChildren();
    if (t->bank) Shm_detach(t->bank);
    t->bank = nullptr;
}

// Feeds the program as the in-process full scope is fed, for two turns
// (every blob lit, trails of two turns).
static bool fillTerux(Terux* t) {
    Num_srand(1);
    placeTargets();
    placeTerrain();
    writeTerrainBatch(t->bank);
    writeEchoBatch(t->bank);
    const int frames = 2 * (int)std::lround(60.0 / kRpm * 30.0);
    for (int i = 0; i < frames; i++) {
        if (!postAndWait(t, "Runtime_setAsynchronous")) return false;
        if (DBank_loadWord(&t->bank->echoesReady) == 0) {
            moveTargets(60.0 / kRpm);
            writeEchoBatch(t->bank);
        }
    }
    return true;
}

// Arguments: full scope (0 empty, 1 full), paced (0 unpaced, 1 at 30 Hz).
// Time is the frame period; terux_cpu_ms and terux_main_cpu_ms its CPU.
static void BM_teruxFrame(benchmark::State& state) {
    const bool full = state.range(0) != 0, paced = state.range(1) != 0;
    state.SetLabel(std::string(full ? "full" : "empty") + (paced ? " 30 Hz" : " unpaced"));
    Terux t;
    if (!startTerux(&t) || !postAndWait(&t, "Runtime_setAsynchronous") || (full && !fillTerux(&t))) {
        stopTerux(&t);
        state.SkipWithError("terux did not start or did not answer");
        return;
    }
    if (paced) postAndWait(&t, "Runtime_setRealTime");
    for (int i = 0; i < 10; i++) postAndWait(&t, paced ? "Runtime_setRealTime" : "Runtime_setAsynchronous");
    const double cpu0 = procCpuSeconds(t.pid, false), main0 = procCpuSeconds(t.pid, true);
    for (auto _ : state) {
        if (!postAndWait(&t, paced ? "Runtime_setRealTime" : "Runtime_setAsynchronous")) {
            state.SkipWithError("terux stopped answering");
            break;
        }
        if (full && DBank_loadWord(&t.bank->echoesReady) == 0) {
            state.PauseTiming();
            moveTargets(60.0 / kRpm);
            writeEchoBatch(t.bank);
            state.ResumeTiming();
        }
    }
    state.counters["terux_cpu_ms"] = benchmark::Counter(
        (procCpuSeconds(t.pid, false) - cpu0) * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["terux_main_cpu_ms"] = benchmark::Counter(
        (procCpuSeconds(t.pid, true) - main0) * 1000.0, benchmark::Counter::kAvgIterations);
    stopTerux(&t);
}
BENCHMARK(BM_teruxFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// ---- Pictures for comparing builds

// The frame is read before the swap, from the back buffer it was drawn in.
static bool dumpFrame(const std::string& path, int frames, bool feed = true) {
    for (int i = 0; i < frames; i++) {
        Runtime_update();
        stepClock();
        if (feed && feederHasWork()) feedNextBatch();
    }
    Runtime_display();
    glFinish();
    const bool ok = Bench_writePicture(path, kWindow, kWindow);
    Plat_swapBuffers();
    printf("%s %s\n", ok ? "wrote" : "cannot write", path.c_str());
    return ok;
}

static int dumpPictures(const std::string& dir) {
    bool ok = true;
    fullScope();
    const ScopeCounts c = countScope();
    printf("full scope: %d blobs, %d inlays, %d trail points\n", c.blobs, c.inlays, c.trailPoints);
    ok = dumpFrame(dir + "/full.ppm", 0) && ok;
    ok = dumpFrame(dir + "/full_later.ppm", 45) && ok;
    // The engine's own blob drawings, x-echoes included.
    PPIMode_setEchoDrawHook(nullptr);
    PPIMode_setXEchoDrawHook(nullptr);
    for (int mode = 1; mode <= 3; mode++) {
        Runtime_setEchoDrawMode(mode);
        ok = dumpFrame(dir + "/builtin" + std::to_string(mode) + ".ppm", 1) && ok;
    }
    Runtime_setEchoDrawMode(2);
    PPIMode_setEchoDrawHook(Sample_drawPpiSprite);
    PPIMode_setXEchoDrawHook(Module_drawNoPpiEcho);
    emptyScope();
    ok = dumpFrame(dir + "/empty.ppm", 10) && ok;
    // Nothing fed: rings, labels, radials, sweep and the information line.
    emptyScope();
    ok = dumpFrame(dir + "/empty_later.ppm", 100, false) && ok;
    fullScope(4);
    ok = dumpFrame(dir + "/bscope.ppm", 0) && ok;
    fullScope(3);
    ok = dumpFrame(dir + "/arscope.ppm", 0) && ok;
    emptyScope();
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    std::vector<char*> args;
    const std::string dumpDir = Bench_takeDumpDir(argc, argv, &args);
    s_bench.binDir = Plat_programDir(argv[0]);
    return Bench_run(dumpDir, &args, startEngine, stopEngine, dumpPictures);
}
