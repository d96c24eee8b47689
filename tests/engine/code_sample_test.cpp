// code_sample_test.cpp -- code_sample's module: the full-circle view its
// init leaves and its slots (no PPI inlay feed, one pick for both scopes,
// its own A/R hooks); red x-echoes and echoes at the contrast; single A/R
// samples; "code.c" and the selected echo's name read back.
#include "code_sample.h"

#include "armode.h"
#include "bmode.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "incrust.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "sector_sample.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

// Starts the engine with code_sample's module and checks what its init leaves behind, then calls
// its hooks by hand with made-up echoes. The results are read from the PPI and B-scope blobs, from
// the A/R cells, or from the pixels of a 300 by 300 window. Blobs, cells, the selection and the
// radar mode are shared engine state, so the tests clear or set them before each check that
// depends on them.
class CodeSampleTest : public ModuleRuntimeTest {
protected:
    CodeSampleTest() { width = height = 300; }
    void SetUp() override {
        GlFixture::SetUp();
        // The skip of the base SetUp does not end this function, and the module must not be
        // started without a window.
        if (IsSkipped()) return;
        startWith(CodeSample_module());
    }
};

// Many slots hold functions of other samples, so a change in sector_sample or sample_default
// reaches this module too. An empty draw slot leaves the work to the built-in drawing.
TEST_F(CodeSampleTest, InitLeavesAFullCircleAndItsOwnSlots) {
    EXPECT_FLOAT_EQ(g_radarView.range, 200.0f);
    EXPECT_FLOAT_EQ(g_radarView.scale, 100.0f);
    EXPECT_FLOAT_EQ(g_radarView.centreY, 0.0f);
    EXPECT_EQ(Wiper_mode(), 1);
    EXPECT_EQ(Wiper_isFullCircle(), 1);
    EXPECT_EQ(g_runtime.preDisplayHook, nullptr);
    EXPECT_EQ(g_runtime.postDisplayHook, CodeSample_drawCodeLabel);
    EXPECT_EQ(g_runtime.mouseDownHook, nullptr);
    EXPECT_EQ(PPIMode_echoHook(), SectorSample_ppiContrastEchoHook);
    EXPECT_EQ(PPIMode_xEchoHook(), CodeSample_ppiXEchoHook);
    EXPECT_EQ(PPIMode_incrustList()->feedHook, nullptr) << "PPI echoes make no inlays";
    EXPECT_EQ(PPIMode_htrackList()->feedHook, Sample_ppiHTrackHook);
    EXPECT_EQ(PPIMode_pickHook(), Sample_bPickHook);
    EXPECT_EQ(BMode_pickHook(), Sample_bPickHook);
    EXPECT_EQ(PPIMode_echoDrawHook(), CodeSample_drawPpiSprite);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), Module_drawNoPpiEcho);
    EXPECT_EQ(PPIMode_incrustList()->drawHook, nullptr);
    EXPECT_EQ(BMode_echoHook(), CodeSample_bEchoHook);
    EXPECT_EQ(BMode_xEchoHook(), CodeSample_bXEchoHook);
    EXPECT_EQ(BMode_echoDrawHook(), nullptr);
    EXPECT_EQ(BMode_xEchoDrawHook(), nullptr) << "drawn red by the built-in drawing";
    EXPECT_EQ(BMode_incrustList()->drawHook, CodeSample_drawBLabel);
    EXPECT_EQ(DBank_isFlashMode(), 0) << "the engine's own import mode";
    EXPECT_EQ(DBank_header()->showXEchos, 1);
}

TEST_F(CodeSampleTest, XEchoesAreRedAndEchoesTakeTheContrast) {
    g_runtime.contrast = 0.8f;
    XEchoEntry x = EngineFixture_xEchoEntry(0.3f, 50.0f, 0.0f, 65535);
    CodeSample_ppiXEchoHook(0.3f, &x);
    EXPECT_EQ(x.consumed, 1);
    const PpiEcho* p = EngineFixture_onlyPpiBlob();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size, 100);
    EXPECT_FLOAT_EQ(p->intensity, 0.8f);
    EXPECT_FLOAT_EQ(p->r, 1.0f);
    EXPECT_FLOAT_EQ(p->g, 0.0f);
    // The same entry goes to the B-scope hook next, so the mark that the PPI hook left is taken
    // off first.
    x.consumed = 0;
    CodeSample_bXEchoHook(0.3f, &x);
    const BEcho* b = EngineFixture_onlyBBlob();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 10000);
    EXPECT_FLOAT_EQ(b->r, 1.0f);
    // Without this the red x-echo blob would still be there beside the echo's, and there would be
    // no single blob to fetch.
    BMode_clear();
    EchoEntry e = EngineFixture_echoEntry(4, 0.3f, 50.0f);
    // A word far from the contrast, so an intensity taken from it could not pass for 0.8.
    e.intensity16 = 100;
    CodeSample_bEchoHook(0.3f, &e);
    EXPECT_EQ(e.consumed, 1);
    b = EngineFixture_onlyBBlob();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->intensity, 0.8f) << "the contrast, not the echo's word";
}

// A cell counts as used when its amplitude is above 0. The accessor is passed in so that the range
// cells and the window cells can be counted by the same loop.
static int usedCells(ArSample* (*cellOf)(int), int count) {
    int used = 0;
    for (int i = 0; i < count; i++) used += cellOf(i)->amplitude > 0.0f ? 1 : 0;
    return used;
}

