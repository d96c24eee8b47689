// htrack_test.cpp -- history trails: the adding results and capacities,
// growth and reuse of the point arrays, fading, which points and which
// trails are drawn (across the 16-bit stamp wrap), re-placing and the move
// of the radar origin.
#include "htrack.h"

#include "engine_fixture.h"
#include "gl_fixture.h"
#include "log.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "test_env.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

static const double kPi = 3.14159265358979323846;

// Placements. Raw: (azimuth, range) are the screen position itself, so a
// test puts points exactly where it wants them. Plane: 10 units per km.
static void placeRaw(float az, float r, float* x, float* y) {
    *x = az;
    *y = r;
}
static void placePlane(float az, float r, float* x, float* y) {
    *x = 10.0f * r * std::sin(az);
    *y = 10.0f * r * std::cos(az);
}

static void resetList(HTrackList* list, int capacity) {
    HTrack_free(list);
    *list = HTrackList{};
    ASSERT_EQ(HTrack_alloc(list, capacity), 1);
    HTrack_show(list, 1);
    HTrack_setDuration(list, 30.0f);
    HTrack_setDecay(list, 0.25f);
    HTrack_setPlacement(list, placeRaw);
}

// Draw hook that records which trails were drawn.
static std::vector<int> s_drawn;
static void recordTrail(HTrackEntry* track, float) { s_drawn.push_back(track->id); }

class HTrackTest : public ::testing::Test {
protected:
    HTrackList list{};
    std::string dir;
    void SetUp() override {
        dir = TestEnv_scratchDir();
        Log_close();
        g_runtime.radarMode = 1;
        g_runtime.simTime = 0.0;
        EngineFixture_setView(100, 300.0f);
        resetList(&list, 4);
        s_drawn.clear();
    }
    void TearDown() override {
        HTrack_free(&list);
        Log_close();
    }
    // One point at a simulated time.
    int addAt(double t, int id, float az, float r, float life = 1.0f) {
        g_runtime.simTime = t;
        return HTrack_addHTrack(&list, id, az, r, life);
    }
    std::vector<int> drawnIds() {
        s_drawn.clear();
        HTrack_setDrawHook(&list, recordTrail);
        HTrack_draw(&list);
        return s_drawn;
    }
};

// ---- Adding

TEST_F(HTrackTest, AddResults) {
    HTrack_show(&list, 0);
    EXPECT_EQ(addAt(0, 7, 1, 1), kHTrackRefused) << "hidden list";
    HTrack_show(&list, 1);
    EXPECT_EQ(addAt(0, 7, 1, 1), kHTrackNew);
    EXPECT_EQ(addAt(1, 7, 2, 2), kHTrackAppended);
    EXPECT_EQ(addAt(1, 8, 3, 3), kHTrackNew);
    EXPECT_EQ(addAt(1, 0, 3, 3), kHTrackRefused) << "id 0 marks a free entry";
    EXPECT_EQ(addAt(1, 9, NAN, 3), kHTrackRefused);
    EXPECT_EQ(addAt(1, 9, 3, INFINITY), kHTrackRefused);
    EXPECT_EQ(list.count, 2);
    ASSERT_EQ(list.entries[0].count, 2);
    EXPECT_EQ(list.entries[0].points[1].x, 2);
    EXPECT_EQ(list.entries[0].points[1].stamp, 1);

    // Free trail 7 by fading it out; the next new id takes its entry.
    list.entries[0].life = 0.0f;
    for (int i = 0; i < 51; i++) HTrack_decay(&list);
    EXPECT_EQ(list.entries[0].id, 0);
    EXPECT_EQ(addAt(2, 9, 4, 4), kHTrackReused);
    EXPECT_EQ(list.entries[0].id, 9);
    EXPECT_EQ(list.entries[0].count, 1) << "a reused entry starts a fresh trail";
    EXPECT_EQ(list.count, 2);
}

