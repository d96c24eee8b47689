// bmode_test.cpp -- the B-scope: the projection and its inverses, cell
// indexes, the capacity of a cell and the reuse of free blobs, x-echo
// updates, the scan of the bin under the sweep, the expiry ahead of the
// sweep in both senses (and across the wrap of the 16-bit stamps), decay,
// pick, rebuild and the origin move; then the picture in a real window.
#include "bmode.h"

#include "commands.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "grids.h"
#include "htrack.h"
#include "incrust.h"
#include "log.h"
#include "module.h"
#include "num.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "test_env.h"
#include "wiper.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

static const double kPi = 3.141592653589793;
static const float kPiF = 3.1415927f;
// The arithmetic runs in double and is narrowed once at the end, so a table angle such as
// deg(359.5) carries a single float rounding.
static float deg(double d) { return (float)(d * kPi / 180.0); }

// A square view of half-size `half`, range 200, scale 300.
static void setView(int half) { EngineFixture_setView(half, 300.0f); }

// The full-circle sweep standing at `angle`.
static void setSweep(float angle, int sense = 1) {
    // Sector, sense and angle are all set here, so a test that changed one of them gets a known
    // full circle back by calling this again. The sector must span -pi to pi for the expected x
    // values of the full-circle tests to hold.
    Wiper_configure(0.0f, 0.0f, 1);
    Wiper_setAperture(-kPiF, kPiF);
    Wiper_setrSign(sense);
    Wiper_setPosition(angle);
}

// An echo of 10 x 5 m filed in the bank: its entry, or null when refused.
static EchoEntry* fileEcho(int id, float azimuth, float rangeKm, const char* name = "") {
    EchoRecord r = EngineFixture_echoRecord(id, azimuth, rangeKm, name);
    r.length = 10.0f;
    r.width = 5.0f;
    return EngineFixture_fileEcho(r);
}

// Blobs that are drawn (intensity above the floor) in cell d.
static int liveIn(int d) {
    const BCell* cell = BMode_cell(d);
    int n = 0;
    for (int i = 0; i < cell->count; i++) n += cell->blobs[i].intensity >= 0.01f;
    return n;
}

// Files a white blob of size 0 and kind 1, leaving azimuth, range and intensity to the test. The
// result is the add code itself, so callers can compare it with kBAddStored or kBAddRefused.
static int addAt(float azimuth, float rangeKm = 100.0f, float intensity = 1.0f) {
    return BMode_addEcho(azimuth, rangeKm, 0, 1, intensity, 1, 1, 1);
}

// What the scan offers, in order.
struct Offer {
    char  what;    // 'e' echo hook, 'i' inlay feed, 't' trail feed, 'x' x-echo hook
    int   id;      // echo id; 0 for x-echoes
    float angle;   // the azimuth the hook was given
};
static std::vector<Offer> s_offers;
// Marks the entry consumed, as the module's echo hook does, because that mark is what keeps the
// next scan from offering it again. The inlay and trail recorders below leave the mark alone, so
// consumption in a recorded scan comes from this hook only.
static int recordEcho(float a, EchoEntry* e) {
    s_offers.push_back({'e', e->id, a});
    e->consumed = 1;
    return 0;
}
static int recordInlay(float a, EchoEntry* e) {
    s_offers.push_back({'i', e->id, a});
    return 0;
}
static int recordTrail(float a, EchoEntry* e) {
    s_offers.push_back({'t', e->id, a});
    return 0;
}
// X-echoes carry their own consumed mark, set here for the same reason as in recordEcho. The id is
// recorded as 0.
static int recordXEcho(float a, XEchoEntry* x) {
    s_offers.push_back({'x', 0, a});
    x->consumed = 1;
    return 0;
}
// Holds one element per call of the pick hook, including a null pointer for a miss, so its size
// counts calls and not hits.
static std::vector<EchoEntry*> s_picked;
static void recordPick(EchoEntry* e) { s_picked.push_back(e); }

// Gives each test a private engine in a scratch directory, a view of half-size 1000 and a
// clockwise sweep at north. The scope then covers -950 to 950 on both axes, which is where the
// expected positions below come from: x = (azimuth - middle) / width x 1900, and y = range / 300 x
// 1900 - 950.
class BModeTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        g_runtime.radarMode = 4;
        g_runtime.simTime = 0;
        g_runtime.mouseButton = 0;
        setView(1000);
        setSweep(0.0f);
        EngineFixture_openBank(dir);
        BMode_init();
        BMode_clear();
        // The hooks are global to the engine, so they are taken out before each test. With none
        // set, BMode_update shows expiry alone, and a test sees just the feeds it installs itself.
        BMode_setEchoHook(nullptr);
        BMode_setXEchoHook(nullptr);
        BMode_setIncrustHook(nullptr);
        BMode_setHTrackHook(nullptr);
        BMode_setPickHook(nullptr);
        BMode_setEchoDrawHook(nullptr);
        BMode_setXEchoDrawHook(nullptr);
        // The recorders write to file-level vectors that outlive a test, so leftovers of an
        // earlier test are dropped here.
        s_offers.clear();
        s_picked.clear();
    }
    void TearDown() override { Log_close(); }
    // Reads the engine's log back from this test's own directory, so a message found in it was
    // written during this test.
    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }
};

// ---- Projection

struct ProjectCase {
    const char* name;
    float azimuth, rangeKm;
    float x, y;
};
// Worked example: 90 degrees lies 90/360 of a turn right of the middle, 0.25 x 1900 = 475, and 75
// km is a quarter of the scale, 0.25 x 1900 - 950 = -475. For 270 degrees, one turn is taken off,
// giving -90 degrees and x = -475.
static const ProjectCase kFullCircle[] = {
    {"north in the middle, half the scale in the middle", 0.0f, 150.0f, 0.0f, 0.0f},
    {"-pi at the left edge, range 0 at the bottom", -kPiF, 0.0f, -950.0f, -950.0f},
    {"+pi at the right edge, the scale at the top", kPiF, 300.0f, 950.0f, 950.0f},
    {"east three quarters across", deg(90), 75.0f, 475.0f, -475.0f},
    {"beyond the sector's end comes back one turn", deg(270), 150.0f, -475.0f, 0.0f},
};

