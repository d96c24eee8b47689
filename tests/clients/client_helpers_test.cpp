// tests/clients/client_helpers_test.cpp -- the clients' shared helpers: the
// latitude/longitude parser, the DBank record helpers on a bank of the
// test's own, the settings-done handshake with an engine in another
// process, and the UDP sender and client log in child processes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "client_helpers.h"
#include "plat.h"
#include "plat_udp.h"
#include "rcontrol.h"
#include "records.h"
#include "senders.h"
#include "shm.h"
#include "test_env.h"

// ---- LatLon_parse

struct LatLonCase {
    const char* name;
    const char* text;
    float expected;
};

static const LatLonCase kLatLon[] = {
    {"letter first, north", "N41:02:10", 41.036111f},
    {"letter first, west is negative", "W071:16:54", -71.281667f},
    {"letter first, east", "E009:48:39", 9.810833f},
    {"south without seconds", "S10:30", -10.5f},
    {"lower-case s and w are negative", "s10:30", -10.5f},
    {"any other letter is positive", "X10:30", 10.5f},
    {"fractional seconds", "N00:00:36.0", 0.01f},
    {"no colon gives 0", "N41", 0.0f},
    {"empty text gives 0", "", 0.0f},
    {"no letter gives 0", "4102", 0.0f},
    {"digits first", "41N02:10", 41.036111f},
    {"digits first, south", "41S02:10", -41.036111f},
    {"letter last: minutes read after it, none there", "41:02:10N", 41.0f},
    {"huge degrees saturate instead of overflowing", "N99999999999999999999:00", (float)INT_MAX},
    {"seconds that are not finite give 0", "N10:00:1e999", 0.0f},
};

TEST(LatLonParse, Forms) {
    for (const LatLonCase& c : kLatLon) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(LatLon_parse(c.text), c.expected, std::fabs(c.expected) * 1e-6 + 1e-6);
    }
    EXPECT_EQ(LatLon_parse(nullptr), 0.0f);
}

// Only the first 51 characters count: seconds past them are not read.
TEST(LatLonParse, ReadsAtMost51Characters) {
    std::string text = "N10:30:";
    text += std::string(51 - text.size(), '0');
    EXPECT_NEAR(LatLon_parse((text + "36").c_str()), 10.5f, 1e-6);
    EXPECT_NEAR(LatLon_parse("N10:30:36"), 10.51f, 1e-5);
}

// ---- Scene environment

// A feeder facing an engine that never imports polls without end: the
// unlimited wait must not count (a count would overflow), a limited one
// stops at its limit.
TEST(ClientEnvWait, UnlimitedWaitNeverOverflowsAndALimitStops) {
    ClientEnv env = ClientEnv_default();
    int polls = INT_MAX;
    EXPECT_TRUE(ClientEnv_mayWait(env, &polls));
    EXPECT_TRUE(ClientEnv_mayWait(env, &polls));
    EXPECT_EQ(polls, INT_MAX);

    env.waitLimit = 2;
    polls = 0;
    EXPECT_TRUE(ClientEnv_mayWait(env, &polls));
    EXPECT_TRUE(ClientEnv_mayWait(env, &polls));
    EXPECT_FALSE(ClientEnv_mayWait(env, &polls));
    EXPECT_EQ(polls, 2);
}

// ---- DBank record helpers

class BankHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        bank = DBank_connect(0);   // private memory: nobody else sees this bank
        ASSERT_NE(bank, nullptr);
        area = DBank_echoArea(bank);
    }
    void TearDown() override {
        if (bank) Shm_detach(bank);
    }
    // Records 0 .. count-1 with ids 1 .. count.
    void fill(int count) {
        for (int i = 0; i < count; i++) area[i].id = i + 1;
        bank->echoCount = count;
    }
    DBankHeader* bank = nullptr;
    EchoRecord* area = nullptr;
};

TEST_F(BankHelpers, FindSearchesOnlyTheCountedRecords) {
    fill(3);
    area[5].id = 42;   // past the count: stale, not searched
    EXPECT_EQ(DBank_findEcho(bank, 2), &area[1]);
    EXPECT_EQ(DBank_findEcho(bank, 42), nullptr);
    area[2].id = 2;   // two records with one id: the first is found
    EXPECT_EQ(DBank_findEcho(bank, 2), &area[1]);
    EXPECT_EQ(DBank_findEcho(nullptr, 2), nullptr);
    EXPECT_EQ(DBank_findOrAppendEcho(nullptr, 2), nullptr);
}

