// ppimode_test.cpp -- the PPI: cells and the adding rules, the scan of the
// bank bins under the sweep (slow, fast and uneven sweeps, both senses),
// the expiry ahead of the sweep, decay, pick, the origin move, the commands,
// and the three built-in echo drawings read back from a real window.
#include "ppimode.h"

#include "client_helpers.h"
#include "commands.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "htrack.h"
#include "incrust.h"
#include "log.h"
#include "measure.h"
#include "module.h"
#include "num.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "sample_default.h"
#include "shm.h"
#include "test_env.h"
#include "tga.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

static const double kPi = 3.141592653589793;
static float deg(double d) { return (float)(d * kPi / 180.0); }

// A view of half-size `half` with 300 km across the radius: one km is
// half / 300 units.
static void setView(int half) { EngineFixture_setView(half, 300.0f); }

// A cyclic sweep standing at `angle` (from the beam offset) and turning
// `stepDeg` per frame; the full circle unless a sector half-width is given.
static void setSweep(float angle, double stepDeg, int sense = 1, double offsetDeg = 0,
                     double sectorDeg = 0) {
    Wiper_configure(0.0f, 0.0f, 1);
    if (sectorDeg > 0) Wiper_setAperture(-deg(sectorDeg), deg(sectorDeg));
    else Wiper_setAperture(-3.1415927f, 3.1415927f);
    Wiper_setBeamOffset(deg(offsetDeg));
    Wiper_setrSign(sense);
    Wiper_setPosition(angle);
    g_runtime.wantedPeriod = 1.0 / 30.0;
    Wiper_setRate(stepDeg * kPi / 180.0 * 30.0);
}

// An echo of 10 x 5 m filed in the bank: its entry, or null when refused.
static EchoEntry* fileEcho(int id, float azimuth, float rangeKm, const char* name = "") {
    EchoRecord r = EngineFixture_echoRecord(id, azimuth, rangeKm, name);
    r.length = 10.0f;
    r.width = 5.0f;
    return EngineFixture_fileEcho(r);
}

static int liveBlobs() {
    int n = 0;
    for (int d = 0; d < kPpiCells; d++) {
        const PpiCell* cell = PPIMode_cell(d);
        for (int i = 0; i < cell->count; i++) n += cell->blobs[i].kind != 0;
    }
    return n;
}

static PpiEcho* firstBlob(int d) {
    PpiCell* cell = PPIMode_cell(d);
    for (int i = 0; i < cell->count; i++)
        if (cell->blobs[i].kind != 0) return &cell->blobs[i];
    return nullptr;
}

// Every offer of the scan, with the PPI turn it came in.
struct Offer {
    int id;
    int turn;
};
static std::vector<Offer> s_offers;
static bool s_consume = true;

static int recordEcho(float, EchoEntry* e) {
    s_offers.push_back({e->id, PPIMode_turnCount()});
    if (s_consume) e->consumed = 1;
    return 0;
}
static int recordXEcho(float, XEchoEntry* x) {
    s_offers.push_back({-1, PPIMode_turnCount()});
    x->consumed = 1;
    return 0;
}
static int addBlobHook(float, EchoEntry* e) {
    e->consumed = 1;
    return PPIMode_addEcho(e->azimuth, e->range, 0, 1, 1.0f, 1.0f, 1.0f, 1.0f);
}
static std::vector<EchoEntry*> s_picked;
static void recordPick(EchoEntry* e) { s_picked.push_back(e); }

// Runs the dispatcher's row of a command name with the given fields.
static bool runCommand(const char* name, const CommandArgs& args) {
    int n = 0;
    const DispatchRow* rows = Commands_rows(&n);
    for (int i = 0; i < n; i++) {
        if (strcmp(rows[i].name, name) != 0) continue;
        rows[i].run(args);
        return true;
    }
    return false;
}

// One engine frame of the PPI with sweep, as the runtime runs it.
static void runFrame(bool decay) {
    if (decay) PPIMode_decay();
    PPIMode_update(Wiper_getAngle());
    if (Wiper_step() != 0) {
        DBank_newTurn();
        PPIMode_newTurn();
    }
}

class PpiTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        g_runtime.radarMode = 1;
        g_runtime.simTime = 0;
        g_runtime.rotationOffset = 0;
        setView(500);
        setSweep(0.0f, 1.0);
        ASSERT_EQ(DBank_init(), 1);
        DBank_clearAll();
        ASSERT_EQ(PPIMode_init(), 1);
        PPIMode_clear();
        PPIMode_setEchoHook(nullptr);
        PPIMode_setXEchoHook(nullptr);
        PPIMode_setIncrustHook(nullptr);
        PPIMode_setHTrackHook(nullptr);
        PPIMode_setPickHook(nullptr);
        PPIMode_setEchoDrawHook(nullptr);
        PPIMode_setXEchoDrawHook(nullptr);
        s_offers.clear();
        s_picked.clear();
        s_consume = true;
    }
    void TearDown() override {
        Log_close();
        if (DBank_header()) Shm_detach(DBank_header());
    }
    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }
};

// ---- Set-up

// Every init puts the settings back, whatever ran before; the cells stay.
TEST_F(PpiTest, InitRestoresTheDefaults) {
    PPIMode_newTurn();
    PPIMode_setDecay(0.3f);
    PPIMode_setActive(0);
    PPIMode_showIncrust(2);
    PPIMode_showHTrack(1);
    PPIMode_setHTrackDuration(5);
    ASSERT_EQ(PPIMode_addIncrust(3, deg(10), 20, 1, "A"), kIncrustAppended);
    ASSERT_EQ(PPIMode_addHTrack(3, deg(10), 20, 1), kHTrackNew);
    ASSERT_EQ(PPIMode_init(), 1);
    EXPECT_EQ(PPIMode_turnCount(), 0);
    EXPECT_FLOAT_EQ(PPIMode_getDecay(), 0.01f);
    EXPECT_FLOAT_EQ(PPIMode_incrustList()->decay, 0.005f);
    EXPECT_FLOAT_EQ(PPIMode_htrackList()->decay, 0.005f);
    EXPECT_EQ(PPIMode_isActive(), 1);
    EXPECT_EQ(PPIMode_incrustList()->mode, 1);
    EXPECT_EQ(PPIMode_incrustList()->count, 0);
    EXPECT_EQ(PPIMode_htrackList()->show, 0);
    EXPECT_EQ(PPIMode_htrackList()->count, 0);
    EXPECT_FLOAT_EQ(PPIMode_htrackList()->duration, 30.0f);
    EXPECT_EQ(PPIMode_cellCapacity(), 1024);
    EXPECT_EQ(PPIMode_addHTrack(3, deg(10), 20, 1), kHTrackRefused) << "trails start hidden";
}

