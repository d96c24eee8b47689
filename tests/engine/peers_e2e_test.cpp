// peers_e2e_test.cpp -- a running engine against peers that break the rules:
// a bank writer that corrupts its counts while datagrams arrive, ring words
// that disagree, a client that holds a lock and stops, a second engine on
// the same ring, and stop requests during a long frame sleep. The test
// process plays the peer; the engine is the real program.
#include "engine_process.h"

#include "client_helpers.h"
#include "records.h"
#include "shm.h"
#include "test_env.h"
#include "x_helpers.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <sys/stat.h>

static void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

static int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// One command datagram, as the UDP feeders send it.
static void sendCommand(const char* name, int i0 = 0, float f0 = 0) {
    CommandDatagram d;
    memset(&d, 0, sizeof d);
    snprintf(d.name, sizeof d.name, "%s", name);
    d.i0 = i0;
    d.f0 = f0;
    ASSERT_EQ(Udp_send(&d, (int)sizeof d), 1);
}

// Starts the engine, attaches its bank as a feeder does and points this
// process's UDP sender at it.
static void startWithBankAndSender(EngineProcess& engine, DBankHeader** bank) {
    ASSERT_TRUE(engine.start());
    *bank = DBank_connect(engine.bankKey);
    ASSERT_NE(*bank, nullptr);
    ASSERT_EQ(Udp_openSender("127.0.0.1", engine.port), 1);
}

// ---- A bank writer that breaks its counts

// The writer flips the counts between wildly negative and sound values as
// fast as it can while echo and x-echo lists arrive: a receiver that reads
// a count twice writes records before the start of the area.
TEST(Peers, CountsRewrittenNegativeWhileListsArriveNeverWriteOutsideTheArea) {
    EngineProcess engine;
    DBankHeader* bank = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithBankAndSender(engine, &bank));

    std::atomic<bool> run{true};
    std::thread writer([&] {
        for (int32_t v = 0; run.load(); v++) {
            const int32_t bad = (v & 1) ? -1000000 : -(v % 97) - 1;
            __atomic_store_n(&bank->echoCount, bad, __ATOMIC_RELAXED);
            __atomic_store_n(&bank->xEchoCount, bad, __ATOMIC_RELAXED);
            __atomic_store_n(&bank->echoCount, 0, __ATOMIC_RELAXED);
            __atomic_store_n(&bank->xEchoCount, 0, __ATOMIC_RELAXED);
        }
    });
    static EchoListDatagram echoes;
    static XEchoListDatagram xEchoes;
    echoes.count = kUdpListCapacity;
    xEchoes.count = kUdpListCapacity;
    for (int i = 0; i < kUdpListCapacity; i++) {
        echoes.records[i].id = i + 1;
        echoes.records[i].intensity = 1.0f;
        xEchoes.records[i].intensity = 1.0f;
    }
    for (int n = 0; n < 300; n++) {
        Udp_send(&echoes, (int)sizeof echoes);
        Udp_send(&xEchoes, (int)sizeof xEchoes);
        napMs(2);
    }
    run = false;
    writer.join();
    EXPECT_EQ(engine.stop(), 0) << TestEnv_readFile(engine.dir + "/console.txt");
}

// ---- Ring words that disagree

struct DisagreeCase {
    const char* name;
    int pending, writeIndex, readIndex;
};
static const DisagreeCase kDisagree[] = {
    {"an empty ring that posters see as full", 0, 5, 6},
    {"a read index six slots ahead", 0, 5, 11},
    {"a read index behind what is pending", 1, 9, 2},
};

