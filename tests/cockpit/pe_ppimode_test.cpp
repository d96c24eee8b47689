// pe_ppimode_test.cpp -- PPI blobs: refresh, free slots, capacity, scan
// window, expiry across cells and sectors, pick.
#include "pe_fixture.h"

#include <cmath>

using namespace pe;

// Checks how PPI blobs are stored in one-degree cells, offered by the scan, expired by the beam,
// faded and picked. Tests either add blobs directly or store echoes in the data bank and count how
// many the scan hands to a hook. Blob expiry depends on turns, so tests that need old blobs call
// PPIMode_newTurn between adding and updating. The scan's result depends on the beam angle passed
// in, the sweep speed and the direction sign.
static const float kC[3] = {1, 1, 1};
// Takes degrees and passes on the engine's result: 1 appended, 2 free slot reused, 3 blob
// refreshed, 0 refused.
static int add(float azDeg, float range, int kind = 0, float size = 3) {
    return PPIMode_addEcho((float)(azDeg * kDegToRad), range, size, kind, 1.0f, kC[0], kC[1], kC[2], 0);
}

class PePpi : public PeFixture {
protected:
    void SetUp() override {
        PeFixture::SetUp();
        // With the hooks out, blobs come just from the test's own calls; scan tests put countHook
        // in afterwards.
        PPIMode_setEchoHook(nullptr);
        PPIMode_setFrameHook(nullptr);
        PPIMode_setXEchoHook(nullptr);
        PPIMode_setIncrustHook(nullptr);
    }
};

TEST_F(PePpi, AddResultsRefreshFreeAppend) {
    EXPECT_EQ(add(10.5f, 50), 1) << "appended";
    EXPECT_EQ(add(10.5f, 50), 1) << "same turn: no refresh, a new blob";
    PPIMode_newTurn();
    EXPECT_EQ(add(10.5f, 50.02f), 3) << "a later turn refreshes within resolution / 3000 km";
    EXPECT_EQ(add(10.5f, 50.02f, -1), 1) << "another merge class does not refresh it";
    // Size 0 marks a blob as free. The range of 70 is far from the stored 50, so no refresh can
    // take precedence.
    PPIMode_cell(10)->blobs[1].size = 0;
    EXPECT_EQ(add(10.5f, 70), 2) << "a free slot is taken";
}

TEST_F(PePpi, BlobsBeyondTheOuterPixelsAndTinySizesAreStoredFree) {
    EXPECT_EQ(add(10, 150), 1);   // 1200 units > 800
    EXPECT_EQ(add(11, 50, 0, 0.5f), 1);
    EXPECT_EQ(countBlobs(), 0);
}

TEST_F(PePpi, NonFiniteBlobsAreDropped) {
    EXPECT_EQ(PPIMode_addEcho(NAN, 10, 3, 0, 1, 1, 1, 1, 0), 0);
    EXPECT_EQ(PPIMode_addEcho(0.1f, INFINITY, 3, 0, 1, 1, 1, 1, 0), 0);
    // 0.1 rad is 5.7 degrees, so the blob with the infinite range would have landed in cell 5.
    EXPECT_EQ(PPIMode_cell(5)->count, 0);
}

