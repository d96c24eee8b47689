// wiper_test.cpp -- the sweep: its step in both modes and senses with the
// turn flags, the angle reductions, the sector test, the rpm measure, the
// setters' refusals, the external-sweep position, and the beam on screen.
#include "wiper.h"

#include "commands.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "grids.h"
#include "radar.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <cmath>

// Drives the sweep through its setters and its step, and reads back position, turn flag, sense,
// rpm and sector. The step takes its size from the sweep's rate and the runtime's wanted period,
// while the turn measure takes its time from the runtime's simTime, so the tests set these globals
// by hand. Sweep, view, rings and runtime are shared state, which is why both fixtures reset them
// before each test, the view first and the sweep after the rings. Later tests move the centre by
// dragging, send the setters as commands, and look for the drawn beam in the pixels.
static const float kPiF = 3.1415927f;
// 10 rpm is 60 degrees a second, or about 1.0472 rad/s.
static const double kTenRpm = 10.0 * 6.0 * M_PI / 180.0;   // rad/s
static const double kFrame = 1.0 / 30.0;

// A view of 1000 screen units, radar in the middle, no bearing ring, the
// full-circle cyclic sweep at 10 rpm and 30 frames a second.
static void resetView() {
    EngineFixture_setView(1000, 300.0f);
    g_radarView.originLocked = 0;
    g_runtime.wantedPeriod = kFrame;
    g_runtime.simTime = 0.0;
    g_runtime.rotationOffset = 0.0f;
    g_runtime.smoothLines = 0;
    g_runtime.mouseButton = 0;
}

static void resetSweep() {
    Wiper_configure(-kPiF, kPiF, 1);
    Wiper_init();
    // The increment is read back as the base rate and is kept apart from the rate, which is what
    // the step uses; both start at 10 rpm so that a test may change one alone.
    Wiper_setIncrement((float)kTenRpm);
    Wiper_setRate(kTenRpm);
}

class WiperTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetView();
        // A ring left on would change the beam length (950 units with the centred ring, 1100
        // without a bearing ring) and would let a drag begin.
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
        resetSweep();
    }
};

// ---- Step

struct StepCase {
    const char* name;
    int    mode;
    int    rSign;
    float  start, end;     // sector, relative to the beam offset
    float  from;           // position before the step
    double rate;           // rad/s
    float  position;       // after the step
    int    flag;
    int    rSignAfter;
};

static const float kStep = (float)(kFrame * kTenRpm);   // 0.0349066 rad

// The step limits are strict and the excess is dropped: 3.13 + 0.0349 = 3.1649 lies past pi, so
// the cyclic beam lands exactly on -pi, not 0.023 beyond it. In mode 2, 0.99 + 0.0349 = 1.0249 is
// held at 1.0 and the sense turns to -1. With start 1 and end -1, a beam put back on the start is
// already past the end, hence a turn at every step.
static const StepCase kSteps[] = {
    {"cyclic inside the sector advances", 1, 1, -kPiF, kPiF, 0.5f, kTenRpm, 0.5f + kStep, 0, 1},
    {"cyclic past the end starts at the start", 1, 1, -kPiF, kPiF, 3.13f, kTenRpm, -kPiF, 1, 1},
    {"cyclic counter-clockwise below the start jumps to the end", 1, -1, -kPiF, kPiF, -3.13f,
     kTenRpm, kPiF, 2, -1},
    {"cyclic exactly on the end does not turn", 1, 1, -1.0f, 1.0f, 1.0f, 0.0, 1.0f, 0, 1},
    {"cyclic inverted sector turns at every step", 1, 1, 1.0f, -1.0f, 0.0f, 0.0, 1.0f, 1, 1},
    {"back and forth reverses at the end", 2, 1, -1.0f, 1.0f, 0.99f, kTenRpm, 1.0f, 1, -1},
    {"back and forth stops just above the start", 2, -1, -1.0f, 1.0f, -0.99f, kTenRpm,
     -1.0f + 0.000001f, 2, 1},
    {"back and forth inside keeps its sense", 2, -1, -1.0f, 1.0f, 0.5f, kTenRpm, 0.5f - kStep, 0, -1},
};