// The engine puts the words back in agreement on its own, with one log
// line; the next post runs, and the stale slots that the broken read index
// pointed at never do.
TEST(Peers, RingWordsThatDisagreeAreResynchronisedAndTheNextPostRuns) {
    for (const DisagreeCase& c : kDisagree) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        ASSERT_TRUE(engine.start());
        RControlHeader* h = engine.ring;
        RControlSlot* slots = reinterpret_cast<RControlSlot*>(h + 1);
        for (int i = 0; i < kRControlSlots; i++) snprintf(slots[i].name, sizeof slots[i].name, "stale%d", i);
        // Under the poster lock, so that the engine sees the three words
        // only once all are written.
        const int lock = Shm_lockKey(engine.ringKey, "post", 1000);
        ASSERT_GE(lock, 0);
        __atomic_store_n(&h->readIndex, c.readIndex, __ATOMIC_RELAXED);
        __atomic_store_n(&h->writeIndex, c.writeIndex, __ATOMIC_RELAXED);
        __atomic_store_n(&h->pending, c.pending, __ATOMIC_RELEASE);
        Shm_unlockKey(engine.ringKey, "post", lock);
        ASSERT_TRUE(engine.waitForLog("disagree, ring resynchronised\n"));
        ASSERT_EQ(RControl_open(engine.ringKey, RControlClient), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (RControl_post("probeAfterResync", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr) != 1 &&
               std::chrono::steady_clock::now() < deadline)
            napMs(10);
        EXPECT_TRUE(engine.waitForLog("RControl_process(probeAfterResync) not recognized!\n"));
        const std::string log = engine.log();
        EXPECT_EQ(countOf(log, "ring resynchronised"), 1) << log;
        // A pending count of 1 is believed: the slot before the write index runs.
        EXPECT_EQ(countOf(log, "(stale"), c.pending) << log;
        EXPECT_EQ(engine.stop(), 0);
        RControl_close();
    }
}

// ---- A client that holds a lock and stops

// While the test holds the ring's poster lock, as a client stopped in the
// middle of a post would, the engine keeps drawing frames (a frame datagram
// sent behind the commands is taken) and keeps the commands; they run, in
// order, once the lock is free. Past eight waiting commands the rest are
// dropped with one log line.
TEST(Peers, UdpCommandsWaitWhileAClientHoldsThePosterLockAndRunWhenItIsFree) {
    EngineProcess engine;
    DBankHeader* bank = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithBankAndSender(engine, &bank));

    const int lock = Shm_lockKey(engine.ringKey, "post", 1000);
    ASSERT_GE(lock, 0);
    for (int i = 0; i < 10; i++) {
        char name[32];
        snprintf(name, sizeof name, "held%d", i);
        sendCommand(name);
    }
    FrameDatagram frame{};
    frame.stamp = 4242;
    ASSERT_EQ(Udp_send(&frame, (int)sizeof frame), 1);
    auto stamped = [](void* b) { return __atomic_load_n(&static_cast<DBankHeader*>(b)->echoStamp, __ATOMIC_ACQUIRE) == 4242; };
    EXPECT_TRUE(TestEnv_waitFor(stamped, bank, 10000)) << "the engine went on with its frames";
    EXPECT_TRUE(engine.waitForLog("UDP commands are dropped while 8 wait\n"));
    EXPECT_FALSE(contains(engine.log(), "(held0)")) << "nothing runs while the lock is held";
    Shm_unlockKey(engine.ringKey, "post", lock);

    EXPECT_TRUE(engine.waitForLog("RControl_process(held7) not recognized!\n"));
    const std::string log = engine.log();
    size_t at = 0;
    for (int i = 0; i < 8; i++) {
        const std::string line = "RControl_process(held" + std::to_string(i) + ") not recognized!\n";
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << log;
        if (found != std::string::npos) at = found;
    }
    EXPECT_FALSE(contains(log, "(held8)"));
    EXPECT_EQ(countOf(log, "are dropped"), 1);
    EXPECT_EQ(engine.stop(), 0);
}

// A lock held by a stopped program at the engine's start is said on the
// terminal and in the log after a short wait instead of hanging the start:
// without the guard the engine cannot attach its ring and ends as an engine
// without a ring does; without the poster lock it resets the ring anyway
// and runs.
struct StartLockCase {
    const char* purpose;
    const char* said;
    bool runs;
};
static const StartLockCase kStartLocks[] = {
    {"guard", "its guard lock stayed held by another program for 300 ms", false},
    {"post", "stayed held by another program for 300 ms; resetting the ring without it", true},
};

