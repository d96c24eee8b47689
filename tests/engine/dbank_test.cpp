// dbank_test.cpp -- the engine's side of the echo bank: bins, filing,
// import and conversion, flash and incremental expiry, the watchdog, clear
// requests, the UDP receive handlers, and a feeder in another process.
//
// Most tests run on a private bank (TRX_BANK_SHMKEY=0): the engine's own
// memory, seen by nobody else.

#include <gtest/gtest.h>

#include "commands.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "geo.h"
#include "log.h"
#include "module.h"
#include "radar.h"
#include "records.h"
#include "runtime.h"
#include "shm.h"
#include "test_env.h"
#include "wiper.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Drives the echo bank from both ends: records are written into its areas by hand, by the receive
// handlers or by a forked feeder, and the bins are checked after filing, import or expiry. The
// usual path is put, commit with a stamp, then DBank_import or DBank_update, which converts the
// records in place, files them by azimuth and empties the area. Simulated time is set by assigning
// g_runtime.simTime, so expiry and watchdog cases need no waiting. Bins, time, wiper and mode are
// process-wide, which is why the fixture resets them before a test.
static const double kPi = 3.141592653589793;

// Computed in double and narrowed once, as the bank's angles are floats.
static float deg(double d) { return (float)(d * kPi / 180.0); }

// A polar record: azimuth rad, range m.
static EchoRecord polarEcho(int id, float azimuth, float rangeM, uint16_t lifetime = 10) {
    // Zeroing first leaves type and elevation at 0. The range is in metres as a feeder sends it;
    // import divides it by 1000, while a test that files directly must think in kilometres.
    EchoRecord r;
    memset(&r, 0, sizeof r);
    r.id = id;
    // The name follows from the id, T5 for 5, so a test can tell whose name an entry holds.
    snprintf(r.name, sizeof r.name, "T%d", id);
    r.coordKind = kCoordPolar;
    r.azimuth = azimuth;
    r.range = rangeM;
    r.intensity = 1.0f;
    r.length = 30.0f;
    r.width = 15.0f;
    r.lifetime = lifetime;
    return r;
}

// X-echoes have no id. The intensity of 0.5 matters, because an entry with intensity16 at 0 counts
// as free.
static XEchoRecord polarXEcho(float azimuth, float rangeM, uint16_t lifetime = 10) {
    XEchoRecord r;
    memset(&r, 0, sizeof r);
    r.type = -2;
    r.coordKind = kCoordPolar;
    r.azimuth = azimuth;
    r.range = rangeM;
    r.intensity = 0.5f;
    r.lifetime = lifetime;
    return r;
}

// Counts entries in use. A bin's count may include holes, marked by id 0, so adding up the counts
// would give too many.
static int liveEntries() {
    int n = 0;
    for (int b = 0; b < kEchoBins; b++) {
        const EchoBin* bin = DBank_echoBin(b);
        for (int i = 0; i < bin->count; i++) n += bin->entries[i].id != 0;
    }
    return n;
}

// The same count for x-echoes, where intensity16 at 0 marks the hole.
static int liveXEntries() {
    int n = 0;
    for (int b = 0; b < kXEchoBins; b++) {
        const XEchoBin* bin = DBank_xEchoBin(b);
        for (int i = 0; i < bin->count; i++) n += bin->entries[i].intensity16 != 0;
    }
    return n;
}

// Gives a test a private bank, empty bins, time 0 and a lowered turn flag. The put and commit
// helpers play the feeder.
class DBankTest : public ::testing::Test {
protected:
    std::string dir;
    DBankHeader* bank = nullptr;

    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        g_runtime.simTime = 0.0;
        // With the origin cleared, a geodetic record at latitude 0 and longitude 0 lies exactly at
        // the radar; the conversion test relies on this.
        Position_clear(&g_radarView.origin);
        Wiper_init();
        ASSERT_EQ(DBank_init(), 1);
        bank = DBank_header();
        ASSERT_NE(bank, nullptr);
        // The bins are sized once and outlive a test, so entries of an earlier test would
        // otherwise still be in them.
        DBank_clearAll();
        lowerTurnFlag();
    }
    void TearDown() override {
        Log_close();
        // The header can be null when SetUp failed before a bank was opened.
        if (DBank_header()) Shm_detach(DBank_header());
    }

    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }

    // With the rate at 0 the step cannot complete a turn, so it leaves the flag down. Without
    // this, a flash-mode update could import at once instead of waiting for a turn. The rate stays
    // 0 afterwards.
    static void lowerTurnFlag() {
        Wiper_setRate(0.0);
        Wiper_step();
    }

    // Appends without a bound check, so the caller must stay within the area. Import sets the
    // count back to 0, so the next put starts at record 0 again.
    void put(const EchoRecord& r) { DBank_echoArea(bank)[bank->echoCount++] = r; }
    void putX(const XEchoRecord& r) { DBank_xEchoArea(bank)[bank->xEchoCount++] = r; }
    // Hands over what was put so far. Clearing the watchdog is part of a feeder's commit; tests
    // that need silence raise the ready flag by hand instead.
    void commit(int stamp) {
        bank->echoStamp = stamp;
        bank->echoesReady = 1;
        bank->watchdog = 0;
    }
    void commitX(int stamp) {
        bank->xEchoStamp = stamp;
        bank->xEchoesReady = 1;
        bank->watchdog = 0;
    }
};

// ---- Angles and bins

struct BinCase { const char* name; float angle; int echoBin; int xEchoBin; };
// Echo bins are 4 degrees wide and x-echo bins 2. For example, -0.5 rad is 331.4 degrees, giving
// 331.4 / 4 = 82 and 331.4 / 2 = 165. An expected -1 is the function's own answer for a non-finite
// angle, while -2 is a mark of this table meaning that any valid bin will do.
static const BinCase kBins[] = {
    {"north",                        0.0f,         0,  0},
    {"3.9 degrees",                  deg(3.9),     0,  1},
    {"4.1 degrees",                  deg(4.1),     1,  2},
    {"-0.5 rad counts from 360",     -0.5f,        82, 165},
    {"just below zero",              -0.0000001f,  0,  0},
    {"pi",                           (float)kPi,   45, 90},
    {"7.0 rad wraps to 0.7168",      7.0f,         10, 20},
    {"huge angle still has a bin",   1e30f,        -2, -2},
    {"NaN has no bin",               NAN,          -1, -1},
    {"infinity has no bin",          INFINITY,     -1, -1},
};