TEST_F(WiperTest, StepMovesTheBeamAndRaisesTurnFlags) {
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        resetSweep();
        // The order matters: a change of mode puts the beam in the middle of the sector, and
        // setting the aperture pulls it inside the limits, so the position has to come after both
        // or the case would not start at its from value.
        Wiper_setMode(c.mode);
        Wiper_setAperture(c.start, c.end);
        Wiper_setrSign(c.rSign);
        Wiper_setPosition(c.from);
        Wiper_setRate(c.rate);
        EXPECT_EQ(Wiper_step(), c.flag);
        EXPECT_EQ(Wiper_turnFlag(), c.flag);
        EXPECT_NEAR(Wiper_position(), c.position, 1e-6);
        EXPECT_EQ(Wiper_rSign(), c.rSignAfter);
    }
}

TEST_F(WiperTest, BackAndForthDoesNotReportTheStartTwice) {
    Wiper_setMode(2);
    Wiper_setAperture(-1.0f, 1.0f);
    Wiper_setrSign(-1);
    Wiper_setPosition(-0.99f);
    ASSERT_EQ(Wiper_step(), 2);
    // With a zero rate the step only judges where the beam rests, so a flag here would be the same
    // arrival at the start reported again.
    Wiper_setRate(0.0);
    EXPECT_EQ(Wiper_step(), 0) << "resting 1e-6 above the start is inside the sector";
    // The first step has already turned the sense to +1, so the beam now climbs away from the
    // start.
    Wiper_setRate(kTenRpm);
    EXPECT_EQ(Wiper_step(), 0);
    EXPECT_GT(Wiper_position(), -1.0f);
}

// At 10 rpm and 30 frames a second the beam needs about 180 frames (6 s) a
// turn; the second counted turn gives the first measure.
TEST_F(WiperTest, TenRpmTurnsEverySixSecondsAndMeasuresTenRpm) {
    int turns = 0, lastTurnFrame = -1, gap = 0;
    // A turn takes at most 181 steps, so three fit in 543 frames; the limit of 600 only ends the
    // loop should the beam fail to turn.
    for (int frame = 0; frame < 600 && turns < 3; frame++) {
        g_runtime.simTime += kFrame;
        if (Wiper_step() == 0) continue;
        turns++;
        if (lastTurnFrame >= 0) gap = frame - lastTurnFrame;
        lastTurnFrame = frame;
        if (turns == 1) {
            EXPECT_EQ(Wiper_rpm(), 0.0f) << "the first turn gives no measure";
        }
    }
    ASSERT_EQ(turns, 3);
    // A turn of 2 pi at 0.0349066 rad a step is 180 steps. Landing exactly on the end is not yet a
    // turn, so rounding may cost one step more.
    EXPECT_GE(gap, 180);
    EXPECT_LE(gap, 181);
    // The tolerance allows for the extra frame: 181 frames are 6.033 s, which reads as 9.94 rpm.
    EXPECT_NEAR(Wiper_rpm(), 10.0f, 0.1f);
    EXPECT_EQ(Wiper_turnCount(), 3);
}

// The rpm is 60 divided by the seconds between two counted turns, so 5.0 and 11.0 give 60 / 6 =
// 10. Only the first count entries of times are used. An interval that is zero or negative leaves
// the rpm alone but still adds to the turn count.
struct TurnCase {
    const char* name;
    double times[3];   // simTime of each counted turn
    int    count;
    float  rpm;
};

static const TurnCase kTurns[] = {
    {"first turn gives no measure", {5.0}, 1, 0.0f},
    {"two turns 6 s apart read 10 rpm", {5.0, 11.0}, 2, 10.0f},
    {"a turn that took no time keeps the old rpm", {5.0, 11.0, 11.0}, 3, 10.0f},
    {"a turn back in time keeps the old rpm", {5.0, 11.0, 4.0}, 3, 10.0f},
};

TEST_F(WiperTest, CountTurnMeasuresRevolutionsPerMinute) {
    for (const TurnCase& c : kTurns) {
        SCOPED_TRACE(c.name);
        // Clears the turn count, which would otherwise run on from one case to the next.
        Wiper_init();
        for (int i = 0; i < c.count; i++) {
            g_runtime.simTime = c.times[i];
            Wiper_countTurn();
        }
        // Dividing by the zero interval of the third case would show up here as infinity.
        EXPECT_TRUE(std::isfinite(Wiper_rpm()));
        EXPECT_NEAR(Wiper_rpm(), c.rpm, 1e-4);
        EXPECT_EQ(Wiper_turnCount(), c.count);
    }
}