// One sample per hit: amplitude weight (x 4 in the window) for echoes,
// fixed for x-echoes.
TEST_F(CodeSampleTest, ArHooksFileOneSamplePerHit) {
    EchoEntry e = EngineFixture_echoEntry(4, 0.0f, 40.0f);
    XEchoEntry x = EngineFixture_xEchoEntry(0.0f, 60.0f, 0.0f, 100);
    // The echo rows have the weight 0.5: it is filed as it is in the range cells and as 0.5 x 4 =
    // 2.0 in the window. The x-echo rows have the weight 0.9, which differs from the fixed
    // amplitudes, so a hook that used it for the range cells would show.
    const struct { const char* name; ArHit hit; void (*hook)(float, ArHit*); bool window; float amplitude; } cases[] = {
        {"echo", {&e, nullptr, 0.5f}, CodeSample_arEchoHook, false, 0.5f},
        {"echo window", {&e, nullptr, 0.5f}, CodeSample_arEchoWindowHook, true, 2.0f},
        {"x-echo", {nullptr, &x, 0.9f}, CodeSample_arXEchoHook, false, 0.25f},
        {"x-echo window", {nullptr, &x, 0.9f}, CodeSample_arXEchoWindowHook, true, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Samples of the row before would otherwise be counted again.
        ARMode_clear();
        // The hooks take a pointer they may write through, and the table is const, so each gets a
        // copy.
        ArHit hit = c.hit;
        c.hook(0.0f, &hit);
        ArSample* (*cellOf)(int) = c.window ? ARMode_windowCell : ARMode_rangeCell;
        const int count = c.window ? ARMode_windowCellCount() : ARMode_rangeCellCount();
        if (c.window) {
            EXPECT_LE(usedCells(cellOf, count), 1);   // the window may not reach the range
            continue;
        }
        ASSERT_EQ(usedCells(cellOf, count), 1);
        for (int i = 0; i < count; i++) {
            if (cellOf(i)->amplitude > 0.0f) {
                EXPECT_FLOAT_EQ(cellOf(i)->amplitude, c.amplitude);
            }
        }
    }
}

// "code.c" at the bottom left in mode 2; the selected echo's name at
// (100, 100) once an echo is picked.
TEST_F(CodeSampleTest, CodeLabelAndTheSelectedName) {
    EngineFixture_fileEcho(EngineFixture_echoRecord(42, 0.5f, 50.0f, "ALPHA"));
    // Only echo 42 is filed, so 77 is a selection with no echo behind it: the code label stays and
    // the name is left out. In mode 1 both are missing even though 42 is selected.
    const struct { const char* name; int mode; int selected; bool code, nameShown; } cases[] = {
        {"no selection", 2, -1, true, false},
        {"selection", 2, 42, true, true},
        {"selection of a gone echo", 2, 77, true, false},
        {"mode 1", 1, 42, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame for each row, so that text from the row before is not counted.
        beginFrame(width, height);
        g_runtime.radarMode = c.mode;
        DBank_selectEcho(c.selected);
        CodeSample_drawCodeLabel();
        // Drawing has to be finished before the pixels are read back.
        glFinish();
        // Window pixels: (50 - 300, 50 - 300) is (25, 275); (100, 100) is (200, 100).
        EXPECT_EQ(litPixels(20, 255, 80, 280) > 10, c.code);
        // The view runs from -300 to 300 over 300 pixels, 2 units each, and y counts down from the
        // top: x = (100 + 300) / 2 = 200, y = (300 - 100) / 2 = 100. The searched box reaches up
        // and to the right from there, where the letters stand.
        EXPECT_EQ(litPixels(198, 80, 260, 102) > 10, c.nameShown);
    }
    g_runtime.radarMode = 2;
}

// B-scope inlays are their text alone: red for the selected echo.
TEST_F(CodeSampleTest, BLabelIsRedForTheSelection) {
    IncrustEntry entry{};
    entry.id = 9;
    entry.life = 1.0f;
    snprintf(entry.text, sizeof entry.text, "%s", "BRAVO");
    // The entry's id is 9, so the first pass selects it and the second selects nothing.
    for (int selected : {9, -1}) {
        SCOPED_TRACE(selected);
        beginFrame(width, height);
        DBank_selectEcho(selected);
        CodeSample_drawBLabel(&entry, 0.0f, 0.0f);
        glFinish();
        int red = 0, white = 0;
        // The label is drawn at (0, 0), the middle of the window at pixel (150, 150); the box
        // covers the text to the right of and above that point.
        for (int y = 130; y < 152; y++)
            for (int x = 148; x < 200; x++) {
                const Rgb p = pixel(x, y);
                // Both colours have strong red, so green tells them apart: below 50 is red, above
                // 200 is white, and blended edge pixels in between count for neither.
                red += p.r > 200 && p.g < 50 ? 1 : 0;
                white += p.r > 200 && p.g > 200 ? 1 : 0;
            }
        // Each colour must be there in its own pass and all but absent in the other, so a label
        // drawn in both colours fails too.
        EXPECT_EQ(red > 5, selected == 9) << red;
        EXPECT_EQ(white > 5, selected == -1) << white;
    }
}
