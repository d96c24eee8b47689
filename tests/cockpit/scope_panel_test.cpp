// scope_panel_test.cpp -- the real scope_panel on an X server of its own,
// driven by its scripted input: echoes after a click on the power button,
// the three modes, a knob turned by a mouse drag, a pick through the locator, power off, and
// the viewport line of the first draw. Pictures are the panel's own shots.
#include "test_env.h"
#include "x_helpers.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    int lit(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(h - 1, y1); y++)
            for (int x = std::max(0, x0); x <= std::min(w - 1, x1); x++) {
                const unsigned char* p = &rgb[((size_t)y * w + x) * 3];
                n += (p[0] > 30 || p[1] > 30 || p[2] > 30);
            }
        return n;
    }
};

static Picture readPpm(const std::string& path) {
    Picture p;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return p;
    int max = 0;
    if (fscanf(f, "P6 %d %d %d", &p.w, &p.h, &max) == 3 && fgetc(f) != EOF) {
        p.rgb.resize((size_t)p.w * p.h * 3);
        if (fread(p.rgb.data(), 1, p.rgb.size(), f) != p.rgb.size()) p.w = p.h = 0;
    }
    fclose(f);
    return p;
}

// Drawing-area geometry: 528 pixels over -800..800 units, centre at 264.
static int gx(double units) { return (int)(264 + units * 528 / 1600); }
static int gy(double units) { return (int)(264 - units * 528 / 1600); }

class ScopePanel : public ::testing::Test {
protected:
    XServer server;
    std::string dir;
    void SetUp() override {
        ASSERT_TRUE(XHelp_startServer(&server, 1200, 800));
        dir = TestEnv_scratchDir();
        // Three echoes near bearing 1 rad at 50 km for 400 frames: the beam
        // (0.02 rad a frame from north) passes them after about 50 frames.
        std::ofstream f(dir + "/fdtest.txt");
        for (int frame = 0; frame < 400; frame++)
            for (int k = 0; k < 3; k++) {
                char line[200];
                snprintf(line, sizeof line, "0\t%d\t%d\t%f\t0\t50\t%d\tT%d\t0\t6\t0\t%d\n", frame + 1, frame + 1,
                         0.95 + 0.05 * k, k + 1, k + 1, frame + 1);
                f << line;
            }
    }
    void TearDown() override { XHelp_stopServer(&server); }
    // Runs the panel in `dir` with the script; its output.
    std::string run(const std::string& script) {
        const std::string scriptPath = dir + "/script.txt";
        std::ofstream(scriptPath) << script;
        char cwd[4096];
        EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(chdir(dir.c_str()), 0);
        const std::string log = dir + "/out.txt";
        const pid_t pid = TestEnv_spawn(TestEnv_program("scope_panel"), {"DISPLAY=" + server.name},
                                        {"--script", scriptPath}, log);
        EXPECT_EQ(chdir(cwd), 0);
        EXPECT_EQ(TestEnv_waitExit(pid, 60000), 0);
        return TestEnv_readFile(log);
    }
    Picture shot(const char* name) { return readPpm(dir + "/" + name); }
};

static double printed(const std::string& out, int element, int nth) {
    const std::string key = "Location[" + std::to_string(element) + "] = ";
    size_t at = 0;
    for (int i = 0; i <= nth; i++) {
        at = out.find(key, i ? at + 1 : 0);
        if (at == std::string::npos) return NAN;
    }
    return atof(out.c_str() + at + key.size());
}

TEST_F(ScopePanel, PowerModesKnobAndPick) {
    const std::string out = run(
        "set Grid=3\nset Radial=3\nset Noise=0\nset Incrust=2\n"
        "frames 5\nshot before.ppm\n"
        "drag ON/OFF 45 20 45 20\nframes 90\nshot ppi.ppm\n"
        "press 375 192\nrelease 375 192\nframes 2\nprint 30\n"
        "print 7\ndrag Scale 35 3 67 35\nframes 2\nprint 7\nshot scaled.ppm\n"
        "set AR Mode=2\nframes 10\nshot ar.ppm\n"
        "set Grid=1\nset AR Mode=3\nframes 10\nshot bscope.ppm\n"
        "drag ON/OFF 45 20 45 20\nframes 3\nshot off.ppm\nquit\n");
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("driver2::load_fct\n"), std::string::npos);
    EXPECT_NE(out.find("504 24 (24) - 504 24 (24)\n"), std::string::npos) << "gdiObj's box 24..504 in the crt area";

    const Picture before = shot("before.ppm"), ppi = shot("ppi.ppm");
    ASSERT_EQ(ppi.w, 528);
    EXPECT_EQ(before.lit(0, 0, before.w - 1, before.h - 1), 0) << "hidden until power on";
    // The echoes at 50 km, bearing about 1 rad; nothing at the mirror bearing.
    const int ex = gx(400 * std::sin(1.0)), ey = gy(400 * std::cos(1.0));
    const int mx = gx(-400 * std::sin(1.0));
    EXPECT_GT(ppi.lit(ex - 15, ey - 15, ex + 15, ey + 15), 20);
    EXPECT_EQ(ppi.lit(mx - 15, ey - 15, mx + 15, ey + 15), 0);

    EXPECT_GE(printed(out, 30, 0), 1) << "the locator picked an echo";
    EXPECT_LE(printed(out, 30, 0), 3);
    const double before7 = printed(out, 7, 0), after7 = printed(out, 7, 1);
    EXPECT_DOUBLE_EQ(before7, 100);
    EXPECT_GT(after7, before7 + 10) << "the Scale knob turned by the drag";
    const Picture scaled = shot("scaled.ppm");
    EXPECT_EQ(scaled.lit(ex - 8, ey - 8, ex + 8, ey + 8), 0) << "a longer scale draws the echoes nearer the centre";

    const Picture ar = shot("ar.ppm"), b = shot("bscope.ppm"), off = shot("off.ppm");
    // A/R: the main trace's frame runs along y 150 from -720 to 720 units.
    EXPECT_GT(ar.lit(gx(-700), gy(150) - 1, gx(700), gy(150) + 1), 300);
    // B-scope: its grid's bottom line at -760 units spans the view.
    EXPECT_GT(b.lit(gx(-700), gy(-760) - 1, gx(700), gy(-760) + 1), 300);
    EXPECT_EQ(off.lit(0, 0, off.w - 1, off.h - 1), 0) << "power off hides the scope";
}

TEST_F(ScopePanel, BadScriptLinesAreReportedAndSkipped) {
    const std::string out = run("frobnicate 3\nset Grid=7\nframes x\nset ON/OFF=on\nframes 2\nprint 1\nquit\n");
    EXPECT_NE(out.find("script line 1 not understood: frobnicate 3"), std::string::npos) << out;
    EXPECT_NE(out.find("script line 2 not done: set Grid=7"), std::string::npos) << out;
    EXPECT_NE(out.find("script line 3 not done: frames x"), std::string::npos) << out;
    EXPECT_NE(out.find("Location[1] = 1"), std::string::npos) << out;
}