TEST(DBankAngles, BinIndexes) {
    for (const BinCase& c : kBins) {
        SCOPED_TRACE(c.name);
        const int e = DBank_echoBinIndex(c.angle);
        const int x = DBank_xEchoBinIndex(c.angle);
        // At 1e30 a float's steps are far larger than a turn, so no particular bin can be
        // expected, just an index inside both arrays.
        if (c.echoBin == -2) {
            EXPECT_GE(e, 0);
            EXPECT_LT(e, kEchoBins);
            EXPECT_GE(x, 0);
            EXPECT_LT(x, kXEchoBins);
        } else {
            EXPECT_EQ(e, c.echoBin);
            EXPECT_EQ(x, c.xEchoBin);
        }
    }
}

// Results lie between -pi and pi: 4.0 becomes 4.0 - 6.2832 = -2.2832.
TEST(DBankAngles, WrapAngle) {
    EXPECT_NEAR(DBank_wrapAngle(7.0f), 7.0 - 2 * kPi, 1e-5);
    EXPECT_NEAR(DBank_wrapAngle(-7.0f), -7.0 + 2 * kPi, 1e-5);
    EXPECT_NEAR(DBank_wrapAngle(4.0f), 4.0 - 2 * kPi, 1e-5);
    EXPECT_NEAR(DBank_wrapAngle(1.0f), 1.0, 1e-6);
    const float huge = DBank_wrapAngle(1e30f);
    EXPECT_TRUE(std::isfinite(huge));
    // The small allowance is needed because pi rounded to float is slightly larger than pi in
    // double.
    EXPECT_LE(std::fabs(huge), kPi + 1e-6);
    EXPECT_TRUE(std::isnan(DBank_wrapAngle(NAN)));
}

// ---- Filing

TEST_F(DBankTest, FilingCodes) {
    // The azimuths 10, 11 and 9 degrees used here all fall into bin 2, which spans 8 to 12
    // degrees, so the three records compete for the same entries.
    EchoRecord a = polarEcho(5, deg(10), 0);
    a.range = 12.0f;   // km: filing takes converted records
    EXPECT_EQ(DBank_updateEchoList(&a, 1), kFileAppended);
    EchoEntry* e = DBank_getEcho(5);
    ASSERT_NE(e, nullptr);
    // Set by hand, to see that an update leaves the mark alone and that the later reuse of this
    // entry clears it.
    e->consumed = 1;

    EchoRecord renamed = a;
    strcpy(renamed.name, "other");
    renamed.range = 13.0f;
    EXPECT_EQ(DBank_updateEchoList(&renamed, 2), kFileUpdated);
    EXPECT_STREQ(e->name, "T5") << "an update keeps the name";
    EXPECT_EQ(e->consumed, 1) << "an update keeps the consumed mark";
    EXPECT_FLOAT_EQ(e->range, 13.0f);
    EXPECT_EQ(e->stamp, 2);

    EchoRecord b = polarEcho(6, deg(11), 0);
    EXPECT_EQ(DBank_updateEchoList(&b, 2), kFileAppended);
    e->id = 0;   // entry 0 of the bin is free now
    EchoRecord c = polarEcho(7, deg(9), 0);
    // Id 7 is not in the bin, so it takes the hole at entry 0 with its own name and a cleared
    // mark. The count stays 2 because the bin did not grow.
    EXPECT_EQ(DBank_updateEchoList(&c, 3), kFileReused);
    EXPECT_EQ(DBank_echoBin(2)->entries[0].id, 7);
    EXPECT_EQ(DBank_echoBin(2)->entries[0].consumed, 0);
    EXPECT_STREQ(DBank_echoBin(2)->entries[0].name, "T7");
    EXPECT_EQ(DBank_echoBin(2)->count, 2);
}

TEST_F(DBankTest, FieldConversionsSaturate) {
    // The fraction is dropped in the expiry: 100.7 with a lifetime of 10 gives 110.
    g_runtime.simTime = 100.7;
    EchoRecord r = polarEcho(9, 0.1f, 0);
    r.type = -3;
    r.intensity = 2.0f;      // beyond 1: saturates
    r.length = NAN;          // gives 0
    r.width = 3.27f;         // 32.7 -> 32
    r.lifetime = 10;
    memset(r.name, 'x', sizeof r.name);   // no terminator
    ASSERT_EQ(DBank_updateEchoList(&r, 1), kFileAppended);
    const EchoEntry* e = DBank_getEcho(9);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, -3);
    EXPECT_EQ(e->intensity16, 65535);
    EXPECT_EQ(e->length10, 0);
    EXPECT_EQ(e->width10, 32);
    EXPECT_EQ(e->expiry, 110);
    // The entry's copy is cut to 19 characters and terminated, even though the record's name has
    // no end of its own.
    EXPECT_EQ(strlen(e->name), 19u);
}

TEST_F(DBankTest, NonFiniteCoordinatesAreRefusedAndLogged) {
    struct Case { const char* name; float az, el, range; };
    const Case cases[] = {
        {"azimuth NaN",    NAN,  0.0f, 1.0f},
        {"azimuth inf",    INFINITY, 0.0f, 1.0f},
        {"elevation NaN",  0.1f, NAN,  1.0f},
        {"range inf",      0.1f, 0.0f, INFINITY},
    };
    // One bad field is enough for a refusal, and nothing may be filed. The range is set after
    // polarEcho so that each case controls all three coordinates.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoRecord r = polarEcho(3, c.az, 0);
        r.elevation = c.el;
        r.range = c.range;
        EXPECT_EQ(DBank_updateEchoList(&r, 1), kFileRefused);
        XEchoRecord x = polarXEcho(c.az, 0);
        x.elevation = c.el;
        x.range = c.range;
        EXPECT_EQ(DBank_updateXEchoList(&x, 1), kFileRefused);
    }
    EXPECT_EQ(liveEntries(), 0);
    EXPECT_EQ(liveXEntries(), 0);
    const std::string line = "DBank_updateEchoList ERROR. plot->azim should have RADIAN value and not DEGREE!\n";
    size_t n = 0;
    // Searching on from one past each hit counts every copy of the line. Four refused echoes, each
    // with a different bad value, must leave a single copy.
    for (size_t at = log().find(line); at != std::string::npos; at = log().find(line, at + 1)) n++;
    EXPECT_EQ(n, 1u) << "the same line again is counted, not written";
}

