// incrust_test.cpp -- text inlays: the adding results, texts and capacity,
// fading by list mode, the rotation offset of the PPI placement, the origin
// move, and the drawn box with its name (grey, or magenta when selected).
#include "incrust.h"

#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "log.h"
#include "radar.h"
#include "runtime.h"
#include "shm.h"
#include "test_env.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const double kPi = 3.14159265358979323846;

// Raw placement: (azimuth, range) are the screen position itself.
static void placeRaw(float az, float r, float* x, float* y) {
    *x = az;
    *y = r;
}
// Records the azimuth the list asked to place.
static float s_placedAz;
static void placeRecording(float az, float r, float* x, float* y) {
    s_placedAz = az;
    *x = 10.0f * r * std::sin(az);
    *y = 10.0f * r * std::cos(az);
}

// The inlay box grows with the range ratio, held at 0.6667 here.
static void setView(int half) {
    EngineFixture_setView(half, 300.0f);
    g_radarView.rangeRatio = 0.6667f;
}

static void resetList(IncrustList* list, int capacity) {
    Incrust_free(list);
    *list = IncrustList{};
    ASSERT_EQ(Incrust_alloc(list, capacity), 1);
    Incrust_show(list, 1);
    Incrust_setDecay(list, 0.005f);
    Incrust_setPlacement(list, placeRaw);
}

static std::vector<int> s_drawn;
static void recordInlay(IncrustEntry* e, float, float) { s_drawn.push_back(e->id); }

class IncrustTest : public ::testing::Test {
protected:
    IncrustList list{};
    std::string dir;
    void SetUp() override {
        dir = TestEnv_scratchDir();
        Log_close();
        g_runtime.radarMode = 1;
        g_runtime.rotationOffset = 0.0f;
        setView(100);
        resetList(&list, 3);
    }
    void TearDown() override {
        Incrust_free(&list);
        Log_close();
        g_runtime.rotationOffset = 0.0f;
    }
    std::vector<int> drawnIds() {
        s_drawn.clear();
        Incrust_setDrawHook(&list, recordInlay);
        Incrust_draw(&list);
        return s_drawn;
    }
};

// ---- Adding

TEST_F(IncrustTest, AddResultsAndTexts) {
    EXPECT_EQ(Incrust_addIncrust(&list, 4, 10, 20, 1.0f, "ALPHA", 7), kIncrustAppended);
    EXPECT_EQ(Incrust_addIncrust(&list, 4, 30, 40, 0.5f, "RENAMED", 8), kIncrustUpdated);
    const IncrustEntry& e = list.entries[0];
    EXPECT_STREQ(e.text, "ALPHA") << "a known id keeps its text";
    EXPECT_EQ(e.x, 30);
    EXPECT_EQ(e.y, 40);
    EXPECT_EQ(e.life, 0.5f);
    EXPECT_EQ(e.stamp, 8);

    EXPECT_EQ(Incrust_addIncrust(&list, 5, 0, 0, 1.0f, "ABCDEFGHIJKLMNOPQRS", 0), kIncrustAppended);
    EXPECT_STREQ(list.entries[1].text, "ABCDEFGHIJKLMNOPQ") << "19 characters shown as 17";
    EXPECT_EQ(Incrust_addIncrust(&list, 6, 0, 0, 1.0f, nullptr, 70000), kIncrustAppended);
    EXPECT_STREQ(list.entries[2].text, "") << "null text counts as empty";
    EXPECT_EQ(list.entries[2].stamp, (int16_t)(70000 - 65536)) << "turn count kept in 16 bits";

    EXPECT_EQ(Incrust_addIncrust(&list, 0, 0, 0, 1.0f, "X", 0), kIncrustRefused) << "id 0 marks a free entry";
    EXPECT_EQ(Incrust_addIncrust(&list, 4, NAN, 0, 1.0f, "X", 0), kIncrustRefused);

    list.entries[1].id = 0;   // as fading frees it
    EXPECT_EQ(Incrust_addIncrust(&list, 9, 1, 2, 1.0f, "NEW", 0), kIncrustReused);
    EXPECT_STREQ(list.entries[1].text, "NEW") << "a reused entry gets the new text";
    EXPECT_EQ(list.count, 3);
}

