// terux_demo_test.cpp -- terux_demo's module: sector_sample's hooks with
// the built-in drawings, its frame counter, amber at 60 Hz, and echoes at
// the record's own intensity.
#include "terux_demo.h"

#include "bmode.h"
#include "dbank.h"
#include "draw.h"
#include "engine_fixture.h"
#include "incrust.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "sector_sample.h"
#include "wiper.h"

#include <gtest/gtest.h>

// Starts the demo module on a 200 by 200 GL view and checks the state its init leaves in the
// runtime, the display modes and the data bank, then the intensity of one echo after a PPI scan.
// SetUp brings GL up first and starts the module only when the test was not skipped, so a test
// body can count on a started module.
class TeruxDemoTest : public ModuleRuntimeTest {
protected:
    TeruxDemoTest() { width = height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        startWith(TeruxDemo_module());
    }
};

TEST_F(TeruxDemoTest, InitTakesSectorHooksWithBuiltInDrawing) {
    EXPECT_EQ(g_runtime.preDisplayHook, SectorSample_preDisplay);
    EXPECT_EQ(g_runtime.postDisplayHook, Draw_noop);
    EXPECT_EQ(g_runtime.mouseDownHook, nullptr);
    EXPECT_EQ(PPIMode_echoHook(), SectorSample_ppiEchoHook);
    EXPECT_EQ(PPIMode_xEchoHook(), SectorSample_ppiXEchoHook);
    EXPECT_EQ(PPIMode_incrustList()->feedHook, Sample_ppiIncrustHook);
    EXPECT_EQ(BMode_echoHook(), Sample_bEchoHook);
    EXPECT_EQ(BMode_xEchoHook(), SectorSample_bXEchoHook);
    EXPECT_EQ(PPIMode_echoDrawHook(), nullptr);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), nullptr);
    EXPECT_EQ(BMode_echoDrawHook(), nullptr);
    EXPECT_EQ(BMode_xEchoDrawHook(), nullptr);
    EXPECT_EQ(DBank_isFlashMode(), 0);
    EXPECT_EQ(DBank_isStrictMode(), 0);
    EXPECT_EQ(Wiper_isDisplayed(), 1);
    EXPECT_NEAR(g_runtime.wantedPeriod, 1.0 / 60.0, 1e-9);
    EXPECT_FLOAT_EQ(g_runtime.baseColor[1], 190.0f / 255.0f);
    EXPECT_FLOAT_EQ(g_radarView.range, 200.0f) << "no range of its own";
    EXPECT_EQ(DBank_header()->externalSweep, 0);
}

// Through the PPI scan: the blob takes the record's intensity, whatever the
// contrast.
TEST_F(TeruxDemoTest, EchoIntensityFollowsTheRecord) {
    // A contrast other than 1 gives the check its force: if it scaled the record's 0.25, the blob
    // would hold 0.5 and miss the 1e-4 tolerance.
    g_runtime.contrast = 2.0f;
    EchoRecord r = EngineFixture_echoRecord(6, 0.0f, 50.0f);
    r.intensity = 0.25f;
    ASSERT_NE(EngineFixture_fileEcho(r), nullptr);
    // The beam is put at 0 before the update, so the scan starts from a known angle and not from
    // where the init left it.
    Wiper_setPosition(0.0f);
    PPIMode_update(0.0f);
    const PpiEcho* p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->intensity, 0.25f, 1e-4f);
}
