// rcontrol_test.cpp -- the command ring: capacity, field cuts, kept texts,
// client and engine connects, the key parse, a broken ring, and two posting
// processes racing while the engine side drains. Each test has its own key.
#include "rcontrol.h"

#include "log.h"
#include "shm.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Forks, runs fn in the child and hands the child's pid back to the parent. The child leaves
// through _exit, so it never returns into gtest, runs no exit handlers and does not flush stdio
// buffers copied from the parent. The result of fn becomes the exit status, which keeps 8 bits, so
// callers return small codes.
pid_t spawn(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    return pid;
}

// Folds the three ways a wait can end into one number: the exit code from 0 to 255, -1 when
// waitpid fails, or 1000 plus the signal number. A child killed by signal 11 gives 1011, which no
// check code can be mistaken for.
int waitChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

int runChild(const std::function<int()>& fn) { return waitChild(spawn(fn)); }

// Posts with null texts, so whatever texts the slot held before stay in it. The result is that of
// RControl_post: 1 when queued, 0 when refused.
int postNamed(const char* name, int i0 = 0, const char* s0 = nullptr) {
    return RControl_post(name, i0, 0, 0, 0.0f, 0.0f, 0.0f, s0, nullptr, nullptr);
}

// The engine's side of the ring, as the dispatcher drives it.
std::vector<std::string> drain() {
    // Names are copied into strings before the slot is consumed, because a consumed slot may be
    // overwritten by the next poster. The order is check, peek, consume; the check also repairs
    // broken ring words.
    std::vector<std::string> names;
    while (RControl_checkPending() > 0) {
        names.push_back(RControl_peekSlot()->name);
        RControl_consumeSlot();
    }
    return names;
}

// Opens a fresh ring in the engine role for each test. The header pointer h looks straight into
// shared memory, so a test sees at once what its child processes wrote there.
class RControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TRX_CTRL_SHMKEY");
        key = TestEnv_uniqueKey();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with h still
        // null.
        ASSERT_EQ(RControl_open(key, RControlEngine), 1);
        h = RControl_header();
    }
    void TearDown() override { RControl_close(); }
    int key = 0;
    RControlHeader* h = nullptr;
};

}  // namespace

// The ring has 20 slots but takes 19 commands. The second round starts at index 19 and wraps, so
// the limit and the order are checked across the end of the slot array as well: round one fills
// slots 0 to 18, round two fills 19 and then 0 to 17.
TEST_F(RControlTest, NineteenPostsFitAndTheTwentiethIsRefused) {
    // The layout is shared between processes, so the size must not drift: a 52-byte name, three
    // 100-byte texts, three ints and three floats give 52 + 300 + 24 = 376.
    EXPECT_EQ(RControl_slotSize(), 376);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 19; i++) {
            const std::string name = "cmd" + std::to_string(i);
            ASSERT_EQ(postNamed(name.c_str()), 1) << i;
        }
        // The refused post must leave the count alone and overwrite no queued command; the names
        // drained below would show it.
        EXPECT_EQ(postNamed("one too many"), 0);
        EXPECT_EQ(h->pending, 19);
        const std::vector<std::string> names = drain();
        ASSERT_EQ(names.size(), 19u);
        for (int i = 0; i < 19; i++) EXPECT_EQ(names[i], "cmd" + std::to_string(i));
        EXPECT_EQ(h->pending, 0);
        EXPECT_EQ(h->readIndex, h->writeIndex);
    }
}

