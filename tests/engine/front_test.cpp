// front_test.cpp -- the engine program end to end: its window, the paced
// loop, commands from another process, and every way it ends.
#include "engine_process.h"

#include "rcontrol.h"
#include "shm.h"
#include "test_env.h"
#include "x_helpers.h"

#include <gtest/gtest.h>
#include <csignal>
#include <ctime>
#include <unistd.h>
#include <string>
#include <vector>

static void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

static XWindowInfo waitWindow(int pid) {
    for (int i = 0; i < 300; i++) {
        XWindowInfo w = XHelp_findWindow(pid);
        if (w.id) return w;
        napMs(20);
    }
    return XWindowInfo{0, 0, 0, ""};
}

TEST(Front, WindowHasTheSizeTitleAndClassAndStopsWhenTheRunningWordClears) {
    EngineProcess engine;
    engine.size = 320;
    ASSERT_TRUE(engine.start());
    XWindowInfo w = waitWindow(engine.pid);
    ASSERT_NE(w.id, 0u);
    EXPECT_EQ(w.width, 320);
    EXPECT_EQ(w.height, 320);
    EXPECT_EQ(w.title.rfind("Terux 4.3.1 - ", 0), 0u) << w.title;
    EXPECT_EQ(XHelp_windowClass(w.id), "Terux");
    EXPECT_EQ(engine.stop(), 0);
    // The engine never clears the word itself; the stop left it at 0.
    EXPECT_EQ(engine.ring->engineRunning, 0);
}

// Lit pixels of the bottom-left strip of the window, where the information
// line is drawn.
static int litInInfoStrip(unsigned long window, int size) {
    const std::vector<uint32_t> px = XHelp_grab(window, size, size);
    if (px.empty()) return -1;
    int lit = 0;
    for (int y = size - 16; y < size; y++)
        for (int x = 0; x < size / 2; x++) lit += (px[(size_t)y * size + x] & 0xFFFFFF) != 0;
    return lit;
}

struct InfoWait { unsigned long window; int size; bool shown; };
static bool infoLineIs(void* p) {
    InfoWait* w = static_cast<InfoWait*>(p);
    const int lit = litInInfoStrip(w->window, w->size);
    return w->shown ? lit > 20 : lit == 0;
}

// Commands posted by another process run: in radar mode 1 with no echoes
// the window is dark, and Runtime_showInfos draws the information line at
// its bottom left and takes it away again. An unknown name is logged.
TEST(Front, CommandsFromAnotherProcessRunAndUnknownNamesAreLogged) {
    EngineProcess engine;
    engine.ownDisplay = true;
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(XHelp_useDisplay(engine.server.name.c_str()));
    const XWindowInfo w = waitWindow(engine.pid);
    ASSERT_NE(w.id, 0u);
    ASSERT_TRUE(engine.post("Runtime_setRadarMode", 1));
    InfoWait wait{w.id, engine.size, false};
    EXPECT_TRUE(TestEnv_waitFor(infoLineIs, &wait, 10000)) << "mode 1 without echoes is dark";
    ASSERT_TRUE(engine.post("Runtime_showInfos", 1));
    wait.shown = true;
    EXPECT_TRUE(TestEnv_waitFor(infoLineIs, &wait, 10000)) << "no information line drawn";
    ASSERT_TRUE(engine.post("Runtime_showInfos", 0));
    wait.shown = false;
    EXPECT_TRUE(TestEnv_waitFor(infoLineIs, &wait, 10000)) << "the information line stayed";

    ASSERT_TRUE(engine.post("bogusCommand"));
    EXPECT_TRUE(engine.waitForLog("RControl_process(bogusCommand) not recognized!\n"));
    EXPECT_EQ(__atomic_load_n(&engine.ring->pending, __ATOMIC_ACQUIRE), 0);
    EXPECT_EQ(engine.stop(), 0);
    XHelp_useDisplay(nullptr);
}

struct EndCase { const char* name; bool (*send)(unsigned long); };

TEST(Front, EscapeAndCloseRequestEndThroughShutdown) {
    const EndCase cases[] = {{"Escape", XHelp_sendEscape}, {"close request", XHelp_sendClose}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        ASSERT_TRUE(engine.start());
        XWindowInfo w = waitWindow(engine.pid);
        ASSERT_NE(w.id, 0u);
        ASSERT_TRUE(c.send(w.id));
        EXPECT_EQ(engine.waitExit(10000), 0);
        // An end by the window leaves the running word at 1.
        EXPECT_EQ(engine.ring->engineRunning, 1);
    }
}

// Ctrl+C or a kill ends the engine like Escape: exit 0 through its
// shutdown, so the echo bank, which only the engine held, is gone.
TEST(Front, InterruptAndTerminateEndThroughShutdown) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        EngineProcess engine;
        ASSERT_TRUE(engine.start());
        ASSERT_NE(waitWindow(engine.pid).id, 0u);
        const std::string bank = "/dev/shm/" + std::to_string(engine.bankKey);
        auto exists = [](void* path) { return access(static_cast<std::string*>(path)->c_str(), F_OK) == 0; };
        std::string path = bank;
        ASSERT_TRUE(TestEnv_waitFor(exists, &path, 10000));
        ASSERT_EQ(kill(engine.pid, sig), 0);
        EXPECT_EQ(engine.waitExit(10000), 0);
        EXPECT_NE(access(bank.c_str(), F_OK), 0);
    }
}

TEST(Front, WithoutARingTheEngineDrawsOneFrameAndEnds) {
    // A segment of the ring's key that is too small for a ring: the engine
    // can neither attach nor create one.
    const int key = TestEnv_uniqueKey();
    void* blocker = Shm_attach(16, ShmCreate | ShmReadWrite, key);
    ASSERT_NE(blocker, nullptr);
    EngineProcess engine;
    engine.ringKey = key;
    engine.dir = TestEnv_scratchDir();
    std::vector<std::string> env = engine.clientEnv();
    env.push_back("TERUX_WINSIZE=200");
    pid_t pid = TestEnv_spawn(TestEnv_program("terux"), env, {}, engine.dir + "/console.txt");
    EXPECT_EQ(TestEnv_waitExit(pid, 15000), 0);
    EXPECT_NE(TestEnv_readFile(engine.dir + "/console.txt").find("Warning: RControl cannot connect to shared-memory!"),
              std::string::npos);
    Shm_detach(blocker);
}
