// measure_test.cpp -- the ruler: its middle-button state machine driven
// through the runtime's mouse rows (press on an echo or on empty sea, drag,
// release on an echo or on empty sea), the 500-frame check, the following
// of moving, vanished and reused entries, the read-out texts and the
// position text; then the red line and the texts read back from a window.
#include "measure.h"

#include "bmode.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "grids.h"
#include "log.h"
#include "module.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

static const double kPi = 3.141592653589793;
static const float kPiF = 3.1415927f;
static float deg(double d) { return (float)(d * kPi / 180.0); }

// A square view of half-size `half` showing `scale` km across the radius:
// one km is half / scale screen units, and window pixels are two units.
// The plane projection keeps positions exact; the centre drag is locked so
// that a left press never moves the PPI.
static void setView(int half, float scale) {
    EngineFixture_setView(half, scale);
    g_radarView.originLocked = 1;
}

static void setFullSweep() {
    Wiper_configure(0.0f, 0.0f, 1);
    Wiper_setAperture(-kPiF, kPiF);
    Wiper_setrSign(1);
    Wiper_setPosition(0.0f);
}

static void fileEcho(int id, float azimuth, float rangeKm, const char* name, int stamp = 1) {
    ASSERT_NE(EngineFixture_fileEcho(EngineFixture_echoRecord(id, azimuth, rangeKm, name), stamp), nullptr);
}

// Empties an entry as the expiry does; its slot stays below the count.
static void emptyEntry(int id) {
    EchoEntry* e = DBank_getEcho(id);
    ASSERT_NE(e, nullptr);
    e->id = 0;
}

// Engine state both fixtures start from: no module, no hooks, labels on.
static void resetEngine(const std::string& dir, int half, float scale) {
    EngineFixture_privateEngine(dir);
    g_runtime.radarMode = 2;
    g_runtime.mouseButton = 0;
    g_runtime.rotationOffset = 0.0f;
    g_runtime.mouseDownHook = nullptr;
    g_runtime.mouseMoveHook = nullptr;
    g_runtime.mouseUpHook = nullptr;
    EngineFixture_plainPicture();
    setView(half, scale);
    setFullSweep();
    EngineFixture_openBank(dir);
    PPIMode_init();
    PPIMode_clear();
    PPIMode_setPickHook(nullptr);
    BMode_init();
    BMode_clear();
    BMode_setPickHook(nullptr);
    Measure_initPpi();
}

struct Pixel {
    int x, y;
};

// The window pixel under a screen point (two units per pixel, y down).
static Pixel pixelOf(float sx, float sy) {
    return Pixel{(int)std::lround((sx + g_radarView.viewWidth) / 2.0f),
                 (int)std::lround((g_radarView.viewHeight - sy) / 2.0f)};
}

static void pressAt(Pixel p, int button) { Runtime_mouseDown(p.x, p.y, button); }
static void moveTo(Pixel p) { Runtime_mouseMove(p.x, p.y); }
static void releaseAt(Pixel p, int button) { Runtime_mouseUp(p.x, p.y, button); }

static std::string readout(const Measure* m) {
    char text[128];
    Measure_formatReadout(m, text, sizeof text);
    return text;
}

// ---- The state machine, through the runtime's mouse rows

// View of half-size 500 at 250 km: two units a km, pick reach 20 units.
// ALPHA 50 km east is screen (100, 0), BRAVO 50 km north is (0, 100).
class MeasureTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestEnv_scratchDir();
        resetEngine(dir, 500, 250.0f);
        fileEcho(11, deg(90), 50.0f, "ALPHA");
        fileEcho(22, 0.0f, 50.0f, "BRAVO");
    }
    void TearDown() override {
        g_runtime.mouseButton = 0;
        Log_close();
    }
    Measure* ppi() { return Measure_ppiRuler(); }
};

enum Spot { kSea, kDrift, kAlpha, kBravo, kNone };

// Screen points of the spots in the PPI of MeasureTest.
static void spotPoint(Spot s, float* x, float* y) {
    switch (s) {
    case kAlpha: *x = 100.0f; *y = 0.0f; break;
    case kBravo: *x = 0.0f; *y = 100.0f; break;
    case kDrift: *x = -300.0f; *y = 300.0f; break;
    default: *x = -200.0f; *y = -300.0f; break;   // empty sea
    }
}

static Pixel spotPixel(Spot s) {
    float x = 0, y = 0;
    spotPoint(s, &x, &y);
    return pixelOf(x, y);
}

