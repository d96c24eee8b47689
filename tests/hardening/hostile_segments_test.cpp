// hostile_segments_test.cpp -- a running engine whose command ring and echo
// bank are written by a hostile peer: random bytes over slots, records and
// headers, extreme counts and indexes, known commands with extreme
// arguments and unterminated texts. The engine (built with the sanitizers
// in the test build) must neither crash, hang nor read out of bounds, and
// must obey a good command afterwards.
#include "commands_list.h"
#include "engine_process.h"
#include "rcontrol.h"
#include "records.h"
#include "shm.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr int kRounds = 1000;
constexpr int kRoundsPerFrame = 25;   // rounds written before waiting for the engine's next pass

const int32_t kExtremeInts[] = {INT_MIN, INT_MIN + 1, -1000000, -20, -1, 0, 1, 19, 20, 21,
                                999, 1000, 1001, 4999, 5000, 5001, 9999, 10000, 10001, INT_MAX};
const float kExtremeFloats[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e-45f, -1e38f, 3.4e38f,
                                1e9f, -1e9f, 6.2831855f, -6.2831855f, 1e-9f, 65536.0f};

struct Hostile {
    std::mt19937 rng{18};
    RControlHeader* ring = nullptr;
    DBankSegment* bank = nullptr;

    int32_t extremeInt() { return kExtremeInts[rng() % (sizeof kExtremeInts / sizeof kExtremeInts[0])]; }
    float extremeFloat() { return kExtremeFloats[rng() % (sizeof kExtremeFloats / sizeof kExtremeFloats[0])]; }
    int32_t anyInt() { return (rng() & 1) ? extremeInt() : (int32_t)rng(); }
    float anyFloat() {
        if (rng() & 1) return extremeFloat();
        const uint32_t bits = rng();
        float f;
        memcpy(&f, &bits, sizeof f);
        return f;
    }
    void randomBytes(void* p, size_t n) {
        unsigned char* b = static_cast<unsigned char*>(p);
        for (size_t i = 0; i < n; i++) b[i] = (unsigned char)rng();
    }
    RControlSlot* slots() { return reinterpret_cast<RControlSlot*>(ring + 1); }

    // ---- The command ring
    void ringHeader() {
        __atomic_store_n(&ring->writeIndex, (rng() % 4) ? (int32_t)(rng() % kRControlSlots) : anyInt(), __ATOMIC_RELAXED);
        __atomic_store_n(&ring->readIndex, (rng() % 4) ? (int32_t)(rng() % kRControlSlots) : anyInt(), __ATOMIC_RELAXED);
        __atomic_store_n(&ring->pending, (rng() % 4) ? (int32_t)(rng() % kRControlSlots) : anyInt(), __ATOMIC_RELEASE);
    }
    void ringRandomSlot() { randomBytes(&slots()[rng() % kRControlSlots], sizeof(RControlSlot)); }
    // A known command with extreme arguments and texts without their zero.
    void ringKnownCommand() {
        int count = 0;
        const CommandListEntry* list = CommandList_entries(&count);
        RControlSlot* s = &slots()[rng() % kRControlSlots];
        randomBytes(s, sizeof *s);
        const char* name = list[rng() % count].name;
        memset(s->name, 0, sizeof s->name);
        memcpy(s->name, name, strlen(name));
        s->i0 = anyInt();
        s->i1 = anyInt();
        s->i2 = anyInt();
        s->f0 = anyFloat();
        s->f1 = anyFloat();
        s->f2 = anyFloat();
        if (rng() & 1) memset(s->s0, 'A' + rng() % 26, sizeof s->s0);
    }
    // ---- The echo bank
    void bankHeader() {
        DBankHeader& h = bank->header;
        switch (rng() % 4) {
        case 0: randomBytes(&h, sizeof h); break;
        case 1: h.echoCount = extremeInt(); h.echoStamp = anyInt(); __atomic_store_n(&h.echoesReady, 1, __ATOMIC_RELEASE); break;
        case 2: h.xEchoCount = extremeInt(); h.xEchoStamp = anyInt(); __atomic_store_n(&h.xEchoesReady, 1, __ATOMIC_RELEASE); break;
        default:
            h.videoCount = extremeInt();
            h.videoAzimuth = anyFloat();
            h.videoStamp = anyInt();
            __atomic_store_n(&h.videoLineReady, 1, __ATOMIC_RELEASE);
            break;
        }
        h.externalSweep = (int32_t)(rng() % 3);
        h.externalSweepAngle = anyFloat();
        h.clearRequest = (int16_t)extremeInt();
        h.selectedEchoId = anyInt();
    }
    void bankRecords() {
        const int n = 1 + (int)(rng() % 50);
        for (int i = 0; i < n; i++) {
            EchoRecord& e = bank->echoes[rng() % kDBankMaxEchoes];
            randomBytes(&e, sizeof e);
            if (rng() & 1) {
                e.azimuth = anyFloat();
                e.range = anyFloat();
                e.intensity = anyFloat();
                e.coordKind = (int16_t)(rng() % 4);
            }
            XEchoRecord& x = bank->xEchoes[rng() % kDBankMaxXEchoes];
            randomBytes(&x, sizeof x);
            randomBytes(&bank->video[rng() % kDBankMaxVideo], sizeof(VideoSample));
        }
        bankHeader();
    }
    void round() {
        switch (rng() % 5) {
        case 0: ringHeader(); break;
        case 1: ringRandomSlot(); ringHeader(); break;
        case 2: ringKnownCommand(); ringHeader(); break;
        case 3: bankHeader(); break;
        default: bankRecords(); break;
        }
    }
};

