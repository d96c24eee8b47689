// tests/clients/feeders_test.cpp -- the shared-memory and UDP feeders, each
// scene run in a child process with quick sleeps. For the bank feeders the
// test plays the engine on a bank of its own key (it takes each committed
// batch and clears the count and ready word); for the UDP feeders it
// receives on a loopback port of its own and checks every datagram.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "client_helpers.h"
#include "plat.h"
#include "plat_udp.h"
#include "rcontrol.h"
#include "records.h"
#include "scene_child.h"
#include "shm.h"
#include "shm_random_feed.h"
#include "shm_table_feed.h"
#include "shm_terrain_feed.h"
#include "test_env.h"
#include "udp_command_feed.h"
#include "udp_echo_feed.h"
#include "udp_list_feed.h"

// Compares what each feeder scene produces with literal expectations: records and datagrams field
// by field, console text, and the list of sleeps the scene asked for. The two fixtures work alike:
// SetUp makes the receiving end, a bank or a bound socket, before any child exists; the test then
// fills in `run` and starts the child. takeEchoBatch and collect consume output while the child is
// still running, whereas console and sleep list are read after its exit, when they are complete.
// Scenes that commit without needing an engine are checked directly in the shared area afterwards.
// The last test spawns the real programs instead of scenes.
static const float kDegF = 3.14159265358979323846f / 180.0f;

// ---- Running a scene in a child

// SceneChild_start (tests/support/scene_child.h) runs each feeder in a
// child with quick sleeps.

// ---- The engine side of the bank

struct EchoBatch {
    // The -1 defaults cannot be mistaken for a real first batch, since the random feeder's first
    // stamp is 0.
    int stamp = -1;
    // The count exactly as the feeder left it; `records` is sized from a clamped copy, so a wrong
    // count shows up here without a read outside the area.
    int count = -1;
    std::vector<EchoRecord> records;
};

// Waits for a committed echo batch, copies it and imports it as the engine
// does: the count and then the ready word go back to 0. An `endTime` of 0
// or more becomes the engine's time before the ready word clears.
static bool takeEchoBatch(DBankHeader* bank, EchoBatch* batch, float endTime = -1.0f) {
    // Gives up after 10001 sleeps of 500 us, so a feeder that never commits fails the test after
    // roughly five seconds instead of hanging it.
    for (int waited = 0; DBank_loadWord(&bank->echoesReady) == 0; waited++) {
        if (waited > 10000) return false;
        usleep(500);
    }
    // Stamp, count and records are read only after the ready word was seen set, and before it is
    // cleared: once it is 0 the feeder may write its next batch over the same records.
    batch->stamp = DBank_loadWord(&bank->echoStamp);
    batch->count = bank->echoCount;
    // A negative count copies nothing and one above kDBankMaxEchoes copies only the full area.
    const int n = batch->count < 0 ? 0 : (batch->count > kDBankMaxEchoes ? kDBankMaxEchoes : batch->count);
    batch->records.assign(DBank_echoArea(bank), DBank_echoArea(bank) + n);
    // The table feeder looks at the time once its batch is taken. Set after the ready word, the
    // new time could come too late to keep it from writing another batch.
    if (endTime >= 0.0f) bank->bankTime = endTime;
    bank->echoCount = 0;
    // Last of the writes, because it hands the area back. If the count were cleared after this, it
    // could wipe out the count of a batch the feeder had already begun.
    DBank_storeWord(&bank->echoesReady, 0);
    return true;
}

// Holds the test's own attachment to a bank under a fresh key. The child reaches the same bank
// through `run.bankKey`, so a test can prepare the header before the start and inspect it after
// the exit.
class BankFeeder : public ::testing::Test {
protected:
    void SetUp() override {
        run.dir = TestEnv_scratchDir();
        run.bankKey = TestEnv_uniqueKey();
        run.ctrlKey = TestEnv_uniqueKey();
        bank = DBank_connect(run.bankKey);
        // A fatal failure here skips the test body, but gtest still calls TearDown, which is why
        // that one checks `bank` for null.
        ASSERT_NE(bank, nullptr);
    }
    void TearDown() override {
        if (bank) Shm_detach(bank);
    }
    std::string console() const { return SceneChild_console(run); }
    // The sleeps the scene asked for, in order and separated by spaces, so pacing can be checked
    // without spending the time.
    std::string sleeps() const { return SceneChild_sleeps(run); }
    SceneRun run;
    DBankHeader* bank = nullptr;
};

