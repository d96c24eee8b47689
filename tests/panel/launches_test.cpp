// launches_test.cpp -- "On/Off", the demonstrations, default.db and the
// menu's file items, with a fake launcher and a clock that only counts the
// waits; the engine's running word is the private ring's.
#include "terux_main.h"

#include "informdlgm.h"
#include "terux_splash.h"
#include "warningdlgm.h"
#include "panel_fixture.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The tests work the panel through its buttons and menu items, then read the outcome from three
// places: the programs noted in g_fake.launched, the words of the ring, and the commands that
// drain() takes out of it. The helpers here add the paths and the default.db of the install
// directory.
class Launches : public PanelFixture {
protected:
    std::string top(const char* name) { return installDir + "/" + name; }
    void writeDefaultDb(const std::string& content) {
        FILE* f = fopen((installDir + "/default.db").c_str(), "w");
        fputs(content.c_str(), f);
        fclose(f);
    }
    std::string defaultDb() { return TestEnv_readFile(installDir + "/default.db"); }
};

// ---- On/Off

TEST_F(Launches, OnOffStartsTheInstalledEngineAndStopsIt) {
    click("onoff");
    ASSERT_EQ(g_fake.launched, std::vector<std::string>{top("terux")});
    EXPECT_EQ(MainForm_demoRunning(), 1);
    // The whole wait of a plain start. No real time passes, so the sum can be compared exactly.
    EXPECT_EQ(g_fake.sleptMs, 300);
    // All five file fields are filled while the engine runs, so that the stop below shows which
    // ones it clears: the first three go, tf_navFile and tf_grFile keep their text.
    Forms_setText(control("tf_shoreFile"), "a.cst");
    Forms_setText(control("tf_arcinfFile"), "b.geo");
    Forms_setText(control("tf_dtedFile"), "c.elev");
    Forms_setText(control("tf_navFile"), "d.nav");
    Forms_setText(control("tf_grFile"), "e.txt");
    click("onoff");
    // The stop is made through the ring's running word alone; no command is posted for it, and the
    // second click launches nothing.
    EXPECT_EQ(ring->engineRunning, 0);
    EXPECT_EQ(MainForm_demoRunning(), 0);
    EXPECT_EQ(g_fake.launched.size(), 1u);
    for (const char* cleared : {"tf_shoreFile", "tf_arcinfFile", "tf_dtedFile"})
        EXPECT_EQ(control(cleared)->text, "") << cleared;
    EXPECT_EQ(control("tf_navFile")->text, "d.nav");
    EXPECT_EQ(control("tf_grFile")->text, "e.txt");
    EXPECT_TRUE(drain().empty()) << "starting and stopping posts nothing";
}

TEST_F(Launches, AnEngineStartedByHandIsAdopted) {
    // The word is 1 although the panel launched nothing. The first click therefore only takes the
    // engine over, the second stops it by setting the word to 0, and the third finds no engine and
    // launches one.
    ring->engineRunning = 1;
    click("onoff");
    EXPECT_TRUE(g_fake.launched.empty());
    EXPECT_EQ(MainForm_demoRunning(), 1);
    click("onoff");
    EXPECT_EQ(ring->engineRunning, 0);
    click("onoff");
    EXPECT_EQ(g_fake.launched.size(), 1u);
}

TEST_F(Launches, AFailedLaunchWarnsAndStartsNothing) {
    g_fake.failLaunches = true;
    click("onoff");
    EXPECT_EQ(MainForm_demoRunning(), 0);
    EXPECT_EQ(warnings(), 1);
    EXPECT_NE(warningText().find("Cannot start " + top("terux")), std::string::npos) << warningText();
}

// An engine closed from its own window leaves its running word at 1; the
// panel knows its own process has ended, so one click starts a new one.
TEST_F(Launches, OurEngineClosedByHandIsReplacedAtOnce) {
    click("onoff");
    // From here the fake reports the launched process as ended while the ring still says 1. The
    // assertion after it makes sure the two really disagree; otherwise the next click would prove
    // nothing.
    g_fake.endedPids.push_back(MainForm_enginePid());
    ASSERT_EQ(ring->engineRunning, 1);
    click("onoff");
    EXPECT_EQ(g_fake.launched.size(), 2u);
    EXPECT_EQ(MainForm_demoRunning(), 1);
}

