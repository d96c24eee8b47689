// pe_armode_test.cpp -- A/R traces: samples, window placement, weights,
// fill-in, decay, and the zoom-box drag.
#include "pe_fixture.h"

#include <cmath>

using namespace pe;

class PeAr : public PeFixture {
protected:
    // The base SetUp comes first because it resets and initialises the runtime. The hooks are
    // cleared after that, so a test starts with none set and installs the one it needs.
    void SetUp() override {
        PeFixture::SetUp();
        ARMode_setEchoHook(nullptr);
        ARMode_setEchoWindowHook(nullptr);
        ARMode_setXEchoHook(nullptr);
        ARMode_setXEchoWindowHook(nullptr);
        ARMode_setNoiseHook(nullptr);
        ARMode_setWindowNoiseHook(nullptr);
    }
};

TEST_F(PeAr, SampleInTheSameFrameKeepsTheStronger) {
    ARMode_update(0);   // frame count 1: cells from frame 0 count as old
    ARMode_addSample(50, 0.8f, 0.5f);
    // Range maps linearly to a cell, as range x 1024 / span cut to a whole number. The pointer is
    // kept because all three samples of this test are expected in the same cell.
    ArSample* c = ARMode_mainCell((int)(50 * 1024 / ARMode_mainTrace().span));
    ARMode_addSample(50.01f, 0.3f, 0.9f);
    EXPECT_FLOAT_EQ(c->amplitude, 0.8f);
    EXPECT_FLOAT_EQ(c->brightness, 0.5f) << "a weaker sample changes only range and stamp";
    EXPECT_FLOAT_EQ(c->range, 50.01f);
    ARMode_addSample(50, 0.9f, 1.0f);
    // The stronger sample adds its brightness divided by 2.5 to what the cell held: 1.0 / 2.5 +
    // 0.5 = 0.9. The 0.9 of the weaker sample in between left no trace in the sum.
    EXPECT_FLOAT_EQ(c->brightness, 1.0f / 2.5f + 0.5f);
}

TEST_F(PeAr, SamplesOutsideTheTracesAreIgnored) {
    ARMode_addSample(-1, 1, 1);
    ARMode_addSample(1e9f, 1, 1);
    // NaN needs its own case, since every ordered comparison with it is false and a plain "below
    // start or above end" test would let it pass.
    ARMode_addSample(NAN, 1, 1);
    ARMode_addWindowSample(NAN, 1, 1);
    for (int i = 0; i < kArMainCells; i++) EXPECT_EQ(ARMode_mainCell(i)->amplitude, 0);
}

TEST_F(PeAr, WindowPlacement) {
    ARMode_setWinSize(100);
    ARMode_setWinPos(0.7f);
    EXPECT_FLOAT_EQ(ARMode_windowTrace().start, 0) << "a window as wide as the trace starts at 0";
    ARMode_setWinSize(20);
    // Position 1 puts the window's end, not its start, on the end of the trace, so the window
    // never reaches past it.
    ARMode_setWinPos(1);
    EXPECT_NEAR(ARMode_windowTrace().end, ARMode_mainTrace().span, 1e-3);
    const float span = ARMode_windowTrace().span;
    ARMode_setWinSize(0);
    ARMode_setWinSize(-5);
    ARMode_setWinSize(NAN);
    EXPECT_FLOAT_EQ(ARMode_windowTrace().span, span) << "sizes of 0 or less are refused";
}

static int s_hits;
// Starts at 2 so that the first smaller weight replaces it. The test below does not reset it
// between its two updates and reads it only after the first.
static float s_minWeight = 2;
static void weightHook(float, const ArHit& h) { s_hits++; if (h.weight < s_minWeight) s_minWeight = h.weight; }

TEST_F(PeAr, FullApertureHandsEveryEchoOver) {
    ARMode_setEchoHook(weightHook);
    // The azimuths run from -150 to 180 degrees in steps of 30, and i = 6 is the one at 0.
    for (int i = 1; i <= 12; i++) DBank_updateEchoList(echo(i, i * 30.0f - 180, 10.0f * i), 1);
    s_hits = 0;
    ARMode_update(0);
    EXPECT_EQ(s_hits, 12);
    EXPECT_GE(s_minWeight, 0.5f * ARMode_power() - 1e-6) << "within the main end the weight is at least 0.5 x power";
    ARMode_setAperture(0);   // refused: the aperture divides the weight
    EXPECT_GT(ARMode_aperture(), 0);
    // With 30 degrees between neighbours, a 10 degree aperture around beam 0 can hold only the
    // echo at 0.
    ARMode_setAperture((float)(10 * kDegToRad));
    s_hits = 0;
    ARMode_update(0);
    EXPECT_EQ(s_hits, 1) << "only the echo at 0 degrees";
}

// Both neighbours hold 0.8. A middle cell at 0.2 is lifted to 0.8 and one at 0.3 is left alone, so
// the limit applies to the cell's own amplitude and lies between the two.
TEST_F(PeAr, FillInOnlyUnderAQuarter) {
    ArSample* a = ARMode_windowCell(100);
    ArSample* b = ARMode_windowCell(101);
    ArSample* c = ARMode_windowCell(102);
    a->amplitude = c->amplitude = 0.8f;
    b->amplitude = 0.2f;
    ARMode_update(0);
    EXPECT_FLOAT_EQ(b->amplitude, 0.8f);
    b->amplitude = 0.3f;
    ARMode_update(0);
    EXPECT_FLOAT_EQ(b->amplitude, 0.3f);
}

TEST_F(PeAr, DecayFactorStartsNear0934AndStaysBelowOne) {
    EXPECT_NEAR(ARMode_decayFactor(), 0.9336f, 1e-3);
    ARMode_setDecay(-1e6f);
    // A factor of one or more would keep samples from fading, so even an absurd decay setting has
    // to stay below it.
    EXPECT_LT(ARMode_decayFactor(), 1.0f);
}

TEST_F(PeAr, DragOutsideTheBoxRowsDoesNothing) {
    Runtime_setRadarMode(2);
    const float start = ARMode_windowTrace().start;
    // Window y is turned over and doubled, gy = 800 - 2y: 100 gives 600 and, further down, 320
    // gives 160.
    Runtime_mouseDown(200, 100, 1);   // gy = 600: above the box
    EXPECT_FLOAT_EQ(ARMode_windowTrace().start, start);
    Runtime_mouseUp(200, 100, 1);
    Runtime_mouseDown(700, 320, 1);   // gy = 160: in the rows
    EXPECT_GT(ARMode_windowTrace().start, start);
}
