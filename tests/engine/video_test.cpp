// video_test.cpp -- raw video: the line index of an azimuth, the import of
// a committed line from the bank (hostile counts and values included), the
// thinning and its budget, decay and clearing, hidden degrees, the screen
// runs of the PPI and the B-scope, and the points on a real picture.
#include "video.h"

#include "bmode.h"
#include "commands.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "radar.h"
#include "rcontrol.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"
#include "wiper.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

static const float kPiF = 3.1415927f;
static float deg(double d) { return (float)(d * M_PI / 180.0); }

// The feeder's side: one line of samples (range m, amplitude) committed.
static void commitLine(float azimuth, const std::vector<VideoSample>& samples) {
    DBankHeader* bank = DBank_header();
    ASSERT_NE(bank, nullptr);
    VideoSample* area = DBank_videoArea(bank);
    for (size_t i = 0; i < samples.size() && i < (size_t)kDBankMaxVideo; i++) area[i] = samples[i];
    bank->videoCount = (int32_t)samples.size();
    bank->videoAzimuth = azimuth;
    bank->videoLineReady = 1;
}

// n samples at 1000 m apart from 1000 m, of one amplitude.
static std::vector<VideoSample> ramp(int n, float amplitude = 0.0f) {
    std::vector<VideoSample> s((size_t)n);
    for (int i = 0; i < n; i++) s[(size_t)i] = VideoSample{1000.0f * (float)(i + 1), amplitude};
    return s;
}

static void fullCircleSweep() {
    Wiper_configure(-kPiF, kPiF, 1);
    Wiper_setBeamOffset(0.0f);
}

// A private bank in a scratch folder, a view of half-size `half` with
// `scale` km across the radius, the PPI with sweep over the full circle,
// the terux base colour and fresh video lines.
static std::string startVideo(int half, float scale) {
    const std::string dir = TestEnv_scratchDir();
    EngineFixture_privateEngine(dir);
    EngineFixture_openBank(dir);
    EngineFixture_setView(half, scale);
    g_runtime.radarMode = 2;
    g_runtime.contrast = 1.0f;
    Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
    fullCircleSweep();
    RawVideo_init();
    return dir;
}

class RawVideoTest : public ::testing::Test {
protected:
    void SetUp() override { dir = startVideo(1000, 300.0f); }
    std::string dir;
};

// ---- Line index

struct IndexCase { const char* name; float azimuth; int line; };
static const IndexCase kIndex[] = {
    {"45 degrees",                          0.7853982f, 45},
    {"0.498 degrees rounds down",           0.0087f,    0},
    {"0.504 degrees rounds up",             0.0088f,    1},
    {"just below north wraps to 359",       -0.0088f,   359},
    {"a full turn is north again",          6.2831855f, 0},
    {"359.6 degrees rounds to 360, north",  deg(359.6), 0},
    {"beyond a turn is reduced",            deg(725.0), 5},
    {"a huge angle saturates, then reduces", 1e30f,     (2147483647 % 360)},
    {"not a number has no line",            NAN,        -1},
    {"infinity has no line",                INFINITY,   -1},
};

TEST(RawVideoIndex, RoundsHalfAwayFromZeroAndReducesModulo360) {
    for (const IndexCase& c : kIndex) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RawVideo_lineIndex(c.azimuth), c.line);
    }
}

// ---- Import

TEST_F(RawVideoTest, ImportFilesTheLineOfItsDegreeAndHandsTheAreaBack) {
    g_runtime.simTime = 12.5;
    commitLine(0.7853982f, {{1000.0f, 0.0f}, {2000.0f, 84.67f}, {3000.0f, -84.67f}});
    RawVideo_import(0.0f);
    const RawVideoLine* line = RawVideo_line(45);
    ASSERT_EQ(line->count, 3);
    EXPECT_FLOAT_EQ(line->azimuthDeg, 45.0f);
    EXPECT_FLOAT_EQ(line->life, 1.0f);
    EXPECT_EQ(line->hidden, 0);
    EXPECT_FLOAT_EQ(line->points[0].range, 1.0f);
    EXPECT_FLOAT_EQ(line->points[0].intensity, 0.5f) << "amplitude 0";
    EXPECT_NEAR(line->points[1].intensity, 1.0f, 1e-4) << "amplitude 84.67";
    EXPECT_NEAR(line->points[2].intensity, 0.0f, 1e-4);
    DBankHeader* bank = DBank_header();
    EXPECT_EQ(bank->videoLineReady, 0);
    EXPECT_EQ(bank->videoCount, 0);
    EXPECT_FLOAT_EQ(bank->bankTime, 12.5f);

    RawVideo_import(0.0f);
    EXPECT_EQ(RawVideo_line(45)->count, 3) << "nothing new committed: the line stays";
}