TEST_F(RControlTest, NamesAndTextsAreCutToTheirFields) {
    const std::string longName(60, 'n');
    const std::string longText(150, 't');
    ASSERT_EQ(RControl_post(longName.c_str(), 1, 2, 3, 4.0f, 5.0f, 6.0f, longText.c_str(),
                            longText.c_str(), longText.c_str()),
              1);
    const RControlSlot* slot = RControl_slot(0);
    EXPECT_EQ(std::string(slot->name), longName.substr(0, 51));
    for (const char* text : {slot->s0, slot->s1, slot->s2})
        EXPECT_EQ(std::string(text), longText.substr(0, 99));
    // Six different numbers, so that two swapped arguments would be noticed. Small whole floats
    // are exact and can be compared with ==.
    EXPECT_EQ(slot->i0, 1);
    EXPECT_EQ(slot->i1, 2);
    EXPECT_EQ(slot->i2, 3);
    EXPECT_EQ(slot->f0, 4.0f);
    EXPECT_EQ(slot->f1, 5.0f);
    EXPECT_EQ(slot->f2, 6.0f);

    // Sources that end exactly where the fields end, without a terminator:
    // the copy must not read a byte further (the sanitizer watches).
    std::unique_ptr<char[]> name(new char[51]);
    std::unique_ptr<char[]> text(new char[99]);
    memset(name.get(), 'a', 51);
    memset(text.get(), 'b', 99);
    // Draining moves the read index only. The write index stays at 1, so the next post lands in
    // slot 1.
    drain();
    ASSERT_EQ(RControl_post(name.get(), 0, 0, 0, 0, 0, 0, text.get(), nullptr, nullptr), 1);
    EXPECT_EQ(strlen(RControl_slot(1)->name), 51u);
    EXPECT_EQ(strlen(RControl_slot(1)->s0), 99u);
}

// A null text means "leave the field as it is", not "clear it". The engine side can therefore find
// a text from an earlier command in a slot.
TEST_F(RControlTest, NullTextsKeepTheSlotsOldTexts) {
    ASSERT_EQ(RControl_post("load", 0, 0, 0, 0, 0, 0, "Data\\Coast\\a.cst", "one", "two"), 1);
    drain();
    // Post around the ring until slot 0 comes back.
    for (int i = 0; i < 19; i++) {
        // Each post is drained at once so the ring never fills. The 19 posts take slots 1 to 19,
        // and the write index wraps from 19 to 0.
        ASSERT_EQ(postNamed("other"), 1);
        drain();
    }
    ASSERT_EQ(h->writeIndex, 0);
    ASSERT_EQ(postNamed("display", 1), 1);
    const RControlSlot* slot = RControl_slot(0);
    EXPECT_STREQ(slot->name, "display");
    EXPECT_STREQ(slot->s0, "Data\\Coast\\a.cst");
    EXPECT_STREQ(slot->s1, "one");
    EXPECT_STREQ(slot->s2, "two");
}

