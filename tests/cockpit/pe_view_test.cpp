// pe_view_test.cpp -- the panel engine's view, rings, radials and sweep.
#include "pe_fixture.h"

#include <cmath>

using namespace pe;

using PeView = PeFixture;

// Checks the geometry of the panel's view: range rings, radials, the sweep and the mapping from
// window pixels to engine units. Tests change the scale, modes, speed or centre through the
// engine's setters or mouse events and read the rebuilt tables back. Rings and radials depend on
// the scale and centre, so much of the checking is about when they are rebuilt and what stays from
// before. Sweep speed also drives the display modes, since stopping the sweep changes them and
// restarting puts them back.
TEST_F(PeView, DefaultRingsReachNinetyKmAndTheSweep840Units) {
    EXPECT_EQ(CGrid_ringCount(), 7) << "0.02 .. 90.02 km every 15 km";
    EXPECT_NEAR(CGrid_entry(0, 6).radius, 90.02f, 1e-3);
    EXPECT_FALSE(CGrid_entry(0, 7).visible);
    // The reach is one ring step beyond the last ring: 105.02 km at 8 units a km is 840.16.
    EXPECT_NEAR(CGrid_ringOuterPixels(), 840.16f, 0.01);
    EXPECT_NEAR(Wiper_length(), 840.16f, 0.01);
}

TEST_F(PeView, BuildClearsRingsBeyondASmallerView) {
    Radar_setScale(200, 200);
    const int wide = CGrid_ringCount();
    // Ring 15 has to exist at the wide scale first, or its absence after the change would prove
    // nothing.
    EXPECT_TRUE(CGrid_entry(10, 15).visible);
    Radar_setScale(200, 50);
    EXPECT_FALSE(CGrid_entry(10, 15).visible) << "rings past the new outer limit are cleared";
    EXPECT_GE(wide, 16);
}

TEST_F(PeView, ScaleOfZeroOrLessIsRefused) {
    const float pixels = Radar_kmToPixels(50);
    Radar_setScale(200, 0);
    Radar_setScale(200, -3);
    Radar_setScale(200, NAN);
    EXPECT_FLOAT_EQ(Radar_kmToPixels(50), pixels);
}

struct RowCase { const char* name; float angle; int row; };
// The table has 180 rows of 2 degrees. Angles are first brought to 0..360 and the row is cut, not
// rounded: -91 becomes 269, and 269 / 2 gives row 134.
static const RowCase kRows[] = {
    {"north is row 0",            0.0f,     0},
    {"pi is row 90",              (float)M_PI, 90},
    {"a tiny negative is row 179", -1e-5f, 179},
    {"-91 degrees is 269, row 134", (float)(-91 * M_PI / 180), 134},
    {"NaN stays in the table",    NAN,      0},
};
TEST(PeRings, RowOfAngle) {
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CGrid_rowOf(c.angle), c.row);
    }
}

TEST_F(PeView, SweepStepsTurnsAndBackAndForth) {
    Wiper_setSpeed(20);
    const float before = Wiper_position();
    Wiper_step();
    // Speed counts thousandths of a radian per step, so 20 moves the beam by 0.02.
    EXPECT_NEAR(Wiper_position() - before, 0.02f, 1e-6);
    Wiper_setMode(2);   // restarts in the middle of the sector
    Wiper_setAperture(-0.1f, 0.1f);
    int turns = 0;
    // From the middle to an end is 5 steps of 0.02 and from end to end 10, so 8 steps hold one
    // turn and the 12 after them one more.
    for (int i = 0; i < 8; i++) turns += Wiper_step() != 0;
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(Wiper_rSign(), -1) << "reversed at the end";
    EXPECT_LE(Wiper_position(), 0.1f) << "no overshoot";
    for (int i = 0; i < 12; i++) Wiper_step();
    EXPECT_EQ(Wiper_rSign(), 1);
    EXPECT_GT(Wiper_position(), -0.1f);
}

struct SpeedCase { const char* name; float v; float expected; };
static const SpeedCase kSpeeds[] = {
    {"1 is below the range",  1,  20},
    {"51 is above it",        51, 20},
    {"2 is taken",            2,  2},
    {"50 is taken",           50, 50},
    {"NaN is not",            NAN, 20},
};
TEST_F(PeView, SpeedAcceptedOnlyAtZeroOrTwoToFifty) {
    for (const SpeedCase& c : kSpeeds) {
        SCOPED_TRACE(c.name);
        // Starting again from 20 makes a refused value show as 20 and not as the previous case's
        // speed.
        Wiper_setSpeed(20);
        Wiper_setSpeed(c.v);
        EXPECT_FLOAT_EQ(Wiper_speed(), c.expected);
    }
}

TEST_F(PeView, StopSwitchesToSweptAndRestoresOnRestart) {
    CGrid_setMode(1);
    Radial_setMode(1);
    Runtime_setNoise(25);
    Wiper_setSpeed(0);
    EXPECT_EQ(CGrid_mode(), 2);
    EXPECT_EQ(Radial_mode(), 2);
    EXPECT_FLOAT_EQ(Runtime_getNoise(), 0);
    EXPECT_EQ(PPIMode_active(), 0);
    // Saving again here would store the stopped state, modes 2 and 2 with noise 0, and the restart
    // would bring that back.
    Wiper_setSpeed(0);   // a second stop must not forget what the first saved
    Wiper_setSpeed(30);
    EXPECT_EQ(CGrid_mode(), 1);
    EXPECT_EQ(Radial_mode(), 1);
    EXPECT_FLOAT_EQ(Runtime_getNoise(), 25);
    EXPECT_EQ(PPIMode_active(), 1);
}

