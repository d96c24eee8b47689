// pe_bmode_test.cpp -- B-scope cells, slot order, capacity, projections.
#include "pe_fixture.h"

#include <cmath>

using namespace pe;

// Takes degrees for readable tests and hands on radians. Intensity defaults to 1 because a blob of
// intensity 0 counts as a free slot. The result is 1 when stored and 0 when the cell is full.
static int addB(float azDeg, float range, float intensity = 1) {
    return BMode_addEcho((float)(azDeg * kDegToRad), range, 2, 0, intensity, 1, 1, 1, 0);
}

using PeB = PeFixture;

TEST_F(PeB, NegativeHalfDegreeLandsInCell180) {
    // The cells are two degrees wide. -0.5 is 359.5 degrees, or 179.75 steps, and lands in cell
    // 180 rather than in cell 0 on the other side of the seam. NaN gives 0, which is still a valid
    // index.
    EXPECT_EQ(BMode_cellOf((float)(-0.5 * kDegToRad)), 180);
    EXPECT_EQ(BMode_cellOf(0), 0);
    EXPECT_EQ(BMode_cellOf(NAN), 0);
}

TEST_F(PeB, FreeSlotBeforeRefreshAndZeroIntensityIsFree) {
    EXPECT_EQ(addB(10.2f, 50, 0), 1);
    EXPECT_EQ(addB(10.2f, 60), 1);
    EXPECT_EQ(BMode_cell(5)->count, 1) << "the zero-intensity blob was at once a free slot";
    BMode_newTurn();
    // Zeroing the intensity by hand stands in for a blob that has faded out.
    BMode_cell(5)->blobs[0].intensity = 0;
    addB(10.2f, 70);
    EXPECT_EQ(BMode_cell(5)->blobs[0].range, 70) << "free slot taken first";
}

TEST_F(PeB, FullCellStillTakesFadedSlots) {
    for (int i = 0; i < kBCellBlobs; i++) ASSERT_EQ(addB(20.2f, 1 + i * 0.1f), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(addB(20.2f, 99), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "BMode_addEcho error: No more space on this echo angle (20)!\n");
    // Fullness is judged from the slots at each call, so one faded slot in the middle is enough to
    // make the next add succeed.
    BMode_cell(10)->blobs[3].intensity = 0;
    EXPECT_EQ(addB(20.2f, 99), 1) << "a cell that filled once is not refused for ever";
}

TEST_F(PeB, ProjectionsAndZeroWidthSector) {
    EXPECT_NEAR(BMode_azimuthToX(-kPi + 1e-4f), -760, 1);
    EXPECT_EQ(BMode_azimuthToX(0), 0);
    EXPECT_EQ(BMode_rangeToY(0), -760);
    EXPECT_EQ(BMode_rangeToY(100), 760);
    // A sector of zero width would make the projection divide by zero; the middle of the screen,
    // 0, is the agreed answer.
    Wiper_setAperture(0.5f, 0.5f);
    EXPECT_EQ(BMode_azimuthToX(0.5f), 0);
}

TEST_F(PeB, AzimuthsUnwrapIntoAnOffsetSector) {
    Wiper_setAperture(-0.5f, 0.5f);
    Wiper_setBeamOffset(3.0f);   // sector 2.5 .. 3.5 rad, across the seam
    // Without unwrapping, -3.0 would fall far left of the sector. As 3.283 it lies 0.283 right of
    // the centre at 3.0, and with a half width of 0.5 that is about 430 of 760 pixels.
    const int x = BMode_azimuthToX(-3.0f);   // = 3.283 rad
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 760);
}

TEST_F(PeB, BeamOffsetMovesEveryBlob) {
    addB(30, 50);
    const int before = BMode_cell(15)->blobs[0].x;
    Wiper_setBeamOffset((float)(10 * kDegToRad));
    // Blobs store their x, so moving the offset has to recompute those already filed. With the
    // sector moved 10 degrees up, the blob at 30 degrees lies nearer the middle.
    EXPECT_LT(BMode_cell(15)->blobs[0].x, before);
}

static int s_calls;
static float s_beamSeen;
static int hook(float beam, const PanelEchoEntry&) { s_calls++; s_beamSeen = beam; return 0; }

TEST_F(PeB, HooksGetTheWholeSectorWithTheBeamAngle) {
    BMode_setEchoHook(hook);
    // 18 and 22 degrees both round to bank sector 2, the one the beam at 20 falls in. The hook is
    // passed the beam's angle, not the echo's own.
    DBank_updateEchoList(echo(1, 18, 50), 1);
    DBank_updateEchoList(echo(2, 22, 60), 1);
    s_calls = 0;
    BMode_update((float)(20 * kDegToRad));
    EXPECT_EQ(s_calls, 2);
    EXPECT_FLOAT_EQ(s_beamSeen, (float)(20 * kDegToRad));
}

TEST_F(PeB, PpiCentreOffsetRebuildsTheRangeAxis) {
    addB(30, 50);
    const int before = BMode_cell(15)->blobs[0].y;
    PPIMode_setOffset(0.5f, 0);   // the outer limit grows with the centre's distance
    EXPECT_LT(BMode_cell(15)->blobs[0].y, before);
    int x, y;
    BMode_project((float)(30 * kDegToRad), 50, &x, &y);
    // The stored y must equal a fresh projection of the same point; if only new blobs used the new
    // range axis, old ones would drift off the grid.
    EXPECT_EQ(BMode_cell(15)->blobs[0].y, y) << "blobs and grid share one projection";
}
