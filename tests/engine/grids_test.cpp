// grids_test.cpp -- the range rings (build, labels, sweep lighting and
// decay, the bearing-ring edge, rebuilds with fewer rings) and the B-scope
// grid (range and azimuth lines and their bounds), on screen where it counts.
#include "grids.h"

#include "commands.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "num.h"
#include "radar.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

static const float kPiF = 3.1415927f;
static const double kTenRpm = 10.0 * 6.0 * M_PI / 180.0;

// The default view: 1000 units, range 200, scale 300, radar in the middle,
// no bearing ring, 20 rings of a 40-ring table, 10 rpm at 30 Hz.
static void resetView() {
    EngineFixture_setView(1000, 300.0f);
    g_runtime.wantedPeriod = 1.0 / 30.0;
    g_runtime.rotationOffset = 0.0f;
    g_runtime.gridContrast = 1.0f;
    g_runtime.smoothLines = 0;
    Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
    if (CRing_isOn()) CRing_set(0);
    if (ARing_isOn()) ARing_set(0);
    Wiper_configure(-kPiF, kPiF, 1);
    Wiper_init();
    Wiper_setRate(kTenRpm);
    CGrid_init(40);
    CGrid_configure(20, 2);
    CGrid_setLabelBearings(4);
}

class CGridTest : public ::testing::Test {
protected:
    void SetUp() override { resetView(); }
};

// ---- Build

TEST_F(CGridTest, DefaultViewBuildsRingsEverySixteenKilometres) {
    // Ring step: floor(1.1 x 300 / 20) = 16 km; rings while d - 1 <= 330.
    EXPECT_EQ(CGrid_usedPoints(), 21);
    EXPECT_FLOAT_EQ(CGrid_outerRadius(), 1100.0f);
    const CGridPoint* north = CGrid_point(0, 1);
    ASSERT_NE(north, nullptr);
    EXPECT_FLOAT_EQ(north->distance, 16.02f);
    EXPECT_FLOAT_EQ(north->x, 0.0f);
    EXPECT_FLOAT_EQ(north->y, 53.0f) << "16.02 km x 1000/300, truncated";
    EXPECT_FLOAT_EQ(north->brightness, 0.25f);
    EXPECT_EQ(north->visible, 1);
    const CGridPoint* east = CGrid_point(45, 3);
    EXPECT_FLOAT_EQ(east->x, 160.0f);
    EXPECT_FLOAT_EQ(east->y, 0.0f);
    EXPECT_FLOAT_EQ(CGrid_point(0, 20)->distance, 320.02f);
}

TEST_F(CGridTest, PointsAreRelativeToTheRadarAndTheLimitGrows) {
    g_radarView.centreY = -400.0f;
    EXPECT_FLOAT_EQ(CGrid_outerLimit(), 420.0f) << "300 km plus 400 units at 10/3 units a km";
    CGrid_build();
    const CGridPoint* p = CGrid_point(0, 1);
    EXPECT_EQ(std::floor(1.1 * 420 / 20), 23.0);
    EXPECT_FLOAT_EQ(p->distance, 23.02f);
    EXPECT_FLOAT_EQ(p->y, 76.0f) << "relative to the PPI centre";
}

struct LabelTextCase {
    const char* name;
    int nbRings;
    int ring;
    const char* text;
};

static const LabelTextCase kLabelTexts[] = {
    {"ring 0 shows a tenth", 20, 0, "0.0"},
    {"below 10 km a tenth", 40, 1, "8.0"},
    {"from 10 km the whole distance", 40, 2, "16"},
    {"50.02 km reads 50", 13, 2, "50"},
    {"48.02 km reads 48", 20, 3, "48"},
};

TEST_F(CGridTest, LabelTexts) {
    for (const LabelTextCase& c : kLabelTexts) {
        SCOPED_TRACE(c.name);
        CGrid_setNbRings(c.nbRings);
        const CGridLabel* l = CGrid_label(0, c.ring);
        ASSERT_NE(l, nullptr);
        EXPECT_STREQ(l->text, c.text);
    }
}

TEST_F(CGridTest, LabelBearingsAreClampedAndSpreadRoundTheCircle) {
    const float expected[] = {0.0f, (float)(M_PI / 2), (float)M_PI, (float)(-M_PI / 2)};
    for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(CGrid_labelAngle(j), expected[j]) << "bearing " << j;
    EXPECT_EQ(CGrid_label(3, 1)->x, -53);
    CGrid_setLabelBearings(9);
    EXPECT_EQ(CGrid_labelBearings(), 5);
    CGrid_setLabelBearings(0);
    EXPECT_EQ(CGrid_labelBearings(), 1);
    CGrid_setLabelBearings(-4);
    EXPECT_EQ(CGrid_labelBearings(), 1);
}

