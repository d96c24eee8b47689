// rings_test.cpp -- the bearing rings (marks, the centred / off-centre
// switch, the display edge) and the radial lines (steps, build with labels,
// sweep, decay), on screen where it counts.
#include "rings.h"

#include "commands.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "grids.h"
#include "radar.h"
#include "rcontrol.h"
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
// One turn per minute is 6 degrees per second, so ten give 60 degrees or about 1.047 radians per
// second.
static const double kTenRpm = 10.0 * 6.0 * M_PI / 180.0;
static const double kDeg = M_PI / 180.0;

// A view of 1000 units with the radar in the middle and the centred ring
// on, radial lines every 30 degrees from an 80-line table, 10 rpm at 30 Hz.
static void resetView() {
    // The rings, lines and beam keep their state in globals, so all of it is set again before each
    // test; values left by an earlier test would otherwise carry over.
    EngineFixture_setView(1000, 300.0f);
    g_runtime.wantedPeriod = 1.0 / 30.0;
    g_runtime.rotationOffset = 0.0f;
    g_runtime.gridContrast = 1.0f;
    g_runtime.decayOn = 1;
    g_runtime.smoothLines = 0;
    Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
    Wiper_configure(-kPiF, kPiF, 1);
    Wiper_init();
    Wiper_setRate(kTenRpm);
    CGrid_init(40);
    CGrid_configure(20, 2);
    // The table size comes before the step, because the step is limited by the number of lines the
    // table holds.
    Radial_init(80);
    Radial_configure(30, 2);
    Radial_setDecay(0.008f);
    Radial_showLabels(1);
    CRing_configure(10, 10, 1);
    ARing_configure(5, 10, 1);
    // The off-centre ring is switched off before the centred one goes on, so each test starts with
    // exactly one ring showing.
    ARing_set(0);
    CRing_set(1);
}

class RingsTest : public ::testing::Test {
protected:
    void SetUp() override { resetView(); }
};

// Takes the accessor as a function so that both rings share the search. The result is null when no
// mark carries the text, which some tests use to prove that a mark is missing.
static const BearingMark* findMark(const BearingMark* (*get)(int), int count, const char* text) {
    for (int i = 0; i < count; i++)
        if (strcmp(get(i)->text, text) == 0) return get(i);
    return nullptr;
}

static const BearingMark* cringMark(const char* text) { return findMark(CRing_mark, CRing_markCount(), text); }
static const BearingMark* aringMark(const char* text) { return findMark(ARing_mark, ARing_markCount(), text); }

// ---- Centred ring

TEST_F(RingsTest, CentredRingIsMarkedEveryTenDegrees) {
    ASSERT_TRUE(CRing_isOn());
    EXPECT_FALSE(ARing_isOn());
    EXPECT_FLOAT_EQ(CRing_radius(), 950.0f);
    ASSERT_EQ(CRing_markCount(), 36);
    for (int i = 0; i < 36; i++) {
        char want[6];
        snprintf(want, sizeof want, "%03d", i * 10);
        EXPECT_STREQ(CRing_mark(i)->text, want);
    }
    const BearingMark* east = cringMark("090");
    // The tick starts on the ring and runs 9 units outward, from 950 to 959.
    EXPECT_NEAR(east->tickX1, 950.0f, 1.0f);
    EXPECT_NEAR(east->tickY1, 0.0f, 1.0f);
    EXPECT_NEAR(east->tickX2, 959.0f, 1.0f);
}

// Labels in the upper half turn by minus their bearing, those in the lower half by 180 minus the
// bearing. So 030 gives -30 and 300 gives -300, which is 60, while 150 gives 30 and 250 gives -70.
struct RotationCase {
    const char* text;
    float rotation;   // degrees; lower-half labels turned to read upright
};

TEST_F(RingsTest, StrokeLabelsAreTurnedToReadUpright) {
    const RotationCase cases[] = {
        {"030", -30.0f}, {"150", 30.0f}, {"200", -20.0f}, {"250", -70.0f}, {"300", 60.0f},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.text);
        const BearingMark* m = cringMark(c.text);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->rotation, c.rotation, 1.0f);
    }
}

