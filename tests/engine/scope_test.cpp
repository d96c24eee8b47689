// scope_test.cpp -- the whole engine in one process: Runtime_init on a real
// window, frames paced on a fake clock, the picture read back.
#include "gl_fixture.h"

#include "engine_fixture.h"
#include "radar.h"
#include "runtime.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

class ScopeTest : public GlFixture {
protected:
    ScopeTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_startRuntime(dir, 200, nullptr);
    }
    void TearDown() override {
        EngineFixture_stopRuntime();
        GlFixture::TearDown();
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

// Two pictures a sixth of a second apart. The beam starts north (the
// middle of the full circle) and turns 2 degrees a frame at 10 rpm and
// 30 Hz. North itself is avoided: the sweep has lit the north radial there.
TEST_F(BeamTest, TurnsAtTenRpm) {
    const double deg = M_PI / 180;
    EngineFixture_frame();   // the first pass only sets the rate: the beam has not moved
    EXPECT_NEAR(Wiper_getAngle(), 0.0, 1e-6);
    for (int i = 0; i < 5; i++) EngineFixture_frame();
    EXPECT_NEAR(Wiper_getAngle(), 10 * deg, 1e-4);
    Runtime_display();
    EXPECT_GE(litAlong(10 * deg), 14) << "the beam is drawn along its bearing";
    EXPECT_LE(litAlong(20 * deg), 8) << "and nowhere else";
    EXPECT_LE(litAlong(-10 * deg), 8);

    for (int i = 0; i < 5; i++) EngineFixture_frame();
    EXPECT_NEAR(Wiper_getAngle(), 20 * deg, 1e-4);
    Runtime_display();
    EXPECT_GE(litAlong(20 * deg), 14) << "a sixth of a second later, 10 degrees on";
    EXPECT_LE(litAlong(10 * deg), 8) << "the old bearing is dark";
    EXPECT_LE(litAlong(30 * deg), 8);
}

TEST_F(ScopeTest, InformationLineShowsTheWantedRate) {
    Runtime_showInfos(1);
    EngineFixture_frame();
    EXPECT_NE(std::string(Runtime_infoLine()).find("want(30)hz"), std::string::npos) << Runtime_infoLine();
    EXPECT_NE(std::string(Runtime_infoLine()).find("get(30)hz"), std::string::npos) << Runtime_infoLine();
}

// A turn counted over next to no simulated time measures an infinite rpm;
// the line shows 0 for it, and keeps its exact form.
TEST_F(ScopeTest, InformationLineShowsZeroForAFigureThatIsNotFinite) {
    Runtime_showInfos(1);
    EngineFixture_frame();
    g_runtime.simTime = 0.0;
    Wiper_countTurn();
    g_runtime.simTime = 1e-300;
    Wiper_countTurn();
    ASSERT_TRUE(std::isinf(Wiper_rpm()));
    Runtime_display();
    EXPECT_STREQ(Runtime_infoLine(), "00:00:00 : want(30)hz | get(30)hz | cycles(1) | rpm(0)");
}
