// scope_test.cpp -- the whole engine in one process: Runtime_init on a real
// window, frames paced on a fake clock, the picture read back.
#include "gl_fixture.h"

#include "engine_fixture.h"
#include "radar.h"
#include "runtime.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

class ScopeTest : public GlFixture {
protected:
    ScopeTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_startRuntime(dir, 200, nullptr);
    }
    void TearDown() override {
        EngineFixture_stopRuntime();
        GlFixture::TearDown();
    }
    // Screen point at `frac` of the ring radius along bearing `a` (rad,
    // clockwise from north).
    Rgb along(double a, double frac) {
        const double r = frac * g_radarView.radius;
        return pixelAtView((float)(g_radarView.centreX + r * sin(a)), (float)(g_radarView.centreY + r * cos(a)));
    }
    std::string dir;
};

static bool isBeam(const Rgb& c) { return c.g > 60 && c.g > c.r && c.g > c.b; }

class BeamTest : public ScopeTest {
protected:
    // Beam-coloured samples along a bearing, 0.2 .. 0.9 of the ring radius:
    // the beam lights nearly all; lit rings only where they cross.
    int litAlong(double a) {
        int n = 0;
        for (int i = 0; i < 20; i++) n += isBeam(along(a, 0.2 + 0.7 * i / 19.0)) ? 1 : 0;
        return n;
    }
};

// Two pictures a sixth of a second apart. The beam starts north (the
// middle of the full circle) and turns 2 degrees a frame at 10 rpm and
// 30 Hz. North itself is avoided: the sweep has lit the north radial there.
TEST_F(BeamTest, TurnsAtTenRpm) {
    const double deg = M_PI / 180;
    EngineFixture_frame();   // the first pass only sets the rate: the beam has not moved
    EXPECT_NEAR(Wiper_getAngle(), 0.0, 1e-6);
    for (int i = 0; i < 5; i++) EngineFixture_frame();
    EXPECT_NEAR(Wiper_getAngle(), 10 * deg, 1e-4);
    Runtime_display();
    EXPECT_GE(litAlong(10 * deg), 14) << "the beam is drawn along its bearing";
    EXPECT_LE(litAlong(20 * deg), 8) << "and nowhere else";
    EXPECT_LE(litAlong(-10 * deg), 8);

    for (int i = 0; i < 5; i++) EngineFixture_frame();
    EXPECT_NEAR(Wiper_getAngle(), 20 * deg, 1e-4);
    Runtime_display();
    EXPECT_GE(litAlong(20 * deg), 14) << "a sixth of a second later, 10 degrees on";
    EXPECT_LE(litAlong(10 * deg), 8) << "the old bearing is dark";
    EXPECT_LE(litAlong(30 * deg), 8);
}

TEST_F(ScopeTest, InformationLineShowsTheWantedRate) {
    Runtime_showInfos(1);
    EngineFixture_frame();
    EXPECT_NE(std::string(Runtime_infoLine()).find("want(30)hz"), std::string::npos) << Runtime_infoLine();
    EXPECT_NE(std::string(Runtime_infoLine()).find("get(30)hz"), std::string::npos) << Runtime_infoLine();
}

// A turn counted over next to no simulated time measures an infinite rpm;
// the line shows 0 for it, and keeps its exact form.
TEST_F(ScopeTest, InformationLineShowsZeroForAFigureThatIsNotFinite) {
    Runtime_showInfos(1);
    EngineFixture_frame();
    g_runtime.simTime = 0.0;
    Wiper_countTurn();
    g_runtime.simTime = 1e-300;
    Wiper_countTurn();
    ASSERT_TRUE(std::isinf(Wiper_rpm()));
    Runtime_display();
    EXPECT_STREQ(Runtime_infoLine(), "00:00:00 : want(30)hz | get(30)hz | cycles(1) | rpm(0)");
}

// ---- The runtime's set-up per mode, its reset and its frame order

#include "armode.h"
#include "bmode.h"
#include "dbank.h"
#include "ppimode.h"
#include "grids.h"
#include "rings.h"

#include <algorithm>
#include <vector>

struct ModeSetupCase {
    const char* name;
    std::vector<int> modes;   // set in this order, from all words off
    int ppi, ar, bscope;      // the active words afterwards
};
static const ModeSetupCase kModeSetups[] = {
    {"mode 1 switches nothing on", {1}, 0, 0, 0},
    {"mode 2: the PPI", {2}, 1, 0, 0},
    {"mode 3: the A/R display", {3}, 0, 1, 0},
    {"mode 4: the B-scope", {4}, 0, 0, 1},
    {"an unknown mode: nothing", {7}, 0, 0, 0},
    {"a switch never clears the mode left", {2, 3, 4, 1}, 1, 1, 1},
    {"B-scope then PPI", {4, 2}, 1, 0, 1},
};

