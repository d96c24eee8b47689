// vostrel_test.cpp -- the range-gate aircraft scene in a child with quick
// sleeps, the test playing the engine: its settings in order, the wait for
// the settings-done word (and the second post when the engine stays
// silent), the aircraft record and the run of its headings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fake_engine.h"
#include "scene_child.h"
#include "shm.h"
#include "test_env.h"
#include "vostrel.h"

static const double kPi = 3.14159265358979323846;

class VostrelScene : public ::testing::Test {
protected:
    void SetUp() override {
        run.dir = TestEnv_scratchDir();
        run.ctrlKey = TestEnv_uniqueKey();
        run.bankKey = TestEnv_uniqueKey();
        run.scene = Vostrel_run;
        ASSERT_TRUE(engine.attach(run.ctrlKey, run.bankKey));
    }
    int play() { return engine.serveUntilExit(SceneChild_start(run)); }
    SceneRun run;
    FakeEngine engine;
};

struct Setting {
    const char* name;
    int i0;
    float f0, f1;
    const char* s0;
};

static const Setting kSettings[] = {
    {"RangeGateDb_load", 0, 0, 0, "RawData\\RadarMap_5GHz"},
    {"Radar_changeScale", 0, 0.38f, 0, ""},
    {"PPIMode_setYOffset", 0, -1.6f, 0, ""},
    {"Runtime_setRotationOffset", 0, -120.0f, 0, ""},
    {"Wiper_setAperture", 0, -0.6981317f, 0.6981317f, ""},
    {"Wiper_setBeamOffset", 0, 2.0769417f, 0, ""},
    {"Wiper_display", 0, 0, 0, ""},
    {"Wiper_setMode", 2, 0, 0, ""},
    {"CRing_set", 0, 0, 0, ""},
    {"ARing_set", 1, 0, 0, ""},
    {"Runtime_setDecay", 0, 0, 0, ""},
    {"Runtime_setRotationSpeed", 10, 0, 0, ""},
    {"RangeGateDb_loadLib", 0, 0, 0, "A340.rglib"},
    {"RangeGateDb_mean_dB", 0, 0.94f, 0, ""},
    {"RangeGateDb_range_dB", 0, 0.74f, 0, ""},
    {"Runtime_setContrast", 0, 1.7f, 0, ""},
    {"endSettings", 0, 0, 0, ""},
};
constexpr int kSettingCount = (int)(sizeof kSettings / sizeof kSettings[0]);

static void expectSettings(const std::vector<RControlSlot>& got, int from) {
    for (int k = 0; k < kSettingCount; k++) {
        const Setting& want = kSettings[k];
        SCOPED_TRACE(want.name);
        ASSERT_LT((size_t)(from + k), got.size());
        const RControlSlot& slot = got[from + k];
        EXPECT_STREQ(slot.name, want.name);
        EXPECT_EQ(slot.i0, want.i0);
        EXPECT_FLOAT_EQ(slot.f0, want.f0);
        EXPECT_FLOAT_EQ(slot.f1, want.f1);
        // A sender without a text leaves the slot's text as it was.
        if (want.s0[0]) {
            EXPECT_STREQ(slot.s0, want.s0);
        }
    }
}

// The heading of each batch: -90 down to -180, then 170 down to 90, then
// -90 again; 19 headings a round.
static const int kHeadings[] = {-90, -100, -110, -120, -130, -140, -150, -160, -170, -180, 170,
                                160, 150, 140, 130, 120, 110, 100, 90, -90, -100};
constexpr int kHeadingCount = (int)(sizeof kHeadings / sizeof kHeadings[0]);