TEST_F(Launches, StopWaitsForOurOwnEngineToEnd) {
    g_fake.enginesObeyStop = false;
    click("onoff");
    // Drops the 300 ms of the start, so that the figures below cover the stop only.
    g_fake.sleptMs = 0;
    click("onoff");   // the engine never ends: the panel gives up after 5 s
    // A stop waits 300 ms and then up to 5000 ms for the process to end, 5300 in all. The 40 ms
    // above that leave room for the last polling step to overshoot.
    EXPECT_GE(g_fake.sleptMs, 300 + 5000);
    EXPECT_LE(g_fake.sleptMs, 300 + 5000 + 40);
}

// ---- default.db

struct DbCase {
    const char* label;
    const char* content;   // null: no file
    const char* expected;  // null: the default engine
};

// Only the end of the first line is trimmed: "/opt/radar/terux" loses its blanks, tab and CR,
// while the blank inside "/opt/my radar/terux" stays. Order matters too: the empty file follows a
// row that set "/opt/a", so it also shows that the earlier path is dropped for the default.
const DbCase kDb[] = {
    {"no file", nullptr, nullptr},
    {"one token and a newline", "/opt/radar/terux\n", "/opt/radar/terux"},
    {"a path with a blank", "/opt/my radar/terux\n", "/opt/my radar/terux"},
    {"trailing blanks and CR LF", "/opt/radar/terux  \t\r\n", "/opt/radar/terux"},
    {"only the first line", "/opt/a\n/opt/b\n", "/opt/a"},
    {"an empty file", "", nullptr},
    {"blanks only", "   \n", nullptr},
};

TEST_F(Launches, DefaultDbIsReadAtEveryActivation) {
    for (const DbCase& c : kDb) {
        SCOPED_TRACE(c.label);
        // Without this the file of an earlier row would still be there for a row whose content is
        // null.
        remove((installDir + "/default.db").c_str());
        if (c.content) writeDefaultDb(c.content);
        MainForm_onActivate();
        EXPECT_EQ(MainForm_engineExePath(), c.expected ? c.expected : installDir + "\\terux.exe");
    }
    // A modal dialog closing activates the main form again.
    writeDefaultDb("/opt/other\n");
    // Nothing calls MainForm_onActivate here. The failed launch raises a warning dialog, and its
    // closing is what makes the panel read the new default.db.
    g_fake.failLaunches = true;
    click("onoff");
    EXPECT_EQ(MainForm_engineExePath(), "/opt/other");
}

TEST_F(Launches, ClosingTheMainWindowWritesDefaultDb) {
    MainForm_formClose();
    // With no engine chosen the default path is written out, in its backslash form. The same
    // default is launched as top("terux"), so the stored text and the started program differ.
    EXPECT_EQ(defaultDb(), installDir + "\\terux.exe\n");
}

TEST_F(Launches, SetRadarEngineIsKeptAtOnce) {
    g_fake.chooserAnswers = {"/opt/engines/sector_sample"};
    menu("MM_Default");
    EXPECT_EQ(defaultDb(), "/opt/engines/sector_sample\n");
    ASSERT_EQ(g_fake.chooserFolders.size(), 1u);
    EXPECT_EQ(g_fake.chooserFolders[0], installDir);
    // Leaving writes the file again and must write the chosen engine, not the default.
    menu("MM_Exit");
    EXPECT_EQ(defaultDb(), "/opt/engines/sector_sample\n");
    g_fake.chooserAnswers = {""};
    menu("MM_Default");
    EXPECT_EQ(MainForm_engineExePath(), "/opt/engines/sector_sample") << "cancel keeps the choice";
    click("onoff");
    EXPECT_EQ(g_fake.launched, std::vector<std::string>{"/opt/engines/sector_sample"});
}

TEST_F(Launches, ExitStopsAnyEngineAndLeaves) {
    // The panel has neither launched nor adopted this engine, yet leaving stops it. The OFF
    // buttons are stricter, see OffWithoutADemoDoesNothing.
    ring->engineRunning = 1;
    ring->clientPresent = 1;
    menu("MM_Exit");
    EXPECT_EQ(ring->engineRunning, 0);
    EXPECT_EQ(ring->clientPresent, 0);
    EXPECT_TRUE(Forms_quitRequested());
}