// ---- Cells and adding

struct CellCase { const char* name; float azimuth; int cell; };
static const CellCase kCells[] = {
    {"exactly north",              0.0f,    0},
    {"just west of north",         -0.01f,  359},
    {"east",                       deg(90.5), 90},
    {"7 rad is 401 degrees, clamped", 7.0f, 359},
    {"-pi as a float lies a hair past south", -3.1415927f, 179},
    {"just east of south",         -3.14f,  180},
};

TEST_F(PpiTest, CellOfAnAzimuth) {
    for (const CellCase& c : kCells) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PPIMode_cellIndex(c.azimuth), c.cell);
        ASSERT_NE(PPIMode_addEcho(c.azimuth, 10, 0, 1, 1, 1, 1, 1), kPpiAddFull);
        EXPECT_NE(firstBlob(c.cell), nullptr);
    }
}

TEST_F(PpiTest, AddStoresTheBlobRelativeToTheCentre) {
    g_radarView.centreX = 100.0f;
    g_radarView.centreY = -40.0f;
    struct Case { const char* name; int coordType; };
    for (const Case c : {Case{"plane", 1}, Case{"geodesy", 2}}) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        g_radarView.coordType = c.coordType;
        EXPECT_EQ(PPIMode_addEcho(deg(90.5), 150.0f, 49.9f, 0, 0.8f, 0.1f, 0.2f, 0.3f), kPpiAddAppended);
        const PpiEcho* b = firstBlob(90);
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->x, 250, 1);   // 150 km of 300 across a radius of 500
        EXPECT_NEAR(b->y, -2, 1);
        EXPECT_EQ(b->kind, 1) << "kind 0 is stored as 1";
        EXPECT_EQ(b->size, 49) << "size cut toward zero";
        EXPECT_FLOAT_EQ(b->intensity, 0.8f);
        EXPECT_EQ(b->stamp, 0);
    }
}

TEST_F(PpiTest, FullCellIsRefusedAndLogged) {
    const int capacity = PPIMode_cellCapacity();
    ASSERT_EQ(capacity, 1024);
    for (int i = 0; i < capacity; i++)
        ASSERT_EQ(PPIMode_addEcho(deg(10.5), 1.0f + i * 0.01f, 0, 1, 1, 1, 1, 1), kPpiAddAppended);
    EXPECT_EQ(PPIMode_addEcho(deg(10.5), 5, 0, 1, 1, 1, 1, 1), kPpiAddFull);
    EXPECT_EQ(PPIMode_addXEcho(deg(10.5), 50, 0, -2, 1, 1, 1, 1), kPpiAddFull);
    EXPECT_NE(log().find("PPIMode_addEcho warning! MaxSize (1024) reached!\n"), std::string::npos) << log();
    EXPECT_NE(log().find("PPIMode_addXEcho warning! MaxSize (1024) reached!\n"), std::string::npos);
    // A freed blob is taken again although the count is at capacity.
    Blob_clear(&PPIMode_cell(10)->blobs[7]);
    EXPECT_EQ(PPIMode_addEcho(deg(10.5), 5, 0, 1, 1, 1, 1, 1), kPpiAddReused);
    EXPECT_EQ(PPIMode_cell(10)->count, capacity);
}

TEST_F(PpiTest, XEchoAtTheSameSpotUpdatesTheBlob) {
    EXPECT_EQ(PPIMode_addXEcho(deg(45.5), 30, 400, -2, 0.5f, 1, 0, 0), kPpiAddAppended);
    EXPECT_EQ(PPIMode_addXEcho(deg(45.5), 30, 900, -2, 0.9f, 0, 1, 0), kPpiAddUpdated);
    const PpiCell* cell = PPIMode_cell(45);
    ASSERT_EQ(cell->count, 1);
    EXPECT_FLOAT_EQ(cell->blobs[0].intensity, 0.9f);
    EXPECT_FLOAT_EQ(cell->blobs[0].g, 1.0f);
    EXPECT_EQ(cell->blobs[0].size, 400) << "size stays";
    EXPECT_EQ(PPIMode_addXEcho(deg(45.5), 30, 900, -1, 0.9f, 0, 1, 0), kPpiAddAppended) << "other kind";
    EXPECT_EQ(PPIMode_addEcho(deg(45.5), 30, 900, -2, 0.9f, 0, 1, 0), kPpiAddAppended)
        << "echoes never update";
}

TEST_F(PpiTest, UnusableEchoesAreDropped) {
    struct Case { const char* name; float azimuth; float range; int cellCount; };
    const Case cases[] = {
        {"azimuth NaN",          NAN,        10,      0},
        {"azimuth infinite",     INFINITY,   10,      0},
        {"range NaN",            deg(20.5),  NAN,     0},
        {"beyond the window",    deg(20.5),  1000.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        PPIMode_addEcho(c.azimuth, c.range, 0, 1, 1, 1, 1, 1);
        EXPECT_EQ(liveBlobs(), 0);
        EXPECT_EQ(PPIMode_cell(20)->count, c.cellCount);
    }
}

// A radius beyond 16 bits: the blob is inside the reach but its position
// does not fit; it is kept off the screen until a rebuild brings it back.
TEST_F(PpiTest, PositionOutsideSixteenBitsIsNotStoredWrapped) {
    setView(40000);
    ASSERT_EQ(PPIMode_addEcho(deg(90.5), 299.0f, 0, 1, 1, 1, 1, 1), kPpiAddAppended);
    PpiEcho* b = firstBlob(90);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, kBlobOffScreen);
    g_radarView.zoom = 0.5f;
    PPIMode_rebuild();
    EXPECT_NEAR(b->x, 19933, 2);
}

// ---- Scan under the sweep