TEST_F(DBankTest, AzimuthBeyondPiIsWrittenBackWrapped) {
    EchoRecord r = polarEcho(4, 7.0f, 0);
    // The record is passed by pointer and changed: 7.0 - 6.2832 = 0.7168 rad, about 41 degrees,
    // hence bin 10.
    ASSERT_EQ(DBank_updateEchoList(&r, 1), kFileAppended);
    EXPECT_NEAR(r.azimuth, 0.7168147f, 1e-5);
    EXPECT_EQ(DBank_echoBin(10)->count, 1);
}

TEST_F(DBankTest, FullEchoBinRefusesNewIdButUpdatesOldOne) {
    const int cap = DBank_echoList()->capacity;
    // The loop and the message below are built on this capacity, so another value must stop the
    // test here.
    ASSERT_EQ(cap, 1000);
    for (int id = 1; id <= cap; id++) {
        EchoRecord r = polarEcho(id, 0.01f, 0);
        ASSERT_EQ(DBank_updateEchoList(&r, 1), kFileAppended);
    }
    EchoRecord extra = polarEcho(cap + 1, 0.01f, 0);
    EXPECT_EQ(DBank_updateEchoList(&extra, 1), kFileRefused);
    EXPECT_NE(log().find("DBank_updateEchoList ERROR. Maximum of 1000 reached!\n"), std::string::npos);
    // 0.02 rad is about 1.1 degrees, still bin 0. An id already in the bin needs no free entry, so
    // the update succeeds in a full bin.
    EchoRecord again = polarEcho(500, 0.02f, 0);
    EXPECT_EQ(DBank_updateEchoList(&again, 2), kFileUpdated);
    EXPECT_EQ(DBank_echoBin(0)->count, cap);
}

TEST_F(DBankTest, XEchoFilingReusesOlderThenFreeThenAppends) {
    XEchoRecord r = polarXEcho(0.01f, 0);
    // Without an id, equal records of one batch cannot update each other; each filing takes an
    // entry of its own.
    EXPECT_EQ(DBank_updateXEchoList(&r, 1), kFileAppended);
    EXPECT_EQ(DBank_updateXEchoList(&r, 1), kFileAppended);
    EXPECT_EQ(DBank_updateXEchoList(&r, 1), kFileAppended);
    XEchoBin* bin = DBank_xEchoBin(0);
    ASSERT_EQ(bin->count, 3);
    // A newer batch takes the first older slot.
    EXPECT_EQ(DBank_updateXEchoList(&r, 2), kFileReused);
    EXPECT_EQ(bin->entries[0].stamp, 2);
    // With a hole in the same batch, the hole is reused before the bin grows.
    bin->entries[0].intensity16 = 0;
    // Stamp 3 is not older than batch 2, and neither is entry 0 with stamp 2, so no entry can be
    // taken for its age. That leaves the hole as the one way not to grow.
    bin->entries[1].stamp = 3;
    bin->entries[2].stamp = 3;
    EXPECT_EQ(DBank_updateXEchoList(&r, 2), kFileReused);
    EXPECT_EQ(bin->count, 3);
    EXPECT_NE(bin->entries[0].intensity16, 0);
}

TEST_F(DBankTest, FullXEchoBinIsReportedOnlyWhenNoSlotIsFree) {
    const int cap = DBank_xEchoList()->capacity;
    ASSERT_EQ(cap, 5000);
    XEchoRecord r = polarXEcho(0.01f, 0);
    // All records share stamp 7, so the full bin has no older entry to give up.
    for (int i = 0; i < cap; i++) ASSERT_EQ(DBank_updateXEchoList(&r, 7), kFileAppended);
    EXPECT_EQ(DBank_updateXEchoList(&r, 7), kFileRefused);
    EXPECT_NE(log().find("DBank_updateXEchoList ERROR. Maximum of 5000 reached!\n"), std::string::npos);
    DBank_xEchoBin(0)->entries[1234].intensity16 = 0;
    // A single hole, even in the middle of a full bin, is enough to take the record.
    EXPECT_EQ(DBank_updateXEchoList(&r, 7), kFileReused);
}

// The bins are sized once per process from the module's config, so the
// program's own capacities are tested in a child that has not sized them
// yet (a run of the whole binary in one process may have done so).
enum { kChildCapacityOk = 0, kChildAlreadySized = 7 };

// Runs in the forked child and returns its exit status: 1 to 6 name the step that failed. It must
// see both capacities at 0, which means the bins have not been sized in this process.
static int bankWithModuleCapacities() {
    if (DBank_echoList()->capacity != 0 || DBank_xEchoList()->capacity != 0) return kChildAlreadySized;
    ModuleDescriptor module;
    memset(&module, 0, sizeof module);
    module.name = "small bins";
    // Starting from the standard config keeps the other capacities valid. The limit of 3 is
    // quickly reached, and 50000 lies above the usual 5000.
    module.config = kModuleStandardConfig;
    module.config.maxEchoesPerBin = 3;
    module.config.maxXEchoesPerBin = 50000;
    Module_register(&module);
    if (DBank_init() != 1) return 1;
    if (DBank_echoList()->capacity != 3 || DBank_xEchoList()->capacity != 50000) return 2;
    for (int id = 1; id <= 3; id++) {
        EchoRecord r = polarEcho(id, 0.01f, 0);
        if (DBank_updateEchoList(&r, 1) != kFileAppended) return 3;
    }
    EchoRecord extra = polarEcho(4, 0.01f, 0);
    if (DBank_updateEchoList(&extra, 1) != kFileRefused) return 4;
    XEchoRecord x = polarXEcho(0.01f, 0);
    // 5001 records are one more than the standard bin holds, so the last one fits only if the
    // module's value was used.
    for (int i = 0; i < 5001; i++)
        if (DBank_updateXEchoList(&x, 1) != kFileAppended) return 5;
    Log_close();
    const std::string log = TestEnv_readFile(std::string(getenv("TERUX_DIR")) + "/fout.txt");
    if (log.find("DBank_updateEchoList ERROR. Maximum of 3 reached!\n") == std::string::npos) return 6;
    return kChildCapacityOk;
}

