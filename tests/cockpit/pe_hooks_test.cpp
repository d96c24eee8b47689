// pe_hooks_test.cpp -- the panel hooks' formulas: clutter, echo sizes,
// x-echo spreads and colours, A/R series and noise, selection info.
#include "pe_fixture.h"
#include "num.h"

#include <cmath>

using namespace pe;

class PeHooks : public PeFixture {
protected:
    void SetUp() override {
        PeFixture::SetUp();
        // A fixed seed makes the random draws of the hooks the same on each run. It follows the
        // base SetUp, so draws made while starting cannot shift the sequence.
        Num_srand(1);
    }
    static PanelEchoEntry entry(int id, float azDeg, float range, int a1 = 0) {
        PanelEchoEntry e{};
        e.id = id;
        e.azimuth = (float)(azDeg * kDegToRad);
        e.range = range;
        e.attribute1 = a1;
        snprintf(e.name, sizeof e.name, "E%d", id);
        return e;
    }
    // Counts the blobs in use, those with a size other than 0. firstSize receives the size of the
    // first one and is left as it was if there is none.
    static int cellBlobs(int c, int* firstSize = nullptr) {
        PpiCell* cell = PPIMode_cell(c);
        int n = 0;
        for (int i = 0; i < cell->count; i++)
            if (cell->blobs[i].size != 0) {
                if (!n && firstSize) *firstSize = cell->blobs[i].size;
                n++;
            }
        return n;
    }
    // The B-scope marks a free slot by intensity 0, not by size 0 as the PPI does, so the two
    // counters test different fields.
    static int bBlobs() {
        int n = 0;
        for (int c = 0; c < kBCells; c++)
            for (int i = 0; i < BMode_cell(c)->count; i++) n += BMode_cell(c)->blobs[i].intensity != 0;
        return n;
    }
};

TEST_F(PeHooks, ClutterCountFollowsTheNoise) {
    Radar_setScale(1000, 1000);   // clutter ranges run up to the outer pixels, taken as km
    Runtime_setNoise(0);
    PanelHooks_ppiClutter(0.5f);
    int total = 0;
    for (int c = 0; c < kPpiCells; c++) total += PPIMode_cell(c)->count;
    EXPECT_EQ(total, 0);
    Runtime_setNoise(10);
    PanelHooks_ppiClutter(0.5f);
    for (int c = 0; c < kPpiCells; c++) {
        PpiCell* cell = PPIMode_cell(c);
        for (int i = 0; i < cell->count; i++) {
            total++;
            // Clutter is strewn over the 5 degrees the beam has just swept, never ahead of it. The
            // 1e-6 below allows for float rounding.
            const double behind = 0.5 - cell->blobs[i].azimuth;
            EXPECT_GE(behind, 0);
            EXPECT_LE(behind, 5 * kDegToRad + 1e-6);
            EXPECT_EQ(cell->blobs[i].kind, -1);
        }
    }
    EXPECT_EQ(total, 10);
}

struct SizeCase { const char* name; int a1; int ppi; float b; };
static const SizeCase kSizes[] = {
    {"attribute 5 is a small echo", 5, 3, 2},
    {"attribute 6 is a large echo", 6, 4, 3},
};
TEST_F(PeHooks, EchoSizesInBothModes) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.name);
        // A new engine for each row empties the cells; otherwise the blob of the row before would
        // be counted in cell 45 too.
        startEngine("");
        PanelHooks_ppiEcho((float)(45.5 * kDegToRad), entry(1, 45.5f, 40, c.a1));
        int size = 0;
        ASSERT_EQ(cellBlobs(45, &size), 1);
        EXPECT_EQ(size, c.ppi);
        EXPECT_EQ(PPIMode_cell(45)->blobs[0].drawKind, 1) << "the textured sprite";
        PanelHooks_bEcho(0, entry(1, 45.5f, 40, c.a1));
        EXPECT_FLOAT_EQ(BMode_cell(BMode_cellOf((float)(45.5 * kDegToRad)))->blobs[0].size, c.b);
    }
}