TEST_F(IncrustTest, FullListIsRefusedWithTheLogLine) {
    ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
    for (int id = 1; id <= 3; id++) EXPECT_EQ(Incrust_addIncrust(&list, id, 0, 0, 1, "A", 0), kIncrustAppended);
    EXPECT_EQ(Incrust_addIncrust(&list, 4, 0, 0, 1, "B", 0), kIncrustRefused);
    EXPECT_EQ(Incrust_addIncrust(&list, 2, 5, 5, 1, "C", 0), kIncrustUpdated);
    EXPECT_EQ(list.count, 3);
    Log_close();
    EXPECT_EQ(TestEnv_readFile(dir + "/fout.txt"), "Incrust_addIncrust ERROR. Maximum of 3 reached!\n");
}

// Modes that do not place keep the inlay's position; a new one starts at 0.
TEST_F(IncrustTest, ModesThatDoNotPlaceKeepPositions) {
    Incrust_addIncrust(&list, 1, 40, 50, 1, "A", 0);
    g_runtime.radarMode = 3;
    Incrust_addIncrust(&list, 1, 70, 80, 1, "A", 0);
    Incrust_addIncrust(&list, 2, 70, 80, 1, "B", 0);
    EXPECT_EQ(list.entries[0].x, 40);
    EXPECT_EQ(list.entries[0].azimuth, 70.0f);
    EXPECT_EQ(list.entries[1].x, 0);
    EXPECT_EQ(list.entries[1].y, 0);
    g_runtime.radarMode = 4;
    Incrust_project(&list);
    EXPECT_EQ(list.entries[0].x, 70);
    EXPECT_EQ(list.entries[1].y, 80);
}

// ---- Fading and showing

TEST_F(IncrustTest, FadingListFreesAnInlayAfterAbout199Steps) {
    Incrust_show(&list, 2);
    Incrust_addIncrust(&list, 1, 0, 0, 1.0f, "A", 0);
    int steps = 0;
    while (list.entries[0].id != 0 && steps < 1000) {
        Incrust_decay(&list);
        steps++;
    }
    EXPECT_GE(steps, 198);
    EXPECT_LE(steps, 201);
}

TEST_F(IncrustTest, ShowModes) {
    Incrust_addIncrust(&list, 1, 0, 0, 0.6f, "A", 0);
    Incrust_addIncrust(&list, 2, 10, 10, 0.005f, "B", 0);
    for (int i = 0; i < 500; i++) Incrust_decay(&list);
    EXPECT_EQ(list.entries[0].life, 0.6f) << "mode 1 never fades";
    EXPECT_EQ(drawnIds(), std::vector<int>{1}) << "life below 0.01 is not drawn";

    Incrust_show(&list, 0);
    EXPECT_TRUE(drawnIds().empty());
    EXPECT_EQ(list.count, 2) << "hidden, not freed";
    Incrust_show(&list, 1);
    EXPECT_EQ(list.entries[1].life, 1.0f) << "mode 1 brings every inlay back to life 1";
    EXPECT_EQ(drawnIds(), (std::vector<int>{1, 2}));
}

TEST_F(IncrustTest, OutsideTheViewIsHidden) {
    Incrust_addIncrust(&list, 1, 99, 0, 1, "A", 0);
    Incrust_addIncrust(&list, 2, 101, 0, 1, "B", 0);
    Incrust_addIncrust(&list, 3, 0, -101, 1, "C", 0);
    EXPECT_EQ(drawnIds(), std::vector<int>{1});
    g_radarView.centreX = -50;   // PPI positions are relative to the centre
    EXPECT_EQ(drawnIds(), (std::vector<int>{1, 2}));
}

// ---- Placement

// The PPI turns the inlay's azimuth by the rotation offset; the B-scope
// places the azimuth as it is.
TEST_F(IncrustTest, RotationOffsetTurnsThePpiPlacement) {
    Incrust_setPlacement(&list, placeRecording);
    g_runtime.rotationOffset = 10.0f;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        g_runtime.radarMode = mode;
        Incrust_addIncrust(&list, 1, 0.0f, 5.0f, 1, "A", 0);
        EXPECT_NEAR(s_placedAz, 10.0 * kPi / 180.0, 1e-6);
        EXPECT_EQ(list.entries[0].azimuth, 0.0f) << "the stored azimuth is the echo's";
        EXPECT_EQ(list.entries[0].x, (int16_t)(50.0 * std::sin(10.0 * kPi / 180.0)));
    }
    g_runtime.radarMode = 4;
    Incrust_project(&list);
    EXPECT_EQ(s_placedAz, 0.0f);
    EXPECT_EQ(list.entries[0].x, 0);
    EXPECT_EQ(list.entries[0].y, 50);
}

