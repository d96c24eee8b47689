// engine_fixture.cpp -- the set-up the engine's unit tests share (see the
// header). The fake clock the runtime runs on is s_engineFixture below;
// only the runtime's sleeps and EngineFixture_frame move it on.
#include "engine_fixture.h"

#include "bmode.h"
#include "log.h"
#include "plat.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "test_env.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Gives engine tests a known starting state and reads their pictures back. A test uses either the
// bank alone or the whole runtime; for the latter, EngineFixture_startRuntime installs the fake
// clock before Runtime_init, EngineFixture_frame moves it on, and EngineFixture_stopRuntime
// restores the real one. Echoes are filed through the bank or built by hand, and the view is
// written straight into the global g_radarView. The pixel readers need a current GL context
// holding the drawn frame.
struct EngineFixtureState {
    int64_t now;   // ns of the fake clock
};

static EngineFixtureState s_engineFixture;

static constexpr int64_t kSecond = 1000000000LL;   // fake clock ticks a second

// Reading the clock does not advance it, so a loop that polls the counter without sleeping would
// never see time pass.
static int64_t fakeCounter() { return s_engineFixture.now; }
static int64_t fakeFrequency() { return kSecond; }
// Returns at once and only adds the time: a sleep of 5 ms moves the clock on by 5,000,000 ns.
static void fakeSleep(int ms) { s_engineFixture.now += (int64_t)ms * 1000000LL; }

// ---- The engine

void EngineFixture_privateEngine(const std::string& dir) {
    setenv("TERUX_DIR", dir.c_str(), 1);
    setenv("TRX_BANK_SHMKEY", "0", 1);
    Log_close();
    Module_register(nullptr);
}

void EngineFixture_openBank(const std::string& dir) {
    Log_open((dir + "/fout.txt").c_str());
    if (!DBank_header()) {
        // A failed ASSERT leaves this helper but not the test that called it; the clearing below
        // is then skipped.
        ASSERT_EQ(DBank_init(), 1);
    }
    DBank_clearAll();
    DBank_selectEcho(-1);
}

// g_runtime is global, so a hook or switch set by an earlier test would otherwise still act on
// this one's picture.
void EngineFixture_plainPicture() {
    g_runtime.smoothLines = 0;
    g_runtime.showInfos = 0;
    g_runtime.preDisplayHook = nullptr;
    g_runtime.postDisplayHook = nullptr;
}

std::string EngineFixture_startRuntime(const std::string& dir, int winSize, const ModuleDescriptor* module) {
    // The environment, clock and module are all in place before Runtime_init runs, so whatever it
    // takes from them is this test's own.
    setenv("TERUX_DIR", dir.c_str(), 1);
    setenv("TRX_CTRL_SHMKEY", TestEnv_hexKey(TestEnv_uniqueKey()).c_str(), 1);
    setenv("TRX_BANK_SHMKEY", TestEnv_hexKey(TestEnv_uniqueKey()).c_str(), 1);
    setenv("TERUX_PORT", std::to_string(TestEnv_uniquePort()).c_str(), 1);
    setenv("TERUX_WINSIZE", std::to_string(winSize).c_str(), 1);
    s_engineFixture.now = kSecond;
    g_platClock = PlatClock{fakeCounter, fakeFrequency, fakeSleep};
    g_runtime.initState = -1;
    Module_register(module);
    testing::internal::CaptureStdout();
    Runtime_init();
    const std::string console = testing::internal::GetCapturedStdout();
    Runtime_smoothLines(0);
    return console;
}

void EngineFixture_frame() {
    Runtime_beginFrame();
    Runtime_display();
    Runtime_update();
    // Moved on after the drawing and before the two timing calls, so the frame is already one
    // period old when they run. The integer division gives 33,333,333 ns.
    s_engineFixture.now += kSecond / 30;
    Runtime_measureFrame();
    Runtime_paceFrame();
}

// The fake clock stays in place during the shutdown, so a sleep made through it there costs no
// real time.
void EngineFixture_stopRuntime() {
    Runtime_shutdown();
    Plat_useRealClock();
}

void ModuleRuntimeTest::startWith(const ModuleDescriptor& m) {
    module = m;
    dir = TestEnv_scratchDir();
    console = EngineFixture_startRuntime(dir, width, &module);
}

// The runtime stops before GlFixture::TearDown, because it runs on that fixture's window.
void ModuleRuntimeTest::TearDown() {
    EngineFixture_stopRuntime();
    Module_register(nullptr);
    GlFixture::TearDown();
}

template <typename Blob, typename Cell>
static const Blob* onlyBlobOf(Cell* (*cellOf)(int), int cells) {
    const Blob* found = nullptr;
    for (int d = 0; d < cells; d++) {
        const Cell* cell = cellOf(d);
        // A missing cell makes the whole answer null, even if a blob was already found.
        if (!cell) return nullptr;
        for (int i = 0; i < cell->count; i++) {
            // A slot is free only when both values are zero: kind 0 with intensity 0.5 is in use,
            // and so is kind 2 with intensity 0.
            if (cell->blobs[i].kind == 0 && cell->blobs[i].intensity == 0.0f) continue;
            if (found) return nullptr;
            found = &cell->blobs[i];
        }
    }
    return found;
}

const PpiEcho* EngineFixture_onlyPpiBlob() { return onlyBlobOf<PpiEcho, PpiCell>(PPIMode_cell, kPpiCells); }
const BEcho* EngineFixture_onlyBBlob() { return onlyBlobOf<BEcho, BCell>(BMode_cell, kBCells); }