// ---- shm_random_feed

struct Target {
    // State of a target in batch 0, with the azimuth in radians and the range in kilometres;
    // expectRandomRecord works out the later batches from it.
    int id;
    float azimuth, rangeKm, length, width;
};

// Between batches a target turns by 0.0017453292 rad (0.1 degree) and moves out by 0.01 km. Target
// 0 starts at 20 rad and 48 km, so batch 2 must show about 20.00349 rad and 48020 m. Azimuth and
// range get a tolerance for float rounding of the steps; the fields that stay constant are
// compared exactly.
static void expectRandomRecord(const EchoRecord& r, const Target& t, int batch) {
    SCOPED_TRACE("target " + std::to_string(t.id) + " batch " + std::to_string(batch));
    EXPECT_EQ(r.id, t.id);
    EXPECT_EQ(std::string(r.name), "ent" + std::to_string(t.id));
    EXPECT_NEAR(r.azimuth, t.azimuth + batch * 0.0017453292f, 1e-5);
    EXPECT_NEAR(r.range, (t.rangeKm + batch * 0.01f) * 1000.0f, 0.05);
    EXPECT_EQ(r.length, t.length);
    EXPECT_EQ(r.width, t.width);
    EXPECT_EQ(r.elevation, 0.0f);
    EXPECT_EQ(r.intensity, 1.0f);
    EXPECT_EQ(r.lifetime, 5);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.coordKind, kCoordPolar);
}

// The test has to take each batch for the next one to come, so the child and this loop advance in
// step.
TEST_F(BankFeeder, RandomFeedWritesMovingTargetsBatchByBatch) {
    run.scene = ShmRandomFeed_run;
    run.batchLimit = 3;
    const pid_t pid = SceneChild_start(run);
    for (int b = 0; b < 3; b++) {
        SCOPED_TRACE(b);
        EchoBatch batch;
        ASSERT_TRUE(takeEchoBatch(bank, &batch));
        // The random feeder stamps its first batch 0, while the table feeder starts at 1.
        EXPECT_EQ(batch.stamp, b);
        ASSERT_EQ(batch.count, kRandomTargetCount);
        // These literals rely on the feeder producing the same number sequence on every run;
        // another seed or another order of draws would change them. The UDP list test expects the
        // same values for its first two targets.
        expectRandomRecord(batch.records[0], {0, 20.0f, 48.0f, 29.0f, 14.5f}, b);
        expectRandomRecord(batch.records[1], {1, 18.0f, 49.0f, 5.0f, 1.25f}, b);
        EXPECT_EQ(batch.records[999].id, 999);
        // The whole-number check below fits only the first batch, because the 0.1 degree step
        // makes later azimuths fractional.
        if (b != 0) continue;
        // At the start every azimuth is a whole number of radians 0..180.
        for (const EchoRecord& r : batch.records) {
            ASSERT_EQ(r.azimuth, std::floor(r.azimuth)) << r.id;
            ASSERT_TRUE(r.azimuth >= 0 && r.azimuth <= 180) << r.id;
            ASSERT_TRUE(r.range >= 5000 && r.range <= 200000) << r.id;
            ASSERT_TRUE(r.length >= 3 && r.length <= 40) << r.id;
            // The width lies between a fifth and a half of the length: target 0 has 14.5 for 29,
            // exactly half, and target 1 has 1.25 for 5, a quarter.
            ASSERT_TRUE(r.width >= r.length / 5 && r.width <= r.length / 2) << r.id;
        }
    }
    EXPECT_EQ(TestEnv_waitExit(pid, 10000), 0);
    const std::vector<std::string> out = SceneChild_lines(console());
    // Three batches of 1000 targets with one line each; the number that opens a line is the batch,
    // counted from 0.
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(out[0], "0 Outputing ent0...");
    EXPECT_EQ(out[999], "0 Outputing ent999...");
    EXPECT_EQ(out[1000], "1 Outputing ent0...");
    EXPECT_EQ(out[2999], "2 Outputing ent999...");
    EXPECT_EQ(sleeps(), "100 100 100");
}

