// sector_sample_test.cpp -- sector_sample's module: the view, sweep, import
// and colour its init leaves; its echo and x-echo hooks' arithmetic (with
// the range of 1 km that leaves them no divisor); its sprite's grey; the
// label of radar mode 2; the frame counter.
#include "sector_sample.h"

#include "armode.h"
#include "bmode.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>

class SectorSampleTest : public ModuleRuntimeTest {
protected:
    SectorSampleTest() { width = height = 300; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        startWith(SectorSample_module());
    }
};

TEST_F(SectorSampleTest, InitLeavesTheSectorViewInAmber) {
    EXPECT_FLOAT_EQ(g_radarView.range, 3.0f);
    EXPECT_FLOAT_EQ(g_radarView.scale, 1.5f);
    EXPECT_FLOAT_EQ(g_radarView.centreX, 0.0f);
    EXPECT_NEAR(g_radarView.centreY, -0.85f * (float)g_radarView.viewHeight, 0.5f);
    EXPECT_EQ(g_radarView.originLocked, 1);
    EXPECT_EQ(Wiper_mode(), 2) << "back and forth";
    EXPECT_NEAR(Wiper_sectorStartAngle(), -1.2566371f, 1e-5f);
    EXPECT_NEAR(Wiper_sectorEndAngle(), 1.2566371f, 1e-5f);
    EXPECT_EQ(Wiper_isDisplayed(), 1);
    EXPECT_NEAR(g_runtime.wantedPeriod, 1.0 / 60.0, 1e-9);
    EXPECT_FLOAT_EQ(g_runtime.baseColor[0], 254.0f / 255.0f);
    EXPECT_FLOAT_EQ(g_runtime.baseColor[1], 190.0f / 255.0f);
    EXPECT_FLOAT_EQ(g_runtime.baseColor[2], 1.0f / 255.0f);
    EXPECT_EQ(DBank_isFlashMode(), 1) << "flash is set after the shared incremental";
    EXPECT_EQ(DBank_isStrictMode(), 0);
    EXPECT_EQ(DBank_header()->showXEchos, 1);
    EXPECT_EQ(g_runtime.preDisplayHook, SectorSample_preDisplay);
    EXPECT_EQ(g_runtime.postDisplayHook, SectorSample_drawPoweredBy);
    EXPECT_EQ(g_runtime.mouseDownHook, nullptr);
    EXPECT_EQ(PPIMode_echoHook(), SectorSample_ppiContrastEchoHook);
    EXPECT_EQ(PPIMode_xEchoHook(), SectorSample_ppiXEchoHook);
    EXPECT_EQ(PPIMode_echoDrawHook(), SectorSample_drawPpiSprite);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), nullptr) << "built-in points";
    EXPECT_EQ(BMode_echoHook(), Sample_bEchoHook);
    EXPECT_EQ(BMode_xEchoHook(), SectorSample_bXEchoHook);
    EXPECT_EQ(BMode_echoDrawHook(), SectorSample_drawBSprite);
    EXPECT_EQ(BMode_xEchoDrawHook(), nullptr);
}

TEST_F(SectorSampleTest, EchoHooksTakeTheWordOrTheContrast) {
    g_runtime.contrast = 1.5f;
    EchoEntry e = EngineFixture_echoEntry(3, 0.4f, 1.0f);
    e.intensity16 = 13107;   // 0.2
    e.length10 = 125;
    e.width10 = 40;
    SectorSample_ppiEchoHook(0.0f, &e);
    EXPECT_EQ(e.consumed, 1);
    const PpiEcho* p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->intensity, 0.2f, 1e-5f);
    EXPECT_EQ(p->size, 50);
    EXPECT_NEAR(p->azimuth, 0.4f, 1e-6f) << "the echo's own azimuth";
    PPIMode_clear();
    e.consumed = 0;
    SectorSample_ppiContrastEchoHook(0.7f, &e);
    p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->intensity, 1.5f);
    EXPECT_NEAR(p->azimuth, 0.7f, 1e-6f) << "the azimuth the scan passes";
}

// Intensity from half the contrast (word 0) to the contrast (word 65535).
TEST_F(SectorSampleTest, PpiXEchoIntensityAndSize) {
    const struct { uint16_t word; float intensity; } cases[] = {{0, 0.5f}, {65535, 1.0f}, {32768, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        PPIMode_clear();
        XEchoEntry x = EngineFixture_xEchoEntry(0.2f, 2.0f, 0.0f, c.word);
        EXPECT_EQ(SectorSample_ppiXEchoHook(0.2f, &x), 1);
        EXPECT_EQ(x.consumed, 1);
        const PpiEcho* p = EngineFixture_onlyPpiBlob();
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->intensity, c.intensity, 1e-4f);
        // s = j (R 10 + r 490 - 500) / (R - 1) with j 0.2 .. 1: R 3, r 2.
        const float s = (3.0f * 10.0f + 2.0f * 490.0f - 500.0f) / 2.0f;
        EXPECT_GE(p->size, (int)std::floor(0.2f * s * 0.2f * s));
        EXPECT_LE(p->size, (int)std::ceil(s * s));
    }
}