// What a broken or hostile feeder can leave in the header and the area.
struct HostileCase {
    const char* name;
    float       azimuth;
    int32_t     count;
    int         line;       // -1: no line touched
    int         expected;   // samples kept
};
static const HostileCase kHostile[] = {
    {"negative count keeps none",          deg(10), -5,      10, 0},
    {"count beyond the area is clamped",   deg(11), 2000000, 11, kDBankMaxVideo},
    {"azimuth not a number is dropped",    NAN,     10,      -1, 0},
};

TEST_F(RawVideoTest, HostileHeadersAreClampedOrDropped) {
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.name);
        RawVideo_clear();
        commitLine(c.azimuth, ramp(10));
        DBank_header()->videoCount = c.count;
        RawVideo_import(0.0f);
        EXPECT_EQ(DBank_header()->videoLineReady, 0) << "the feeder is never left waiting";
        if (c.line >= 0) {
            EXPECT_EQ(RawVideo_line(c.line)->count, c.expected);
        }
        int total = 0;
        for (int d = 0; d < kVideoLines; d++) total += RawVideo_line(d)->count;
        EXPECT_EQ(total, c.expected);
    }
}

TEST_F(RawVideoTest, SamplesThatAreNotNumbersAreSkipped) {
    commitLine(deg(20), {{1000.0f, 1.0f}, {NAN, 1.0f}, {3000.0f, INFINITY}, {4000.0f, 2.0f}});
    RawVideo_import(0.0f);
    const RawVideoLine* line = RawVideo_line(20);
    ASSERT_EQ(line->count, 2);
    EXPECT_FLOAT_EQ(line->points[1].range, 4.0f);
}

TEST_F(RawVideoTest, ALongerLineGrowsItsPointsAndAResetAllocatesAgain) {
    commitLine(deg(30), ramp(kDBankMaxVideo));
    RawVideo_import(0.0f);
    EXPECT_EQ(RawVideo_line(30)->count, kDBankMaxVideo);
    EXPECT_EQ(RawVideo_line(30)->capacity, kDBankMaxVideo);
    EXPECT_EQ(RawVideo_line(31)->capacity, kVideoInitialCapacity);

    RawVideo_free();
    EXPECT_EQ(RawVideo_line(30)->capacity, 0);
    EXPECT_EQ(RawVideo_line(30)->points, nullptr);
    commitLine(deg(30), ramp(5));
    RawVideo_import(0.0f);
    EXPECT_EQ(RawVideo_line(30)->count, 5) << "the next line after a reset gets fresh points";
}

// ---- Thinning and the point budget

struct BudgetCase { const char* name; int drawn; float step; };
static const BudgetCase kBudget[] = {
    {"under the budget keeps every sample", 29999, 1.0f},
    {"at the budget keeps every sample",    30000, 1.0f},
    {"40000 gives 2.6667",                  40000, 2.6666667f},
    {"90000 gives 6",                       90000, 6.0f},
};

TEST_F(RawVideoTest, AdaptStepFollowsTheBudget) {
    for (const BudgetCase& c : kBudget) {
        SCOPED_TRACE(c.name);
        RawVideo_adaptStep(c.drawn);
        EXPECT_FLOAT_EQ(RawVideo_step(), c.step);
    }
}

TEST_F(RawVideoTest, ALargerStepKeepsEveryStepthSampleOfLaterLines) {
    commitLine(deg(40), ramp(2000));
    RawVideo_import(0.0f);
    EXPECT_EQ(RawVideo_line(40)->count, 2000);

    RawVideo_adaptStep(90000);
    commitLine(deg(41), ramp(2000));
    RawVideo_import(0.0f);
    const RawVideoLine* line = RawVideo_line(41);
    ASSERT_EQ(line->count, 334);
    EXPECT_FLOAT_EQ(line->points[1].range, 7.0f) << "sample 6";
    EXPECT_FLOAT_EQ(line->points[333].range, 1999.0f) << "sample 1998";
    EXPECT_EQ(RawVideo_line(40)->count, 2000) << "a line once imported is not thinned again";
}