// An engine that has not imported the last batch gets no new one.
TEST_F(BankFeeder, RandomFeedWaitsWhileTheLastBatchIsPending) {
    // A marker value: if the feeder committed anything, its own stamp would replace the 77.
    DBank_storeWord(&bank->echoStamp, 77);
    DBank_storeWord(&bank->echoesReady, 1);
    run.scene = ShmRandomFeed_run;
    // Nobody clears the ready word in this test, so the wait needs a limit for the child to come
    // to an end.
    run.waitLimit = 2000;
    EXPECT_EQ(TestEnv_waitExit(SceneChild_start(run), 10000), 0);
    EXPECT_EQ(bank->echoStamp, 77);
    EXPECT_EQ(bank->echoCount, 0);
    EXPECT_EQ(console(), "");
    EXPECT_EQ(sleeps(), "");
}

// ---- shm_terrain_feed

TEST_F(BankFeeder, TerrainFeedWritesOneBatchAndKeepsItAlive) {
    // Starts away from 0 so that the 0 expected after the run proves that the feeder cleared it.
    bank->watchdog = 500;
    run.scene = ShmTerrainFeed_run;
    EXPECT_EQ(TestEnv_waitExit(SceneChild_start(run), 10000), 0);
    EXPECT_EQ(bank->xEchoCount, 1000);
    EXPECT_EQ(bank->xEchoStamp, 1);
    // No engine side runs here, so count, stamp and ready word stay as the feeder committed them.
    EXPECT_EQ(bank->xEchoesReady, 1);
    EXPECT_EQ(bank->watchdog, 0);
    const XEchoRecord* x = DBank_xEchoArea(bank);
    EXPECT_NEAR(x[0].azimuth, -139 * kDegF, 1e-6);
    EXPECT_NEAR(x[0].elevation, 9 * kDegF, 1e-6);
    EXPECT_EQ(x[0].range, 99000.0f);
    EXPECT_FLOAT_EQ(x[0].intensity, 0.2f);
    for (int i = 0; i < 1000; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(x[i].type, -2);
        ASSERT_EQ(x[i].lifetime, 180);
        ASSERT_EQ(x[i].coordKind, kCoordPolar);
        // The bound is slightly above pi so that 180 degrees, converted in float, still passes.
        ASSERT_TRUE(std::fabs(x[i].azimuth) <= 3.1415930f);
        ASSERT_TRUE(x[i].elevation >= 0 && x[i].elevation <= 10 * kDegF + 1e-6f);
        // Ranges are whole kilometres from 5 to 100, stored in metres.
        ASSERT_TRUE(x[i].range >= 5000 && x[i].range <= 100000 && std::fmod(x[i].range, 1000) == 0);
        // Intensity comes in steps of 0.2 from 0.2 to 1.0. Multiplied by 5 it must be close to a
        // whole number from 1 to 5; the record with 0.2 gives 1.
        const float fifths = x[i].intensity * 5;
        ASSERT_TRUE(fifths > 0.99f && fifths < 5.01f && std::fabs(fifths - std::round(fifths)) < 1e-4);
    }
    // Written records have type -2, so a 0 here shows that the record just behind the limit was
    // left alone.
    EXPECT_EQ(x[1000].type, 0);   // nothing past the feeder's own limit
    const std::vector<std::string> out = SceneChild_lines(console());
    // One heading, 1000 progress lines and the closing line.
    ASSERT_EQ(out.size(), 1002u);
    EXPECT_EQ(out[0], "Creating the terrain echoes...");
    EXPECT_EQ(out[1], "1/1000");
    EXPECT_EQ(out[1000], "1000/1000");
    EXPECT_EQ(out[1001], "done. Waiting 2 minutes before exit...");
    EXPECT_EQ(sleeps(), SceneChild_repeat("1000", 119));
}

// One starting fill of the terrain area and what the feeder must make of it.
struct OverfillCase {
    const char* name;
    int32_t count;      // xEchoCount before the feeder starts
    int written;        // records the feeder adds
    int32_t countAfter;
};

// From 998 two records fit and the third is refused, which leaves the count at 1000. A negative
// count is refused at the first record and stays as it was.
static const OverfillCase kOverfill[] = {
    {"two below the limit", 998, 2, 1000},
    {"at the limit", 1000, 0, 1000},
    {"broken negative count", -5, 0, -5},
};

