// corvo_demo_test.cpp -- corvo_demo's module: its capacities and what its
// init leaves (the bank's external sweep, decay off, incremental import,
// its slots), the amplitude colour rows, its hooks at half the contrast,
// the point drawings read back, and the pacing while the sweep comes from
// the bank: the engine follows the header's angle and never sleeps.
#include "corvo_demo.h"

#include "bmode.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "htrack.h"
#include "incrust.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>

class CorvoDemoTest : public ModuleRuntimeTest {
protected:
    CorvoDemoTest() { width = height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        startWith(CorvoDemo_module());
    }
};

TEST_F(CorvoDemoTest, CapacitiesAreTheDenseReplaysAndAreTaken) {
    const ModuleConfig* c = Module_config();
    EXPECT_STREQ(c->echoTextureFile, "plot1.tga");
    EXPECT_EQ(c->maxXEchoesPerBin, 50000);
    EXPECT_EQ(c->maxIncrusts, 512);
    EXPECT_EQ(c->maxHTracks, 512);
    EXPECT_EQ(c->ppiMaxPerDegree, 8000);
    EXPECT_EQ(c->bMaxPerDegree, 8000);
    EXPECT_EQ(c->maxEchoesPerBin, 1000);
    EXPECT_EQ(DBank_xEchoList()->capacity, 50000);
    EXPECT_EQ(PPIMode_cellCapacity(), 8000);
    EXPECT_NE(console.find("Error! plot1.tga not found!"), std::string::npos) << console;
}

TEST_F(CorvoDemoTest, InitFollowsTheBanksSweepWithDecayOff) {
    EXPECT_EQ(DBank_header()->externalSweep, 1);
    EXPECT_EQ(g_runtime.decayOn, 0);
    EXPECT_EQ(DBank_isFlashMode(), 0);
    EXPECT_NEAR(g_runtime.wantedPeriod, 1.0 / 60.0, 1e-9);
    EXPECT_FLOAT_EQ(g_radarView.range, 15.0f);
    EXPECT_FLOAT_EQ(g_radarView.scale, 9.0f);
    EXPECT_EQ(Wiper_beamWidth(), 2);
    EXPECT_FLOAT_EQ(Wiper_beamIntensity(), 0.7f);
    EXPECT_EQ(g_runtime.preDisplayHook, nullptr);
    EXPECT_EQ(g_runtime.postDisplayHook, nullptr);
    EXPECT_EQ(g_runtime.mouseDownHook, nullptr);
    EXPECT_EQ(PPIMode_echoHook(), CorvoDemo_ppiEchoHook);
    EXPECT_EQ(PPIMode_xEchoHook(), CorvoDemo_ppiXEchoHook);
    EXPECT_EQ(PPIMode_incrustList()->feedHook, CorvoDemo_ppiIncrustHook);
    EXPECT_EQ(PPIMode_htrackList()->feedHook, CorvoDemo_ppiHTrackHook);
    EXPECT_EQ(PPIMode_echoDrawHook(), Sample_drawPpiBSprite);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), CorvoDemo_drawPointSprite);
    EXPECT_EQ(PPIMode_incrustList()->drawHook, Sample_drawPpiIncrust);
    EXPECT_EQ(PPIMode_htrackList()->drawHook, HTrack_drawTrail);
    EXPECT_EQ(BMode_echoHook(), Sample_bEchoHook);
    EXPECT_EQ(BMode_xEchoHook(), CorvoDemo_bXEchoHook);
    EXPECT_EQ(BMode_echoDrawHook(), Sample_drawBSprite);
    EXPECT_EQ(BMode_xEchoDrawHook(), CorvoDemo_drawPointSpriteB);
    EXPECT_EQ(BMode_incrustList()->drawHook, Sample_drawBIncrust);
}

struct RowCase { const char* name; uint16_t word; float r, g, b; };
static const RowCase kRows[] = {
    {"0", 0, 0.3f, 0.7f, 0.98f},     {"4", 4, 0.3f, 0.7f, 0.98f},
    {"5", 5, 0.7f, 0.8f, 0.07f},     {"49", 49, 0.7f, 0.8f, 0.07f},
    {"50", 50, 1.0f, 0.5f, 0.1f},    {"99", 99, 1.0f, 0.5f, 0.1f},
    {"100", 100, 0.97f, 0.8f, 0.7f}, {"65535", 65535, 0.97f, 0.8f, 0.7f},
};