struct RulerCase {
    const char* name;
    Spot press, drag, release;   // drag kNone: released without moving
    int active, state, id1, id2;
    Spot point1, point2;         // where (x1, y1) and (x2, y2) end; kNone: not checked
    int selected;                // the bank's selection after the release
};
static const RulerCase kRulerCases[] = {
    {"click on empty sea shows nothing after the release", kSea, kNone, kSea, 0, 0, 0, 0, kNone, kNone, -1},
    {"drag over empty sea is gone at the release", kSea, kDrift, kDrift, 0, 0, 0, 0, kNone, kNone, -1},
    {"drag from sea released on an echo keeps one echo", kSea, kDrift, kAlpha, 1, 1, 11, 0, kAlpha, kNone, 11},
    {"click on an echo keeps it from the radar", kSea, kNone, kBravo, 1, 1, 22, 0, kBravo, kNone, 22},
    {"drag from echo to echo keeps two echoes", kAlpha, kDrift, kBravo, 1, 2, 11, 22, kAlpha, kBravo, 22},
    {"drag from an echo released on sea is removed", kAlpha, kDrift, kSea, 0, 0, 0, 0, kNone, kNone, -1},
    {"press and release on the same echo", kAlpha, kNone, kAlpha, 1, 2, 11, 11, kAlpha, kAlpha, 11},
};

TEST_F(MeasureTest, MiddleButtonStateMachine) {
    for (const RulerCase& c : kRulerCases) {
        SCOPED_TRACE(c.name);
        Measure_initPpi();
        pressAt(spotPixel(c.press), 2);
        if (c.drag != kNone) moveTo(spotPixel(c.drag));
        releaseAt(spotPixel(c.release), 2);
        Measure* m = ppi();
        EXPECT_EQ(m->active, c.active);
        EXPECT_EQ(m->state, c.state);
        EXPECT_EQ(m->id1, c.id1);
        EXPECT_EQ(m->id2, c.id2);
        EXPECT_EQ(m->echo1, DBank_getEcho(c.id1));
        EXPECT_EQ(m->echo2, DBank_getEcho(c.id2));
        float x = 0, y = 0;
        if (c.point1 != kNone) {
            spotPoint(c.point1, &x, &y);
            EXPECT_FLOAT_EQ(m->x1, x);
            EXPECT_FLOAT_EQ(m->y1, y);
        }
        if (c.point2 != kNone) {
            spotPoint(c.point2, &x, &y);
            EXPECT_FLOAT_EQ(m->x2, x);
            EXPECT_FLOAT_EQ(m->y2, y);
        }
        EXPECT_EQ(DBank_selectedEcho(), c.selected) << "the pick writes the selection";
        EXPECT_EQ(g_runtime.mouseButton, 0);
    }
}

// While the button is held the dragged point follows the pointer: point 1
// from empty sea, point 2 from an echo (point 1 stays at the press).
TEST_F(MeasureTest, DragMovesTheFreePoint) {
    pressAt(spotPixel(kSea), 2);
    EXPECT_EQ(ppi()->active, 1);
    EXPECT_EQ(ppi()->state, kMeasureCursor);
    moveTo(spotPixel(kDrift));
    EXPECT_FLOAT_EQ(ppi()->x1, -300.0f);
    EXPECT_FLOAT_EQ(ppi()->y1, 300.0f);
    releaseAt(spotPixel(kSea), 2);

    pressAt(spotPixel(kAlpha), 2);
    EXPECT_EQ(ppi()->state, kMeasureTwoEchoes);
    EXPECT_EQ(ppi()->id1, 11);
    EXPECT_EQ(ppi()->echo2, nullptr);
    moveTo(spotPixel(kDrift));
    EXPECT_FLOAT_EQ(ppi()->x1, 100.0f);
    EXPECT_FLOAT_EQ(ppi()->y1, 0.0f);
    EXPECT_FLOAT_EQ(ppi()->x2, -300.0f);
    EXPECT_FLOAT_EQ(ppi()->y2, 300.0f);
}

// Only the middle button drives the ruler; the others leave it as it is.
TEST_F(MeasureTest, OtherButtonsDoNotMeasure) {
    pressAt(spotPixel(kSea), 2);
    releaseAt(spotPixel(kAlpha), 2);
    ASSERT_EQ(ppi()->state, kMeasureOneEcho);
    for (int button : {1, 3}) {
        SCOPED_TRACE(button);
        g_runtime.mouseButton = button;
        EXPECT_EQ(Measure_button(ppi(), spotPixel(kBravo).x, spotPixel(kBravo).y, 1), 0);
        EXPECT_EQ(Measure_button(ppi(), spotPixel(kBravo).x, spotPixel(kBravo).y, 0), 0);
        EXPECT_EQ(ppi()->state, kMeasureOneEcho);
        EXPECT_EQ(ppi()->id1, 11);
    }
    g_runtime.mouseButton = 0;
    Runtime_mouseDown(spotPixel(kBravo).x, spotPixel(kBravo).y, 3);
    Runtime_mouseUp(spotPixel(kBravo).x, spotPixel(kBravo).y, 3);
    EXPECT_EQ(ppi()->state, kMeasureOneEcho) << "a right click is not the ruler's";
    EXPECT_EQ(ppi()->id1, 11);
}