// In each of these cases the feeder reports the overfill but still stamps the batch, sets the
// ready word and goes through its closing wait.
TEST_F(BankFeeder, TerrainFeedStopsAtItsLimitAndStillCommits) {
    for (const OverfillCase& c : kOverfill) {
        SCOPED_TRACE(c.name);
        // The rows share one bank, so count, stamp and ready word are set anew; otherwise the
        // commit of the row before would satisfy the checks.
        bank->xEchoCount = c.count;
        bank->xEchoStamp = 0;
        DBank_storeWord(&bank->xEchoesReady, 0);
        run.scene = ShmTerrainFeed_run;
        EXPECT_EQ(TestEnv_waitExit(SceneChild_start(run), 10000), 0);
        EXPECT_EQ(bank->xEchoCount, c.countAfter);
        EXPECT_EQ(bank->xEchoStamp, 1);
        EXPECT_EQ(bank->xEchoesReady, 1);
        std::string expected = "Creating the terrain echoes...\n";
        // Progress is numbered by records added in this run, not by position in the area: starting
        // from 998 the lines are 1/1000 and 2/1000.
        for (int k = 1; k <= c.written; k++) expected += std::to_string(k) + "/1000\n";
        expected += "memory bank overfilled! Aborting!\ndone. Waiting 2 minutes before exit...\n";
        EXPECT_EQ(console(), expected);
    }
}

// The feeder does not wait for the engine to take an earlier batch: it
// appends behind what the area holds, up to its own 1000, at once, and
// then keeps the watchdog clear; with no engine importing it never hangs.
TEST_F(BankFeeder, TerrainFeedWritesAtOnceWhateverTheReadyWordSays) {
    // Three records count as present, so 997 more fill the area up to 1000. The old stamp 9 must
    // end as 1, which shows that the feeder sets its stamp and does not count on from the one it
    // finds.
    bank->xEchoCount = 3;
    bank->xEchoStamp = 9;
    DBank_storeWord(&bank->xEchoesReady, 1);
    run.scene = ShmTerrainFeed_run;
    EXPECT_EQ(TestEnv_waitExit(SceneChild_start(run), 10000), 0);
    EXPECT_EQ(bank->xEchoCount, 1000);
    EXPECT_EQ(bank->xEchoStamp, 1);
    EXPECT_EQ(sleeps(), SceneChild_repeat("1000", 119)) << "no poll before the writing";
}

// ---- shm_table_feed

struct TableRow {
    // Angles are in degrees and ranges in kilometres here; the test converts them to the radians
    // and metres of the record.
    int id, side, type;
    float azimuthDeg, rangeKm, speed, headingDeg, length, width;
    const char* name;
};

// Row order matters: on an empty area record i must hold row i. "rplane", for example, must arrive
// at index 3 with azimuth -0.7854 rad, range 35000 m and heading 4.712389 rad.
static const TableRow kTable[] = {
    {1, 1, 1, 30, 20, 10, 10, 30, 15, "bship"},
    {2, 1, 9, 50, 17, 10, 45, 20, 5, "bsubm"},
    {3, 1, 3, 70, 40, 13, 180, 15, 7, "bsurf"},
    {4, 2, 5, -45, 35, 20, 270, 22, 7, "rplane"},
    {5, 2, 2, -90, 60, 10, -45, 6, 3, "rboat"},
    {6, 2, 1, -120, 20, 12, 0, 24, 10, "rship"},
    {7, 0, 1, -180, 45, 10, 180, 12, 12, "neutral"},
};