struct SweepCase {
    const char* name;
    double stepDeg;     // per frame
    double unevenDeg;   // every other frame takes this step instead (0: even)
    int sense;
    double offsetDeg;   // beam offset: the turn point lies opposite it
    double sectorDeg;   // half-width of the sector, 0 the full circle
};
static const SweepCase kSweeps[] = {
    {"10 rpm",                            1.2,  0,    1,  0,    0},
    {"60 rpm crosses three bins",         12.0, 0,    1,  0,    0},
    {"90 rpm",                            18.0, 0,    1,  0,    0},
    {"slow and fast frames mixed",        3.0,  17.0, 1,  0,    0},
    {"60 rpm backwards",                  12.0, 0,    -1, 0,    0},
    {"offset 100: the bins wrap mid-turn", 12.0, 0,   1,  100,  0},
    {"offset -50 backwards, uneven",      5.0,  14.0, -1, -50,  0},
    {"a 120-degree sector at 60 rpm",     12.0, 0,    1,  30,   60},
};

// Every entry the beam passes is offered once per turn, in the turn the
// beam passes it: nothing is skipped between frames and nothing near the
// turn point is offered to the neighbouring turn. Outside a sector nothing
// is offered.
TEST_F(PpiTest, EveryEntryIsOfferedOncePerTurnAtAnySpeed) {
    for (const SweepCase& c : kSweeps) {
        SCOPED_TRACE(c.name);
        DBank_clearAll();
        for (int d = 0; d < 360; d++)
            ASSERT_NE(fileEcho(d + 1, (float)Num_wrapPi((d + 0.5) * kPi / 180.0), 50), nullptr);
        setSweep(0.0f, c.stepDeg, c.sense, c.offsetDeg, c.sectorDeg);
        PPIMode_setEchoHook(recordEcho);
        s_offers.clear();
        const int turn0 = PPIMode_turnCount();
        for (int frame = 0; PPIMode_turnCount() < turn0 + 4 && frame < 5000; frame++) {
            if (c.unevenDeg > 0)
                Wiper_setRate((frame % 2 ? c.unevenDeg : c.stepDeg) * kPi / 180.0 * 30.0);
            runFrame(false);
        }
        std::map<std::pair<int, int>, int> perTurn;
        for (const Offer& o : s_offers) perTurn[{o.turn, o.id}] += 1;
        const double step = std::max(c.stepDeg, c.unevenDeg);
        for (int turn = turn0 + 1; turn <= turn0 + 3; turn++) {
            for (int id = 1; id <= 360; id++) {
                const double fromOffset = std::fabs(std::remainder(id - 0.5 - c.offsetDeg, 360.0));
                const int offers = perTurn[{turn, id}];
                if (c.sectorDeg == 0 || fromOffset < c.sectorDeg - 1) {
                    ASSERT_EQ(offers, 1) << "turn " << turn << " id " << id;
                } else if (fromOffset > c.sectorDeg + 0.01) {
                    ASSERT_EQ(offers, 0) << "outside the sector: turn " << turn << " id " << id;
                }
            }
        }
    }
}

struct SectorCase {
    const char* name;
    double startDeg, endDeg;   // aperture, from the beam offset 0
    int mode;                  // 1 cyclic, 2 back and forth
    double stepDeg;            // per frame
};
static const SectorCase kSectors[] = {
    {"-60..60 at 90 rpm",               -60, 60, 1, 18.0},
    {"-60..60 at 10 rpm",               -60, 60, 1, 1.2},
    {"-60..60 back and forth, 90 rpm",  -60, 60, 2, 18.0},
    {"-60..60 back and forth, 37 rpm",  -60, 60, 2, 7.4},
    {"320..160 at 150 rpm",             -40, 160, 1, 30.0},
    {"320..160 back and forth, 60 rpm", -40, 160, 2, 12.0},
};

// Echoes one degree inside each limit are offered; echoes one degree and
// more outside are never offered, at any speed and in both sweep modes,
// also at the turns and reversals.
TEST_F(PpiTest, TheScanStaysInsideTheSector) {
    for (const SectorCase& c : kSectors) {
        SCOPED_TRACE(c.name);
        DBank_clearAll();
        const double inside[] = {c.startDeg + 1, c.endDeg - 1, (c.startDeg + c.endDeg) / 2};
        const double outside[] = {c.startDeg - 1, c.startDeg - 2, c.startDeg - 10, c.endDeg + 1,
                                  c.endDeg + 2, c.endDeg + 6, c.endDeg + 15};
        int id = 1;
        for (double d : inside) ASSERT_NE(fileEcho(id++, (float)Num_wrapPi(d * kPi / 180.0), 50), nullptr);
        for (double d : outside) ASSERT_NE(fileEcho(id++, (float)Num_wrapPi(d * kPi / 180.0), 50), nullptr);
        Wiper_configure(deg(c.startDeg), deg(c.endDeg), c.mode);
        Wiper_setrSign(1);
        g_runtime.wantedPeriod = 1.0 / 30.0;
        Wiper_setRate(c.stepDeg * kPi / 180.0 * 30.0);
        PPIMode_setEchoHook(recordEcho);
        s_offers.clear();
        const int turn0 = PPIMode_turnCount();
        for (int frame = 0; PPIMode_turnCount() < turn0 + 6 && frame < 5000; frame++) runFrame(false);
        std::map<int, int> offers;
        for (const Offer& o : s_offers) offers[o.id] += 1;
        for (int i = 0; i < 3; i++) EXPECT_GE(offers[1 + i], 4) << "inside at " << inside[i];
        for (int i = 0; i < 7; i++) EXPECT_EQ(offers[4 + i], 0) << "outside at " << outside[i];
    }
}

TEST_F(PpiTest, XEchoesAreScannedLikeEchoes) {
    for (int d = 0; d < 360; d += 7)
        ASSERT_NE(EngineFixture_fileXEcho((float)Num_wrapPi((d + 0.5) * kPi / 180.0), 40), nullptr);
    setSweep(0.0f, 12.0);
    PPIMode_setXEchoHook(recordXEcho);
    for (int frame = 0; PPIMode_turnCount() < 2; frame++) runFrame(false);
    int inSecondTurn = 0;
    for (const Offer& o : s_offers) inSecondTurn += o.turn == 1;
    EXPECT_EQ(inSecondTurn, (360 + 6) / 7);
}