// The ruler takes the id its pick hit, whatever the selection word says
// afterwards (a module's pick hook, or a client, may rewrite it).
static int pickBravoSelectAlpha(int, int, int* id) {
    DBank_selectEcho(11);
    *id = 22;
    return 1;
}
static void toScreenAsIs(int mx, int my, float* x, float* y) {
    *x = (float)mx;
    *y = (float)my;
}

TEST_F(MeasureTest, PressUsesTheIdThePickFound) {
    Measure m{};
    Measure_init(&m);
    Measure_setScreenFunction(&m, toScreenAsIs);
    Measure_setPickFunction(&m, pickBravoSelectAlpha);
    g_runtime.mouseButton = 2;
    EXPECT_EQ(Measure_button(&m, 7, 8, 1), 1);
    EXPECT_EQ(m.id1, 22);
    EXPECT_EQ(m.echo1, DBank_getEcho(22));
    EXPECT_EQ(Measure_button(&m, 9, 10, 0), 1);
    EXPECT_EQ(m.id2, 22);
    EXPECT_FLOAT_EQ(m.x2, 9.0f);
    EXPECT_FLOAT_EQ(m.y2, 10.0f);
    g_runtime.mouseButton = 0;
}

// The ruler's picks still reach the module's pick hook, which is back in
// its slot afterwards.
static std::vector<EchoEntry*> s_picked;
static void recordPick(EchoEntry* e) { s_picked.push_back(e); }

TEST_F(MeasureTest, RulerPicksPassThroughTheModulePickHook) {
    s_picked.clear();
    PPIMode_setPickHook(recordPick);
    pressAt(spotPixel(kAlpha), 2);
    releaseAt(spotPixel(kSea), 2);
    ASSERT_EQ(s_picked.size(), 2u);
    EXPECT_EQ(s_picked[0], DBank_getEcho(11));
    EXPECT_EQ(s_picked[1], nullptr) << "the miss";
    EXPECT_EQ(PPIMode_pickHook(), recordPick);
    PPIMode_setPickHook(nullptr);
}

TEST_F(MeasureTest, LeavingThePpiDropsItsRuler) {
    pressAt(spotPixel(kAlpha), 2);
    releaseAt(spotPixel(kBravo), 2);
    ASSERT_EQ(ppi()->active, 1);
    Radar_setPpiActive(0);
    EXPECT_EQ(ppi()->active, 0);
    EXPECT_EQ(ppi()->state, kMeasureCursor);
    EXPECT_EQ(ppi()->echo1, nullptr);
    EXPECT_EQ(ppi()->id2, 0);
    Radar_setPpiActive(1);
}

// ---- The 500-frame check

struct CheckCase {
    const char* name;
    Spot press, release;     // how the ruler was made
    int  drop;               // id whose entry is emptied before the frames, 0 none
    bool kept;
};
static const CheckCase kChecks[] = {
    {"one echo still there", kSea, kAlpha, 0, true},
    {"one echo gone", kSea, kAlpha, 11, false},
    {"both echoes there", kAlpha, kBravo, 0, true},
    {"the second echo gone", kAlpha, kBravo, 22, false},
    {"the first echo gone", kAlpha, kBravo, 11, false},
};

TEST_F(MeasureTest, EveryFiveHundredFramesTheEchoesAreChecked) {
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.name);
        DBank_clearAll();
        fileEcho(11, deg(90), 50.0f, "ALPHA");
        fileEcho(22, 0.0f, 50.0f, "BRAVO");
        Measure_initPpi();
        pressAt(spotPixel(c.press), 2);
        releaseAt(spotPixel(c.release), 2);
        ASSERT_EQ(ppi()->active, 1);
        if (c.drop) emptyEntry(c.drop);
        for (int i = 0; i < kMeasureCheckFrames; i++) PPIMode_updateMeasure();
        EXPECT_EQ(ppi()->active, 1) << "nothing happens before frame 501";
        EXPECT_EQ(ppi()->frameCount, kMeasureCheckFrames);
        PPIMode_updateMeasure();
        EXPECT_EQ(ppi()->active, c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(ppi()->frameCount, 0) << "the count starts again";
        } else {
            EXPECT_EQ(ppi()->state, kMeasureCursor);
            EXPECT_EQ(ppi()->id1, 0);
            EXPECT_EQ(ppi()->id2, 0);
        }
    }
}

// A held button freezes the ruler: no count, no following.
TEST_F(MeasureTest, HeldButtonFreezesTheRuler) {
    pressAt(spotPixel(kSea), 2);
    releaseAt(spotPixel(kAlpha), 2);
    emptyEntry(11);
    fileEcho(11, deg(91), 60.0f, "ALPHA");
    g_runtime.mouseButton = 3;
    for (int i = 0; i < 2 * kMeasureCheckFrames; i++) PPIMode_updateMeasure();
    EXPECT_EQ(ppi()->frameCount, 0);
    EXPECT_FLOAT_EQ(ppi()->x1, 100.0f) << "not followed while held";
    g_runtime.mouseButton = 0;
    PPIMode_updateMeasure();
    EXPECT_EQ(ppi()->frameCount, 1);
    EXPECT_NEAR(ppi()->x1, 120.0f * std::sin(deg(91)), 1e-3);
}

