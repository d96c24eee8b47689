// sample_default_test.cpp -- terux's sample module and the module binding:
// the descriptor's hooks in the slots before and after Sample_init, copies
// with overrides, the config and the init/shutdown tables; the hooks'
// arithmetic (contrast and range to intensity, sizes, height colours), the
// feed and pick hooks, the right-button ruler; and its drawings read back
// from a real window (sprite with its disc, the disc's segments, inlays,
// zones and ruler line).
#include "sample_default.h"

#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "htrack.h"
#include "incrust.h"
#include "log.h"
#include "module.h"
#include "num.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "shm.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Drives the sample module's hooks as the engine would and checks what they leave in the engine's
// global state. SampleTest prepares a bank and a PPI, then registers the descriptor and binds it;
// its tests feed made-up entries to the hooks and read the result from the PPI's cells and lists,
// the selected echo or the ruler. SampleDrawTest calls the drawing functions inside a GL frame and
// compares pixels. Contrast, view, selection and ruler are shared globals, so the tests set those
// they depend on, and the loops that count on a single blob clear the PPI before feeding the next
// one.
static const double kPi = 3.141592653589793;
static float deg(double d) { return (float)(d * kPi / 180.0); }

// Builds on the fixture's entry and sets the two size fields, whose product divided by 100 is the
// blob size the echo hook is expected to give: 125 x 40 / 100 = 50. The raw intensity is set to
// the 16-bit maximum for all callers, so differences between the expected intensities come from
// contrast and range.
static EchoEntry makeEcho(int id, float azimuth, float rangeKm, uint16_t length10, uint16_t width10,
                          const char* name = "") {
    EchoEntry e = EngineFixture_echoEntry(id, azimuth, rangeKm, name);
    e.length10 = length10;
    e.width10 = width10;
    e.intensity16 = 65535;
    return e;
}

// Walks the cells and returns the one blob in use. Null means either none or more than one, so a
// caller's check against null also proves that the hook added exactly one blob; this holds only if
// the PPI was cleared beforehand.
static const PpiEcho* onlyBlob() {
    const PpiEcho* found = nullptr;
    for (int d = 0; d < kPpiCells; d++) {
        const PpiCell* cell = PPIMode_cell(d);
        for (int i = 0; i < cell->count; i++) {
            // Kind 0 marks an entry that does not count as a blob.
            if (cell->blobs[i].kind == 0) continue;
            if (found) return nullptr;
            found = &cell->blobs[i];
        }
    }
    return found;
}

// Engine modules set up as Runtime_init leaves them for the module.
class SampleTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        g_runtime.radarMode = 2;
        g_runtime.contrast = 1.0f;
        EngineFixture_setView(500, 300.0f);
        ASSERT_EQ(DBank_init(), 1);
        DBank_clearAll();
        DBank_setIncrementalMode();
        PPIMode_init();
        PPIMode_clear();
        Runtime_initTiming();
        Sample_resetRuler();
        // Registering comes before binding, because the binding takes its hooks from the
        // registered descriptor and leaves the slots null when there is none.
        Module_register(&g_defaultModule);
        Module_bindHooks();
    }
    void TearDown() override {
        Module_register(nullptr);
        Log_close();
        // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, so the bank may never
        // have been attached and its header is checked first.
        if (DBank_header()) Shm_detach(DBank_header());
    }
};

// ---- Binding

