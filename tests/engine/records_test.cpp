// records_test.cpp -- the DBank connect routine that every bank user links:
// the first connector's layout, the publishing fields, refused segments and
// the key from the environment.

#include <gtest/gtest.h>

#include "records.h"
#include "shm.h"
#include "test_env.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A forked feeder is the first to lay the bank out; the parent only holds
// the zeroed segment. An engine that connects afterwards overwrites the
// sector and range and keeps the rest.
TEST(DBankConnect, FirstConnectorLaysOutAndLaterOnesOnlyPublish) {
    const int key = TestEnv_uniqueKey();
    // The parent's mapping keeps the segment alive after the feeder exits, so its contents can
    // still be examined.
    DBankHeader* held = static_cast<DBankHeader*>(Shm_attachOrCreate(kDBankSize, key));
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->signature, 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports by exit code and leaves with _exit; a gtest assertion failing here would
    // be recorded only in the child's copy of the test program.
    if (pid == 0) {
        DBankHeader* bank = DBank_connect(key);
        if (!bank) _exit(2);
        bank->echoCount = 3;
        bank->echoesReady = 1;
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The signature goes from 0 to its fixed value when the bank is laid out. With no publishing
    // fields given, the sector is half a turn, from -pi/2 to pi/2, and the range 300000.
    EXPECT_EQ(held->signature, kDBankSignature);
    EXPECT_EQ(held->showXEchos, 1);
    EXPECT_FLOAT_EQ(held->resolution, 100.0f);
    EXPECT_FLOAT_EQ(held->sectorStart, -1.5707964f);
    EXPECT_FLOAT_EQ(held->sectorEnd, 1.5707964f);
    EXPECT_EQ(held->range, 300000);
    EXPECT_EQ(held->externalSweep, 0);

    // The three values a connector publishes: sector start, sector end and range. They are written
    // on each successful connect, even when the bank is already laid out.
    const DBankPublish engine = {-3.0f, 3.0f, 200000};
    DBankHeader* bank = DBank_connectWith(key, engine);
    ASSERT_NE(bank, nullptr);
    EXPECT_FLOAT_EQ(bank->sectorStart, -3.0f);
    EXPECT_FLOAT_EQ(bank->sectorEnd, 3.0f);
    EXPECT_EQ(bank->range, 200000);
    // The counts written by the feeder survive, so an engine can join while echoes are waiting.
    EXPECT_EQ(bank->echoCount, 3) << "a connect never resets counts";
    EXPECT_EQ(bank->echoesReady, 1);
    Shm_detach(bank);
    Shm_detach(held);
}

// A segment is accepted only with the exact size and a first word that is 0 or the bank signature.
// The last case has the right signature and is still refused for its size.
TEST(DBankConnect, ForeignSegmentsAreRefusedUntouched) {
    struct Case { const char* name; int size; int32_t firstWord; };
    const Case cases[] = {
        {"another signature",      kDBankSize, 12345},
        {"a smaller segment",      100,        0},
        {"a larger segment",       300000,     0},
        {"larger and laid out",    300000,     kDBankSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int key = TestEnv_uniqueKey();
        char* held = static_cast<char*>(Shm_attachOrCreate(c.size, key));
        ASSERT_NE(held, nullptr);
        memcpy(held, &c.firstWord, sizeof c.firstWord);
        // A copy of the whole segment, so that a single byte written before the refusal would be
        // noticed.
        const std::vector<char> before(held, held + c.size);

        // One capture covers both connects, which is why the message is expected twice.
        testing::internal::CaptureStdout();
        DBankHeader* feeder = DBank_connect(key);
        const DBankPublish engine = {-3.0f, 3.0f, 200000};
        DBankHeader* eng = DBank_connectWith(key, engine);
        const std::string out = testing::internal::GetCapturedStdout();

        EXPECT_EQ(feeder, nullptr);
        EXPECT_EQ(eng, nullptr);
        EXPECT_EQ(out, "Error: MAX_EXTERNAL_... differs! Cannot connect to shared-mem!\n"
                       "Error: MAX_EXTERNAL_... differs! Cannot connect to shared-mem!\n");
        EXPECT_TRUE(memcmp(held, before.data(), before.size()) == 0) << "nothing is written";
        Shm_detach(held);
    }
}

// With the process's mapping table full, neither attach nor create works.
TEST(DBankConnect, NoSegmentGivesTheConnectWarning) {
    std::vector<void*> fill;
    // The loop is bounded by the table size. Mappings already held use up some of the entries, so
    // the later attaches may return null and are left out of the list.
    for (int i = 0; i < kShmMaxMappings; i++) {
        void* p = Shm_attach(16, ShmReadWrite, 0);
        if (p) fill.push_back(p);
    }
    testing::internal::CaptureStdout();
    DBankHeader* bank = DBank_connect(TestEnv_uniqueKey());
    const std::string out = testing::internal::GetCapturedStdout();
    // Released before the checks, so that the tests which follow have room in the table again.
    for (void* p : fill) Shm_detach(p);
    EXPECT_EQ(bank, nullptr);
    EXPECT_EQ(out, "Warning: Engine cannot connect to shared memory!\n");
}

// Key 0 never leads to a shared segment: two connects in one process give two separate banks, each
// laid out on its own.
TEST(DBankConnect, PrivateBankForKeyZero) {
    DBankHeader* a = DBank_connect(0);
    DBankHeader* b = DBank_connect(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->signature, kDBankSignature);
    Shm_detach(a);
    Shm_detach(b);
}

TEST(DBankConnect, KeyFromEnvironment) {
    // The text is read as a hexadecimal number with optional blanks, sign and 0x, and the low 32
    // bits become the key. Thus -1 wraps to FFFFFFFF, which is the int -1, and -0x10 gives -16.
    // More than 32 bits gives key 0 instead of a cut number.
    struct Case { const char* name; const char* text; int key; };
    const Case cases[] = {
        {"unset gives the default",   nullptr,       0x1000A0A0},
        {"plain hexadecimal",         "1000A0A0",    0x1000A0A0},
        {"with 0x",                   "0x1000A0A0",  0x1000A0A0},
        {"2000 is hexadecimal",       "2000",        0x2000},
        {"no digits gives key 0",     "zz",          0},
        {"full 32 bits as int32",     "FFFFFFFF",    -1},
        {"leading blanks are skipped", "  1000A0A0",  0x1000A0A0},
        {"a plus sign",               "+0x1000A0A0", 0x1000A0A0},
        {"a minus negates mod 2^32",  "-1",          -1},
        {"blank, minus and 0x",       " -0x10",      -16},
        {"reading stops at a non-digit", "1000A0A0 ", 0x1000A0A0},
        {"more than 32 bits is no key", "123456789", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) setenv("TRX_BANK_SHMKEY", c.text, 1);
        else unsetenv("TRX_BANK_SHMKEY");
        EXPECT_EQ(DBank_keyFromEnv(), c.key);
    }
    // Cleared so that the last case does not decide the key for later tests.
    unsetenv("TRX_BANK_SHMKEY");
}