TEST_F(PePpi, FullCellRefusesWithItsMessage) {
    // All adds fall in one turn, so close neighbours are appended and not merged.
    for (int i = 0; i < kPpiCellBlobs; i++) ASSERT_EQ(add(20.5f, 1 + i * 0.05f), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(add(20.5f, 90), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PPIMode_addEcho warning! MaxSize (1024) reached!\n");
}

TEST(PePpiCells, CellOfAzimuth) {
    EXPECT_EQ(PPIMode_cellOf(0), 0);
    EXPECT_EQ(PPIMode_cellOf((float)(-0.5 * kDegToRad)), 359);
    // Too large an angle is held at the last cell and not wrapped: 100 rad wrapped would be cell
    // 329.
    EXPECT_EQ(PPIMode_cellOf(100), 359);
    EXPECT_EQ(PPIMode_cellOf(NAN), 0);
}

// These counters outlive a test, so each scan test sets s_offered to zero before its first update.
static int s_offered;
static float s_lastAz;
static int countHook(float az, const PanelEchoEntry&) { s_offered++; s_lastAz = az; return 0; }

TEST_F(PePpi, ScanWindowIsBehindTheBeamAndNotAtIt) {
    PPIMode_setEchoHook(countHook);
    DBank_updateEchoList(echo(1, 30, 50), 1);
    s_offered = 0;
    PPIMode_update((float)(30 * kDegToRad));
    EXPECT_EQ(s_offered, 0) << "an echo exactly at the beam is not offered";
    PPIMode_update((float)(31 * kDegToRad));
    EXPECT_EQ(s_offered, 1);
    Wiper_setrSign(0);
    PPIMode_update((float)(31 * kDegToRad));
    EXPECT_EQ(s_offered, 1) << "rSign 0 offers nothing";
}

TEST_F(PePpi, ScanCrossesSectorBoundariesAndTheSeam) {
    PPIMode_setEchoHook(countHook);
    DBank_updateEchoList(echo(1, 4.5f, 50), 1);      // sector 0
    DBank_updateEchoList(echo(2, -179.5f, 50), 1);   // sector 18, just past the seam
    s_offered = 0;
    PPIMode_update((float)(5.5 * kDegToRad));   // beam in sector 1, window reaches sector 0
    EXPECT_EQ(s_offered, 1);
    PPIMode_update((float)(-179 * kDegToRad));
    EXPECT_EQ(s_offered, 2);
    s_offered = 0;
    Wiper_setrSign(-1);
    // The echo at -179.5 lies one degree past the beam at 179.5, reached only by crossing the
    // seam.
    PPIMode_update((float)(179.5 * kDegToRad));   // reversed: window ahead, across +-180
    EXPECT_EQ(s_offered, 1);
}

// Sector 36 is the last before north, so the scan has to wrap to sector 0 to find this echo.
TEST_F(PePpi, FastReversedSweepInSector36AlsoScansSector0) {
    PPIMode_setEchoHook(countHook);
    Wiper_setSpeed(40);
    Wiper_setrSign(-1);
    DBank_updateEchoList(echo(1, 2, 50), 1);   // sector 0
    s_offered = 0;
    PPIMode_update((float)(-2 * kDegToRad));   // sector 36, the window runs up to 2 degrees
    EXPECT_EQ(s_offered, 1);
}

TEST_F(PePpi, ExpiryFreesEveryCellTheBeamCrossed) {
    add(10.5f, 50);
    add(11.5f, 50);
    add(12.5f, 50);
    PPIMode_newTurn();
    Wiper_setSpeed(50);   // 2.9 degrees a frame
    PPIMode_update((float)(9.9 * kDegToRad));
    EXPECT_EQ(countBlobs(), 2) << "cell 9 and 10 expired";
    // The beam then goes from 9.9 to 12.7 degrees, 2.8 in one frame, so freeing just the cell
    // under it would leave cell 11 behind.
    PPIMode_update((float)(12.7 * kDegToRad));
    EXPECT_EQ(countBlobs(), 0) << "cells 11 and 12 crossed in one frame";
}

TEST_F(PePpi, DecayFadesThenFrees) {
    add(10.5f, 50);
    PPIMode_setDecay(0.5f);
    PPIMode_decay();
    EXPECT_FLOAT_EQ(PPIMode_cell(10)->blobs[0].intensity, 0.5f);
    PPIMode_decay();
    PPIMode_decay();
    EXPECT_EQ(countBlobs(), 0);
}

TEST_F(PePpi, PickSelectsTheNearestEchoOrNone) {
    DBank_updateEchoList(echo(4, 90, 50), 1);   // at (400, 0) units: window pixel (600, 400)
    EXPECT_EQ(PPIMode_pick(601, 401), 1);
    EXPECT_EQ(DBank_selectedEcho(), 4);
    // A miss also drops the earlier selection, leaving -1.
    EXPECT_EQ(PPIMode_pick(100, 100), 0);
    EXPECT_EQ(DBank_selectedEcho(), -1);
}