TEST_F(Launches, HelpDocumentsOpenThroughTheDesktop) {
    menu("MM_UserManual");
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(warningText(), "Cannot Find User-Manual!\nPlease, try to upload latest version");
    EXPECT_EQ(WarningDlg_form()->caption, "Not Installed");
    EXPECT_TRUE(g_fake.launched.empty());
    mkdir((installDir + "/Help").c_str(), 0755);
    // An empty file is enough: the panel looks for the manual's presence, not its content.
    FILE* f = fopen((installDir + "/Help/UserManual.chm").c_str(), "w");
    fclose(f);
    menu("MM_UserManual");
    menu("References1");
    // Set for this one click and removed at once, so that later tests in the process do not
    // inherit it.
    setenv("TERUX_WEB_HOST", "web.test", 1);
    menu("MM_website");
    unsetenv("TERUX_WEB_HOST");
    // The list holds program names without their arguments, so this checks that three documents
    // were opened, not which ones.
    EXPECT_EQ(g_fake.launched, (std::vector<std::string>{"xdg-open", "xdg-open", "xdg-open"}));
}

// ---- Demonstrations

TEST_F(Launches, DtedDemoStartsTheDemoEngineThenLoadsAndColours) {
    click("bt_demoDTED_ON");
    ASSERT_EQ(g_fake.launched, std::vector<std::string>{top("terux_demo")});
    const std::vector<Post> posts = drain();
    ASSERT_EQ(posts.size(), 2u);
    // The order counts: the elevation data is loaded before the colouring is switched on.
    EXPECT_EQ(posts[0].name, "DtedDb_load");
    EXPECT_EQ(posts[0].s0, installDir + "/Data/elev/vietnam.elev");
    EXPECT_EQ(posts[1].name, "Radar_colorize");
    EXPECT_EQ(posts[1].i0, 1);
    EXPECT_EQ(g_fake.sleptMs, 3000);
    EXPECT_EQ(MainForm_demoRunning(), 1);
}

TEST_F(Launches, ADemoStopsTheRunningOneFirst) {
    click("bt_demoDTED_ON");
    // Throws away the first demonstration's commands, so that the later drain() holds those of the
    // second only.
    drain();
    g_fake.endedPids.push_back(MainForm_enginePid());
    g_fake.sleptMs = 0;
    click("bt_demoCoast_ON");
    EXPECT_EQ(g_fake.launched.size(), 2u);
    EXPECT_EQ(g_fake.launchedAtMs[1], 300) << "asked the old engine to stop and waited";
    const std::vector<Post> posts = drain();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "CoastDb_load");
    EXPECT_EQ(posts[0].s0, installDir + "/Data/Coast/taiwan.cst");
    // 300 ms for stopping the old engine plus 1000 ms between the new launch and its load command.
    EXPECT_EQ(g_fake.sleptMs, 1300);
}

TEST_F(Launches, ADemoUsesAnEngineStartedByHand) {
    ring->engineRunning = 1;
    click("bt_demoAIF_ON");
    EXPECT_TRUE(g_fake.launched.empty());
    // The wait before the load is kept even though no engine had to be launched.
    EXPECT_EQ(g_fake.sleptMs, 2000);
    EXPECT_EQ(drainNames(), std::vector<std::string>{"ArcInfDb_load"});
    click("Button3");   // any "OFF" stops it
    EXPECT_EQ(ring->engineRunning, 0);
    EXPECT_EQ(MainForm_demoRunning(), 0);
}

// A slow engine: the load command waits until the engine says it runs.
TEST_F(Launches, TheLoadWaitsForASlowEngine) {
    g_fake.engineSaysRunning = false;
    g_fake.enginesObeyStop = false;
    // The engine reports itself only at 4500 ms of counted time, well past the 2000 ms this
    // demonstration otherwise waits. The load must come after that moment, and within 40 ms of it.
    g_fake.engineUpAtMs = 4500;
    click("bt_demoAIF_ON");
    EXPECT_GE(g_fake.sleptMs, 4500);
    EXPECT_LT(g_fake.sleptMs, 4500 + 40);
    EXPECT_EQ(drainNames(), std::vector<std::string>{"ArcInfDb_load"});
}

struct ClientDemoCase {
    const char* button;
    // In the order of launching: the scene's client first, its engine last.
    std::vector<const char*> programs;   // under the install directory
    long long sleptMs;
};

