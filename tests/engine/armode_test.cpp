// armode_test.cpp -- the A/R display: the weights of entries near the beam,
// the rules of one range cell, the window trace's gap fill, the decay
// factor, the placement of the window and its drag strip, the offers of
// every bank entry each frame, the default module's spikes, and the picture
// (a spike and the stippled zoom box) read back from a real window.
#include "armode.h"

#include "commands.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "log.h"
#include "module.h"
#include "num.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "test_env.h"
#include "wiper.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

static const float kPiF = 3.1415927f;

// The full trace has 30000 cells of 0.01 km, finer than any step of the
// module's spikes, so that each sample of a spike has a cell of its own.
constexpr int kFineCells = 30000;

static void registerFineModule() {
    static ModuleDescriptor module;
    module = ModuleDescriptor{};
    module.name = "armode test";
    module.config = kModuleStandardConfig;
    module.config.arRangeCells = kFineCells;
    Module_register(&module);
}

static EchoEntry* fileEcho(int id, float azimuth, float rangeKm) {
    return EngineFixture_fileEcho(EngineFixture_echoRecord(id, azimuth, rangeKm));
}

// Every hook call, in order.
struct Call {
    char  hook;     // 'e' echo, 'E' echo window, 'x' x-echo, 'X' x-echo window
    float range;    // km of the entry
    float weight;
};
static std::vector<Call> s_calls;
static void recordE(float, ArHit* h) { s_calls.push_back({'e', h->echo->range, h->weight}); }
static void recordEW(float, ArHit* h) { s_calls.push_back({'E', h->echo->range, h->weight}); }
static void recordX(float, ArHit* h) { s_calls.push_back({'x', h->xEcho->range, h->weight}); }
static void recordXW(float, ArHit* h) { s_calls.push_back({'X', h->xEcho->range, h->weight}); }

static void setUpMode(const std::string& dir, int half) {
    EngineFixture_privateEngine(dir);
    registerFineModule();
    g_runtime.radarMode = 3;
    g_runtime.mouseButton = 0;
    g_runtime.contrast = 1.0f;
    g_runtime.gridContrast = 1.0f;
    EngineFixture_setView(half, 300.0f);
    Wiper_configure(0.0f, 0.0f, 1);
    Wiper_setAperture(-kPiF, kPiF);
    EngineFixture_openBank(dir);
    ARMode_init();
    ARMode_setEchoHook(nullptr);
    ARMode_setEchoWindowHook(nullptr);
    ARMode_setXEchoHook(nullptr);
    ARMode_setXEchoWindowHook(nullptr);
    s_calls.clear();
}

class ARModeTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestEnv_scratchDir();
        setUpMode(dir, 1000);
    }
    void TearDown() override {
        Log_close();
        Module_register(nullptr);
    }
    // Ends the frame as ARMode_update does, without entries.
    void nextFrame() { ARMode_update(0.0f); }
};

// ---- Weights

struct WeightCase {
    const char* name;
    float beam, aperture, power, viewRange;
    float azimuth, rangeKm;
    float weight;   // < 0: not offered
};
static const WeightCase kWeights[] = {
    {"on the beam at range 0: 1.5 x power", 0, 0.5f, 0.5f, 200, 0.0f, 0.0f, 0.75f},
    {"on the beam at range 0, full power: clamped to 1", 0, 0.5f, 1.0f, 200, 0.0f, 0.0f, 1.0f},
    {"on the beam at the view's range: the power", 0, 0.5f, 0.5f, 200, 0.0f, 200.0f, 0.5f},
    {"half the aperture off at the view's range", 0, 0.5f, 0.5f, 200, 0.25f, 200.0f, 0.25f},
    {"on the aperture's edge", 0, 0.5f, 1.0f, 200, -0.5f, 200.0f, 0.0f},
    {"beyond the aperture", 0, 0.5f, 1.0f, 200, 0.51f, 100.0f, -1.0f},
    {"across south: -3.1 is 0.083 from 3.1", 3.1f, 0.5f, 1.0f, 200, -3.1f, 200.0f, 1.0f - 0.0831853f / 0.5f},
    {"far beyond the range: clamped to 0, still offered", 0, 0.5f, 1.0f, 200, 0.0f, 600.0f, 0.0f},
    {"aperture 0: exactly on the beam", 0.3f, 0.0f, 0.5f, 200, 0.3f, 100.0f, 0.625f},
    {"aperture 0: a hair off", 0.3f, 0.0f, 0.5f, 200, 0.3000001f, 100.0f, -1.0f},
    {"negative aperture: as 0", 0.3f, -1.0f, 0.5f, 200, 0.3f, 200.0f, 0.5f},
    {"view range 0: no range term", 0, 0.5f, 0.5f, 0, 0.0f, 50.0f, 0.5f},
    {"azimuth not a number", 0, 0.5f, 1.0f, 200, NAN, 10.0f, -1.0f},
    {"range not a number", 0, 0.5f, 1.0f, 200, 0.0f, NAN, -1.0f},
};