TEST(Peers, ALockHeldAtStartIsReportedAndTheStartGoesOn) {
    for (const StartLockCase& c : kStartLocks) {
        SCOPED_TRACE(c.purpose);
        EngineProcess engine;
        engine.ringKey = TestEnv_uniqueKey();
        engine.dir = TestEnv_scratchDir();
        const int lock = Shm_lockKey(engine.ringKey, c.purpose, 1000);
        ASSERT_GE(lock, 0);
        if (c.runs) {
            ASSERT_TRUE(engine.start());
            EXPECT_EQ(engine.stop(), 0);
        } else {
            engine.bankKey = TestEnv_uniqueKey();
            engine.port = TestEnv_uniquePort();
            std::vector<std::string> env = engine.clientEnv();
            env.push_back("TERUX_WINSIZE=200");
            const pid_t pid = TestEnv_spawn(TestEnv_program("terux"), env, {}, engine.dir + "/console.txt");
            EXPECT_EQ(TestEnv_waitExit(pid, 15000), 0);
        }
        Shm_unlockKey(engine.ringKey, c.purpose, lock);
        EXPECT_TRUE(contains(TestEnv_readFile(engine.dir + "/console.txt"), c.said));
        EXPECT_TRUE(contains(engine.log(), c.said));
    }
}

// ---- A second engine on the same ring

TEST(Peers, ASecondEngineOnTheSameRingEndsAtOnceAndTouchesNothing) {
    EngineProcess first;
    ASSERT_TRUE(first.start());
    for (int i = 0; i < 3; i++) ASSERT_TRUE(first.post("Runtime_showInfos", 0));
    const int writeIndex = __atomic_load_n(&first.ring->writeIndex, __ATOMIC_ACQUIRE);
    ASSERT_EQ(writeIndex, 3);
    ASSERT_TRUE(first.post("markerBeforeTheSecond"));
    ASSERT_TRUE(first.waitForLog("(markerBeforeTheSecond)"));
    const std::string logBefore = first.log();

    std::vector<std::string> env = first.clientEnv();
    env.push_back("TERUX_WINSIZE=200");
    const std::string console = first.dir + "/second.txt";
    const pid_t second = TestEnv_spawn(TestEnv_program("terux"), env, {}, console);
    EXPECT_EQ(TestEnv_waitExit(second, 10000), 1);
    EXPECT_TRUE(contains(TestEnv_readFile(console), "another engine is already running on command ring key"));
    EXPECT_EQ(first.log(), logBefore) << "the first engine's log is not truncated";
    EXPECT_EQ(__atomic_load_n(&first.ring->writeIndex, __ATOMIC_ACQUIRE), 4) << "the ring is not reset";
    ASSERT_TRUE(first.post("markerAfterTheSecond"));
    EXPECT_TRUE(first.waitForLog("(markerAfterTheSecond)"));
    EXPECT_EQ(first.stop(), 0);
}

// ---- Stops during a long frame sleep

struct StopCase {
    const char* name;
    void (*stop)(EngineProcess& e, unsigned long window);
};
static const StopCase kStops[] = {
    {"SIGTERM", [](EngineProcess& e, unsigned long) { kill(e.pid, SIGTERM); }},
    {"SIGINT", [](EngineProcess& e, unsigned long) { kill(e.pid, SIGINT); }},
    {"running word cleared",
     [](EngineProcess& e, unsigned long) { __atomic_store_n(&e.ring->engineRunning, 0, __ATOMIC_RELEASE); }},
    {"window closed", [](EngineProcess&, unsigned long w) { XHelp_sendClose(w); }},
    {"Escape", [](EngineProcess&, unsigned long w) { XHelp_sendEscape(w); }},
};