TEST_F(HTrackTest, FullListIsRefusedWithTheLogLine) {
    ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
    for (int id = 1; id <= 4; id++) EXPECT_EQ(addAt(0, id, 0, 0), kHTrackNew);
    EXPECT_EQ(addAt(0, 5, 0, 0), kHTrackRefused);
    EXPECT_EQ(addAt(0, 6, 0, 0), kHTrackRefused);
    EXPECT_EQ(addAt(0, 2, 1, 1), kHTrackAppended) << "known ids still take points";
    EXPECT_EQ(list.count, 4);
    Log_close();
    EXPECT_EQ(TestEnv_readFile(dir + "/fout.txt"),
              "HTrack_addHTrack ERROR. Maximum of 4 reached!\n"
              "HTrack_addHTrack ERROR. Maximum of 4 reached! ... repeated 1 times\n");
}

TEST_F(HTrackTest, ZeroCapacityRefusesEverything) {
    resetList(&list, 0);
    EXPECT_EQ(addAt(0, 1, 0, 0), kHTrackRefused);
    EXPECT_EQ(list.count, 0);
}

TEST_F(HTrackTest, PointsGrowInStepsOfThirty) {
    for (int i = 0; i < 30; i++) addAt(5, 1, (float)i, 0);
    EXPECT_EQ(list.entries[0].capacity, 30);
    EXPECT_EQ(addAt(5, 1, 30, 0), kHTrackAppended);
    EXPECT_EQ(list.entries[0].capacity, 60);
    EXPECT_EQ(list.entries[0].count, 31);
    EXPECT_EQ(list.entries[0].points[30].x, 30);
}

// A full array first drops the points the trail no longer draws.
TEST_F(HTrackTest, FullArrayDropsOldPointsBeforeGrowing) {
    for (int i = 0; i < 30; i++) addAt(i, 1, (float)i, 0);   // stamps 0..29
    EXPECT_EQ(addAt(45, 1, 45, 0), kHTrackAppended);          // limit 15: 0..14 go
    const HTrackEntry& t = list.entries[0];
    EXPECT_EQ(t.capacity, 30);
    ASSERT_EQ(t.count, 16);
    EXPECT_EQ(t.points[0].stamp, 15);
    EXPECT_EQ(t.points[14].stamp, 29);
    EXPECT_EQ(t.points[15].x, 45);
}

TEST_F(HTrackTest, ClearKeepsThePointArrays) {
    for (int i = 0; i < 40; i++) addAt(1, 3, 0, 0);
    const HTrackPoint* kept = list.entries[0].points;
    HTrack_clear(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.entries[0].id, 0);
    EXPECT_EQ(addAt(2, 4, 0, 0), kHTrackNew);
    EXPECT_EQ(list.entries[0].points, kept);
    EXPECT_EQ(list.entries[0].capacity, 60);
    EXPECT_EQ(list.entries[0].count, 1);
}

// Radar modes that do not place keep the stored position: a trail's newest
// point, or (0, 0) for a new trail.
TEST_F(HTrackTest, ModesThatDoNotPlaceKeepPositions) {
    addAt(0, 1, 40, 50);
    g_runtime.radarMode = 3;
    addAt(0, 1, 70, 80);
    addAt(0, 2, 70, 80);
    EXPECT_EQ(list.entries[0].points[1].x, 40);
    EXPECT_EQ(list.entries[0].points[1].y, 50);
    EXPECT_EQ(list.entries[0].points[1].azimuth, 70.0f) << "the polar position is kept";
    EXPECT_EQ(list.entries[1].points[0].x, 0);
    EXPECT_EQ(list.entries[1].points[0].y, 0);
    g_runtime.radarMode = 4;
    HTrack_project(&list);
    EXPECT_EQ(list.entries[0].points[1].x, 70);
    EXPECT_EQ(list.entries[1].points[0].y, 80);
}

// ---- Fading

