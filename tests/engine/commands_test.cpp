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

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestEnv_scratchDir();
        setenv("TERUX_DIR", dir.c_str(), 1);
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
    int last = -1;
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(rows[i].name);
        const CommandListEntry* e = CommandList_find(rows[i].name);
        ASSERT_NE(e, nullptr) << "a dispatcher row must be a known command";
        const int at = (int)(e - CommandList_entries(nullptr));
        EXPECT_GT(at, last) << "rows must keep the compare order";
        last = at;
    }
}

TEST_F(CommandsTest, UnknownAndWrongCaseNamesAreLoggedAndConsumed) {
    ASSERT_EQ(RControl_post("Runtime_SETDECAY", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(RControl_post("noSuchCommand", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr), 1);
    RControl_process();
    EXPECT_EQ(RControl_checkPending(), 0);
    const std::string text = log();
    EXPECT_NE(text.find("RControl_process(Runtime_SETDECAY) not recognized!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RControl_process(noSuchCommand) not recognized!\n"), std::string::npos);
}

TEST_F(CommandsTest, CommandsRunInOrderAndEndSettingsComesLast) {
    RControl_setSettingsDone(1);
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
    ASSERT_EQ(RControl_post("Runtime_setContrast", 0, 0, 0, NAN, 0, 0, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(RControl_post("Runtime_setBaseColor", 0, 0, 0, 1, INFINITY, 1, nullptr, nullptr, nullptr), 1);
    const float before = g_runtime.baseColor[1];
    RControl_process();
    EXPECT_FLOAT_EQ(g_runtime.contrast, 0.5f);
    EXPECT_FLOAT_EQ(g_runtime.baseColor[1], before);
}

TEST_F(CommandsTest, FieldsOutsideTheShapeAreNotSeen) {
    // Runtime_setDecay reads i0 only: a stray f0 must not matter, and the
    // value comes from i0 even when f0 holds something else.
    ASSERT_EQ(RControl_post("Runtime_setDecay", 0, 5, 5, 1.0f, 1.0f, 1.0f, "x", nullptr, nullptr), 1);
    RControl_process();
    EXPECT_EQ(g_runtime.decayOn, 0);
}

TEST_F(CommandsTest, DatagramCommandRunsAtOnceEvenOnAFullRing) {
    for (int i = 0; i < 19; i++) ASSERT_EQ(send_Runtime_showInfos(0), 1);
    RControlSlot slot;
    memset(&slot, 0, sizeof slot);
    strcpy(slot.name, "Runtime_showInfos");
    slot.i0 = 1;
    RControl_postDatagram(&slot);
    EXPECT_EQ(g_runtime.showInfos, 1);
    EXPECT_EQ(RControl_checkPending(), 0);
}