// Two batches are enough: the first is taken with the time untouched, so the feeder goes on, and
// the second is taken with the time at 600, so it ends.
TEST_F(BankFeeder, TableFeedWritesTheTableUntilTheEngineReaches600s) {
    run.scene = ShmTableFeed_run;
    run.waitLimit = 20000;
    const pid_t pid = SceneChild_start(run);
    EchoBatch first, second;
    ASSERT_TRUE(takeEchoBatch(bank, &first));
    ASSERT_TRUE(takeEchoBatch(bank, &second, 600.0f));   // the time is up before it is cleared
    EXPECT_EQ(TestEnv_waitExit(pid, 10000), 0);

    EXPECT_EQ(first.stamp, 1);
    EXPECT_EQ(second.stamp, 2);
    EXPECT_EQ(DBank_loadWord(&bank->echoStamp), 2) << "no batch after the time is up";
    for (const EchoBatch* b : {&first, &second}) {
        ASSERT_EQ(b->count, 7);
        for (int i = 0; i < 7; i++) {
            const TableRow& t = kTable[i];
            const EchoRecord& r = b->records[i];
            SCOPED_TRACE(t.name);
            EXPECT_EQ(r.id, t.id);
            EXPECT_STREQ(r.name, t.name);
            EXPECT_EQ(r.side, t.side);
            EXPECT_EQ(r.type, t.type);
            EXPECT_NEAR(r.azimuth, t.azimuthDeg * kDegF, 1e-6);
            EXPECT_EQ(r.range, t.rangeKm * 1000);
            EXPECT_EQ(r.speed, t.speed);
            EXPECT_NEAR(r.heading, t.headingDeg * kDegF, 1e-6);
            EXPECT_EQ(r.length, t.length);
            EXPECT_EQ(r.width, t.width);
            EXPECT_EQ(r.lifetime, 10);
            EXPECT_EQ(r.intensity, 1.0f);
            EXPECT_EQ(r.elevation, 0.0f);
            EXPECT_EQ(r.coordKind, kCoordPolar);
        }
    }
    // A heading of 270 degrees stays 3/2 pi and is not folded to -90 degrees.
    EXPECT_NEAR(second.records[3].heading, 4.712389f, 1e-6);
    const std::vector<std::string> out = SceneChild_lines(console());
    // Two passes of seven lines. The printed pass number starts at 0 although the stamps start at
    // 1.
    ASSERT_EQ(out.size(), 14u);
    EXPECT_EQ(out[0], "0 Outputing bship...");
    EXPECT_EQ(out[13], "1 Outputing neutral...");
}

// A target already in the area is written in its own record: the feeder
// finds it by id instead of appending a second one.
TEST_F(BankFeeder, TableFeedReusesRecordsFoundById) {
    EchoRecord* area = DBank_echoArea(bank);
    area[0].id = 500;   // another feeder's target
    area[1].id = 4;     // "rplane" from an earlier batch
    // No table row sets this field, so the 3.0 survives only if the feeder updates the record in
    // place without clearing it first.
    area[1].reserved = 3.0f;
    bank->echoCount = 2;
    run.scene = ShmTableFeed_run;
    run.batchLimit = 1;
    EXPECT_EQ(TestEnv_waitExit(SceneChild_start(run), 10000), 0);
    // Two records were there and "rplane" reuses one of them, so the other six rows are appended:
    // 2 + 6 = 8. Ids 1, 2 and 3 land at indices 2 to 4, and ids 5, 6 and 7 at 5 to 7.
    EXPECT_EQ(bank->echoCount, 8);
    EXPECT_EQ(area[0].id, 500);
    EXPECT_STREQ(area[1].name, "rplane");
    EXPECT_EQ(area[1].reserved, 3.0f);
    EXPECT_EQ(area[2].id, 1);
    EXPECT_EQ(area[7].id, 7);
}

// 600 itself already counts as up. NAN compares false with everything, so it ends the feeder only
// if the loop asks whether the time is still below 600; a test for 600 or more would let it run
// on.
TEST_F(BankFeeder, TableFeedEndsAtOnceWhenTheTimeIsUp) {
    const float times[] = {600.0f, 1e6f, INFINITY, NAN};
    for (float t : times) {
        SCOPED_TRACE(t);
        bank->bankTime = t;
        run.scene = ShmTableFeed_run;
        EXPECT_EQ(TestEnv_waitExit(SceneChild_start(run), 10000), 0);
        EXPECT_EQ(bank->echoStamp, 0);
        EXPECT_EQ(bank->echoesReady, 0);
        EXPECT_EQ(console(), "");
        EXPECT_EQ(sleeps(), "");
    }
}