TEST_F(HTrackTest, FadedTrailKeepsItsIdForFiftySteps) {
    addAt(0, 5, 0, 0, 0.5f);   // decay 0.25: 0.5 -> 0.25 -> 0 (two steps), then faded
    HTrack_decay(&list);
    HTrack_decay(&list);
    EXPECT_LE(list.entries[0].life, 0.01f);
    EXPECT_TRUE(drawnIds().empty()) << "a faded trail is not drawn";
    for (int i = 0; i < 50; i++) HTrack_decay(&list);
    EXPECT_EQ(list.entries[0].id, 5);
    EXPECT_EQ(list.entries[0].fadedSteps, 50);

    EXPECT_EQ(addAt(1, 5, 1, 1, 1.0f), kHTrackAppended) << "a feed revives it";
    EXPECT_EQ(list.entries[0].fadedSteps, 0);
    EXPECT_EQ(list.entries[0].count, 2);
    EXPECT_EQ(drawnIds(), std::vector<int>{5});

    list.entries[0].life = 0.0f;
    for (int i = 0; i < 51; i++) HTrack_decay(&list);
    EXPECT_EQ(list.entries[0].id, 0) << "freed after the 51st faded step";
    EXPECT_EQ(list.entries[0].count, 0);
}

// ---- Which trails are drawn

struct VisibilityCase {
    const char* name;
    int radarMode;
    float x[3];       // screen x of the points, oldest first (y 0)
    double t[3];      // their simulated times
    double now;
    bool drawn;
};

static const VisibilityCase kVisibility[] = {
    {"inside the view", 1, {0, 10, 20}, {10, 20, 30}, 40, true},
    {"first point outside the view hides the trail", 1, {-150, 10, 20}, {20, 30, 40}, 45, false},
    {"also when it is older than the duration", 1, {-150, 10, 20}, {10, 30, 40}, 45, false},
    {"newer points outside do not hide it", 1, {0, -150, -150}, {20, 30, 40}, 45, true},
    {"every point too old: still handed to the drawing", 1, {0, 10, 20}, {0, 1, 2}, 100, true},
    {"B-scope uses the view too", 4, {-150, 10, 20}, {20, 30, 40}, 45, false},
};

