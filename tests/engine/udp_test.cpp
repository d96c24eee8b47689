// udp_test.cpp -- the engine's datagram receiver: every length of the
// datagram table sent by another process over loopback, one datagram per
// dispatch, over-long datagrams, the loopback-only bind, a second listener
// on the same port, and the port from the environment.

#include <gtest/gtest.h>

#include "dbank.h"
#include "log.h"
#include "plat_udp.h"
#include "records.h"
#include "runtime.h"
#include "shm.h"
#include "test_env.h"
#include "udp.h"
#include "wiper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Exercises the datagram listener from the socket to its effects: a forked child sends raw bytes
// to a loopback port, the parent polls until one datagram is pending, and a dispatch or a release
// consumes it. Results are read back from the bank header, the echo area and g_runtime. The
// fixture opens the log, the bank and then the listener, so they are ready before the first
// datagram. A pending datagram holds back the next one, hence the strict poll and consume order in
// the tests. A last test, without the fixture, covers the port taken from the environment.
typedef std::vector<unsigned char> Bytes;

// Sends the datagrams in order from a forked process with its own socket,
// to 127.0.0.1 only, and waits for it to end.
static bool sendFromChild(uint16_t port, const std::vector<Bytes>& datagrams) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int sock = Plat_udpOpenSender();
        // The child is a copy of the test process, so it leaves by _exit: a return would run the
        // remaining tests twice, and exit would flush inherited buffers. The codes 2 and 3 tell a
        // failed open from a failed send.
        if (sock < 0) _exit(2);
        for (const Bytes& d : datagrams)
            if (Plat_udpSendLocal(sock, d.data(), (int)d.size(), port) != (int)d.size()) _exit(3);
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A child killed by a signal has no exit code, so WIFEXITED is asked first. Once this is true,
    // every datagram has been handed to the socket.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Loopback delivery is immediate in practice; the wait only guards
// against a scheduler delay and ends at the first datagram.
static int waitPending() {
    // At most 2000 tries with a pause of 1 ms, so about two seconds before a missing datagram
    // fails the test.
    for (int i = 0; i < 2000; i++) {
        const int n = Udp_poll();
        if (n > 0) return n;
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
    return Udp_poll();
}

// Copies the object as it lies in memory, padding and host byte order included. T must be a plain
// record without pointers, since another process sends the bytes.
template <typename T> static Bytes bytesOf(const T& v) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
    return Bytes(p, p + sizeof v);
}

static EchoRecord echo(int id) {
    EchoRecord r;
    // Zeroes the whole record first, so that fields not set below go out as 0 and not as leftover
    // stack bytes.
    memset(&r, 0, sizeof r);
    r.id = id;
    r.azimuth = 0.3f;
    r.range = 1000.0f;
    r.intensity = 1.0f;
    r.lifetime = 10;
    return r;
}

class UdpTest : public ::testing::Test {
protected:
    std::string dir;
    uint16_t port = 0;
    // Points into the bank opened by SetUp; TearDown detaches it, so it must not be used after
    // that.
    DBankHeader* bank = nullptr;

    void SetUp() override {
        dir = TestEnv_scratchDir();
        setenv("TERUX_DIR", dir.c_str(), 1);
        setenv("TRX_BANK_SHMKEY", "0", 1);
        Log_close();
        ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
        Wiper_init();
        ASSERT_EQ(DBank_open(0), 1);
        bank = DBank_header();
        port = (uint16_t)TestEnv_uniquePort();
        ASSERT_EQ(Udp_openListener(port), 1);
    }
    void TearDown() override {
        Udp_close();
        Log_close();
        // SetUp may have stopped before the bank was open, so there may be no header to detach.
        if (DBank_header()) Shm_detach(DBank_header());
    }
};

TEST_F(UdpTest, ListensOnLoopbackOnly) {
    uint32_t addr = 0;
    uint16_t bound = 0;
    ASSERT_TRUE(Udp_localAddress(&addr, &bound));
    EXPECT_EQ(addr, kPlatUdpLoopback);
    EXPECT_EQ(bound, port);
}