TEST_F(ARModeTest, WeightsOfEntriesNearTheBeam) {
    for (const WeightCase& c : kWeights) {
        SCOPED_TRACE(c.name);
        ARMode_setBeam(c.beam);
        ARMode_setAperture(c.aperture);
        ARMode_setPower(c.power);
        g_radarView.range = c.viewRange;
        ARMode_setRange();
        const float w = ARMode_weight(c.azimuth, c.rangeKm);
        if (c.weight < 0) {
            EXPECT_LT(w, 0.0f);
        } else {
            EXPECT_NEAR(w, c.weight, 1e-5);
        }
    }
}

TEST_F(ARModeTest, SettersKeepTheirBounds) {
    ARMode_setPower(3.0f);
    EXPECT_EQ(ARMode_power(), 1.0f);
    ARMode_setPower(-1.0f);
    EXPECT_EQ(ARMode_power(), 0.0f);
    ARMode_setPower(NAN);
    EXPECT_EQ(ARMode_power(), 0.0f);
    ARMode_setAperture(0.7f);
    ARMode_setAperture(INFINITY);
    EXPECT_EQ(ARMode_aperture(), 0.7f);
    ARMode_setDecay(40.0f);
    EXPECT_NEAR(ARMode_getDecay(), 37.2034f, 1e-3);
    ARMode_setDecay(NAN);
    EXPECT_NEAR(ARMode_getDecay(), 37.2034f, 1e-3);
}

// ---- Samples

TEST_F(ARModeTest, OneCellWithinAFrame) {
    const int n = ARMode_rangeCellCount();
    ASSERT_EQ(n, kFineCells);
    nextFrame();   // frame 1: the cells' frame 0 is an earlier frame
    const int i = (int)(n * 100.0 / 300.0);
    ARMode_addSample(100.0f, 0.4f, 0.8f);
    ArSample* c = ARMode_rangeCell(i);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->amplitude, 0.4f) << "the first sample of a frame sets the cell";
    EXPECT_FLOAT_EQ(c->brightness, 0.8f);
    ARMode_addSample(100.004f, 0.3f, 5.0f);
    EXPECT_FLOAT_EQ(c->amplitude, 0.4f) << "a smaller one leaves amplitude and brightness";
    EXPECT_FLOAT_EQ(c->brightness, 0.8f);
    EXPECT_FLOAT_EQ(c->range, 100.004f) << "but moves the range";
    ARMode_addSample(100.002f, 0.6f, 1.0f);
    EXPECT_FLOAT_EQ(c->amplitude, 0.6f) << "a larger one raises it";
    EXPECT_FLOAT_EQ(c->brightness, 0.8f + 1.0f / 2.5f);
    nextFrame();
    ARMode_addSample(100.0f, 0.1f, 0.2f);
    EXPECT_FLOAT_EQ(c->amplitude, 0.1f) << "the next frame starts again";
    EXPECT_FLOAT_EQ(c->brightness, 0.2f);
    EXPECT_EQ(c->frame, 2);
}

TEST_F(ARModeTest, SamplesOutsideTheirTraceAreIgnored) {
    const int n = ARMode_rangeCellCount();
    nextFrame();
    ARMode_addSample(300.0f, 1, 1);     // the span's end is one cell too far
    ARMode_addSample(-2.0f, 1, 1);
    ARMode_addSample(NAN, 1, 1);
    ARMode_addSample(1e30f, 1, 1);
    ARMode_addSample(50.0f, NAN, 1);
    ARMode_addSample(50.0f, 1, INFINITY);
    for (int i = 0; i < n; i++) ASSERT_EQ(ARMode_rangeCell(i)->amplitude, 0.0f) << i;
    // The window 120..180 km: both ends accepted but the end's cell is one too far.
    const int w = ARMode_windowCellCount();
    ARMode_addWindowSample(119.9f, 1, 1);
    ARMode_addWindowSample(180.0f, 1, 1);
    for (int i = 0; i < w; i++) ASSERT_EQ(ARMode_windowCell(i)->amplitude, 0.0f) << i;
    ARMode_addWindowSample(120.0f, 0.5f, 1);
    EXPECT_FLOAT_EQ(ARMode_windowCell(0)->amplitude, 0.5f);
    ARMode_addWindowSample(179.99f, 0.7f, 1);
    EXPECT_FLOAT_EQ(ARMode_windowCell(w - 1)->amplitude, 0.7f);
}