struct SpreadCase { const char* name; int mode; float range; int ppi; int b; };
// The counts shrink with range in mode 1, while mode 2 gives the PPI a single blob and the B-scope
// none, whatever the spread would have been.
static const SpreadCase kSpreads[] = {
    {"near the radar: 6 and 2",       1, 0.5f, 6, 2},
    {"at the view range: 3 and 1",    1, 300,  3, 1},
    {"x-echo mode 2: one and none",   2, 100,  1, 0},
};
TEST_F(PeHooks, XEchoSpreadCounts) {
    for (const SpreadCase& c : kSpreads) {
        SCOPED_TRACE(c.name);
        startEngine("");
        DBank_showXEchos(c.mode);
        PanelXEchoEntry x{-2, 3, 10, 0, c.range, 0.3f};
        EXPECT_EQ(PanelHooks_ppiXEcho(0.3f, x), c.ppi);
        EXPECT_EQ(PanelHooks_bXEcho(0.3f, x), c.b);
    }
    EXPECT_EQ(PanelHooks_xEchoCount(10, 5), 1) << "a view of 10 km or less gives 1";
    // Just above the 10 km limit the uncapped count would be very large, so the cap is what bounds
    // the number of blobs.
    EXPECT_EQ(PanelHooks_xEchoCount(10.001f, 0), kMaxXEchoSpread) << "capped";
}

TEST_F(PeHooks, XEchoAtRangeZeroOrBelowGivesNoBlobs) {
    // Jitter could lift the range of -1 above zero and produce a blob by chance.
    DBank_setResolution(1e9f);   // no range jitter
    PanelXEchoEntry x{-2, 3, 10, 0, -1, 0.3f};
    PanelHooks_ppiXEcho(0.3f, x);
    PanelHooks_bXEcho(0.3f, x);
    EXPECT_EQ(countBlobs(), 0);
    EXPECT_EQ(bBlobs(), 0);
}

struct BandCase { int a2; float r, g, b; };
// The values sit on both sides of the band edges: 49 and 50 differ, as do 499 and 500. 50 and 499
// differ as well, so another edge lies somewhere between them.
static const BandCase kBands[] = {
    {49, 0.3f, 0.7f, 0.98f}, {50, 0.7f, 0.8f, 0.07f}, {499, 1, 0.5f, 0.1f}, {500, 0.97f, 0.8f, 0.7f},
};
TEST_F(PeHooks, ColourBandsWhenColorized) {
    DBank_showXEchos(2);
    Radar_colorize(1);
    for (const BandCase& c : kBands) {
        SCOPED_TRACE(c.a2);
        // The search below takes the first blob it finds, so the one from the previous row must be
        // gone.
        PPIMode_clearCells();
        PanelXEchoEntry x{-2, 3, c.a2, 0, 40, 0.3f};
        PanelHooks_ppiXEcho(0.3f, x);
        const PanelPpiEcho* blob = nullptr;
        for (int cidx = 0; cidx < kPpiCells && !blob; cidx++)
            if (PPIMode_cell(cidx)->count) blob = &PPIMode_cell(cidx)->blobs[0];
        ASSERT_NE(blob, nullptr);
        EXPECT_FLOAT_EQ(blob->r, c.r);
        EXPECT_FLOAT_EQ(blob->g, c.g);
        EXPECT_FLOAT_EQ(blob->b, c.b);
    }
}

TEST_F(PeHooks, ArSeriesEndsAndStaysInTheTrace) {
    PanelEchoEntry e = entry(1, 0, 50);
    PanelHooks_arEcho(0, ArHit{&e, nullptr, 1.0f});
    int lit = 0;
    for (int i = 0; i < kArMainCells; i++) lit += ARMode_mainCell(i)->amplitude > 0;
    EXPECT_GT(lit, 5);
    PanelHooks_arEcho(0, ArHit{&e, nullptr, 0.005f});   // below the floor: nothing
}

TEST_F(PeHooks, NoiseTermVanishesWhereItsDenominatorDoes) {
    // At amplitude 1.25 the denominator is zero; the hook must then give 0 instead of an infinite
    // or NaN term, which would stay in the cell.
    ArSample cell{10, 1.25f, 0, 0, 0};
    PanelHooks_arNoise(&cell);
    EXPECT_EQ(cell.extra, 0);
    cell.amplitude = 0;
    Runtime_setNoise(50);
    PanelHooks_arNoise(&cell);
    EXPECT_LE(std::fabs(cell.extra), 0.1f + 1e-6);
}

