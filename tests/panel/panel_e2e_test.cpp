// panel_e2e_test.cpp -- the real terux_gui on an X server of its own,
// clicked with xdotool as an operator would: its four pages render, a
// slider drag and a radio click reach the ring, and the menu's version
// check opens its information dialog. A screenshot of each page is kept in
// the build folder's test_output/.
#include "http_server.h"
#include "rcontrol.h"
#include "test_env.h"
#include "x_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

struct Geometry {
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class PanelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(XHelp_startServer(&server, 1500, 1000));
        dir = TestEnv_scratchDir();
        ringKey = TestEnv_uniqueKey();
        ASSERT_TRUE(http.start(200, "4.3\n1\n", dir));
        // The staged program finds its pictures beside it.
        std::string program = std::string(TERUX_BIN_DIR) + "/../root/terux_gui";
        if (access(program.c_str(), X_OK) != 0) program = TestEnv_program("terux_gui");
        pid = TestEnv_spawn(program,
                            {"DISPLAY=" + server.name, "TRX_CTRL_SHMKEY=" + TestEnv_hexKey(ringKey),
                             "TERUX_DIR=" + dir, "TERUX_DOWNLOAD_HOST=127.0.0.1:" + std::to_string(http.port),
                             "TERUX_HTTP_TIMEOUT_MS=3000"},
                            {}, dir + "/panel.txt");
        ASSERT_GT(pid, 0);
    }
    void TearDown() override {
        if (pid > 0) TestEnv_waitExit(pid, 100);   // kills it
        RControl_close();
        XHelp_stopServer(&server);
    }

    // Runs xdotool on the test's display; its output.
    std::string xdotool(const std::string& args) {
        const std::string cmd = "DISPLAY=" + server.name + " xdotool " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        return out;
    }

    // Waits for a window whose title starts with `title`.
    Geometry findWindow(const char* title, int timeoutMs = 20000) {
        Geometry g;
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            const std::string id = xdotool(std::string("search --name '^") + title + "'");
            if (!id.empty()) {
                g.window = strtoul(id.c_str(), nullptr, 10);
                const std::string shell = xdotool("getwindowgeometry --shell " + std::to_string(g.window));
                sscanf(shell.c_str(), "WINDOW=%*u X=%d Y=%d WIDTH=%d HEIGHT=%d", &g.x, &g.y, &g.width, &g.height);
                if (g.width > 0) return g;
            }
            napMs(100);
        }
        return Geometry{};
    }

    // Waits until no mapped window has a title starting with `title`.
    bool windowGone(const char* title, int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            if (xdotool(std::string("search --onlyvisible --name '^") + title + "'").empty()) return true;
            napMs(100);
        }
        return false;
    }

    void clickAt(const Geometry& g, int x, int y) {
        xdotool("mousemove " + std::to_string(g.x + x) + " " + std::to_string(g.y + y) + " click 1");
    }

    // Posts seen in the ring since the last call, names with i0; the text
    // of the last one is kept in lastText.
    std::vector<std::pair<std::string, int>> posts() {
        std::vector<std::pair<std::string, int>> seen;
        while (RControl_checkPending() > 0) {
            const RControlSlot* s = RControl_peekSlot();
            seen.push_back({s->name, s->i0});
            lastText = s->s0;
            RControl_consumeSlot();
        }
        return seen;
    }
    std::string lastText;

    // Waits until a post of `name` arrives whose i0 passes `ok`.
    bool waitForPost(const char* name, bool (*ok)(int), int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            for (const auto& p : posts())
                if (p.first == name && ok(p.second)) return true;
            napMs(50);
        }
        return false;
    }

    std::vector<uint32_t> grab(const Geometry& g) {
        XHelp_useDisplay(server.name.c_str());
        std::vector<uint32_t> pixels = XHelp_grab(g.window, g.width, g.height);
        XHelp_useDisplay(nullptr);
        return pixels;
    }

    // Waits until the window shows something else than `before` (a page
    // switched, a menu opened over it); the new picture, empty on timeout.
    std::vector<uint32_t> waitForChange(const Geometry& g, const std::vector<uint32_t>& before, int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            std::vector<uint32_t> now = grab(g);
            if (!now.empty() && now != before) return now;
            napMs(50);
        }
        return {};
    }

    void screenshot(const Geometry& g, const char* name) {
        const std::vector<uint32_t> pixels = grab(g);
        const std::string out = std::string(TERUX_BIN_DIR) + "/../test_output";
        mkdir(out.c_str(), 0755);
        const std::string path = out + "/" + name + ".ppm";
        if (pixels.empty()) return;
        if (FILE* f = fopen(path.c_str(), "wb")) {
            fprintf(f, "P6\n%d %d\n255\n", g.width, g.height);
            for (uint32_t p : pixels) {
                const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
                fwrite(rgb, 1, 3, f);
            }
            fclose(f);
            printf("screenshot: %s\n", path.c_str());
        }
    }

    XServer server;
    HttpServer http;
    std::string dir;
    int ringKey = 0;
    pid_t pid = -1;
};

// Window-relative places on the form (menu bar 25, tabs 25, then the page).
constexpr int kPageTop = 50;
struct Tab { const char* name; int x; };
const Tab kTabs[] = {{"controls", 40}, {"modes", 108}, {"layers", 168}, {"demos", 228}};