TEST_F(VostrelScene, SetsTheEngineUpThenTurnsTheAircraft) {
    run.batchLimit = kHeadingCount;
    engine.bank->watchdog = 500;
    ASSERT_EQ(play(), 0);
    ASSERT_EQ(engine.commands.size(), (size_t)kSettingCount);
    expectSettings(engine.commands, 0);
    ASSERT_EQ(engine.batches.size(), (size_t)kHeadingCount);
    const std::vector<std::string> out = SceneChild_lines(SceneChild_console(run));
    std::vector<std::string> updates;
    for (const std::string& line : out)
        if (line.rfind("updating", 0) == 0) updates.push_back(line);
    ASSERT_EQ(updates.size(), (size_t)kHeadingCount);
    for (int b = 0; b < kHeadingCount; b++) {
        SCOPED_TRACE("batch " + std::to_string(b));
        EXPECT_EQ(updates[b], "updating A340 (" + std::to_string(kHeadings[b]) + ")");
        EXPECT_EQ(engine.batches[b].stamp, b + 1);
        ASSERT_EQ(engine.batches[b].records.size(), 1u);
        const EchoRecord& r = engine.batches[b].records[0];
        EXPECT_NEAR(r.heading, kHeadings[b] * kPi / 180, 1e-6);
        EXPECT_EQ(r.id, 12);
        EXPECT_STREQ(r.name, "A340");
        EXPECT_EQ(r.type, 1);
        EXPECT_EQ(r.side, 1);
        EXPECT_EQ(r.speed, 3.0f);
        EXPECT_EQ(r.length, 30.0f);
        EXPECT_EQ(r.width, 15.0f);
        EXPECT_EQ(r.lifetime, 10);
        EXPECT_EQ(r.intensity, 1.0f);
        EXPECT_EQ(r.coordKind, kCoordPolar);
        EXPECT_FLOAT_EQ(r.azimuth, 2.0071287f);
        EXPECT_EQ(r.elevation, 0.0f);
        EXPECT_EQ(r.range, 1580.0f);
    }
    EXPECT_FLOAT_EQ(engine.batches[0].records[0].heading, -1.5707964f);
    EXPECT_EQ(engine.bank->watchdog, 0);
    const std::string sleeps = SceneChild_sleeps(run);
    EXPECT_EQ(sleeps.rfind("5000 1000 ", 0), 0u) << sleeps;
}

// An engine that takes its ring but never answers endSettings: the scene
// keeps the watchdog at 0 every 100 ms, says so, and posts the whole batch
// again every 10 s.
TEST_F(VostrelScene, WaitsForTheEngineAndPostsTheSettingsAgain) {
    engine.endSettingsToIgnore = 1000;
    engine.bank->watchdog = 500;
    run.waitLimit = 250;
    ASSERT_EQ(play(), 0);
    ASSERT_EQ(engine.commands.size(), 3u * kSettingCount);
    for (int round = 0; round < 3; round++) expectSettings(engine.commands, round * kSettingCount);
    EXPECT_TRUE(engine.batches.empty());
    EXPECT_EQ(engine.bank->watchdog, 0);
    const std::string console = SceneChild_console(run);
    std::string waits;
    for (int i = 0; i < 250; i++) waits += "wait for Terux...\n";
    EXPECT_EQ(console, waits);
    // 5 s, the settings, 100 polls, the settings again, ...
    const std::string polls = SceneChild_repeat("100", 100);
    EXPECT_EQ(SceneChild_sleeps(run),
              "5000 1000 " + polls + " 1000 " + polls + " 1000 " + SceneChild_repeat("100", 50));
}

// An engine still busy with the settings in its ring gets them only once.
TEST_F(VostrelScene, SettingsStillInTheRingAreNotPostedAgain) {
    engine.takeCommands = false;
    run.waitLimit = 250;
    ASSERT_EQ(play(), 0);
    EXPECT_EQ(RControl_checkPending(), kSettingCount);
    EXPECT_EQ(SceneChild_sleeps(run), "5000 1000 " + SceneChild_repeat("100", 250));
}

// The second post goes to an engine that answers: the aircraft follows.
TEST_F(VostrelScene, AnAnswerToTheSecondPostStartsTheFeed) {
    engine.endSettingsToIgnore = 1;
    run.batchLimit = 1;
    ASSERT_EQ(play(), 0);
    ASSERT_EQ(engine.commands.size(), 2u * kSettingCount);
    ASSERT_EQ(engine.batches.size(), 1u);
    EXPECT_EQ(engine.batches[0].records[0].id, 12);
}

// Without a ring the message stays 5 s before the scene ends; without a
// bank it ends at once.
TEST_F(VostrelScene, WithoutARingOrABankItEndsWithTheMessage) {
    run.ctrlKey = TestEnv_uniqueKey();
    void* small = Shm_attachOrCreate(100, run.ctrlKey);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(play(), 255);
    EXPECT_NE(SceneChild_console(run).find("Cannot connect to Terux RControl shared memory!"), std::string::npos);
    EXPECT_EQ(SceneChild_sleeps(run), "5000");
    Shm_detach(small);

    run.ctrlKey = TestEnv_uniqueKey();
    run.bankKey = TestEnv_uniqueKey();
    small = Shm_attachOrCreate(100, run.bankKey);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(play(), 255);
    EXPECT_NE(SceneChild_console(run).find("Cannot connect to Terux DBank shared memory!"), std::string::npos);
    EXPECT_EQ(SceneChild_sleeps(run), "5000 1000");
    Shm_detach(small);
}

TEST(VostrelHeading, RunsThroughTheSouthernHalf) {
    int h = kVostrelFirstHeading;
    for (int k = 0; k < 19 * 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(h, kHeadings[k % 19]);
        h = Vostrel_nextHeading(h);
    }
}