// With the bank's external sweep on, the client reports turns and frame
// pacing counts them: the step must not count them a second time.
TEST_F(WiperTest, ExternalSweepLeavesTurnCountingToThePacing) {
    ASSERT_EQ(DBank_open(TestEnv_uniqueKey()), 1);
    DBank_setExternalSweep(1);
    Wiper_setPosition(3.13f);
    // The flag is still raised for the caller; only the counting is left out.
    EXPECT_EQ(Wiper_step(), 1);
    EXPECT_EQ(Wiper_turnCount(), 0);
    DBank_setExternalSweep(0);
    // The first step wrapped the beam to the start of the sector, so it has to be put back just
    // below pi to turn again.
    Wiper_setPosition(3.13f);
    EXPECT_EQ(Wiper_step(), 1);
    EXPECT_EQ(Wiper_turnCount(), 1);
}

// ---- Angles

struct AngleCase {
    const char* name;
    float offset;
    float position;
    float angle;
};

// The angle is offset plus position, brought back by one turn where needed: 3 + 1 = 4 becomes
// -2.283. The last row matters because the float pi is slightly larger than the double one; a
// plain comparison with M_PI would throw that beam over to -pi.
static const AngleCase kAngles[] = {
    {"inside stays", 0.0f, 1.0f, 1.0f},
    {"offset 3 and position 1 wrap once", 3.0f, 1.0f, (float)(4.0 - 2.0 * M_PI)},
    {"negative side wraps up", -3.0f, -1.0f, (float)(-4.0 + 2.0 * M_PI)},
    {"the float pi limit keeps its side", 0.0f, kPiF, kPiF},
};

TEST_F(WiperTest, GetAngleReducesIntoMinusPiToPi) {
    for (const AngleCase& c : kAngles) {
        SCOPED_TRACE(c.name);
        Wiper_setBeamOffset(c.offset);
        Wiper_setPosition(c.position);
        EXPECT_NEAR(Wiper_getAngle(), c.angle, 1e-6);
    }
}

TEST_F(WiperTest, SetPositionReducesFullyAndIgnoresNonFinite) {
    // Ten whole turns plus 0.25, so taking off a single turn would not be enough. The tolerance is
    // wider because a float near 63 has steps of about 4e-6.
    Wiper_setPosition((float)(20.0 * M_PI + 0.25));
    EXPECT_NEAR(Wiper_position(), 0.25f, 1e-4);
    Wiper_setPosition(-7.0f);
    EXPECT_NEAR(Wiper_position(), (float)(-7.0 + 2.0 * M_PI), 1e-6);
    Wiper_setPosition(0.5f);
    Wiper_setPosition(NAN);
    Wiper_setPosition(INFINITY);
    EXPECT_FLOAT_EQ(Wiper_position(), 0.5f);
}

TEST_F(WiperTest, SectorAnglesAreReduced) {
    Wiper_setBeamOffset(3.0f);
    Wiper_setAperture(-1.0f, 1.0f);
    float s, e;
    Wiper_getSector(&s, &e);
    EXPECT_NEAR(s, 2.0f, 1e-6);
    // The end, 3 + 1 = 4, wraps to -2.283 and so lies below the start at 2. The width cannot be
    // had by subtracting these two angles; it still reads 2.
    EXPECT_NEAR(e, (float)(4.0 - 2.0 * M_PI), 1e-6);
    EXPECT_NEAR(Wiper_sectorWidth(), 2.0f, 1e-6);
}

// The limits are relative to the offset, while the direction tested is absolute and may be given
// in either form, -pi to pi or 0 to 2 pi.
struct InSectorCase {
    const char* name;
    float offset, start, end;
    float a;
    int   inside;
};