// With colouring on, four rows by amplitude at full intensity, in both
// scopes' x-echo blobs.
TEST_F(CorvoDemoTest, ColourRowsByAmplitude) {
    Radar_colorize(1);
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.name);
        float rgb[3], intensity = 0;
        CorvoDemo_xEchoColor(c.word, rgb, &intensity);
        EXPECT_FLOAT_EQ(rgb[0], c.r);
        EXPECT_FLOAT_EQ(rgb[1], c.g);
        EXPECT_FLOAT_EQ(rgb[2], c.b);
        EXPECT_FLOAT_EQ(intensity, 1.0f);
        PPIMode_clear();
        BMode_clear();
        XEchoEntry x = EngineFixture_xEchoEntry(0.3f, 5.0f, 0.0f, c.word);
        EXPECT_EQ(CorvoDemo_ppiXEchoHook(0.3f, &x), 1);
        x.consumed = 0;
        EXPECT_EQ(CorvoDemo_bXEchoHook(0.3f, &x), 1);
        EXPECT_EQ(x.consumed, 1);
        const PpiEcho* p = EngineFixture_onlyPpiBlob();
        const BEcho* b = EngineFixture_onlyBBlob();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(p->r, c.r);
        EXPECT_FLOAT_EQ(b->b, c.b);
        EXPECT_FLOAT_EQ(b->intensity, 1.0f);
    }
    Radar_colorize(0);
}

// With colouring off, the module echo colour at (word 0.75 + 63.5) / 127,
// not limited to 1.
TEST_F(CorvoDemoTest, WithoutColouringTheAmplitudeIsTheIntensity) {
    const struct { uint16_t word; float intensity; } cases[] = {{0, 0.5f}, {127, 1.25f}, {1000, 6.4055f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        float rgb[3], intensity = 0;
        CorvoDemo_xEchoColor(c.word, rgb, &intensity);
        EXPECT_NEAR(intensity, c.intensity, 1e-4f);
        EXPECT_FLOAT_EQ(rgb[1], kSampleEchoColor[1]);
    }
}

TEST_F(CorvoDemoTest, EchoAndFeedHooksUseHalfTheContrast) {
    g_runtime.contrast = 1.0f;   // c = 0.5 in terux's falloff
    const float d = Sample_reachOfPpi();
    EchoEntry e = EngineFixture_echoEntry(5, 0.3f, 0.0f, "KILO");
    CorvoDemo_ppiEchoHook(0.3f, &e);
    EXPECT_EQ(e.consumed, 1);
    const PpiEcho* p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->intensity, (-1.0f + 0.5f * d) / (d - 1.0f), 1e-5f);
    EXPECT_GT(CorvoDemo_ppiIncrustHook(0.3f, &e), 0);
    ASSERT_EQ(PPIMode_incrustList()->count, 1);
    EXPECT_FLOAT_EQ(PPIMode_incrustList()->entries[0].life, 0.5f);
    PPIMode_showHTrack(1);
    EXPECT_GT(CorvoDemo_ppiHTrackHook(0.3f, &e), 0);
    ASSERT_EQ(PPIMode_htrackList()->count, 1);
    EXPECT_FLOAT_EQ(PPIMode_htrackList()->entries[0].life, 0.5f);
}

// Points never below one pixel; the B-scope's at the blob's own position.
TEST_F(CorvoDemoTest, PointSpritesAreAtLeastOnePixel) {
    beginFrame(width, height);
    EngineFixture_plainPicture();
    g_radarView.minEchoSize = 0.0f;
    PpiEcho blob{};
    blob.kind = -2;
    blob.size = 0;
    blob.intensity = 1.0f;
    blob.r = blob.g = blob.b = 1.0f;
    CorvoDemo_drawPointSprite(&blob, 0.5f, 0.5f);
    BEcho bBlob{};
    bBlob.kind = -2;
    bBlob.x = 101;
    bBlob.y = 101;
    bBlob.size = 0;
    bBlob.intensity = 0.5f;
    bBlob.r = bBlob.g = bBlob.b = 1.0f;
    CorvoDemo_drawPointSpriteB(&bBlob, -150.0f, -150.0f);
    glFinish();
    EXPECT_GE(litPixels(95, 95, 105, 105), 1) << "the PPI point";
    EXPECT_GE(litPixels(145, 45, 155, 55), 1) << "the B-scope point at its own position";
    EXPECT_EQ(litPixels(0, 170, 40, 199), 0) << "not where the scope asked";
}

// While the bank's external sweep is on, the beam stands where the header
// says and no pass sleeps: simulated time is the sum of the passes alone.
// Without it the same slack is slept.
TEST_F(CorvoDemoTest, ExternalSweepIsFollowedWithoutSleeping) {
    Runtime_setFrequency(10);   // passes of 1/30 s leave slack at 10 Hz
    DBankHeader* bank = DBank_header();
    const double start = g_runtime.simTime;
    for (int i = 0; i < 30; i++) {
        const float angle = -1.0f + 0.05f * (float)i;
        __atomic_store(&bank->externalSweepAngle, &angle, __ATOMIC_RELEASE);
        EngineFixture_frame();
        EXPECT_NEAR(Wiper_getAngle(), angle, 1e-5f);
    }
    EXPECT_NEAR(g_runtime.simTime - start, 30.0 / 30.0, 1e-6);
    bank->turnDone = 1;
    EngineFixture_frame();
    EXPECT_EQ(bank->turnDone, 0) << "a turn is counted once";
    DBank_setExternalSweep(0);
    const double own = g_runtime.simTime;
    for (int i = 0; i < 30; i++) EngineFixture_frame();
    EXPECT_GT(g_runtime.simTime - own, 1.5) << "its own pacing sleeps the slack";
}