// The marks name true bearings from the radar: with the radar below the
// middle, the "090" ray meets the ring left of its own east point.
TEST_F(RingsTest, MarksNameTrueBearingsFromAnOffCentreRadar) {
    g_radarView.centreY = -400.0f;
    // The marks are stored when the ring is built, so moving the radar has no effect on them until
    // this call.
    CRing_build();
    ASSERT_EQ(CRing_markCount(), 36);
    const BearingMark* north = cringMark("000");
    EXPECT_NEAR(north->tickX1, 0.0f, 1.0f);
    EXPECT_NEAR(north->tickY1, 950.0f, 1.0f);
    const BearingMark* east = cringMark("090");
    // The ray runs level at y = -400 and meets the circle where x is the root of 950 squared minus
    // 400 squared, about 861.7.
    EXPECT_NEAR(east->tickX1, std::sqrt(950.0 * 950.0 - 400.0 * 400.0), 1.0f);
    EXPECT_NEAR(east->tickY1, -400.0f, 1.0f);
}

// Zoomed out, the ring (475 units) is smaller than the radar's distance
// from the middle: rays that miss the circle get no mark.
TEST_F(RingsTest, RaysThatMissTheCircleGetNoMark) {
    g_radarView.zoom = 0.5f;
    g_radarView.centreY = -800.0f;
    CRing_rebuild();
    ASSERT_TRUE(CRing_isOn());
    EXPECT_GT(CRing_markCount(), 0);
    // From 800 units below the middle, a ray meets a circle of 475 units only within about 36
    // degrees of north, since 475 / 800 is the sine of that angle. The marks near north remain,
    // and those for east and south vanish.
    EXPECT_LT(CRing_markCount(), 36);
    EXPECT_NE(cringMark("000"), nullptr);
    EXPECT_EQ(cringMark("090"), nullptr);
    EXPECT_EQ(cringMark("180"), nullptr);
    Radial_setMode(1);
    Radial_updateLength();
    const RadialLine* south = Radial_line(6);
    ASSERT_NE(south, nullptr);
    EXPECT_NEAR(south->endX, 0.0f, 1e-3);
    EXPECT_NEAR(south->endY, -Radial_length(), 1e-3) << "a radial that misses ends at its length";
    // Ends are measured from the radar, so the distance up to the middle is added to the ring
    // radius: 800 + 475 = 1275.
    const RadialLine* north = Radial_line(0);
    EXPECT_NEAR(north->endY, 800.0f + 475.0f, 1.0f) << "north meets the ring";
}

struct OutsideCase {
    int x, y, margin;
    int outside;
};

TEST_F(RingsTest, IsOutsideTestsTheRingCircle) {
    // A point on the circle still counts as inside. The point 672, 672 lies about 950.4 units out
    // and is just outside, which shows that the test measures a true distance and not a box. With
    // a margin of 100 the limit falls between 940 and 946.
    const OutsideCase cases[] = {
        {950, 0, 0, 0}, {951, 0, 0, 1}, {0, -949, 0, 0}, {672, 672, 0, 1},
        {940, 0, 100, 0}, {946, 0, 100, 1},
    };
    for (const OutsideCase& c : cases)
        EXPECT_EQ(CRing_isOutside(c.x, c.y, c.margin), c.outside) << c.x << "," << c.y << " m " << c.margin;
}

// ---- Switching