TEST_F(BankHelpers, AppendRaisesTheCountAndKeepsTheOldValues) {
    fill(2);
    area[2].range = 1234.0f;   // left from the record's last use
    EchoRecord* rec = DBank_findOrAppendEcho(bank, 99);
    ASSERT_EQ(rec, &area[2]);
    EXPECT_EQ(bank->echoCount, 3);
    EXPECT_EQ(rec->range, 1234.0f);
    rec->id = 99;
    EXPECT_EQ(DBank_findOrAppendEcho(bank, 99), &area[2]);
    EXPECT_EQ(bank->echoCount, 3);
}

TEST_F(BankHelpers, FullAreaGivesNoneForANewIdButFindsAKnownOne) {
    fill(kDBankMaxEchoes);
    EXPECT_EQ(DBank_findOrAppendEcho(bank, 5000), nullptr);
    EXPECT_EQ(bank->echoCount, kDBankMaxEchoes);
    EXPECT_EQ(DBank_findOrAppendEcho(bank, 1000), &area[999]);
    EXPECT_EQ(bank->echoCount, kDBankMaxEchoes);
}

// A count the segment holds outside 0..1000 counts as a full area: the
// whole area is searched, nothing is appended and the count stays as found.
TEST_F(BankHelpers, CountOutsideTheAreaCountsAsFull) {
    const int32_t counts[] = {-1, INT_MIN, 1001, INT_MAX};
    for (int32_t count : counts) {
        SCOPED_TRACE(count);
        fill(kDBankMaxEchoes);
        bank->echoCount = count;
        EXPECT_EQ(DBank_findEcho(bank, 1000), &area[999]);
        EXPECT_EQ(DBank_findOrAppendEcho(bank, 7777), nullptr);
        EXPECT_EQ(bank->echoCount, count);
    }
}

struct XAppendCase {
    const char* name;
    int32_t count;   // xEchoCount before
    int limit;
    bool appended;
};

static const XAppendCase kXAppend[] = {
    {"empty area", 0, 1000, true},
    {"one below the limit", 999, 1000, true},
    {"at the limit", 1000, 1000, false},
    {"limit above the area is cut to 5000", 5000, 9000, false},
    {"negative count counts as full", -3, 1000, false},
    {"count above the area counts as full", 6000, 9000, false},
};

TEST_F(BankHelpers, AppendXEcho) {
    for (const XAppendCase& c : kXAppend) {
        SCOPED_TRACE(c.name);
        bank->xEchoCount = c.count;
        XEchoRecord* rec = DBank_appendXEcho(bank, c.limit);
        if (c.appended) {
            EXPECT_EQ(rec, &DBank_xEchoArea(bank)[c.count]);
            EXPECT_EQ(bank->xEchoCount, c.count + 1);
        } else {
            EXPECT_EQ(rec, nullptr);
            EXPECT_EQ(bank->xEchoCount, c.count);
        }
    }
    EXPECT_EQ(DBank_appendXEcho(nullptr, 1000), nullptr);
}

struct CommitCase {
    const char* name;
    void (*commit)(DBankHeader*, int);
    int32_t DBankHeader::*stamp;
    int32_t DBankHeader::*ready;
};

static const CommitCase kCommits[] = {
    {"echoes", DBank_commitEchoes, &DBankHeader::echoStamp, &DBankHeader::echoesReady},
    {"x-echoes", DBank_commitXEchoes, &DBankHeader::xEchoStamp, &DBankHeader::xEchoesReady},
    {"video line", DBank_commitVideoLine, &DBankHeader::videoStamp, &DBankHeader::videoLineReady},
};

TEST_F(BankHelpers, CommitsSetStampReadyAndWatchdog) {
    for (const CommitCase& c : kCommits) {
        SCOPED_TRACE(c.name);
        bank->echoStamp = bank->xEchoStamp = bank->videoStamp = -1;
        bank->echoesReady = bank->xEchoesReady = bank->videoLineReady = 0;
        bank->watchdog = 300;
        c.commit(bank, 7);
        EXPECT_EQ(bank->*c.stamp, 7);
        EXPECT_EQ(bank->*c.ready, 1);
        EXPECT_EQ(bank->watchdog, 0);
        int others = 0;   // the other two areas are left alone
        for (const CommitCase& o : kCommits)
            if (&o != &c) others += (bank->*o.ready != 0) + (bank->*o.stamp != -1);
        EXPECT_EQ(others, 0);
        c.commit(nullptr, 7);
    }
}

