// vostrel_demo_test.cpp -- vostrel_demo's module: the signature of each
// target type, what its init leaves (its own sweep with decay on, no blob
// drawings, its inlays), its echo hook taking entries without blobs, and
// its larger inlay boxes read back.
#include "vostrel_demo.h"

#include "bmode.h"
#include "corvo_demo.h"
#include "dbank.h"
#include "draw.h"
#include "engine_fixture.h"
#include "htrack.h"
#include "incrust.h"
#include "ppimode.h"
#include "radar.h"
#include "rangegatedb.h"
#include "runtime.h"
#include "sample_default.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

// Starts the engine on the vostrel_demo module and checks the hooks and settings its init leaves
// in the shared runtime, the radar view and both display modes. Entries are then handed straight
// to the module's echo hook, and the outcome is read back from the range-gate database and the
// blob lists. The last test draws one inlay and judges it by counting lit pixels in a 300 x 300
// frame. The module is started only when the GL fixture did not skip.
class VostrelDemoTest : public ModuleRuntimeTest {
protected:
    VostrelDemoTest() { width = height = 300; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        startWith(VostrelDemo_module());
    }
};

struct TypeCase { int type; const char* signature; };
// Type 1 alone gives the A340 here; 0, 2 and the negative -1 share the F16 with type 5, so a type
// outside the two named ones still yields a signature.
static const TypeCase kTypes[] = {{1, "A340"}, {5, "F16"}, {0, "F16"}, {2, "F16"}, {-1, "F16"}};

TEST(VostrelDemo, TargetTypesChooseTheirSignature) {
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(VostrelDemo_signatureOf(c.type), c.signature);
    }
}

TEST_F(VostrelDemoTest, InitRunsItsOwnSweepAndDrawsNoBlobs) {
    EXPECT_EQ(DBank_header()->externalSweep, 0);
    EXPECT_EQ(g_runtime.decayOn, 1);
    EXPECT_EQ(DBank_isFlashMode(), 0);
    EXPECT_NEAR(g_runtime.wantedPeriod, 1.0 / 60.0, 1e-9);
    EXPECT_FLOAT_EQ(g_radarView.range, 15.0f);
    EXPECT_EQ(g_runtime.postDisplayHook, nullptr);
    EXPECT_EQ(g_runtime.mouseDownHook, nullptr);
    // One function serves both the PPI and the B mode, so an entry is handled alike whichever
    // display hands it over.
    EXPECT_EQ(PPIMode_echoHook(), VostrelDemo_addTypedTarget);
    EXPECT_EQ(BMode_echoHook(), VostrelDemo_addTypedTarget);
    EXPECT_EQ(PPIMode_xEchoHook(), VostrelDemo_ignoreXEcho);
    EXPECT_EQ(BMode_xEchoHook(), VostrelDemo_ignoreXEcho);
    EXPECT_EQ(PPIMode_incrustList()->feedHook, CorvoDemo_ppiIncrustHook);
    EXPECT_EQ(BMode_htrackList()->feedHook, CorvoDemo_bHTrackHook);
    EXPECT_EQ(PPIMode_pickHook(), Sample_ppiPickHook);
    EXPECT_EQ(PPIMode_echoDrawHook(), Module_drawNoPpiEcho);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), Module_drawNoPpiEcho);
    EXPECT_EQ(BMode_echoDrawHook(), Module_drawNoBEcho);
    EXPECT_EQ(BMode_xEchoDrawHook(), Module_drawNoBEcho);
    EXPECT_EQ(PPIMode_incrustList()->drawHook, VostrelDemo_drawPpiIncrust);
    EXPECT_EQ(BMode_incrustList()->drawHook, VostrelDemo_drawBIncrust);
    EXPECT_EQ(PPIMode_htrackList()->drawHook, HTrack_drawTrail);
}

// The two signatures of the project's library differ in their count of
// ranges, which tells the placed one.
struct PlaceCase { const char* name; int type; const char* signature; };
static const PlaceCase kPlace[] = {{"type 1", 1, "A340"}, {"type 5", 5, "F16"}, {"type 0", 0, "F16"}};