// Whether a trail is drawn is decided by its first (oldest) point alone.
TEST_F(HTrackTest, VisibilityByTheFirstPoint) {
    for (const VisibilityCase& c : kVisibility) {
        SCOPED_TRACE(c.name);
        resetList(&list, 4);
        g_runtime.radarMode = c.radarMode;
        for (int i = 0; i < 3; i++) addAt(c.t[i], 1, c.x[i], 0);
        g_runtime.simTime = c.now;
        EXPECT_EQ(drawnIds().size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(HTrackTest, HiddenListDrawsNothing) {
    addAt(0, 1, 0, 0);
    HTrack_show(&list, 0);
    EXPECT_TRUE(drawnIds().empty());
}

// In the PPI with sweep the active bearing ring is the edge: a point inside
// the view but beyond the centred ring is hidden there, not in mode 1.
TEST_F(HTrackTest, SweptPpiUsesTheBearingRing) {
    CRing_set(1);
    ASSERT_TRUE(CRing_isOn());
    addAt(0, 1, 80, 80);   // 113 from the middle; the ring has radius 95
    g_runtime.radarMode = 1;
    EXPECT_EQ(drawnIds().size(), 1u);
    g_runtime.radarMode = 2;
    EXPECT_EQ(drawnIds().size(), 0u);
    resetList(&list, 4);
    addAt(0, 1, 50, 50);
    EXPECT_EQ(drawnIds().size(), 1u);
}

// ---- Re-placing and the origin move

TEST_F(HTrackTest, ProjectPlacesEveryPointAgain) {
    HTrack_setPlacement(&list, placePlane);
    addAt(0, 1, 0.0f, 2.0f);
    addAt(1, 1, (float)(kPi / 2), 3.0f);
    EXPECT_EQ(list.entries[0].points[1].x, 30);
    HTrack_setPlacement(&list, placeRaw);
    HTrack_project(&list);
    EXPECT_EQ(list.entries[0].points[0].y, 2);
    EXPECT_EQ(list.entries[0].points[1].x, 1) << "1.5707 cut toward zero";
}

struct MoveCase {
    const char* name;
    float az, range;          // the point before, from the old origin
    float bearing, distance;  // the move, metres
};

static const MoveCase kMoves[] = {
    {"move east past a point to the north", 0.0f, 4.0f, (float)(kPi / 2), 3000.0f},
    {"move north toward a point to the north-east", 0.7f, 10.0f, 0.0f, 2500.0f},
    {"move beyond a point to the east", (float)(kPi / 2), 2.0f, (float)(kPi / 2), 4000.0f},
    {"move south-west, point west", (float)(-kPi / 2), 6.0f, (float)(-3 * kPi / 4), 1500.0f},
    {"point across the pi cut", 3.1f, 5.0f, -3.1f, 1000.0f},
    {"move of a negative distance", 0.3f, 5.0f, 1.0f, -2000.0f},
};

// The new polar position must be the old point seen from the moved radar.
TEST_F(HTrackTest, MoveOriginReexpressesPoints) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        resetList(&list, 4);
        HTrack_setPlacement(&list, placePlane);
        addAt(0, 1, c.az, c.range);
        HTrack_moveOrigin(&list, c.bearing, c.distance);
        const double d = c.distance / 1000.0;
        const double ex = c.range * std::sin(c.az) - d * std::sin(c.bearing);
        const double ey = c.range * std::cos(c.az) - d * std::cos(c.bearing);
        const HTrackPoint& p = list.entries[0].points[0];
        EXPECT_NEAR(p.range, std::hypot(ex, ey), 1e-4);
        EXPECT_NEAR(std::sin(p.azimuth), ex / std::hypot(ex, ey), 1e-4);
        EXPECT_NEAR(std::cos(p.azimuth), ey / std::hypot(ex, ey), 1e-4);
        EXPECT_NEAR(p.x, 10.0 * ex, 1.01) << "re-placed after the move";
        EXPECT_NEAR(p.y, 10.0 * ey, 1.01);
    }
}

struct MoveEdgeCase {
    const char* name;
    float az, range, bearing, distance;
    float wantAz, wantRange;
};

static const MoveEdgeCase kMoveEdges[] = {
    {"radar moves onto the point: azimuth kept", 0.4f, 5.0f, 0.4f, 5000.0f, 0.4f, 0.0f},
    {"collinear, rounding pushes the acos argument below -1", 0.3f, 0.5f, 0.3f, 300.0f, 0.3f, 0.2f},
    {"collinear beyond, rounding pushes it above 1", 0.3f, 0.5f, 0.3f, 2700.0f, (float)(0.3 + kPi), 2.2f},
    {"point on the old origin", 0.0f, 0.0f, 1.0f, 2000.0f, (float)(1.0 - kPi), 2.0f},
    {"distance 0 changes nothing", 0.5f, 3.0f, 1.0f, 0.0f, 0.5f, 3.0f},
    {"bearing not finite changes nothing", 0.5f, 3.0f, NAN, 10.0f, 0.5f, 3.0f},
};

TEST_F(HTrackTest, MoveOriginEdges) {
    for (const MoveEdgeCase& c : kMoveEdges) {
        SCOPED_TRACE(c.name);
        resetList(&list, 4);
        addAt(0, 1, c.az, c.range);
        HTrack_moveOrigin(&list, c.bearing, c.distance);
        const HTrackPoint& p = list.entries[0].points[0];
        ASSERT_TRUE(std::isfinite(p.azimuth) && std::isfinite(p.range));
        EXPECT_NEAR(p.range, c.wantRange, 1e-3);
        EXPECT_NEAR(std::remainder(p.azimuth - c.wantAz, 2 * kPi), 0.0, 2e-3);
    }
}

// ---- Pixels: the trail as a line strip

class HTrackDraw : public GlFixture {
protected:
    HTrackList list{};
    void SetUp() override {
        width = 100;
        height = 100;
        GlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_runtime.radarMode = 1;
        EngineFixture_setView(100, 300.0f);
        resetList(&list, 4);
        beginFrame(100, 100);
    }
    void TearDown() override {
        HTrack_free(&list);
        GlFixture::TearDown();
    }
    // Odd screen coordinates are pixel centres in this 2-units-per-pixel view.
    bool lit(float x, float y) {
        const Rgb p = pixelAtView(x, y);
        return p.r > 100 && p.g > 100 && p.b > 100;
    }
};

struct StripCase {
    const char* name;
    double t[5];    // times of the points at x = -79, -39, 1, 41, 81 (y 1)
    double now;
    float duration;
    bool segment[4];   // which of the four segments between them is drawn
};

static const StripCase kStrips[] = {
    {"ages 40, 30, 20 drawn, 10 stops", {0, 10, 20, 30, 40}, 45, 30, {false, false, true, true}},
    {"all within a long duration", {0, 10, 20, 30, 40}, 40, 100, {true, true, true, true}},
    {"across the wrap of the stamps", {65510, 65520, 65530, 65540, 65550}, 65555, 30,
     {false, false, true, true}},
    {"two wraps later", {131046, 131056, 131066, 131076, 131086}, 131091, 30, {false, false, true, true}},
    {"stamps on both sides of a wrap", {65530, 65532, 65534, 65536, 65538}, 65540, 9,
     {false, true, true, true}},
    {"newest point too old", {0, 10, 20, 30, 40}, 100, 30, {false, false, false, false}},
};

TEST_F(HTrackDraw, TrailIsALineStripOfItsRecentPoints) {
    const float xs[5] = {-79, -39, 1, 41, 81};
    for (const StripCase& c : kStrips) {
        SCOPED_TRACE(c.name);
        resetList(&list, 4);
        HTrack_setDuration(&list, c.duration);
        for (int i = 0; i < 5; i++) {
            g_runtime.simTime = c.t[i];
            ASSERT_NE(HTrack_addHTrack(&list, 9, xs[i], 1, 1.0f), kHTrackRefused);
        }
        g_runtime.simTime = c.now;
        beginFrame(100, 100);
        glColor3f(1, 1, 1);
        glLineWidth(1);
        HTrack_draw(&list);
        for (int s = 0; s < 4; s++) {
            const float mid = (xs[s] + xs[s + 1]) / 2.0f;
            EXPECT_EQ(lit(mid, 1), c.segment[s]) << "segment " << s << " at x " << mid;
        }
        EXPECT_FALSE(lit(1, 21)) << "nothing off the line";
    }
}

// The trail takes the colour left by what was drawn before it, and in the
// PPI its stored positions are relative to the PPI centre.
TEST_F(HTrackDraw, PpiTrailIsDrawnAboutTheCentreInTheCurrentColour) {
    g_runtime.simTime = 0;
    HTrack_addHTrack(&list, 2, -21, 1, 1.0f);
    HTrack_addHTrack(&list, 2, 21, 1, 1.0f);
    g_radarView.centreX = 0;
    g_radarView.centreY = 40;
    glColor3f(0, 1, 0);
    HTrack_draw(&list);
    EXPECT_TRUE(Rgb_near(pixelAtView(1, 41), Rgb{0, 255, 0}, 2)) << pixelAtView(1, 41);
    EXPECT_TRUE(Rgb_near(pixelAtView(1, 1), Rgb{0, 0, 0}, 0)) << pixelAtView(1, 1);

    beginFrame(100, 100);
    g_runtime.radarMode = 4;   // the B-scope places absolutely: no centre
    glColor3f(1, 1, 1);
    HTrack_draw(&list);
    EXPECT_TRUE(lit(1, 1));
    EXPECT_FALSE(lit(1, 41));
}
