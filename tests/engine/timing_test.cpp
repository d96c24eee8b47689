// timing_test.cpp -- the frame clock on a fake counter and a fake sleep.
#include "runtime.h"

#include "plat.h"
#include "wiper.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

static int64_t s_now;                 // fake counter, nanoseconds
static std::vector<int> s_sleeps;     // every slice of sleep asked for, ms
static int64_t fakeCounter() { return s_now; }
static int64_t fakeFrequency() { return 1000000000LL; }
static int64_t noFrequency() { return 0; }
static void fakeSleep(int ms) { s_sleeps.push_back(ms); s_now += (int64_t)ms * 1000000LL; }

// A frame's sleep comes in slices; what counts is their sum and that none
// is long enough to keep a stop waiting.
static int sleptMs() {
    int total = 0;
    for (int ms : s_sleeps) {
        EXPECT_LE(ms, 20) << "a slice longer than a stop may wait";
        total += ms;
    }
    return total;
}

class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_now = 1000000000LL;
        s_sleeps.clear();
        g_platClock = PlatClock{fakeCounter, fakeFrequency, fakeSleep};
        Runtime_initTiming();
        Wiper_setIncrement(1.0f);
    }
    void TearDown() override { Plat_useRealClock(); }
    // One pass of the loop that takes `ms` of work.
    void pass(double ms) {
        Runtime_beginFrame();
        s_now += (int64_t)(ms * 1e6);
        Runtime_measureFrame();
        Runtime_paceFrame();
    }
};

TEST_F(TimingTest, TenMillisecondPassesAtThirtyHertzSleepEveryOtherPass) {
    pass(10);
    EXPECT_NEAR(g_runtime.sleepBudget, 0.023333, 1e-5);
    EXPECT_TRUE(s_sleeps.empty());
    pass(10);
    EXPECT_EQ(sleptMs(), 46);                        // cut, not rounded
    EXPECT_DOUBLE_EQ(g_runtime.sleepBudget, 0.0);
    // Simulated time adds the planned sleep, not the measured one.
    EXPECT_NEAR(g_runtime.simTime, 0.020 + 0.046667, 1e-5);
    EXPECT_EQ(g_runtime.cycles, 2);
}

TEST_F(TimingTest, OverrunsNeverSleepAndSpeedTheBeamUp) {
    for (int i = 0; i < 5; i++) pass(50);
    EXPECT_TRUE(s_sleeps.empty());
    EXPECT_NEAR(g_runtime.effectivePeriod, 0.050, 1e-9);
    EXPECT_EQ((int)(1.0 / g_runtime.effectivePeriod), 20);
    EXPECT_NEAR(Wiper_rate(), 1.5, 1e-6);
    EXPECT_LT(g_runtime.sleepBudget, 0.0);           // the debt is kept, not clamped
}

struct FrequencyCase { const char* name; float hz; double period; };
static const FrequencyCase kFrequencies[] = {
    {"thirty hertz", 30.0f, 1.0 / 30.0},
    {"zero means one hertz", 0.0f, 1.0},
    {"negative means one hertz", -5.0f, 1.0},
    {"NaN means one hertz", NAN, 1.0},
    {"infinity means one hertz", INFINITY, 1.0},
};

TEST_F(TimingTest, FrequencyGivesAPositivePeriod) {
    for (const FrequencyCase& c : kFrequencies) {
        SCOPED_TRACE(c.name);
        g_runtime.sleepBudget = 0.5;
        Runtime_setFrequency(c.hz);
        EXPECT_NEAR(g_runtime.wantedPeriod, c.period, 1e-9);
        EXPECT_DOUBLE_EQ(g_runtime.effectivePeriod, g_runtime.wantedPeriod);
        EXPECT_DOUBLE_EQ(g_runtime.sleepBudget, 0.0);
    }
}