TEST_F(IncrustTest, MoveOriginReexpressesAndPlaces) {
    Incrust_setPlacement(&list, placeRecording);
    Incrust_addIncrust(&list, 1, 0.0f, 4.0f, 1, "A", 0);
    Incrust_addIncrust(&list, 2, 0.4f, 5.0f, 1, "B", 0);
    Incrust_moveOrigin(&list, (float)(kPi / 2), 3000.0f);
    EXPECT_NEAR(list.entries[0].range, 5.0, 1e-4);
    EXPECT_NEAR(list.entries[0].azimuth, std::atan2(-3.0, 4.0), 1e-4);
    EXPECT_NEAR(list.entries[0].x, -30, 1.01);
    EXPECT_NEAR(list.entries[0].y, 40, 1.01);

    Incrust_moveOrigin(&list, 0.4f, 0.0f);   // no move: nothing changes
    EXPECT_NEAR(list.entries[0].range, 5.0, 1e-4);
    EXPECT_NEAR(list.entries[0].x, -30, 1.01);
}

// ---- Pixels: the default box and its name

class IncrustDraw : public GlFixture {
protected:
    IncrustList list{};
    void SetUp() override {
        GlFixture::SetUp();   // 200 x 200 window: one screen unit per pixel in a view of 100
        if (IsSkipped() || HasFatalFailure()) return;
        setenv("TRX_BANK_SHMKEY", "0", 1);   // a private bank holds the selection
        ASSERT_EQ(DBank_open(0), 1);
        g_runtime.radarMode = 1;
        g_runtime.rotationOffset = 0.0f;
        setView(100);
        g_radarView.minEchoSize = 40.0f;   // box half-size 20
        resetList(&list, 4);
        beginFrame(100, 100);
    }
    void TearDown() override {
        Incrust_free(&list);
        if (DBank_header()) Shm_detach(DBank_header());
        GlFixture::TearDown();
    }
    // Pixels of a window rectangle near the colour.
    int countNear(int x0, int y0, int x1, int y1, const Rgb& c, int tol) {
        return EngineFixture_countIn(width, height, x0, y0, x1, y1, [&](const Rgb& p) { return Rgb_near(p, c, tol); });
    }
};

TEST_F(IncrustDraw, SelectedInlayIsMagentaWithItsName) {
    Incrust_addIncrust(&list, 12, 0, 0, 0.5f, "SHIP", 0);
    Incrust_addIncrust(&list, 13, -60, -60, 0.5f, "BOAT", 0);
    DBank_selectEcho(12);
    Incrust_draw(&list);
    const Rgb magenta{250, 64, 235};
    const Rgb grey{128, 128, 128};
    // Box 12 about the middle: its left edge at x = -20 (window column 80).
    EXPECT_GT(countNear(78, 95, 82, 105, magenta, 4), 4) << pixel(80, 100);
    EXPECT_EQ(countNear(90, 90, 110, 110, magenta, 4), 0) << "the box is not filled";
    // Its name starts at (30, 30) and runs right and up: window x 130.., y ..70.
    EXPECT_GT(countNear(130, 55, 145, 70, magenta, 4), 5);
    EXPECT_EQ(countNear(110, 55, 128, 78, magenta, 4), 0) << "nothing left of the name";
    // Box 13 is not selected: life grey, with its name too.
    EXPECT_GT(countNear(18, 155, 22, 165, grey, 3), 4) << pixel(20, 160);
    EXPECT_GT(countNear(70, 115, 85, 130, grey, 3), 5);
    EXPECT_EQ(countNear(15, 140, 25, 180, magenta, 4), 0);
}

TEST_F(IncrustDraw, NoTextWhenUnitsAreOffAndNoSelection) {
    Incrust_addIncrust(&list, 12, 0, 0, 1.0f, "SHIP", 0);
    DBank_selectEcho(-1);
    g_radarView.showUnits = 0;
    Incrust_draw(&list);
    EXPECT_GT(countNear(78, 95, 82, 105, Rgb{255, 255, 255}, 2), 4);
    EXPECT_EQ(litPixels(125, 40, 199, 75), 0) << "no name while units are off";
    g_radarView.showUnits = 1;
}