// At 0.1 Hz a frame sleeps for seconds; every stop still ends the engine
// at once (well within the deadline, which is far below one period).
TEST(Peers, AStopEndsTheEngineDuringTheLongSleepOfALowFrameRate) {
    for (const StopCase& c : kStops) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        engine.ownDisplay = true;
        ASSERT_TRUE(engine.start());
        ASSERT_TRUE(XHelp_useDisplay(engine.server.name.c_str()));
        XWindowInfo w{};
        for (int i = 0; i < 300 && !w.id; i++, napMs(20)) w = XHelp_findWindow(engine.pid);
        ASSERT_NE(w.id, 0u);
        ASSERT_TRUE(engine.post("Runtime_setFrequency", 0, 0.1f));
        napMs(500);   // into the sleep of the slow frames
        c.stop(engine, w.id);
        EXPECT_EQ(engine.waitExit(3000), 0) << "the stop waited for the frame's sleep";
        XHelp_useDisplay(nullptr);
    }
}

// ---- A sender that floods or forges the log

// Five x-echo lists of 100 records that are not numbers: the refusal is
// written once and counted, not 500 times; a command name with a newline
// and control bytes is written escaped, so it forges no line.
TEST(Peers, AFloodOfBadRecordsCostsOneLineAndNamesAreWrittenEscaped) {
    EngineProcess engine;
    DBankHeader* bank = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithBankAndSender(engine, &bank));
    ASSERT_TRUE(engine.post("DBank_setIncrementalMode"));
    static XEchoListDatagram bad;
    bad.count = kUdpListCapacity;
    for (XEchoRecord& r : bad.records) {
        r.azimuth = NAN;
        r.intensity = 1.0f;
    }
    const std::string refused = "plot->azim should have RADIAN value and not DEGREE!\n";
    for (int n = 0; n < 5; n++) {
        ASSERT_EQ(Udp_send(&bad, (int)sizeof bad), 1);
        auto taken = [](void* b) { return __atomic_load_n(&static_cast<DBankHeader*>(b)->xEchoesReady, __ATOMIC_ACQUIRE) == 0; };
        napMs(50);
        ASSERT_TRUE(TestEnv_waitFor(taken, bank, 10000));
    }
    sendCommand("evil\nDBank_init: forged\x1b[2J");
    ASSERT_TRUE(engine.waitForLog("RControl_process(evil\\x0ADBank_init: forged\\x1B[2J) not recognized!\n"));
    const std::string log = engine.log();
    EXPECT_EQ(countOf(log, refused), 1) << log;
    EXPECT_FALSE(contains(log, "\nDBank_init: forged"));
    EXPECT_EQ(engine.stop(), 0);
    EXPECT_TRUE(contains(engine.log(), "not DEGREE! ... repeated 499 times\n")) << engine.log();
}

// ---- A FIFO where a data file is expected

TEST(Peers, AFifoInPlaceOfTheEchoTextureIsReportedMissingAndTheEngineStarts) {
    EngineProcess engine;
    engine.dir = TestEnv_scratchDir();
    const std::string echoes = engine.dir + "/Data/Echoes";
    ASSERT_EQ(system(("mkdir -p '" + echoes + "'").c_str()), 0);
    ASSERT_EQ(mkfifo((echoes + "/plot2.tga").c_str(), 0600), 0);
    ASSERT_TRUE(engine.start()) << "the start did not hang in the open";
    EXPECT_TRUE(contains(TestEnv_readFile(engine.dir + "/console.txt"), "not found!"));
    EXPECT_EQ(engine.stop(), 0);
}

// ---- Settings that cannot be used are said on the terminal

TEST(Peers, AnUnwritableLogAndABadPortAreSaidOnceOnTheTerminal) {
    EngineProcess engine;
    engine.dir = TestEnv_scratchDir();   // holds the console; the engine's own root does not exist
    ASSERT_TRUE(engine.start({"TERUX_DIR=" + engine.dir + "/no/such/folder", "TERUX_PORT=eighteen"}));
    EXPECT_EQ(engine.stop(), 0);
    const std::string console = TestEnv_readFile(engine.dir + "/console.txt");
    EXPECT_EQ(countOf(console, "Cannot open the log \""), 1) << console;
    EXPECT_EQ(countOf(console, "TERUX_PORT \"eighteen\" is not a port number in 1..65535; using 18000"), 1)
        << console;
}
