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
#include "plat.h"
#include "radar.h"
#include "rcontrol.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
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

// A line's pixels are kept between frames: a new line of the degree, or
// single points and runs taking turns along one line, are drawn as they
// are now, in their order. A line further out at 95 degrees keeps the
// drawn part of the picture wide, so what the east line left must be
// cleared, not just left out of the quad.
TEST_F(RawVideoRunTest, KeptPixelsFollowTheLine) {
    commitLine(deg(95), {{98000.0f, 84.67f}});   // window pixel (988, 542) and south
    RawVideo_import(0.0f);
    commitLine(deg(90), {{90000.0f, 84.67f}});
    RawVideo_import(0.0f);
    RawVideo_draw();
    ASSERT_EQ(RawVideo_drewPicture(), 1);
    ASSERT_GE(EngineFixture_countIn(1000, 1000, 948, 500, 952, 510, isVideo), 7);

    beginFrame(1000, 1000);
    commitLine(deg(90), {{50000.0f, 84.67f}});   // 500 units east: a run of 4 steps
    RawVideo_import(0.0f);
    RawVideo_draw();
    EXPECT_EQ(EngineFixture_countIn(1000, 1000, 940, 490, 960, 520, isVideo), 0) << "the old line is gone";
    EXPECT_GE(EngineFixture_countIn(1000, 1000, 748, 500, 752, 506, isVideo), 3) << "the new one shows";
    EXPECT_GE(EngineFixture_countIn(1000, 1000, 980, 538, 995, 556, isVideo), 7) << "the line at 95 stays";

    // A run, a single point near the centre, and a brighter run over the first.
    beginFrame(1000, 1000);
    commitLine(deg(90), {{90000.0f, 0.0f}, {1000.0f, 84.67f}, {90010.0f, 84.67f}});
    RawVideo_import(0.0f);
    ASSERT_EQ(RawVideo_line(90)->runCount, 3);
    ASSERT_EQ(RawVideo_line(90)->runs[1].single, 1);
    RawVideo_draw();
    EXPECT_GE(EngineFixture_countIn(1000, 1000, 948, 500, 952, 510, isVideo), 7) << "the last run on top";
    EXPECT_GE(EngineFixture_countIn(1000, 1000, 503, 498, 507, 502, isVideo), 1) << "the single point";
    EXPECT_EQ(RawVideo_lastDrawn(), 1);

    beginFrame(1000, 1000);
    RawVideo_clear();
    RawVideo_draw();
    EXPECT_EQ(EngineFixture_countIn(1000, 1000, 0, 0, 999, 999, isVideo), 0) << "cleared lines leave nothing";
}

// ---- The picture against GL's own points
//
// The same lines drawn by the test as GL points, every point of every run
// the projection kept, and by the video's picture, each over a grey ground
// that must show wherever there is no video: the pixels must match.

struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;   // rows from the bottom
    const uint8_t* at(int x, int y) const { return &rgba[4 * ((size_t)y * w + x)]; }
};

static Frame readFrame(int w, int h) {
    Frame f;
    f.w = w;
    f.h = h;
    f.rgba.resize((size_t)w * h * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return f;
}

static uint8_t toByte(float v) { return v <= 0.0f ? 0 : v >= 1.0f ? 255 : (uint8_t)(v * 255.0f + 0.5f); }

static void drawWithGlPoints() {
    glPointSize((float)(int)RawVideo_pointSize());
    glBegin(GL_POINTS);
    for (int d = 0; d < kVideoLines; d++) {
        const RawVideoLine* line = RawVideo_line(d);
        const float b = g_runtime.contrast * line->life;
        if (line->hidden || b == 0.0f) continue;
        for (int r = 0; r < line->runCount; r++) {
            const VideoPoint& p = line->points[line->runs[r].sample];
            const float f = b * p.intensity;
            glColor3ub(toByte(g_runtime.baseColor[0] * f), toByte(g_runtime.baseColor[1] * f),
                       toByte(g_runtime.baseColor[2] * f));
            if (p.n == 1) glVertex2f((float)p.x, (float)p.y);
            else
                for (int j = 1; j <= p.n; j++) glVertex2f((float)p.x + (float)j * p.dx, (float)p.y + (float)j * p.dy);
        }
    }
    glEnd();
}

// Pixels that differ, with the first few for the message.
static int differing(const Frame& a, const Frame& b, std::string* where) {
    int n = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++)
            if (memcmp(a.at(x, y), b.at(x, y), 3) != 0 && n++ < 5) {
                char text[96];
                snprintf(text, sizeof text, " (%d,%d) %d,%d,%d vs %d,%d,%d", x, y, a.at(x, y)[0], a.at(x, y)[1],
                         a.at(x, y)[2], b.at(x, y)[0], b.at(x, y)[1], b.at(x, y)[2]);
                *where += text;
            }
    return n;
}