TEST_F(BankHelpers, SettersWriteTheirFields) {
    EchoRecord& rec = area[0];
    DBank_setEchoGeodetic(&rec, 41.5f, -71.25f, 30.0f);
    EXPECT_EQ(rec.coordKind, kCoordGeodetic);
    EXPECT_EQ(rec.azimuth, 41.5f);
    EXPECT_EQ(rec.elevation, -71.25f);
    EXPECT_EQ(rec.range, 30.0f);
    DBank_setEchoPolar(&rec, 2.0071287f, 0.1f, 1580.0f);
    EXPECT_EQ(rec.coordKind, kCoordPolar);
    EXPECT_EQ(rec.azimuth, 2.0071287f);
    EXPECT_EQ(rec.elevation, 0.1f);
    EXPECT_EQ(rec.range, 1580.0f);

    bank->watchdog = 12;
    DBank_clearWatchdog(bank);
    EXPECT_EQ(bank->watchdog, 0);
    DBank_setClearRequest(bank, kDBankClearAll);
    EXPECT_EQ(bank->clearRequest, kDBankClearAll);
    DBank_setExternalSweepAngle(bank, 1.25f);
    EXPECT_EQ(bank->externalSweepAngle, 1.25f);
    bank->bankTime = 12.5f;
    EXPECT_EQ(DBank_bankTime(bank), 12.5f);
    DBank_clearWatchdog(nullptr);
    DBank_setClearRequest(nullptr, 1);
    DBank_setExternalSweepAngle(nullptr, 1.0f);
    EXPECT_EQ(DBank_bankTime(nullptr), 0.0f);
}

// A long name is cut to 19 characters and a zero; the bytes after the zero
// of a shorter name keep what they held.
TEST_F(BankHelpers, NameIsCutAndTerminated) {
    EchoRecord& rec = area[0];
    memset(rec.name, 'x', sizeof rec.name);
    DBank_setEchoName(&rec, "a_name_that_is_much_longer_than_twenty");
    EXPECT_STREQ(rec.name, "a_name_that_is_much");
    DBank_setEchoName(&rec, "ab");
    EXPECT_STREQ(rec.name, "ab");
    EXPECT_STREQ(rec.name + 3, "ame_that_is_much");
}

// ---- Child processes

// Runs `body` in a child and gives its exit code (-1 when it did not end).
static int inChild(int (*body)(void*), void* ctx) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int rc = body(ctx);
        fflush(nullptr);
        _exit(rc);
    }
    return TestEnv_waitExit(pid, 10000);
}

// ---- Settings-done handshake

struct SettingsCtx {
    int key;
};

// The client: 0 before it attaches, the stale word once attached, then
// send_endSettings and a poll until the engine reports the batch done.
static int settingsClient(void* p) {
    const SettingsCtx* ctx = static_cast<const SettingsCtx*>(p);
    setenv("TRX_CTRL_SHMKEY", TestEnv_hexKey(ctx->key).c_str(), 1);
    if (RControl_isSettingsDone() != 0) return 2;
    if (!RControl_openDefault()) return 3;
    if (RControl_isSettingsDone() != 1) return 4;
    if (!send_endSettings()) return 5;
    for (int i = 0; i < 5000; i++) {
        if (RControl_isSettingsDone() == 1) return 0;
        g_platClock.sleepMs(1);
    }
    return 6;
}

TEST(SettingsDone, ClientSeesTheEngineFinishItsSettings) {
    SettingsCtx ctx = {TestEnv_uniqueKey()};
    RControlHeader* ring = RControl_connect(ctx.key, RControlEngine);
    ASSERT_NE(ring, nullptr);
    __atomic_store_n(&ring->settingsDone, 1, __ATOMIC_RELEASE);   // left from an earlier batch

    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(settingsClient(&ctx));

    // The engine: wait for the posted slot, then carry it out.
    bool posted = false;
    for (int i = 0; i < 5000 && !posted; i++) {
        posted = __atomic_load_n(&ring->pending, __ATOMIC_ACQUIRE) == 1;
        if (!posted) g_platClock.sleepMs(1);
    }
    EXPECT_TRUE(posted);
    const RControlSlot* slots = reinterpret_cast<const RControlSlot*>(ring + 1);
    EXPECT_STREQ(slots[0].name, "endSettings");
    EXPECT_EQ(__atomic_load_n(&ring->settingsDone, __ATOMIC_ACQUIRE), 0);
    __atomic_store_n(&ring->settingsDone, 1, __ATOMIC_RELEASE);

    EXPECT_EQ(TestEnv_waitExit(pid, 10000), 0);
    Shm_detach(ring);
}

// ---- UDP sender and client log

struct Receiver {
    int sock = -1;
    int port = 0;
    Receiver() {
        for (int tries = 0; tries < 20 && sock < 0; tries++) {
            port = TestEnv_uniquePort();
            sock = Plat_udpCreate();
            if (!Plat_udpBindLoopback(sock, (uint16_t)port)) {
                Plat_udpClose(sock);
                sock = -1;
            }
        }
    }
    ~Receiver() { Plat_udpClose(sock); }
    // Every datagram that has arrived, in order.
    std::vector<std::string> drain() {
        std::vector<std::string> got;
        static char buf[65536];
        for (;;) {
            const int n = Plat_udpReceive(sock, buf, sizeof buf, nullptr, nullptr);
            if (n < 0) break;
            got.emplace_back(buf, (size_t)n);
        }
        return got;
    }
};