TEST_F(RControlTest, NullNameAndMissingRingAreRefused) {
    EXPECT_EQ(RControl_post(nullptr, 1, 0, 0, 0, 0, 0, "x", nullptr, nullptr), 0);
    // The null name is turned down before a slot is claimed, so the count has not moved.
    EXPECT_EQ(h->pending, 0);
    // A process whose connect failed (its mapping table is full) has no ring.
    const int rc = runChild([] {
        // Key 0 gives a new private segment on each call, so the loop goes on until the table has
        // no room and attach returns null.
        while (Shm_attach(16, ShmReadWrite, 0)) {}
        if (RControl_open(TestEnv_uniqueKey()) != 0) return 1;
        // The fork inherited the fixture's open ring. After the failed open there must be no ring
        // at all, rather than the old one still in use.
        if (RControl_header() != nullptr) return 2;
        if (postNamed("Runtime_reset") != 0) return 3;
        RControl_setEngineRunning(1);
        if (RControl_engineRunning() != 0 || RControl_checkPending() != 0) return 4;
        if (RControl_peekSlot() != nullptr || RControl_slot(0) != nullptr) return 5;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(RControlTest, ClientConnectKeepsTheRingAndEngineConnectResetsIt) {
    ASSERT_EQ(postNamed("a"), 1);
    ASSERT_EQ(postNamed("b"), 1);
    ASSERT_EQ(postNamed("c"), 1);
    // A local copy lets the lambdas capture the number by value instead of the fixture's this
    // pointer.
    const int k = key;
    // Without a role argument the child connects as a client: it must find the three waiting
    // commands and append a fourth in slot 3.
    EXPECT_EQ(runChild([k] {
                  if (RControl_open(k) != 1) return 1;
                  if (RControl_header()->pending != 3) return 2;
                  return postNamed("from client") == 1 ? 0 : 3;
              }),
              0);
    EXPECT_EQ(h->pending, 4);
    EXPECT_EQ(h->writeIndex, 4);
    EXPECT_STREQ(RControl_slot(3)->name, "from client");

    // Connecting as the engine clears the count and both indexes even while another process holds
    // the ring, so the four waiting commands are dropped and never run.
    EXPECT_EQ(runChild([k] { return RControl_connect(k, RControlEngine) ? 0 : 1; }), 0);
    EXPECT_EQ(h->pending, 0);
    EXPECT_EQ(h->writeIndex, 0);
    EXPECT_EQ(h->readIndex, 0);
    EXPECT_TRUE(drain().empty());
}

TEST_F(RControlTest, EngineRunningWordIsShared) {
    RControl_setEngineRunning(1);
    EXPECT_EQ(h->engineRunning, 1);
    const int k = key;
    // The child reads the 1 written by the parent and writes 0 back, which proves the word in both
    // directions.
    EXPECT_EQ(runChild([k] {
                  if (RControl_open(k) != 1 || RControl_engineRunning() != 1) return 1;
                  RControl_setEngineRunning(0);
                  return 0;
              }),
              0);
    EXPECT_EQ(RControl_engineRunning(), 0);
}

TEST(RControlKey, ParsedFromTheEnvironment) {
    // When warns is set, exactly one line naming the variable is expected on stderr; otherwise
    // stderr must stay empty.
    struct Case { const char* name; const char* value; int expected; bool warns; };
    const Case cases[] = {
        {"unset gives the default", nullptr, kRControlDefaultKey, false},
        {"plain hexadecimal", "2000", 0x2000, false},
        {"0x prefix", "0x10", 0x10, false},
        {"0X prefix, mixed case", "0X1fA", 0x1FA, false},
        {"all 32 bits", "FFFFFFFF", -1, false},
        {"not hexadecimal", "garbage", 0, true},
        {"trailing junk keeps the digits", "12zz", 0x12, true},
        {"empty", "", 0, true},
        {"prefix without digits", "0x", 0, true},
        {"more than 32 bits", "123456789", 0, true},
    };
    // The text is read as hexadecimal with or without a prefix. FFFFFFFF fills all 32 bits and
    // comes out as the int -1; 12zz keeps 0x12 but warns; text without digits or with more than 32
    // bits gives key 0 and a warning.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) setenv("TRX_CTRL_SHMKEY", c.value, 1);
        else unsetenv("TRX_CTRL_SHMKEY");
        testing::internal::CaptureStderr();
        const int got = Shm_keyFromEnv("TRX_CTRL_SHMKEY", kRControlDefaultKey);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expected);
        if (c.warns) {
            EXPECT_NE(err.find("TRX_CTRL_SHMKEY"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    unsetenv("TRX_CTRL_SHMKEY");
    char name[32];
    // A segment is named by a slash and its key in decimal, so hexadecimal 2000 becomes /8192.
    Shm_segmentName(0x2000, name, sizeof name);
    EXPECT_STREQ(name, "/8192");
    Shm_segmentName(kRControlDefaultKey, name, sizeof name);
    EXPECT_STREQ(name, "/613938423");
}

TEST(RControlKey, OpenDefaultUsesTheSegmentOfTheVariable) {
    const int key = TestEnv_uniqueKey();
    char hex[16];
    // Written in hexadecimal because that is how the variable is read back.
    snprintf(hex, sizeof hex, "%X", (unsigned)key);
    setenv("TRX_CTRL_SHMKEY", hex, 1);
    ASSERT_EQ(RControl_openDefault(RControlEngine), 1);
    char name[32];
    Shm_segmentName(key, name, sizeof name);
    struct stat st;
    EXPECT_EQ(stat((std::string("/dev/shm") + name).c_str(), &st), 0);
    // Twenty slots of 376 bytes take 7520 of the ring's 7544 bytes; the file is 12 bytes longer
    // than the ring.
    EXPECT_EQ(st.st_size, 7544 + 12);
    ASSERT_EQ(postNamed("Runtime_reset"), 1);
    // The child connects by the number instead of the variable and finds the posted command, so
    // both routes lead to the same segment.
    EXPECT_EQ(runChild([key] {
                  RControlHeader* other = RControl_connect(key);
                  return other && other->pending == 1 ? 0 : 1;
              }),
              0);

    // Text that is no key gives key 0: a private ring nobody else reaches.
    RControl_close();
    EXPECT_NE(stat((std::string("/dev/shm") + name).c_str(), &st), 0) << "closed with its last holder";
    setenv("TRX_CTRL_SHMKEY", "not-a-key", 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(RControl_openDefault(), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Shm_findMapping(RControl_header())->key, 0);
    EXPECT_EQ(postNamed("Runtime_reset"), 1);
    unsetenv("TRX_CTRL_SHMKEY");
    RControl_close();
    EXPECT_EQ(RControl_header(), nullptr);
    EXPECT_EQ(postNamed("Runtime_reset"), 0);
}

// A careless program breaks a word of the shared ring. Its posts, and every
// other poster's, are refused until the engine resynchronises; then the
// ring works again for every process.
TEST_F(RControlTest, BrokenRingWordsAreResynchronised) {
    const std::string dir = TestEnv_scratchDir();
    // Any log already open is closed first, so that the repair messages land in this test's own
    // file, where they are counted.
    Log_close();
    ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
    // The writeIndex flag picks the word that is overwritten with value: the write index when
    // true, the pending count when false. The logged text must appear in the log.
    struct Case { const char* name; bool writeIndex; int value; const char* logged; };
    const Case cases[] = {
        {"negative pending", false, -3, "pending count -3"},
        {"pending above 19", false, 25, "pending count 25"},
        {"write index above 19", true, 25, "write index 25"},
        {"negative write index", true, -1, "write index -1"},
    };
    const int k = key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two valid commands wait before the word is broken. The repair gives them up: the last
        // drain of the round returns only "after".
        ASSERT_EQ(postNamed("x"), 1);
        ASSERT_EQ(postNamed("y"), 1);
        const int broken = runChild([k, &c] {
            if (RControl_open(k) != 1) return 1;
            RControlHeader* ring = RControl_header();
            if (c.writeIndex) ring->writeIndex = c.value;
            else ring->pending = c.value;
            return postNamed("refused") == 0 ? 0 : 2;
        });
        EXPECT_EQ(broken, 0) << "a poster does not build on a broken word";
        // The engine's check is what repairs the ring. It reports nothing pending, zeroes the
        // count and brings the two indexes together inside the slot range.
        EXPECT_EQ(RControl_checkPending(), 0);
        EXPECT_EQ(h->pending, 0);
        EXPECT_EQ(h->readIndex, h->writeIndex);
        EXPECT_GE(h->writeIndex, 0);
        EXPECT_LT(h->writeIndex, kRControlSlots);
        EXPECT_EQ(runChild([k] { return RControl_open(k) == 1 && postNamed("after") == 1 ? 0 : 1; }), 0);
        EXPECT_EQ(drain(), std::vector<std::string>{"after"});
    }
    // Closed before reading, so the file is complete. Four lines for four cases means one message
    // per repair and none from the refused posts.
    Log_close();
    const std::string log = TestEnv_readFile(dir + "/fout.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    for (const Case& c : cases) EXPECT_NE(log.find(c.logged), std::string::npos) << c.logged << "\n" << log;
}

TEST_F(RControlTest, PeekedSlotIsTerminatedAndABadReadIndexRestartsAtZero) {
    ASSERT_EQ(postNamed("first"), 1);
    RControlSlot* slot = RControl_slot(0);
    // Overwrites all 376 bytes, terminators included, so a plain strlen on a field would run on
    // into the next one.
    memset(slot, 'x', sizeof *slot);   // a slot written by a careless program
    h->readIndex = 77;
    const RControlSlot* peeked = RControl_peekSlot();
    EXPECT_EQ(peeked, slot);
    EXPECT_EQ(h->readIndex, 0);
    // Peeking puts a zero in the last byte of each text field, which leaves 51 characters of the
    // name and 99 of each text.
    EXPECT_EQ(strlen(peeked->name), 51u);
    EXPECT_EQ(strlen(peeked->s0), 99u);
    EXPECT_EQ(strlen(peeked->s1), 99u);
    EXPECT_EQ(strlen(peeked->s2), 99u);
    RControl_consumeSlot();
    EXPECT_EQ(h->readIndex, 1);
    EXPECT_EQ(h->pending, 0);
    RControl_consumeSlot();
    EXPECT_EQ(h->pending, 0) << "consuming an empty ring changes nothing";
    EXPECT_EQ(h->readIndex, 1);
}

// Two poster processes and the test as the engine: every command arrives
// exactly once, whole, and in each poster's order.
TEST_F(RControlTest, RacingPostersDeliverEveryCommandOnce) {
    constexpr int kPosters = 2;
    constexpr int kPerPoster = 3000;
    const int k = key;
    pid_t pids[kPosters];
    for (int p = 0; p < kPosters; p++) {
        // The posters connect as clients after the fixture has opened the ring as engine, so
        // neither of them can clear commands of the other.
        pids[p] = spawn([k, p] {
            if (RControl_open(k) != 1) return 1;
            // A time limit turns a ring that stays full into exit code 2 instead of a hang, which
            // also lets the parent's wait below come to an end.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            char name[32], text[32];
            for (int seq = 0; seq < kPerPoster; seq++) {
                snprintf(name, sizeof name, "poster%d", p);
                snprintf(text, sizeof text, "%d:%d", p, seq);
                // Every number is derived from the poster and the sequence, so a slot mixed from
                // two posts contradicts itself. Command 5 of poster 1 carries 5, -6, 1, then 5.0,
                // 1.0, -5.0 and the text 1:5. A refusal means the ring is full, so the poster
                // yields and tries again.
                while (!RControl_post(name, seq, ~seq, p, (float)seq, (float)p, -(float)seq, text,
                                      nullptr, nullptr)) {
                    if (std::chrono::steady_clock::now() > deadline) return 2;
                    sched_yield();
                }
            }
            return 0;
        });
    }
    std::vector<int> next(kPosters, 0);
    int received = 0, torn = 0, outOfOrder = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received < kPosters * kPerPoster && std::chrono::steady_clock::now() < deadline) {
        if (RControl_checkPending() == 0) {
            sched_yield();
            continue;
        }
        const RControlSlot* s = RControl_peekSlot();
        const int p = s->i2;
        char name[32], text[32];
        snprintf(name, sizeof name, "poster%d", p);
        snprintf(text, sizeof text, "%d:%d", p, s->i0);
        // The range test on p comes first, and only a whole command reaches next[p] below, so a
        // damaged number is never used as an index.
        const bool whole = p >= 0 && p < kPosters && strcmp(s->name, name) == 0 &&
                           s->i1 == ~s->i0 && s->f0 == (float)s->i0 && s->f1 == (float)p &&
                           s->f2 == -(float)s->i0 && strcmp(s->s0, text) == 0;
        if (!whole) {
            torn++;
        } else {
            if (s->i0 != next[p]) outOfOrder++;
            // Counting resumes behind the command just seen, so one lost command is reported once
            // and not again for every command after it.
            next[p] = s->i0 + 1;
        }
        received++;
        // Consumed last, because s points into the shared slot and a poster may refill it from
        // here on.
        RControl_consumeSlot();
    }
    for (int p = 0; p < kPosters; p++) EXPECT_EQ(waitChild(pids[p]), 0) << "poster " << p;
    EXPECT_EQ(received, kPosters * kPerPoster);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(outOfOrder, 0) << "each poster's commands arrive once each, in order";
    // Together with the order check this proves that the last command of each poster, number 2999,
    // arrived.
    for (int p = 0; p < kPosters; p++) EXPECT_EQ(next[p], kPerPoster);
    EXPECT_EQ(RControl_checkPending(), 0);
}