TEST_F(ARModeTest, AnEmptyWindowTakesNothing) {
    ARMode_setWinSize(0.0f);
    ARMode_addWindowSample(150.0f, 1, 1);
    ARMode_setWinSize(-10.0f);
    ARMode_addWindowSample(150.0f, 1, 1);
    for (int i = 0; i < ARMode_windowCellCount(); i++) ASSERT_EQ(ARMode_windowCell(i)->amplitude, 0.0f);
}

// A lone dip between two strong window cells is bridged with their means;
// a neighbour of 0.5 or less is not strong enough.
TEST_F(ARModeTest, GapFillOfTheWindowTrace) {
    nextFrame();
    const ArTrace* t = ARMode_windowTrace();
    const float cell = t->span / ARMode_windowCellCount();
    auto at = [&](int i) { return t->startRange + (i + 0.5f) * cell; };
    ARMode_addWindowSample(at(10), 0.6f, 1.0f);
    ARMode_addWindowSample(at(11), 0.1f, 0.3f);
    ARMode_addWindowSample(at(12), 0.8f, 2.0f);
    ARMode_addWindowSample(at(20), 0.6f, 1.0f);
    ARMode_addWindowSample(at(22), 0.5f, 1.0f);
    ARMode_fillTraces();
    EXPECT_FLOAT_EQ(ARMode_windowCell(11)->amplitude, 0.7f);
    EXPECT_FLOAT_EQ(ARMode_windowCell(11)->brightness, 1.5f);
    EXPECT_EQ(ARMode_windowCell(21)->amplitude, 0.0f) << "0.5 is not above 0.5";
    EXPECT_FLOAT_EQ(ARMode_windowCell(21)->brightness, 0.25f) << "empty cells stay dim";
    EXPECT_FLOAT_EQ(ARMode_windowCell(21)->range, t->startRange + 21 * cell) << "and get their own range";
    EXPECT_FLOAT_EQ(ARMode_rangeCell(5)->range, 5 * 300.0f / kFineCells);
    EXPECT_FLOAT_EQ(ARMode_rangeCell(5)->brightness, 0.25f);
}

// ---- Decay

TEST_F(ARModeTest, DecayFactorAndTheEndOfASpike) {
    EXPECT_NEAR(ARMode_decayFactor(), 0.9336f, 1e-4) << "the setting of Radar_setDecay(20)";
    nextFrame();
    ARMode_addSample(50.0f, 1.0f, 1.0f);
    ArSample* c = ARMode_rangeCell((int)(kFineCells * 50.0 / 300.0));
    ARMode_decay();
    EXPECT_NEAR(c->amplitude, 0.9336f, 1e-4) << "6.6 % a frame";
    EXPECT_NEAR(c->brightness, 0.9336f, 1e-4);
    int frames = 1;
    while (c->amplitude > 0.0f && frames < 1000) {
        ARMode_decay();
        frames++;
    }
    EXPECT_EQ(frames, 67) << "gone when below 0.01";
    EXPECT_EQ(c->range, 0.0f);
    EXPECT_EQ(c->frame, 0);
}

TEST_F(ARModeTest, DecayFactorStaysBelowOneAndScales) {
    ARMode_setDecay(-200.0f);
    EXPECT_FLOAT_EQ(ARMode_decayFactor(), 0.9999f) << "a setting that would make spikes grow";
    ARMode_setDecay(40.0f);
    ARMode_setDecayScale(2.0f);
    EXPECT_NEAR(ARMode_decayFactor(), 0.9336f / 2.0f, 1e-4);
    for (float bad : {0.0f, -1.0f, NAN}) {
        SCOPED_TRACE(bad);
        ARMode_setDecayScale(bad);
        EXPECT_EQ(ARMode_decayScale(), 2.0f);
    }
}

// ---- Window and drag strip