TEST_F(CGridTest, RingCountOfZeroOrLessBuildsNothing) {
    for (int n : {0, -3}) {
        CGrid_setNbRings(n);
        EXPECT_EQ(CGrid_usedPoints(), 0) << n;
        CGrid_sweep(0.0f);
        CGrid_lightRow(0);
        CGrid_decay();
        EXPECT_FLOAT_EQ(CGrid_outerRadius(), 1100.0f) << "the outer radius still follows the view";
    }
}

TEST_F(CGridTest, TheCapacityBoundsEveryRingLoop) {
    g_radarView.scale = 25.0f;    // step 1 km: 29 rings wanted
    CGrid_init(10);
    CGrid_configure(20, 2);
    EXPECT_EQ(CGrid_usedPoints(), 10);
    EXPECT_EQ(CGrid_point(0, 10), nullptr);
    EXPECT_EQ(CGrid_label(0, 10), nullptr);
    CGrid_sweep(0.1f);
    CGrid_sweep(3.0f);
    CGrid_decay();
}

// The tables of a module that never ran CGrid_init are absent: every call
// must leave them alone.
TEST_F(CGridTest, EverythingIsHarmlessWithoutTables) {
    CGrid_init(0);
    CGrid_build();
    CGrid_setNbRings(5);
    CGrid_sweep(1.0f);
    CGrid_lightRow(3);
    CGrid_decay();
    EXPECT_EQ(CGrid_usedPoints(), 0);
    EXPECT_EQ(CGrid_point(0, 0), nullptr);
}

// A larger scale than before gives fewer rings (the step is no longer 1 km):
// the rings of the old view must not stay behind.
TEST_F(CGridTest, ZoomingOutLeavesNoStaleRings) {
    g_radarView.scale = 27.0f;
    CGrid_build();
    ASSERT_EQ(CGrid_usedPoints(), 31);
    g_radarView.scale = 300.0f;
    CGrid_build();
    EXPECT_EQ(CGrid_usedPoints(), 21);
}

// At 3 km the build steps 1 km (5 rings) while the lighting steps 0.15 km
// (20 rings): the lighting must not add rings the build did not make.
TEST_F(CGridTest, LightingNeverAddsRings) {
    g_radarView.scale = 3.0f;
    CGrid_build();
    ASSERT_EQ(CGrid_usedPoints(), 5);
    for (int angle = -3; angle <= 3; angle++) CGrid_sweep((float)angle);
    EXPECT_EQ(CGrid_usedPoints(), 5);
}

TEST_F(CGridTest, TheActiveBearingRingHidesWhatLiesOutside) {
    CRing_set(1);   // circle of 950 units about the middle
    ASSERT_TRUE(CRing_isOn());
    EXPECT_EQ(CGrid_point(0, 17)->visible, 1) << "272 km: 906 units";
    EXPECT_EQ(CGrid_point(0, 18)->visible, 0) << "288 km: 960 units";
    EXPECT_EQ(CGrid_label(1, 18)->visible, 0);
    CRing_set(0);
    EXPECT_EQ(CGrid_point(0, 18)->visible, 1);
}

// ---- Sweep and decay

// Row of an angle: 181 rows over the full turn.
static float angleOfRow(int row) { return (float)Num_wrapPi((row + 0.5) * 2.0 * M_PI / 181.0); }

struct SweepCase {
    const char* name;
    int from, to;                 // rows swept in two frames; from -1: one frame
    std::vector<int> lit;
    std::vector<int> dark;
};

static const SweepCase kSweeps[] = {
    {"one row", -1, 40, {40}, {39, 41}},
    {"skipped rows between", 10, 14, {10, 11, 12, 13, 14}, {9, 15}},
    {"across north clockwise", 179, 2, {179, 180, 0, 1, 2}, {178, 3}},
    {"across north counter-clockwise", 2, 179, {2, 1, 0, 180, 179}, {3, 178}},
    {"backwards inside", 50, 47, {50, 49, 48, 47}, {46, 51}},
};