static int litIn(const Frame& f) {
    int n = 0;
    for (size_t i = 0; i < f.rgba.size(); i += 4) n += (f.rgba[i] | f.rgba[i + 1] | f.rgba[i + 2]) != 0;
    return n;
}

class RawVideoPictureTest : public GlFixture {
protected:
    RawVideoPictureTest() { width = 300; height = 240; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = startVideo(300, 100.0f);
        g_radarView.viewHeight = 240;   // two units a pixel both ways
        g_radarView.radius = 240;
    }
    // A frame of view -viewW..viewW by -viewH..viewH on a grey ground.
    void beginGround(int viewW, int viewH) {
        beginFrame(viewW, viewH);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    std::string dir;
};

struct PictureCase {
    const char* name;
    int   mode;       // 2 PPI, 4 B-scope
    int   size;       // point size
    float zoom;
    int   viewW, viewH;   // the projection's half sizes
    float contrast;
    int   decaySteps;
};
static const PictureCase kPicture[] = {
    {"PPI, points of 1",                   2, 1, 1.0f, 300, 240, 1.0f,  0},
    {"PPI, points of 2",                   2, 2, 1.0f, 300, 240, 1.0f,  0},
    {"PPI, points of 3",                   2, 3, 1.0f, 300, 240, 1.0f,  0},
    {"PPI zoomed past the window's edges", 2, 3, 2.5f, 300, 240, 1.0f,  0},
    {"PPI at one unit a pixel",            2, 1, 1.0f, 150, 120, 1.0f,  0},
    {"PPI dimmed and faded",               2, 1, 1.0f, 300, 240, 0.6f, 40},
    {"B-scope, points of 1",               4, 1, 1.0f, 300, 240, 1.0f,  0},
    {"B-scope, points of 3",               4, 3, 1.0f, 300, 240, 1.0f,  0},
};

// Lines at a spread of degrees, dense near the radar and sparse far out,
// with amplitudes that change along them.
static void commitSpread() {
    for (int d = 0; d < kVideoLines; d += 7) {
        std::vector<VideoSample> line;
        for (int i = 0; i < 400; i++) {
            const float km = 0.3f * (float)i + 0.002f * (float)(i * i) + 0.05f * (float)(d % 5);
            line.push_back({1000.0f * km, (float)((i * 7 + d * 13) % 110)});
        }
        commitLine(deg(d), line);
        RawVideo_import(0.0f);
    }
}

TEST_F(RawVideoPictureTest, ThePictureLightsThePixelsOfGlPoints) {
    for (const PictureCase& c : kPicture) {
        SCOPED_TRACE(c.name);
        g_runtime.radarMode = c.mode;
        g_runtime.contrast = c.contrast;
        g_radarView.zoom = c.zoom;
        g_radarView.viewWidth = c.viewW;
        g_radarView.viewHeight = c.viewH;
        RawVideo_setPointSize((float)c.size);
        RawVideo_clear();
        commitSpread();
        for (int i = 0; i < c.decaySteps; i++) RawVideo_decay();

        std::string where;
        beginGround(c.viewW, c.viewH);
        const Frame ground = readFrame(width, height);
        drawWithGlPoints();
        const Frame expected = readFrame(width, height);
        beginGround(c.viewW, c.viewH);
        RawVideo_draw();
        ASSERT_EQ(RawVideo_drewPicture(), 1);
        const Frame got = readFrame(width, height);
        ASSERT_GT(differing(expected, ground, &where), 2000) << "the lines cover a good part of the window";
        where.clear();
        EXPECT_EQ(differing(got, expected, &where), 0) << where;
    }
    g_radarView.zoom = 1.0f;
}

// Beyond the largest picture the runs go to GL as points and segments:
// the video still shows where it did. (A segment of width 1 lights about
// one pixel less than the row of points it stands for.)
TEST_F(RawVideoPictureTest, AWindowBeyondTheLargestPictureIsDrawnByGl) {
    commitSpread();
    beginFrame(300, 240);
    RawVideo_draw();
    const Frame picture = readFrame(width, height);
    RawVideo_limitPicture(299);
    beginFrame(300, 240);
    RawVideo_draw();
    RawVideo_limitPicture(0);
    EXPECT_EQ(RawVideo_drewPicture(), 0);
    const Frame gl = readFrame(width, height);
    std::string where;
    int both = 0, glOnly = 0, pictureOnly = 0;
    for (size_t i = 0; i < gl.rgba.size(); i += 4) {
        const bool a = (gl.rgba[i] | gl.rgba[i + 1] | gl.rgba[i + 2]) != 0;
        const bool b = (picture.rgba[i] | picture.rgba[i + 1] | picture.rgba[i + 2]) != 0;
        both += a && b, glOnly += a && !b, pictureOnly += b && !a;
    }
    EXPECT_LT(glOnly, (both + glOnly) / 50) << "hardly anything where the picture has no video";
    EXPECT_GT(both, (both + pictureOnly) / 2) << "most of what the picture shows";

    beginFrame(300, 240);
    RawVideo_draw();
    EXPECT_EQ(RawVideo_drewPicture(), 1) << "back to the picture";
    EXPECT_EQ(differing(readFrame(width, height), picture, &where), 0) << where;
}

// One sample at (x, y): its only lit pixels are the size x size block about
// the window pixel of (x, y), in the video colour; every other pixel keeps
// what the frame held before the video (here a grey ground).
struct BlockCase { const char* name; int size; float km; int degree; };
static const BlockCase kBlock[] = {
    {"a point of 1",                1, 5.0f,  90},
    {"a point of 2",                2, 5.0f,  90},
    {"a point of 3",                3, 5.0f,  90},
    {"a point of 3 north-west",     3, 9.0f, 315},
};

TEST_F(RawVideoPictureTest, APointLightsABlockOfItsSizeAndLeavesTheRest) {
    for (const BlockCase& c : kBlock) {
        SCOPED_TRACE(c.name);
        RawVideo_setPointSize((float)c.size);
        RawVideo_clear();
        commitLine(deg(c.degree), {{1000.0f * c.km, 84.67f}});
        RawVideo_import(0.0f);
        const VideoPoint& p = RawVideo_line(c.degree)->points[0];
        ASSERT_EQ(p.n, 1);
        beginGround(300, 240);
        RawVideo_draw();
        const Frame f = readFrame(width, height);
        int x0 = width, y0 = height, x1 = -1, y1 = -1, video = 0, other = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const uint8_t* q = f.at(x, y);
                const Rgb rgb{q[0], q[1], q[2]};
                if (Rgb_near(rgb, kFullVideo, 1)) {
                    video++;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                } else if (!Rgb_near(rgb, Rgb{128, 128, 128}, 1)) {
                    other++;
                }
            }
        EXPECT_EQ(video, c.size * c.size);
        EXPECT_EQ(x1 - x0 + 1, c.size);
        EXPECT_EQ(y1 - y0 + 1, c.size);
        EXPECT_EQ(other, 0) << "the ground shows wherever there is no video";
        // The point's window position, two units a pixel from the centre.
        const float wx = (p.x + 300) / 2.0f, wy = (p.y + 240) / 2.0f;
        EXPECT_LE(std::fabs((x0 + x1 + 1) / 2.0f - wx), 0.5f) << "about the point's column " << wx;
        EXPECT_LE(std::fabs((y0 + y1 + 1) / 2.0f - wy), 0.5f) << "about the point's row " << wy;
    }
}