TEST_F(SampleTest, RuntimeBindsTheFixedNamesThenSampleInitTheRest) {
    EXPECT_EQ(PPIMode_echoHook(), Sample_ppiEchoHook);
    EXPECT_EQ(PPIMode_xEchoHook(), Sample_ppiXEchoHook);
    EXPECT_EQ(PPIMode_incrustList()->feedHook, Sample_ppiIncrustHook);
    EXPECT_EQ(PPIMode_htrackList()->feedHook, Sample_ppiHTrackHook);
    EXPECT_EQ(PPIMode_pickHook(), Sample_ppiPickHook);
    // The draw slots stay empty after binding; the init hooks fill them further down.
    EXPECT_EQ(PPIMode_echoDrawHook(), nullptr);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), nullptr);
    EXPECT_EQ(PPIMode_incrustList()->drawHook, nullptr);
    EXPECT_EQ(PPIMode_htrackList()->drawHook, nullptr);
    Module_bindPreDisplay();
    // Checked while it is set, so that the null after the init hooks shows that they cleared the
    // slot and not that it was never filled.
    EXPECT_EQ(g_runtime.preDisplayHook, Sample_preDisplay);

    // Capturing and dropping the output keeps whatever the init hooks print out of the test log.
    testing::internal::CaptureStdout();
    Module_runInitHooks();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_runtime.preDisplayHook, nullptr);
    EXPECT_EQ(g_runtime.postDisplayHook, Sample_drawZones);
    EXPECT_EQ(g_runtime.mouseDownHook, Sample_mouseDown);
    EXPECT_EQ(g_runtime.mouseMoveHook, nullptr);
    EXPECT_EQ(g_runtime.mouseUpHook, nullptr);
    EXPECT_EQ(PPIMode_echoHook(), Sample_ppiEchoHook);
    EXPECT_EQ(PPIMode_echoDrawHook(), Sample_drawPpiSprite);
    EXPECT_EQ(PPIMode_xEchoDrawHook(), Module_drawNoPpiEcho);
    EXPECT_EQ(PPIMode_incrustList()->drawHook, Sample_drawPpiIncrust);
    EXPECT_EQ(PPIMode_htrackList()->drawHook, HTrack_drawTrail);
    EXPECT_EQ(DBank_isFlashMode(), 1);
    EXPECT_EQ(DBank_isStrictMode(), 0);
}

// The test compares this function's address; the returned 7 plays no part in it.
static int otherEchoHook(float, EchoEntry*) { return 7; }

// A program built on terux copies the descriptor and overrides entries;
// Sample_init keeps the override.
TEST_F(SampleTest, CopiedDescriptorKeepsItsOverrides) {
    ModuleDescriptor mine = g_defaultModule;
    mine.name = "mine";
    mine.Sample_ppiEchoHook = otherEchoHook;
    // A null entry is an override too: the pick slot must still be null after the init hooks, not
    // filled again with the default.
    mine.Sample_ppiPickHook = nullptr;
    mine.config.ppiMaxPerDegree = 8000;
    mine.config.baseColor[0] = 0.9f;
    Module_register(&mine);
    mine.Sample_ppiEchoHook = nullptr;   // the registered copy is not the caller's struct
    EXPECT_EQ(Module_config()->ppiMaxPerDegree, 8000);
    // The base colour reaches g_runtime through the registration itself, before any binding.
    EXPECT_FLOAT_EQ(g_runtime.baseColor[0], 0.9f);
    Module_bindHooks();
    EXPECT_EQ(PPIMode_echoHook(), otherEchoHook);
    EXPECT_EQ(PPIMode_pickHook(), nullptr);
    testing::internal::CaptureStdout();
    Module_runInitHooks();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(PPIMode_echoHook(), otherEchoHook);
    EXPECT_EQ(PPIMode_pickHook(), nullptr);
    EXPECT_EQ(PPIMode_echoDrawHook(), Sample_drawPpiSprite);
}

TEST_F(SampleTest, WithoutAModuleEverySlotIsEmptyAndTheConfigStandard) {
    Module_register(nullptr);
    EXPECT_EQ(Module_current(), nullptr);
    Module_bindHooks();
    Module_bindPreDisplay();
    // With no module registered there is no table to walk, and the call must simply return.
    Module_runInitHooks();
    EXPECT_EQ(PPIMode_echoHook(), nullptr);
    EXPECT_EQ(PPIMode_pickHook(), nullptr);
    EXPECT_EQ(g_runtime.preDisplayHook, nullptr);
    const ModuleConfig* c = Module_config();
    EXPECT_STREQ(c->echoTextureFile, "plot2.tga");
    EXPECT_EQ(c->maxEchoesPerBin, 1000);
    EXPECT_EQ(c->maxXEchoesPerBin, 5000);
    EXPECT_EQ(c->ppiMaxPerDegree, 1024);
    EXPECT_EQ(c->bMaxPerDegree, 512);
    EXPECT_EQ(c->arWindowCells, 3072);
    EXPECT_FLOAT_EQ(c->baseColor[1], 0.59f);
}