static const InSectorCase kInSector[] = {
    {"full circle holds everything", 0.0f, -kPiF, kPiF, 3.1f, 1},
    {"across south, positive side", kPiF, -0.1745329f, 0.1745329f, 3.0f, 1},
    {"across south, beyond pi", kPiF, -0.1745329f, 0.1745329f, 3.2f, 1},
    {"across south, negative side", kPiF, -0.1745329f, 0.1745329f, -3.0f, 1},
    {"across south, outside", kPiF, -0.1745329f, 0.1745329f, 2.9f, 0},
    {"north sector, 0..2pi form", 0.0f, -0.5f, 0.5f, (float)(2.0 * M_PI - 0.2), 1},
    {"north sector, outside", 0.0f, -0.5f, 0.5f, 1.0f, 0},
    {"the start itself is outside", 0.0f, -0.5f, 0.5f, -0.5f, 0},
    {"not a number is outside", 0.0f, -0.5f, 0.5f, NAN, 0},
};

TEST_F(WiperTest, InSectorTellsDirectionsInsideTheSector) {
    for (const InSectorCase& c : kInSector) {
        SCOPED_TRACE(c.name);
        Wiper_setBeamOffset(c.offset);
        Wiper_setAperture(c.start, c.end);
        EXPECT_EQ(Wiper_inSector(c.a), c.inside);
    }
}

// ---- Setters

struct ApertureCase {
    const char* name;
    float start, end;
    int   fullCircle;
    float storedStart, storedEnd;
};

// Both limits must come within 1e-6 of pi or go beyond it to make a full circle: 3.14159 misses pi
// by 2.7e-6, and 0 to 270 degrees fails on its start. Limits are not reduced, since 4.712 turned
// into -1.571 would put the end below the start and lose the width.
static const ApertureCase kApertures[] = {
    {"float pi limits are the full circle", -kPiF, kPiF, 1, -kPiF, kPiF},
    {"limits inside pi less 1e-6 are not", -3.14159f, 3.14159f, 0, -3.14159f, 3.14159f},
    {"limits beyond pi are stored as given", -10.0f, 10.0f, 1, -10.0f, 10.0f},
    {"0 .. 270 degrees keeps its width", 0.0f, 4.712389f, 0, 0.0f, 4.712389f},
    {"a narrow sector", -0.5f, 0.5f, 0, -0.5f, 0.5f},
};

TEST_F(WiperTest, SetApertureStoresTheLimitsAndDetectsTheFullCircle) {
    for (const ApertureCase& c : kApertures) {
        SCOPED_TRACE(c.name);
        Wiper_setAperture(c.start, c.end);
        double s, e;
        // Gives the limits as they were set, without the beam offset and unreduced, unlike
        // Wiper_getSector.
        Wiper_sectorLimits(&s, &e);
        EXPECT_EQ(Wiper_isFullCircle(), c.fullCircle);
        EXPECT_FLOAT_EQ((float)s, c.storedStart);
        EXPECT_FLOAT_EQ((float)e, c.storedEnd);
    }
}

TEST_F(WiperTest, SetApertureKeepsTheBeamInsideTheSector) {
    Wiper_setPosition(2.0f);
    Wiper_setAperture(-0.5f, 0.5f);
    // The beam is moved to the limit nearest to it, here the end and further down the start.
    EXPECT_FLOAT_EQ(Wiper_position(), 0.5f);
    Wiper_setPosition(-2.0f);
    Wiper_setAperture(-0.25f, 0.25f);
    EXPECT_FLOAT_EQ(Wiper_position(), -0.25f);
}

TEST_F(WiperTest, SettersRefuseWhatTheyCannotUse) {
    Wiper_setAperture(-0.5f, 0.5f);
    Wiper_setAperture(NAN, 1.0f);
    // One bad limit refuses the pair: the start stays at -0.5 although -1.0 alone would have been
    // accepted.
    Wiper_setAperture(-1.0f, INFINITY);
    double s, e;
    Wiper_sectorLimits(&s, &e);
    EXPECT_FLOAT_EQ((float)s, -0.5f);
    EXPECT_FLOAT_EQ((float)e, 0.5f);

    // The offset is held at the limit, not wrapped as a position is; wrapping would have made 4.0
    // into -2.283.
    Wiper_setBeamOffset(4.0f);
    EXPECT_FLOAT_EQ(Wiper_beamOffset(), kPiF) << "beyond pi is held at the float pi";
    Wiper_setBeamOffset(-4.0f);
    EXPECT_FLOAT_EQ(Wiper_beamOffset(), -kPiF);
    Wiper_setBeamOffset(NAN);
    EXPECT_FLOAT_EQ(Wiper_beamOffset(), -kPiF);

    Wiper_setIncrement(2.0f);
    Wiper_setIncrement(NAN);
    EXPECT_DOUBLE_EQ(Wiper_baseRate(), 2.0);
    Wiper_setRate(0.5);
    Wiper_setRate(INFINITY);
    EXPECT_DOUBLE_EQ(Wiper_rate(), 0.5);

    // The sense is reduced to its sign, with zero counted as forward, so it can never stop the
    // beam.
    const int signs[][2] = {{-5, -1}, {-1, -1}, {0, 1}, {1, 1}, {7, 1}};
    for (const auto& sg : signs) {
        Wiper_setrSign(sg[0]);
        EXPECT_EQ(Wiper_rSign(), sg[1]) << "argument " << sg[0];
    }
}