TEST_F(ScopeTest, SetRadarModeSwitchesOnOnlyTheModesOwnDisplay) {
    for (const ModeSetupCase& c : kModeSetups) {
        SCOPED_TRACE(c.name);
        PPIMode_setActive(0);
        ARMode_setActive(0);
        BMode_setActive(0);
        for (int m : c.modes) Runtime_setRadarMode(m);
        EXPECT_EQ(g_runtime.radarMode, c.modes.back());
        EXPECT_EQ(PPIMode_isActive(), c.ppi);
        EXPECT_EQ(ARMode_isActive(), c.ar);
        EXPECT_EQ(BMode_isActive(), c.bscope);
    }
    Runtime_setRadarMode(2);
}

struct WindowCase { int w, h; };
static const WindowCase kWindows[] = {{500, 500}, {800, 600}, {300, 700}, {200, 200}};

// After the start a new window size rebuilds the geometry at once: the
// view and the range rings follow it, the beam and the radial lines keep to
// the bearing ring.
TEST_F(ScopeTest, WindowSizeAfterTheStartRecomputesTheGeometry) {
    const double ringsPerHeight = CGrid_outerRadius() / g_radarView.viewHeight;
    ASSERT_GT(ringsPerHeight, 0.0);
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Runtime_setWindowSize(c.w, c.h);
        EXPECT_EQ(g_runtime.initState, 1);
        EXPECT_EQ(g_radarView.viewWidth, c.w);
        EXPECT_EQ(g_radarView.viewHeight, c.h);
        EXPECT_EQ(g_radarView.radius, c.h);
        EXPECT_NEAR(CGrid_outerRadius(), ringsPerHeight * c.h, 1.0) << "the range rings follow at once";
        ASSERT_TRUE(CRing_isOn());
        EXPECT_NEAR(Wiper_length(), CRing_radius(), 1e-3) << "the beam reaches the ring";
        EXPECT_NEAR(Radial_length(), 2.0 * CRing_radius(), 1e-3);
    }
    Runtime_setWindowSize(200, 200);
}

// A reset empties every display and the bank, and changes no setting.
TEST_F(ScopeTest, ResetEmptiesTheDisplaysAndTheBankAndKeepsTheSettings) {
    ASSERT_NE(EngineFixture_fileEcho(EngineFixture_echoRecord(5, 0.5f, 20)), nullptr);
    ASSERT_NE(EngineFixture_fileXEcho(0.5f, 20), nullptr);
    ASSERT_NE(PPIMode_addEcho(0.5f, 20, 5, 1, 1, 1, 1, 1), 0);
    ASSERT_NE(BMode_addEcho(0.5f, 20, 5, 1, 1, 1, 1, 1), 0);
    ARMode_addSample(20, 1.0f, 1.0f);
    Runtime_setContrast(1.5f);
    Runtime_setRadarMode(4);
    Runtime_reset();
    int ppi = 0, b = 0, ar = 0, echoes = 0, xEchoes = 0;
    for (int d = 0; d < 360; d++) {
        for (int i = 0; i < PPIMode_cell(d)->count; i++) ppi += PPIMode_cell(d)->blobs[i].kind != 0;
        for (int i = 0; i < BMode_cell(d)->count; i++) b += BMode_cell(d)->blobs[i].intensity > 0;
    }
    for (int i = 0; i < ARMode_rangeCellCount(); i++) ar += ARMode_rangeCell(i)->amplitude > 0;
    for (int i = 0; i < kEchoBins; i++) echoes += DBank_echoBin(i)->count;
    for (int i = 0; i < kXEchoBins; i++) xEchoes += DBank_xEchoBin(i)->count;
    EXPECT_EQ(ppi, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ar, 0);
    EXPECT_EQ(echoes, 0);
    EXPECT_EQ(xEchoes, 0);
    EXPECT_EQ(g_runtime.radarMode, 4);
    EXPECT_FLOAT_EQ(g_runtime.contrast, 1.5f);
    Runtime_setRadarMode(2);
}

// What each mode's update runs, and in which order, seen through the hooks:
// which displays offer the echo under the sweep, how often per frame (mode
// 1 scans twice), and whether the decay runs before the scan (a blob added
// by the hook keeps its full intensity through the frame) or after it.
struct FrameOrderCase {
    int mode;
    int ppiOffers;          // offers of the one echo by the PPI over the frames
    bool bOffered, arOffered;
    float addedIntensity;   // of the blob the hook added, at the end of its frame; < 0: none
};
static const FrameOrderCase kFrameOrders[] = {
    {1, 2, false, false, 1.0f},          // two passes, no decay in mode 1
    {2, 1, false, false, 1.0f},          // decay first, then the scan
    {3, 0, false, true, -1.0f},
    {4, 0, true, false, 1.0f - 0.01f},   // the scan first, then the decay
};

struct FrameOrderLog {
    int ppiOffers, bOffers, arOffers;
    int mode;
};
static FrameOrderLog s_order;