static std::vector<int> s_calls;
static void firstHook() { s_calls.push_back(1); }
static void secondHook() { s_calls.push_back(2); }
// Stands after the null in the init table, so a 99 in the list would show that the walk ran past
// the end.
static void neverHook() { s_calls.push_back(99); }

TEST_F(SampleTest, InitAndShutdownTablesRunInOrderToTheNull) {
    static const ModuleHook init[] = {firstHook, secondHook, nullptr, neverHook};
    static const ModuleHook shutdown[] = {secondHook, nullptr};
    ModuleDescriptor m = g_defaultModule;
    // The descriptor holds pointers to the tables, and copying it does not copy them; being
    // static, they outlive the registration that TearDown removes.
    m.initHooks = init;
    m.shutdownHooks = shutdown;
    Module_register(&m);
    s_calls.clear();
    Module_runInitHooks();
    Module_runShutdownHooks();
    // The first 1 and 2 come from the init table and the last 2 from the shutdown table, so one
    // list checks both the order within a table and the order of the two calls.
    EXPECT_EQ(s_calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(SampleTest, MissingTexturesAreReportedOnTheConsole) {
    testing::internal::CaptureStdout();
    EXPECT_NE(Module_loadEchoTexture(), 1);
    EXPECT_NE(Sample_loadTexture(), 1);
    ModuleDescriptor m = g_defaultModule;
    // With the whole field filled, printing the name must be bounded by the field and cannot rely
    // on finding a terminator.
    memset(m.config.echoTextureFile, 'a', sizeof m.config.echoTextureFile);   // no terminator
    Module_register(&m);
    Module_loadEchoTexture();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error! plot2.tga not found!\nError! texture.tga not found!\nError! aaaaaaaaaaaa not found!\n");
}

// ---- Echo hooks

struct EchoCase {
    const char* name;
    float contrast;
    float rangeKm;
    uint16_t length10, width10;
    // The rows fit (contrast x D + (1 - contrast) x range - 1) / (D - 1). At contrast 0.5 and 250
    // km that is (250 + 125 - 1) / 499 = 374 / 499. At contrast 0 in the centre it falls just
    // below zero, to -1 / 499, and is not clamped.
    float intensity;
    // The product of both fields divided by 100, cut to a whole number: 15 x 15 / 100 = 2.25 gives
    // 2. The largest fields give about 42.9 million, which must stop at 65535 and not wrap.
    int size;
};
// D = 500 (radius 500, centre 0); the scale of 1000 km keeps 500 km inside.
static const EchoCase kEchoes[] = {
    {"contrast 1 is always full",       1.0f, 120.0f, 125, 40, 1.0f,            50},
    {"contrast 0 at the centre",        0.0f, 0.0f,   125, 40, -1.0f / 499.0f,  50},
    {"contrast 0 at D km",              0.0f, 500.0f, 10,  10, 1.0f,            1},
    {"contrast 0.5 half way",           0.5f, 250.0f, 10,  10, 374.0f / 499.0f, 1},
    {"size is an integer division",     1.0f, 10.0f,  15,  15, 1.0f,            2},
    {"largest fields saturate the size", 1.0f, 10.0f, 65535, 65535, 1.0f,       65535},
};

TEST_F(SampleTest, EchoHookIntensityAndSize) {
    EngineFixture_setView(500, 1000.0f);
    for (const EchoCase& c : kEchoes) {
        SCOPED_TRACE(c.name);
        // onlyBlob returns null for two blobs, so the previous row's blob has to go first.
        PPIMode_clear();
        g_runtime.contrast = c.contrast;
        EchoEntry e = makeEcho(3, deg(45.5), c.rangeKm, c.length10, c.width10);
        EXPECT_EQ(Sample_ppiEchoHook(0.0f, &e), kPpiAddAppended);
        EXPECT_EQ(e.consumed, 1);
        const PpiEcho* b = onlyBlob();
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->intensity, c.intensity, 1e-5);
        EXPECT_EQ(b->size, c.size);
        EXPECT_EQ(b->kind, 1);
        EXPECT_FLOAT_EQ(b->r, 0.43f);
        EXPECT_FLOAT_EQ(b->g, 0.88f);
        EXPECT_FLOAT_EQ(b->b, 0.52f);
    }
}

struct HeightCase {
    const char* name;
    // In radians. The heights in the names are 2000 m times the tangent: 2000 x tan 0.3 is about
    // 619 m. For -0.5 it is about -1093 m, so a hook that dropped the sign would choose the fourth
    // colour and fail that row.
    float elevation;   // at 2 km
    int colorize;
    float r, g, b;
};
static const HeightCase kHeights[] = {
    {"flat: first colour",              0.0f,  1, 0.3f,  0.7f,  0.98f},
    {"100 m: second colour",            0.05f, 1, 0.7f,  0.8f,  0.07f},
    {"619 m: third colour",             0.3f,  1, 1.0f,  0.5f,  0.1f},
    {"over 1000 m: fourth colour",      1.0f,  1, 0.97f, 0.8f,  0.7f},
    {"below the radar: first colour",   -0.5f, 1, 0.3f,  0.7f,  0.98f},
    {"colouring off: the echo colour",  0.3f,  0, 0.43f, 0.88f, 0.52f},
};

TEST_F(SampleTest, XEchoHookColoursByHeight) {
    for (const HeightCase& c : kHeights) {
        SCOPED_TRACE(c.name);
        PPIMode_clear();
        g_radarView.colorize = c.colorize;
        XEchoEntry x = EngineFixture_xEchoEntry(deg(10.5), 2.0f, c.elevation, 30000);
        Sample_ppiXEchoHook(0.0f, &x);
        EXPECT_EQ(x.consumed, 1);
        const PpiEcho* b = onlyBlob();
        ASSERT_NE(b, nullptr);
        // X-echoes are stored with kind -2, while the echo hook stores 1, which keeps the two
        // apart in the same cells.
        EXPECT_EQ(b->kind, -2);
        EXPECT_FLOAT_EQ(b->r, c.r);
        EXPECT_FLOAT_EQ(b->g, c.g);
        EXPECT_FLOAT_EQ(b->b, c.b);
    }
}

// s = (r 490 - 500 + 10 D) / (D - 1) grows with range; the size is (j s)^2
// with j a random share from 0.20 to 1.00 (a real division). The
// x-echo's own intensity plays no part.
TEST_F(SampleTest, XEchoHookSizeAndIntensity) {
    g_runtime.contrast = 0.5f;
    // With D = 500 from SetUp and a range of 40 km this is 24100 / 499, about 48.3.
    const float s = (40.0f * 490.0f - 500.0f + 500.0f * 10.0f) / 499.0f;
    // The contrast enters as 0.5 and as its square 0.25: (-10 - 0.25 + 250) / 499 is about 0.48.
    // The random share has no influence here, so one value holds for all seeds.
    const float expectedIntensity = ((0.25f - 0.5f) * 40.0f - 0.25f + 0.5f * 500.0f) / 499.0f;
    int smallest = 1 << 30, largest = 0;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        PPIMode_clear();
        // Seeding before each call makes the random share repeatable and different from seed to
        // seed.
        Num_srand(seed);
        XEchoEntry x = EngineFixture_xEchoEntry(deg(10.5), 40.0f, 0.0f, (uint16_t)(seed * 1000));
        Sample_ppiXEchoHook(0.0f, &x);
        const PpiEcho* b = onlyBlob();
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->intensity, expectedIntensity, 1e-5);
        // The limits are rounded outwards to allow for the whole-number size: 0.2 x 48.3 squared
        // is about 93.3, giving 93, and 48.3 squared is about 2332.6, giving 2333.
        EXPECT_GE(b->size, (int)std::floor(0.2f * s * 0.2f * s));
        EXPECT_LE(b->size, (int)std::ceil(s * s));
        smallest = std::min<int>(smallest, b->size);
        largest = std::max<int>(largest, b->size);
    }
    // The share enters squared, so its full span from 0.2 to 1 would spread the sizes 25 times; a
    // factor of 4 is enough to rule out a constant share.
    EXPECT_LT(smallest * 4, largest) << "the share spreads the sizes";
}