const ClientDemoCase kClientDemos[] = {
    {"bt_demoLX_ON", {"Samples/corvo/rawfeed", "Samples/corvo/corvo_demo"}, 1000},
    {"bt_harborDemo_ON", {"Samples/harbor/harbor", "terux_demo"}, 0},
    {"bt_demoBeamTrace_on", {"Samples/vostrel/vostrel", "Samples/vostrel/vostrel_demo"}, 1000},
};

TEST_F(Launches, SceneDemosStartTheirClientThenTheirEngine) {
    for (const char* dir : {"/Samples", "/Samples/corvo", "/Samples/harbor", "/Samples/vostrel"})
        mkdir((installDir + dir).c_str(), 0755);
    for (const ClientDemoCase& c : kClientDemos) {
        SCOPED_TRACE(c.button);
        g_fake.launched.clear();
        g_fake.sleptMs = 0;
        ring->engineRunning = 0;
        // Creating the form anew makes the panel forget the engine of the previous row; with the
        // word at 0 as well, each row starts from nothing.
        MainForm_create(installDir);
        click(c.button);
        ASSERT_EQ(g_fake.launched.size(), c.programs.size());
        for (size_t i = 0; i < c.programs.size(); i++) EXPECT_EQ(g_fake.launched[i], top(c.programs[i]));
        EXPECT_EQ(g_fake.sleptMs, c.sleptMs);
        EXPECT_TRUE(drain().empty());
        // With an engine running, only the client starts.
        g_fake.launched.clear();
        // This time the running word is left as the first start set it, so the new form finds an
        // engine it did not launch.
        MainForm_create(installDir);
        click(c.button);
        EXPECT_EQ(g_fake.launched.size(), 1u);
    }
}

TEST_F(Launches, OffWithoutADemoDoesNothing) {
    // An engine runs, but no demonstration was started and "On/Off" was not clicked, so the OFF
    // buttons must leave it alone and not even wait.
    ring->engineRunning = 1;
    for (const char* off : {"Button2", "bt_demoOFF", "sButton2", "bt_demoOFF2", "bt_demoOFF3", "Button3"}) click(off);
    EXPECT_EQ(ring->engineRunning, 1);
    EXPECT_EQ(g_fake.sleptMs, 0);
}

// ---- Dialogs

TEST_F(Launches, TheInformationLinkServesOneShowing) {
    InformDlg_setLink("https://example.test/page", "the page");
    InformDlg_showInform("Caption", "Text", 1);
    EXPECT_FALSE(InformDlg_hasLink()) << "closing forgets the link";
    // Shown again without a new setLink, the dialog must hide its label instead of offering the
    // old link.
    InformDlg_showInform("Caption", "Text", 1);
    EXPECT_FALSE(Forms_find(InformDlg_form(), "tf_lbl")->visible);
    InformDlg_setLink("https://example.test/page", "the page");
    // With 0 as the last argument the link outlives the call, so the label can be read and
    // clicked; with 1 it was already forgotten on return.
    InformDlg_showInform("Caption", "Text", 0);
    EXPECT_TRUE(Forms_find(InformDlg_form(), "tf_lbl")->visible);
    EXPECT_EQ(Forms_find(InformDlg_form(), "tf_lbl")->text, "the page");
    EXPECT_EQ(InformDlg_tf_lblClick(), 1);
    // Only the https link is followed. These four return 0, and the single xdg-open in the list at
    // the end shows that none of them reached the launcher.
    for (const char* unsafe : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:x", "ftp://h/f"}) {
        InformDlg_setLink(unsafe, "x");
        EXPECT_EQ(InformDlg_tf_lblClick(), 0) << unsafe;
    }
    EXPECT_EQ(g_fake.launched, std::vector<std::string>{"xdg-open"});
}

TEST_F(Launches, TheSplashGoesAtTheFirstIdleMoment) {
    Forms_show(SplashForm_form());
    EXPECT_EQ(Forms_find(SplashForm_form(), "lb_build")->text, "build 1");
    MainForm_appIdle();
    EXPECT_FALSE(SplashForm_exists());
    EXPECT_EQ(MainForm_form()->caption, "Terux 4.3.1 GUI - Hollowmere");
    // A different text is put in first, because setting the same caption twice could not be seen.
    Forms_setCaption(MainForm_form(), "x");
    MainForm_appIdle();
    EXPECT_EQ(MainForm_form()->caption, "x") << "the caption changes once";
}

}  // namespace
