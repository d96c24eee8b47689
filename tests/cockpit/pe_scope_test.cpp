// pe_scope_test.cpp -- the panel engine drawn for real (Xvfb, llvmpipe) and
// read back: rings, sweep, PPI blobs, the replay under the beam, the A/R
// traces, B-scope blobs and the ruler line.
#include "gl_fixture.h"
#include "pe_fixture.h"

#include <GL/gl.h>
#include <cmath>

using namespace pe;

// A 400 x 400 window over the engine's -800..800 view: 4 units a pixel.
class PeScope : public GlFixture {
protected:
    PeScope() { width = 400; height = 400; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        start("");
    }
    void start(const std::string& replay) {
        PeHelper h;
        h.run(replay);
        Runtime_setNoise(0);
    }
    // The engine's display into the whole window, as the driver does it.
    void draw() {
        glViewport(0, 0, width, height);
        Runtime_display();
    }
    // Window pixel of engine units.
    static int px(float u) { return (int)((u + 800) / 4); }
    static int py(float u) { return (int)((800 - u) / 4); }
    struct PeHelper : PeFixture {
        void TestBody() override {}
        void run(const std::string& replay) { startEngine(replay); }
        using PeFixture::echo;
    };
};

static bool greenish(const Rgb& c) { return c.g > 40 && c.g >= c.r && c.g >= c.b; }

TEST_F(PeScope, RingsAndSweepLine) {
    CGrid_setMode(1);   // steady rings, brightness 0.5
    Wiper_setSpeed(20);
    draw();
    // The 15.02 km ring, north of the centre: 120 units up.
    const Rgb ring = pixel(px(0) + 1, py(120.16f));
    EXPECT_TRUE(greenish(ring)) << ring;
    // The sweep starts at 0: a thick line straight up.
    const Rgb sweep = pixel(px(0), py(400));
    EXPECT_TRUE(greenish(sweep)) << sweep;
    EXPECT_EQ(litPixels(px(300), py(-300), px(300) + 3, py(-300) + 3), 0) << "nothing in empty space";
}

TEST_F(PeScope, PointBlobInItsColourAndNotPastTheOuterLimit) {
    CGrid_setMode(0);
    Radial_setMode(0);
    Wiper_display(0);
    Runtime_setPostDisplayHook(nullptr);
    PPIMode_addEcho((float)(90.5 * kDegToRad), 50, 4, 0, 1.0f, 1, 0, 0, 0);
    draw();
    const Rgb c = pixel(px(400), py(3));
    EXPECT_GT(c.r, 200) << c;
    EXPECT_LT(c.g, 30);
    PPIMode_clearCells();
    Radar_setScale(200, 40);   // the blob's 50 km now lies past the 40 km limit
    PPIMode_addEcho((float)(90.5 * kDegToRad), 50, 4, 0, 1.0f, 1, 0, 0, 0);
    draw();
    EXPECT_EQ(litPixels(0, 0, width - 1, height - 1), 0);
}

TEST_F(PeScope, ReplayedEchoAppearsAfterTheBeamPasses) {
    std::string text;
    for (int f = 0; f < 200; f++) text += PeLine(0, f + 1, 0.3f, 50, 3, "ECHO", 0) + PeLine(0, f + 1, 0.3f, 50, 3, "ECHO", 0) + PeLine(0, f + 1, 0.3f, 50, 3, "ECHO", 0);
    start(text);
    CGrid_setMode(0);
    Radial_setMode(0);
    Wiper_display(0);
    Runtime_setPostDisplayHook(nullptr);
    PPIMode_showIncrust(0);
    const int ex = px(400 * std::sin(0.3f)), ey = py(400 * std::cos(0.3f));
    for (int f = 0; f < 10; f++) { draw(); Runtime_update(); }
    draw();
    EXPECT_EQ(litPixels(ex - 4, ey - 4, ex + 4, ey + 4), 0) << "the beam has not reached it";
    for (int f = 0; f < 10; f++) { draw(); Runtime_update(); }
    draw();
    EXPECT_GT(litPixels(ex - 6, ey - 6, ex + 6, ey + 6), 10) << "a sprite under the beam";
}

TEST_F(PeScope, ArTracesAndFrame) {
    Runtime_setRadarMode(2);
    DBank_updateEchoList(PeHelper::echo(1, 0, 50), 1);
    for (int f = 0; f < 3; f++) Runtime_update();
    draw();
    const ArTrace& m = ARMode_mainTrace();
    // The frame's base line runs at y0 = 150 from x0 to x1.
    EXPECT_GT(litPixels(px(0), py(150) - 1, px(0) + 2, py(150) + 1), 0);
    // The echo's series just past 50 km, half way along a trace of 100 km.
    const int xEcho = px(m.x0 + (50.2f / m.span) * 1440);
    EXPECT_GT(litPixels(xEcho - 6, py(m.y2), xEcho + 6, py(150) - 3), 0);
}

TEST_F(PeScope, BScopeBlobAtItsProjection) {
    Runtime_setRadarMode(3);
    Grid_setMode(0);
    Wiper_display(0);
    Runtime_setPostDisplayHook(nullptr);
    BMode_addEcho((float)(45 * kDegToRad), 50, 3, 0, 1.0f, 0, 0, 1, 0);
    draw();
    int x, y;
    BMode_project((float)(45 * kDegToRad), 50, &x, &y);
    const Rgb c = pixel(px(x), py(y));
    EXPECT_GT(c.b, 200) << c;
}

TEST_F(PeScope, RulerLineInRed) {
    CGrid_setMode(0);
    Radial_setMode(0);
    Wiper_display(0);
    Runtime_mouseDown(400, 200, 2);   // 400 units north of the centre
    draw();
    const Rgb c = pixel(px(0), py(200));
    EXPECT_GT(c.r, 150) << c;
    EXPECT_LT(c.g, 60);
}