// ---- Following the echoes

TEST_F(MeasureTest, KeptPointsFollowAMovingEcho) {
    pressAt(spotPixel(kAlpha), 2);
    releaseAt(spotPixel(kBravo), 2);
    // Both move within their bins: the same entries are updated in place.
    fileEcho(11, deg(91), 60.0f, "ALPHA", 2);
    fileEcho(22, deg(2), 40.0f, "BRAVO", 2);
    PPIMode_updateMeasure();
    EXPECT_NEAR(ppi()->x1, 120.0f * std::sin(deg(91)), 1e-3);
    EXPECT_NEAR(ppi()->y1, 120.0f * std::cos(deg(91)), 1e-3);
    EXPECT_NEAR(ppi()->x2, 80.0f * std::sin(deg(2)), 1e-3);
    EXPECT_NEAR(ppi()->y2, 80.0f * std::cos(deg(2)), 1e-3);
}

// Ruler points are absolute screen points: a moved PPI centre carries
// the echo points and the line's start with it.
TEST_F(MeasureTest, FollowingAddsThePpiCentre) {
    pressAt(spotPixel(kSea), 2);
    releaseAt(spotPixel(kAlpha), 2);
    g_radarView.centreX = 40.0f;
    g_radarView.centreY = -20.0f;
    PPIMode_updateMeasure();
    EXPECT_NEAR(ppi()->x1, 140.0f, 1e-3);
    EXPECT_NEAR(ppi()->y1, -20.0f, 1e-3);
    EXPECT_FLOAT_EQ(ppi()->originX, 40.0f);
    EXPECT_FLOAT_EQ(ppi()->originY, -20.0f);
}

// An echo that moves into another bin gets a new entry; when its old one
// is emptied the ruler finds the new one by id in the same frame.
TEST_F(MeasureTest, EmptiedEntryIsLookedUpAgainById) {
    pressAt(spotPixel(kSea), 2);
    releaseAt(spotPixel(kAlpha), 2);
    fileEcho(11, deg(100), 60.0f, "ALPHA", 2);   // bin 25; the old entry is still in bin 22
    emptyEntry(11);                              // the old one (the first found)
    PPIMode_updateMeasure();
    EXPECT_EQ(ppi()->echo1, DBank_getEcho(11));
    EXPECT_NEAR(ppi()->x1, 120.0f * std::sin(deg(100)), 1e-3);
    EXPECT_NEAR(ppi()->y1, 120.0f * std::cos(deg(100)), 1e-3);
}

// An emptied entry that another target took over before the next frame
// is not followed: it is a different echo.
TEST_F(MeasureTest, ReusedEntryIsAnotherTarget) {
    pressAt(spotPixel(kSea), 2);
    releaseAt(spotPixel(kAlpha), 2);
    EchoEntry* old = DBank_getEcho(11);
    old->id = 0;
    fileEcho(33, deg(89), 30.0f, "CHARLIE", 2);   // reuses ALPHA's free slot in bin 22
    ASSERT_EQ(DBank_getEcho(33), old);
    fileEcho(11, deg(100), 60.0f, "ALPHA", 2);
    PPIMode_updateMeasure();
    ASSERT_NE(ppi()->echo1, old);
    EXPECT_EQ(ppi()->echo1, DBank_getEcho(11));
    EXPECT_NEAR(ppi()->x1, 120.0f * std::sin(deg(100)), 1e-3);
    EXPECT_EQ(readout(ppi()), "ALPHA: 60.0 km, 100 deg");
}

// A vanished echo leaves the point where it was; when it comes back the
// ruler picks it up again.
TEST_F(MeasureTest, VanishedEchoIsPickedUpWhenItReturns) {
    pressAt(spotPixel(kAlpha), 2);
    releaseAt(spotPixel(kBravo), 2);
    emptyEntry(11);
    for (int i = 0; i < 3; i++) PPIMode_updateMeasure();
    EXPECT_EQ(ppi()->echo1, nullptr);
    EXPECT_FLOAT_EQ(ppi()->x1, 100.0f);
    EXPECT_EQ(readout(ppi()), "") << "no read-out without both echoes";
    fileEcho(11, deg(90), 70.0f, "ALPHA", 2);
    for (int i = 0; i < 2; i++) PPIMode_updateMeasure();
    EXPECT_EQ(ppi()->echo1, DBank_getEcho(11));
    EXPECT_NEAR(ppi()->x1, 140.0f, 1e-3);
    EXPECT_EQ(ppi()->active, 1);
}

