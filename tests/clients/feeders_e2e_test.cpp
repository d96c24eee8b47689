// feeders_e2e_test.cpp -- each feeder program against a running terux: the
// program plays to its end (shortened with --batches and --speed), the
// engine takes every batch, and the echoes appear on its scope where their
// records place them; a click picks one; the command feed switches the
// display modes.
//
// Each engine draws on an X server of its own: on a screen shared with
// other tests the windows pile up at (0, 0) and a grab reads whatever lies
// on top. Every wait is on a condition with a generous deadline; the sweep
// turns at 30 rpm so that the bank's flash mode (one import per turn) and
// the lifetimes of the batches leave room.

#include "engine_process.h"

#include "records.h"
#include "shm.h"
#include "test_env.h"
#include "x_helpers.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kDeadlineMs = 30000;   // far beyond what a loaded machine needs
constexpr int kScopeRpm = 30;        // one turn, so one flash import, every 2 s

void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// ---- Pictures

struct Grab {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xRRGGBB, rows from the top

    bool empty() const { return pixels.empty(); }
    int r(int x, int y) const { return (int)(pixels[(size_t)y * width + x] >> 16) & 0xFF; }
    int g(int x, int y) const { return (int)(pixels[(size_t)y * width + x] >> 8) & 0xFF; }
    int b(int x, int y) const { return (int)pixels[(size_t)y * width + x] & 0xFF; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Every sprite of terux's module carries a translucent yellow disc (alpha
// 0.6 over the sprite). What is drawn over it afterwards (the module's two
// translucent zones, overlapping discs) keeps it bright and far from blue;
// lines, rings, text and the zones over the black sea are not.
bool discPixel(int r, int g, int b) { return r >= 120 && g >= 120 && 5 * b <= 3 * std::min(r, g); }

bool discAt(const Grab& grab, int x, int y) {
    return grab.inside(x, y) && discPixel(grab.r(x, y), grab.g(x, y), grab.b(x, y));
}

int discPixels(const Grab& grab) {
    return grab.empty() ? 0 : XHelp_count(grab.pixels, discPixel);
}

// ---- Programs beside the engine

// A feeder started in the background; its exit code once it ended.
struct Feeder {
    pid_t pid = -1;
    bool ended = false;
    int code = -1;

    bool hasEnded() {
        int status = 0;
        if (!ended && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        return ended;
    }
    int finish(int timeoutMs) {
        if (hasEnded()) return code;
        code = TestEnv_waitExit(pid, timeoutMs);
        ended = true;
        return code;
    }
    ~Feeder() {
        if (!hasEnded() && pid > 0) TestEnv_waitExit(pid, 0);   // kills it
    }
};

// One terux on its own X server, its bank attached, its window found.
struct ScopeRun {
    EngineProcess engine;
    DBankHeader* bank = nullptr;
    unsigned long window = 0;

    ~ScopeRun() { XHelp_useDisplay(nullptr); }

    void start(int size = 400, int rpm = kScopeRpm) {
        engine.size = size;
        engine.ownDisplay = true;
        ASSERT_TRUE(engine.start()) << TestEnv_readFile(engine.dir + "/console.txt")
                                    << TestEnv_readFile(engine.dir + "/xvfb.txt");
        ASSERT_TRUE(XHelp_useDisplay(engine.server.name.c_str())) << engine.server.name;
        for (long end = nowMs() + kDeadlineMs; !window && nowMs() < end; napMs(20))
            window = XHelp_findWindow(engine.pid).id;
        ASSERT_NE(window, 0u);
        bank = (DBankHeader*)Shm_attachOrCreate(kDBankSize, engine.bankKey);
        ASSERT_NE(bank, nullptr);
        ASSERT_TRUE(engine.post("Runtime_setRotationSpeed", rpm));
    }
    void spawn(Feeder* f, const char* program, const std::vector<std::string>& args) {
        f->pid = TestEnv_spawn(TestEnv_program(program), engine.clientEnv(), args,
                               engine.dir + "/" + program + ".txt");
    }
    // Runs a feeder program to its end; its exit code.
    int play(const char* program, const std::vector<std::string>& args, int timeoutMs = kDeadlineMs) {
        Feeder f;
        spawn(&f, program, args);
        return f.finish(timeoutMs);
    }
    std::string feederOutput(const char* program) {
        return TestEnv_readFile(engine.dir + "/" + program + ".txt");
    }
    bool waitWord(const int32_t* word, int32_t value, int timeoutMs = kDeadlineMs) {
        for (long end = nowMs() + timeoutMs; nowMs() < end; napMs(10))
            if (DBank_loadWord(word) == value) return true;
        return DBank_loadWord(word) == value;
    }
    Grab grab() {
        Grab g;
        g.width = g.height = engine.size;
        g.pixels = XHelp_grab(window, engine.size, engine.size);
        return g;
    }
    // Grabs until `seen` holds for a picture. Gives up at the deadline, or
    // graceMs after `feeder` (when given) has ended.
    bool watch(const std::function<bool(const Grab&)>& seen, Feeder* feeder = nullptr,
               int graceMs = 5000, int timeoutMs = kDeadlineMs) {
        const long end = nowMs() + timeoutMs;
        long endAfterFeeder = -1;
        for (;;) {
            if (seen(grab())) return true;
            const long now = nowMs();
            if (feeder && endAfterFeeder < 0 && feeder->hasEnded()) endAfterFeeder = now + graceMs;
            if (now >= end || (endAfterFeeder >= 0 && now >= endAfterFeeder)) return false;
            napMs(50);
        }
    }
    void click(int x, int y) {
        XHelp_sendButton(window, x, y, 1, true);
        XHelp_sendButton(window, x, y, 1, false);
    }
};

bool manyDiscPixels(const Grab& g) { return discPixels(g) > 50; }

}  // namespace

// ---- Each feeder to its end

TEST(FeedersEndToEnd, ShmTableFeedIsImportedAndShown) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    EXPECT_EQ(discPixels(run.grab()), 0);
    Feeder feeder;
    run.spawn(&feeder, "shm_table_feed", {"--batches", "3", "--speed", "4"});
    // A batch lives 10 s; the first one shows while the others wait.
    EXPECT_TRUE(run.watch(manyDiscPixels, &feeder));
    EXPECT_EQ(feeder.finish(kDeadlineMs), 0);
    EXPECT_GE(run.bank->echoStamp, 3);
    // terux imports in flash mode: the last batch goes in after the next turn.
    EXPECT_TRUE(run.waitWord(&run.bank->echoesReady, 0)) << "the engine took the last batch";
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, ShmRandomFeedIsImportedAndShown) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    // One batch per turn of the sweep (flash mode); each lives 5 s.
    Feeder feeder;
    run.spawn(&feeder, "shm_random_feed", {"--batches", "3"});
    EXPECT_TRUE(run.watch(manyDiscPixels, &feeder));
    EXPECT_EQ(feeder.finish(kDeadlineMs), 0);
    EXPECT_GE(run.bank->echoStamp, 2);
    EXPECT_TRUE(run.waitWord(&run.bank->echoesReady, 0));
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, ShmTerrainFeedIsImported) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    EXPECT_EQ(run.play("shm_terrain_feed", {"--speed", "100"}), 0);
    // Its single commit goes in at the next turn.
    EXPECT_TRUE(run.waitWord(&run.bank->xEchoesReady, 0));
    EXPECT_EQ(run.bank->xEchoCount, 0) << "the engine empties the area it took";
    EXPECT_GE(run.bank->xEchoStamp, 1);
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, UdpEchoAndListFeedsAreShown) {
    const char* programs[][3] = {{"udp_echo_feed", "--batches", "60"},
                                 {"udp_list_feed", "--speed", "20"}};
    for (auto& p : programs) {
        SCOPED_TRACE(p[0]);
        ScopeRun run;
        ASSERT_NO_FATAL_FAILURE(run.start());
        Feeder feeder;
        run.spawn(&feeder, p[0], {std::to_string(run.engine.port), p[1], p[2]});
        EXPECT_TRUE(run.watch([](const Grab& g) { return discPixels(g) > 20; }, &feeder));
        EXPECT_EQ(feeder.finish(kDeadlineMs), 0);
        EXPECT_EQ(run.engine.stop(), 0);
    }
}