// Every length of the table reaches its handler or is released without
// effect; each is consumed in the one dispatch that takes it.
TEST_F(UdpTest, EveryDatagramLengthReachesItsHandler) {
    EchoListDatagram list;
    memset(&list, 0, sizeof list);
    // All 6804 bytes are sent, since the length picks the handler; the count says how many of the
    // records are filed.
    list.count = 3;
    for (int i = 0; i < 3; i++) list.records[i] = echo(100 + i);
    XEchoListDatagram xlist;
    memset(&xlist, 0, sizeof xlist);
    // More than the datagram can carry: 4 bytes of count and 100 records of 28 bytes make 2804.
    // The table expects 100 echoes, so the count must be limited to the records present.
    xlist.count = 250;
    for (XEchoRecord& r : xlist.records) { r.azimuth = 0.2f; r.intensity = 0.5f; }
    XEchoDatagram xone;
    memset(&xone, 0, sizeof xone);
    xone.record.intensity = 0.5f;
    FrameDatagram frame;
    // The filler makes a stamp read from a wrong offset show up as something other than 42.
    memset(&frame, 0x11, sizeof frame);
    frame.stamp = 42;
    CommandDatagram command;
    memset(&command, 0, sizeof command);
    // The command is chosen by its name, and i0 is the argument that ends up in showInfos.
    strcpy(command.name, "Runtime_showInfos");
    command.i0 = 1;
    EchoDatagram one;
    one.record = echo(7);

    struct Case { const char* name; Bytes datagram; int echoes; int xEchoes; int stamp; int showInfos; };
    const Case cases[] = {
        {"376 command",        bytesOf(command),     0, 0,   0,  1},
        {"68 echo",            bytesOf(one),         1, 0,   0,  0},
        {"28 x-echo",          bytesOf(xone),        0, 1,   0,  0},
        {"8 released",         Bytes(8, 0x44),       0, 0,   0,  0},
        {"6804 echo list",     bytesOf(list),        3, 0,   0,  0},
        {"2804 x-echo list",   bytesOf(xlist),       0, 100, 0,  0},
        {"808 released",       Bytes(808, 0x44),     0, 0,   0,  0},
        {"32 frame",           bytesOf(frame),       0, 0,   42, 0},
        {"100 dropped",        Bytes(100, 0x44),     0, 0,   0,  0},
        {"69 dropped",         Bytes(69, 0x44),      0, 0,   0,  0},
        {"8191 dropped",       Bytes(8191, 0x44),    0, 0,   0,  0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because filing adds to the counts; without this a row's expected
        // numbers would depend on the rows before it.
        bank->echoCount = 0;
        bank->xEchoCount = 0;
        bank->echoStamp = 0;
        g_runtime.showInfos = 0;
        ASSERT_TRUE(sendFromChild(port, {c.datagram}));
        // The poll reports the length of the datagram, the same number that selects the handler.
        ASSERT_EQ(waitPending(), (int)c.datagram.size());
        Udp_dispatch();
        EXPECT_EQ(bank->echoCount, c.echoes);
        EXPECT_EQ(bank->xEchoCount, c.xEchoes);
        EXPECT_EQ(bank->echoStamp, c.stamp);
        EXPECT_EQ(g_runtime.showInfos, c.showInfos);
        EXPECT_LT(Udp_poll(), 0) << "consumed, and nothing else waits";
    }
}

TEST_F(UdpTest, OneDatagramPerDispatch) {
    std::vector<Bytes> burst;
    for (int i = 0; i < 10; i++) {
        EchoDatagram d;
        d.record = echo(i + 1);
        burst.push_back(bytesOf(d));
    }
    ASSERT_TRUE(sendFromChild(port, burst));
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        ASSERT_GT(waitPending(), 0);
        Udp_dispatch();
        EXPECT_EQ(bank->echoCount, i + 1);
    }
    // With nothing pending a dispatch must change nothing, so the last echo is not filed twice.
    Udp_dispatch();
    EXPECT_EQ(bank->echoCount, 10);
}

TEST_F(UdpTest, DroppedDatagramLeavesTheNextForTheNextFrame) {
    EchoDatagram d;
    d.record = echo(5);
    ASSERT_TRUE(sendFromChild(port, {Bytes(100, 0x55), bytesOf(d)}));
    ASSERT_EQ(waitPending(), 100);
    Udp_dispatch();
    EXPECT_EQ(bank->echoCount, 0);
    ASSERT_EQ(waitPending(), 68);
    Udp_dispatch();
    EXPECT_EQ(bank->echoCount, 1);
    EXPECT_EQ(DBank_echoArea(bank)[0].id, 5);
}

// A datagram that does not fit the buffer is lost whole; it never shows up
// as a truncated datagram of some other form.
TEST_F(UdpTest, OverlongDatagramIsDropped) {
    EchoDatagram d;
    d.record = echo(9);
    // 8192 bytes cut to 8191 would be one more unknown length; a 6804-byte
    // prefix of a longer one would look like an echo list.
    Bytes longList(9000, 0);
    // With a count at its front, a 6804-byte prefix would pass for a list of five echoes.
    const int32_t count = 5;
    memcpy(longList.data(), &count, sizeof count);
    ASSERT_TRUE(sendFromChild(port, {Bytes(8192, 0x66), longList, bytesOf(d)}));
    // The first length reported is already that of the third datagram: the 8192 and 9000 byte ones
    // were lost without being announced.
    ASSERT_EQ(waitPending(), 68);
    Udp_dispatch();
    EXPECT_EQ(bank->echoCount, 1);
    EXPECT_EQ(DBank_echoArea(bank)[0].id, 9);
}