TEST_F(ARModeTest, WindowPlacementAndZoomBox) {
    struct Case { const char* name; float pos, size; float start, end; };
    const Case cases[] = {
        {"initial: centred at 150 km, 20 %", 0.0f, 20.0f, 120.0f, 180.0f},
        {"at the end", 1.0f, 20.0f, 240.0f, 300.0f},
        {"at the start", -1.0f, 20.0f, 0.0f, 60.0f},
        {"wider than the span starts at 0", 0.0f, 150.0f, 0.0f, 450.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ARMode_setWinSize(c.size);
        ARMode_setWinPos(c.pos);
        const ArTrace* w = ARMode_windowTrace();
        EXPECT_NEAR(w->startRange, c.start, 1e-3);
        EXPECT_NEAR(w->endRange, c.end, 1e-3);
        EXPECT_NEAR(w->span, c.end - c.start, 1e-3);
    }
    ARMode_setWinSize(20.0f);
    ARMode_setWinPos(0.0f);
    int x0, y0, x1, y1;
    ARMode_zoomBox(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, -180) << "120 km of 300 across 1800 units from -900";
    EXPECT_EQ(x1, 180);
    EXPECT_EQ(y0, 150);
    EXPECT_EQ(y1, 220);
}

TEST_F(ARModeTest, DragStripPlacesAndSizesTheWindow) {
    // The strip is 150 < y < 220: window rows 390 < my < 425.
    struct Case { const char* name; int button, mx, my; int taken; float start, end; };
    const Case cases[] = {
        {"left button moves the centre", 1, 750, 400, 1, 195.0f, 255.0f},
        {"left button, a real division", 1, 333, 400, 1, 69.9f, 129.9f},
        {"middle button sizes the window", 2, 100, 400, 1, 135.0f, 165.0f},
        {"middle button, a real division", 2, 333, 400, 1, 100.05f, 199.95f},
        {"right button: taken, nothing changes", 3, 100, 400, 1, 120.0f, 180.0f},
        {"on the strip's lower edge", 1, 750, 425, 0, 120.0f, 180.0f},
        {"on the strip's upper edge", 1, 750, 390, 0, 120.0f, 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ARMode_setWinSize(20.0f);
        ARMode_setWinPos(0.0f);
        g_runtime.mouseButton = c.button;
        EXPECT_EQ(ARMode_dragWindow(c.mx, c.my), c.taken);
        EXPECT_NEAR(ARMode_windowTrace()->startRange, c.start, 0.01);
        EXPECT_NEAR(ARMode_windowTrace()->endRange, c.end, 0.01);
    }
}

TEST_F(ARModeTest, RangeFollowsTheView) {
    g_radarView.range = 100.0f;
    g_radarView.scale = 150.0f;
    ARMode_setRange();
    EXPECT_EQ(ARMode_fullTrace()->endRange, 100.0f);
    EXPECT_EQ(ARMode_fullTrace()->span, 150.0f);
    EXPECT_NEAR(ARMode_windowTrace()->startRange, 90.0f, 1e-3) << "width kept, held inside the span";
    EXPECT_NEAR(ARMode_windowTrace()->endRange, 150.0f, 1e-3);
}

// ---- Through the dispatcher and the runtime

static const DispatchRow* commandRow(const char* name) {
    int n = 0;
    const DispatchRow* rows = Commands_rows(&n);
    for (int i = 0; i < n; i++)
        if (strcmp(rows[i].name, name) == 0) return &rows[i];
    return nullptr;
}

static void runCommand(const char* name, float f0, float f1 = 0.0f) {
    const DispatchRow* row = commandRow(name);
    ASSERT_NE(row, nullptr) << name;
    row->run(CommandArgs{0, 0, f0, f1, 0.0f, ""});
}

// Each command gives the A/R display its own share: Radar_setDecay doubles
// its value, Wiper_setAperture hands over its second argument.
TEST_F(ARModeTest, CommandsReachTheARMode) {
    runCommand("Radar_setDecay", 20.0f);
    EXPECT_NEAR(ARMode_getDecay(), 37.2034f, 1e-3) << "the A/R setting 40";
    EXPECT_NEAR(ARMode_decayFactor(), 0.9336f, 1e-4);
    runCommand("Wiper_setAperture", -0.2f, 0.7f);
    EXPECT_FLOAT_EQ(ARMode_aperture(), 0.7f);
    runCommand("ARMode_setPower", 0.8f);
    EXPECT_FLOAT_EQ(ARMode_power(), 0.8f);
    runCommand("ARMode_setPower", 4.0f);
    EXPECT_FLOAT_EQ(ARMode_power(), 1.0f);
    runCommand("ARMode_setWinSize", 10.0f);
    EXPECT_NEAR(ARMode_windowWidth(), 30.0f, 1e-4);
    runCommand("ARMode_setWinPos", 1.0f);
    EXPECT_NEAR(ARMode_windowTrace()->startRange, 270.0f, 1e-3);
    EXPECT_NEAR(ARMode_windowTrace()->endRange, 300.0f, 1e-3);
}

// A frame in mode 3 first fades the traces (only while decay is on), then
// offers the entries and counts the frame.
TEST_F(ARModeTest, RuntimeFrameInModeThree) {
    ASSERT_NE(fileEcho(5, 0.0f, 100.0f), nullptr);
    ARMode_setEchoHook(recordE);
    for (int decayOn : {1, 0}) {
        SCOPED_TRACE(decayOn);
        g_runtime.radarMode = 3;
        g_runtime.decayOn = decayOn;
        nextFrame();
        ARMode_addSample(50.0f, 1.0f, 1.0f);
        const ArSample* c = ARMode_rangeCell((int)(kFineCells * 50.0 / 300.0));
        ASSERT_EQ(c->amplitude, 1.0f);
        s_calls.clear();
        const int frame = ARMode_frame();
        Runtime_update();
        EXPECT_NEAR(c->amplitude, decayOn ? 0.9336f : 1.0f, 1e-4);
        ASSERT_EQ(s_calls.size(), 1u) << "the echo was offered";
        EXPECT_EQ(ARMode_frame(), frame + 1);
    }
    g_runtime.decayOn = 1;
}

// In mode 3 the left and middle buttons work the zoom window, on the press
// and while dragged; once released, a move reaches nothing.
TEST_F(ARModeTest, RuntimeMouseInModeThree) {
    Runtime_setMouseDownHook(nullptr);
    Runtime_setMouseMoveHook(nullptr);
    Runtime_setMouseUpHook(nullptr);
    const ArTrace* w = ARMode_windowTrace();
    Runtime_mouseDown(750, 400, 1);
    EXPECT_NEAR(w->startRange, 195.0f, 0.01) << "press";
    Runtime_mouseMove(333, 400);
    EXPECT_NEAR(w->startRange, 69.9f, 0.01) << "drag";
    Runtime_mouseUp(333, 400, 1);
    Runtime_mouseMove(750, 400);
    EXPECT_NEAR(w->startRange, 69.9f, 0.01) << "no button held";
    Runtime_mouseDown(100, 400, 2);
    EXPECT_NEAR(ARMode_windowWidth(), 30.0f, 0.01) << "the middle button sizes it";
    Runtime_mouseUp(100, 400, 2);
    Runtime_mouseDown(750, 400, 3);
    EXPECT_NEAR(ARMode_windowWidth(), 30.0f, 0.01) << "the right button does nothing";
    Runtime_mouseUp(750, 400, 3);
    EXPECT_EQ(g_runtime.mouseButton, 0);
}

// ---- The frame

// X-echoes first, then echoes; each to its full hook, then its window
// hook, every frame and without a sweep test; the beam is the beam offset.
TEST_F(ARModeTest, UpdateOffersEveryEntryNearTheBeam) {
    Wiper_setBeamOffset(1.0f);
    ARMode_setAperture(0.5f);
    ARMode_setPower(1.0f);
    fileEcho(1, 1.2f, 100.0f);
    fileEcho(2, -1.0f, 100.0f);   // outside the band
    EngineFixture_fileXEcho(0.9f, 150.0f);
    ARMode_setEchoHook(recordE);
    ARMode_setEchoWindowHook(recordEW);
    ARMode_setXEchoHook(recordX);
    ARMode_setXEchoWindowHook(recordXW);
    const int frame = ARMode_frame();
    ARMode_update(-2.0f);
    EXPECT_EQ(ARMode_beam(), 1.0f);
    ASSERT_EQ(s_calls.size(), 4u);
    EXPECT_EQ(s_calls[0].hook, 'x');
    EXPECT_EQ(s_calls[1].hook, 'X');
    EXPECT_EQ(s_calls[2].hook, 'e');
    EXPECT_EQ(s_calls[3].hook, 'E');
    EXPECT_NEAR(s_calls[0].weight, 1.0f - 0.1f / 0.5f + 0.5f * 50.0f / 200.0f, 1e-5);
    EXPECT_NEAR(s_calls[2].weight, 1.0f - 0.2f / 0.5f + 0.25f, 1e-5);
    EXPECT_EQ(ARMode_frame(), frame + 1);
    ARMode_update(-2.0f);
    EXPECT_EQ(s_calls.size(), 8u) << "offered again the next frame";
    ARMode_setEchoWindowHook(nullptr);
    ARMode_setXEchoHook(nullptr);
    s_calls.clear();
    ARMode_update(0.0f);
    EXPECT_EQ(s_calls.size(), 2u) << "null hooks are skipped";
    ARMode_setActive(0);
    ARMode_update(0.0f);
    EXPECT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(ARMode_frame(), frame + 3) << "inactive: no frame";
}

// The default module's echo spike: weight 1 gives 83 samples, the weights
// falling 0.76, 0.6587, 0.6046, ... down to 0.0098, stepping outwards.
TEST_F(ARModeTest, DefaultModuleSpikeOfAnEcho) {
    EchoEntry* e = fileEcho(9, 0.0f, 60.0f);
    ASSERT_NE(e, nullptr);
    nextFrame();
    ArHit hit{e, nullptr, 1.0f};
    Sample_arEchoHook(0.0f, &hit);
    std::vector<const ArSample*> samples;
    for (int i = 0; i < kFineCells; i++)
        if (ARMode_rangeCell(i)->amplitude > 0) samples.push_back(ARMode_rangeCell(i));
    ASSERT_EQ(samples.size(), 83u);
    EXPECT_NEAR(samples[0]->amplitude, 2 * 0.76f, 1e-4);
    EXPECT_NEAR(samples[0]->brightness, 1.8f * 0.76f, 1e-4);
    EXPECT_NEAR(samples[1]->amplitude, 2 * 0.6587f, 1e-4);
    EXPECT_NEAR(samples[2]->amplitude, 2 * 0.6046f, 1e-4);
    EXPECT_NEAR(samples[3]->amplitude, 2 * 0.5674f, 1e-4);
    EXPECT_NEAR(samples[82]->amplitude, 2 * 0.0098f, 1e-4);
    for (size_t i = 0; i < samples.size(); i++) {
        const float prev = i == 0 ? 60.0f : samples[i - 1]->range;
        EXPECT_GE(samples[i]->range - prev, 0.05f - 1e-4f) << i;
        EXPECT_LE(samples[i]->range - prev, 0.15f + 1e-4f) << i;
    }
    ArHit faint{e, nullptr, 0.01f};
    ARMode_clear();
    Sample_arEchoHook(0.0f, &faint);
    Sample_arEchoWindowHook(0.0f, &faint);
    for (int i = 0; i < kFineCells; i++) ASSERT_EQ(ARMode_rangeCell(i)->amplitude, 0.0f);
}

TEST_F(ARModeTest, DefaultModuleXEchoSamples) {
    EngineFixture_fileXEcho(0.0f, 150.0f);
    XEchoBin* bin = DBank_xEchoBin(DBank_xEchoBinIndex(0.0f));
    ASSERT_GT(bin->count, 0);
    nextFrame();
    ArHit hit{nullptr, &bin->entries[0], 0.6f};
    Sample_arXEchoHook(0.0f, &hit);
    const ArSample* c = ARMode_rangeCell(kFineCells / 2);
    EXPECT_FLOAT_EQ(c->amplitude, 0.6f);
    EXPECT_FLOAT_EQ(c->brightness, 0.6f);
    Sample_arXEchoWindowHook(0.0f, &hit);
    int lit = 0;
    for (int i = 0; i < ARMode_windowCellCount(); i++) lit += ARMode_windowCell(i)->amplitude > 0;
    EXPECT_GT(lit, 0) << "a spike around 150 km in the window 120..180";
}

// The default module's spikes drop a step once it is too small to change
// the weight; every sample must stay as dividing the step on and on gives
// it, down to the weights where it becomes subnormal. The straightforward
// loops, with the generator from the same seed, file the same cells.
static float plainJitter() { return (float)Num_rand() / (float)kNumRandMax * 2.0f - 1.0f; }

static void plainEchoSpike(const ArHit& h) {
    float w = h.weight, r = h.echo->range, d = w / 5.0f;
    while (w > 0.01f) {
        w = (w - d) * 0.95f;
        d = d / 3.0f;
        r = r + 0.1f + plainJitter() * 0.05f;
        ARMode_addSample(r, 2.0f * w, 1.8f * w);
    }
}

static void plainEchoWindowSpike(const ArHit& h) {
    float w = h.weight, r = h.echo->range, d = w / 10.0f;
    while (w > 0.01f) {
        w = (plainJitter() * 0.02f + 0.96f) * (w - d);
        d = d / 1.5f;
        r = r + 0.08f + plainJitter() * 0.04f;
        ARMode_addWindowSample(r, 5.0f * w, 1.8f * w);
    }
}

static void plainXEchoWindowSpike(const ArHit& h) {
    float w = h.weight, r = h.xEcho->range, d = w / 3.0f;
    while (w > 0.01f) {
        w = (plainJitter() * 0.01f + 0.95f) * (w - d);
        d = d / 5.0f;
        r = r + plainJitter() * 0.1f;
        ARMode_addWindowSample(r, 2.5f * w, w);
    }
}

static std::vector<ArSample> allCells() {
    std::vector<ArSample> cells;
    for (int i = 0; i < ARMode_rangeCellCount(); i++) cells.push_back(*ARMode_rangeCell(i));
    for (int i = 0; i < ARMode_windowCellCount(); i++) cells.push_back(*ARMode_windowCell(i));
    return cells;
}

// Bit for bit, but for the frame of the last sample (each run has its own).
static bool sameCells(const std::vector<ArSample>& a, const std::vector<ArSample>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        const float x[4] = {a[i].range, a[i].amplitude, a[i].extra, a[i].brightness};
        const float y[4] = {b[i].range, b[i].amplitude, b[i].extra, b[i].brightness};
        if (memcmp(x, y, sizeof x) != 0) return false;
    }
    return true;
}

TEST_F(ARModeTest, DefaultModuleSpikesAreThoseOfPlainDivision) {
    EchoEntry* e = fileEcho(9, 0.0f, 150.0f);
    EngineFixture_fileXEcho(0.0f, 150.0f);
    XEchoBin* bin = DBank_xEchoBin(DBank_xEchoBinIndex(0.0f));
    ASSERT_NE(e, nullptr);
    ASSERT_GT(bin->count, 0);
    struct SpikeCase {
        const char* name;
        void (*hook)(float, ArHit*);
        void (*plain)(const ArHit&);
        bool xEcho;
    };
    const SpikeCase kCases[] = {
        {"echo", Sample_arEchoHook, plainEchoSpike, false},
        {"echo in the window", Sample_arEchoWindowHook, plainEchoWindowSpike, false},
        {"x-echo in the window", Sample_arXEchoWindowHook, plainXEchoWindowSpike, true},
    };
    for (const SpikeCase& c : kCases) {
        for (float weight : {1.0f, 0.37f, 0.0101f}) {
            SCOPED_TRACE(std::string(c.name) + " of weight " + std::to_string(weight));
            const ArHit hit{c.xEcho ? nullptr : e, c.xEcho ? &bin->entries[0] : nullptr, weight};
            ARMode_clear();
            nextFrame();
            Num_srand(77);
            c.plain(hit);
            const std::vector<ArSample> expected = allCells();
            ARMode_clear();
            nextFrame();
            Num_srand(77);
            ArHit given = hit;
            c.hook(0.0f, &given);
            const std::vector<ArSample> got = allCells();
            EXPECT_TRUE(sameCells(got, expected));
            int lit = 0;
            for (const ArSample& a : got) lit += a.amplitude > 0;
            EXPECT_GT(lit, weight > 0.5f ? 20 : 0) << "the spike reaches the cells";
        }
    }
}

// ---- The picture

class ARModeDrawTest : public GlFixture {
protected:
    std::string dir;
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        setUpMode(dir, 200);
        EngineFixture_plainPicture();
        Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
    }
    void TearDown() override {
        Log_close();
        Module_register(nullptr);
        GlFixture::TearDown();
    }
};

