// commands_test.cpp -- the dispatcher: compare order, shapes, unknown names,
// non-finite arguments and the settings-done handshake, on a ring of the
// test's own.
#include "commands.h"

#include "commands_list.h"
#include "log.h"
#include "rcontrol.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Posts commands by name or through the typed senders, lets RControl_process (or
// RControl_postDatagram) run them, and checks the engine state and the log they leave. Each test
// opens its own ring under a unique key and its own log in a scratch directory, so pending
// commands and "not recognized" lines are its own. g_runtime, g_radarView and the scope modules
// are process-wide, however, so a test sets or reads the starting values it depends on. The table
// checks at the top compare the dispatcher's rows with the command list without posting anything.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestEnv_scratchDir();
        setenv("TERUX_DIR", dir.c_str(), 1);
        // A log still open from before is closed first, so the lines of this test go to its own
        // directory, where log() reads them.
        Log_close();
        ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
        ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
        Runtime_initTiming();
    }
    void TearDown() override { Log_close(); }
    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }
    std::string dir;
};

TEST_F(CommandsTest, RowsFollowTheCommandListOrder) {
    int count = 0;
    const DispatchRow* rows = Commands_rows(&count);
    ASSERT_GT(count, 0);
    // Starting at -1 lets a row at index 0 pass.
    int last = -1;
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(rows[i].name);
        const CommandListEntry* e = CommandList_find(rows[i].name);
        ASSERT_NE(e, nullptr) << "a dispatcher row must be a known command";
        // Both pointers lie in the same array, so the difference is the command's index in the
        // list. The comparison below is strict, so a row that appears twice fails as well as one
        // out of order.
        const int at = (int)(e - CommandList_entries(nullptr));
        EXPECT_GT(at, last) << "rows must keep the compare order";
        last = at;
    }
}

// With every module built, each command of the table has its row: the
// dispatcher's table and commands.def name the same 90 commands.
TEST_F(CommandsTest, EveryCommandOfTheTableHasARow) {
    int rows = 0;
    Commands_rows(&rows);
    // Equal counts prove completeness together with the order test: its rows are known commands at
    // strictly rising indexes, hence distinct, so 90 of them cover the list.
    EXPECT_EQ(rows, CommandList_count());
    EXPECT_EQ(CommandList_count(), 90);
}