// The hooks run in order for each entry with its own azimuth; unconsumed
// entries are offered again by the next pass (the runtime's second pass in
// mode 1), consumed ones are not.
TEST_F(PpiTest, SecondPassFindsOnlyWhatTheHooksLeft) {
    ASSERT_NE(fileEcho(1, deg(0.7), 50), nullptr);
    ASSERT_NE(fileEcho(2, deg(1.0), 50), nullptr);
    PPIMode_setEchoHook(recordEcho);
    PPIMode_setIncrustHook(recordEcho);
    s_consume = false;
    PPIMode_update(deg(0.6));
    ASSERT_EQ(s_offers.size(), 4u);
    EXPECT_EQ(s_offers[0].id, 1);
    EXPECT_EQ(s_offers[1].id, 1) << "the feed right after the echo hook";
    s_consume = true;
    PPIMode_update(deg(0.6));
    PPIMode_update(deg(0.6));
    EXPECT_EQ(s_offers.size(), 8u) << "consumed in the second pass, not offered in the third";
}

TEST_F(PpiTest, InactivePpiNeitherScansNorExpires) {
    ASSERT_NE(fileEcho(1, deg(0.5), 50), nullptr);
    PPIMode_setEchoHook(recordEcho);
    PPIMode_addEcho(deg(0.5), 20, 0, 1, 1, 1, 1, 1);
    PPIMode_newTurn();
    PPIMode_setActive(0);
    PPIMode_update(deg(0.5));
    EXPECT_TRUE(s_offers.empty());
    EXPECT_EQ(liveBlobs(), 1);
    PPIMode_setActive(1);
    PPIMode_update(deg(0.5));
    EXPECT_EQ(s_offers.size(), 1u);
    EXPECT_EQ(liveBlobs(), 0);
}

// ---- Expiry

struct ExpiryCase {
    const char* name;
    double sweepDeg;   // beam angle
    double stepDeg;    // per frame
    int sense;
    double blobDeg;    // where the blob of the previous turn stands
    bool cleared;
};
static const ExpiryCase kExpiry[] = {
    {"the cell under the beam",            90.5, 0.1, 1,  90.5, true},
    {"the next cell ahead",                89.5, 0.1, 1,  90.5, true},
    {"two cells ahead stays",              88.5, 0.1, 1,  90.5, false},
    {"behind the beam stays",              91.5, 0.1, 1,  90.5, false},
    {"backwards: the cell before",         91.5, 0.1, -1, 90.5, true},
    {"backwards: ahead of it stays",       89.5, 0.1, -1, 90.5, false},
    {"fast: every cell up to a step ahead", 80.5, 12.0, 1, 92.4, true},
    {"fast: beyond the step stays",        80.5, 12.0, 1, 94.5, false},
    {"across north",                       359.5, 3.0, 1, 1.5,  true},
};

TEST_F(PpiTest, BlobsOfTheLastTurnAreFreedAheadOfTheSweep) {
    for (const ExpiryCase& c : kExpiry) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        const float blobAz = (float)Num_wrapPi(c.blobDeg * kPi / 180.0);
        ASSERT_EQ(PPIMode_addEcho(blobAz, 20, 0, 1, 1, 1, 1, 1), kPpiAddAppended);
        const float sweep = (float)Num_wrapPi(c.sweepDeg * kPi / 180.0);
        setSweep(sweep, c.stepDeg, c.sense);
        PPIMode_update(sweep);
        EXPECT_EQ(liveBlobs(), 1) << "a blob of this turn lives";
        PPIMode_newTurn();
        PPIMode_update(sweep);
        EXPECT_EQ(liveBlobs(), c.cleared ? 0 : 1);
    }
}

// Stamps are 16 bits: a blob of this turn lives also after 65536 turns.
TEST_F(PpiTest, StampComparesTheLowSixteenBits) {
    for (int i = 0; i < 65536 + 5; i++) PPIMode_newTurn();
    ASSERT_EQ(PPIMode_addEcho(deg(0.5), 20, 0, 1, 1, 1, 1, 1), kPpiAddAppended);
    setSweep(deg(0.5), 0.1);
    PPIMode_update(deg(0.5));
    EXPECT_EQ(liveBlobs(), 1);
    PPIMode_newTurn();
    PPIMode_update(deg(0.5));
    EXPECT_EQ(liveBlobs(), 0);
}

// ---- Decay

TEST_F(PpiTest, DecayFadesThenFrees) {
    PPIMode_setDecay(0.01f);
    ASSERT_EQ(PPIMode_addEcho(deg(0.5), 20, 0, 1, 1.0f, 1, 1, 1), kPpiAddAppended);
    PpiEcho* b = firstBlob(0);
    int steps = 0;
    while (b->kind != 0 && steps < 200) {
        PPIMode_decay();
        steps++;
    }
    EXPECT_GE(steps, 99);
    EXPECT_LE(steps, 101);
    EXPECT_EQ(b->cloudLength, 0);
}

TEST_F(PpiTest, DecaySetterAndItsCommands) {
    struct Case { const char* name; const char* command; CommandArgs args; float ppi; float lists; };
    const Case cases[] = {
        {"Radar_setDecay takes a thousandth", "Radar_setDecay", {0, 0, 30.0f, 0, 0, ""}, 0.03f, 0.015f},
        {"PPIMode_setDecay as given",        "PPIMode_setDecay", {0, 0, 0.2f, 0, 0, ""}, 0.2f, 0.1f},
    };
    int n = 0;
    const DispatchRow* rows = Commands_rows(&n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DispatchRow* row = nullptr;
        for (int i = 0; i < n; i++)
            if (strcmp(rows[i].name, c.command) == 0) row = &rows[i];
        ASSERT_NE(row, nullptr);
        row->run(c.args);
        EXPECT_FLOAT_EQ(PPIMode_getDecay(), c.ppi);
        EXPECT_FLOAT_EQ(PPIMode_incrustList()->decay, c.lists);
        EXPECT_FLOAT_EQ(PPIMode_htrackList()->decay, c.lists);
    }
    PPIMode_setDecay(NAN);
    EXPECT_FLOAT_EQ(PPIMode_getDecay(), 0.2f) << "NaN keeps the old value";
}