TEST_F(CGridTest, SweepLightsTheRowUnderTheBeamAndTheRowsItSkipped) {
    for (const SweepCase& c : kSweeps) {
        SCOPED_TRACE(c.name);
        resetView();
        g_runtime.gridContrast = 2.0f;
        if (c.from >= 0) CGrid_sweep(angleOfRow(c.from));
        CGrid_sweep(angleOfRow(c.to));
        EXPECT_EQ(CGrid_lastRow(), c.to);
        for (int r : c.lit) EXPECT_FLOAT_EQ(CGrid_point(r, 3)->brightness, 2.0f) << "row " << r;
        for (int r : c.dark) EXPECT_FLOAT_EQ(CGrid_point(r, 3)->brightness, 0.25f) << "row " << r;
    }
}

TEST_F(CGridTest, LightingStopsAtTheOuterLimit) {
    g_runtime.gridContrast = 2.0f;
    CGrid_sweep(0.0f);
    // Lit rings: 0.025 + 15 i <= 300 km.
    EXPECT_FLOAT_EQ(CGrid_point(0, 19)->brightness, 2.0f);
    EXPECT_FLOAT_EQ(CGrid_point(0, 20)->brightness, 0.25f);
}

TEST_F(CGridTest, AWrapOfTheSweepForgetsTheLastRow) {
    g_runtime.gridContrast = 2.0f;
    CGrid_sweep(angleOfRow(170));
    Wiper_setPosition(3.14f);
    ASSERT_EQ(Wiper_step(), 1);
    EXPECT_EQ(CGrid_lastRow(), -1);
    CGrid_sweep(angleOfRow(20));
    for (int r : {175, 180, 0, 5})
        EXPECT_FLOAT_EQ(CGrid_point(r, 3)->brightness, 0.25f) << "row " << r << " was not swept";
}

struct LabelLightCase {
    const char* name;
    float angle;
    int   lit;   // label direction lit, -1 none
};

static const LabelLightCase kLabelLights[] = {
    {"north", 0.01f, 0},
    {"east", (float)(M_PI / 2) - 0.02f, 1},
    {"south from the east side", 3.13f, 2},
    {"south from the west side", -3.13f, 2},
    {"west", (float)(-M_PI / 2) + 0.03f, 3},
    {"between bearings", 0.5f, -1},
    {"just beyond one frame's step", 0.036f, -1},
};

TEST_F(CGridTest, LabelsLightWithinOneFrameStepOfTheirBearing) {
    for (const LabelLightCase& c : kLabelLights) {
        SCOPED_TRACE(c.name);
        resetView();
        g_runtime.gridContrast = 1.5f;
        CGrid_sweep(c.angle);
        for (int j = 0; j < 4; j++)
            EXPECT_FLOAT_EQ(CGrid_labelBrightness(j), j == c.lit ? 1.5f : 0.0f) << "direction " << j;
    }
}

TEST_F(CGridTest, DecayFadesOnlyInTheSweptMode) {
    CGrid_setDecay(0.1f);
    CGrid_setDecay(NAN);
    g_runtime.gridContrast = 1.0f;
    CGrid_sweep(0.0f);
    CGrid_decay();
    EXPECT_FLOAT_EQ(CGrid_point(0, 3)->brightness, 0.9f);
    EXPECT_FLOAT_EQ(CGrid_point(90, 3)->brightness, 0.15f);
    EXPECT_FLOAT_EQ(CGrid_labelBrightness(0), 0.9f);
    EXPECT_FLOAT_EQ(CGrid_labelBrightness(1), 0.0f) << "a dark direction stays dark";
    CGrid_setMode(1);
    CGrid_decay();
    EXPECT_FLOAT_EQ(CGrid_point(0, 3)->brightness, 0.9f) << "steady mode keeps the brightness";
    CGrid_setMode(-1);
    EXPECT_EQ(CGrid_mode(), 1) << "a negative mode changes nothing";
}

TEST_F(CGridTest, ModeOffNeitherLightsNorDecays) {
    CGrid_setMode(0);
    CGrid_sweep(0.0f);
    EXPECT_FLOAT_EQ(CGrid_point(0, 3)->brightness, 0.25f);
    EXPECT_EQ(CGrid_lastRow(), -1);
    CGrid_sweep(NAN);
    CGrid_sweep(INFINITY);
}


// ---- Commands