// Every 101st draw compares its single points with the budget.
class RawVideoDrawTest : public GlFixture {
public:
    Rgb pixelAt(int x, int y) { return pixel(x, y); }
protected:
    RawVideoDrawTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = startVideo(100, 100.0f);
        beginFrame(100, 100);
    }
    std::string dir;
};

TEST_F(RawVideoDrawTest, TheBudgetIsCheckedOnTheHundredAndFirstDraw) {
    RawVideo_setPointBudget(10);
    std::vector<VideoSample> line;   // a pixel apart, 30 km and less: single points
    for (int i = 1; i <= 15; i++) line.push_back({2000.0f * (float)i, 0.0f});
    commitLine(deg(90), line);
    RawVideo_import(0.0f);
    for (int i = 0; i < 100; i++) RawVideo_draw();
    EXPECT_EQ(RawVideo_lastDrawn(), 15);
    EXPECT_FLOAT_EQ(RawVideo_step(), 1.0f) << "not yet";
    RawVideo_draw();
    EXPECT_FLOAT_EQ(RawVideo_step(), 3.0f) << "2 x 15 / 10";
}

// ---- Decay, clearing, hidden degrees

TEST_F(RawVideoTest, DecayEmptiesALineIn125StepsAndModeOneRestoresIt) {
    commitLine(deg(50), ramp(3));
    RawVideo_import(0.0f);
    for (int i = 0; i < 124; i++) RawVideo_decay();
    EXPECT_GT(RawVideo_line(50)->life, 0.0f);
    RawVideo_decay();
    EXPECT_FLOAT_EQ(RawVideo_line(50)->life, 0.0f) << "125 steps of 0.008";
    RawVideo_restoreLife();
    EXPECT_FLOAT_EQ(RawVideo_line(50)->life, 1.0f);
}

struct ClearCase { const char* name; int16_t request; bool videoCleared; };
static const ClearCase kClear[] = {
    {"echoes only keeps the video", kDBankClearEchoes, false},
    {"all clears the video",        kDBankClearAll,    true},
    {"video clears the video",      kDBankClearVideo,  true},
};

TEST_F(RawVideoTest, ClearRequestsOfTheBankEmptyTheLines) {
    for (const ClearCase& c : kClear) {
        SCOPED_TRACE(c.name);
        commitLine(deg(60), ramp(4));
        RawVideo_import(0.0f);
        RawVideo_decay();
        DBank_header()->clearRequest = c.request;
        DBank_update(0.0f);
        EXPECT_EQ(DBank_header()->clearRequest, 0);
        EXPECT_EQ(RawVideo_line(60)->count, c.videoCleared ? 0 : 4);
        if (c.videoCleared) {
            EXPECT_FLOAT_EQ(RawVideo_line(60)->life, 1.0f);
        }
    }
}

TEST_F(RawVideoTest, DegreesOutsideTheSectorAreHiddenUntilTheCommandWidensIt) {
    Wiper_configure(deg(-10), deg(10), 1);
    commitLine(deg(30), ramp(3));
    RawVideo_import(0.0f);
    EXPECT_EQ(RawVideo_line(30)->hidden, 1) << "imported but not drawn";
    EXPECT_EQ(RawVideo_line(30)->count, 3);

    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    send_Wiper_setAperture(deg(-40), deg(40));
    RControl_process();
    EXPECT_EQ(RawVideo_line(30)->hidden, 0);
    EXPECT_EQ(RawVideo_line(50)->hidden, 1);
    send_Wiper_setBeamOffset(deg(30));
    RControl_process();
    EXPECT_EQ(RawVideo_line(50)->hidden, 0) << "the beam offset moves the sector";
}

TEST_F(RawVideoTest, CommandsReachTheVideo) {
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    send_Radar_setDecay(30.0f);
    send_Runtime_setAccuracy(3);
    RControl_process();
    EXPECT_FLOAT_EQ(RawVideo_decayStep(), 0.03f);
    EXPECT_FLOAT_EQ(RawVideo_pointSize(), 3.0f);
    send_Runtime_setAccuracy(0);
    RControl_process();
    EXPECT_FLOAT_EQ(RawVideo_pointSize(), 1.0f) << "a point is at least one pixel";
}