TEST_F(RingsTest, OffCentreRingMovesTheRadarBelowTheView) {
    ARing_set(1);
    EXPECT_TRUE(ARing_isOn());
    EXPECT_FALSE(CRing_isOn());
    EXPECT_FLOAT_EQ(g_radarView.centreX, 0.0f);
    EXPECT_FLOAT_EQ(g_radarView.centreY, -1200.0f);
    // The radius reaches from the radar at -1200 up to 950, so the top of the arc stands where the
    // centred ring had its top.
    EXPECT_FLOAT_EQ(ARing_radius(), 2150.0f);
    // Marks run from -40 to 40 degrees in steps of 5, both ends included: 80 / 5 + 1 = 17. Mark 8
    // is the one in the middle.
    ASSERT_EQ(ARing_markCount(), 17);
    EXPECT_STREQ(ARing_mark(0)->text, "320");
    EXPECT_STREQ(ARing_mark(8)->text, "000");
    EXPECT_STREQ(ARing_mark(16)->text, "040");
    const BearingMark* north = aringMark("000");
    EXPECT_NEAR(north->tickY1, 0.995f * 2150.0f, 1.0f) << "relative to the radar";
    EXPECT_FLOAT_EQ(Wiper_length(), 2150.0f);
    // The points are given from the middle of the view, not from the radar. A height of 960 is
    // 2160 units above the radar and so beyond the 2150 of the arc.
    EXPECT_EQ(ARing_isOutside(0, 0, 0), 0);
    EXPECT_EQ(ARing_isOutside(0, 960, 0), 1) << "beyond the top band";
}

TEST_F(RingsTest, RotationOffsetTurnsTheLabelsUnderTheArc) {
    ARing_set(1);
    Runtime_setRotationOffset(10.0f);
    ASSERT_FLOAT_EQ(g_runtime.rotationOffset, 10.0f);
    ASSERT_GT(ARing_markCount(), 0);
    // The marks keep their places and only the names change: the place minus the offset. The first
    // reads -40 - 10 = -50, or 310, and the last 40 - 10 = 30.
    EXPECT_STREQ(ARing_mark(0)->text, "310");
    EXPECT_STREQ(ARing_mark(ARing_markCount() - 1)->text, "030");
    EXPECT_NEAR(ARing_mark(0)->rotation, 40.0f, 1e-3) << "the first mark sits at -40 degrees";
}

TEST_F(RingsTest, CentredRingBringsTheRadarBackAndEndsTheRotation) {
    ARing_set(1);
    Runtime_setRotationOffset(30.0f);
    CRing_set(1);
    EXPECT_TRUE(CRing_isOn());
    EXPECT_FALSE(ARing_isOn());
    // The offset belongs to the off-centre view; switching back must clear it, or the centred
    // marks would start out turned.
    EXPECT_FLOAT_EQ(g_runtime.rotationOffset, 0.0f);
    EXPECT_FLOAT_EQ(g_radarView.centreX, 0.0f);
    EXPECT_FLOAT_EQ(g_radarView.centreY, 0.0f);
    EXPECT_FLOAT_EQ(Wiper_length(), 950.0f);
}

TEST_F(RingsTest, EachRingHandsOverWhenTheRadarCrossesNinetyPercent) {
    // The hand-over point is 900 units, 90 percent of the view. The radar is moved directly, and
    // the switch happens inside the build call: at 950 the centred ring gives way, and at 100 the
    // off-centre ring hands back.
    g_radarView.centreY = -950.0f;
    CRing_build();
    EXPECT_FALSE(CRing_isOn());
    EXPECT_TRUE(ARing_isOn()) << "the radar left the centred ring's view";
    g_radarView.centreY = -100.0f;
    ARing_build();
    EXPECT_TRUE(CRing_isOn()) << "the radar came back into the view";
    EXPECT_FALSE(ARing_isOn());
}