TEST_F(BModeTest, ProjectionOfTheFullCircle) {
    for (const ProjectCase& c : kFullCircle) {
        SCOPED_TRACE(c.name);
        // Starting far outside the scope makes an output that was never written fail the
        // comparison, even in the case whose expected position is (0, 0).
        float x = 1e9f, y = 1e9f;
        BMode_project(c.azimuth, c.rangeKm, &x, &y);
        EXPECT_NEAR(x, c.x, 0.01);
        EXPECT_NEAR(y, c.y, 0.01);
        EXPECT_NEAR(BMode_yToRange(y), c.rangeKm * 1000.0f, 0.1) << "metres";
        // The inverse gives an azimuth inside the sector, so it can't return 270 degrees for a
        // point that was folded to -90. The round trip is compared only for azimuths that needed
        // no folding.
        if (c.azimuth >= -kPiF && c.azimuth <= kPiF) {
            EXPECT_NEAR(BMode_xToAzimuth(x), c.azimuth, 1e-5);
        }
    }
}

// With the beam offset at pi and a sector of +-10 degrees the scope shows
// 170 to 190 degrees: directions on both sides of south stay in order.
TEST_F(BModeTest, ProjectionOfASectorAcrossSouth) {
    Wiper_setAperture(deg(-10), deg(10));
    Wiper_setBeamOffset(kPiF);
    struct Case { const char* name; float azimuth; float x; };
    // The sector is 20 degrees wide around 180, so one degree is 95 units. 171 degrees is 9 left
    // of the middle, -9 x 95 = -855. -175 degrees is first taken as 185, 5 right of the middle, 5
    // x 95 = 475; without that turn it would land far off the left side.
    const Case cases[] = {
        {"171 degrees near the left edge", deg(171), -855.0f},
        {"south in the middle", kPiF, 0.0f},
        {"-175 degrees is 185, three quarters across", deg(-175), 475.0f},
        {"-170 degrees at the right edge", deg(-170), 950.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(BMode_azimuthToX(c.azimuth), c.x, 0.1);
    }
    EXPECT_NEAR(BMode_xToAzimuth(475.0f), deg(185), 1e-5) << "unwrapped, past +pi";
}

// A sector of 0 .. 270 degrees keeps its width: the scope spans all 270.
TEST_F(BModeTest, ASectorWiderThanAHalfTurnEachWayKeepsItsWidth) {
    Wiper_setAperture(0.0f, deg(270));
    struct Case { const char* name; float azimuth; float x; };
    // The middle is 135 degrees and the width 270. South falls at 180/270 x 1900 - 950 = 316.7,
    // and -90 degrees must gain a turn to become 270, the end of the sector.
    const Case cases[] = {
        {"north at the left edge", 0.0f, -950.0f},
        {"south a third across", kPiF, -950.0f + 1900.0f * 180.0f / 270.0f},
        {"-90 degrees is 270, the right edge", deg(-90), 950.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(BMode_azimuthToX(c.azimuth), c.x, 0.5);
    }
}

// The projection divides by the sector's width, so a width of 0 needs its own answer: the middle,
// x = 0, whatever the azimuth. Adding a blob still works in that state, and its cell comes from
// the azimuth and not from x: 1 rad is 57.3 degrees, cell 57.
TEST_F(BModeTest, AZeroWidthSectorPutsEveryAzimuthInTheMiddle) {
    Wiper_setAperture(0.5f, 0.5f);
    for (float az : {-3.0f, 0.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(az);
        const float x = BMode_azimuthToX(az);
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_EQ(x, 0.0f);
    }
    EXPECT_EQ(addAt(1.0f), kBAddStored);
    EXPECT_EQ(BMode_cell(57)->blobs[0].x, 0);
}

// One window pixel is 2 screen units here, and the vertical axis turns over, as pixels count down
// from the top while y grows upward. Pixel (750, 250) gives 750 x 2 - 1000 = 500 and 1000 - 250 x
// 2 = 500.
TEST_F(BModeTest, WindowPixelsToScreen) {
    float x = 0, y = 0;
    BMode_windowToScreen(0, 0, &x, &y);
    EXPECT_EQ(x, -1000.0f);
    EXPECT_EQ(y, 1000.0f);
    BMode_windowToScreen(750, 250, &x, &y);
    EXPECT_EQ(x, 500.0f);
    EXPECT_EQ(y, 500.0f);
}

// ---- Cells

struct CellCase { const char* name; float azimuth; int cell; };
// A cell is one degree wide, numbered 0 to 359 from north, and an azimuth is reduced by whole
// turns before it is cut to a cell. 7 rad less 2 pi is 0.717 rad, 41.07 degrees, cell 41; -7 rad
// is -41.07 degrees, which is 318.93, cell 318. An index of -1 marks a value that can't be
// reduced.
static const CellCase kCells[] = {
    {"north", 0.0f, 0},
    {"half a degree west of north", deg(-0.5), 359},
    {"a hair below zero stays in cell 0", -0.0000005f, 0},
    {"just east of -pi is south", -3.14159f, 180},
    {"359.5 degrees", deg(359.5), 359},
    {"7 rad reduced to 41 degrees", 7.0f, 41},
    {"-7 rad reduced to 318.9 degrees", -7.0f, 318},
    {"2 pi wraps to north", (float)(2.0 * kPi), 0},
    {"a huge azimuth is reduced, not clamped", 1.0e6f, Num_toInt(std::fmod(1.0e6, 2 * kPi) * 180 / kPi)},
    {"NaN has no cell", NAN, -1},
    {"infinity has no cell", INFINITY, -1},
};

TEST_F(BModeTest, CellOfAnAzimuth) {
    for (const CellCase& c : kCells) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BMode_cellIndex(c.azimuth), c.cell);
        // A value without a cell must be refused by the add as well, since there would be no list
        // to file the blob in.
        if (c.cell < 0) {
            EXPECT_EQ(addAt(c.azimuth), kBAddRefused);
        } else {
            // Several cases share a cell, 0 and 359 among them, so the cells are emptied before
            // each add to keep the expected count at 1.
            BMode_clear();
            ASSERT_EQ(addAt(c.azimuth), kBAddStored);
            EXPECT_EQ(BMode_cell(c.cell)->count, 1);
        }
    }
}

TEST_F(BModeTest, AddFillsTheBlob) {
    // The arguments run azimuth, range in km, size, kind, intensity, then the three colour parts.
    // The position is computed at this point and stored cut to whole units, next to the azimuth
    // and range it came from.
    ASSERT_EQ(BMode_addEcho(deg(90), 75.0f, 49.9f, 3, 0.8f, 0.1f, 0.2f, 0.3f), kBAddStored);
    const BEcho& b = BMode_cell(90)->blobs[0];
    EXPECT_EQ(b.x, 475);
    EXPECT_EQ(b.y, -475);
    EXPECT_EQ(b.kind, 3);
    EXPECT_EQ(b.size, 49) << "cut toward zero";
    EXPECT_FLOAT_EQ(b.range, 75.0f);
    EXPECT_FLOAT_EQ(b.azimuth, deg(90));
    EXPECT_FLOAT_EQ(b.intensity, 0.8f);
    EXPECT_FLOAT_EQ(b.g, 0.2f);
    EXPECT_EQ(b.stamp, 0);
    // A NaN or infinity in the range, size or intensity refuses the whole blob. These six calls
    // aim at cell 0, so the blob stored next being at index 0 also shows that a refused add leaves
    // no entry behind.
    for (float bad : {NAN, INFINITY}) {
        EXPECT_EQ(BMode_addEcho(0.0f, bad, 0, 1, 1, 1, 1, 1), kBAddRefused) << "range";
        EXPECT_EQ(BMode_addEcho(0.0f, 10, bad, 1, 1, 1, 1, 1), kBAddRefused) << "size";
        EXPECT_EQ(BMode_addEcho(0.0f, 10, 0, 1, bad, 1, 1, 1), kBAddRefused) << "intensity";
    }
    // A huge but finite range is accepted. Its y would be in the billions, too large for the
    // stored coordinate, so the off-screen marker takes its place instead of a wrapped number that
    // could fall back on the scope.
    EXPECT_EQ(BMode_addEcho(0.0f, 1e9f, 0, 1, 1, 1, 1, 1), kBAddStored);
    EXPECT_EQ(BMode_cell(0)->blobs[0].y, kBlobOffScreen) << "a position beyond 16 bits";
}

// A full cell refuses with the log line naming the azimuth in whole
// degrees; a blob freed in it is taken again before anything is refused.
TEST_F(BModeTest, CapacityAndReuseOfFreeBlobs) {
    const int cap = BMode_cellCapacity();
    ASSERT_EQ(cap, 512);
    const float az = deg(10.7);
    // The blobs differ in range, from 10 to 61.1 km in steps of 0.1, but share cell 10, because
    // the azimuth alone picks the cell: 10.7 degrees is cut to 10.
    for (int i = 0; i < cap; i++) ASSERT_EQ(addAt(az, 10.0f + i * 0.1f), kBAddStored) << i;
    EXPECT_EQ(addAt(az), kBAddRefused);
    EXPECT_NE(log().find("BMode_addEcho error: No more space on _this echo angle (10)!\n"), std::string::npos)
        << log();
    BCell* cell = BMode_cell(10);
    // Setting the intensity to 0 is enough to free the slot. The next add takes index 300 and the
    // count stays at 512, so a cell that is full by count can still accept a blob.
    cell->blobs[300].intensity = 0.0f;   // faded out
    EXPECT_EQ(addAt(az, 7.0f), kBAddStored);
    EXPECT_EQ(cell->count, cap);
    EXPECT_FLOAT_EQ(cell->blobs[300].range, 7.0f) << "the free blob was taken";
    EXPECT_EQ(addAt(az), kBAddRefused);
    // Kind 1 at 10 km matches a blob that was filed through BMode_addEcho, so the update looks for
    // spot and kind among the blobs of the cell, however they got there. That search comes before
    // the refusal for lack of room.
    EXPECT_EQ(BMode_addXEcho(az, 10.0f, 1, 1, 0.5f, 1, 1, 1), kBAddUpdated)
        << "an update needs no room";
}

// A blob is the same x-echo when both its position and its kind agree. The second call rewrites
// size, intensity and colour in place and leaves the count at 1; a different kind or a different
// range adds a new blob.
TEST_F(BModeTest, XEchoOnTheSameSpotUpdates) {
    ASSERT_EQ(BMode_addXEcho(deg(20.5), 50.0f, 4, -2, 0.5f, 1, 0, 0), kBAddStored);
    EXPECT_EQ(BMode_addXEcho(deg(20.5), 50.0f, 9, -2, 0.7f, 0, 1, 0), kBAddUpdated);
    const BCell* cell = BMode_cell(20);
    EXPECT_EQ(cell->count, 1);
    EXPECT_EQ(cell->blobs[0].size, 9);
    EXPECT_FLOAT_EQ(cell->blobs[0].intensity, 0.7f);
    EXPECT_FLOAT_EQ(cell->blobs[0].g, 1.0f);
    EXPECT_EQ(BMode_addXEcho(deg(20.5), 50.0f, 9, -3, 0.7f, 0, 1, 0), kBAddStored) << "another kind";
    EXPECT_EQ(BMode_addXEcho(deg(20.5), 90.0f, 9, -2, 0.7f, 0, 1, 0), kBAddStored) << "another spot";
    EXPECT_EQ(cell->count, 3);
}

// ---- Scan under the sweep

// The whole 4-degree bin is offered, each entry to the echo hook, then the
// inlay feed, then the trail feed, all with the sweep angle; consumed
// entries are not offered again.
TEST_F(BModeTest, ScanOffersTheWholeBinWithTheSweepAngle) {
    fileEcho(1, deg(0.5), 30.0f);
    fileEcho(2, deg(3.9), 40.0f);
    fileEcho(3, deg(4.5), 40.0f);   // next bin
    BMode_setEchoHook(recordEcho);
    BMode_setIncrustHook(recordInlay);
    BMode_setHTrackHook(recordTrail);
    // The sweep at 1 degree selects the bin from 0 to 4 degrees, so ids 1 and 2 are offered and id
    // 3 at 4.5 is not. The inlay and trail feeds still get an entry that the echo hook has just
    // consumed: the mark is tested once, before the three calls.
    BMode_update(deg(1));
    ASSERT_EQ(s_offers.size(), 6u);
    const char order[] = {'e', 'i', 't', 'e', 'i', 't'};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_offers[i].what, order[i]);
        EXPECT_EQ(s_offers[i].id, i < 3 ? 1 : 2);
        EXPECT_FLOAT_EQ(s_offers[i].angle, deg(1));
    }
    s_offers.clear();
    // The sweep is still in the same bin, but both entries carry the consumed mark, which silences
    // the inlay and trail feeds along with the echo hook.
    BMode_update(deg(2));
    EXPECT_TRUE(s_offers.empty()) << "consumed";
    BMode_setActive(0);
    // At 5 degrees the sweep is in the bin of id 3, which has not been consumed, so the empty
    // result can only come from the scope being inactive.
    BMode_update(deg(5));
    EXPECT_TRUE(s_offers.empty()) << "inactive";
}