// ---- The view

void EngineFixture_setView(int half, float scale) {
    g_radarView.viewWidth = half;
    g_radarView.viewHeight = half;
    g_radarView.radius = half;
    g_radarView.zoom = 1.0f;
    g_radarView.range = 200.0f;
    g_radarView.scale = scale;
    // The small term keeps a scale of 0 from dividing by zero; for a scale of 100 the ratio is 2.
    g_radarView.rangeRatio = 200.0f / (scale + 0.000001f);
    g_radarView.centreX = 0.0f;
    g_radarView.centreY = 0.0f;
    g_radarView.coordType = 1;
    g_radarView.minEchoSize = 10.0f;
    g_radarView.echoMag = 1.2f;
    g_radarView.colorize = 0;
    g_radarView.showUnits = 1;
    Position_clear(&g_radarView.origin);
}

// ---- Echoes

EchoRecord EngineFixture_echoRecord(int id, float azimuth, float rangeKm, const char* name) {
    EchoRecord r;
    memset(&r, 0, sizeof r);
    r.id = id;
    snprintf(r.name, sizeof r.name, "%s", name);
    r.azimuth = azimuth;
    r.range = rangeKm;
    r.intensity = 1.0f;
    r.lifetime = 1000;
    return r;
}

// The record is taken by value, so the bank works on a copy and the caller's record stays as it
// was.
EchoEntry* EngineFixture_fileEcho(EchoRecord r, int stamp) {
    if (DBank_updateEchoList(&r, stamp) == 0) return nullptr;
    return DBank_getEcho(r.id);
}

// The bank files an x-echo in the bin of its azimuth as given; the same
// index finds it again.
XEchoEntry* EngineFixture_fileXEcho(float azimuth, float rangeKm) {
    XEchoRecord r;
    memset(&r, 0, sizeof r);
    r.azimuth = azimuth;
    r.range = rangeKm;
    r.intensity = 0.5f;
    r.lifetime = 1000;
    DBank_updateXEchoList(&r, 1);
    XEchoBin* bin = DBank_xEchoBin(DBank_xEchoBinIndex(azimuth));
    // An empty bin has to be ruled out first, since count - 1 would then index before the array.
    return bin && bin->count > 0 ? &bin->entries[bin->count - 1] : nullptr;
}

// The entry is built by hand and never filed, so the bank does not know it and the caller owns it.
EchoEntry EngineFixture_echoEntry(int id, float azimuth, float rangeKm, const char* name) {
    EchoEntry e;
    memset(&e, 0, sizeof e);
    e.id = id;
    snprintf(e.name, sizeof e.name, "%s", name);
    e.azimuth = azimuth;
    e.range = rangeKm;
    return e;
}

XEchoEntry EngineFixture_xEchoEntry(float azimuth, float rangeKm, float elevation, uint16_t intensity16) {
    XEchoEntry x;
    memset(&x, 0, sizeof x);
    x.azimuth = azimuth;
    x.range = rangeKm;
    x.elevation = elevation;
    x.intensity16 = intensity16;
    return x;
}

// ---- Reading the picture back

int EngineFixture_countIn(int winW, int winH, int x0, int y0, int x1, int y1,
                          const std::function<bool(const Rgb&)>& pred) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > winW - 1) x1 = winW - 1;
    if (y1 > winH - 1) y1 = winH - 1;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // A rectangle wholly outside ends here: with winW 100, x0 120 and x1 130, x1 is cut to 99 and
    // w is -20, which must not reach the buffer size.
    if (w <= 0 || h <= 0) return 0;
    std::vector<unsigned char> buf((size_t)w * h * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so the read starts at the lowest row wanted: in a window 80
    // high, y 10..19 becomes GL rows 60..69.
    glReadPixels(x0, winH - 1 - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    int n = 0;
    for (size_t i = 0; i < buf.size(); i += 4)
        if (pred(Rgb{buf[i], buf[i + 1], buf[i + 2]})) n++;
    return n;
}

// Both edges are included, so r = 2 covers 5 x 5 pixels and r = 0 just one.
int EngineFixture_countNear(int winW, int winH, int x, int y, int r,
                            const std::function<bool(const Rgb&)>& pred) {
    return EngineFixture_countIn(winW, winH, x - r, y - r, x + r, y + r, pred);
}

// Nothing is clipped here, so the rectangle must lie inside the window. Rows run from the bottom
// up, and masks compare pixel by pixel only when taken from the same rectangle.
std::vector<bool> EngineFixture_litMask(int winH, int x0, int y0, int x1, int y1) {
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<unsigned char> buf((size_t)w * h * 4);
    glReadPixels(x0, winH - 1 - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    std::vector<bool> mask((size_t)w * h);
    for (size_t i = 0; i < mask.size(); i++) mask[i] = buf[4 * i] || buf[4 * i + 1] || buf[4 * i + 2];
    return mask;
}

int EngineFixture_textMismatches(const std::vector<bool>& full, const std::vector<bool>& bare,
                                 const std::vector<bool>& alone) {
    int n = 0;
    // Both directions count: a lit pixel that neither part explains, and a dark one that either
    // part should have lit. The masks must be of equal size.
    for (size_t i = 0; i < full.size(); i++) n += full[i] != (bare[i] || alone[i]) ? 1 : 0;
    return n;
}

int EngineFixture_countLit(const std::vector<bool>& mask) {
    int n = 0;
    for (bool b : mask) n += b ? 1 : 0;
    return n;
}