bool alive(pid_t pid) {
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// The engine stamps the bank with its time at every import pass; a pass
// after the sentinel shows it is not stuck. A busy word left by the
// hostile writes would hold the import back, so it is cleared first.
bool enginePasses(DBankSegment* bank, pid_t pid, int timeoutMs) {
    __atomic_store_n(&bank->header.importBusy, 0, __ATOMIC_RELEASE);
    bank->header.bankTime = -12345.0f;
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        if (bank->header.bankTime != -12345.0f) return true;
        if (!alive(pid)) return false;
        timespec ts{0, 5000000L};
        nanosleep(&ts, nullptr);
    }
    return false;
}

// The engine lays its bank out during its first frames.
DBankSegment* attachBank(int key, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        void* p = Shm_attach(sizeof(DBankSegment), ShmReadWrite, key);
        if (p) return static_cast<DBankSegment*>(p);
        timespec ts{0, 10000000L};
        nanosleep(&ts, nullptr);
    }
    return nullptr;
}

}  // namespace

TEST(HostileSegments, RandomBytesAndExtremeCountsNeitherCrashNorHangTheEngine) {
    EngineProcess engine;
    engine.size = 200;
    ASSERT_TRUE(engine.start());
    Hostile h;
    h.ring = engine.ring;
    h.bank = attachBank(engine.bankKey, 15000);
    ASSERT_NE(h.bank, nullptr);

    for (int r = 0; r < kRounds; r++) {
        h.round();
        if (r % kRoundsPerFrame == kRoundsPerFrame - 1) {
            ASSERT_TRUE(enginePasses(h.bank, engine.pid, 20000))
                << "round " << r << (alive(engine.pid) ? ": the engine hangs" : ": the engine died")
                << "\n" << TestEnv_readFile(engine.dir + "/console.txt");
        }
    }

    // A sound ring again, as a restarted poster would find it: the engine
    // takes a good command and answers in the bank.
    // Indexes in range that disagree cannot be told from a ring in use, so
    // the reader's index is put back with the others.
    __atomic_store_n(&engine.ring->pending, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&engine.ring->readIndex, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&engine.ring->writeIndex, 0, __ATOMIC_RELEASE);
    ASSERT_TRUE(enginePasses(h.bank, engine.pid, 20000));
    h.bank->header.showXEchos = 7;
    ASSERT_TRUE(engine.post("DBank_showXEchos", 1));
    for (int waited = 0; waited < 10000 && h.bank->header.showXEchos != 1; waited += 10) {
        timespec ts{0, 10000000L};
        nanosleep(&ts, nullptr);
    }
    EXPECT_EQ(h.bank->header.showXEchos, 1);
    EXPECT_TRUE(alive(engine.pid)) << TestEnv_readFile(engine.dir + "/console.txt");
    EXPECT_EQ(engine.stop(), 0) << TestEnv_readFile(engine.dir + "/console.txt");
    Shm_detach(h.bank);
}
