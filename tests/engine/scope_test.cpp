// scope_test.cpp -- the whole engine in one process: Runtime_init on a real
// window, frames paced on a fake clock, the picture read back.
#include "gl_fixture.h"

#include "plat.h"
#include "radar.h"
#include "runtime.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

static int64_t s_now;
static int64_t fakeCounter() { return s_now; }
static int64_t fakeFrequency() { return 1000000000LL; }
static void fakeSleep(int ms) { s_now += (int64_t)ms * 1000000LL; }

class ScopeTest : public GlFixture {
protected:
    ScopeTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        setenv("TERUX_DIR", dir.c_str(), 1);
        setenv("TRX_CTRL_SHMKEY", TestEnv_hexKey(TestEnv_uniqueKey()).c_str(), 1);
        setenv("TRX_BANK_SHMKEY", TestEnv_hexKey(TestEnv_uniqueKey()).c_str(), 1);
        setenv("TERUX_PORT", std::to_string(TestEnv_uniquePort()).c_str(), 1);
        setenv("TERUX_WINSIZE", "200", 1);
        s_now = 1000000000LL;
        g_platClock = PlatClock{fakeCounter, fakeFrequency, fakeSleep};
        g_runtime.initState = -1;
        Runtime_init();
        Runtime_smoothLines(0);
    }
    void TearDown() override {
        Runtime_shutdown();
        Plat_useRealClock();
        GlFixture::TearDown();
    }
    // One drawn pass of the front end's loop taking exactly one frame period.
    void frame() {
        Runtime_beginFrame();
        Runtime_display();
        Runtime_update();
        s_now += 1000000000LL / 30;
        Runtime_measureFrame();
        Runtime_paceFrame();
    }
    // Screen point at `frac` of the ring radius along bearing `a` (rad,
    // clockwise from north).
    Rgb along(double a, double frac) {
        const double r = frac * g_radarView.radius;
        return pixelAtView((float)(g_radarView.centreX + r * sin(a)), (float)(g_radarView.centreY + r * cos(a)));
    }
    std::string dir;
};

static bool isBeam(const Rgb& c) { return c.g > 60 && c.g > c.r && c.g > c.b; }

class BeamTest : public ScopeTest {
protected:
    // Beam-coloured samples along a bearing, 0.2 .. 0.9 of the ring radius:
    // the beam lights nearly all; lit rings only where they cross.
    int litAlong(double a) {
        int n = 0;
        for (int i = 0; i < 20; i++) n += isBeam(along(a, 0.2 + 0.7 * i / 19.0)) ? 1 : 0;
        return n;
    }
};

TEST_F(BeamTest, TurnsAtTenRpm) {
    frame();   // the first pass only sets the rate: the beam has not moved
    const double a0 = Wiper_getAngle();
    // Ten frames at 30 Hz are a third of a second: 20 degrees at 10 rpm.
    for (int i = 0; i < 10; i++) frame();
    const double a1 = Wiper_getAngle();
    EXPECT_NEAR(remainder(a1 - a0 - 20 * M_PI / 180, 2 * M_PI), 0.0, 1e-4);
    Runtime_display();
    EXPECT_GE(litAlong(a1), 14) << "the beam is drawn along its bearing";
    EXPECT_LE(litAlong(a1 - 10 * M_PI / 180), 8) << "and nowhere else";
    EXPECT_LE(litAlong(a1 + 10 * M_PI / 180), 8);
}

TEST_F(ScopeTest, InformationLineShowsTheWantedRate) {
    Runtime_showInfos(1);
    frame();
    EXPECT_NE(std::string(Runtime_infoLine()).find("want(30)hz"), std::string::npos) << Runtime_infoLine();
    EXPECT_NE(std::string(Runtime_infoLine()).find("get(30)hz"), std::string::npos) << Runtime_infoLine();
}