// The B-scope ruler works the same through its own rows and projection.
TEST_F(MeasureTest, BScopeRulerFollowsThroughItsProjection) {
    g_runtime.radarMode = 4;
    BMode_rebuild();
    float ax = 0, ay = 0, bx = 0, by = 0;
    BMode_project(deg(90), 50.0f, &ax, &ay);
    BMode_project(0.0f, 50.0f, &bx, &by);
    pressAt(pixelOf(ax, ay), 2);
    moveTo(pixelOf(0.0f, 0.0f));
    releaseAt(pixelOf(bx, by), 2);
    Measure* m = BMode_measure();
    ASSERT_EQ(m->state, kMeasureTwoEchoes);
    EXPECT_EQ(m->id1, 11);
    EXPECT_EQ(m->id2, 22);
    EXPECT_EQ(ppi()->active, 0) << "the PPI ruler is not touched";
    fileEcho(11, deg(91), 60.0f, "ALPHA", 2);
    BMode_updateMeasure();
    float x = 0, y = 0;
    BMode_project(deg(91), 60.0f, &x, &y);
    EXPECT_FLOAT_EQ(m->x1, x);
    EXPECT_FLOAT_EQ(m->y1, y);
    EXPECT_FLOAT_EQ(m->x2, bx);
    EXPECT_FLOAT_EQ(m->y2, by);
}

// ---- Read-out texts

static EchoEntry makeEntry(const char* name, double azimuthDeg, float rangeKm) {
    return EngineFixture_echoEntry(1, deg(azimuthDeg), rangeKm, name);
}

struct ReadoutCase {
    const char* name;
    int mode, state, coordType;
    EchoEntry *e1, *e2;
    float x1, y1;            // cursor point, screen units
    float rotationOffset;    // degrees
    const char* text;
};

// The view of MeasureTest: two units a km in the PPI; the B-scope spans
// 0..250 km over y -475..475 and the full circle over x -475..475.
TEST_F(MeasureTest, ReadoutTexts) {
    EchoEntry near9 = makeEntry("ALPHA", 45.5, 9.6f);
    EchoEntry far25 = makeEntry("ALPHA", 45.5, 25.0f);
    EchoEntry at10 = makeEntry("ALPHA", 45.5, 10.0f);
    EchoEntry west = makeEntry("ALPHA", -90.5, 0.5f);
    EchoEntry east1 = makeEntry("ALPHA", 90, 1.0f);
    EchoEntry east9 = makeEntry("BRAVO", 90, 9.5f);
    EchoEntry east13 = makeEntry("BRAVO", 90, 13.34f);
    EchoEntry north1 = makeEntry("ALPHA", 0, 1.0f);
    EchoEntry north11 = makeEntry("BRAVO", 0, 11.01f);
    EchoEntry north10 = makeEntry("ALPHA", 0, 10.0f);
    EchoEntry east10 = makeEntry("BRAVO", 90, 10.0f);
    const ReadoutCase cases[] = {
        {"one echo under 10 km in metres", 2, 1, 1, &near9, nullptr, 0, 0, 0, "ALPHA: 9600 m, 46 deg"},
        {"one echo beyond 10 km in km", 2, 1, 1, &far25, nullptr, 0, 0, 0, "ALPHA: 25.0 km, 46 deg"},
        {"exactly 10 km is still metres", 2, 1, 1, &at10, nullptr, 0, 0, 0, "ALPHA: 10000 m, 46 deg"},
        {"west rounds away from zero", 2, 1, 1, &west, nullptr, 0, 0, 0, "ALPHA: 500 m, -91 deg"},
        {"one echo in the B-scope", 4, 1, 1, &far25, nullptr, 0, 0, 0, "ALPHA: 25.0 km, 46 deg"},
        {"one echo without its entry", 2, 1, 1, nullptr, nullptr, 0, 0, 0, ""},
        {"two echoes 12.34 km apart", 2, 2, 1, &east1, &east13, 0, 0, 0, "ALPHA -> BRAVO: 12.3 km, 90 deg"},
        {"two echoes 8.5 km apart", 2, 2, 1, &east1, &east9, 0, 0, 0, "ALPHA -> BRAVO: 8500 m, 90 deg"},
        {"bearing from the first to the second", 2, 2, 1, &east9, &east1, 0, 0, 0, "BRAVO -> ALPHA: 8500 m, -90 deg"},
        {"north to east", 2, 2, 1, &north10, &east10, 0, 0, 0, "ALPHA -> BRAVO: 14.1 km, 135 deg"},
        {"plane 10.01 km", 2, 2, 1, &north1, &north11, 0, 0, 0, "ALPHA -> BRAVO: 10.0 km, 0 deg"},
        {"great circle makes 10.01 km 9999 m", 2, 2, 2, &north1, &north11, 0, 0, 0, "ALPHA -> BRAVO: 9999 m, 0 deg"},
        {"two echoes, the second missing", 2, 2, 1, &east1, nullptr, 0, 0, 0, ""},
        {"cursor at the radar is empty", 2, 0, 1, nullptr, nullptr, 0, 0, 0, ""},
        {"cursor 12 km east", 2, 0, 1, nullptr, nullptr, 24, 0, 0, "12.0 km, 90 deg"},
        {"cursor 5 km north over the great circle", 2, 0, 1, nullptr, nullptr, 0, 10, 0, "4994 m, 0 deg"},
        {"cursor truncates metres and degrees", 2, 0, 1, nullptr, nullptr, 16, 12, 0, "9988 m, 53 deg"},
        {"cursor bearing less the rotation offset", 2, 0, 1, nullptr, nullptr, 0, 10, 30, "4994 m, -30 deg"},
        {"no cursor read-out without the sweep", 1, 0, 1, nullptr, nullptr, 24, 0, 0, ""},
        {"no cursor read-out in the A/R window", 3, 0, 1, nullptr, nullptr, 24, 0, 0, ""},
        {"B-scope cursor in metres", 4, 0, 1, nullptr, nullptr, 240, -456, 0, "5000 m, 90 deg"},
        {"B-scope cursor in km", 4, 0, 1, nullptr, nullptr, 240, -429.4f, 0, "12.0 km, 90 deg"},
    };
    for (const ReadoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_runtime.radarMode = c.mode;
        g_radarView.coordType = c.coordType;
        g_runtime.rotationOffset = c.rotationOffset;
        Measure m{};
        Measure_init(&m);
        m.active = 1;
        m.state = c.state;
        m.echo1 = c.e1;
        m.echo2 = c.e2;
        m.x1 = c.x1;
        m.y1 = c.y1;
        EXPECT_EQ(readout(&m), c.text);
    }
}