TEST_F(CommandsTest, UnknownAndWrongCaseNamesAreLoggedAndConsumed) {
    ASSERT_EQ(RControl_post("Runtime_SETDECAY", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(RControl_post("noSuchCommand", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr), 1);
    RControl_process();
    // Nothing may stay pending: a name without a row must leave the ring like a command that ran.
    EXPECT_EQ(RControl_checkPending(), 0);
    const std::string text = log();
    EXPECT_NE(text.find("RControl_process(Runtime_SETDECAY) not recognized!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RControl_process(noSuchCommand) not recognized!\n"), std::string::npos);
}

TEST_F(CommandsTest, CommandsRunInOrderAndEndSettingsComesLast) {
    // Raised beforehand, so that the 0 seen after the posts can come from the posts alone.
    RControl_setSettingsDone(1);
    // With the two sends below, 19 commands wait at the same time. The last contrast is 0.1 * 16 =
    // 1.6, so any other final value would betray a changed order.
    for (int i = 0; i < 17; i++) ASSERT_EQ(send_Runtime_setContrast(0.1f * (float)i), 1);
    ASSERT_EQ(send_Runtime_setDecay(0), 1);
    ASSERT_EQ(send_endSettings(), 1);
    EXPECT_EQ(RControl_header()->settingsDone, 0);
    RControl_process();
    EXPECT_FLOAT_EQ(g_runtime.contrast, 1.6f);
    EXPECT_EQ(g_runtime.decayOn, 0);
    EXPECT_EQ(RControl_header()->settingsDone, 1);
}

TEST_F(CommandsTest, NonFiniteArgumentsAreIgnored) {
    Runtime_setContrast(0.5f);
    // The post itself is accepted and returns 1; the value is refused when the command is
    // processed.
    ASSERT_EQ(RControl_post("Runtime_setContrast", 0, 0, 0, NAN, 0, 0, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(RControl_post("Runtime_setBaseColor", 0, 0, 0, 1, INFINITY, 1, nullptr, nullptr, nullptr), 1);
    // Read before processing, because the base colour is whatever ran earlier in this process left
    // there. The infinity sits in f1, the green component.
    const float before = g_runtime.baseColor[1];
    RControl_process();
    EXPECT_FLOAT_EQ(g_runtime.contrast, 0.5f);
    EXPECT_FLOAT_EQ(g_runtime.baseColor[1], before);
}

TEST_F(CommandsTest, FieldsOutsideTheShapeAreNotSeen) {
    // Runtime_setDecay reads i0 only: a stray f0 must not matter, and the
    // value comes from i0 even when f0 holds something else.
    ASSERT_EQ(RControl_post("Runtime_setDecay", 0, 5, 5, 1.0f, 1.0f, 1.0f, "x", nullptr, nullptr), 1);
    // A row that took i1, i2 or f0 instead of i0 would set a non-zero value here.
    RControl_process();
    EXPECT_EQ(g_runtime.decayOn, 0);
}

TEST_F(CommandsTest, DatagramCommandRunsAtOnceEvenOnAFullRing) {
    // The waiting commands carry 0 and the datagram carries 1. Ending with showInfos at 1 and
    // nothing pending means the waiting ones ran first; the other order would leave 0. No
    // RControl_process call is needed.
    for (int i = 0; i < 19; i++) ASSERT_EQ(send_Runtime_showInfos(0), 1);
    RControlSlot slot;
    memset(&slot, 0, sizeof slot);
    strcpy(slot.name, "Runtime_showInfos");
    slot.i0 = 1;
    RControl_postDatagram(&slot);
    EXPECT_EQ(g_runtime.showInfos, 1);
    EXPECT_EQ(RControl_checkPending(), 0);
}

// ---- Senders through the dispatcher
//
// Each case posts through a sender and reads the engine state its row sets,
// so a sender that fills other fields than its row reads shows as a wrong
// value. One command of every shape the dispatcher knows is among them.

#include "armode.h"
#include "bmode.h"
#include "grids.h"
#include "ppimode.h"
#include "radar.h"
#include "rings.h"
#include "wiper.h"

#include <functional>

// The read function returns double so that int, float and double settings fit one table. Its value
// is taken after the command has been processed.
struct RoundTripCase {
    const char* name;
    std::function<int()> send;
    std::function<double()> read;
    double expected;
};

TEST_F(CommandsTest, RuntimeSendersReachTheirSettings) {
    // Both start values differ from the 150 and 75 expected at the end of the table, so a scale
    // command that did nothing would show.
    g_radarView.range = 200.0f;
    g_radarView.scale = 300.0f;
    ARing_set(1);   // the rotation offset moves only with the off-centre ring on
    // The rows depend on their order: the noise is set before it is cleared, and a send that
    // merely returns 1 posts nothing but reads another field set by the command above it. The
    // rotation speed of 6 rpm is 36 degrees per second.
    const RoundTripCase cases[] = {
        {"echo draw mode", [] { return send_Runtime_setEchoDrawMode(3); },
         [] { return (double)g_runtime.echoDrawMode; }, 3},
        {"radar mode", [] { return send_Runtime_setRadarMode(4); },
         [] { return (double)g_runtime.radarMode; }, 4},
        {"asynchronous", [] { return send_Runtime_setAsynchronous(); },
         [] { return (double)g_runtime.realTime; }, 0},
        {"real time", [] { return send_Runtime_setRealTime(); },
         [] { return (double)g_runtime.realTime; }, 1},
        {"frequency", [] { return send_Runtime_setFrequency(20.0f); },
         [] { return g_runtime.wantedPeriod; }, 0.05},
        {"noise", [] { return send_Runtime_setNoise(12.5f); },
         [] { return (double)g_runtime.noise; }, 12.5},
        {"noise cleared", [] { return send_Runtime_clearNoise(); },
         [] { return (double)g_runtime.noise; }, 0},
        {"decay off", [] { return send_Runtime_setDecay(0); },
         [] { return (double)g_runtime.decayOn; }, 0},
        {"rotation speed, rpm to rad/s", [] { return send_Runtime_setRotationSpeed(6); },
         [] { return Wiper_baseRate(); }, (double)(float)(36.0 * M_PI / 180.0)},
        {"line smoothing", [] { return send_Runtime_smoothLines(0); },
         [] { return (double)g_runtime.smoothLines; }, 0},
        {"contrast", [] { return send_Runtime_setContrast(1.5f); },
         [] { return (double)g_runtime.contrast; }, 1.5},
        {"grid contrast", [] { return send_Runtime_setGridContrast(2.5f); },
         [] { return (double)g_runtime.gridContrast; }, 2.5},
        {"information line", [] { return send_Runtime_showInfos(1); },
         [] { return (double)g_runtime.showInfos; }, 1},
        {"rotation offset", [] { return send_Runtime_setRotationOffset(30.0f); },
         [] { return (double)g_runtime.rotationOffset; }, 30},
        {"base colour red", [] { return send_Runtime_setBaseColor(0.125f, 0.25f, 0.5f); },
         [] { return (double)g_runtime.baseColor[0]; }, 0.125},
        {"base colour green", [] { return 1; }, [] { return (double)g_runtime.baseColor[1]; }, 0.25},
        {"base colour blue", [] { return 1; }, [] { return (double)g_runtime.baseColor[2]; }, 0.5},
        {"scale: range first", [] { return send_Radar_setScale(150.0f, 75.0f); },
         [] { return (double)g_radarView.range; }, 150},
        {"scale: then the scale", [] { return 1; }, [] { return (double)g_radarView.scale; }, 75},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.send(), 1);
        RControl_process();
        // So tight a tolerance works because the float settings are compared with values a float
        // holds exactly, or, for the rotation speed, with a value rounded to float first.
        EXPECT_NEAR(c.read(), c.expected, 1e-9);
    }
    // The ring switch is global, so it is put back for the tests that follow.
    ARing_set(0);
}

// "Radar_setDecay" 30: the echoes of the PPI and the B-scope lose 0.03 per
// step, the rings and radial lines 0.02, and the A/R takes twice the value.
TEST_F(CommandsTest, RadarDecayReachesEverySweptLayer) {
    g_radarView = RadarView{};
    g_radarView.viewWidth = g_radarView.viewHeight = g_radarView.radius = 1000;
    g_radarView.zoom = 1.0f;
    g_radarView.range = 200.0f;
    g_radarView.scale = 300.0f;
    Wiper_configure(-3.1415927f, 3.1415927f, 1);
    Wiper_init();
    // 10 rpm is 60 degrees per second, about 1.047 rad/s.
    Wiper_setRate(10.0 * 6.0 * M_PI / 180.0);
    CGrid_init(40);
    CGrid_configure(20, 2);
    Radial_init(80);
    Radial_configure(30, 2);
    CGrid_build();
    Radial_build();

    ASSERT_EQ(send_Radar_setDecay(30.0f), 1);
    RControl_process();
    EXPECT_FLOAT_EQ(PPIMode_getDecay(), 0.03f);
    EXPECT_FLOAT_EQ(BMode_getDecay(), 0.03f);
    // The 60 in the formula is twice the 30 that was sent: (6000 - 5705) / 59 = 5.
    EXPECT_FLOAT_EQ(ARMode_getDecay(), (6000.0f - (95.0f * 60.0f + 5.0f)) / 59.0f);

    // One decay step is measured as a difference, so the ring's starting brightness does not
    // matter.
    const float ringBefore = CGrid_point(0, 1)->brightness;
    CGrid_decay();
    EXPECT_NEAR(ringBefore - CGrid_point(0, 1)->brightness, 0.02f, 1e-6) << "range rings";
    Radial_sweep(0.01f);
    ASSERT_EQ(Radial_line(0)->lit, 1);
    const float lineBefore = Radial_line(0)->brightness;
    Radial_decay();
    EXPECT_NEAR(lineBefore - Radial_line(0)->brightness, 0.02f, 1e-6) << "radial lines";
}