// Any mode is stored; a change restarts the beam in the middle of the
// sector. In a mode other than 1 and 2 the beam only advances: past the
// sector and round the circle, with no turn counted, its position kept
// within a turn.
TEST_F(WiperTest, SetModeStoresAnyModeAndOtherModesOnlyAdvance) {
    Wiper_setAperture(-1.0f, 0.5f);
    Wiper_setPosition(0.3f);
    // A step at zero rate clears any earlier turn flag without moving the beam, so the flag of 1
    // seen after the restart must come from the mode change.
    Wiper_setRate(0.0);
    Wiper_step();
    ASSERT_EQ(Wiper_turnFlag(), 0);
    Wiper_setMode(1);
    EXPECT_EQ(Wiper_turnFlag(), 0) << "the same mode does not restart";
    EXPECT_FLOAT_EQ(Wiper_position(), 0.3f);
    Wiper_setMode(2);
    EXPECT_EQ(Wiper_mode(), 2);
    EXPECT_FLOAT_EQ(Wiper_position(), -0.25f) << "restart in the middle of the sector";
    EXPECT_EQ(Wiper_turnFlag(), 1);

    for (int other : {0, 3, -1}) {
        SCOPED_TRACE(other);
        Wiper_setMode(other);
        EXPECT_EQ(Wiper_mode(), other);
        // One radian a step: 100 steps make almost 16 turns, so a position that was never reduced
        // would end near 100. The bound below is one turn plus one step.
        g_runtime.wantedPeriod = 1.0;
        Wiper_setRate(1.0);
        const int turns = Wiper_turnCount();
        for (int i = 0; i < 100; i++) EXPECT_EQ(Wiper_step(), 0);
        EXPECT_EQ(Wiper_turnCount(), turns) << "no turn is counted";
        EXPECT_LE(std::fabs(Wiper_position()), 2.0 * M_PI + 1.0) << "kept within a turn";
        // Going back to mode 1 makes the next setMode a real change, since setting the same mode
        // again does nothing.
        Wiper_setMode(1);
    }
}

// ---- Centre drag

TEST_F(WiperTest, DragStartsOnlyNearTheCentreWithTheLeftButton) {
    CRing_set(1);
    ASSERT_TRUE(CRing_isOn());
    g_runtime.mouseButton = 1;
    // Window pixel (500, 500) is the screen middle of a 1000-unit view.
    EXPECT_EQ(Wiper_dragCentre(0, 0), 0) << "far from the centre";
    EXPECT_EQ(Wiper_isDragging(), 0);
    EXPECT_EQ(Wiper_dragCentre(510, 505), 1);
    EXPECT_EQ(Wiper_isDragging(), 1);
    // The distance to the centre is tested only when a drag starts; from then on a pointer far
    // away is still taken.
    EXPECT_EQ(Wiper_dragCentre(0, 0), 1) << "a running drag keeps the mouse";
    // The drag has to end here, because a running one would accept the calls below and hide their
    // refusals.
    Wiper_endDrag(0, 0);
    EXPECT_EQ(Wiper_isDragging(), 0);

    g_runtime.mouseButton = 2;
    EXPECT_EQ(Wiper_dragCentre(500, 500), 0) << "only the left button drags";
    g_runtime.mouseButton = 1;
    g_radarView.originLocked = 1;
    EXPECT_EQ(Wiper_dragCentre(500, 500), 0) << "a locked origin does not move";
    EXPECT_EQ(Wiper_isDragging(), 0);
    g_radarView.originLocked = 0;
    CRing_set(0);
    EXPECT_EQ(Wiper_dragCentre(500, 500), 0) << "only inside the centred ring";
}