TEST_F(SectorSampleTest, BXEchoIntensitySizeAndColour) {
    g_runtime.contrast = 0.5f;
    Radar_colorize(1);
    // Height index tan(0.5) x 300 km = 163: the second band of the B-scope.
    XEchoEntry x = EngineFixture_xEchoEntry(0.2f, 300.0f, 0.5f, 65535);
    SectorSample_bXEchoHook(0.2f, &x);
    Radar_colorize(0);
    EXPECT_EQ(x.consumed, 1);
    const BEcho* b = EngineFixture_onlyBBlob();
    ASSERT_NE(b, nullptr);
    // ((0.2 - c) r - 0.2 + c R) / (R - 1) with R 3.
    EXPECT_NEAR(b->intensity, ((0.2f - 0.5f) * 300.0f - 0.2f + 0.5f * 3.0f) / 2.0f, 1e-3f);
    EXPECT_EQ(b->size, 10000);
    EXPECT_FLOAT_EQ(b->r, 0.7f);
}

// A view range of 1 km leaves both x-echo formulas dividing by zero: the
// entry is taken and nothing is filed.
TEST_F(SectorSampleTest, XEchoesAtAUnitRangeAreSkipped) {
    Radar_setRanges(1.0f, 1.5f);
    ASSERT_FLOAT_EQ(g_radarView.range, 1.0f);
    XEchoEntry x = EngineFixture_xEchoEntry(0.2f, 0.5f, 0.0f, 65535);
    EXPECT_EQ(SectorSample_ppiXEchoHook(0.2f, &x), 0);
    EXPECT_EQ(x.consumed, 1);
    x.consumed = 0;
    EXPECT_EQ(SectorSample_bXEchoHook(0.2f, &x), 0);
    EXPECT_EQ(x.consumed, 1);
    EXPECT_EQ(EngineFixture_onlyPpiBlob(), nullptr);
    EXPECT_EQ(EngineFixture_onlyBBlob(), nullptr);
    // Just outside the tolerance the size is vast: the blob keeps 16 bits.
    Radar_setRanges(1.001f, 1.5f);
    x.consumed = 0;
    EXPECT_EQ(SectorSample_ppiXEchoHook(0.2f, &x), 1);
    const PpiEcho* p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size, 65535);
}

// Grey min(1, 2 x intensity): 0.6 draws white, 0.3 a grey of 0.6.
TEST_F(SectorSampleTest, SpriteGreyIsTwiceTheIntensity) {
    const struct { float intensity; int grey; } cases[] = {{0.6f, 255}, {0.3f, 153}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intensity);
        beginFrame(width, height);
        EngineFixture_plainPicture();
        PpiEcho blob{};
        blob.kind = 1;
        blob.size = 60000;
        blob.intensity = c.intensity;
        SectorSample_drawPpiSprite(&blob, 0.0f, 0.0f);
        BEcho bBlob{};
        bBlob.kind = 1;
        bBlob.size = 60000;
        bBlob.intensity = c.intensity;
        SectorSample_drawBSprite(&bBlob, 100.0f, 100.0f);
        glFinish();
        EXPECT_TRUE(Rgb_near(pixel(150, 150), Rgb{c.grey, c.grey, c.grey}, 3)) << pixel(150, 150);
        EXPECT_TRUE(Rgb_near(pixel(200, 100), Rgb{c.grey, c.grey, c.grey}, 3)) << pixel(200, 100);
    }
}

// The label stands at the top left: 50 units in, 100 down, in mode 2 only
// and only while labels are on.
TEST_F(SectorSampleTest, PoweredByShowsInRadarModeTwoWithLabels) {
    const struct { const char* name; int mode; int labels; bool shown; } cases[] = {
        {"mode 2", 2, 1, true}, {"mode 4", 4, 1, false}, {"labels off", 2, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame(width, height);
        g_runtime.radarMode = c.mode;
        Radar_displayUnits(c.labels);
        SectorSample_drawPoweredBy();
        glFinish();
        const int lit = litPixels(20, 35, 250, 60);
        EXPECT_EQ(lit > 20, c.shown) << lit;
    }
    g_runtime.radarMode = 2;
    Radar_displayUnits(1);
}

TEST_F(SectorSampleTest, FrameCounterWrapsAfterThirty) {
    while (SectorSample_frameCounter() != 0) SectorSample_preDisplay();
    for (int i = 0; i < 30; i++) SectorSample_preDisplay();
    EXPECT_EQ(SectorSample_frameCounter(), 30);
    SectorSample_preDisplay();
    EXPECT_EQ(SectorSample_frameCounter(), 0);
}