TEST_F(PanelEndToEnd, PagesRenderAndClicksReachTheRing) {
    const Geometry main = findWindow("Terux 4.3.1 GUI - Hollowmere");
    ASSERT_NE(main.window, 0u) << TestEnv_readFile(dir + "/panel.txt");
    ASSERT_EQ(RControl_open(ringKey, RControlClient), 1);
    ASSERT_EQ(RControl_header()->clientPresent, 1);
    EXPECT_TRUE(posts().empty()) << "the panel posts nothing when it starts";

    // Each page draws its own controls: a click on its tab changes the picture.
    std::vector<uint32_t> shown = grab(main);
    ASSERT_FALSE(shown.empty());
    for (const Tab& t : {kTabs[0], kTabs[1], kTabs[2], kTabs[3]}) {
        clickAt(main, t.x, 37);
        shown = waitForChange(main, shown);
        EXPECT_FALSE(shown.empty()) << "page " << t.name << " did not appear";
        screenshot(main, (std::string("panel_") + t.name).c_str());
    }

    // "Controls": drag "Rotation Speed" to the right; click "Wiper" of "Scan".
    clickAt(main, kTabs[0].x, 37);
    shown = waitForChange(main, shown);
    ASSERT_FALSE(shown.empty());
    // The drag goes step by step, each step once the panel has answered the
    // last (the toolkit holds pointer moves back briefly, and a release that
    // overtakes one would drop it): the press moves the knob to the pointer,
    // the drag carries it on.
    const int speedY = kPageTop + 156 + 11;
    auto at = [&](int x) { return std::to_string(main.x + x) + " " + std::to_string(main.y + speedY); };
    xdotool("mousemove " + at(16) + " mousedown 1");
    EXPECT_TRUE(waitForPost("Runtime_setRotationSpeed", [](int rpm) { return rpm < 10; }));
    xdotool("mousemove " + at(90));
    EXPECT_TRUE(waitForPost("Runtime_setRotationSpeed", [](int rpm) { return rpm > 20; }));
    xdotool("mousemove " + at(140));
    EXPECT_TRUE(waitForPost("Runtime_setRotationSpeed", [](int rpm) { return rpm > 40; }));
    xdotool("mouseup 1");
    clickAt(main, 254, kPageTop + 106 + 36 + 9);
    EXPECT_TRUE(waitForPost("Wiper_setMode", [](int mode) { return mode == 2; }));
    screenshot(main, "panel_controls_used");

    // Help / Check for Updates: the local server says the panel is up to date.
    shown = grab(main);
    clickAt(main, 75, 12);
    ASSERT_FALSE(waitForChange(main, shown).empty()) << "the Help menu did not open";
    clickAt(main, 90, 78);
    const Geometry inform = findWindow("Version Checker", 10000);
    ASSERT_NE(inform.window, 0u);
    screenshot(inform, "panel_version_checker");
    EXPECT_NE(TestEnv_readFile(http.requestFile).find("GET /download/terux_update.html"), std::string::npos);

    // Enter presses the dialog's "OK".
    xdotool("mousemove " + std::to_string(inform.x + 60) + " " + std::to_string(inform.y + 60) + " key Return");
    EXPECT_TRUE(windowGone("Version Checker")) << "Enter closes the dialog";

    // Closing the main window ends the panel and keeps the engine path.
    XHelp_useDisplay(server.name.c_str());
    XHelp_sendClose(main.window);
    XHelp_useDisplay(nullptr);
    EXPECT_EQ(TestEnv_waitExit(pid, 10000), 0);
    pid = -1;
    EXPECT_EQ(TestEnv_readFile(dir + "/default.db"), dir + "\\terux.exe\n");
}

// "Layers": the load button opens the toolkit's file chooser on the
// coastline folder; the file typed there is posted and shown.
TEST_F(PanelEndToEnd, ALayerFileChosenInTheDialogIsLoaded) {
    ASSERT_EQ(mkdir((dir + "/Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/Data/Coast").c_str(), 0755), 0);
    fclose(fopen((dir + "/Data/Coast/taiwan.cst").c_str(), "w"));
    const Geometry main = findWindow("Terux 4.3.1 GUI - Hollowmere");
    ASSERT_NE(main.window, 0u) << TestEnv_readFile(dir + "/panel.txt");
    ASSERT_EQ(RControl_open(ringKey, RControlClient), 1);
    std::vector<uint32_t> shown = grab(main);
    clickAt(main, kTabs[2].x, 37);
    ASSERT_FALSE(waitForChange(main, shown).empty());
    clickAt(main, 370, kPageTop + 6 + 26);   // the upper small button of "Coastlines"
    const Geometry chooser = findWindow("Open", 10000);
    ASSERT_NE(chooser.window, 0u) << "the file chooser did not open";
    xdotool("mousemove " + std::to_string(chooser.x + chooser.width / 2) + " " +
            std::to_string(chooser.y + chooser.height / 2) + " type taiwan.cst");
    xdotool("key Return");
    EXPECT_TRUE(waitForPost("CoastDb_load", [](int) { return true; }));
    EXPECT_EQ(lastText, dir + "/Data/Coast/taiwan.cst");
    screenshot(main, "panel_layers_loaded");
}

}  // namespace