TEST_F(SampleTest, FeedHooksPassTheContrastAsLife) {
    g_runtime.contrast = 0.7f;
    PPIMode_showHTrack(1);
    EchoEntry unnamed = makeEcho(4, deg(20), 30, 10, 10, "");
    EchoEntry named = makeEcho(5, deg(20), 30, 10, 10, "bship");
    // A return of 0 means that nothing was added; the accepted entry below returns something else.
    EXPECT_EQ(Sample_ppiIncrustHook(0, &unnamed), 0);
    EXPECT_EQ(PPIMode_incrustList()->count, 0) << "no inlay without a name";
    EXPECT_NE(Sample_ppiIncrustHook(0, &named), 0);
    ASSERT_EQ(PPIMode_incrustList()->count, 1);
    EXPECT_STREQ(PPIMode_incrustList()->entries[0].text, "bship");
    EXPECT_FLOAT_EQ(PPIMode_incrustList()->entries[0].life, 0.7f);
    EXPECT_NE(Sample_ppiHTrackHook(0, &named), 0);
    ASSERT_EQ(PPIMode_htrackList()->count, 1);
    EXPECT_FLOAT_EQ(PPIMode_htrackList()->entries[0].life, 0.7f);
    // It has a name, so the id of 0 is the sole reason for the refusal.
    EchoEntry noId = makeEcho(0, deg(20), 30, 10, 10, "x");
    EXPECT_EQ(Sample_ppiHTrackHook(0, &noId), 0);
}

