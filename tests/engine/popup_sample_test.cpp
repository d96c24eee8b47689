// popup_sample_test.cpp -- popup_sample's module: the slots its init leaves
// (terux's with its own x-echo hooks and sprites, no zones, no ruler), its
// x-echo sizes from the intensity word, and its PPI sprite read back.
#include "popup_sample.h"

#include "bmode.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "htrack.h"
#include "incrust.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>

class PopupSampleTest : public ModuleRuntimeTest {
protected:
    PopupSampleTest() { width = height = 300; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        startWith(PopupSample_module());
    }
};

TEST_F(PopupSampleTest, InitKeepsTeruxHooksButTheXEchoesAndSprites) {
    EXPECT_EQ(g_runtime.preDisplayHook, nullptr);
    EXPECT_EQ(g_runtime.postDisplayHook, nullptr) << "no translucent zones";
    EXPECT_EQ(g_runtime.mouseDownHook, nullptr) << "a right click sets no ruler point";
    EXPECT_EQ(PPIMode_echoHook(), Sample_ppiEchoHook);
    EXPECT_EQ(PPIMode_xEchoHook(), PopupSample_ppiXEchoHook);
    EXPECT_EQ(PPIMode_echoDrawHook(), PopupSample_drawPpiSprite);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), Module_drawNoPpiEcho);
    EXPECT_EQ(PPIMode_incrustList()->drawHook, Sample_drawPpiIncrust);
    EXPECT_EQ(PPIMode_pickHook(), Sample_ppiPickHook);
    EXPECT_EQ(BMode_echoHook(), Sample_bEchoHook);
    EXPECT_EQ(BMode_xEchoHook(), PopupSample_bXEchoHook);
    EXPECT_EQ(BMode_echoDrawHook(), PopupSample_drawBSprite);
    EXPECT_EQ(BMode_xEchoDrawHook(), Module_drawNoBEcho);
    EXPECT_EQ(DBank_isFlashMode(), 1);
    EXPECT_EQ(DBank_isStrictMode(), 0);
    const float* c = Module_config()->baseColor;
    EXPECT_FLOAT_EQ(c[0], 0.29f);
    EXPECT_STREQ(Module_config()->echoTextureFile, "plot2.tga");
}

// The sizes are the square of word x 20 / 65535 in both scopes.
struct WordCase { const char* name; uint16_t word; float size; };
static const WordCase kWords[] = {
    {"full word", 65535, 400.0f},
    {"half word", 32768, 100.0061f},
    {"zero word", 0, 0.0f},
};

TEST_F(PopupSampleTest, XEchoSizesFollowTheWord) {
    for (const WordCase& c : kWords) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        BMode_clear();
        XEchoEntry x = EngineFixture_xEchoEntry(0.5f, 20.0f, 0.0f, c.word);
        PopupSample_ppiXEchoHook(0.5f, &x);
        EXPECT_EQ(x.consumed, 1);
        const PpiEcho* p = EngineFixture_onlyPpiBlob();
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->size, c.size, 1.0f);
        EXPECT_EQ(p->kind, -2);
        x.consumed = 0;
        PopupSample_bXEchoHook(0.5f, &x);
        EXPECT_EQ(x.consumed, 1);
        const BEcho* b = EngineFixture_onlyBBlob();
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->size, c.size, 1.0f);
    }
}

// From 0.25 at 0 km to 1 at D; the colour by height when colouring is on.
TEST_F(PopupSampleTest, PpiXEchoIntensityAndColour) {
    g_runtime.contrast = 0.5f;
    const float d = Sample_reachOfPpi();
    XEchoEntry x = EngineFixture_xEchoEntry(0.5f, 0.0f, 0.0f, 65535);
    PopupSample_ppiXEchoHook(0.5f, &x);
    const PpiEcho* p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->intensity, (-0.25f + d * 0.5f) / (d - 1.0f), 1e-5f);
    EXPECT_FLOAT_EQ(p->r, kSampleEchoColor[0]);
    PPIMode_clear();
    Radar_colorize(1);
    // tan(0.05) x 2 km = 100 m: the second band.
    XEchoEntry high = EngineFixture_xEchoEntry(0.5f, 2.0f, 0.05f, 65535);
    PopupSample_ppiXEchoHook(0.5f, &high);
    p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->r, 0.7f);
    EXPECT_FLOAT_EQ(p->b, 0.07f);
    Radar_colorize(0);
}

// The PPI sprite is a quad of half-size (rangeRatio x 6 + 12) / 9 x size /
// 100 in the blob's intensity, with no disc and no lower bound.
TEST_F(PopupSampleTest, PpiSpriteIsAQuadOfTheRangeRatio) {
    beginFrame(width, height);
    EngineFixture_plainPicture();
    g_radarView.rangeRatio = 2.0f;   // k = (12 - 8 + 20) / 9 = 2.667
    PpiEcho blob{};
    blob.kind = 1;
    blob.size = 1500;                // half-size 40 screen units, 20 pixels
    blob.intensity = 0.5f;
    PopupSample_drawPpiSprite(&blob, 0.0f, 0.0f);
    glFinish();
    const Rgb centre = pixel(150, 150);
    EXPECT_TRUE(Rgb_near(centre, Rgb{128, 128, 128}, 3)) << centre;
    EXPECT_GT(litPixels(150 - 18, 150 - 18, 150 + 18, 150 + 18), 36 * 36 - 10);
    EXPECT_EQ(litPixels(150 - 30, 150 - 30, 150 + 30, 150 - 24), 0) << "nothing beyond the quad";
}