// The commands that switch both scopes' lists reach the PPI's.
TEST_F(PpiTest, ListCommandsReachThePpiLists) {
    struct Case { const char* name; const char* command; int i0; int mode; int show; float duration; };
    const Case cases[] = {
        {"inlays fading",       "Runtime_showIncrust",       2,  2, 0, 30.0f},
        {"inlays off",          "Runtime_showIncrust",       0,  0, 0, 30.0f},
        {"trails on",           "Runtime_showHTrack",        1,  0, 1, 30.0f},
        {"trails of 12 s",      "Runtime_setHTrackDuration", 12, 0, 1, 12.0f},
        {"trails off",          "Runtime_showHTrack",        0,  0, 0, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runCommand(c.command, CommandArgs{c.i0, 0, 0, 0, 0, ""}));
        EXPECT_EQ(PPIMode_incrustList()->mode, c.mode);
        EXPECT_EQ(PPIMode_htrackList()->show, c.show);
        EXPECT_FLOAT_EQ(PPIMode_htrackList()->duration, c.duration);
    }
}

// ---- Pick

// (375, 250) is the window pixel of 150 km east in a view of 500.
TEST_F(PpiTest, PickSelectsWithinReachAndClearsOtherwise) {
    ASSERT_NE(fileEcho(11, deg(30), 80), nullptr);
    ASSERT_NE(fileEcho(12, deg(90), 150), nullptr);
    PPIMode_setPickHook(recordPick);
    struct Case { const char* name; int x, y; int result; int selected; };
    const Case cases[] = {
        {"on the echo",                   375, 250, 1, 12},
        {"5 px off is within 18 units",   380, 250, 1, 12},
        {"10 px off is beyond the reach", 385, 250, 0, -1},
        {"nowhere",                       20,  20,  0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_picked.clear();
        DBank_selectEcho(99);
        EXPECT_EQ(PPIMode_pick(c.x, c.y), c.result);
        EXPECT_EQ(DBank_selectedEcho(), c.selected);
        ASSERT_EQ(s_picked.size(), 1u);
        if (c.result) EXPECT_EQ(s_picked[0]->id, c.selected);
        else EXPECT_EQ(s_picked[0], nullptr);
    }
}

TEST_F(PpiTest, LeftClickThroughTheRuntimePicks) {
    ASSERT_NE(fileEcho(12, deg(90), 150), nullptr);
    g_runtime.radarMode = 2;
    Runtime_mouseDown(375, 250, 1);
    Runtime_mouseUp(375, 250, 1);
    EXPECT_EQ(DBank_selectedEcho(), 12);
    Runtime_mouseDown(375, 250, 3);
    Runtime_mouseUp(375, 250, 3);
    EXPECT_EQ(DBank_selectedEcho(), 12) << "only the left button picks";
}

// ---- View changes

TEST_F(PpiTest, OffsetCommandsMoveTheCentre) {
    int n = 0;
    const DispatchRow* rows = Commands_rows(&n);
    auto run = [&](const char* name, float f0) {
        for (int i = 0; i < n; i++)
            if (strcmp(rows[i].name, name) == 0) rows[i].run(CommandArgs{0, 0, f0, 0, 0, ""});
    };
    PPIMode_addEcho(deg(90.5), 150.0f, 0, 1, 1, 1, 1, 1);
    run("PPIMode_setXOffset", 0.5f);
    EXPECT_FLOAT_EQ(g_radarView.centreX, 250.0f);
    EXPECT_FLOAT_EQ(Measure_ppiRuler()->originX, 250.0f) << "the ruler measures from the new centre";
    run("PPIMode_setYOffset", -0.2f);
    EXPECT_FLOAT_EQ(g_radarView.centreY, -100.0f);
    EXPECT_FLOAT_EQ(Measure_ppiRuler()->originY, -100.0f);
    EXPECT_NEAR(firstBlob(90)->x, 250, 1) << "blobs stay relative to the centre";
    PPIMode_setOffset(0, 0);
    EXPECT_FLOAT_EQ(g_radarView.centreX, 0.0f);
    EXPECT_FLOAT_EQ(Measure_ppiRuler()->originX, 0.0f);
    PPIMode_setXOffset(NAN);
    EXPECT_FLOAT_EQ(g_radarView.centreX, 0.0f) << "a non-finite offset is ignored";
}

struct MoveCase {
    const char* name;
    double blobDeg, blobKm;   // before
    double moveDeg, moveKm;   // the radar's move
    double newDeg, newKm;     // after
};
static const MoveCase kMoves[] = {
    {"moving toward the blob",       0,  20, 0,   10, 0,   10},
    {"passing beside it",            90, 10, 0,   10, 135, 14.142},
    {"moving away from it",          180, 5, 0,   10, 180, 15},
};

TEST_F(PpiTest, OriginMoveKeepsBlobsOverTheGround) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        const float az = (float)Num_wrapPi(c.blobDeg * kPi / 180.0);
        ASSERT_EQ(PPIMode_addEcho(az, (float)c.blobKm, 0, 1, 1, 1, 1, 1), kPpiAddAppended);
        PpiEcho* b = firstBlob(PPIMode_cellIndex(az));
        PPIMode_moveOrigin((float)(c.moveDeg * kPi / 180.0), (float)(c.moveKm * 1000.0));
        EXPECT_NEAR(b->range, c.newKm, 0.01);
        EXPECT_NEAR(Num_wrapTwoPi(b->azimuth) * 180.0 / kPi, c.newDeg, 0.05);
        const float r = (float)c.newKm * 500.0f / 300.0f;
        EXPECT_NEAR(b->x, r * std::sin(c.newDeg * kPi / 180.0), 1.5);
        EXPECT_NEAR(b->y, r * std::cos(c.newDeg * kPi / 180.0), 1.5);
    }
    // The radar ending on a blob: no division by zero, the blob keeps its azimuth.
    PPIMode_clear();
    ASSERT_EQ(PPIMode_addEcho(deg(40.5), 10, 0, 1, 1, 1, 1, 1), kPpiAddAppended);
    PPIMode_shiftBlobs(deg(40.5), 10000.0f);
    EXPECT_NEAR(firstBlob(40)->range, 0.0, 0.01);
    EXPECT_FLOAT_EQ(firstBlob(40)->azimuth, deg(40.5));
}

TEST_F(PpiTest, RangesResetEmptyTheCellsAndRecentre) {
    PPIMode_addEcho(deg(10.5), 20, 0, 1, 1, 1, 1, 1);
    g_radarView.centreX = 120.0f;
    Radar_setRanges(100.0f, 200.0f);
    EXPECT_EQ(PPIMode_cell(10)->count, 0);
    EXPECT_FLOAT_EQ(g_radarView.centreX, 0.0f);
}