// A segment of another layout under the bank's key: every bank feeder
// prints the message without a line end and ends with -1.
TEST_F(BankFeeder, NoBankEndsWithTheMessage) {
    const int foreignKey = TestEnv_uniqueKey();
    // The segment has the size of a bank, so it is its first word, set below, that marks it as
    // something else.
    void* foreign = Shm_attach(kDBankSize, ShmCreate | ShmReadWrite, foreignKey);
    ASSERT_NE(foreign, nullptr);
    *static_cast<int32_t*>(foreign) = 12345;
    int (*const scenes[])(const ClientEnv&) = {ShmRandomFeed_run, ShmTerrainFeed_run, ShmTableFeed_run};
    for (auto scene : scenes) {
        run.scene = scene;
        run.bankKey = foreignKey;
        // A result of -1 reaches the parent as 255, because an exit status keeps only the low
        // eight bits.
        EXPECT_EQ(TestEnv_waitExit(SceneChild_start(run), 10000), 255);
        EXPECT_EQ(console(), kClientNoBank);
    }
    // A feeder that refuses the segment must not initialise it as a bank either.
    EXPECT_EQ(*static_cast<int32_t*>(foreign), 12345);
    Shm_detach(foreign);
}

// ---- UDP feeders

class UdpFeeder : public ::testing::Test {
protected:
    void SetUp() override {
        // Another process may hold the chosen port, so a failed bind closes the socket and tries
        // again with a new port, up to 20 times. `sock` stays -1 if none could be bound, and the
        // assertion below reports it.
        for (int tries = 0; tries < 20 && sock < 0; tries++) {
            run.port = TestEnv_uniquePort();
            sock = Plat_udpCreate();
            if (!Plat_udpBindLoopback(sock, (uint16_t)run.port)) {
                Plat_udpClose(sock);
                sock = -1;
            }
        }
        ASSERT_GE(sock, 0);
        run.dir = TestEnv_scratchDir();
        run.bankKey = TestEnv_uniqueKey();
        run.ctrlKey = TestEnv_uniqueKey();
    }
    void TearDown() override { Plat_udpClose(sock); }

    // Runs the scene and takes every datagram it sends, in order; the
    // socket is read while the child runs so that none is dropped.
    int collect(std::vector<std::string>* got) {
        const pid_t pid = SceneChild_start(run);
        // Larger than any UDP payload, so no datagram is cut short and the size checks see its
        // true length.
        static char buf[65536];
        int status = 0;
        // A received datagram uses up a spin as well as a sleep does; with nothing arriving, the
        // limit is at least ten seconds.
        for (int spins = 0; spins < 20000; spins++) {
            const int n = Plat_udpReceive(sock, buf, sizeof buf, nullptr, nullptr);
            // An empty datagram has length 0 and is kept as an empty string; only a negative
            // result means that nothing was read.
            if (n >= 0) {
                got->emplace_back(buf, (size_t)n);
                continue;
            }
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The child may have sent more between the last receive and its exit, so the queue
                // is emptied once more before returning; without this the last datagrams could be
                // missing from `got`.
                while (true) {
                    const int m = Plat_udpReceive(sock, buf, sizeof buf, nullptr, nullptr);
                    if (m < 0) break;
                    got->emplace_back(buf, (size_t)m);
                }
                // A child ended by a signal gives -1, which differs from any exit status.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(500);
        }
        return TestEnv_waitExit(pid, 0);
    }
    std::string console() const { return SceneChild_console(run); }
    std::string sleeps() const { return SceneChild_sleeps(run); }

    SceneRun run;
    int sock = -1;
};

// Copies the bytes into a real T, since a string's buffer need not be aligned for it. On a size
// mismatch the test is marked as failed, and the copy takes only the bytes that exist and leaves
// the rest zero.
template <typename T> static T as(const std::string& bytes) {
    T value;
    EXPECT_EQ(bytes.size(), sizeof value);
    memset(&value, 0, sizeof value);
    memcpy(&value, bytes.data(), bytes.size() < sizeof value ? bytes.size() : sizeof value);
    return value;
}

