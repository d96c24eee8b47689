// log_test.cpp -- the engine log: escaping of outside bytes and the counting
// of repeated lines, on a fake clock.
#include "log.h"

#include "plat.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>

static int64_t s_nowNs;
static int64_t fakeCounter() { return s_nowNs; }
static int64_t fakeFrequency() { return 1000000000LL; }
static void noSleep(int) {}

class LogTest : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        s_nowNs = 0;
        g_platClock = PlatClock{fakeCounter, fakeFrequency, noSleep};
        Log_close();
        path = TestEnv_scratchDir() + "/fout.txt";
        ASSERT_TRUE(Log_open(path.c_str()));
    }
    void TearDown() override {
        Log_close();
        Plat_useRealClock();
    }
    std::string closed() {
        Log_close();
        return TestEnv_readFile(path);
    }
};

struct EscapeCase { const char* name; const char* arg; const char* logged; };
static const EscapeCase kEscapes[] = {
    {"plain text stays",             "Radar_setScale",     "RControl_process(Radar_setScale) not recognized!\n"},
    {"a newline cannot forge a line", "x\nDBank_init: ok",  "RControl_process(x\\x0ADBank_init: ok) not recognized!\n"},
    {"terminal controls",            "\x1b[2J\r\t",        "RControl_process(\\x1B[2J\\x0D\\x09) not recognized!\n"},
    {"bytes above ASCII",            "\xc3\xa9\xff",       "RControl_process(\\xC3\\xA9\\xFF) not recognized!\n"},
};

TEST_F(LogTest, BytesOutsidePrintableAsciiAreWrittenEscaped) {
    std::string expected;
    for (const EscapeCase& c : kEscapes) {
        Log_printf("RControl_process(%s) not recognized!\n", c.arg);
        expected += c.logged;
    }
    EXPECT_EQ(closed(), expected);
}

// A flood of one line costs one line and a count every five seconds; a
// different line from the same place is written at once, after the count.
TEST_F(LogTest, ALineRepeatedFromOnePlaceIsWrittenOnceAndCounted) {
    for (int i = 0; i < 100; i++) Log_printf("bad record %d\n", 7);
    s_nowNs = 6000000000LL;
    Log_tick();
    for (int i = 0; i < 30; i++) Log_printf("bad record %d\n", 7);
    Log_printf("bad record %d\n", 8);
    for (int i = 0; i < 3; i++) Log_printf("other place\n");
    EXPECT_EQ(closed(),
              "bad record 7\n"
              "bad record 7 ... repeated 99 times\n"
              "bad record 7 ... repeated 30 times\n"
              "bad record 8\n"
              "other place\n"
              "other place ... repeated 2 times\n");
}

// Lines of two places that take turns are each counted in their own place.
TEST_F(LogTest, PlacesTakingTurnsAreCountedApart) {
    for (int i = 0; i < 4; i++) {
        Log_printf("first %s\n", "a");
        Log_printf("second %s\n", "b");
    }
    const std::string log = closed();
    EXPECT_EQ(log.rfind("first a\nsecond b\n", 0), 0u) << log;
    EXPECT_NE(log.find("first a ... repeated 3 times\n"), std::string::npos) << log;
    EXPECT_NE(log.find("second b ... repeated 3 times\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
}