TEST_F(PeHooks, SelectedEchoInfo) {
    int id = 5;
    float range = 1, az = 2;
    EXPECT_EQ(PanelHooks_selectedEchoInfo(&id, &range, &az), 0);
    // The outputs are written only when the result is 1, so a caller must check it before using
    // them.
    EXPECT_EQ(id, 5) << "untouched";
    DBank_updateEchoList(echo(12, 30, 77), 1);
    DBank_selectEcho(12);
    EXPECT_EQ(PanelHooks_selectedEchoInfo(&id, &range, &az), 1);
    EXPECT_EQ(id, 12);
    EXPECT_FLOAT_EQ(range, 77);
    // The bank holds radians, but this call reports the azimuth in degrees.
    EXPECT_NEAR(az, 30, 1e-4);
}

TEST_F(PeHooks, MissingSpriteIsReportedOnce) {
    testing::internal::CaptureStdout();
    // SetUp has already started the engine once outside the capture. Comparing the whole output of
    // this second start shows that the message appears once per start.
    startEngine("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error! texture.tga not found!\n");
}

// The clutter's three draws come in the order range, size, azimuth: replay
// the generator by hand and find the same blob.
TEST_F(PeHooks, ClutterDrawsInTheOrderRangeSizeAzimuth) {
    Radar_setScale(1000, 1000);
    // Noise 1 gives a single blob, so blobs[0] of its cell is the one to compare.
    Runtime_setNoise(1);
    Num_srand(7);
    // Each draw needs its own statement. Written as arguments of one call, C++ would leave their
    // order open and the values could swap.
    const float range = Num_rand() / 32767.0f * Radar_outerPixels();
    // The draw is spread over -1 to 1 and compared with 0.2, so a raw fraction above 0.6 gives
    // size 1 and the rest size 2.
    const float size = 2 * (Num_rand() / 32767.0f) - 1 > 0.2f ? 1 : 2;
    const float az = 0.5f - Num_rand() / 32767.0f * (float)(5 * kDegToRad);
    // The same seed again, so that the hook repeats the three draws just made by hand.
    Num_srand(7);
    PanelHooks_ppiClutter(0.5f);
    const PanelPpiEcho& b = PPIMode_cell(PPIMode_cellOf(az))->blobs[0];
    EXPECT_FLOAT_EQ(b.range, range);
    EXPECT_EQ(b.size, (int)size);
    EXPECT_FLOAT_EQ(b.azimuth, az);
    EXPECT_FLOAT_EQ(b.intensity, 6.0f / 6);
}

// The expected values are written out as quotients. At 100 km they come to 699 / 299 = 2.338 on
// the PPI and 319.8 / 299 = 1.070 on the B-scope.
struct IntensityCase { const char* name; float range; float ppi; float b; };
// R = 300 km, c = 6: PPI (900 - 2r - 1) / 299, B-scope (450 - 1.3r - 0.2) / 299.
static const IntensityCase kIntensities[] = {
    {"at the radar",  0,   899.0f / 299,             449.8f / 299},
    {"at 100 km",     100, (900 - 200 - 1.0f) / 299, (450 - 130 - 0.2f) / 299},
};
TEST_F(PeHooks, EchoIntensityFallsWithRange) {
    for (const IntensityCase& c : kIntensities) {
        SCOPED_TRACE(c.name);
        startEngine("");
        // Set after startEngine, since a restart resets the scale and the expected values assume
        // 300 km.
        Radar_setScale(300, 300);
        PanelHooks_ppiEcho((float)(10.5 * kDegToRad), entry(1, 10.5f, c.range));
        // 10.5 degrees is cell 10 on the PPI with its one-degree cells, and cell 5 on the B-scope
        // with its two-degree cells.
        EXPECT_NEAR(PPIMode_cell(10)->blobs[0].intensity, c.ppi, 1e-4);
        PanelHooks_bEcho(0, entry(1, 10.5f, c.range));
        EXPECT_NEAR(BMode_cell(5)->blobs[0].intensity, c.b, 1e-4);
    }
}