TEST_F(TimingTest, AsynchronousNeverSleepsAndStepsAFixedAngle) {
    Runtime_setAsynchronous();
    for (int i = 0; i < 10; i++) pass(5);
    EXPECT_TRUE(s_sleeps.empty());
    EXPECT_NEAR(g_runtime.effectivePeriod, 0.005, 1e-9);
    EXPECT_NEAR(Wiper_rate(), 1.0, 1e-9);
    // The slack still gathers; back in real time one sleep is at most two periods.
    EXPECT_GT(g_runtime.sleepBudget, 0.2);
    Runtime_setRealTime();
    pass(5);
    EXPECT_EQ(sleptMs(), 66);
    EXPECT_DOUBLE_EQ(g_runtime.sleepBudget, 0.0);
}

#include "log.h"
#include "test_env.h"

#include <climits>
#include <cstdlib>

// The message opens the log itself when nobody has yet.
TEST_F(TimingTest, WithoutACounterEveryPassCountsAsOnePeriod) {
    const std::string dir = TestEnv_scratchDir();
    setenv("TERUX_DIR", dir.c_str(), 1);
    Log_close();
    g_platClock.frequency = noFrequency;
    Runtime_initTiming();
    Log_close();
    EXPECT_EQ(TestEnv_readFile(dir + "/fout.txt"), "Cannot find High Performance Frequency on _this CPU!\n");
    EXPECT_EQ(g_runtime.counterFrequency, 0);
    pass(10);
    EXPECT_NEAR(g_runtime.measuredPeriod, 1.0 / 30.0, 1e-12);
    EXPECT_NEAR(g_runtime.sleepBudget, 0.0, 1e-12);
}

#include "rcontrol.h"

// Clears the running word once 100 ms have been slept, as the panel does
// to stop an engine.
static void sleepThenStop(int ms) {
    fakeSleep(ms);
    int total = 0;
    for (int slice : s_sleeps) total += slice;
    if (total >= 100) RControl_setEngineRunning(0);
}

// Two periods of a very low frequency are more milliseconds than an int
// holds: the sleep saturates instead of wrapping to a negative wait, and a
// stop request still ends it within a slice.
TEST_F(TimingTest, SleepOfAVeryLowFrequencySaturatesAndAStopEndsIt) {
    ASSERT_EQ(RControl_usePrivateRing(), 1);
    RControl_setEngineRunning(1);
    g_platClock.sleepMs = sleepThenStop;
    Runtime_setFrequency(1e-7f);
    pass(0);
    pass(0);
    EXPECT_EQ(sleptMs(), 100) << "the sleep began (no negative wait) and ended at the stop";
    EXPECT_NEAR(g_runtime.simTime, 2.0 / 1e-7f, 1e3) << "simulated time takes the planned sleep";
    RControl_setEngineRunning(1);
}

#include "dbank.h"
#include "records.h"

// A client drives the beam through the bank header: the engine follows its
// angle every pass, counts a turn when told, and never sleeps.
TEST_F(TimingTest, ExternalSweepFollowsTheBankAndNeverSleeps) {
    ASSERT_EQ(DBank_open(TestEnv_uniqueKey()), 1);
    DBankHeader* bank = DBank_header();
    ASSERT_NE(bank, nullptr);
    bank->externalSweep = 1;
    bank->externalSweepAngle = 0.75f;
    const int turns = Wiper_turnCount();
    for (int i = 0; i < 6; i++) pass(2);
    EXPECT_TRUE(s_sleeps.empty());
    EXPECT_NEAR(Wiper_getAngle() - Wiper_beamOffset(), 0.75f, 1e-6);
    EXPECT_NEAR(g_runtime.effectivePeriod, 0.002, 1e-9);
    bank->turnDone = 1;
    pass(2);
    EXPECT_EQ(bank->turnDone, 0);
    EXPECT_EQ(Wiper_turnCount(), turns + 1);
    bank->externalSweep = 0;
}