TEST_F(CGridTest, GridCommandsReachBothGrids) {
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    Grid_init();
    ASSERT_EQ(send_Grid_setMode(0), 1);
    ASSERT_EQ(send_CGrid_setNbRings(10), 1);
    ASSERT_EQ(send_CGrid_setDecay(0.2f), 1);
    RControl_process();
    EXPECT_EQ(CGrid_mode(), 0);
    EXPECT_EQ(Grid_mode(), 0);
    EXPECT_EQ(CGrid_usedPoints(), 11) << "10 rings of 33 km within 330 km";
    ASSERT_EQ(send_Grid_setMode(2), 1);
    RControl_process();
    EXPECT_EQ(CGrid_mode(), 2);
    EXPECT_EQ(Grid_mode(), 2);
    CGrid_decay();
    EXPECT_FLOAT_EQ(CGrid_point(0, 1)->brightness, 0.05f);
}
// ---- Drawing

class CGridDrawTest : public GlFixture {
protected:
    CGridDrawTest() { width = height = 1000; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        resetView();
        beginFrame(1000, 1000);
    }
    // Pixels near window (x, y) brighter than `minGreen` in green.
    int brightNear(int x, int y, int r, int minGreen) {
        return EngineFixture_countNear(width, height, x, y, r, [minGreen](const Rgb& p) { return p.g >= minGreen; });
    }
    int litNear(int x, int y, int r) { return litPixels(x - r, y - r, x + r, y + r); }
};

struct PlacedText {
    float x, y;
    const char* text;
};

static void drawTexts(const std::vector<PlacedText>& texts) {
    glColor3f(0.29f, 0.59f, 0.35f);
    for (const PlacedText& t : texts) Radar_drawText(t.x, t.y, 0.2f, t.text);
}

static int windowX(float vx) { return (int)((vx + 1000.0f) / 2.0f); }
static int windowY(float vy) { return (int)((1000.0f - vy) / 2.0f); }

// Ring 3 lies at 48.02 km = 160 units; the rows swept (0..10 degrees and
// so on) are bright, the others dim at 0.25 of the base colour.
TEST_F(CGridDrawTest, RingsLieAtTheirRadiusAndSweptSegmentsAreBright) {
    CGrid_sweep(0.0f);
    CGrid_sweep(angleOfRow(10));
    CGrid_draw();
    const double a = 10.0 * M_PI / 180.0;
    const int bx = windowX((float)(160 * sin(a))), by = windowY((float)(160 * cos(a)));
    EXPECT_GT(brightNear(bx, by, 2, 140), 0) << "lit segment in the base colour";
    EXPECT_EQ(litNear(windowX(133), windowY(0), 3), 0) << "nothing between rings 2 and 3";
    const int ex = windowX(160), ey = windowY(0);
    EXPECT_GT(litNear(ex, ey, 2), 0) << "the east side of the ring is drawn";
    EXPECT_EQ(brightNear(ex, ey, 2, 60), 0) << "but dim";
}

TEST_F(CGridDrawTest, RingsOfAnOlderLargerViewAreNotDrawn) {
    g_radarView.scale = 27.0f;
    CGrid_build();
    g_radarView.scale = 300.0f;
    CGrid_build();
    CGrid_draw();
    // Ring 25 of the old view lay at 25.02 km x 1000/27 = 926 units.
    EXPECT_EQ(litNear(windowX(0), windowY(926), 2), 0);
}

TEST_F(CGridDrawTest, NothingIsDrawnWhileOffOrWhileTheCentreIsDragged) {
    CGrid_setMode(0);
    CGrid_draw();
    EXPECT_EQ(litPixels(0, 0, 999, 999), 0);
    CGrid_setMode(2);
    CRing_set(1);
    g_runtime.mouseButton = 1;
    ASSERT_EQ(Wiper_dragCentre(500, 500), 1);
    CGrid_draw();
    EXPECT_EQ(litPixels(0, 0, 999, 999), 0);
    Wiper_endDrag(500, 500);
    g_runtime.mouseButton = 0;
    CGrid_draw();
    EXPECT_GT(litPixels(0, 0, 999, 999), 0);
    CRing_set(0);
}

// Thirteen rings step 25 km; ring 12 (300.02 km) is the last drawn, so every
// second ring carries a label: 25, 75, 125, ... and not 50, 100, ...
TEST_F(CGridDrawTest, LabelsSkipRingsWhenThereAreMany) {
    CGrid_setNbRings(13);
    g_runtime.gridContrast = 3.0f;
    CGrid_sweep(0.0f);
    g_runtime.gridContrast = 1.0f;
    CGrid_draw();
    for (int i = 1; i <= 6; i++) {
        const float y = (float)((0.02 + 25.0 * i) * 1000.0 / 300.0);
        const int n = brightNear(windowX(0) + 12, windowY(y) - 6, 4, 200);
        if (i % 2 == 1) EXPECT_GT(n, 0) << "ring " << i << " is labelled";
        else EXPECT_EQ(n, 0) << "ring " << i << " is not labelled";
    }
    EXPECT_EQ(brightNear(windowX(160), windowY(0) - 5, 6, 200), 0) << "the east label is dark";
}