// In a view of 200 the full trace runs from x -180 (0 km) across 360 units
// for 300 km, its baseline at y 150 and its top at 180: a sample at 67.505
// km (cell 6750) is a vertical line at x -99 up from the baseline. The window 120..180 km
// is the zoom box from x -36 to 36, from the baseline up, striped.
TEST_F(ARModeDrawTest, SpikeAtItsRangeAndTheStripedZoomBox) {
    ARMode_update(0.0f);
    ARMode_addSample(67.505f, 1.0f, 0.0f);
    Runtime_display();
    const Rgb base{74, 150, 89};
    EXPECT_TRUE(Rgb_near(pixelAtView(-99, 165), base, 3)) << pixelAtView(-99, 165);
    EXPECT_TRUE(Rgb_near(pixelAtView(-99, 176), base, 3)) << "up to the full height";
    EXPECT_TRUE(Rgb_near(pixelAtView(-99, 185), Rgb{0, 0, 0}, 0)) << "and no higher";
    EXPECT_TRUE(Rgb_near(pixelAtView(-80, 165), Rgb{0, 0, 0}, 0)) << "one line only";
    EXPECT_TRUE(Rgb_near(pixelAtView(100, 165), Rgb{0, 0, 0}, 0)) << "outside the box";
    // Above the trace's top the box stands alone: every other column lit.
    const int row = 5;   // view y 190
    int lit = 0, changes = 0;
    Rgb prev = pixel(84, row);
    for (int x = 84; x <= 116; x++) {
        const Rgb p = pixel(x, row);
        if (p.r || p.g || p.b) {
            lit++;
            EXPECT_TRUE(Rgb_near(p, Rgb{178, 0, 20}, 3)) << p;
        }
        if (x > 84 && (p.r != 0) != (prev.r != 0)) changes++;
        prev = p;
    }
    EXPECT_NEAR(lit, 16, 1) << "one-pixel stripes";
    EXPECT_GE(changes, 30);
    EXPECT_EQ(litPixels(0, 0, 79, 8), 0) << "nothing left of the box up there";
}