// The cursor read-out is taken from the radar, not from the PPI centre.
TEST_F(MeasureTest, CursorReadoutFromAMovedCentre) {
    g_radarView.centreX = 100.0f;
    Measure m{};
    Measure_init(&m);
    m.active = 1;
    m.x1 = 124.0f;
    m.y1 = 0.0f;
    EXPECT_EQ(readout(&m), "12.0 km, 90 deg");
}

// The read-out is cut to the caller's buffer, always terminated.
TEST_F(MeasureTest, ReadoutKeepsToItsBuffer) {
    EchoEntry a = makeEntry("ALPHA", 45.5, 25.0f);
    Measure m{};
    Measure_init(&m);
    m.state = kMeasureOneEcho;
    m.echo1 = &a;
    char small[9];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(Measure_formatReadout(&m, small, 8), 7);
    EXPECT_STREQ(small, "ALPHA: ");
    EXPECT_EQ(small[8], 'x');
    EXPECT_EQ(Measure_formatReadout(&m, small, 0), 0);
}

// ---- The position text

struct CursorTextCase {
    const char* name;
    float centreX, originX, originY;
    int x, y;   // screen point
    const char* text;
};
static const CursorTextCase kCursorTexts[] = {
    {"north-east of the radar", 0, 0, 0, 100, 60, "[50000.0, 30000.0] N00:16:10.2 - E000:26:57.0"},
    {"west of the radar", 0, 0, 0, -100, 60, "[-50000.0, 30000.0] N00:16:10.2 - W000:26:57.0"},
    {"moved centre and origin", 100, 1000, 2000, 200, 60, "[51000.0, 32000.0] N00:17:14.9 - E000:27:29.3"},
};

TEST_F(MeasureTest, PositionTextInMetresAndLatLon) {
    for (const CursorTextCase& c : kCursorTexts) {
        SCOPED_TRACE(c.name);
        g_radarView.centreX = c.centreX;
        g_radarView.origin.x = c.originX;
        g_radarView.origin.y = c.originY;
        Measure_initPpi();
        EXPECT_EQ(PPIMode_setCursorText(c.x, c.y, 1), 1);
        EXPECT_STREQ(ppi()->text, c.text);
        EXPECT_EQ(ppi()->active, 1);
    }
}

TEST_F(MeasureTest, PositionTextIsClearedWithTheRuler) {
    PPIMode_setCursorText(100, 60, 1);
    g_radarView.centreX = 30.0f;
    EXPECT_EQ(PPIMode_setCursorText(5, 5, 0), 1);
    EXPECT_STREQ(ppi()->text, "");
    EXPECT_EQ(ppi()->active, 0);
    EXPECT_FLOAT_EQ(ppi()->x1, 30.0f) << "point 1 back at the PPI centre";
}

TEST_F(MeasureTest, LabelsOffLeaveThePositionTextAlone) {
    PPIMode_setCursorText(100, 60, 1);
    const std::string before = ppi()->text;
    Radar_displayUnits(0);
    EXPECT_EQ(Measure_setCursorText(ppi(), -100, -60), 0);
    EXPECT_EQ(PPIMode_setCursorText(-100, -60, 1), 1);
    EXPECT_EQ(ppi()->text, before);
    Measure_reset(ppi());
    PPIMode_setCursorText(-100, -60, 1);
    EXPECT_EQ(ppi()->active, 0) << "nor shows the ruler";
    Radar_displayUnits(1);
}