// The PPI's hook selects a hit only (its pick selects -1 on a miss); the
// B-scope's selects the miss too.
TEST_F(SampleTest, PickHooksSelectTheHit) {
    EchoEntry e = makeEcho(42, deg(20), 30, 10, 10);
    struct Case { const char* name; PickHook hook; EchoEntry* echo; int before; int after; };
    const Case cases[] = {
        {"PPI hit",       Sample_ppiPickHook, &e,      -1, 42},
        {"PPI miss",      Sample_ppiPickHook, nullptr, 42, 42},
        {"B-scope hit",   Sample_bPickHook,   &e,      -1, 42},
        {"B-scope miss",  Sample_bPickHook,   nullptr, 42, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is set afresh for each row, so a miss starts from 42 and shows whether the
        // hook keeps it or replaces it with -1.
        DBank_selectEcho(c.before);
        c.hook(c.echo);
        EXPECT_EQ(DBank_selectedEcho(), c.after);
    }
}

// ---- The right-button ruler (window pixels of a view of 500)

TEST_F(SampleTest, RightClicksSetTheRulerPoints) {
    // The rows are one sequence of clicks and depend on their order, since each starts from the
    // state left by the one before. A pixel maps to x = 2 px - 500 and y = 500 - 2 py, as window
    // rows count downwards: (100, 100) becomes (-300, 300).
    struct Click { const char* name; int x, y, button; int state; float x1, y1, x2, y2; };
    const Click clicks[] = {
        {"left does nothing",         10,  10,  1, 0, 0,    0,   0,    0},
        {"first right: first point",  100, 100, 3, 1, -300, 300, 0,    0},
        {"middle does nothing",       200, 200, 2, 1, -300, 300, 0,    0},
        {"second right: the line",    300, 250, 3, 2, -300, 300, 100,  0},
        {"third right: a new ruler",  500, 0,   3, 1, 500,  500, 100,  0},
        {"fourth right: its line",    0,   500, 3, 2, 500,  500, -500, -500},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        Sample_mouseDown(c.x, c.y, c.button);
        const SampleRuler* r = Sample_ruler();
        EXPECT_EQ(r->state, c.state);
        EXPECT_FLOAT_EQ(r->x1, c.x1);
        EXPECT_FLOAT_EQ(r->y1, c.y1);
        // The second point counts only once the line is complete; in the other states the x2 and
        // y2 of a row are not compared.
        if (c.state == 2) {
            EXPECT_FLOAT_EQ(r->x2, c.x2);
            EXPECT_FLOAT_EQ(r->y2, c.y2);
        }
    }
}

// ---- Drawings in a window of 200 x 200 pixels (view 200: 2 units a pixel)

class SampleDrawTest : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        // A skip inside the base SetUp returns from that function only, so this one has to stop by
        // itself before it goes on.
        if (IsSkipped()) return;
        EngineFixture_setView(200, 300.0f);
        g_runtime.radarMode = 1;
        Sample_resetRuler();
        setenv("TRX_BANK_SHMKEY", "0", 1);
        ASSERT_EQ(DBank_init(), 1);
    }
    void TearDown() override {
        if (DBank_header()) Shm_detach(DBank_header());
        GlFixture::TearDown();
    }
    static void whiteTexture(int name) {
        const unsigned char white[4 * 3] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter wants mipmaps; with a single level loaded, the texture
        // would be incomplete and would not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A row here is 6 bytes. The default alignment of 4 would start the second row at byte 8
        // and read up to byte 14 of a 12-byte array.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, white);
    }
    // The first lit pixel of a box of window pixels.
    Rgb firstLit(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                const Rgb c = pixel(x, y);
                if (c.r || c.g || c.b) return c;
            }
        // Black stands for nothing lit, so a missing drawing fails the caller's colour comparison.
        return Rgb{0, 0, 0};
    }
};