// The beam, drawn at full brightness, and the rings it lights.
static std::vector<bool> litMask(const Grab& g) {
    std::vector<bool> lit(g.pixels.size());
    for (size_t i = 0; i < g.pixels.size(); i++) lit[i] = ((g.pixels[i] >> 8) & 0xFF) >= 140;
    return lit;
}

// Two pictures 700 ms apart in which the lit pixels stay where they are.
static bool beamAtRest(ScopeRun& run, int* beamOut) {
    const std::vector<bool> a = litMask(run.grab());
    napMs(700);
    const std::vector<bool> b = litMask(run.grab());
    if (a.empty() || a.size() != b.size()) return false;
    int beam = 0, moved = 0;
    for (size_t i = 0; i < a.size(); i++) {
        beam += a[i] ? 1 : 0;
        moved += a[i] != b[i] ? 1 : 0;
    }
    *beamOut = beam;
    return beam > 50 && moved < beam / 10;
}

TEST(FeedersEndToEnd, UdpCommandFeedStopsTheSweepAtItsEnd) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    int beam = 0;
    EXPECT_FALSE(beamAtRest(run, &beam)) << "the beam turns before the feed";
    EXPECT_EQ(run.play("udp_command_feed", {std::to_string(run.engine.port), "--speed", "20"}), 0);
    // Its last command sets the rotation speed to 0: the beam stays where
    // it stopped while the rings it lit fade.
    bool rest = false;
    for (long end = nowMs() + kDeadlineMs; !rest && nowMs() < end;) rest = beamAtRest(run, &beam);
    EXPECT_TRUE(rest) << beam << " lit pixels";
    EXPECT_EQ(run.engine.log().find("not recognized"), std::string::npos) << run.engine.log();
    EXPECT_EQ(run.engine.stop(), 0);
}