// With both bearing rings off the beam and the radial length follow the
// outer range ring, but the radial lines end on the off-centre ring's
// circle as last built (950 with the default view), labels halfway along
// the length.
TEST_F(RingsTest, BothRingsOff) {
    CRing_set(0);
    EXPECT_FALSE(CRing_isOn());
    EXPECT_FALSE(ARing_isOn());
    EXPECT_FLOAT_EQ(Wiper_length(), CGrid_outerRadius());
    EXPECT_FLOAT_EQ(Radial_length(), CGrid_outerRadius());
    Radial_setMode(1);
    Radial_build();
    ASSERT_GT(Radial_count(), 0);
    for (int k = 0; k < Radial_count(); k++) {
        SCOPED_TRACE(k);
        const RadialLine* l = Radial_line(k);
        EXPECT_NEAR(std::hypot(l->endX, l->endY), ARing_radius(), 1.0);
        // Line ends and labels use different lengths here: the end follows the ring's circle, the
        // label half the radial length. The label has the wider tolerance because both of its
        // coordinates are whole units.
        EXPECT_NEAR(std::hypot((double)l->labelX, (double)l->labelY), Radial_length() / 2.0, 1.5);
    }
    EXPECT_NEAR(ARing_radius(), 950.0, 1.0);
}

// ---- Radial lines

struct NbLinesCase {
    const char* name;
    int n;
    int step;
    int count;
};

// Fewer than two lines are raised to two. Seven lines give 360 / 7 = 51 degrees, and since 7 times
// 51 is 357, an eighth line still fits below 360. A request for 360 lines is held to the 80 of the
// table: 4.5 degrees rounds up to 5, which gives 72 lines.
static const NbLinesCase kNbLines[] = {
    {"twelve lines", 12, 30, 12},
    {"none asked gives two", 0, 180, 2},
    {"negative gives two", -4, 180, 2},
    {"seven lines: integer step", 7, 51, 8},
    {"more than the table holds: 80 lines of 5 degrees", 360, 5, 72},
};

TEST_F(RingsTest, SetNbLinesKeepsTheLinesInsideTheTable) {
    for (const NbLinesCase& c : kNbLines) {
        SCOPED_TRACE(c.name);
        Radial_setNbLines(c.n);
        EXPECT_EQ(Radial_step(), c.step);
        EXPECT_EQ(Radial_count(), c.count);
    }
    Radial_configure(1, 2);
    EXPECT_EQ(Radial_step(), 5) << "configure keeps at least 360 / 80 degrees";
    // A table of 200 lines would allow a step of 2 degrees, so here the lower limit of 3 decides.
    Radial_init(200);
    Radial_configure(1, 2);
    EXPECT_EQ(Radial_step(), 3) << "and never below 3 degrees";
}