// ---- Projection

TEST_F(RawVideoTest, PpiRunsSpreadOverOneDegreeAtTheirRange) {
    EngineFixture_setView(1000, 250.0f);
    commitLine(deg(90), {{150000.0f, 0.0f}, {9000.0f, 0.0f}});
    RawVideo_import(0.0f);
    const VideoPoint& far = RawVideo_line(90)->points[0];
    // 150 km at 1000 units / 250 km: 600 units east of the centre.
    EXPECT_EQ(far.x, 600);
    EXPECT_EQ(far.y, 0);
    EXPECT_EQ(far.n, 6) << "10.5 units of arc in points of size 1, two units apart";
    EXPECT_NEAR(far.dy, -600.0 * sin(M_PI / 180) / 6, 1e-3);
    EXPECT_NEAR(far.dx, 0.0f, 1e-3);
    EXPECT_EQ(RawVideo_line(90)->points[1].n, 1) << "near the radar: one point";
}

TEST_F(RawVideoTest, AZoomedViewCapsTheRunAndSaturatesThePosition) {
    Runtime_setZoom(1e6f);
    commitLine(deg(45), {{150000.0f, 0.0f}});
    RawVideo_import(0.0f);
    const VideoPoint& p = RawVideo_line(45)->points[0];
    EXPECT_EQ(p.n, kVideoMaxPointsPerRun);
    EXPECT_EQ(p.x, 32767);
    EXPECT_EQ(p.y, 32767);
    EXPECT_EQ(p.offView, 0) << "mode 2 without a bearing ring clips nothing";
    Runtime_setZoom(1.0f);
}

TEST_F(RawVideoTest, ModeOneMarksSamplesOffTheView) {
    g_runtime.radarMode = 1;
    commitLine(0.0f, {{100000.0f, 0.0f}, {400000.0f, 0.0f}});
    RawVideo_import(0.0f);
    EXPECT_EQ(RawVideo_line(0)->points[0].offView, 0);
    EXPECT_EQ(RawVideo_line(0)->points[1].offView, 1) << "1333 units north of a view of 1000";
}

TEST_F(RawVideoTest, BScopeRunsAreOneDegreeOfTheSectorWide) {
    g_runtime.radarMode = 4;
    commitLine(0.0f, {{150000.0f, 0.0f}});
    RawVideo_import(0.0f);
    const VideoPoint& p = RawVideo_line(0)->points[0];
    EXPECT_EQ(p.x, (int)BMode_azimuthToX(0.0f));
    EXPECT_EQ(p.y, (int)BMode_rangeToY(150.0f));
    EXPECT_EQ(p.n, 3) << "1000 units over 360 degrees: 2.8 units a degree";
    EXPECT_FLOAT_EQ(p.dx, 2.0f);

    Wiper_configure(0.0f, 0.0f, 1);
    RawVideo_rebuild();
    EXPECT_EQ(RawVideo_line(0)->points[0].n, 1) << "a sector of no width: one point";
}

// ---- The picture

static const Rgb kFullVideo = {74, 150, 89};   // the base colour at intensity 1

// A point on an integer position lies on a pixel corner at one unit a
// pixel; the brightest of the pixels around it is the one GL lit.
static Rgb brightestNear(RawVideoDrawTest* f, int wx, int wy) {
    Rgb best{0, 0, 0};
    for (int y = wy - 1; y <= wy + 1; y++)
        for (int x = wx - 1; x <= wx + 1; x++) {
            const Rgb c = f->pixelAt(x, y);
            if (c.g > best.g) best = c;
        }
    return best;
}

TEST_F(RawVideoDrawTest, ASampleIsAPointAtItsPixelAndFadesFrameByFrame) {
    RawVideo_setDecay(0.25f);
    commitLine(deg(90), {{50000.0f, 84.67f}});   // 50 km east: 50 units at 1 unit a km
    RawVideo_import(0.0f);
    RawVideo_draw();
    EXPECT_TRUE(Rgb_near(brightestNear(this, 150, 100), kFullVideo, 2)) << brightestNear(this, 150, 100);
    EXPECT_EQ(litPixels(0, 0, 199, 199), 1) << "one sample, one pixel";

    const int expected[] = {112, 75, 37, 0};   // green after 1, 2, 3 and 4 decay steps
    for (int g : expected) {
        RawVideo_decay();
        beginFrame(100, 100);
        RawVideo_draw();
        EXPECT_NEAR(brightestNear(this, 150, 100).g, g, 2) << "life " << RawVideo_line(90)->life;
    }
}