static int offeredByPpi(float azimuth, EchoEntry* e) {
    s_order.ppiOffers++;
    PPIMode_addEcho(azimuth, e->range, 5, 1, 1.0f, 1, 1, 1);
    return 0;
}
static int offeredByB(float azimuth, EchoEntry* e) {
    s_order.bOffers++;
    BMode_addEcho(azimuth, e->range, 5, 1, 1.0f, 1, 1, 1);
    return 0;
}
static void offeredByAr(float, ArHit*) { s_order.arOffers++; }

static float addedBlobIntensity(int mode) {
    float best = -1.0f;
    for (int d = 0; d < 360; d++) {
        if (mode == 4) {
            for (int i = 0; i < BMode_cell(d)->count; i++) best = std::max(best, BMode_cell(d)->blobs[i].intensity);
        } else {
            const PpiCell* cell = PPIMode_cell(d);
            for (int i = 0; i < cell->count; i++)
                if (cell->blobs[i].kind != 0) best = std::max(best, cell->blobs[i].intensity);
        }
    }
    return best;
}

TEST_F(ScopeTest, EachModesUpdateRunsItsStepsInOrder) {
    for (const FrameOrderCase& c : kFrameOrders) {
        SCOPED_TRACE(c.mode);
        Runtime_reset();
        Runtime_setRadarMode(c.mode);
        PPIMode_setDecay(0.01f);
        BMode_setDecay(0.01f);
        PPIMode_setEchoHook(offeredByPpi);
        BMode_setEchoHook(offeredByB);
        ARMode_setEchoHook(offeredByAr);
        s_order = FrameOrderLog{};
        // An echo just ahead of the beam: the next frames' sweep crosses it.
        const float az = Wiper_getAngle() + 0.01f;
        ASSERT_NE(EngineFixture_fileEcho(EngineFixture_echoRecord(9, az, 20)), nullptr);
        float intensity = -1.0f;
        for (int f = 0; f < 4; f++) {
            const int before = s_order.ppiOffers + s_order.bOffers;
            EngineFixture_frame();
            if (s_order.ppiOffers + s_order.bOffers > before && intensity < 0) intensity = addedBlobIntensity(c.mode);
        }
        EXPECT_EQ(s_order.ppiOffers, c.ppiOffers);
        EXPECT_EQ(s_order.bOffers > 0, c.bOffered);
        EXPECT_EQ(s_order.arOffers > 0, c.arOffered);
        if (c.addedIntensity >= 0) EXPECT_NEAR(intensity, c.addedIntensity, 1e-4);
        else EXPECT_LT(intensity, 0.0f);
    }
    PPIMode_setEchoHook(nullptr);
    BMode_setEchoHook(nullptr);
    ARMode_setEchoHook(nullptr);
    Runtime_setRadarMode(2);
}

// The display's order: the information line, the pre-display hook, the
// mode's drawing, the post-display hook. The pre hook paints the whole view
// red, so the information line under it never shows while the mode's own
// drawing does; the post hook's blue square stays on top of everything.
static void paintRed() {
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(-5000, -5000);
    glVertex2f(5000, -5000);
    glVertex2f(5000, 5000);
    glVertex2f(-5000, 5000);
    glEnd();
}
static void paintBlueSquare() {
    glColor3f(0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-20, -20);
    glVertex2f(20, -20);
    glVertex2f(20, 20);
    glVertex2f(-20, 20);
    glEnd();
}

TEST_F(ScopeTest, EachModesDisplayRunsBetweenThePreAndPostHooks) {
    const int modes[] = {1, 2, 3, 4};
    Runtime_showInfos(1);
    Runtime_setPreDisplayHook(paintRed);
    Runtime_setPostDisplayHook(paintBlueSquare);
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        Runtime_setRadarMode(mode);
        for (int i = 0; i < 3; i++) EngineFixture_frame();
        Runtime_display();
        auto notRedOrBlue = [](const Rgb& c) { return !(c.r > 200 && c.g < 40 && c.b < 40) && !(c.b > 200 && c.r < 40); };
        if (mode == 1) {
            // Mode 1 draws nothing of its own here: the bottom left corner
            // shows the information line only without the pre hook.
            EXPECT_EQ(EngineFixture_countIn(200, 200, 0, 185, 120, 199, notRedOrBlue), 0)
                << "the information line shows through the pre hook";
            Runtime_setPreDisplayHook(nullptr);
            Runtime_display();
            EXPECT_GT(EngineFixture_countIn(200, 200, 0, 185, 120, 199, notRedOrBlue), 20) << "no information line";
            Runtime_setPreDisplayHook(paintRed);
            Runtime_display();
        }
        const Rgb middle = pixelAtView(0, 0);
        EXPECT_GT(middle.b, 200) << "the post hook is not on top";
        if (mode != 1) {
            EXPECT_GT(EngineFixture_countIn(200, 200, 0, 0, 199, 199, notRedOrBlue), 20)
                << "the mode drew nothing over the pre hook";
        }
    }
    Runtime_setPreDisplayHook(nullptr);
    Runtime_setPostDisplayHook(nullptr);
    Runtime_showInfos(0);
    Runtime_setRadarMode(2);
}