struct SenderCtx {
    std::string dir;   // the child's working directory (its client log)
    int port;
};

// A whole 6804-byte list goes as one datagram of exactly those bytes.
static int sendWholeList(void* p) {
    const SenderCtx* ctx = static_cast<const SenderCtx*>(p);
    if (chdir(ctx->dir.c_str()) != 0) return 10;
    if (!ClientLog_open()) return 11;
    if (!Udp_openSender("127.0.0.1", ctx->port)) return 12;
    static EchoListDatagram list;
    for (size_t i = 0; i < sizeof list; i++) reinterpret_cast<unsigned char*>(&list)[i] = (unsigned char)i;
    if (Udp_send(&list, kEchoListDatagramSize) != 1) return 13;
    ClientLog_close();
    return 0;
}

TEST(UdpSender, SendsAWholeListDatagram) {
    Receiver rx;
    ASSERT_GE(rx.sock, 0);
    SenderCtx ctx = {TestEnv_scratchDir(), rx.port};
    ASSERT_EQ(inChild(sendWholeList, &ctx), 0);
    const std::vector<std::string> got = rx.drain();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), (size_t)kEchoListDatagramSize);
    for (size_t i = 0; i < got[0].size(); i++)
        ASSERT_EQ((unsigned char)got[0][i], (unsigned char)i) << "byte " << i;
    EXPECT_EQ(TestEnv_readFile(ctx.dir + "/terux_out.txt"), "");
}

struct OpenFailCase {
    const char* name;
    const char* host;
    int port;
    const char* logTail;   // the last line the client log must end with
};

static const OpenFailCase kOpenFails[] = {
    {"address out of range", "300.1.2.3", 18000, "Problem interpreting host: -1\n"},
    {"empty host", "", 18000, "Problem interpreting host: -1\n"},
    {"null host", nullptr, 18000, "Problem interpreting host: -1\n"},
    {"port 0", "127.0.0.1", 0, "Problem interpreting port: 0\n"},
    {"port above 65535", "127.0.0.1", 70000, "Problem interpreting port: 70000\n"},
};

static const OpenFailCase* s_openFail;

// A failed open returns 0 with the cause in the log; a send without a
// sender returns 0 and logs its own line.
static int failToOpen(void* p) {
    const SenderCtx* ctx = static_cast<const SenderCtx*>(p);
    if (chdir(ctx->dir.c_str()) != 0) return 10;
    ClientLog_open();
    if (Udp_openSender(s_openFail->host, s_openFail->port) != 0) return 11;
    const char payload[8] = {0};
    if (Udp_send(payload, sizeof payload) != 0) return 12;
    ClientLog_close();
    return 0;
}

TEST(UdpSender, FailedOpenIsLogged) {
    for (const OpenFailCase& c : kOpenFails) {
        SCOPED_TRACE(c.name);
        s_openFail = &c;
        SenderCtx ctx = {TestEnv_scratchDir(), 0};
        ASSERT_EQ(inChild(failToOpen, &ctx), 0);
        const std::string log = TestEnv_readFile(ctx.dir + "/terux_out.txt");
        const std::string tail = std::string(c.logTail) + "cannot send data!\n";
        ASSERT_GE(log.size(), tail.size()) << log;
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
        if (c.port == 18000) {
            EXPECT_EQ(log.rfind("error#:", 0), 0u) << log;
        }
    }
}

// A working directory that is gone: the log cannot be opened, its writes
// are dropped and the client goes on.
static int runWithoutLog(void* p) {
    const SenderCtx* ctx = static_cast<const SenderCtx*>(p);
    const std::string gone = ctx->dir + "/gone";
    if (mkdir(gone.c_str(), 0700) != 0 || chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0)
        return 10;
    if (ClientLog_open()) return 11;
    if (ClientLog_isOpen()) return 12;
    ClientLog_printf("dropped %d\n", 1);
    if (Udp_send("x", 1) != 0) return 13;
    if (!Udp_openSender("localhost", ctx->port)) return 14;
    if (Udp_send("abc", 3) != 1) return 15;
    ClientLog_close();
    return 0;
}

TEST(ClientLog, UnopenableLogIsDropped) {
    Receiver rx;
    ASSERT_GE(rx.sock, 0);
    SenderCtx ctx = {TestEnv_scratchDir(), rx.port};
    ASSERT_EQ(inChild(runWithoutLog, &ctx), 0);
    const std::vector<std::string> got = rx.drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "abc");
}