static size_t rangesOf(const char* signature) {
    const RangeGateLibraryEntry* entry = RangeGateDb_findSignature(signature);
    // Only the first aspect is counted; an unknown name or a signature without aspects gives 0
    // instead of indexing an empty list.
    return entry && !entry->aspects.empty() ? entry->aspects[0].ranges.size() : 0;
}

TEST_F(VostrelDemoTest, EchoesPlaceTheirTypesSignatureWithoutBlobs) {
    const std::string raw = std::string(TERUX_BIN_DIR) + "/../root/Data/RawData/";
    ASSERT_EQ(RangeGateDb_loadLib((raw + "A340.rglib").c_str()), 2);
    ASSERT_EQ(RangeGateDb_loadLib((raw + "F16.rglib").c_str()), 2);
    // The placed signature is recognised by its range count alone, so equal counts would let the
    // checks below pass for the wrong type.
    ASSERT_NE(rangesOf("A340"), rangesOf("F16"));
    // The increment in the loop gives the cases targets 21, 22 and 23, so findTarget cannot return
    // what an earlier case placed.
    int id = 20;
    for (const PlaceCase& c : kPlace) {
        SCOPED_TRACE(c.name);
        EchoEntry e = EngineFixture_echoEntry(++id, 0.2f, 5.0f);
        e.type = c.type;
        e.heading = 0.0f;   // the first aspect
        EXPECT_EQ(VostrelDemo_addTypedTarget(0.2f, &e), 1);
        EXPECT_EQ(e.consumed, 1);
        const RangeGateSignature* placed = RangeGateDb_findTarget(id);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->ranges.size(), rangesOf(c.signature));
        EXPECT_EQ(placed->range, 5000);
        // Cleared so that the second call has to set it again: the return value tells whether
        // something was placed, consumed whether the entry was taken.
        e.consumed = 0;
        EXPECT_EQ(VostrelDemo_addTypedTarget(0.2f, &e), 0) << "standing still places nothing new";
        EXPECT_EQ(e.consumed, 1);
    }
    EXPECT_EQ(EngineFixture_onlyPpiBlob(), nullptr);
    EXPECT_EQ(EngineFixture_onlyBBlob(), nullptr);
}

// Without a library the entry is still taken; x-echoes are left alone.
TEST_F(VostrelDemoTest, WithoutALibraryNothingIsPlaced) {
    EchoEntry e = EngineFixture_echoEntry(8, 0.2f, 5.0f);
    e.type = 1;
    EXPECT_EQ(VostrelDemo_addTypedTarget(0.2f, &e), 0);
    EXPECT_EQ(e.consumed, 1);
    EXPECT_EQ(RangeGateDb_findTarget(8), nullptr);
    XEchoEntry x = EngineFixture_xEchoEntry(0.2f, 5.0f, 0.0f, 65535);
    EXPECT_EQ(VostrelDemo_ignoreXEcho(0.2f, &x), 0);
    EXPECT_EQ(x.consumed, 0);
}

// The PPI box has half-size 30 k, the text 1.2 of it to the right.
TEST_F(VostrelDemoTest, PpiInlayBoxIsThreeTimesTerux) {
    beginFrame(width, height);
    EngineFixture_plainPicture();
    g_radarView.rangeRatio = 4.0f;   // k = (5.2 - 2 + 7) / 9 = 1.133; half 34 units, 17 pixels
    IncrustEntry entry{};
    entry.id = 3;
    entry.life = 1.0f;
    snprintf(entry.text, sizeof entry.text, "%s", "M");
    Draw_beginTextBatch();
    VostrelDemo_drawPpiIncrust(&entry, 0.0f, 0.0f);
    Draw_endTextBatch();
    glFinish();
    // The box is centred on pixel (150, 150) with a half-size of 17 pixels, so its top edge lies
    // near row 133, within the rows 132 to 134 counted here.
    EXPECT_GT(litPixels(150 - 18, 150 - 18, 150 + 18, 150 - 16), 20) << "the top edge";
    EXPECT_EQ(litPixels(150 - 15, 150 - 14, 150 + 15, 150 + 14), 0) << "hollow";
    // 1.2 x 34 units is 40.8 units, about 20 pixels, so the text starts near column 170, past the
    // right edge at 167.
    EXPECT_GT(litPixels(150 + 19, 140, 150 + 35, 152), 3) << "the text beside the box";
}