static std::string strictModeCommand() {
    CommandDatagram d;
    // The result is compared byte for byte with a datagram, so padding and the unused tail of the
    // name must be zero as well.
    memset(&d, 0, sizeof d);
    strcpy(d.name, "DBank_setStrictMode");
    return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

TEST_F(UdpFeeder, ListFeedSendsStrictModeThenTenFullLists) {
    run.scene = UdpListFeed_run;
    std::vector<std::string> got;
    ASSERT_EQ(collect(&got), 0);
    // One command followed by ten lists of 100 records.
    ASSERT_EQ(got.size(), 11u);
    EXPECT_EQ(got[0], strictModeCommand());
    for (int k = 1; k <= 10; k++) {
        SCOPED_TRACE(k);
        ASSERT_EQ(got[k].size(), (size_t)kEchoListDatagramSize);
        const EchoListDatagram list = as<EchoListDatagram>(got[k]);
        EXPECT_EQ(list.count, 100);
        for (int j = 0; j < 100; j++) {
            const EchoRecord& r = list.records[j];
            // Ids run on from list to list: record 7 of the third list has id 207.
            const int id = (k - 1) * 100 + j;
            ASSERT_EQ(r.id, id);
            ASSERT_EQ(std::string(r.name), "ent" + std::to_string(id));
            ASSERT_EQ(r.lifetime, 20);
            // The OR of the integers is 0 only when both are 0, so one assertion covers them.
            ASSERT_EQ(r.side | r.coordKind, 0);
            ASSERT_EQ(r.speed + r.heading + r.elevation + r.reserved, 0.0f);
        }
    }
    const EchoRecord& r0 = as<EchoListDatagram>(got[1]).records[0];
    EXPECT_EQ(r0.azimuth, 20.0f);
    EXPECT_EQ(r0.range, 48000.0f);
    EXPECT_EQ(r0.length, 29.0f);
    EXPECT_EQ(r0.width, 14.5f);
    EXPECT_EQ(r0.intensity, 1.0f);
    EXPECT_EQ(r0.type, 1);
    const EchoRecord& r1 = as<EchoListDatagram>(got[1]).records[1];
    EXPECT_EQ(r1.azimuth, 18.0f);
    EXPECT_EQ(r1.range, 49000.0f);
    EXPECT_EQ(r1.width, 1.25f);

    const std::vector<std::string> out = SceneChild_lines(console());
    ASSERT_EQ(out.size(), 1000u);
    for (const std::string& line : out) ASSERT_EQ(line.rfind("0 Outputing ent", 0), 0u) << line;
    EXPECT_EQ(sleeps(), "10000");
}

// The arguments expected to be non-zero in some step; the test requires the remaining ones to be
// zero or empty in each command.
struct CommandStepCase {
    const char* name;
    int32_t i0;
    float f0, f1;
};

// The 300 and 200 appear in each row, even where the command is about a mode or a speed, because
// the one buffer keeps them from step to step.
static const CommandStepCase kScript[] = {
    {"Radar_setScale", 0, 300.0f, 200.0f},
    {"Runtime_setRotationSpeed", 10, 300.0f, 200.0f},
    {"Runtime_setRadarMode", 3, 300.0f, 200.0f},
    {"Runtime_setRadarMode", 4, 300.0f, 200.0f},
    {"Runtime_setRadarMode", 2, 300.0f, 200.0f},
    {"Runtime_setRotationSpeed", 0, 300.0f, 200.0f},
};

TEST_F(UdpFeeder, CommandFeedSendsItsScriptInOneReusedBuffer) {
    run.scene = UdpCommandFeed_run;
    std::vector<std::string> got;
    ASSERT_EQ(collect(&got), 0);
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].size(), (size_t)kCommandDatagramSize);
        const CommandDatagram d = as<CommandDatagram>(got[i]);
        EXPECT_STREQ(d.name, kScript[i].name);
        EXPECT_EQ(d.i0, kScript[i].i0);
        EXPECT_EQ(d.f0, kScript[i].f0);
        EXPECT_EQ(d.f1, kScript[i].f1);
        EXPECT_EQ(d.i1 | d.i2, 0);
        EXPECT_EQ(d.f2, 0.0f);
        EXPECT_EQ(d.s0[0] | d.s1[0] | d.s2[0], 0);
    }
    // The shorter name keeps the tail of the longer one before it.
    const CommandDatagram step3 = as<CommandDatagram>(got[2]);
    // "Runtime_setRotationSpeed" has 24 characters and "Runtime_setRadarMode" 20. Copying the
    // shorter name puts its terminator at index 20, over the "p", so "eed" remains from index 21.
    EXPECT_STREQ(step3.name + 21, "eed");
    // Seven pauses for six commands, 38 seconds in all at normal speed.
    EXPECT_EQ(sleeps(), "5000 500 10000 10000 10000 500 2000");
    EXPECT_EQ(console(), "");
}