// The north labels of rings 1, 3 and 5 read back exactly: "25", "75" and
// "125" (their distances, 25.02 km and so on), at 10/3 units a km.
TEST_F(CGridDrawTest, RingLabelsReadTheirDistances) {
    const int x0 = windowX(-20), y0 = windowY(470), x1 = windowX(120), y1 = windowY(40);
    auto draw = [](int labels) {
        CGrid_showLabels(labels);
        CGrid_draw();
    };
    CGrid_setNbRings(13);
    g_runtime.gridContrast = 3.0f;
    CGrid_sweep(0.0f);
    g_runtime.gridContrast = 1.0f;
    draw(1);
    const std::vector<bool> full = EngineFixture_litMask(height, x0, y0, x1, y1);
    beginFrame(1000, 1000);
    draw(0);
    const std::vector<bool> bare = EngineFixture_litMask(height, x0, y0, x1, y1);
    beginFrame(1000, 1000);
    drawTexts({{0, 83, "25"}, {0, 250, "75"}, {0, 416, "125"}});
    const std::vector<bool> alone = EngineFixture_litMask(height, x0, y0, x1, y1);
    ASSERT_GT(EngineFixture_countLit(alone), 60);
    EXPECT_EQ(EngineFixture_textMismatches(full, bare, alone), 0);
}

TEST_F(CGridDrawTest, LabelsFollowTheirSwitch) {
    CGrid_setNbRings(13);
    g_runtime.gridContrast = 3.0f;
    CGrid_sweep(0.0f);
    CGrid_showLabels(0);
    g_runtime.gridContrast = 1.0f;
    CGrid_draw();
    const float y = (float)(25.02 * 1000.0 / 300.0);
    EXPECT_EQ(brightNear(windowX(0) + 12, windowY(y) - 6, 4, 200), 0);
}

// ---- B-scope grid

class GridDrawTest : public GlFixture {
protected:
    GridDrawTest() { width = height = 1000; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        resetView();
        Grid_init();
        beginFrame(1000, 1000);
    }
    // Runs of lit pixels down one window column, with the colour of each.
    std::vector<Rgb> linesDownColumn(int x) {
        std::vector<Rgb> runs;
        bool inRun = false;
        for (int y = 0; y < height; y++) {
            const Rgb p = pixel(x, y);
            const bool lit = p.r || p.g || p.b;
            if (lit && !inRun) runs.push_back(p);
            inRun = lit;
        }
        return runs;
    }
};

static const Rgb kFull = {74, 150, 89};
static const Rgb kHalf = {37, 75, 45};

struct RangeLinesCase {
    const char* name;
    float step, labelStep;
    int   lines;
    float stepAfter;
    int   labelEvery;   // every n-th line from the bottom is a label line
};

static const RangeLinesCase kRangeLines[] = {
    {"30 lines are too many: steps become 30 / 60", 10.0f, 50.0f, 11, 30.0f, 2},
    {"the steps of Radar_setRanges(200, 300)", 20.0f, 40.0f, 16, 20.0f, 2},
    {"a step of 0 is replaced", 0.0f, 0.0f, 11, 30.0f, 2},
    {"a negative step is replaced", -5.0f, 10.0f, 11, 30.0f, 2},
    {"labels every line", 25.0f, 25.0f, 13, 25.0f, 1},
};

TEST_F(GridDrawTest, RangeLinesAndTheirLabelLines) {
    for (const RangeLinesCase& c : kRangeLines) {
        SCOPED_TRACE(c.name);
        beginFrame(1000, 1000);
        Grid_setRangeSteps(c.step, c.labelStep);
        Grid_setAzimuthSteps(90.0f, 180.0f);   // five azimuth lines, none near the column
        Grid_draw();
        EXPECT_FLOAT_EQ(Grid_rangeStep(), c.stepAfter);
        const std::vector<Rgb> runs = linesDownColumn(120);
        ASSERT_EQ((int)runs.size(), c.lines);
        for (int k = 0; k < c.lines; k++) {
            const Rgb& p = runs[c.lines - 1 - k];   // the column is read top down
            const bool label = (k % c.labelEvery) == 0;
            EXPECT_TRUE(Rgb_near(p, label ? kFull : kHalf, 2)) << "line " << k << " " << p;
        }
    }
}