// The centre follows the pointer while it stays within 95 % of the centred
// ring (902.5 units); beyond, the drag goes on without moving it.
TEST_F(WiperTest, DragMovesTheCentreInsideTheRing) {
    CRing_set(1);
    g_runtime.mouseButton = 1;
    ASSERT_EQ(Wiper_dragCentre(500, 500), 1);
    EXPECT_EQ(Wiper_dragCentre(600, 450), 1);
    // The 1000-pixel window spans 2000 units, two to the pixel, and window rows run downwards: 100
    // pixels right gives x = 200, 50 pixels up gives y = 100.
    EXPECT_FLOAT_EQ(g_radarView.centreX, 200.0f);
    EXPECT_FLOAT_EQ(g_radarView.centreY, 100.0f);
    // 490 pixels right of the middle are 980 units, over the limit of 0.95 x 950 = 902.5. The call
    // still returns 1 because the drag itself goes on.
    EXPECT_EQ(Wiper_dragCentre(990, 500), 1);
    EXPECT_FLOAT_EQ(g_radarView.centreX, 200.0f) << "980 units lie beyond 95 % of the ring";
    Wiper_endDrag(990, 500);
    EXPECT_EQ(Wiper_isDragging(), 0);
    // With the centred ring on, the length is the ring's radius, although the centre has moved to
    // (200, 100).
    EXPECT_FLOAT_EQ(Wiper_length(), 950.0f);
    CRing_set(0);
}


// ---- Commands

TEST_F(WiperTest, SweepCommandsReachTheSweep) {
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    ASSERT_EQ(send_Wiper_setAperture(-0.5f, 0.5f), 1);
    ASSERT_EQ(send_Wiper_setBeamOffset(1.0f), 1);
    ASSERT_EQ(send_Wiper_setMode(2), 1);
    ASSERT_EQ(send_Wiper_setrSign(-3), 1);
    ASSERT_EQ(send_Wiper_setIncrement(2.0f), 1);
    ASSERT_EQ(send_Wiper_display(0), 1);
    // The sends go through the channel opened above and are applied here, so the sweep is read
    // only after this call. The values pass the same reductions as direct calls: the sense -3
    // arrives as -1.
    RControl_process();
    double s, e;
    Wiper_sectorLimits(&s, &e);
    EXPECT_FLOAT_EQ((float)s, -0.5f);
    EXPECT_FLOAT_EQ((float)e, 0.5f);
    EXPECT_FLOAT_EQ(Wiper_beamOffset(), 1.0f);
    EXPECT_EQ(Wiper_mode(), 2);
    EXPECT_EQ(Wiper_rSign(), -1);
    EXPECT_DOUBLE_EQ(Wiper_baseRate(), 2.0);
    EXPECT_EQ(Wiper_isDisplayed(), 0);
}
// ---- Drawing

class WiperDrawTest : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        // A skipped GL fixture leaves nothing to draw with, so the set-up stops before the grid
        // and the frame.
        if (IsSkipped()) return;
        resetView();
        CGrid_init(40);
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
        CGrid_build();
        resetSweep();
        // Must follow the rings being switched off, since the length depends on them; the first
        // drawing test counts on 1100 units.
        Wiper_updateLength();
        Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
        beginFrame(1000, 1000);
    }
};

// Each channel is the base colour times 255: 0.29 gives 74, 0.59 gives 150 and 0.35 gives 89.
static const Rgb kBeamColour = {74, 150, 89};   // the base colour at intensity 1

// Without a bearing ring the beam runs 1.1 x the scale (1100 units) from the
// centre along its angle, in the base colour.
TEST_F(WiperDrawTest, BeamPointsAlongItsAngleInTheBaseColour) {
    ASSERT_FLOAT_EQ(Wiper_length(), 1100.0f);
    Wiper_setPosition((float)(M_PI / 2));
    Wiper_draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(500, 0), kBeamColour, 2)) << pixelAtView(500, 0);
    EXPECT_TRUE(Rgb_near(pixelAtView(950, 0), kBeamColour, 2)) << pixelAtView(950, 0);
    // The frame is 200 pixels wide for 2000 units, ten units to the pixel, so a beam pointing east
    // lies on row 100. The counted areas keep some pixels clear of it.
    EXPECT_EQ(litPixels(0, 0, 199, 90), 0) << "nothing north of the beam";
    EXPECT_EQ(litPixels(0, 110, 199, 199), 0) << "nothing south of the beam";
    EXPECT_EQ(litPixels(0, 0, 95, 199), 0) << "nothing west of the centre";
}