// A point size beyond the GL's largest (a command can ask for any) is
// drawn at the GL's largest, as GL points are.
TEST_F(RawVideoPictureTest, AHugePointSizeIsTheGlsLargest) {
    RawVideo_setPointSize(1e9f);
    commitLine(deg(90), {{20000.0f, 84.67f}});
    RawVideo_import(0.0f);
    beginGround(300, 240);
    drawWithGlPoints();
    const Frame expected = readFrame(width, height);
    beginGround(300, 240);
    RawVideo_draw();
    ASSERT_EQ(RawVideo_drewPicture(), 1);
    std::string where;
    EXPECT_EQ(differing(readFrame(width, height), expected, &where), 0) << where;
}

// The B-scope draws a sample as a row of n points two units apart from
// one step right of its position.
TEST_F(RawVideoPictureTest, ABScopeSampleIsARowFromItsPixel) {
    g_runtime.radarMode = 4;
    Wiper_configure(deg(-60), deg(60), 1);   // 2.5 units a degree: runs of 3
    commitLine(deg(30), {{60000.0f, 84.67f}});
    RawVideo_import(0.0f);
    const VideoPoint& p = RawVideo_line(30)->points[0];
    ASSERT_EQ(p.n, 3);
    beginFrame(300, 240);
    RawVideo_draw();
    const Frame f = readFrame(width, height);
    const int row = (int)std::floor((p.y + 240) / 2.0f), first = (int)std::floor((p.x + 2 + 300) / 2.0f);
    int lit = 0, inRow = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t* q = f.at(x, y);
            if (!Rgb_near(Rgb{q[0], q[1], q[2]}, kFullVideo, 1)) continue;
            lit++;
            inRow += y == row && x >= first && x < first + 3;
        }
    EXPECT_EQ(lit, 3);
    EXPECT_EQ(inRow, 3) << "row " << row << " from column " << first;
}

