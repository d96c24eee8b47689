// feeders_e2e_test.cpp -- each feeder program against a running terux: the
// program plays to its end (shortened with --batches and --speed), the
// engine takes every batch, and the echoes appear on its scope.
#include "engine_process.h"

#include "records.h"
#include "shm.h"
#include "test_env.h"
#include "x_helpers.h"

#include <gtest/gtest.h>
#include <ctime>
#include <string>
#include <vector>

static void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Every sprite of terux's module carries a translucent yellow disc.
static bool echoPixel(int r, int g, int b) { return r > 100 && g > 100 && b < 70; }

struct FeedRun {
    EngineProcess engine;
    DBankHeader* bank = nullptr;
    unsigned long window = 0;

    ~FeedRun() { XHelp_useDisplay(nullptr); }
    void start() {
        engine.size = 400;
        engine.ownDisplay = true;
        ASSERT_TRUE(engine.start()) << TestEnv_readFile(engine.dir + "/console.txt");
        ASSERT_TRUE(XHelp_useDisplay(engine.server.name.c_str()));
        for (int i = 0; i < 300 && !window; i++, napMs(20)) window = XHelp_findWindow(engine.pid).id;
        ASSERT_NE(window, 0u);
        setenv("TRX_BANK_SHMKEY", TestEnv_hexKey(engine.bankKey).c_str(), 1);
        bank = (DBankHeader*)Shm_attachOrCreate(kDBankSize, engine.bankKey);
        ASSERT_NE(bank, nullptr);
    }
    // Runs a feeder program to its end; its exit code.
    int play(const char* program, std::vector<std::string> args, int timeoutMs) {
        pid_t pid = TestEnv_spawn(TestEnv_program(program), engine.clientEnv(), args,
                                  engine.dir + "/" + program + ".txt");
        return TestEnv_waitExit(pid, timeoutMs);
    }
    bool waitImported(int32_t* ready) {
        for (int i = 0; i < 500; i++, napMs(20))
            if (DBank_loadWord(ready) == 0) return true;
        return false;
    }
    int echoPixels() { return XHelp_count(XHelp_grab(window, engine.size, engine.size), echoPixel); }
    // Echo pixels at their most over a full turn of the sweep (6 s at 10 rpm).
    int echoPixelsOverATurn() {
        int most = 0;
        for (int i = 0; i < 14; i++, napMs(500)) most = std::max(most, echoPixels());
        return most;
    }
};

TEST(FeedersEndToEnd, ShmTableFeedIsImportedAndShown) {
    FeedRun run;
    run.start();
    EXPECT_EQ(run.echoPixels(), 0);
    EXPECT_EQ(run.play("shm_table_feed", {"--batches", "3", "--speed", "4"}, 30000), 0);
    EXPECT_GE(run.bank->echoStamp, 3);
    // terux imports in flash mode: the last batch goes in after the next turn.
    EXPECT_TRUE(run.waitImported(&run.bank->echoesReady)) << "the engine took the last batch";
    EXPECT_GT(run.echoPixelsOverATurn(), 50);
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, ShmRandomFeedIsImportedAndShown) {
    FeedRun run;
    run.start();
    // One batch per turn of the sweep (flash mode), so three take ~18 s.
    EXPECT_EQ(run.play("shm_random_feed", {"--batches", "3"}, 40000), 0);
    EXPECT_GE(run.bank->echoStamp, 2);
    EXPECT_TRUE(run.waitImported(&run.bank->echoesReady));
    EXPECT_GT(run.echoPixelsOverATurn(), 50);
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, ShmTerrainFeedIsImported) {
    FeedRun run;
    run.start();
    EXPECT_EQ(run.play("shm_terrain_feed", {"--speed", "100"}, 30000), 0);
    EXPECT_EQ(DBank_loadWord(&run.bank->xEchoesReady), 0);
    EXPECT_EQ(run.bank->xEchoCount, 0) << "the engine empties the area it took";
    EXPECT_GE(run.bank->xEchoStamp, 1);
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, UdpEchoAndListFeedsAreShown) {
    const char* programs[][4] = {{"udp_echo_feed", "--batches", "40", ""},
                                 {"udp_list_feed", "--speed", "20", ""}};
    for (auto& p : programs) {
        SCOPED_TRACE(p[0]);
        FeedRun run;
        run.start();
        EXPECT_EQ(run.play(p[0], {std::to_string(run.engine.port), p[1], p[2]}, 30000), 0);
        EXPECT_GT(run.echoPixelsOverATurn(), 20);
        EXPECT_EQ(run.engine.stop(), 0);
    }
}

TEST(FeedersEndToEnd, UdpCommandFeedStopsTheSweepAtItsEnd) {
    FeedRun run;
    run.start();
    EXPECT_EQ(run.play("udp_command_feed", {std::to_string(run.engine.port), "--speed", "20"}, 30000), 0);
    // Its last command sets the rotation speed to 0: the beam, drawn at
    // full brightness, stays where it stopped while lit rings fade.
    napMs(1000);
    const std::vector<uint32_t> a = XHelp_grab(run.window, run.engine.size, run.engine.size);
    napMs(700);
    const std::vector<uint32_t> b = XHelp_grab(run.window, run.engine.size, run.engine.size);
    ASSERT_EQ(a.size(), b.size());
    int beam = 0, moved = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const bool litA = ((a[i] >> 8) & 0xFF) >= 140, litB = ((b[i] >> 8) & 0xFF) >= 140;
        beam += litA ? 1 : 0;
        moved += litA != litB ? 1 : 0;
    }
    EXPECT_GT(beam, 50);
    EXPECT_LT(moved, beam / 10);
    EXPECT_EQ(run.engine.log().find("not recognized"), std::string::npos) << run.engine.log();
    EXPECT_EQ(run.engine.stop(), 0);
}