TEST_F(RawVideoDrawTest, HiddenDegreesAndSamplesBeyondTheRingAreNotDrawn) {
    commitLine(deg(90), {{50000.0f, 84.67f}});
    RawVideo_import(0.0f);
    Wiper_configure(deg(-10), deg(10), 1);
    RawVideo_updateHidden();
    RawVideo_draw();
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0);
}

// At the engine's two units a pixel: a sample far out is a row of pixels
// along its arc, one degree long, beside the sample's own position.
class RawVideoRunTest : public GlFixture {
protected:
    RawVideoRunTest() { width = 1000; height = 1000; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = startVideo(1000, 100.0f);
        beginFrame(1000, 1000);
    }
    std::string dir;
};

static bool isVideo(const Rgb& c) { return Rgb_near(c, kFullVideo, 3); }

TEST_F(RawVideoRunTest, ASampleFarOutIsARunAlongItsArc) {
    // 90 km east: 900 units, an arc of 15.7 units in 8 steps of 1.96 southwards.
    commitLine(deg(90), {{90000.0f, 84.67f}});
    RawVideo_import(0.0f);
    ASSERT_EQ(RawVideo_line(90)->points[0].n, 8);
    RawVideo_draw();
    const int run = EngineFixture_countIn(1000, 1000, 948, 500, 952, 510, isVideo);
    EXPECT_GE(run, 7) << "about 8 pixels of arc";
    EXPECT_LE(run, 10);
    EXPECT_EQ(EngineFixture_countIn(1000, 1000, 0, 0, 999, 499, isVideo), 0) << "the arc runs clockwise";
    EXPECT_EQ(EngineFixture_countIn(1000, 1000, 0, 0, 999, 999, isVideo), run) << "and nowhere else";
}

// Samples that project to the same start are drawn over by the last one:
// its colour is the one that shows.
TEST_F(RawVideoRunTest, SamplesOnOneSpotShowTheLastOne) {
    commitLine(deg(90), {{90000.0f, 84.67f}, {90010.0f, 0.0f}});
    RawVideo_import(0.0f);
    ASSERT_EQ(RawVideo_line(90)->points[0].x, RawVideo_line(90)->points[1].x);
    RawVideo_draw();
    EXPECT_EQ(EngineFixture_countIn(1000, 1000, 0, 0, 999, 999, isVideo), 0) << "the bright one is drawn over";
    const Rgb half = {37, 75, 45};
    EXPECT_GE(EngineFixture_countIn(1000, 1000, 948, 500, 952, 510,
                                    [&](const Rgb& c) { return Rgb_near(c, half, 3); }), 7);
}

// The whole engine: a line committed to its bank shows in the next frame.
class RawVideoScopeTest : public GlFixture {
protected:
    RawVideoScopeTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_startRuntime(dir, 200, nullptr);
    }
    void TearDown() override {
        if (!IsSkipped()) EngineFixture_stopRuntime();
        GlFixture::TearDown();
    }
    std::string dir;
};

TEST_F(RawVideoScopeTest, ACommittedLineIsDrawnByTheRuntime) {
    Runtime_setRadarMode(1);   // no sweep, rings or radials over the video
    std::vector<VideoSample> line;
    for (int i = 0; i < 200; i++) line.push_back({g_radarView.scale * 1000.0f * (0.3f + 0.002f * i), 84.67f});
    commitLine(deg(90), line);
    EngineFixture_frame();
    EXPECT_EQ(DBank_header()->videoLineReady, 0);
    Runtime_display();
    // East of the centre, 0.3 .. 0.7 of the radius.
    const int lit = litPixels(100 + 32, 95, 100 + 68, 105);
    EXPECT_GE(lit, 30);
    EXPECT_EQ(litPixels(0, 0, 199, 80), 0) << "nothing north of the line";
}