TEST(DBankCapacity, BinsTakeTheModulesCapacities) {
    const std::string dir = TestEnv_scratchDir();
    setenv("TERUX_DIR", dir.c_str(), 1);
    setenv("TRX_BANK_SHMKEY", "0", 1);
    // Pending stdio output is written before the fork, so that the child does not inherit a copy
    // of it.
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Drops the log inherited from the parent, so the child's messages go to the directory set
        // above.
        Log_close();
        // _exit ends the child without returning into gtest or running the parent's exit handlers
        // a second time.
        _exit(bankWithModuleCapacities());
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // This status says nothing about the bank, merely that the order of tests in this process
    // prevents the check.
    if (WEXITSTATUS(status) == kChildAlreadySized) GTEST_SKIP() << "bins sized by an earlier test";
    EXPECT_EQ(WEXITSTATUS(status), kChildCapacityOk);
}

// ---- Import and conversion

TEST_F(DBankTest, ImportConvertsEveryKindAndWritesBack) {
    // With the lifetime of 10 the entries expire at 13, since 3.5 + 10 = 13.5 loses its fraction.
    // The bank's own time keeps the 3.5.
    g_runtime.simTime = 3.5;
    EchoRecord polar = polarEcho(1, 0.5f, 2500.0f);
    EchoRecord metric = polarEcho(2, 0, 0);
    // For a metric record the three coordinate fields hold x, y and z in metres. 1000 m east must
    // come out as azimuth pi/2 and range 1 km.
    metric.coordKind = 5;                 // any other kind is metric
    metric.azimuth = 1000.0f;             // x east
    metric.elevation = 0.0f;              // y north
    metric.range = 0.0f;                  // z
    EchoRecord geoHere = polarEcho(3, 0, 0);
    geoHere.coordKind = kCoordGeodetic;   // the radar origin's own place
    EchoRecord geoEast = polarEcho(4, 0, 0);
    geoEast.coordKind = kCoordGeodetic;
    geoEast.azimuth = 0.0f;               // latitude
    // On a sphere of radius 6371 km, one degree along the equator is 6371 * pi / 180 = 111.19 km,
    // the range checked below.
    geoEast.elevation = 1.0f;             // longitude, one degree east
    // Id 0 marks an empty record. Its azimuth of 9.0 would be wrapped to about 2.72 if the record
    // were converted, so finding 9.0 afterwards proves that it was left out.
    EchoRecord empty = polarEcho(0, 9.0f, 1.0f);
    put(polar); put(metric); put(geoHere); put(geoEast); put(empty);
    commit(7);

    DBank_import();

    EXPECT_EQ(bank->echoCount, 0);
    EXPECT_EQ(bank->echoesReady, 0);
    EXPECT_EQ(bank->importBusy, 0);
    EXPECT_FLOAT_EQ(bank->bankTime, 3.5f);
    const EchoRecord* area = DBank_echoArea(bank);
    EXPECT_FLOAT_EQ(area[0].range, 2.5f);
    EXPECT_EQ(area[1].coordKind, kCoordPolar);
    EXPECT_NEAR(area[1].azimuth, kPi / 2, 1e-5);
    EXPECT_NEAR(area[1].range, 1.0, 1e-5);
    EXPECT_EQ(area[2].coordKind, kCoordPolar);
    EXPECT_NEAR(area[2].range, 0.0, 1e-6);
    EXPECT_EQ(area[3].coordKind, kCoordPolar);
    EXPECT_NEAR(area[3].azimuth, kPi / 2, 1e-4);
    EXPECT_NEAR(area[3].range, 6371.0 * kPi / 180.0, 0.05);
    EXPECT_EQ(area[4].id, 0);
    EXPECT_FLOAT_EQ(area[4].azimuth, 9.0f) << "an empty record is skipped and left as it was";

    for (int id = 1; id <= 4; id++) {
        SCOPED_TRACE(id);
        const EchoEntry* e = DBank_getEcho(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->stamp, 7);
        EXPECT_EQ(e->expiry, 13);
    }
    // The metric record and the eastern geodetic one both end up at 90 degrees and share a bin.
    EXPECT_EQ(DBank_echoBin(DBank_echoBinIndex((float)kPi / 2))->count, 2);
}

TEST_F(DBankTest, ImportFilesXEchoesWithTheirStamp) {
    // -0.5 rad is 331.4 degrees, x-echo bin 165. The metric record due south is at 180 degrees,
    // bin 90, 3 km away.
    XEchoRecord x = polarXEcho(-0.5f, 4000.0f);
    XEchoRecord metric = polarXEcho(0, 0);
    metric.coordKind = 2;   // metric: any kind but 0 and 1
    metric.azimuth = 0.0f;
    metric.elevation = -3000.0f;   // due south
    putX(x); putX(metric);
    commitX(12);
    DBank_import();
    EXPECT_EQ(bank->xEchoCount, 0);
    EXPECT_EQ(bank->xEchoesReady, 0);
    EXPECT_FLOAT_EQ(DBank_xEchoArea(bank)[0].range, 4.0f);
    EXPECT_NEAR(DBank_xEchoArea(bank)[1].range, 3.0, 1e-5);
    EXPECT_EQ(DBank_xEchoBin(165)->count, 1);
    EXPECT_EQ(DBank_xEchoBin(165)->entries[0].stamp, 12);
    EXPECT_EQ(DBank_xEchoBin(90)->count, 1);
}

TEST_F(DBankTest, BusyBankIsNotImported) {
    put(polarEcho(1, 0.1f, 1000));
    commit(1);
    // A set busy mark makes the import back out. The ready flag must stay up, so that the batch is
    // still there for a later pass.
    bank->importBusy = 1;
    DBank_import();
    EXPECT_EQ(bank->echoesReady, 1);
    EXPECT_EQ(liveEntries(), 0);
}