TEST_F(WiperDrawTest, IntensityAndDisplaySwitch) {
    Wiper_setBeamIntensity(0.5f);
    Wiper_setPosition(0.0f);
    Wiper_draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(0, 500), Rgb{37, 75, 45}, 2)) << pixelAtView(0, 500);
    // The second check needs a fresh frame, or the beam just drawn would be counted as lit.
    beginFrame(1000, 1000);
    Wiper_display(0);
    Wiper_draw();
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0);
}

// With the PPI centre below the middle the beam stops on the centred ring
// (radius 950): north it ends at y = 950, east at x = sqrt(950^2 - 400^2).
TEST_F(WiperDrawTest, BeamFromAnOffCentreRadarEndsOnTheCentredRing) {
    CRing_set(1);
    g_radarView.centreY = -400.0f;
    CRing_build();
    // The length is worked out again once the ring is on and the centre has moved. Drawing still
    // goes by the crossing with the ring: to the north the beam covers 400 + 950 = 1350 units,
    // more than that length.
    Wiper_updateLength();
    Wiper_setPosition(0.0f);
    Wiper_draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(0, 900), kBeamColour, 2)) << pixelAtView(0, 900);
    EXPECT_EQ(litPixels(95, 0, 105, 1), 0) << "nothing beyond the ring";
    beginFrame(1000, 1000);
    Wiper_setPosition((float)(M_PI / 2));
    Wiper_draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(800, -400), kBeamColour, 2)) << pixelAtView(800, -400);
    // The crossing at x = 862 is near column 186 and y = -400 is row 140, so the area counted
    // starts just past the end of the beam.
    EXPECT_EQ(litPixels(190, 135, 199, 145), 0) << "stops at x = 862";
    CRing_set(0);
}

// A radar outside the centred ring's circle (but inside 90 % of the view,
// so the ring stays on) finds no crossing ahead when it looks away from the
// ring: the beam runs its length along its angle, never back through the
// ring behind the radar.
TEST_F(WiperDrawTest, BeamFromOutsideTheRingEndsAtItsLength) {
    CRing_set(1);
    // The radar is about 1202 units from the middle, outside the radius of 950. Looking north, the
    // line it lies on meets no part of the ring ahead.
    g_radarView.centreX = 850.0f;
    g_radarView.centreY = 850.0f;
    ASSERT_TRUE(CRing_isOn());
    Wiper_updateLength();
    ASSERT_FLOAT_EQ(Wiper_length(), 950.0f);
    Wiper_setPosition(0.0f);
    Wiper_draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(850, 950), kBeamColour, 2)) << pixelAtView(850, 950);
    // The radar is at pixel (185, 15), so lit pixels from row 17 down would mean a beam drawn
    // backwards.
    EXPECT_EQ(litPixels(170, 17, 199, 199), 0) << "nothing south of the radar, where the ring lies";
    g_radarView.centreX = 0.0f;
    g_radarView.centreY = 0.0f;
    CRing_set(0);
}

// The rotation offset (degrees) turns the beam on the scope, not its angle.
TEST_F(WiperDrawTest, RotationOffsetTurnsTheBeamOnTheScope) {
    g_runtime.rotationOffset = 90.0f;
    Wiper_setPosition(0.0f);
    Wiper_draw();
    g_runtime.rotationOffset = 0.0f;
    // The offset affects only the drawing: the angle still reads 0 while the beam, turned by 90
    // degrees, shows up in the east.
    EXPECT_FLOAT_EQ(Wiper_getAngle(), 0.0f);
    EXPECT_TRUE(Rgb_near(pixelAtView(500, 0), kBeamColour, 2)) << pixelAtView(500, 0);
    EXPECT_EQ(litPixels(90, 0, 110, 90), 0) << "nothing north";
}