// ---- Drawing, read back from a window of 200 x 200 pixels (2 units each)

class PpiDrawTest : public GlFixture {
protected:
    std::string dir;
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        g_runtime.radarMode = 1;
        g_runtime.echoDrawMode = 1;
        setView(200);
        ASSERT_EQ(DBank_init(), 1);
        DBank_clearAll();
        PPIMode_init();
        PPIMode_clear();
        PPIMode_setEchoHook(nullptr);
        PPIMode_setIncrustHook(nullptr);
        PPIMode_setHTrackHook(nullptr);
        PPIMode_setEchoDrawHook(nullptr);
        PPIMode_setXEchoDrawHook(nullptr);
    }
    void TearDown() override {
        Log_close();
        if (DBank_header()) Shm_detach(DBank_header());
        GlFixture::TearDown();
    }
    // 90 km east: 60 units right of the centre.
    void addEastBlob(float intensity, float r, float g, float b, int kind = 1, float size = 0) {
        ASSERT_NE(PPIMode_addEcho(deg(90), 90.0f, size, kind, intensity, r, g, b), kPpiAddFull);
    }
    void draw() {
        beginFrame(200, 200);
        PPIMode_drawEchoes();
    }
    // Lit pixels in a box of the given half size (units) about a view point.
    int litAround(float vx, float vy, float halfUnits) {
        const int x0 = (int)((vx - halfUnits + 200) / 2), x1 = (int)((vx + halfUnits + 200) / 2);
        const int y0 = (int)((200 - vy - halfUnits) / 2), y1 = (int)((200 - vy + halfUnits) / 2);
        return litPixels(x0, y0, x1, y1);
    }
};

TEST_F(PpiDrawTest, SquareInTheBlobColour) {
    addEastBlob(1.0f, 1.0f, 0.5f, 0.25f);
    draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(60, 0), Rgb{255, 128, 64}, 2)) << pixelAtView(60, 0);
    EXPECT_TRUE(Rgb_near(pixelAtView(63, 3), Rgb{255, 128, 64}, 2)) << "half of minEchoSize";
    EXPECT_EQ(litAround(60, 0, 20), litAround(60, 0, 6)) << "nothing beyond 5 units";
    EXPECT_TRUE(Rgb_near(pixelAtView(-60, 0), Rgb{0, 0, 0}, 0));
}

TEST_F(PpiDrawTest, SquaresFollowTheCentreAndTheFloor) {
    addEastBlob(0.5f, 1.0f, 1.0f, 1.0f);
    g_radarView.centreX = -100.0f;
    draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(-40, 0), Rgb{128, 128, 128}, 2)) << "drawn at centre + x";
    PPIMode_clear();
    addEastBlob(0.01f, 1.0f, 1.0f, 1.0f);
    draw();
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0) << "intensity 0.01 is not drawn";
}

TEST_F(PpiDrawTest, TexturedQuadInGreyLevels) {
    const unsigned char white[2 * 2 * 3] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, ECHO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, white);
    g_runtime.echoDrawMode = 3;
    addEastBlob(0.5f, 1.0f, 0.0f, 0.0f);
    draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(60, 0), Rgb{128, 128, 128}, 2)) << pixelAtView(60, 0);
    EXPECT_TRUE(Rgb_near(pixelAtView(69, 9), Rgb{128, 128, 128}, 2)) << "a full minEchoSize " << pixelAtView(69, 9);
    EXPECT_TRUE(Rgb_near(pixelAtView(74, 0), Rgb{0, 0, 0}, 0));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "texturing is off again";
}

// The cloud's dots spread over echoMag x C across and 0.6 of that up; they
// are made once from the generator and kept.
TEST_F(PpiDrawTest, CloudFromTheSeededGeneratorIsKept) {
    g_runtime.echoDrawMode = 2;
    g_radarView.minEchoSize = 30.0f;   // C = 30, P = 36, dots 18: rectangles of 9 x 6
    addEastBlob(1.0f, 1.0f, 0.5f, 0.0f);
    Num_srand(7);
    draw();
    const PpiEcho* b = firstBlob(90);
    ASSERT_NE(b, nullptr);
    const int n = b->cloudLength / 4;
    EXPECT_GE(n, 30);
    EXPECT_LE(n, 150);
    const int lit = litPixels(0, 0, 199, 199);
    EXPECT_GT(lit, 20);
    // Rotated by 90 degrees the 9 x 6 rectangles stand 6 wide and 9 high.
    EXPECT_EQ(litAround(60, 0, 28), lit) << "all within P/2 + 6 across, Q/2 + 9 up";
    const Rgb c = pixelAtView(60, 0);
    if (c.r > 0) {
        EXPECT_NEAR((double)c.g / c.r, 0.5, 0.05) << c;
        EXPECT_EQ(c.b, 0);
    }
    std::vector<Rgb> first;
    for (int x = 100; x < 160; x++) first.push_back(pixel(x, 100));
    Num_srand(12345);
    draw();
    EXPECT_EQ(b->cloudLength / 4, n) << "the same cloud on the next frame";
    for (int x = 100; x < 160; x++) ASSERT_TRUE(Rgb_near(pixel(x, 100), first[x - 100], 0)) << x;
    // The same seed makes the same cloud for a new blob.
    PPIMode_clear();
    addEastBlob(1.0f, 1.0f, 0.5f, 0.0f);
    Num_srand(7);
    draw();
    for (int x = 100; x < 160; x++) ASSERT_TRUE(Rgb_near(pixel(x, 100), first[x - 100], 0)) << x;
}

TEST_F(PpiDrawTest, XEchoPointsAndDrawHooks) {
    // size 2400 m^2: sqrt(0.001 / 300 x 200 x 2400) = 1.26 -> a point of one or two pixels.
    ASSERT_NE(PPIMode_addEcho(deg(90), 90.0f, 40000, -2, 1.0f, 0.0f, 1.0f, 0.0f), kPpiAddFull);
    draw();
    const int lit = litAround(60, 0, 10);
    EXPECT_GE(lit, 9) << "sqrt(0.001 / 300 x 200 x 40000) = 5.2: a point of 5 pixels";
    EXPECT_LE(lit, 36);
    EXPECT_TRUE(Rgb_near(pixelAtView(60, 0), Rgb{0, 255, 0}, 2));
    PPIMode_setXEchoDrawHook(Module_drawNoPpiEcho);
    draw();
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0) << "the typed no-op draws nothing";
}