// A radar far out makes a text longer than its 60 bytes: it is cut, and
// the field after it is untouched.
TEST_F(MeasureTest, PositionTextKeepsToItsSixtyBytes) {
    g_radarView.origin.x = 1e12f;
    g_radarView.origin.y = -1e12f;
    Measure m{};
    Measure_init(&m);
    m.x1 = 12345.0f;
    EXPECT_EQ(Measure_setCursorText(&m, 0, 0), 1);
    EXPECT_EQ(strlen(m.text), (size_t)kMeasureTextSize - 1);
    EXPECT_EQ(strncmp(m.text, "[999999995904.0, -999999995904.0] ", 34), 0) << m.text;
    EXPECT_FLOAT_EQ(m.x1, 12345.0f);
}

// A left drag on the PPI writes the pointer's position; the left release
// clears it and hides the ruler.
TEST_F(MeasureTest, LeftDragWritesThePositionText) {
    pressAt(pixelOf(-100, -100), 1);
    moveTo(pixelOf(100, 60));
    EXPECT_STREQ(ppi()->text, "[50000.0, 30000.0] N00:16:10.2 - E000:26:57.0");
    EXPECT_EQ(ppi()->active, 1);
    EXPECT_EQ(ppi()->state, kMeasureCursor);
    releaseAt(pixelOf(100, 60), 1);
    EXPECT_STREQ(ppi()->text, "");
    EXPECT_EQ(ppi()->active, 0);
}

// ---- The picture

static bool isRed(const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; }            // 0.9, 0.1, 0.1
static bool isPink(const Rgb& c) { return c.r > 240 && c.g > 100 && c.g < 150 && c.b > 100 && c.b < 150; }
static bool isGrey(const Rgb& c) { return c.r > 215 && c.r < 245 && c.g == c.r && c.b == c.r; }   // 0.9

// 400 x 400 pixels over a view of half-size 400 at 200 km: two units a km.
class MeasureDrawTest : public GlFixture {
protected:
    MeasureDrawTest() {
        width = 400;
        height = 400;
    }
    std::string dir;
    std::vector<unsigned char> rgba;
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        resetEngine(dir, 400, 200.0f);
        Grid_setMode(0);
        Wiper_display(0);
        beginFrame(400, 400);
    }
    void TearDown() override {
        g_runtime.mouseButton = 0;
        Radar_displayUnits(1);
        Log_close();
        GlFixture::TearDown();
    }
    void grab() {
        glFinish();
        rgba.assign((size_t)width * height * 4, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // Colour of window pixel (x, y from the top left) in the last grab.
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgba[((size_t)(height - 1 - y) * width + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    }
    int count(bool (*pred)(const Rgb&), int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }
    int countAll(bool (*pred)(const Rgb&)) const { return count(pred, 0, 0, width - 1, height - 1); }
    // Red pixels within a pixel of the screen point.
    int redNear(float vx, float vy) const {
        const Pixel p = pixelOf(vx, vy);
        return count(isRed, p.x - 1, p.y - 1, p.x + 1, p.y + 1);
    }
    // Red pixels whose centre lies farther than `tol` units from the segment.
    int redOffSegment(float ax, float ay, float bx, float by, float tol) const {
        int n = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if (!isRed(at(x, y))) continue;
                const double px = 2.0 * x + 1 - g_radarView.viewWidth, py = g_radarView.viewHeight - 2.0 * y - 1;
                const double dx = bx - ax, dy = by - ay;
                double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                if (std::hypot(px - (ax + t * dx), py - (ay + t * dy)) > tol) n++;
            }
        }
        return n;
    }
};

// ALPHA 100 km east (200, 0) and BRAVO 100 km north (0, 200), measured by
// a middle drag from one to the other, drawn by the runtime in mode 1.
TEST_F(MeasureDrawTest, PpiRedLineBetweenTwoEchoes) {
    g_runtime.radarMode = 1;
    fileEcho(11, deg(90), 100.0f, "ALPHA");
    fileEcho(22, 0.0f, 100.0f, "BRAVO");
    pressAt(pixelOf(200, 0), 2);
    moveTo(pixelOf(60, 60));
    releaseAt(pixelOf(0, 200), 2);
    ASSERT_EQ(Measure_ppiRuler()->state, kMeasureTwoEchoes);
    PPIMode_updateMeasure();
    Runtime_display();
    grab();
    EXPECT_GT(redNear(100, 100), 0) << "the middle";
    EXPECT_GT(redNear(150, 50), 0);
    EXPECT_GT(redNear(50, 150), 0);
    EXPECT_GT(countAll(isRed), 100);
    EXPECT_EQ(redOffSegment(200, 0, 0, 200, 3.0f), 0) << "nothing but the one line";
    EXPECT_EQ(redNear(100, 0), 0) << "no line from the radar";
    EXPECT_EQ(countAll(isPink) + countAll(isGrey), 0) << "no texts in mode 1";
}

