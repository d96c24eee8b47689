// soak_test.cpp -- the engine, the feeders and the panel together for a
// while: the engine's resident memory does not drift, every command posted is
// run exactly once, and a flood of identical bad commands does not grow the
// log (the log counts repeats instead of writing them).
//
// The suite runs it for TERUX_SOAK_SECONDS (two minutes unless set: long
// enough for a drift or a lost command to show, short enough for every test
// run); scripts/soak.sh runs the same test for 30 minutes and prints its
// figures.
#include "engine_process.h"
#include "rcontrol.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultSeconds = 120;
constexpr int kFloodPerRound = 10;   // identical bad commands posted with each good one

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (in >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
    return -1;
}

int soakSeconds() {
    const char* v = getenv("TERUX_SOAK_SECONDS");
    const int n = v ? atoi(v) : 0;
    return n > 0 ? n : kDefaultSeconds;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

// Posts until the ring takes it; false if the ring stayed full for 10 s.
bool postWhenRoom(const char* name, const char* s0) {
    for (int waited = 0; waited < 10000; waited++) {
        if (RControl_post(name, 0, 0, 0, 0, 0, 0, s0, nullptr, nullptr) == 1) return true;
        napMs(1);
    }
    return false;
}

long medianOf(std::vector<long>::const_iterator from, std::vector<long>::const_iterator to) {
    std::vector<long> v(from, to);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

TEST(Soak, MemoryFlatCommandsOnceLogBounded) {
    const int seconds = soakSeconds();
    EngineProcess engine;
    engine.size = 300;
    // The sanitizers' quarantine of freed memory would grow the resident
    // size up to its cap whatever the engine does; without it the figure is
    // the engine's own.
    ASSERT_TRUE(engine.start({"ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:quarantine_size_mb=0"}));
    ASSERT_EQ(RControl_open(engine.ringKey, RControlClient), 1);

    struct Peer { const char* program; std::vector<std::string> args; };
    const std::string port = std::to_string(engine.port);
    const Peer peers[] = {
        {"shm_table_feed", {"--batches", "100000000"}},
        {"shm_random_feed", {"--batches", "100000000"}},
        {"udp_echo_feed", {port, "--batches", "100000000"}},
        {"udp_list_feed", {port, "--batches", "100000000"}},
        {"terux_gui", {}},
    };
    // A peer that comes to the end of its script is started again; one that
    // fails ends the test.
    struct Running { const Peer* peer; pid_t pid; };
    std::vector<Running> running;
    auto launch = [&](const Peer& p) {
        return TestEnv_spawn(TestEnv_program(p.program), engine.clientEnv(), p.args,
                             engine.dir + "/" + p.program + ".txt");
    };
    for (const Peer& p : peers)
        if (access(TestEnv_program(p.program).c_str(), X_OK) == 0) running.push_back({&p, launch(p)});
    int restarts = 0;

    // Numbered loads of missing files (each logs one line of its own) and
    // floods of one unknown command, for the whole run; the memory is
    // sampled every second after the first quarter.
    const double start = nowSeconds(), end = start + seconds;
    std::vector<long> samples;
    double nextSample = start + seconds / 4.0;
    int posted = 0, flooded = 0;
    while (nowSeconds() < end) {
        char name[64];
        snprintf(name, sizeof name, "soak_%d.cst", posted);
        ASSERT_TRUE(postWhenRoom("CoastDb_load", name)) << "the ring stayed full";
        posted++;
        for (int i = 0; i < kFloodPerRound; i++, flooded++) ASSERT_TRUE(postWhenRoom("soakFlood", nullptr));
        if (nowSeconds() >= nextSample) {
            samples.push_back(residentKb(engine.pid));
            nextSample += 1.0;
            for (Running& r : running) {
                int status = 0;
                if (waitpid(r.pid, &status, WNOHANG) != r.pid) continue;
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << r.peer->program << " failed: " << TestEnv_readFile(engine.dir + "/" + r.peer->program + ".txt");
                r.pid = launch(*r.peer);
                restarts++;
            }
        }
        napMs(5);
    }
    for (int waited = 0; waited < 20000 && RControl_checkPending() != 0; waited += 10) napMs(10);
    EXPECT_EQ(RControl_checkPending(), 0);
    ASSERT_GE(samples.size(), 6u);

    for (const Running& r : running) {
        kill(r.pid, SIGTERM);
        TestEnv_waitExit(r.pid, 10000);
    }
    EXPECT_EQ(engine.stop(), 0) << TestEnv_readFile(engine.dir + "/console.txt");
    RControl_close();

    // ---- Figures
    const long lo = *std::min_element(samples.begin(), samples.end());
    const long hi = *std::max_element(samples.begin(), samples.end());
    const std::string log = engine.log();
    // At most about 60 of the samples, evenly spread.
    printf("soak: engine resident kB after the first quarter:");
    const size_t every = samples.size() / 60 + 1;
    for (size_t i = 0; i < samples.size(); i += every) printf(" %ld", samples[i]);
    printf("\n");
    printf("soak: %d s, %zu peers (%d restarts), %d commands and %d flood commands posted, "
           "engine resident %ld..%ld kB (%.2f %%), log %zu bytes\n",
           seconds, running.size(), restarts, posted, flooded, lo, hi,
           100.0 * (double)(hi - lo) / (double)lo, log.size());
    // Flat means no drift: the frames' own allocations make the size jitter
    // by a few per cent from second to second, so the typical size of the
    // first third of the samples is compared with that of the last third.
    const size_t third = samples.size() / 3;
    const long early = medianOf(samples.begin(), samples.begin() + third);
    const long late = medianOf(samples.end() - third, samples.end());
    printf("soak: median resident %ld kB in the first third, %ld kB in the last (%+.2f %%)\n", early, late,
           100.0 * (double)(late - early) / (double)early);
    EXPECT_LE(std::labs(late - early), early / 20) << "resident memory drifted by more than 5 %";

    // Every numbered command ran once: its line is there exactly once. The
    // log is read in one pass; a long soak posts tens of thousands.
    std::vector<int> seen(posted, 0);
    const std::string mark = "Cannot load Coast: soak_";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + mark.size())) {
        const long n = strtol(log.c_str() + at + mark.size(), nullptr, 10);
        if (n >= 0 && n < posted) seen[n]++;
    }
    int missing = 0, twice = 0;
    for (int c : seen) {
        if (c == 0) missing++;
        if (c > 1) twice++;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);

    // The flood is one line, then a count at most every 5 s and at the end.
    const size_t floodLines = countOf(log, "RControl_process(soakFlood) not recognized!");
    EXPECT_LE(floodLines, (size_t)(2 + seconds / 5 + 2));
    EXPECT_GE(floodLines, 1u);
    EXPECT_NE(log.find("RControl_process(soakFlood) not recognized! ... repeated "), std::string::npos);
}