TEST_F(UdpTest, ByteAfterADatagramIsZero) {
    EchoDatagram d;
    memset(&d, 0xCD, sizeof d);
    // The long datagram goes first and fills the buffer with 0xAB, which the 68-byte one covers
    // only in part.
    ASSERT_TRUE(sendFromChild(port, {Bytes(808, 0xAB), bytesOf(d)}));
    ASSERT_EQ(waitPending(), 808);
    Udp_release();
    ASSERT_EQ(waitPending(), 68);
    const unsigned char* buf = static_cast<const unsigned char*>(Udp_datagram());
    EXPECT_EQ(buf[67], 0xCD);
    EXPECT_EQ(buf[68], 0);
    // Byte 807 was the last one of the earlier datagram, so its old content must be gone up to the
    // end.
    EXPECT_EQ(buf[807], 0);
    Udp_release();
}

TEST_F(UdpTest, PendingDatagramIsKeptUntilReleased) {
    ASSERT_TRUE(sendFromChild(port, {Bytes(8, 1), Bytes(808, 2)}));
    ASSERT_EQ(waitPending(), 8);
    // The 808-byte datagram has been sent too, yet repeated polls go on reporting the 8-byte one
    // until it is released.
    EXPECT_EQ(Udp_poll(), 8);
    EXPECT_EQ(Udp_poll(), 8);
    Udp_release();
    EXPECT_EQ(waitPending(), 808);
    Udp_release();
}

// A second engine on the same machine: its bind fails, it logs why and
// goes on without datagrams.
TEST_F(UdpTest, SecondListenerOnTheSamePortFails) {
    const std::string childLog = dir + "/child_fout.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child inherits the parent's open log; it closes its copy and writes to a file of its
        // own, so that its message can be read alone.
        Log_close();
        if (!Log_open(childLog.c_str())) _exit(2);
        const int opened = Udp_openListener(port);
        const int polled = Udp_poll();
        Log_close();
        // Assertions in the child would not reach the parent's test result, so the outcome travels
        // in the exit code.
        _exit(opened == 0 && polled < 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TestEnv_readFile(childLog), "cannot bind socket\n");

    // The first listener still works.
    EchoDatagram d;
    d.record = echo(3);
    ASSERT_TRUE(sendFromChild(port, {bytesOf(d)}));
    ASSERT_EQ(waitPending(), 68);
    Udp_dispatch();
    EXPECT_EQ(bank->echoCount, 1);
}

TEST_F(UdpTest, ClosedListenerReportsNothing) {
    // TearDown closes once more, so a second close has to be harmless.
    Udp_close();
    EXPECT_LT(Udp_poll(), 0);
    Udp_dispatch();
    EXPECT_EQ(bank->echoCount, 0);
}

TEST(UdpPort, FromEnvironment) {
    const std::string dir = TestEnv_scratchDir();
    // The flag separates a silent default from a refused text: an unset variable gives 18000
    // without a message, a bad one gives 18000 and one line in the log.
    struct Case { const char* name; const char* text; uint16_t port; bool logged; };
    const Case cases[] = {
        {"unset",           nullptr,   18000, false},
        {"a port",          "18001",   18001, false},
        {"highest port",    "65535",   65535, false},
        {"zero",            "0",       18000, true},
        {"too large",       "70000",   18000, true},
        {"negative",        "-5",      18000, true},
        {"not a number",    "abc",     18000, true},
        {"trailing text",   "12ab",    18000, true},
        {"empty",           "",        18000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is a reference into the table, so the pointer difference is the row's index and each
        // case gets its own log file.
        const std::string path = dir + "/" + std::to_string(&c - cases) + ".txt";
        Log_close();
        ASSERT_TRUE(Log_open(path.c_str()));
        if (c.text) setenv("TERUX_PORT", c.text, 1);
        else unsetenv("TERUX_PORT");
        EXPECT_EQ(Udp_portFromEnv(), c.port);
        Log_close();
        const std::string logText = TestEnv_readFile(path);
        EXPECT_EQ(!logText.empty(), c.logged) << logText;
        if (c.logged) {
            EXPECT_EQ(std::count(logText.begin(), logText.end(), '\n'), 1);
        }
    }
    // Leaves the variable unset, so the last case does not carry over to later tests.
    unsetenv("TERUX_PORT");
}