// One echo kept: the line runs from the PPI centre, wherever it is.
TEST_F(MeasureDrawTest, PpiLineFromTheCentreToOneEcho) {
    g_runtime.radarMode = 1;
    fileEcho(11, deg(45), 100.0f, "ALPHA");
    pressAt(pixelOf(-200, -200), 2);
    releaseAt(pixelOf(141, 141), 2);
    ASSERT_EQ(Measure_ppiRuler()->state, kMeasureOneEcho);
    g_radarView.centreX = -100.0f;
    PPIMode_updateMeasure();
    PPIMode_drawMeasure();
    grab();
    const float ex = -100.0f + 200.0f * std::sin(deg(45)), ey = 200.0f * std::cos(deg(45));
    EXPECT_GT(redNear((ex - 100.0f) / 2, ey / 2), 0);
    EXPECT_EQ(redOffSegment(-100, 0, ex, ey, 3.0f), 0);
    EXPECT_GT(countAll(isRed), 100);
}

// In mode 2 the read-out sits at the top left in pink; with labels off the
// line is drawn alone.
TEST_F(MeasureDrawTest, PpiReadoutOnlyWithLabels) {
    fileEcho(11, deg(90), 100.0f, "ALPHA");
    fileEcho(22, 0.0f, 100.0f, "BRAVO");
    pressAt(pixelOf(200, 0), 2);
    releaseAt(pixelOf(0, 200), 2);
    PPIMode_drawMeasure();
    grab();
    EXPECT_GT(count(isPink, 0, 0, 250, 20), 20) << "read-out at (20 - w, h - 30)";
    EXPECT_EQ(countAll(isPink), count(isPink, 0, 0, 250, 20));
    EXPECT_GT(redNear(100, 100), 0);
    beginFrame(400, 400);
    Radar_displayUnits(0);
    PPIMode_drawMeasure();
    grab();
    EXPECT_EQ(countAll(isPink) + countAll(isGrey), 0);
    EXPECT_GT(redNear(100, 100), 0);
}

// While the left button drags on the PPI the pointer's position is shown
// in grey on the second line; the release takes it away.
TEST_F(MeasureDrawTest, PositionTextWhileLeftDragging) {
    pressAt(pixelOf(-100, -100), 1);
    moveTo(pixelOf(200, 60));
    EXPECT_STREQ(Measure_ppiRuler()->text, "[100000.0, 30000.0] N00:16:10.2 - E000:53:53.9");
    PPIMode_drawMeasure();
    grab();
    EXPECT_GT(count(isGrey, 0, 20, 399, 40), 40) << "text at (20 - w, h - 60)";
    EXPECT_EQ(countAll(isGrey), count(isGrey, 0, 20, 399, 40));
    EXPECT_EQ(count(isGrey, 0, 20, 8, 40), 0) << "starts 10 pixels in";
    EXPECT_EQ(countAll(isPink), 0) << "no read-out: point 1 is at the radar";
    releaseAt(pixelOf(200, 60), 1);
    beginFrame(400, 400);
    PPIMode_drawMeasure();
    grab();
    EXPECT_EQ(countAll([](const Rgb& c) { return c.r + c.g + c.b > 0; }), 0) << "hidden after the release";
}

// Mode 4: ALPHA at 90 degrees and 100 km is (190, 0), BRAVO at -90 and
// 150 km is (-190, 190); the read-out goes to (60 - w, h - 150).
TEST_F(MeasureDrawTest, BScopeRedLineBetweenTwoEchoes) {
    g_runtime.radarMode = 4;
    BMode_rebuild();
    fileEcho(11, deg(90), 100.0f, "ALPHA");
    fileEcho(22, deg(-90), 150.0f, "BRAVO");
    pressAt(pixelOf(190, 0), 2);
    moveTo(pixelOf(0, 50));
    releaseAt(pixelOf(-190, 190), 2);
    ASSERT_EQ(BMode_measure()->state, kMeasureTwoEchoes);
    BMode_updateMeasure();
    Runtime_display();
    grab();
    EXPECT_GT(redNear(0, 95), 0) << "the middle";
    EXPECT_GT(redNear(95, 47.5f), 0);
    EXPECT_GT(redNear(-95, 142.5f), 0);
    EXPECT_EQ(redOffSegment(190, 0, -190, 190, 3.0f), 0) << "nothing but the one line";
    EXPECT_GT(count(isPink, 20, 60, 399, 80), 20) << "read-out";
    EXPECT_EQ(countAll(isPink), count(isPink, 20, 60, 399, 80));
}