TEST_F(SampleDrawTest, SpriteIsTheTexturedQuadUnderATranslucentDisc) {
    whiteTexture(SAMPLE_TEXTURE);
    struct Case { const char* name; float intensity; Rgb quad; };
    const Case cases[] = {
        {"full intensity", 1.0f, Rgb{255, 255, 102}},   // 0.6 yellow over white
        {"half intensity", 0.5f, Rgb{204, 204, 51}},    // 0.6 yellow over grey 128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame(200, 200);
        // The blob's own colour stays zero, so the yellow expected below has to come from the
        // drawing function.
        PpiEcho blob{};
        blob.kind = 1;
        blob.intensity = c.intensity;
        Sample_drawPpiSprite(&blob, 60.0f, 0.0f);
        EXPECT_TRUE(Rgb_near(pixelAtView(61, 1), c.quad, 3)) << pixelAtView(61, 1);
        // This point lies above the quad but inside the disc, so it shows the disc alone over
        // black: 0.6 x 255 = 153.
        EXPECT_TRUE(Rgb_near(pixelAtView(61, 31), Rgb{153, 153, 0}, 3)) << "disc of radius 50";
        EXPECT_TRUE(Rgb_near(pixelAtView(61, 55), Rgb{0, 0, 0}, 0)) << "beyond the disc";
        // Texturing and blending must be off again, or they would carry over into whatever is
        // drawn next.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

// The fan's triangles, counted through GL feedback: n of them for n
// segments (the closing centre adds one without area).
static int fanTriangles(int r) {
    std::vector<GLfloat> buffer(20000);
    // GL needs the feedback buffer before feedback mode is entered; otherwise the mode change is
    // an error.
    glFeedbackBuffer((GLsizei)buffer.size(), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    Sample_fillCircle(0, 0, r);
    // Leaving feedback mode returns the number of values written, or a negative number if the
    // buffer was too small. The loop then does not run, and the count of 0 fails the test.
    const int values = glRenderMode(GL_RENDER);
    int triangles = 0;
    for (int i = 0; i < values;) {
        if (buffer[i] != GL_POLYGON_TOKEN) return -1;
        const int n = (int)buffer[i + 1];
        const GLfloat* v = &buffer[i + 2];
        double area = 0;
        for (int k = 0; k < n; k++) {
            const GLfloat* a = v + 2 * k;
            const GLfloat* b = v + 2 * ((k + 1) % n);
            // The shoelace sum gives twice the signed area; the sign depends on the winding, so
            // the absolute value is compared below.
            area += (double)a[0] * b[1] - (double)b[0] * a[1];
        }
        if (std::fabs(area) > 1e-3) triangles++;
        // A record is the token, the vertex count and two coordinates per vertex: 8 values for a
        // triangle.
        i += 2 + 2 * n;
    }
    return triangles;
}

TEST_F(SampleDrawTest, DiscSegmentsFollowTheRadius) {
    struct Case { int r; int segments; };
    // The rows reach from a tiny radius to a large one, and a negative radius must still give a
    // fan, of 4 segments.
    const Case cases[] = {{50, 30}, {1, 8}, {1000, 300}, {-100, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        beginFrame(1200, 1200);   // no triangle is cut by the view's edge
        EXPECT_EQ(fanTriangles(c.r), c.segments);
    }
}

TEST_F(SampleDrawTest, InlayHighlightsOnlyTheSelectedEcho) {
    // The rows with -1 for both are the delicate ones: id and selection are equal there, so a bare
    // comparison would highlight an inlay although nothing is selected.
    struct Case { const char* name; int selected; int id; bool bScope; Rgb color; };
    const Case cases[] = {
        {"selected echo in magenta",        7,  7,  false, Rgb{250, 64, 235}},
        {"another echo in life grey",       3,  7,  false, Rgb{128, 128, 128}},
        {"no selection never highlights",   -1, -1, false, Rgb{128, 128, 128}},
        {"B-scope: selected",               7,  7,  true,  Rgb{250, 64, 235}},
        {"B-scope: no selection",           -1, -1, true,  Rgb{128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame(200, 200);
        DBank_selectEcho(c.selected);
        IncrustEntry e{};
        e.id = c.id;
        e.life = 0.5f;
        if (c.bScope) Sample_drawBIncrust(&e, 0.0f, 0.0f);
        else Sample_drawPpiIncrust(&e, 0.0f, 0.0f);
        // half = 10 k (8 k in the B-scope), k = (0.667 x 1.3 + 5) / 9 = 0.652
        const float half = (c.bScope ? 8.0f : 10.0f) * (g_radarView.rangeRatio * 1.3f + 5.0f) / 9.0f;
        // Two units make a pixel and the centre is at pixel 100, so a half of 6.52 puts the right
        // edge at 103 and the B-scope's 5.21 at 102. The search goes one pixel to either side to
        // allow for rasterising.
        const int edge = (int)((half + 200.0f) / 2.0f);
        EXPECT_TRUE(Rgb_near(firstLit(edge - 1, 95, edge + 1, 105), c.color, 3))
            << firstLit(edge - 1, 95, edge + 1, 105);
        // The left edge of the larger square is near pixel 96.7, so columns 80 to 94 must stay
        // dark.
        EXPECT_EQ(litPixels(80, 80, 94, 120), 0) << "nothing beyond the square on the left";
    }
}

// Zones fixed on the ground: 1 km is 200 / 300 screen units here.
TEST_F(SampleDrawTest, ZonesAndTheRulerLine) {
    const float k = 200.0f / 300.0f;
    beginFrame(200, 200);
    Sample_drawZones();
    EXPECT_TRUE(Rgb_near(pixelAtView(33.3f * k, 13.3f * k), Rgb{128, 64, 64}, 2))
        << pixelAtView(33.3f * k, 13.3f * k);
    EXPECT_TRUE(Rgb_near(pixelAtView(-30.0f * k, 25.0f * k), Rgb{54, 46, 77}, 2))
        << pixelAtView(-30.0f * k, 25.0f * k);
    EXPECT_TRUE(Rgb_near(pixelAtView(60.0f, -60.0f), Rgb{0, 0, 0}, 0));
    // Pixel row 150 is y = -100 on the screen, the row on which the ruler is drawn further down.
    EXPECT_EQ(litPixels(40, 150, 160, 150), 0) << "no ruler yet";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    Sample_mouseDown(50, 150, 3);
    Sample_mouseDown(150, 150, 3);   // screen (-100, -100) to (100, -100)
    beginFrame(200, 200);
    Sample_drawZones();
    EXPECT_TRUE(Rgb_near(pixelAtView(1, -100), Rgb{255, 255, 255}, 0)) << pixelAtView(1, -100);
    // The origin moved 30 km east: the zones stay over the ground.
    Position_set(&g_radarView.origin, 30000.0f, 0.0f, 0.0f, PositionMetric);
    beginFrame(200, 200);
    Sample_drawZones();
    // The point 33.3 km east of the old origin is now 3.3 km east of the new one and must show the
    // same colour as before.
    EXPECT_TRUE(Rgb_near(pixelAtView(3.3f * k, 13.3f * k), Rgb{128, 64, 64}, 2));
}
