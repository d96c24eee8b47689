/*
 * Runs the panel against a fake clock, launcher and file chooser that share g_fake, over a ring
 * with a key of its own. Time moves on just when the code under test sleeps. The ring's
 * engineRunning word ties the fakes together: fakeSleep and fakeSpawn can raise it, and
 * fakeRunning takes 0 as the sign that processes have ended. SetUp resets g_fake, so a test sets
 * its fields after that and then reads the outcome from its lists, the ring or the dialogs.
 */
#include "panel_fixture.h"

#include "informdlgm.h"
#include "plat.h"
#include "plat_launch.h"
#include "terux_main.h"
#include "terux_splash.h"
#include "test_env.h"
#include "warningdlgm.h"

#include <algorithm>
#include <cstdlib>

FakeMachine g_fake;

static void fakeSleep(int ms) {
    g_fake.sleptMs += ms;
    RControlHeader* ring = RControl_header();
    // With engineUpAtMs = 500 and sleeps of 200 ms, the third sleep brings the total to 600 and
    // sets the word.
    if (ring && g_fake.engineUpAtMs >= 0 && g_fake.sleptMs >= g_fake.engineUpAtMs) ring->engineRunning = 1;
}

static int fakeSpawn(const std::vector<std::string>& argv) {
    // A failed launch is not recorded, so launched holds successful starts alone.
    if (g_fake.failLaunches) return -1;
    g_fake.launched.push_back(argv.empty() ? "" : argv[0]);
    g_fake.launchedAtMs.push_back(g_fake.sleptMs);
    RControlHeader* ring = RControl_header();
    // For a name without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    const std::string base = argv[0].substr(argv[0].rfind('/') + 1);
    const bool engine = base == "terux" || base.find("_demo") != std::string::npos;
    if (ring && engine && g_fake.engineSaysRunning) ring->engineRunning = 1;
    return g_fake.nextPid++;
}

static bool fakeRunning(int pid) {
    RControlHeader* ring = RControl_header();
    // The word stands for every pid at once: while it is 0, even a process just started counts as
    // ended, unless enginesObeyStop is off.
    if (g_fake.enginesObeyStop && ring && ring->engineRunning == 0) return false;
    return std::find(g_fake.endedPids.begin(), g_fake.endedPids.end(), pid) == g_fake.endedPids.end();
}

static bool fakeChooser(const char*, const char* folder, const char* filter, std::string* path) {
    g_fake.chooserFolders.push_back(folder);
    g_fake.chooserFilters.push_back(filter);
    if (g_fake.chooserAnswers.empty()) return false;
    *path = g_fake.chooserAnswers.front();
    g_fake.chooserAnswers.erase(g_fake.chooserAnswers.begin());
    // An empty answer is used up like the others and then reports a cancel, as an empty list does.
    return !path->empty();
}

void PanelFixture::SetUp() {
    g_fake = FakeMachine{};
    g_platClock.sleepMs = fakeSleep;
    g_platLauncher = {fakeSpawn, fakeRunning};
    g_formsServices = {};
    g_formsServices.chooseFile = fakeChooser;
    installDir = TestEnv_scratchDir();
    setenv("TERUX_DIR", installDir.c_str(), 1);
    ringKey = TestEnv_uniqueKey();
    ASSERT_EQ(RControl_open(ringKey, RControlClient), 1);
    ring = RControl_header();
    MainForm_create(installDir);
    SplashForm_create("");
    WarningDlg_create("");
    InformDlg_create("");
    Forms_setMainForm(MainForm_form());
    Forms_show(MainForm_form());
}

void PanelFixture::TearDown() {
    RControl_close();
    Plat_useRealClock();
    Plat_useRealLauncher();
    g_formsServices = {};
    unsetenv("TERUX_DIR");
}

std::vector<Post> PanelFixture::drain() {
    std::vector<Post> posts;
    while (RControl_checkPending() > 0) {
        const RControlSlot* s = RControl_peekSlot();
        // The fields are copied out first, because s points at the slot that RControl_consumeSlot
        // gives up.
        posts.push_back(Post{s->name, s->i0, s->i1, s->f0, s->f1, s->f2, s->s0});
        RControl_consumeSlot();
    }
    return posts;
}

std::vector<std::string> PanelFixture::drainNames() {
    std::vector<std::string> names;
    for (const Post& p : drain()) names.push_back(p.name);
    return names;
}

FormControl* PanelFixture::control(const char* name) {
    FormControl* c = MainForm_control(name);
    // EXPECT lets the test run on, so a wrong name comes back as null; menu below uses ASSERT
    // because it goes on to dereference the item.
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void PanelFixture::menu(const char* name) {
    FormMenuItem* item = MainForm_menuItem(name);
    ASSERT_NE(item, nullptr) << name;
    item->onClick();
}

std::string PanelFixture::warningText() { return Forms_find(WarningDlg_form(), "wn_text")->text; }
int PanelFixture::warnings() { return WarningDlg_form()->showCount; }
std::string PanelFixture::informText() { return Forms_find(InformDlg_form(), "ms_text")->text; }
int PanelFixture::informs() { return InformDlg_form()->showCount; }