struct AzimuthCase {
    const char* name;
    float step;
    float start, end;   // sector
    int   litInRow;     // pixels lit along a row between two range lines
};

TEST_F(GridDrawTest, AzimuthLinesAreBounded) {
    const AzimuthCase cases[] = {
        {"five lines across the circle", 90.0f, -kPiF, kPiF, 5},
        {"no step, no lines", 0.0f, -kPiF, kPiF, 0},
        {"negative step, no lines", -5.0f, -kPiF, kPiF, 0},
        {"inverted sector, no lines", 90.0f, 1.0f, -1.0f, 0},
    };
    for (const AzimuthCase& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame(1000, 1000);
        Wiper_setAperture(c.start, c.end);
        Grid_setAzimuthSteps(c.step, 180.0f);
        Grid_draw();
        // View y = -855 lies between the first two range lines.
        EXPECT_EQ(litPixels(0, windowY(-855), 999, windowY(-855)), c.litInRow);
    }
}

// The labels of the default grid read back exactly. With steps 30/60 the
// label lines are 0, 60, ... km, each labelled 8 units right of the left
// edge and 5 above its line; every fourth azimuth line is labelled 25
// units below the grid, ending 8 units per character left of its line.
// The full circle's edges lie at -+180.0000084 degrees and read -180 and
// 180.
TEST_F(GridDrawTest, LabelsReadTheirDistancesAndAzimuths) {
    struct Region { int x0, y0, x1, y1; };
    const Region regions[] = {
        {0, windowY(-900), 160, height - 1},               // "0 km", "-180", "-160", "-140"
        {0, windowY(-520), 80, windowY(-580)},              // "60 km"
        {windowX(880), windowY(-930), width - 1, height - 1},   // "180"
    };
    // The sector's ends in degrees, from the float limits +-3.1415927.
    const double a0 = -(double)kPiF * 180.0 / M_PI, a1 = -a0;
    const double spacing = 1.9 * 1000.0 / ((a1 - a0) / 5.0);   // between azimuth lines
    auto azimuthX = [&](int k, int chars) { return (float)(-950.0 + k * spacing) - 8.0f * (float)chars; };
    const std::vector<PlacedText> texts = {
        {-942, -945, "0 km"},  {-942, -565, "60 km"},
        {azimuthX(0, 4), -975, "-180"}, {azimuthX(4, 4), -975, "-160"}, {azimuthX(8, 4), -975, "-140"},
        {azimuthX(72, 3), -975, "180"},
    };
    std::vector<std::vector<bool>> full, bare;
    Grid_draw();
    for (const Region& r : regions) full.push_back(EngineFixture_litMask(height, r.x0, r.y0, r.x1, r.y1));
    beginFrame(1000, 1000);
    Radar_displayUnits(0);
    Grid_draw();
    Radar_displayUnits(1);
    for (const Region& r : regions) bare.push_back(EngineFixture_litMask(height, r.x0, r.y0, r.x1, r.y1));
    beginFrame(1000, 1000);
    drawTexts(texts);
    for (size_t i = 0; i < sizeof regions / sizeof regions[0]; i++) {
        SCOPED_TRACE(i);
        const Region& r = regions[i];
        const std::vector<bool> alone = EngineFixture_litMask(height, r.x0, r.y0, r.x1, r.y1);
        ASSERT_GT(EngineFixture_countLit(alone), 20);
        EXPECT_EQ(EngineFixture_textMismatches(full[i], bare[i], alone), 0);
    }
}

// A tiny step would ask for 360 000 lines across the grid: only the first
// 1000 are drawn, in a narrow band at the left edge.
TEST_F(GridDrawTest, ATinyAzimuthStepDrawsAtMostAThousandLines) {
    Grid_setAzimuthSteps(0.001f, 20.0f);
    Grid_draw();
    const int row = windowY(-855);
    EXPECT_GT(litPixels(0, row, 30, row), 0);
    EXPECT_EQ(litPixels(40, row, 999, row), 0);
}

TEST_F(GridDrawTest, ModeOffDrawsNothing) {
    Grid_setMode(0);
    Grid_draw();
    EXPECT_EQ(litPixels(0, 0, 999, 999), 0);
}
