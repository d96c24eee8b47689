// panel_engine_test.cpp -- the panel's handlers with real processes: "On/Off"
// starts the real terux from a temporary install folder and stops it, and a
// demonstration's load command arrives in the engine it started.
#include "terux_main.h"

#include "informdlgm.h"
#include "plat.h"
#include "plat_launch.h"
#include "rcontrol.h"
#include "terux_splash.h"
#include "test_env.h"
#include "warningdlgm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PanelEngine : public ::testing::Test {
protected:
    void SetUp() override {
        Plat_useRealClock();
        Plat_useRealLauncher();
        g_formsServices = {};
        // A blank in the folder name: programs start from an argument
        // list, so the path is never split.
        installDir = TestEnv_scratchDir() + "/my radar";
        ASSERT_EQ(mkdir(installDir.c_str(), 0755), 0);
        // The install tree as the panel expects it: the engine at its top.
        ASSERT_EQ(symlink(TestEnv_program("terux").c_str(), (installDir + "/terux").c_str()), 0);
        ASSERT_EQ(symlink(TestEnv_program("terux").c_str(), (installDir + "/terux_demo").c_str()), 0);
        ringKey = TestEnv_uniqueKey();
        setenv("TERUX_DIR", installDir.c_str(), 1);
        setenv("TRX_CTRL_SHMKEY", TestEnv_hexKey(ringKey).c_str(), 1);
        setenv("TRX_BANK_SHMKEY", TestEnv_hexKey(TestEnv_uniqueKey()).c_str(), 1);
        setenv("TERUX_PORT", std::to_string(TestEnv_uniquePort()).c_str(), 1);
        setenv("TERUX_WINSIZE", "200", 1);
        ASSERT_EQ(RControl_openDefault(RControlClient), 1);
        MainForm_create(installDir);
        WarningDlg_create("");
        InformDlg_create("");
        Forms_setMainForm(MainForm_form());
        Forms_show(MainForm_form());
    }
    void TearDown() override {
        // The panel reaps its own children: wait through it, never by pid.
        RControl_setEngineRunning(0);
        TestEnv_waitFor(ownEngineGone, nullptr, 10000);
        RControl_close();
        for (const char* v : {"TERUX_DIR", "TRX_CTRL_SHMKEY", "TRX_BANK_SHMKEY", "TERUX_PORT", "TERUX_WINSIZE"})
            unsetenv(v);
    }
    static bool engineUp(void*) { return RControl_engineRunning() == 1; }
    static bool ownEngineGone(void*) { return !Plat_processRunning(MainForm_enginePid()); }
    void click(const char* name) { Forms_click(MainForm_control(name)); }

    std::string installDir;
    int ringKey = 0;
};

TEST_F(PanelEngine, OnOffStartsTheRealEngineAndStopsIt) {
    click("onoff");
    ASSERT_EQ(WarningDlg_form()->showCount, 0) << Forms_find(WarningDlg_form(), "wn_text")->text;
    const int pid = MainForm_enginePid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(TestEnv_waitFor(engineUp, nullptr, 15000)) << TestEnv_readFile(installDir + "/fout.txt");
    EXPECT_EQ(MainForm_demoRunning(), 1);
    EXPECT_TRUE(Plat_processRunning(pid));
    click("onoff");
    EXPECT_EQ(MainForm_demoRunning(), 0);
    EXPECT_TRUE(TestEnv_waitFor(ownEngineGone, nullptr, 10000)) << "the engine ends when the panel stops it";
}

TEST_F(PanelEngine, TheCoastDemoLoadReachesTheEngineItStarted) {
    click("bt_demoCoast_ON");
    ASSERT_EQ(WarningDlg_form()->showCount, 0) << Forms_find(WarningDlg_form(), "wn_text")->text;
    ASSERT_GT(MainForm_enginePid(), 0);
    // The engine names the command in its log, whether it loads the file
    // (missing here) or does not know the layer yet.
    const std::string log = installDir + "/fout.txt";
    struct Ctx { std::string path; } ctx{log};
    auto logged = [](void* c) {
        const std::string text = TestEnv_readFile(((Ctx*)c)->path);
        return text.find("taiwan") != std::string::npos || text.find("CoastDb_load") != std::string::npos;
    };
    EXPECT_TRUE(TestEnv_waitFor(logged, &ctx, 10000)) << TestEnv_readFile(log);
    click("bt_demoOFF3");
    EXPECT_TRUE(TestEnv_waitFor(ownEngineGone, nullptr, 10000));
}

TEST_F(PanelEngine, AnEngineThatCannotStartIsReported) {
    unlink((installDir + "/terux").c_str());
    click("onoff");
    EXPECT_EQ(WarningDlg_form()->showCount, 1);
    EXPECT_NE(Forms_find(WarningDlg_form(), "wn_text")->text.find("Cannot start " + installDir + "/terux"),
              std::string::npos);
    EXPECT_EQ(MainForm_demoRunning(), 0);
    EXPECT_EQ(MainForm_enginePid(), 0);
}

}  // namespace