// Labels run from -180 to 180 in steps of 30, with 180 itself positive: entry 7 stands at 210 and
// reads -150.
TEST_F(PeView, RadialLabelsAndSteps) {
    EXPECT_STREQ(Radial_entry(0).label, "");
    EXPECT_STREQ(Radial_entry(1).label, "30\xB0");
    EXPECT_STREQ(Radial_entry(6).label, "180\xB0");
    EXPECT_STREQ(Radial_entry(7).label, "-150\xB0");
    EXPECT_STREQ(Radial_entry(11).label, "-30\xB0");
    Radial_configure(1, 1);
    EXPECT_EQ(Radial_step(), 5) << "the table holds 72 steps of 5 degrees, not 360 of 1";
}

TEST_F(PeView, RingsAndRadialsRebuildWhenSwitchedBackOn) {
    CGrid_setMode(0);
    Radial_setMode(0);
    Radar_setScale(200, 50);   // builds nothing while off
    CGrid_setMode(1);
    Radial_setMode(1);
    EXPECT_NEAR(CGrid_entry(0, 1).radius, 10.02f, 1e-3) << "rings of the new range";
    EXPECT_NEAR(Radial_entry(0).y, CGrid_ringOuterPixels(), 1.0);
}

struct WindowCase { const char* name; int x, y; int gx, gy; };
// The window is 800 pixels over 1600 units with y turned round: gx = 2x - 800 and gy = 800 - 2y,
// so (100, 700) gives (-600, -600).
static const WindowCase kWindow[] = {
    {"centre pixel",       400, 400,    0,    0},
    {"top left",             0,   0, -800,  800},
    {"right on the axis",  800, 400,  800,    0},
    {"below on the axis",  400, 800,    0, -800},
    {"third quadrant",     100, 700, -600, -600},
};
TEST_F(PeView, WindowToScreenInEveryQuadrant) {
    for (const WindowCase& c : kWindow) {
        SCOPED_TRACE(c.name);
        int gx, gy;
        Radar_windowToScreen(c.x, c.y, &gx, &gy);
        EXPECT_NEAR(gx, c.gx, 1);
        EXPECT_NEAR(gy, c.gy, 1);
    }
}

TEST_F(PeView, CentreDragFollowsThePointerAndRebuildsAtTheEnd) {
    Runtime_mouseDown(600, 400, 1);   // far from the centre: a pick, no drag
    EXPECT_EQ(Wiper_dragging(), 0);
    Runtime_mouseUp(600, 400, 1);
    Runtime_mouseDown(405, 400, 1);   // 10 units off the centre
    EXPECT_EQ(Wiper_dragging(), 1);
    Runtime_mouseMove(500, 300);
    EXPECT_EQ(Radar_centreX(), 200);
    EXPECT_EQ(Radar_centreY(), 200);
    // Read after the move but before the release, to show that the rings wait for the end of the
    // drag.
    const float ringsBefore = CGrid_entry(0, 0).y;
    Runtime_mouseUp(500, 300, 1);
    EXPECT_EQ(Wiper_dragging(), 0);
    EXPECT_NE(CGrid_entry(0, 0).y, ringsBefore) << "rings rebuilt about the new centre";
    // With the centre off the middle, the far side of the view is further away than the scale, so
    // rings must reach beyond it.
    EXPECT_GT(CGrid_outerLimit(), Radar_scale());
}

TEST_F(PeView, OffsetsClampToTheView) {
    // Offsets are fractions of the 800-unit half view: 0.5 gives 400, and 5 is held at 800. A NaN
    // leaves x there while the y of the same call still counts.
    PPIMode_setOffset(5, -7);
    EXPECT_EQ(Radar_centreX(), 800);
    EXPECT_EQ(Radar_centreY(), -800);
    PPIMode_setOffset(NAN, 0.5f);
    EXPECT_EQ(Radar_centreX(), 800);
    EXPECT_EQ(Radar_centreY(), 400);
}

TEST_F(PeView, SteadyRingsAreLitButDoNotFade) {
    CGrid_setMode(1);
    CGrid_sweep(0.0f);
    EXPECT_FLOAT_EQ(CGrid_entry(0, 0).brightness, 6.0f / 4);
    EXPECT_FLOAT_EQ(CGrid_labelBrightness(0), 6.0f / 4) << "label bearing 0 lit by the beam";
    CGrid_decay();
    EXPECT_FLOAT_EQ(CGrid_entry(0, 0).brightness, 6.0f / 4);
    // Changing to mode 2 keeps the brightness, so one decay step takes 1.5 to 1.492.
    CGrid_setMode(2);
    CGrid_decay();
    EXPECT_FLOAT_EQ(CGrid_entry(0, 0).brightness, 6.0f / 4 - 0.008f);
}