TEST_F(UdpFeeder, EchoFeedSendsTurningEchoesAndFrameStamps) {
    run.scene = UdpEchoFeed_run;
    run.batchLimit = 3;
    std::vector<std::string> got;
    ASSERT_EQ(collect(&got), 0);
    // One command, then three passes of three echoes and one frame stamp: 1 + 3 * 4 = 13.
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ(got[0], strictModeCommand());
    // Unlike in kTable, the range is already in metres here; only the azimuth needs converting.
    struct Row { int id, type; float azimuthDeg, range, length, width; const char* name; };
    const Row rows[] = {{1, 1, 30, 20000, 20, 16, "ship"},
                        {2, 2, 120, 30000, 12, 8, "plane"},
                        {3, 3, -80, 60000, 3, 1.5f, "land"}};
    for (int n = 0; n < 3; n++) {
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE("pass " + std::to_string(n) + " " + rows[i].name);
            // Skips the command and the four datagrams of each earlier pass: "plane" in pass 2 is
            // at 1 + 2 * 4 + 1 = 10.
            const std::string& bytes = got[1 + n * 4 + i];
            ASSERT_EQ(bytes.size(), (size_t)kEchoDatagramSize);
            const EchoRecord r = as<EchoDatagram>(bytes).record;
            EXPECT_EQ(r.id, rows[i].id);
            EXPECT_EQ(r.type, rows[i].type);
            EXPECT_STREQ(r.name, rows[i].name);
            // The echoes turn by 2.5 degrees per pass, so "ship" goes from 30 to 35 degrees by
            // pass 2.
            EXPECT_NEAR(r.azimuth, (rows[i].azimuthDeg + 2.5f * n) * kDegF, 1e-5);
            EXPECT_EQ(r.range, rows[i].range);
            EXPECT_EQ(r.length, rows[i].length);
            EXPECT_EQ(r.width, rows[i].width);
            EXPECT_EQ(r.intensity, 1.0f);
            EXPECT_EQ(r.lifetime, 5);
            EXPECT_EQ(r.side | r.coordKind, 0);
            EXPECT_EQ(r.speed + r.heading + r.elevation, 0.0f);
        }
        FrameDatagram expected;
        memset(&expected, 0, sizeof expected);
        expected.stamp = n;
        // The frame closes its pass, at indices 4, 8 and 12, and its stamp counts passes from 0.
        EXPECT_EQ(got[4 + n * 4], std::string(reinterpret_cast<const char*>(&expected), sizeof expected));
    }
    const std::vector<std::string> out = SceneChild_lines(console());
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0], "0 Outputing ship...");
    EXPECT_EQ(out[8], "2 Outputing land...");
    EXPECT_EQ(sleeps(), "100 100 100");
}

TEST_F(UdpFeeder, NoPortEndsWithTheMessage) {
    int (*const scenes[])(const ClientEnv&) = {UdpListFeed_run, UdpCommandFeed_run, UdpEchoFeed_run};
    for (auto scene : scenes) {
        run.scene = scene;
        // Only the child's port changes; the fixture's socket stays bound, so collect can still
        // show that nothing arrived there.
        run.port = 0;
        std::vector<std::string> got;
        EXPECT_EQ(collect(&got), 255);
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(console(), kClientNoPort);
        // The port complaint goes to a file of its own, apart from the console text. Comparing the
        // whole file also shows that it holds just this scene's message and none from the scene
        // before.
        EXPECT_EQ(TestEnv_readFile(run.dir + "/terux_out.txt"), "Problem interpreting port: 0\n");
    }
}

// The programs take an optional port; anything else is refused before the
// scene starts.
TEST(FeederPrograms, RefuseABadPortArgument) {
    const std::string dir = TestEnv_scratchDir();
    // Runs the built programs, since it is their command line that is tested here and not the
    // scene functions.
    for (const char* prog : {"udp_list_feed", "udp_command_feed", "udp_echo_feed"}) {
        SCOPED_TRACE(prog);
        const std::string log = dir + "/" + prog + ".txt";
        const pid_t pid = TestEnv_spawn(TestEnv_program(prog), {}, {"notaport"}, log);
        EXPECT_EQ(TestEnv_waitExit(pid, 10000), 255);
        EXPECT_NE(TestEnv_readFile(log).find("usage:"), std::string::npos);
    }
}