TEST_F(DBankTest, CountsOutOfRangeAreClamped) {
    struct Case { const char* name; int32_t echoes, xEchoes; int filed; };
    const Case cases[] = {
        {"negative counts", -7, -1, 0},
        {"counts beyond the areas", 5000, 90000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBank_clearAll();
        EchoRecord* area = DBank_echoArea(bank);
        // Refilled in each case because import converts records in place. Every id is distinct,
        // and the azimuths run from 0.01 to about 6.0 rad, just short of a full turn, so all 1000
        // records can be filed.
        for (int i = 0; i < kDBankMaxEchoes; i++) area[i] = polarEcho(i + 1, 0.01f + 0.006f * (i % 1000), 1000);
        bank->echoCount = c.echoes;
        bank->xEchoCount = c.xEchoes;
        commit(1);
        commitX(1);
        // A negative count is treated as 0, and 5000 as the 1000 records the area holds; both
        // counts end at 0 either way.
        DBank_import();
        EXPECT_EQ(liveEntries(), c.filed);
        EXPECT_EQ(bank->echoCount, 0);
        EXPECT_EQ(bank->xEchoCount, 0);
    }
}

// ---- Flash and incremental modes

TEST_F(DBankTest, FlashModeImportsOnlyOnTheFrameAfterATurn) {
    DBank_setFlashMode();
    put(polarEcho(1, deg(3.9), 1000));
    commit(1);
    DBank_update(0.0f);
    EXPECT_EQ(bank->echoesReady, 1) << "between turns the batch waits";
    EXPECT_EQ(liveEntries(), 0);

    Wiper_restart();   // raises the turn flag as the previous frame's step would
    DBank_update(0.0f);
    EXPECT_EQ(bank->echoesReady, 0);
    ASSERT_NE(DBank_getEcho(1), nullptr);
    EXPECT_EQ(DBank_echoBin(0)->count, 1);

    // The echo moves to 4.1 degrees: a new entry in bin 1; the bin-0 entry
    // has the older stamp and goes at the same turn frame.
    lowerTurnFlag();
    put(polarEcho(1, deg(4.1), 1000));
    commit(2);
    // No turn yet: batch 2 stays in the area and id 1 is still the entry in bin 0.
    DBank_update(0.0f);
    EXPECT_EQ(DBank_getEcho(1), &DBank_echoBin(0)->entries[0]);
    Wiper_restart();
    DBank_update(0.0f);
    EXPECT_EQ(DBank_echoBin(0)->count, 0);
    EXPECT_EQ(DBank_echoBin(1)->count, 1);
    EXPECT_EQ(DBank_getEcho(1), &DBank_echoBin(1)->entries[0]);
}

TEST_F(DBankTest, IncrementalModeImportsEveryFrameAndPublishesTheSweep) {
    put(polarEcho(1, deg(3.9), 1000));
    commit(1);
    // No turn is raised here, so the import below is due to incremental mode. The sweep angle
    // passed in is published in the header along with the wiper's sector.
    DBank_update(0.25f);
    EXPECT_EQ(bank->echoesReady, 0);
    EXPECT_FLOAT_EQ(bank->sweepAngle, 0.25f);
    float s = 0, e = 0;
    Wiper_getSector(&s, &e);
    EXPECT_FLOAT_EQ(bank->sectorStart, s);
    EXPECT_FLOAT_EQ(bank->sectorEnd, e);

    // Moved to 4.1 degrees: the old entry stays until it expires.
    put(polarEcho(1, deg(4.1), 1000));
    commit(2);
    DBank_update(1.0f);
    EXPECT_EQ(DBank_echoBin(0)->count, 1);
    EXPECT_EQ(DBank_echoBin(1)->count, 1);
    // Two entries now carry id 1, and the lookup answers with the one in bin 0, which is the
    // older.
    EXPECT_EQ(DBank_getEcho(1), &DBank_echoBin(0)->entries[0]);
}

TEST_F(DBankTest, IncrementalExpiryIsStrictAndWaitsForTheSweep) {
    put(polarEcho(1, deg(2), 1000, 5));
    commit(1);
    // 2.0 rad is about 115 degrees, far from bin 0, so this pass files the echo without visiting
    // its bin for expiry. Filed at time 0 with lifetime 5, it expires at 5.
    DBank_update(2.0f);
    ASSERT_EQ(liveEntries(), 1);
    struct Step { const char* name; double time; float sweep; int alive; };
    // The steps work on one entry in sequence, so their order matters. 1 and 3 degrees lie in bin
    // 0, 50 degrees in bin 12.
    const Step steps[] = {
        {"expiry equal to simTime lives on", 5.0, deg(1), 1},
        {"past expiry, sweep elsewhere",     6.0, deg(50), 1},
        {"past expiry, sweep in its bin",    6.0, deg(3), 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        g_runtime.simTime = s.time;
        DBank_update(s.sweep);
        EXPECT_EQ(liveEntries(), s.alive);
    }
    EXPECT_EQ(DBank_echoBin(0)->count, 0) << "trailing free entries are trimmed";
}

TEST_F(DBankTest, FlashExpiryDropsOlderStampsAndExpiredEntries) {
    DBank_setFlashMode();
    put(polarEcho(1, 0.1f, 1000, 100));
    put(polarEcho(2, 0.1f, 1000, 2));
    XEchoRecord x = polarXEcho(0.1f, 1000, 100);
    putX(x);
    commit(1);
    commitX(1);
    // No wiper step follows in this test, so the flag stays up and each later update counts as a
    // turn frame.
    Wiper_restart();
    DBank_update(0.0f);
    ASSERT_EQ(liveEntries(), 2);
    ASSERT_EQ(liveXEntries(), 1);

    // Id 2 was filed to expire at 2, already past. The refiling in batch 2 moves that to 3 + 2 = 5
    // and keeps it alive.
    g_runtime.simTime = 3.0;
    put(polarEcho(1, 0.1f, 1000, 100));
    put(polarEcho(2, 0.1f, 1000, 2));
    commit(2);
    commitX(2);   // an empty x-echo batch: the old x-echo's stamp is older
    DBank_update(0.0f);
    EXPECT_NE(DBank_getEcho(1), nullptr);
    EXPECT_NE(DBank_getEcho(2), nullptr) << "refiled with a new expiry";
    EXPECT_EQ(liveXEntries(), 0);

    g_runtime.simTime = 5.5;
    // Batch 3 leaves out id 2, whose stamp is now older and whose expiry of 5 lies behind 5.5. Id
    // 1 is refiled and stays.
    put(polarEcho(1, 0.1f, 1000, 100));
    commit(3);
    DBank_update(0.0f);
    EXPECT_NE(DBank_getEcho(1), nullptr);
    EXPECT_EQ(DBank_getEcho(2), nullptr);
}

// ---- Stamps past the 16-bit wrap

TEST_F(DBankTest, ExpiryComparesWrapAwarePast65536Seconds) {
    struct Case { const char* name; double filed; uint16_t life; uint16_t expiry;
                  double later; int alive; };
    // The expiry is kept in 16 bits: 65540 + 10 = 65550, and 65550 - 65536 = 14. A plain
    // comparison of 14 with 65545 would drop an entry that still has five seconds to live.
    const Case cases[] = {
        {"before the wrap",               100.0,   10, 110,  109.0,   1},
        {"before the wrap, expired",      100.0,   10, 110,  110.5,   0},
        {"expiry wraps to 14, still alive", 65540.0, 10, 14, 65545.0, 1},
        {"expiry 14 at 65550 lives on",   65540.0, 10, 14,   65550.0, 1},
        {"expiry 14 past 65550",          65540.0, 10, 14,   65550.5, 0},
        {"filed before, expires after",   65530.0, 10, 4,    65536.5, 1},
        {"after eighteen hours",          65530.0, 10, 4,    65541.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBank_clearAll();
        g_runtime.simTime = c.filed;
        EchoRecord r = polarEcho(1, 0.01f, 0, c.life);
        ASSERT_EQ(DBank_updateEchoList(&r, 1), kFileAppended);
        EXPECT_EQ(DBank_getEcho(1)->expiry, c.expiry);
        g_runtime.simTime = c.later;
        // The angle selects the bin to expire; 0.01 rad is the echo's own bin.
        DBank_expireEchoBin(0.01f);
        EXPECT_EQ(liveEntries(), c.alive);
    }
}

// ---- Watchdog

TEST_F(DBankTest, WatchdogEmptiesTheBinsAfterSilence) {
    // A lifetime of 60000 seconds keeps ordinary expiry out of the test, so the watchdog is what
    // empties the bins.
    put(polarEcho(1, 1.0f, 1000, 60000));
    commit(1);
    putX(polarXEcho(1.0f, 1000, 60000));
    commitX(1);
    // 30 frames a second, incremental, sweep parked away from the echoes.
    double firstEmpty = -1, secondEmpty = -1;
    // -2.0 rad is about 245 degrees and the echoes stand at 57. The loop gives up after 100
    // simulated seconds, enough for two timeouts of 45.
    for (int frame = 0; frame < 30 * 100 && secondEmpty < 0; frame++) {
        DBank_update(-2.0f);
        if (liveEntries() == 0 && liveXEntries() == 0) {
            if (firstEmpty < 0) {
                firstEmpty = g_runtime.simTime;
                put(polarEcho(1, 1.0f, 1000, 60000));
                bank->echoStamp = 2;
                bank->echoesReady = 1;   // filed without touching the watchdog
            } else {
                secondEmpty = g_runtime.simTime;
            }
        }
        g_runtime.simTime += 1.0 / 30.0;
    }
    EXPECT_NEAR(firstEmpty, 45.0, 0.2);
    // The second wait is as long as the first although nothing was committed in between, so
    // emptying the bins must also restart the watchdog.
    EXPECT_NEAR(secondEmpty - firstEmpty, 45.0, 0.2);
}

TEST_F(DBankTest, CommitRestartsTheWatchdogCount) {
    // Each import pass adds one to the count, with or without a batch. Simulated time stands at 0
    // throughout.
    for (int i = 0; i < 900; i++) DBank_import();
    EXPECT_EQ(bank->watchdog, 900);
    put(polarEcho(1, 1.0f, 1000, 60000));
    commit(1);   // a feeder's commit clears the count
    DBank_import();
    // The commit set the count to 0 and the import that took the batch added its own one.
    EXPECT_EQ(bank->watchdog, 1);
    DBank_setWatchdogTimeout(2);
    // Many silent passes, but no simulated time goes by, so the echo must still be there when the
    // clock is moved by hand.
    for (int i = 0; i < 900; i++) DBank_import();
    g_runtime.simTime = 2.0;
    DBank_import();
    EXPECT_EQ(liveEntries(), 1) << "exactly the timeout is not more than it";
    g_runtime.simTime = 2.5;
    DBank_import();
    EXPECT_EQ(liveEntries(), 0);
    EXPECT_EQ(bank->watchdog, 0);
}

// ---- Clear requests

TEST_F(DBankTest, ClearRequestsAreServedOnceInEitherMode) {
    struct Case { const char* name; int16_t request; bool echoesGone; bool xEchoesGone; };
    // Requests are compared as whole values, not as bits: 9 has the lowest bit set and still
    // clears no echoes. Requests that clear nothing here are reset to 0 all the same.
    const Case cases[] = {
        {"1 echoes",         1, true,  false},
        {"2 x-echoes",       2, false, true},
        {"3 all",            3, true,  true},
        {"4 video only",     4, false, false},
        {"unknown value",    9, false, false},
    };
    for (int flash = 0; flash <= 1; flash++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (flash ? " flash" : " incremental"));
            // The bins are filled in incremental mode, where one update imports without a turn.
            // Flash mode is switched on afterwards, for the request alone.
            DBank_setIncrementalMode();
            DBank_clearAll();
            put(polarEcho(1, 1.0f, 1000, 1000));
            putX(polarXEcho(1.0f, 1000, 1000));
            commit(1);
            commitX(1);
            DBank_update(-2.0f);
            ASSERT_EQ(liveEntries(), 1);
            ASSERT_EQ(liveXEntries(), 1);
            if (flash) DBank_setFlashMode();
            bank->clearRequest = c.request;
            // The turn flag is down, so in flash mode this pass shows that a request does not wait
            // for a turn.
            DBank_update(-2.0f);
            EXPECT_EQ(bank->clearRequest, 0);
            EXPECT_EQ(liveEntries() == 0, c.echoesGone);
            EXPECT_EQ(liveXEntries() == 0, c.xEchoesGone);
        }
    }
}

TEST_F(DBankTest, ClearCommandsAndShowXEchos) {
    put(polarEcho(1, 1.0f, 1000, 1000));
    putX(polarXEcho(1.0f, 1000, 1000));
    commit(1);
    commitX(1);
    DBank_update(-2.0f);
    // Besides storing the value, the call empties the x-echo bins; the echoes are not touched.
    DBank_showXEchos(2);
    EXPECT_EQ(bank->showXEchos, 2);
    EXPECT_EQ(liveXEntries(), 0);
    EXPECT_EQ(liveEntries(), 1);
    DBank_clearAll();
    EXPECT_EQ(liveEntries(), 0);
    // The bin's count drops to 0 as well, so no holes are left behind.
    EXPECT_EQ(DBank_echoBin(DBank_echoBinIndex(1.0f))->count, 0);
}

TEST_F(DBankTest, NewTurnPublishesRangeAndResetsConsumedMarks) {
    EchoRecord r = polarEcho(1, 0.1f, 0);
    DBank_updateEchoList(&r, 1);
    XEchoRecord x = polarXEcho(0.1f, 0);
    DBank_updateXEchoList(&x, 1);
    DBank_getEcho(1)->consumed = 1;
    DBank_xEchoBin(DBank_xEchoBinIndex(0.1f))->entries[0].consumed = 1;
    // Zeroed so that the value published by the new turn can be seen. The view's range in
    // kilometres is written as whole metres.
    bank->range = 0;
    DBank_newTurn();
    EXPECT_EQ(bank->range, (int32_t)(g_radarView.range * 1000.0f));
    // A consumed mark holds for one turn; if it stayed, the entry would still count as consumed in
    // the next.
    EXPECT_EQ(DBank_getEcho(1)->consumed, 0);
    EXPECT_EQ(DBank_xEchoBin(DBank_xEchoBinIndex(0.1f))->entries[0].consumed, 0);
}

TEST_F(DBankTest, SelectionAndResolution) {
    EXPECT_EQ(DBank_selectedEcho(), -1);
    // Lowered by hand, so that the selection below is seen to raise it. Before any selection the
    // id reads -1.
    bank->selectionChanged = 0;
    DBank_selectEcho(42);
    EXPECT_EQ(DBank_selectedEcho(), 42);
    EXPECT_EQ(bank->selectionChanged, 1);
    DBank_setResolution(55.0f);
    // A non-finite resolution is ignored and the 55 stays.
    DBank_setResolution(NAN);
    EXPECT_FLOAT_EQ(bank->resolution, 55.0f);
}

// ---- UDP receive handlers

static EchoListDatagram echoList(int count, int firstId, int records) {
    // The count claimed in the datagram and the number of records filled in are separate, so a
    // case can claim 250 while the array holds no more than its capacity.
    EchoListDatagram d;
    memset(&d, 0, sizeof d);
    d.count = count;
    for (int i = 0; i < records && i < kUdpListCapacity; i++) d.records[i] = polarEcho(firstId + i, 0.1f, 1000);
    return d;
}

TEST_F(DBankTest, ReceiveEchoLooseAndStrict) {
    EchoDatagram d;
    d.record = polarEcho(8, 0.1f, 1000);
    DBank_receiveEcho(&d);
    d.record.range = 2000;
    DBank_receiveEcho(&d);
    EXPECT_EQ(bank->echoCount, 2) << "loose mode adds a second record with the same id";
    EXPECT_EQ(bank->echoesReady, 1);
    // Both pending records are filed in order, so the second finds the entry of the first. The
    // area is empty afterwards, and the strict part starts from no pending records.
    DBank_import();
    const EchoEntry* e = DBank_getEcho(8);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->range, 2.0f) << "the second record updates the same entry";
    EXPECT_EQ(liveEntries(), 1);

    DBank_setStrictMode();
    d.record.range = 3000;
    DBank_receiveEcho(&d);
    d.record.range = 4000;
    DBank_receiveEcho(&d);
    EXPECT_EQ(bank->echoCount, 1) << "strict mode replaces the pending record";
    // Still in metres, because a pending record is converted at import.
    EXPECT_FLOAT_EQ(DBank_echoArea(bank)[0].range, 4000.0f);
}