TEST_F(BModeTest, ScanOffersLiveXEchoesOfTheBin) {
    XEchoEntry* a = EngineFixture_fileXEcho(deg(10.2), 20.0f);
    ASSERT_NE(a, nullptr);
    EngineFixture_fileXEcho(deg(12.5), 20.0f);   // next 2-degree bin
    BMode_setXEchoHook(recordXEcho);
    BMode_update(deg(11));
    ASSERT_EQ(s_offers.size(), 1u);
    EXPECT_FLOAT_EQ(s_offers[0].angle, deg(11));
    s_offers.clear();
    // The consumed mark is taken back so that the zero intensity is the one reason left for
    // skipping the entry: an x-echo of intensity 0 counts as free.
    a->consumed = 0;
    a->intensity16 = 0;
    BMode_update(deg(11));
    EXPECT_TRUE(s_offers.empty()) << "a free x-echo";
}

TEST_F(BModeTest, HooksFileBlobsAndInlaysOnTheScope) {
    EchoEntry* e = fileEcho(7, deg(45.3), 150.0f, "TANKER");
    ASSERT_NE(e, nullptr);
    e->intensity16 = 32768;
    BMode_setEchoHook([](float, EchoEntry* x) {
        x->consumed = 1;
        return BMode_addEcho(x->azimuth, x->range, 0, 1, x->intensity16 / 65535.0f, 1, 1, 1);
    });
    BMode_setIncrustHook([](float, EchoEntry* x) { return BMode_addIncrust(x->id, x->azimuth, x->range, 1, x->name); });
    // The sweep at 45 and the echo at 45.3 share the bin from 44 to 48 degrees. Both hooks place
    // their items by the entry's own azimuth and ignore the sweep angle, so blob and inlay sit at
    // the echo's true position.
    BMode_update(deg(45));
    ASSERT_EQ(BMode_cell(45)->count, 1);
    EXPECT_NEAR(BMode_cell(45)->blobs[0].intensity, 0.5f, 1e-4);
    const IncrustList* list = BMode_incrustList();
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->entries[0].text, "TANKER");
    EXPECT_EQ(list->entries[0].x, Num_toInt(BMode_azimuthToX(deg(45.3)))) << "placed on the B-scope";
    // 150 km is half the scale of 300, which is the middle of the scope.
    EXPECT_EQ(list->entries[0].y, 0);
}