TEST_F(RingsTest, RadialsRunToTheRingWithDegreeLabels) {
    Radial_setMode(1);
    Radial_build();
    ASSERT_EQ(Radial_count(), 12);
    for (int k = 0; k < 12; k++) {
        const RadialLine* l = Radial_line(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(l->degrees, k * 30);
        EXPECT_FLOAT_EQ(l->bearing, (float)(k * 30 * kDeg));
        EXPECT_NEAR(std::hypot(l->endX, l->endY), 950.0, 1.0);
        EXPECT_EQ(l->lit, 1);
        // Steady lines are built at a quarter of full brightness, with the grid contrast at 1.
        EXPECT_FLOAT_EQ(l->brightness, 0.25f);
        // The lines at 0, 90, 180 and 270 degrees have an empty label. The others end with the
        // single byte B0, the degree sign in Latin-1.
        if (k % 3 == 0) EXPECT_STREQ(l->label, "");
        else EXPECT_EQ(std::string(l->label), std::to_string(k * 30) + "\xB0");
    }
    const RadialLine* east = Radial_line(3);
    EXPECT_NEAR(east->endX, 950.0f, 1.0f);
    EXPECT_NEAR(east->labelX, 475.0f, 1.0f) << "label halfway to the ring";
}

TEST_F(RingsTest, FewerLinesLeaveNoStaleOnes) {
    Radial_setMode(1);
    Radial_setNbLines(72);
    ASSERT_EQ(Radial_count(), 72);
    Radial_setNbLines(4);
    EXPECT_EQ(Radial_count(), 4);
    // The table still has room for 80 lines, but asking beyond the current count gives null and
    // not a line of the earlier build.
    EXPECT_EQ(Radial_line(4), nullptr);
    EXPECT_EQ(Radial_line(1)->degrees, 90);
}

// The fixture configures mode 2, in which lines wait dark for the beam to light them.
TEST_F(RingsTest, SweptModeBuildsDarkLines) {
    Radial_build();
    for (int k = 0; k < Radial_count(); k++) {
        EXPECT_EQ(Radial_line(k)->lit, 0);
        EXPECT_FLOAT_EQ(Radial_line(k)->brightness, 0.0f);
    }
    // With decay off nothing would ever fade a line, so the build lights them all from the start.
    g_runtime.decayOn = 0;
    Radial_build();
    EXPECT_EQ(Radial_line(0)->lit, 1) << "without decay the lines stay on";
}

struct RadialSweepCase {
    const char* name;
    double degrees;   // sweep angle
    int lit;          // line lit, -1 none
};

static const RadialSweepCase kRadialSweeps[] = {
    {"just past north", 0.5, 0},
    {"one degree past 30", 31.0, 1},
    {"five degrees past 30 is too far", 35.0, -1},
    {"negative angle past 330", -29.0, 11},
    {"just before north", -1.0, -1},
    {"many turns round", 720.0 + 61.0, 2},
};

TEST_F(RingsTest, SweepLightsTheLineJustBehindTheBeam) {
    for (const RadialSweepCase& c : kRadialSweeps) {
        SCOPED_TRACE(c.name);
        // Start afresh for each case, or a line lit by the case before would still be on.
        resetView();
        // A contrast other than 1 shows that the brightness of a lit line is taken from it.
        g_runtime.gridContrast = 1.5f;
        Radial_build();
        Radial_sweep((float)(c.degrees * kDeg));
        for (int k = 0; k < Radial_count(); k++) {
            const RadialLine* l = Radial_line(k);
            EXPECT_EQ(l->lit, k == c.lit ? 1 : 0) << "line " << k;
            if (k == c.lit) {
                EXPECT_FLOAT_EQ(l->brightness, 1.5f);
            }
        }
    }
    // Neither value has an angle; the test only asks that the calls return.
    Radial_sweep(NAN);
    Radial_sweep(INFINITY);
}

TEST_F(RingsTest, DecayFadesLitLinesUntilTheyGoOut) {
    Radial_build();
    Radial_setDecay(0.3f);
    // Not a number is ignored, so the rate of 0.3 stays. Three steps leave 1.0 - 0.9 = 0.1, and
    // the fourth would go below zero, so the line goes out.
    Radial_setDecay(NAN);
    Radial_sweep((float)(1.0 * kDeg));
    ASSERT_EQ(Radial_line(0)->lit, 1);
    for (int i = 0; i < 3; i++) Radial_decay();
    EXPECT_EQ(Radial_line(0)->lit, 1);
    EXPECT_NEAR(Radial_line(0)->brightness, 0.1f, 1e-5);
    Radial_decay();
    EXPECT_EQ(Radial_line(0)->lit, 0);

    Radial_setMode(1);
    Radial_sweep((float)(1.0 * kDeg));
    Radial_decay();
    // In mode 1 the sweep raises the line to the grid contrast, and the decay then leaves it
    // there.
    EXPECT_FLOAT_EQ(Radial_line(0)->brightness, 1.0f) << "steady lines do not fade";
    Radial_setMode(-2);
    EXPECT_EQ(Radial_mode(), 1) << "a negative mode changes nothing";
}

TEST_F(RingsTest, EverythingIsHarmlessWithoutTheRadialTable) {
    // A size of 0 leaves no table. Each call below must cope with that, and the count stays 0
    // whatever number of lines is asked for.
    Radial_init(0);
    Radial_setNbLines(12);
    Radial_build();
    Radial_sweep(0.0f);
    Radial_decay();
    EXPECT_EQ(Radial_count(), 0);
    EXPECT_EQ(Radial_line(0), nullptr);
}


// ---- Commands

TEST_F(RingsTest, BearingCommandsReachTheRingsAndLines) {
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    ASSERT_EQ(send_Radial_setMode(1), 1);
    ASSERT_EQ(send_Radial_setNbLines(6), 1);
    ASSERT_EQ(send_Radial_setDecay(0.25f), 1);
    ASSERT_EQ(send_ARing_set(1), 1);
    // The senders only queue commands in the ring; nothing changes in the rings or lines until the
    // engine side processes them.
    RControl_process();
    EXPECT_EQ(Radial_mode(), 1);
    EXPECT_EQ(Radial_step(), 60);
    EXPECT_TRUE(ARing_isOn());
    Radial_setMode(2);
    Radial_sweep(0.01f);
    Radial_decay();
    EXPECT_FLOAT_EQ(Radial_line(0)->brightness, 0.75f);
    ASSERT_EQ(send_CRing_set(1), 1);
    RControl_process();
    EXPECT_TRUE(CRing_isOn());
    EXPECT_FALSE(ARing_isOn());
}
// ---- Drawing

class RingsDrawTest : public GlFixture {
protected:
    // Set in the constructor because GlFixture::SetUp runs later and needs the size.
    RingsDrawTest() { width = height = 1000; }
    void SetUp() override {
        GlFixture::SetUp();
        // A skip in the base class returns only from the base SetUp, so it is tested here before
        // anything is set up for drawing.
        if (IsSkipped()) return;
        resetView();
        beginFrame(1000, 1000);
    }
    int countNear(int x, int y, int r, bool (*pred)(const Rgb&)) {
        return EngineFixture_countNear(width, height, x, y, r, pred);
    }
};

// The view spans -1000 to 1000 units over 1000 pixels, so a pixel covers 2 units. The window's y
// grows downwards: a height of 950 units lands on row 25.
static int windowX(double vx) { return (int)((vx + 1000.0) / 2.0); }
static int windowY(double vy) { return (int)((1000.0 - vy) / 2.0); }
static bool isWhite(const Rgb& p) { return p.r > 230 && p.g > 230 && p.b > 230; }
static bool isRingGrey(const Rgb& p) { return Rgb_near(p, Rgb{180, 180, 180}, 3); }
static bool isLit(const Rgb& p) { return p.r || p.g || p.b; }

TEST_F(RingsDrawTest, CentredRingAtItsRadiusWithTheNorthLabel) {
    CRing_draw();
    // Halfway between the marks for 40 and 50 degrees, where no tick or label covers the grey
    // circle.
    const double a = 45.0 * kDeg;
    EXPECT_GT(countNear(windowX(950 * sin(a)), windowY(950 * cos(a)), 2, isRingGrey), 0)
        << "the grey circle at 950 units";
    EXPECT_EQ(countNear(windowX(0), windowY(0), 20, isLit), 0) << "nothing inside";
    // "000" is stroked in white just above the north tick, a little left.
    int white = 0;
    // The box covers the strip from 968 to just under 1000 units, above the end of the north tick,
    // so white pixels found in it belong to the label.
    for (int y = windowY(1000) + 1; y <= windowY(968); y++)
        for (int x = windowX(-40); x <= windowX(60); x++)
            if (isWhite(pixel(x, y))) white++;
    EXPECT_GT(white, 10) << "the north label";

    beginFrame(1000, 1000);
    CRing_showLabels(0);
    CRing_draw();
    white = 0;
    for (int y = windowY(1000) + 1; y <= windowY(968); y++)
        for (int x = windowX(-40); x <= windowX(60); x++)
            if (isWhite(pixel(x, y))) white++;
    EXPECT_EQ(white, 0) << "labels switched off";
}

TEST_F(RingsDrawTest, NothingWhileOff) {
    CRing_set(0);
    CRing_draw();
    ARing_draw();
    EXPECT_EQ(litPixels(0, 0, 999, 999), 0);
}

// Steady lines at 0.25 of the base colour; the cardinal ones 1.2 times
// brighter; a line lit by the sweep at the grid contrast with its label.
TEST_F(RingsDrawTest, RadialAtItsBearing) {
    Radial_setMode(1);
    Radial_build();
    Radial_draw();
    const double a = 60.0 * kDeg;
    // A quarter of the base colour: 0.29, 0.59 and 0.35 times 0.25 times 255 gives 18, 37 and 22.
    // The east line, 1.2 times brighter, gives 22, 45 and 27.
    EXPECT_GT(countNear(windowX(400 * sin(a)), windowY(400 * cos(a)), 1,
                        [](const Rgb& p) { return Rgb_near(p, Rgb{18, 37, 22}, 2); }), 0);
    EXPECT_GT(countNear(windowX(400), windowY(0), 1,
                        [](const Rgb& p) { return Rgb_near(p, Rgb{22, 45, 27}, 2); }), 0);
    // No line runs at 45 degrees with a step of 30, so the background must be black there.
    EXPECT_EQ(countNear(windowX(400 * sin(45 * kDeg)), windowY(400 * cos(45 * kDeg)), 3, isLit), 0);
    const int labelX = windowX(475 * sin(a)), labelY = windowY(475 * cos(a));
    EXPECT_EQ(countNear(labelX + 10, labelY - 6, 6,
                        [](const Rgb& p) { return p.g > 100; }), 0) << "dim lines carry no label";

    // Lit by the sweep: the line in the base colour, and its label, which
    // the same box does not show with labels switched off.
    auto bright = [](const Rgb& p) { return p.g > 100; };
    int withLabel = 0;
    // The pass with labels must come first, because the second compares its own count with the one
    // kept in withLabel.
    for (int labels : {1, 0}) {
        beginFrame(1000, 1000);
        Radial_showLabels(labels);
        Radial_setMode(2);
        Radial_build();
        // At 61 degrees the beam is 1 degree past the 60 degree line, which lights that line
        // alone.
        Radial_sweep((float)(61.0 * kDeg));
        Radial_draw();
        EXPECT_GT(countNear(windowX(400 * sin(a)), windowY(400 * cos(a)), 1,
                            [](const Rgb& p) { return Rgb_near(p, Rgb{74, 150, 89}, 2); }), 0);
        EXPECT_EQ(countNear(windowX(400), windowY(0), 3, isLit), 0) << "the other lines are dark";
        const int n = countNear(labelX + 10, labelY - 6, 6, bright);
        if (labels) withLabel = n;
        else EXPECT_GT(withLabel, n + 5) << "the lit line shows its label";
    }
}

TEST_F(RingsDrawTest, OffCentreArcSpansTheView) {
    ARing_set(1);
    ARing_draw();
    // The arc passes 2150 units above the radar at (0, -1200): y = 950.
    EXPECT_GT(countNear(windowX(0), windowY(950), 2, isRingGrey), 0);
    // The expected point is taken from the radar, hence the 1200 subtracted from the height below.
    const double a = 22.0 * kDeg;   // between the ticks of 20 and 25 degrees
    EXPECT_GT(countNear(windowX(2150 * sin(a)), windowY(2150 * cos(a) - 1200), 2, isRingGrey), 0);
}

struct MarkTextCase {
    const char* text;
    float x, y, rotation;   // where the label must stand, screen units and degrees
    int x0, y0, x1, y1;     // window rectangle that holds it
};

// The stroked labels are read back exactly: "000" just left of north,
// "090" turned down along the east side, "180" upright below south (pushed
// 21 units out so that it clears the ring).
TEST_F(RingsDrawTest, CentredRingMarksReadTheirBearings) {
    const MarkTextCase cases[] = {
        {"000", -24, 968, 0, windowX(-60), windowY(1000) + 1, windowX(90), windowY(930)},
        {"090", 968, 24, -90, windowX(930), windowY(90), windowX(1000) - 1, windowY(-90)},
        {"180", -24, -989, 0, windowX(-60), windowY(-930), windowX(90), windowY(-1000) - 1},
    };
    // Each label is judged from three pictures of the same box: the ring with labels, the ring
    // without them, and the text alone at the expected place. Text that is shifted, turned or
    // wrong shows up as mismatched pixels.
    std::vector<std::vector<bool>> full, bare;
    CRing_draw();
    for (const MarkTextCase& c : cases) full.push_back(EngineFixture_litMask(height, c.x0, c.y0, c.x1, c.y1));
    beginFrame(1000, 1000);
    CRing_showLabels(0);
    CRing_draw();
    for (const MarkTextCase& c : cases) bare.push_back(EngineFixture_litMask(height, c.x0, c.y0, c.x1, c.y1));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const MarkTextCase& c = cases[i];
        SCOPED_TRACE(c.text);
        beginFrame(1000, 1000);
        Radar_drawStrokeText(c.x, c.y, c.rotation, 0.2f, c.text);
        const std::vector<bool> alone = EngineFixture_litMask(height, c.x0, c.y0, c.x1, c.y1);
        // Guards the comparison below, which would mean nothing if the reference text had drawn no
        // pixels.
        ASSERT_GT(EngineFixture_countLit(alone), 40);
        EXPECT_EQ(EngineFixture_textMismatches(full[i], bare[i], alone), 0);
    }
}