// The dots of a cloud: between C and 5 C of them, spread over P = echoMag x C
// across and 0.6 P up about the blob, each P / 2 in size, C being the
// echo's screen size or the smallest echo size, whichever is larger.
TEST_F(PpiDrawTest, CloudDotsFollowTheEchoSize) {
    struct Case { const char* name; float minEchoSize; float echoMag; float size; float scale; };
    const Case cases[] = {
        {"the smallest echo size decides", 30.0f, 1.2f, 0.0f,     300.0f},
        // 256 m across with 3 km on the radius: 17 units
        {"a large echo decides",           2.0f,  1.0f, 65535.0f, 3.0f},
        {"magnified three times",          10.0f, 3.0f, 0.0f,     300.0f},
    };
    g_runtime.echoDrawMode = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        g_radarView.minEchoSize = c.minEchoSize;
        g_radarView.echoMag = c.echoMag;
        g_radarView.scale = c.scale;
        // 60 units east of the centre
        ASSERT_EQ(PPIMode_addEcho(deg(90), 60.0f * c.scale / 200.0f, c.size, 1, 1, 1, 1, 1), kPpiAddAppended);
        Num_srand(99);
        draw();
        const PpiEcho* b = firstBlob(90);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->cloud, nullptr);
        const float cSize = std::fmax(Radar_sizeToScreen(b->size), c.minEchoSize);
        const float p = c.echoMag * cSize, q = 0.6f * p;
        const int n = b->cloudLength / 4;
        EXPECT_GE(n, (int)cSize - 1);
        EXPECT_LE(n, (int)(5 * cSize) + 1);
        int minDx = 1 << 20, maxDx = -(1 << 20), maxDy = 0;
        for (int i = 0; i < n; i++) {
            const EchoSplashDot& d = b->cloud[i];
            minDx = std::min<int>(minDx, d.dx);
            maxDx = std::max<int>(maxDx, d.dx);
            maxDy = std::max<int>(maxDy, std::abs(d.dy));
            ASSERT_LE(std::abs(d.dx), p / 2 + 1) << i;
            ASSERT_LE(std::abs(d.dy), q / 2 + 1) << i;
            ASSERT_GE(d.shade, 0);
            ASSERT_LE(d.shade, 128);
            ASSERT_NEAR(d.size, p / 2, 1.0) << i;
        }
        EXPECT_GT(maxDx - minDx, p / 2) << "the dots spread across";
        EXPECT_GT(litAround(60, 0, p / 2 + p / 2), 0);
    }
}

// A cloud of more dots than its 16-bit length can count keeps 16383 of
// them. Drawn in selection mode: the dots are screen-filling rectangles.
TEST_F(PpiDrawTest, CloudHoldsAtMost16383Dots) {
    g_runtime.echoDrawMode = 2;
    g_radarView.minEchoSize = 20000.0f;   // C = 20000: at least 20000 dots wanted
    addEastBlob(1.0f, 1.0f, 1.0f, 1.0f);
    std::vector<GLuint> hits(64);
    glSelectBuffer((GLsizei)hits.size(), hits.data());
    glRenderMode(GL_SELECT);
    PPIMode_drawEchoes();
    glRenderMode(GL_RENDER);
    const PpiEcho* b = firstBlob(90);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cloudLength, 4 * 16383);
    EXPECT_EQ(b->cloud[16382].size, 12000) << "P / 2 with P = 1.2 C";
}

// Which blobs reach the drawing, and where: the centre is added, echoes go
// to the echo draw hook and x-echoes to the x-echo one; in mode 2 the
// active bearing ring is the edge, in the other modes the view.
struct DrawnBlob {
    int hook;   // 1 echo draw hook, 2 x-echo draw hook
    float x, y;
};
static std::vector<DrawnBlob> s_drawnBlobs;
static void recordEchoDraw(PpiEcho*, float x, float y) { s_drawnBlobs.push_back({1, x, y}); }
static void recordXEchoDraw(PpiEcho*, float x, float y) { s_drawnBlobs.push_back({2, x, y}); }

TEST_F(PpiDrawTest, DrawHooksGetTheVisibleBlobsAboutTheCentre) {
    struct Case {
        const char* name;
        int radarMode;
        int ring;          // the centred bearing ring (radius 475 here)
        float centreX;
        double blobDeg, blobKm;
        bool drawn;
    };
    const Case cases[] = {
        {"inside the view",                          1, 0, 0,   45, 250, true},
        {"centre moved: beyond the view's edge",     1, 0, 300, 90, 150, false},
        {"the ring is no edge in mode 1",            1, 1, 0,   45, 290, true},
        {"outside the centred ring in mode 2",       2, 1, 0,   45, 290, false},
        {"inside the centred ring in mode 2",        2, 1, 0,   45, 250, true},
        {"mode 2 without a ring has no edge",        2, 0, 300, 90, 150, true},
    };
    setView(500);
    PPIMode_setEchoDrawHook(recordEchoDraw);
    PPIMode_setXEchoDrawHook(recordXEchoDraw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        g_runtime.radarMode = c.radarMode;
        g_radarView.centreX = c.centreX;
        CRing_set(c.ring);
        ARing_set(0);
        const float az = deg(c.blobDeg);
        ASSERT_EQ(PPIMode_addEcho(az, (float)c.blobKm, 0, 1, 1, 1, 1, 1), kPpiAddAppended);
        ASSERT_EQ(PPIMode_addXEcho(az, (float)c.blobKm, 0, -2, 1, 1, 1, 1), kPpiAddAppended);
        s_drawnBlobs.clear();
        PPIMode_drawEchoes();
        if (!c.drawn) {
            EXPECT_TRUE(s_drawnBlobs.empty());
            continue;
        }
        ASSERT_EQ(s_drawnBlobs.size(), 2u);
        EXPECT_EQ(s_drawnBlobs[0].hook, 1);
        EXPECT_EQ(s_drawnBlobs[1].hook, 2);
        const double r = c.blobKm * 500.0 / 300.0;
        for (const DrawnBlob& d : s_drawnBlobs) {
            EXPECT_NEAR(d.x, c.centreX + r * std::sin(az), 1.0);
            EXPECT_NEAR(d.y, r * std::cos(az), 1.0);
        }
    }
    CRing_set(0);
}

