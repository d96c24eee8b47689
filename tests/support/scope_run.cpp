// scope_run.cpp -- see scope_run.h.
#include "scope_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

#include "shm.h"
#include "test_env.h"
#include "x_helpers.h"

void ScopeRun_napMs(int ms) {
    // tv_nsec must stay below one second, so 1500 ms is split into 1 s and 500000000 ns.
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

long ScopeRun_nowMs() {
    timespec ts;
    // The monotonic clock keeps deadlines right when the wall clock is set; just differences
    // between two readings mean anything.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// ---- Pictures

bool discPixel(int r, int g, int b) { return r >= 120 && g >= 120 && 5 * b <= 3 * std::min(r, g); }

bool discAt(const Grab& grab, int x, int y) {
    // The bounds test must come first, since r, g and b index the pixels unchecked.
    return grab.inside(x, y) && discPixel(grab.r(x, y), grab.g(x, y), grab.b(x, y));
}

int discPixels(const Grab& grab) { return grab.empty() ? 0 : XHelp_count(grab.pixels, discPixel); }

void dumpGrab(const Grab& g, const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", g.width, g.height);
    for (uint32_t p : g.pixels) {
        unsigned char c[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
        fwrite(c, 1, 3, f);
    }
    fclose(f);
}

// ---- Programs beside the engine

bool Feeder::hasEnded() {
    int status = 0;
    // A child can be reaped just once, so its result is kept in ended and code for later calls.
    // Death by signal becomes 128 plus the signal number, so SIGKILL gives 137.
    if (!ended && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    return ended;
}

int Feeder::finish(int timeoutMs) {
    // A program already reaped must not be waited for again; one still running at the timeout is
    // killed and gives -1.
    if (hasEnded()) return code;
    code = TestEnv_waitExit(pid, timeoutMs);
    ended = true;
    return code;
}

Feeder::~Feeder() {
    if (!hasEnded() && pid > 0) TestEnv_waitExit(pid, 0);   // kills it
}

ScopeRun::~ScopeRun() {
    // This body runs before the engine member is destroyed, so the test lets go of the display and
    // the bank first.
    XHelp_useDisplay(nullptr);
    if (bank) Shm_detach(bank);
}

void ScopeRun::start(int size, int rpm, bool withData, const char* program,
                     const std::vector<std::string>& extraEnv) {
    // These settings and the Data link must be in place before engine.start. A failed ASSERT
    // leaves just this method, so the caller has to check for a fatal failure before using window
    // or bank.
    engine.size = size;
    engine.ownDisplay = true;
    if (withData) {
        // The install tree links the project's Data folder in.
        engine.dir = TestEnv_scratchDir();
        const std::string data = std::string(TERUX_BIN_DIR) + "/../root/Data";
        ASSERT_EQ(symlink(data.c_str(), (engine.dir + "/Data").c_str()), 0) << data;
    }
    ASSERT_TRUE(engine.start(extraEnv, program)) << TestEnv_readFile(engine.dir + "/console.txt")
                                << TestEnv_readFile(engine.dir + "/xvfb.txt");
    ASSERT_TRUE(XHelp_useDisplay(engine.server.name.c_str())) << engine.server.name;
    // The window shows up some time after the process starts, so it is looked for every 20 ms
    // until its id is nonzero.
    for (long end = ScopeRun_nowMs() + kScopeDeadlineMs; !window && ScopeRun_nowMs() < end; ScopeRun_napMs(20)) {
        const XWindowInfo w = XHelp_findWindow(engine.pid);
        window = w.id;
        width = w.width;
        height = w.height;
    }
    ASSERT_NE(window, 0u);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    bank = (DBankHeader*)Shm_attachOrCreate(kDBankSize, engine.bankKey);
    ASSERT_NE(bank, nullptr);
    if (rpm > 0) {
        ASSERT_TRUE(engine.post("Runtime_setRotationSpeed", rpm));
    }
}

void ScopeRun::spawn(Feeder* f, const char* program, const std::vector<std::string>& args) {
    // Output goes to a file named after the program, which a second run of the same program
    // overwrites.
    f->pid = TestEnv_spawn(TestEnv_program(program), engine.clientEnv(), args, engine.dir + "/" + program + ".txt");
}

int ScopeRun::play(const char* program, const std::vector<std::string>& args, int timeoutMs) {
    Feeder f;
    spawn(&f, program, args);
    return f.finish(timeoutMs);
}

bool ScopeRun::waitWord(const int32_t* word, int32_t value, int timeoutMs) {
    for (long end = ScopeRun_nowMs() + timeoutMs; ScopeRun_nowMs() < end; ScopeRun_napMs(10))
        if (DBank_loadWord(word) == value) return true;
    // A last look catches a word set during the final nap, and makes a timeout of 0 a single
    // check.
    return DBank_loadWord(word) == value;
}

Grab ScopeRun::grab() {
    Grab g;
    g.width = width;
    g.height = height;
    g.pixels = XHelp_grab(window, width, height);
    return g;
}

bool ScopeRun::watch(const std::function<bool(const Grab&)>& seen, Feeder* feeder, int graceMs, int timeoutMs) {
    const long end = ScopeRun_nowMs() + timeoutMs;
    // Stays -1 until the feeder is first seen to have ended. If that is at 2000 ms with a grace of
    // 5000, watching stops at about 7000, or at the overall deadline if that is sooner. A picture
    // is checked before either limit, so at least one is examined.
    long endAfterFeeder = -1;
    for (;;) {
        if (seen(grab())) return true;
        const long now = ScopeRun_nowMs();
        if (feeder && endAfterFeeder < 0 && feeder->hasEnded()) endAfterFeeder = now + graceMs;
        if (now >= end || (endAfterFeeder >= 0 && now >= endAfterFeeder)) return false;
        ScopeRun_napMs(50);
    }
}

void ScopeRun::click(int x, int y) {
    XHelp_sendButton(window, x, y, 1, true);
    XHelp_sendButton(window, x, y, 1, false);
}