// The lit 60 degree line carries "60" and the degree sign 0xB0, which GLUT
// draws only when it gets it as an unsigned character.
TEST_F(RingsDrawTest, RadialLabelEndsWithTheDegreeSign) {
    const int x0 = windowX(400), y0 = windowY(290), x1 = windowX(500), y1 = windowY(220);
    // Repeats the same steps for both pictures, so that they differ only in the label.
    auto drawLit = [](int labels) {
        Radial_showLabels(labels);
        Radial_setMode(2);
        Radial_build();
        Radial_sweep((float)(61.0 * kDeg));
        Radial_draw();
    };
    drawLit(1);
    const std::vector<bool> full = EngineFixture_litMask(height, x0, y0, x1, y1);
    beginFrame(1000, 1000);
    drawLit(0);
    const std::vector<bool> bare = EngineFixture_litMask(height, x0, y0, x1, y1);
    // Label halfway to the ring at 60 degrees: (411, 237).
    std::vector<bool> alone[2];
    // The second text lacks the degree sign. It has to mismatch at the end, which proves that the
    // comparison is fine enough to notice the missing sign.
    const char* texts[2] = {"60\xB0", "60"};
    for (int t = 0; t < 2; t++) {
        beginFrame(1000, 1000);
        glColor3f(0.29f, 0.59f, 0.35f);
        Radar_drawText(411, 237, 0.2f, texts[t]);
        alone[t] = EngineFixture_litMask(height, x0, y0, x1, y1);
    }
    ASSERT_GT(EngineFixture_countLit(alone[0]), EngineFixture_countLit(alone[1]) + 5) << "the font has a degree sign";
    EXPECT_EQ(EngineFixture_textMismatches(full, bare, alone[0]), 0);
    EXPECT_GT(EngineFixture_textMismatches(full, bare, alone[1]), 0);
}

// With the radar off the middle the marks crowd towards it, and a mark
// still names the true bearing from the radar: its tick lies where the ray
// from the radar at that bearing leaves the ring.
TEST_F(RingsDrawTest, OffCentreMarksStandWhereTheirRaysLeaveTheRing) {
    g_radarView.centreY = -400.0f;
    CRing_build();
    CRing_draw();
    // The ray heads east at the radar's height and leaves the ring at about 861.7 units.
    const double y = -400.0, x = std::sqrt(950.0 * 950.0 - 400.0 * 400.0);   // "090"
    auto white = [](const Rgb& p) { return p.r > 230 && p.g > 230 && p.b > 230; };
    // Four units further out lies near the middle of the 9-unit tick.
    EXPECT_GT(countNear(windowX(x + 4), windowY(y), 2, white), 0) << "the east tick, white after the labels";
    EXPECT_EQ(countNear(windowX(954), windowY(0), 2, white), 0) << "no tick at the ring's own east point";
    // The view is global, so the radar goes back to the middle for whatever runs next.
    g_radarView.centreY = 0.0f;
}