// ---- Expiry

// A blob of an earlier turn goes when the sweep reaches its cell or the
// cell before it in the sense of rotation; meanwhile it keeps fading.
TEST_F(BModeTest, ExpiryAheadOfTheSweepInBothSenses) {
    struct Case { const char* name; int sense; float sweepDeg; bool removed; };
    // A clockwise sweep clears its own cell and the next higher one, an anticlockwise sweep its
    // own and the next lower one. With the blob in cell 10, the sweep at 9.5 clears cells 9 and 10
    // clockwise and removes it, but clears 9 and 8 anticlockwise and leaves it.
    const Case cases[] = {
        {"clockwise: the sweep two cells before", 1, 8.5f, false},
        {"clockwise: the cell before", 1, 9.5f, true},
        {"clockwise: on the cell", 1, 10.5f, true},
        {"clockwise: past it", 1, 11.5f, false},
        {"anticlockwise: the cell after", -1, 11.5f, true},
        {"anticlockwise: on the cell", -1, 10.5f, true},
        {"anticlockwise: the cell before", -1, 9.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMode_clear();
        setSweep(0.0f, c.sense);
        ASSERT_EQ(addAt(deg(10.2)), kBAddStored);
        // The blob bears the stamp of the running turn here, so even a sweep standing on its cell
        // keeps it. Otherwise an echo would vanish right after being painted.
        BMode_update(deg(c.sweepDeg));
        EXPECT_EQ(liveIn(10), 1) << "same turn: kept";
        // Only the change of turn makes the blob old. The update below uses the same angle as the
        // one above, so the turn count is what decides between the two results.
        BMode_newTurn();
        BMode_decay();
        EXPECT_FLOAT_EQ(BMode_cell(10)->blobs[0].intensity, 0.99f);
        BMode_update(deg(c.sweepDeg));
        EXPECT_EQ(liveIn(10), c.removed ? 0 : 1);
        if (c.removed) {
            EXPECT_EQ(BMode_cell(10)->blobs[0].kind, 0);
        }
    }
}

TEST_F(BModeTest, ExpireAcrossNorthAndWithNegativeAngles) {
    ASSERT_EQ(addAt(deg(0.5)), kBAddStored);
    ASSERT_EQ(addAt(deg(359.5)), kBAddStored);
    BMode_newTurn();
    // The second argument is a signed number of cells, starting with the cell of the angle itself:
    // 2 from cell 359 covers 359 and 0, -2 from cell 0 covers 0 and 359, and -3 goes on to 358.
    BMode_expire(deg(-0.5), 2);
    EXPECT_EQ(liveIn(359), 0);
    EXPECT_EQ(liveIn(0), 0) << "359 + 1 wraps to 0";
    ASSERT_EQ(addAt(deg(358.5)), kBAddStored);
    BMode_newTurn();
    BMode_expire(deg(0.5), -2);
    EXPECT_EQ(liveIn(358), 1) << "cells 0 and 359 only";
    BMode_expire(deg(0.5), -3);
    EXPECT_EQ(liveIn(358), 0) << "cells 0, 359 and 358";
    BMode_expire(NAN, 2);   // nothing, and no crash
}

// The stamps keep 16 bits of the turn count: a blob is of another turn
// when its stamp differs, also after the count passed 65535.
TEST_F(BModeTest, ExpiryAcrossTheWrapOfTheStamps) {
    // Takes the count from 0 to 65535, the largest value a 16-bit stamp can hold, so that the next
    // turn is stamped 0.
    for (int i = 0; i < 65535; i++) BMode_newTurn();
    ASSERT_EQ(addAt(deg(30.5)), kBAddStored);
    EXPECT_EQ(BMode_cell(30)->blobs[0].stamp, 65535);
    BMode_newTurn();   // 65536: the stamp's turn is over
    ASSERT_EQ(addAt(deg(31.5)), kBAddStored);
    EXPECT_EQ(BMode_cell(31)->blobs[0].stamp, 0);
    // Covers cells 30 and 31. The stamps are 65535 and 0 while the turn count is 65536, so a test
    // for "stamp smaller than count" would remove the fresh blob in cell 31 too. Comparing for a
    // difference in the low 16 bits removes just the old one.
    BMode_expire(deg(30.5), 2);
    EXPECT_EQ(liveIn(30), 0) << "stamped in the previous turn";
    EXPECT_EQ(liveIn(31), 1) << "stamped in this turn, though its stamp is below the count";
}

// ---- Decay

TEST_F(BModeTest, DecayLowersEveryBlobAndFreesTheFaint) {
    // With a decay of 0.01 this blob goes 0.025, 0.015, 0.005. The last value is under the 0.01
    // floor and is set to exactly 0, which frees the slot for the add at the end of the test.
    ASSERT_EQ(addAt(deg(5.5), 10, 0.025f), kBAddStored);
    ASSERT_EQ(addAt(deg(6.5), 10, 1.0f), kBAddStored);
    BMode_setDecay(0.01f);
    BMode_decay();
    EXPECT_NEAR(BMode_cell(5)->blobs[0].intensity, 0.015f, 1e-6);
    BMode_decay();
    EXPECT_EQ(BMode_cell(5)->blobs[0].intensity, 0.0f) << "below 0.01: free for reuse";
    EXPECT_NEAR(BMode_cell(6)->blobs[0].intensity, 0.98f, 1e-6);
    EXPECT_EQ(addAt(deg(5.2), 20), kBAddStored);
    EXPECT_EQ(BMode_cell(5)->count, 1) << "the faded blob was reused";
}

// The inlay and trail lists hold their own decay, which stays at 0.01 when the blobs' decay
// becomes 0.03. A NaN is ignored and the earlier value kept, since one NaN subtracted from the
// intensities would spoil every blob.
TEST_F(BModeTest, DecaySetterSharesWithTheLists) {
    BMode_setDecay(0.03f);
    EXPECT_FLOAT_EQ(BMode_getDecay(), 0.03f);
    EXPECT_FLOAT_EQ(BMode_incrustList()->decay, 0.01f);
    EXPECT_FLOAT_EQ(BMode_htrackList()->decay, 0.01f);
    BMode_setDecay(NAN);
    EXPECT_FLOAT_EQ(BMode_getDecay(), 0.03f);
}

// ---- Pick

TEST_F(BModeTest, PickWithinReachSelectsElseClears) {
    ASSERT_NE(DBank_header(), nullptr);
    EchoEntry* e = fileEcho(42, 0.0f, 150.0f);   // screen (0, 0), window pixel (500, 500)
    fileEcho(43, deg(90), 75.0f);                // screen (475, -475)
    ASSERT_NE(e, nullptr);
    BMode_setPickHook(recordPick);
    // The reach is sqrt(rangeRatio x 500) = 18.26 units: 9 pixels hit, 10 miss.
    EXPECT_EQ(BMode_pick(509, 500), 1);
    ASSERT_EQ(s_picked.size(), 1u);
    EXPECT_EQ(s_picked[0], e);
    EXPECT_EQ(DBank_selectedEcho(), 42);
    // Pixel (737, 737) is screen (474, -474), about 1.4 units from echo 43.
    EXPECT_EQ(BMode_pick(737, 737), 1);
    EXPECT_EQ(DBank_selectedEcho(), 43);
    // A miss is reported too: the hook runs with a null entry and the selection goes to -1. A pick
    // hook must therefore accept null.
    EXPECT_EQ(BMode_pick(510, 500), 0);
    ASSERT_EQ(s_picked.size(), 3u);
    EXPECT_EQ(s_picked[2], nullptr);
    EXPECT_EQ(DBank_selectedEcho(), -1);
}

// ---- View changes

TEST_F(BModeTest, RebuildFollowsTheSectorAndTheScale) {
    ASSERT_EQ(addAt(deg(90), 150.0f), kBAddStored);
    ASSERT_EQ(BMode_addIncrust(5, deg(90), 150.0f, 1, "A"), kIncrustAppended);
    Wiper_setAperture(0.0f, kPiF);   // 0 to 180 degrees: east is the middle
    // The stored positions depend on the sector and the scale, so they are worked out again from
    // each item's azimuth and range. The ruler's origin, the point of azimuth 0 and range 0, moves
    // with them.
    BMode_rebuild();
    const BEcho& b = BMode_cell(90)->blobs[0];
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(BMode_incrustList()->entries[0].x, 0);
    EXPECT_EQ(BMode_measure()->originX, -950.0f) << "azimuth 0 is the left edge";
    EXPECT_EQ(BMode_measure()->originY, -950.0f);
    g_radarView.scale = 150.0f;
    // Halving the scale to 150 km puts the blob at 150 km on the upper edge: 150 / 150 x 1900 -
    // 950 = 950.
    BMode_rebuild();
    EXPECT_EQ(BMode_cell(90)->blobs[0].y, 950);
}

TEST_F(BModeTest, OriginMoveKeepsBlobsOverTheGround) {
    ASSERT_EQ(addAt(0.0f, 50.0f), kBAddStored);     // 50 km north
    ASSERT_EQ(addAt(deg(90), 30.0f), kBAddStored);  // 30 km east
    ASSERT_EQ(addAt(0.0f, 10.0f), kBAddStored);     // where the radar goes
    // The move is given in metres, east then north, while blob ranges are in km. Going 10 km north
    // brings the first blob from 50 to 40 km; the one 30 km east is now 30 east and 10 south,
    // range 31.62 km and azimuth 108.4 degrees.
    BMode_moveOrigin(0.0f, 10000.0f);               // 10 km north
    const BEcho& north = BMode_cell(0)->blobs[0];
    EXPECT_NEAR(north.range, 40.0f, 1e-3);
    EXPECT_NEAR(north.azimuth, 0.0f, 1e-4);
    EXPECT_EQ(north.y, Num_toInt(BMode_rangeToY(north.range)));
    // The blob is still found in cell 90 although its azimuth is now about 108 degrees: the move
    // rewrites range, azimuth and position in place and does not file blobs into other cells.
    const BEcho& east = BMode_cell(90)->blobs[0];
    EXPECT_NEAR(east.range, std::sqrt(30.0 * 30.0 + 100.0), 1e-3);
    EXPECT_NEAR(east.azimuth, std::atan2(30.0, -10.0), 1e-4);
    const BEcho& under = BMode_cell(0)->blobs[1];
    EXPECT_EQ(under.range, 0.0f);
    EXPECT_TRUE(std::isfinite(under.azimuth)) << "a blob the radar lands on";
}

// A measurement under way refers to points on this scope, so switching the scope off drops it and
// puts the ruler back in cursor state.
TEST_F(BModeTest, InactiveResetsTheRuler) {
    Measure* m = BMode_measure();
    m->active = 1;
    m->state = kMeasureTwoEchoes;
    BMode_setActive(0);
    EXPECT_EQ(m->active, 0);
    EXPECT_EQ(m->state, kMeasureCursor);
    BMode_setActive(1);
    EXPECT_EQ(BMode_isActive(), 1);
}

// ---- The default module's B-scope hooks

// The blob takes the echo's own intensity and its length x width in m^2.
TEST_F(BModeTest, DefaultEchoHookFilesTheEcho) {
    EchoEntry e = EngineFixture_echoEntry(3, deg(30.5), 150.0f);
    e.length10 = 125;   // 12.5 m
    e.width10 = 40;     // 4 m
    e.intensity16 = 32768;
    // Length and width are held in tenths of a metre, so 125 and 40 mean 12.5 x 4 = 50 square
    // metres. The sweep angle of 30 is not used for placing: x follows the echo's own 30.5
    // degrees.
    EXPECT_EQ(Sample_bEchoHook(deg(30), &e), kBAddStored);
    EXPECT_EQ(e.consumed, 1);
    ASSERT_EQ(BMode_cell(30)->count, 1);
    const BEcho& b = BMode_cell(30)->blobs[0];
    EXPECT_EQ(b.size, 50);
    EXPECT_EQ(b.kind, 1);
    EXPECT_NEAR(b.intensity, 32768.0f / 65535.0f, 1e-6);
    EXPECT_FLOAT_EQ(b.r, 0.43f);
    EXPECT_FLOAT_EQ(b.g, 0.88f);
    EXPECT_FLOAT_EQ(b.b, 0.52f);
    EXPECT_EQ(b.x, Num_toInt(BMode_azimuthToX(deg(30.5))));
    EXPECT_EQ(b.y, 0);
}

// The height index is tan(elevation) x the range in km (not metres, as in
// the PPI), with thresholds 100, 200 and 500.
TEST_F(BModeTest, DefaultXEchoHookColoursByHeightIndex) {
    struct Case { const char* name; int colorize; float range, elevation; float r, g, b; };
    // Worked example: tan(0.5) is 0.546, times 200 km gives 109, which falls between 100 and 200.
    // An index under 100, one from 200 to 500 and one above 500 get the other three colours.
    const Case cases[] = {
        {"2 km at 0.05 rad: index 0", 1, 2.0f, 0.05f, 0.3f, 0.7f, 0.98f},
        {"200 km at 0.5 rad: index 109", 1, 200.0f, 0.5f, 0.7f, 0.8f, 0.07f},
        {"300 km at 1 rad: index 467", 1, 300.0f, 1.0f, 1.0f, 0.5f, 0.1f},
        {"300 km at 1.2 rad: index 771", 1, 300.0f, 1.2f, 0.97f, 0.8f, 0.7f},
        {"colorize off: the echo colour", 0, 300.0f, 1.2f, 0.43f, 0.88f, 0.52f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases share 300 km and the same azimuth. Without emptying the cells, the later
        // ones would return kBAddUpdated instead of kBAddStored.
        BMode_clear();
        g_radarView.colorize = c.colorize;
        XEchoEntry x = EngineFixture_xEchoEntry(deg(12.5), c.range, c.elevation, 65535);
        EXPECT_EQ(Sample_bXEchoHook(deg(12), &x), kBAddStored);
        EXPECT_EQ(x.consumed, 1);
        const BEcho& b = BMode_cell(12)->blobs[0];
        EXPECT_EQ(b.kind, -2);
        EXPECT_FLOAT_EQ(b.r, c.r);
        EXPECT_FLOAT_EQ(b.g, c.g);
        EXPECT_FLOAT_EQ(b.b, c.b);
        // The entry is already consumed, yet the hook files it again: skipping consumed entries is
        // the job of the scan, not of the hook.
        EXPECT_EQ(Sample_bXEchoHook(deg(12), &x), kBAddUpdated) << "the same spot again";
    }
    // The setting is global, so it is put back for the tests that follow.
    g_radarView.colorize = 0;
}

// Size: (intensity x 100) squared; brightness falls from 1 at D km towards
// 0.2 at 0 km with contrast 1 (D = 1000, the PPI's reach in this view).
TEST_F(BModeTest, DefaultXEchoHookSizeAndIntensity) {
    struct Case { const char* name; float contrast; uint16_t intensity16; float range; int size; float intensity; };
    // An intensity of 6554 / 65535 is 0.1, and (0.1 x 100) squared is 100. With contrast 1 the
    // blob gets 998.2 / 999 = 0.999 at 2 km and 759.8 / 999 = 0.761 at 300 km. With contrast 0 at
    // 2 km it gets 0.2 / 999 = 0.0002, under the drawing floor but stored all the same.
    const Case cases[] = {
        {"full intensity, contrast 1", 1.0f, 65535, 300.0f, 10000, (-0.8f * 300.0f - 0.2f + 1000.0f) / 999.0f},
        {"a tenth, contrast 1", 1.0f, 6554, 2.0f, 100, (-0.8f * 2.0f - 0.2f + 1000.0f) / 999.0f},
        {"contrast 0: faint near the radar", 0.0f, 65535, 2.0f, 10000, (0.2f * 2.0f - 0.2f) / 999.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMode_clear();
        g_runtime.contrast = c.contrast;
        XEchoEntry x = EngineFixture_xEchoEntry(deg(40.5), c.range, 0.0f, c.intensity16);
        ASSERT_EQ(Sample_bXEchoHook(0.0f, &x), kBAddStored);
        const BEcho& b = BMode_cell(40)->blobs[0];
        EXPECT_EQ(b.size, c.size);
        EXPECT_NEAR(b.intensity, c.intensity, 1e-5);
    }
    g_runtime.contrast = 1.0f;
}

TEST_F(BModeTest, DefaultPickAndFeedHooks) {
    EchoEntry e = EngineFixture_echoEntry(8, deg(60), 100.0f);
    Sample_bPickHook(&e);
    EXPECT_EQ(DBank_selectedEcho(), 8);
    Sample_bPickHook(nullptr);
    EXPECT_EQ(DBank_selectedEcho(), -1) << "a miss clears the selection";

    // A contrast other than the usual 1 lets the check on the inlay's life below tell the contrast
    // apart from a fixed starting value.
    g_runtime.contrast = 0.7f;
    EXPECT_EQ(Sample_bIncrustHook(0.0f, &e), 0) << "an echo without a name has no inlay";
    EXPECT_EQ(BMode_incrustList()->count, 0);
    snprintf(e.name, sizeof e.name, "FERRY");
    EXPECT_NE(Sample_bIncrustHook(0.0f, &e), 0);
    ASSERT_EQ(BMode_incrustList()->count, 1);
    EXPECT_STREQ(BMode_incrustList()->entries[0].text, "FERRY");
    EXPECT_FLOAT_EQ(BMode_incrustList()->entries[0].life, 0.7f) << "the contrast is the life";

    BMode_showHTrack(1);
    EXPECT_NE(Sample_bHTrackHook(0.0f, &e), 0);
    EXPECT_EQ(BMode_htrackList()->count, 1);
    e.id = 0;
    EXPECT_EQ(Sample_bHTrackHook(0.0f, &e), 0) << "no id, no trail";
    g_runtime.contrast = 1.0f;
}

// ---- Through the dispatcher and the runtime

static void runCommand(const char* name, CommandArgs args) {
    int n = 0;
    const DispatchRow* rows = Commands_rows(&n);
    const DispatchRow* row = nullptr;
    for (int i = 0; i < n; i++)
        if (strcmp(rows[i].name, name) == 0) row = &rows[i];
    ASSERT_NE(row, nullptr) << name;
    row->run(args);
}
// The two integers come first, then three floats and a string; the helpers fill just the leading
// ones and zero the rest.
static CommandArgs intArg(int i0) { return CommandArgs{i0, 0, 0.0f, 0.0f, 0.0f, ""}; }
static CommandArgs floatArgs(float f0, float f1 = 0.0f) { return CommandArgs{0, 0, f0, f1, 0.0f, ""}; }

TEST_F(BModeTest, CommandsReachTheBScope) {
    // The command takes thousandths, so 30 becomes a decay of 0.03 per step, and it leaves the
    // inlay list's decay alone.
    runCommand("Radar_setDecay", floatArgs(30.0f));
    EXPECT_FLOAT_EQ(BMode_getDecay(), 0.03f);
    EXPECT_FLOAT_EQ(BMode_incrustList()->decay, 0.01f);
    runCommand("Runtime_showIncrust", intArg(0));
    EXPECT_EQ(BMode_incrustList()->mode, 0);
    runCommand("Runtime_showHTrack", intArg(1));
    EXPECT_EQ(BMode_htrackList()->show, 1);
    runCommand("Runtime_setHTrackDuration", intArg(45));
    EXPECT_FLOAT_EQ(BMode_htrackList()->duration, 45.0f);
    runCommand("Grid_setMode", intArg(0));
    EXPECT_EQ(Grid_mode(), 0);
    // A new sector moves the blobs at once.
    ASSERT_EQ(addAt(deg(90), 150.0f), kBAddStored);
    ASSERT_EQ(BMode_cell(90)->blobs[0].x, 475);
    runCommand("Wiper_setAperture", floatArgs(0.0f, kPiF));
    EXPECT_EQ(BMode_cell(90)->blobs[0].x, 0) << "east in the middle of 0..180";
    // The offset turns the sector of 0 to 180 degrees by 90, so east moves from the middle to the
    // left edge. No rebuild is called here; the command has to do it, or the blobs would keep the
    // old x.
    runCommand("Wiper_setBeamOffset", floatArgs(kPiF / 2.0f));
    EXPECT_EQ(BMode_cell(90)->blobs[0].x, -950) << "east at the start of 90..270";
}

// A frame in mode 4: the bin under the sweep goes through the module's
// hook into a blob, then every blob fades, only while decay is on.
TEST_F(BModeTest, RuntimeFrameInModeFour) {
    BMode_setEchoHook(Sample_bEchoHook);
    for (int decayOn : {1, 0}) {
        SCOPED_TRACE(decayOn);
        BMode_clear();
        // The first pass leaves the echo consumed in the bank. It is emptied so that the second
        // pass files a fresh entry that the scan will offer.
        DBank_clearAll();
        ASSERT_NE(fileEcho(21, deg(1.5), 100.0f), nullptr);
        setSweep(deg(1));
        g_runtime.radarMode = 4;
        g_runtime.decayOn = decayOn;
        Runtime_update();
        ASSERT_EQ(BMode_cell(1)->count, 1);
        // The new blob has already lost one step, 1 - 0.01 = 0.99, which fixes the order in a
        // frame: scan first, then decay.
        EXPECT_NEAR(BMode_cell(1)->blobs[0].intensity, decayOn ? 0.99f : 1.0f, 1e-5);
    }
    g_runtime.decayOn = 1;
    // The mode is already 4, so the call below must wake the scope even when the mode number does
    // not change.
    BMode_setActive(0);
    Runtime_setRadarMode(4);
    EXPECT_EQ(BMode_isActive(), 1) << "switching to mode 4 wakes the B-scope";
}

// In mode 4 the left button picks on the B-scope and the middle button
// works the B-scope's ruler, not the PPI's.
TEST_F(BModeTest, RuntimeMouseInModeFour) {
    ASSERT_NE(fileEcho(42, 0.0f, 150.0f), nullptr);   // window pixel (500, 500)
    Runtime_setMouseDownHook(nullptr);
    Runtime_setMouseMoveHook(nullptr);
    Runtime_setMouseUpHook(nullptr);
    // Five pixels off the echo is 10 units, within the pick's reach of 18.26. Button 1 is the left
    // one, button 2 the middle one.
    Runtime_mouseDown(505, 500, 1);
    EXPECT_EQ(DBank_selectedEcho(), 42);
    Runtime_mouseUp(505, 500, 1);
    Runtime_mouseDown(700, 700, 1);
    EXPECT_EQ(DBank_selectedEcho(), -1);
    Runtime_mouseUp(700, 700, 1);

    // The PPI's ruler is put in a known idle state first, so finding it idle after the press means
    // the press went to the other ruler.
    Measure_reset(Measure_ppiRuler());
    Measure* m = BMode_measure();
    Runtime_mouseDown(500, 500, 2);
    EXPECT_EQ(m->active, 1);
    EXPECT_EQ(m->state, kMeasureTwoEchoes) << "pressed on the echo";
    EXPECT_EQ(m->id1, 42);
    EXPECT_EQ(Measure_ppiRuler()->active, 0);
    Runtime_mouseMove(700, 700);
    // Pixel (700, 700) is 700 x 2 - 1000 = 400 across and 1000 - 700 x 2 = -400 up, the ruler's
    // free end while dragging.
    EXPECT_FLOAT_EQ(m->x2, 400.0f);
    EXPECT_FLOAT_EQ(m->y2, -400.0f);
    Runtime_mouseUp(700, 700, 2);
    EXPECT_EQ(m->active, 0) << "released on empty sea";
    EXPECT_EQ(g_runtime.mouseButton, 0);
}

// ---- The picture

class BModeDrawTest : public GlFixture {
protected:
    std::string dir;
    void SetUp() override {
        GlFixture::SetUp();
        // A skip inside the base class only leaves the base SetUp, so it has to be checked here;
        // going on would set up drawing without a usable window. TearDown still runs for a skipped
        // test.
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        g_runtime.radarMode = 4;
        g_runtime.echoDrawMode = 1;
        g_runtime.gridContrast = 1.0f;
        EngineFixture_plainPicture();
        Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
        setView(200);
        setSweep(0.0f);
        Wiper_display(1);
        Wiper_setBeamWidth(2);
        Wiper_setBeamIntensity(1.0f);
        EngineFixture_openBank(dir);
        BMode_init();
        BMode_clear();
        BMode_setEchoDrawHook(nullptr);
        BMode_setXEchoDrawHook(nullptr);
        Grid_setMode(0);
    }
    void TearDown() override {
        Log_close();
        GlFixture::TearDown();
    }
};

// 45 degrees is 5/8 across the sector -190..190: x 47; 150 km is y 0.
TEST_F(BModeDrawTest, SquareEchoAtItsProjectedPixelThroughTheRuntime) {
    // The sweep line would light a whole column and upset the comparison of the full window with
    // the small box around the echo.
    Wiper_display(0);
    ASSERT_EQ(BMode_addEcho(deg(45), 150.0f, 0, 1, 1.0f, 1.0f, 0.5f, 0.25f), kBAddStored);
    ASSERT_EQ(BMode_cell(45)->blobs[0].x, 47);
    Runtime_display();
    EXPECT_TRUE(Rgb_near(pixelAtView(47, 0), Rgb{255, 128, 64}, 2)) << pixelAtView(47, 0);
    EXPECT_TRUE(Rgb_near(pixelAtView(50, 3), Rgb{255, 128, 64}, 2)) << "side 10";
    // Unit (47, 0) is pixel (123, 100), inside the box 118 to 128 by 96 to 104. Equal counts alone
    // would also hold for an empty picture, so the next line asks for more than 10 lit pixels.
    EXPECT_EQ(litPixels(0, 0, 199, 199), litPixels(118, 96, 128, 104)) << "nothing else is drawn";
    EXPECT_GT(litPixels(118, 96, 128, 104), 10);
}

TEST_F(BModeDrawTest, FaintAndOffScopeBlobsAreNotDrawn) {
    // The scope ends at Y = 190: 299 km is y 188, 301 km is y 191.
    ASSERT_EQ(BMode_addEcho(deg(-45), 150.0f, 0, 1, 0.009f, 1, 1, 1), kBAddStored);
    ASSERT_EQ(BMode_addEcho(0.0f, 301.0f, 0, 1, 1.0f, 1, 1, 1), kBAddStored);
    // Besides testing the edge, this blob proves that the frame was drawn, so the zero counts for
    // the other two can't come from a blank picture. All three are stored; faint and outlying
    // blobs are dropped at drawing time.
    ASSERT_EQ(BMode_addEcho(deg(45), 299.0f, 0, 1, 1.0f, 1, 1, 1), kBAddStored);
    BMode_drawEchoes();
    EXPECT_EQ(litPixels(60, 85, 95, 115), 0) << "the faint one";
    EXPECT_EQ(litPixels(90, 0, 110, 20), 0) << "the one above the scope";
    EXPECT_GT(litPixels(110, 0, 140, 20), 0) << "the one just inside";
}

TEST_F(BModeDrawTest, SweepLineAtItsColumn) {
    // West is a quarter across: x -95, a line of width 2 from -190 to 190.
    setSweep(deg(-90));
    BMode_drawSweep(Wiper_getAngle());
    // The line takes the base colour set in SetUp: 0.29, 0.59 and 0.35 of 255 are about 74, 150
    // and 89. Unit -95 is near pixel column 52, inside the box 49 to 56.
    EXPECT_TRUE(Rgb_near(pixelAtView(-95, 50), Rgb{74, 150, 89}, 2)) << pixelAtView(-95, 50);
    EXPECT_TRUE(Rgb_near(pixelAtView(-95, -150), Rgb{74, 150, 89}, 2));
    EXPECT_EQ(litPixels(0, 0, 199, 199), litPixels(49, 3, 56, 197)) << "one column only";
    // A new frame removes the line drawn above; otherwise its pixels would still be counted in the
    // display-off check.
    beginFrame(200, 200);
    Wiper_display(0);
    BMode_drawSweep(Wiper_getAngle());
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0) << "display off";
}

TEST_F(BModeDrawTest, DrawHooksReplaceTheBuiltInDrawing) {
    // Static storage lets the lambdas below reach the vectors without a capture. Since it also
    // survives a repeated run of the test, both are emptied first.
    static std::vector<BEcho*> echoes, others;
    echoes.clear();
    others.clear();
    BMode_setEchoDrawHook([](BEcho* b, float, float) { echoes.push_back(b); });
    BMode_setXEchoDrawHook([](BEcho* b, float, float) { others.push_back(b); });
    ASSERT_EQ(BMode_addEcho(deg(45), 150.0f, 0, 1, 1, 1, 1, 1), kBAddStored);
    ASSERT_EQ(BMode_addXEcho(deg(46), 150.0f, 0, -2, 1, 1, 1, 1), kBAddStored);
    ASSERT_EQ(BMode_addXEcho(deg(47), 150.0f, 0, 0, 1, 1, 1, 1), kBAddStored);
    // The kind chooses the hook: the blob of kind 1 goes to the echo hook, those of kinds -2 and 0
    // to the x-echo hook. With both hooks set, nothing of the built-in drawing reaches the window.
    BMode_drawEchoes();
    EXPECT_EQ(echoes.size(), 1u);
    EXPECT_EQ(others.size(), 2u) << "kinds -2 and 0";
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0);
}

TEST_F(BModeDrawTest, CloudIsMadeOnceAndStaysNearTheBlob) {
    g_runtime.echoDrawMode = 2;
    ASSERT_EQ(BMode_addEcho(0.0f, 150.0f, 0, 1, 1.0f, 1, 1, 1), kBAddStored);
    BMode_drawEchoes();
    BEcho& b = BMode_cell(0)->blobs[0];
    // C = 10 (the minimum), so 10..50 dots of size N = 6 within M = 12.
    const int dots = b.cloudLength / 4;
    EXPECT_GE(dots, 10);
    EXPECT_LE(dots, 50);
    // The dots are copied because the second draw works on the same buffer. A cloud drawn at
    // random again in each frame would flicker; equal bytes show that the first one is kept.
    const std::vector<EchoSplashDot> first(b.cloud, b.cloud + dots);
    EXPECT_GT(litPixels(90, 90, 110, 110), 0);
    EXPECT_EQ(litPixels(0, 0, 199, 199), litPixels(90, 90, 110, 110)) << "within a few units";
    BMode_drawEchoes();
    EXPECT_EQ(b.cloudLength / 4, dots);
    EXPECT_EQ(memcmp(first.data(), b.cloud, first.size() * sizeof(EchoSplashDot)), 0) << "kept";
}