TEST_F(ARModeDrawTest, ASpikeBeyondTheViewsRangeIsNotDrawn) {
    ARMode_update(0.0f);
    ARMode_addSample(251.0f, 1.0f, 0.0f);   // x 121, beyond the 200 km shown
    Runtime_display();
    EXPECT_TRUE(Rgb_near(pixelAtView(121, 170), Rgb{0, 0, 0}, 0)) << pixelAtView(121, 170);
    ARMode_addSample(190.845f, 1.0f, 0.0f);   // x 49, inside
    Runtime_display();
    EXPECT_FALSE(Rgb_near(pixelAtView(49, 170), Rgb{0, 0, 0}, 0));
}

// Five steps of the accepted range: the full trace (0..200 of 300 km) has
// its ticks at 0, 40, ... 200 km below its baseline, the window trace
// (120..180 km) every 12 km across its whole width.
TEST_F(ARModeDrawTest, ScaleTicksAtTheirColumns) {
    ARMode_update(0.0f);
    Runtime_display();
    const Rgb red{178, 0, 20};
    for (float x : {-180.0f, -132.0f, -84.0f, -36.0f, 12.0f, 60.0f}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Rgb_near(pixelAtView(x, 110), red, 3)) << pixelAtView(x, 110);
    }
    EXPECT_TRUE(Rgb_near(pixelAtView(108, 110), Rgb{0, 0, 0}, 0)) << "240 km lies beyond the range";
    EXPECT_TRUE(Rgb_near(pixelAtView(-156, 110), Rgb{0, 0, 0}, 0)) << "between two ticks";
    for (float x : {-180.0f, -108.0f, -36.0f, 36.0f, 108.0f, 180.0f}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Rgb_near(pixelAtView(x, -120), red, 3)) << pixelAtView(x, -120);
    }
    EXPECT_TRUE(Rgb_near(pixelAtView(-144, -120), Rgb{0, 0, 0}, 0));
}

// A window far out and narrower than one float step there: every tick
// falls on the same range, and the scale still ends after its six ticks.
TEST_F(ARModeDrawTest, ScaleOfAFarNarrowWindowEnds) {
    g_radarView.range = 2.0e8f;
    g_radarView.scale = 2.0e8f;
    ARMode_setRange();
    ARMode_setWinSize(1.0e-8f);
    ARMode_setWinPos(0.0f);
    const ArTrace* w = ARMode_windowTrace();
    ASSERT_LT(w->span, 1.0f);
    ASSERT_EQ(w->startRange + 1.0f, w->startRange) << "1 km is below the float step at 1e8 km";
    Runtime_display();
    EXPECT_TRUE(Rgb_near(pixelAtView(-180, -120), Rgb{178, 0, 20}, 3)) << pixelAtView(-180, -120);
}