// In radar mode 2 with the sweep: the blob is lit when the beam passes,
// fades by the PPI decay, and is lit again when the beam comes back.
TEST_F(PpiDrawTest, FadesAfterTheSweepAndIsLitAgainNextTurn) {
    ASSERT_NE(fileEcho(5, deg(90), 90.0f), nullptr);
    PPIMode_setEchoHook(addBlobHook);
    PPIMode_setDecay(0.02f);
    setSweep(0.0f, 12.0);   // 30 frames a turn
    std::vector<int> level;
    for (int frame = 0; frame < 75; frame++) {
        runFrame(true);
        draw();
        level.push_back(pixelAtView(60, 0).r);
    }
    // The beam reaches 90 degrees between frames 7 and 8 of each turn.
    int firstLit = -1;
    for (int i = 0; i < 75 && firstLit < 0; i++)
        if (level[i] > 0) firstLit = i;
    ASSERT_GE(firstLit, 6);
    ASSERT_LE(firstLit, 8);
    EXPECT_GE(level[firstLit], 250);
    EXPECT_LT(level[firstLit + 20], level[firstLit + 5]) << "fading";
    EXPECT_NEAR(level[firstLit + 20], 255 * (1.0 - 0.02 * 20), 4);
    // A turn is 30 steps and the frame of the jump back to the sector start.
    EXPECT_LT(level[firstLit + 30], 250);
    EXPECT_GE(level[firstLit + 31], 250) << "lit again one turn later";
    EXPECT_GE(level[firstLit + 62], 250) << "and again";
    EXPECT_EQ(liveBlobs(), 1) << "the old blob was freed ahead of the beam";
}

// ---- The whole engine with terux's module, in one process
//
// Runtime_init on a real window with the default module registered, an
// echo committed to the bank as a feeder does, frames paced on a fake
// clock: the echo is imported at a turn, drawn as the module's sprite where
// its record places it with its inlay, and a left click on it selects it.

static bool isSpriteDisc(const Rgb& c) { return c.r > 100 && c.g > 100 && c.b < 70; }
static bool isMagenta(const Rgb& c) { return c.r > 200 && c.g < 120 && c.b > 180; }

class PpiEngineTest : public GlFixture {
protected:
    std::string dir;
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        std::string root = __FILE__;
        root = root.substr(0, root.rfind("/tests/"));
        ASSERT_EQ(system(("mkdir -p '" + dir + "/Data/Echoes' && cp '" + root +
                          "/Data/Echoes/plot2.tga' '" + dir + "/Data/Echoes/'").c_str()),
                  0);
        const std::string console = EngineFixture_startRuntime(dir, 200, &g_defaultModule);
        EXPECT_EQ(console.find("Error!"), std::string::npos) << console;
    }
    void TearDown() override {
        if (!IsSkipped()) EngineFixture_stopRuntime();
        Module_register(nullptr);
        GlFixture::TearDown();
    }
    // Window pixel of a screen point (a view of 200 in a window of 200).
    static int px(float vx) { return (int)((vx + 200.0f) / 2.0f); }
    static int py(float vy) { return (int)((200.0f - vy) / 2.0f); }
    int countAround(float vx, float vy, float half, bool (*pred)(const Rgb&)) {
        return EngineFixture_countIn(width, height, px(vx - half), py(vy + half), px(vx + half), py(vy - half), pred);
    }
};

TEST_F(PpiEngineTest, CommittedEchoIsShownWhereItsRecordPlacesItAndPicked) {
    ASSERT_EQ(PPIMode_echoDrawHook(), Sample_drawPpiSprite) << "Sample_init ran";
    ASSERT_EQ(g_runtime.radarMode, 2);
    Runtime_setRotationSpeed(60);   // 12 degrees a frame: three echo bins
    DBankHeader* bank = DBank_header();
    ASSERT_NE(bank, nullptr);
    // 150 km east: 100 units right of the centre with 300 km on the radius.
    EchoRecord* rec = DBank_findOrAppendEcho(bank, 7);
    ASSERT_NE(rec, nullptr);
    rec->id = 7;
    DBank_setEchoPolar(rec, deg(90), 0.0f, 150000.0f);
    DBank_setEchoName(rec, "TARGET");
    rec->intensity = 1.0f;
    rec->length = 12.5f;
    rec->width = 4.0f;
    rec->lifetime = 600;
    DBank_commitEchoes(bank, 1);
    float ex = 0, ey = 0;
    PPIMode_polarToScreen(deg(90), 150.0f, &ex, &ey);
    ASSERT_NEAR(ex, 100.0f, 1.0f);

    // Flash mode takes the batch after a turn; then the beam reaches the echo.
    int shown = 0;
    for (int i = 0; i < 120 && !shown; i++) {
        EngineFixture_frame();
        if (countAround(ex, ey, 45, isSpriteDisc) > 300) shown = i;
    }
    ASSERT_GT(shown, 0) << "the sprite's disc appeared";
    Runtime_display();
    EXPECT_EQ(countAround(-ex, ey, 45, isSpriteDisc), 0) << "nothing where no echo is";
    EXPECT_EQ(countAround(ex, ey, 45, isMagenta), 0) << "not selected yet";

    Runtime_mouseDown(px(ex), py(ey), 1);
    Runtime_mouseUp(px(ex), py(ey), 1);
    EXPECT_EQ(bank->selectedEchoId, 7) << "the bank header names the picked echo";
    Runtime_display();
    EXPECT_GT(countAround(ex, ey, 14, isMagenta), 8) << "its inlay box is magenta";
    // The name runs right from the echo, beyond the box.
    int nameX0 = px(ex + 16), nameX1 = px(ex + 60), nameY0 = py(ey + 20), nameY1 = py(ey - 2);
    int name = 0;
    for (int y = nameY0; y <= nameY1; y++)
        for (int x = nameX0; x <= nameX1; x++) name += isMagenta(pixel(x, y)) ? 1 : 0;
    EXPECT_GT(name, 10) << "the name in magenta";

    Runtime_mouseDown(px(-ex), py(ey), 1);
    Runtime_mouseUp(px(-ex), py(ey), 1);
    EXPECT_EQ(bank->selectedEchoId, -1) << "a click on empty sea selects none";
}