// A new window size: the picture takes the new viewport, the sample lands
// at its projected pixel there, and nothing of the old size remains.
TEST_F(RawVideoPictureTest, AResizedWindowPutsTheSampleAtItsNewPixel) {
    commitLine(deg(90), {{20000.0f, 84.67f}});
    RawVideo_import(0.0f);
    beginFrame(300, 240);
    RawVideo_draw();
    ASSERT_EQ(litIn(readFrame(width, height)), 1);

    // The window's lower-left 200 x 160 pixels, as the engine sets its view
    // for a window of that size.
    glViewport(0, 0, 200, 160);
    g_radarView.viewWidth = 200;
    g_radarView.viewHeight = 160;
    g_radarView.radius = 160;
    RawVideo_rebuild();
    const VideoPoint& p = RawVideo_line(90)->points[0];
    beginFrame(200, 160);
    RawVideo_draw();
    glViewport(0, 0, width, height);
    const Frame f = readFrame(width, height);
    EXPECT_EQ(litIn(f), 1);
    const int wx = (p.x + 200) / 2, wy = (p.y + 160) / 2;   // both even: the pixel up and right
    const uint8_t* q = f.at(wx, wy);
    EXPECT_TRUE(Rgb_near(Rgb{q[0], q[1], q[2]}, kFullVideo, 1)) << "pixel " << wx << "," << wy;

    // Only the GL's mapping changes: the view as before on a viewport of
    // half the window, four units a pixel.
    g_radarView.viewWidth = 300;
    g_radarView.viewHeight = 240;
    g_radarView.radius = 240;
    RawVideo_rebuild();
    ASSERT_EQ(RawVideo_line(90)->points[0].x, 48);
    ASSERT_EQ(RawVideo_line(90)->points[0].y, 0);
    beginFrame(300, 240);
    RawVideo_draw();   // the lines' pixels for the full window
    beginFrame(300, 240);
    glViewport(0, 0, 150, 120);
    RawVideo_draw();
    glViewport(0, 0, width, height);
    const Frame g = readFrame(width, height);
    EXPECT_EQ(litIn(g), 1);
    q = g.at(87, 60);   // (48 + 300) / 4, 240 / 4
    EXPECT_TRUE(Rgb_near(Rgb{q[0], q[1], q[2]}, kFullVideo, 1)) << "pixel 87,60";
}

// A window opened again has a new GL context: the picture's texture is
// made again in it.
TEST_F(RawVideoPictureTest, ANewContextGetsTheTextureAgain) {
    commitLine(deg(90), {{20000.0f, 84.67f}});
    RawVideo_import(0.0f);
    beginFrame(300, 240);
    RawVideo_draw();
    ASSERT_EQ(litIn(readFrame(width, height)), 1);
    Plat_closeWindow();
    ASSERT_TRUE(GlFixture_openWindow(width, height));
    beginFrame(300, 240);
    RawVideo_draw();
    EXPECT_EQ(litIn(readFrame(width, height)), 1);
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