TEST_F(DBankTest, ReceiveEchoListCounts) {
    struct Case { const char* name; int before; int count; int after; int ready; };
    // With 950 records pending there is room for 50 of the 100 sent. A negative list count adds
    // nothing yet still raises the ready flag, whereas a full or invalid area count is left as it
    // is and the flag stays down.
    const Case cases[] = {
        {"count above 100 takes 100",     0,    250, 100,  1},
        {"three records",                 0,    3,   3,    1},
        {"negative count takes nothing",  0,    -4,  0,    1},
        {"nearly full area takes 50",     950,  100, 1000, 1},
        {"full area ignores it",          1000, 10,  1000, 0},
        {"count out of range ignores it", 1500, 10,  1500, 0},
        {"negative area count",           -2,   10,  -2,   0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bank->echoCount = c.before;
        bank->echoesReady = 0;
        const EchoListDatagram d = echoList(c.count, 5000, kUdpListCapacity);
        DBank_receiveEchoList(&d);
        EXPECT_EQ(bank->echoCount, c.after);
        EXPECT_EQ(bank->echoesReady, c.ready);
    }
}

TEST_F(DBankTest, ReceiveEchoListStrictSearchesRecordsJustAdded) {
    DBank_setStrictMode();
    // The ids become 1, 2, 1, 4. The third record replaces the first one, added a moment earlier
    // from the same list, so three remain pending.
    EchoListDatagram d = echoList(4, 1, 4);
    d.records[2].id = 1;   // the same id as the first record of the list
    d.records[2].range = 7777;
    DBank_receiveEchoList(&d);
    EXPECT_EQ(bank->echoCount, 3);
    EXPECT_FLOAT_EQ(DBank_echoArea(bank)[0].range, 7777.0f);
}

TEST_F(DBankTest, ReceiveXEchoForms) {
    XEchoDatagram one;
    one.record = polarXEcho(0.2f, 1000);
    DBank_receiveXEcho(&one);
    EXPECT_EQ(bank->xEchoCount, 1);
    EXPECT_EQ(bank->xEchoesReady, 1);

    XEchoListDatagram list;
    memset(&list, 0, sizeof list);
    for (int i = 0; i < kUdpListCapacity; i++) list.records[i] = polarXEcho(0.2f, 1000);
    struct Case { const char* name; int before; int count; int after; };
    const Case cases[] = {
        {"count above 100 takes 100", 0,    250, 100},
        {"nearly full area",          4990, 100, 5000},
        {"full area ignores it",      5000, 10,  5000},
        {"count out of range",        7000, 10,  7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bank->xEchoCount = c.before;
        // The same hundred records serve every case; just the claimed count changes.
        list.count = c.count;
        DBank_receiveXEchoList(&list);
        EXPECT_EQ(bank->xEchoCount, c.after);
    }
    // The single-record form must also leave an invalid count alone, since it would otherwise
    // write in front of the area.
    bank->xEchoCount = -1;
    DBank_receiveXEcho(&one);
    EXPECT_EQ(bank->xEchoCount, -1);
}

TEST_F(DBankTest, FrameDatagramSetsStampAndRestartsWatchdog) {
    bank->watchdog = 500;
    FrameDatagram f;
    // Every other byte is filled with a non-zero pattern, so a handler that read more than the
    // stamp would pick up visible rubbish.
    memset(&f, 0xEE, sizeof f);
    f.stamp = 42;
    DBank_receiveFrame(&f);
    EXPECT_EQ(bank->echoStamp, 42);
    EXPECT_EQ(bank->watchdog, 0);
    // A frame datagram sets the stamp for records but does not itself hand over a batch.
    EXPECT_EQ(bank->echoesReady, 0);
}

// ---- A feeder in another process

// The engine holds a shared bank; a forked feeder connects, appends a
// record, commits, and ends. The engine imports the batch on its next frame.
TEST(DBankShared, FeederInAnotherProcessHandsOverABatch) {
    const std::string dir = TestEnv_scratchDir();
    setenv("TERUX_DIR", dir.c_str(), 1);
    Log_close();
    Wiper_init();
    g_runtime.simTime = 0.0;
    const int key = TestEnv_uniqueKey();
    setenv("TRX_BANK_SHMKEY", "0", 1);
    ASSERT_EQ(DBank_init(), 1);   // private first, then the shared key
    Shm_detach(DBank_header());
    ASSERT_EQ(DBank_open(key), 1);
    DBankHeader* bank = DBank_header();
    bank->importBusy = 0;

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        DBankHeader* feeder = DBank_connect(key);
        // The feeder may write while the ready flag is down. A failed connection or a waiting
        // batch ends the child with status 2, which the parent reports.
        if (!feeder || DBank_loadWord(&feeder->echoesReady) != 0) _exit(2);
        EchoRecord* rec = &DBank_echoArea(feeder)[feeder->echoCount];
        feeder->echoCount += 1;
        *rec = polarEcho(77, 1.0f, 5000, 30);
        // The stamp is stored before the ready flag, because a raised flag tells the engine that
        // the record and stamp are complete.
        DBank_storeWord(&feeder->echoStamp, 9);
        DBank_storeWord(&feeder->echoesReady, 1);
        feeder->watchdog = 0;
        _exit(0);
    }
    int status = 0;
    // Waiting for the child's end means the batch is complete before the engine looks at it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FLOAT_EQ(bank->sectorStart, kDBankFeederSectorStart) << "the feeder published its sector";

    DBank_setIncrementalMode();
    DBank_update(-2.0f);
    const EchoEntry* e = DBank_getEcho(77);
    ASSERT_NE(e, nullptr);
    // The 5000 m written by the other process arrive as 5 km, converted by the engine's import.
    EXPECT_FLOAT_EQ(e->range, 5.0f);
    EXPECT_EQ(e->stamp, 9);
    EXPECT_EQ(bank->echoesReady, 0);
    EXPECT_EQ(bank->echoCount, 0);
    Log_close();
}

// An engine that opens a bank left by another engine starts its own
// import afresh and writes its own external-sweep choice; the committed
// batch and the counts are kept.
TEST(DBankShared, OpenClearsBusyAndWritesOwnExternalSweep) {
    const std::string dir = TestEnv_scratchDir();
    setenv("TERUX_DIR", dir.c_str(), 1);
    Log_close();
    Wiper_init();
    setenv("TRX_BANK_SHMKEY", "0", 1);
    ASSERT_EQ(DBank_init(), 1);
    Shm_detach(DBank_header());
    const int key = TestEnv_uniqueKey();
    DBankHeader* other = DBank_connect(key);   // a holder that stays
    ASSERT_NE(other, nullptr);
    // A busy mark left standing would make every import back out, so the batch written below would
    // never be filed.
    other->importBusy = 1;
    other->externalSweep = 1;
    DBank_echoArea(other)[0] = polarEcho(3, 0.5f, 1000);
    other->echoCount = 1;
    other->echoesReady = 1;

    ASSERT_EQ(DBank_open(key), 1);
    DBankHeader* bank = DBank_header();
    EXPECT_EQ(bank->importBusy, 0);
    EXPECT_EQ(bank->externalSweep, 0);
    EXPECT_EQ(bank->echoesReady, 1);
    EXPECT_EQ(bank->echoCount, 1);
    EXPECT_EQ(bank->range, (int32_t)(g_radarView.range * 1000.0f));

    EXPECT_EQ(DBank_setExternalSweep(1), 1);
    // Both pointers map the same segment, so the holder sees the engine's change at once.
    EXPECT_EQ(other->externalSweep, 1);
    ASSERT_EQ(DBank_open(key), 1);
    EXPECT_EQ(DBank_header()->externalSweep, 1) << "the module's choice stays this engine's";
    // The choice survives a reopening, so it is put back to keep later tests in this process from
    // following an outside sweep.
    DBank_setExternalSweep(0);

    DBank_update(-2.0f);
    EXPECT_NE(DBank_getEcho(3), nullptr) << "the waiting batch is imported on the first pass";
    Log_close();
}

// ---- Commands

static void runCommand(const char* name, int i0, float f0) {
    // Sends a command as a datagram, which runs at once, so no call to RControl_process is needed.
    // All fields but the name, i0 and f0 are 0.
    CommandDatagram slot;
    memset(&slot, 0, sizeof slot);
    snprintf(slot.name, sizeof slot.name, "%s", name);
    slot.i0 = i0;
    slot.f0 = f0;
    RControl_postDatagram(&slot);
}

TEST_F(DBankTest, CommandsReachTheirSetters) {
    // One echo and one x-echo are filed first, so the two clearing commands further down have
    // something to remove and something to spare.
    put(polarEcho(1, 1.0f, 1000, 1000));
    putX(polarXEcho(1.0f, 1000, 1000));
    commit(1);
    commitX(1);
    DBank_update(-2.0f);

    runCommand("DBank_setFlashMode", 0, 0);
    EXPECT_EQ(DBank_isFlashMode(), 1);
    runCommand("DBank_setIncrementalMode", 0, 0);
    EXPECT_EQ(DBank_isFlashMode(), 0);
    runCommand("DBank_setStrictMode", 0, 0);
    EXPECT_EQ(DBank_isStrictMode(), 1);
    runCommand("DBank_setLooseMode", 0, 0);
    EXPECT_EQ(DBank_isStrictMode(), 0);
    runCommand("DBank_setResolution", 0, 33.0f);
    EXPECT_FLOAT_EQ(bank->resolution, 33.0f);
    runCommand("DBank_showXEchos", 2, 0);
    EXPECT_EQ(bank->showXEchos, 2);
    EXPECT_EQ(liveXEntries(), 0);
    EXPECT_EQ(liveEntries(), 1);
    // The echo outlived the x-echo command above and must go with this one.
    runCommand("DBank_clearAll", 0, 0);
    EXPECT_EQ(liveEntries(), 0);
}
