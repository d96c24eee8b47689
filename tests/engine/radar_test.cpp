// radar_test.cpp -- the radar view: transforms and their inverses in the
// default window and in a smaller window with a moved PPI centre, the
// setters' side effects and refusals, the command rows, and the text helpers.
#include "radar.h"

#include "commands.h"
#include "geo.h"
#include "gl_fixture.h"
#include "grids.h"
#include "log.h"
#include "ppimode.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>

static const double kPi = 3.14159265358979323846;

// Builds a metric Position in metres, with x to the east and y to the north; the height defaults
// to 0 because most plane checks do not depend on it.
static Position metric(float x, float y, float z = 0.0f) {
    Position p;
    Position_set(&p, x, y, z, PositionMetric);
    return p;
}

// A view of the given window size, zoom and PPI centre, range 200 km and
// scale 300 km, radar at the metric origin (ox, oy).
static void setView(int size, float zoom, float cx, float cy, float ox = 0, float oy = 0) {
    // The view fields are written straight into the global g_radarView. Radius is set to the full
    // window size, not half of it, so a 1000-pixel window spans -1000 to 1000 screen units.
    g_radarView.viewWidth = size;
    g_radarView.viewHeight = size;
    g_radarView.radius = size;
    g_radarView.zoom = zoom;
    // Range and scale go through the setter rather than the fields so that rangeRatio, which is
    // derived from both, stays in step with them.
    Radar_setScale(200.0f, 300.0f);
    g_radarView.centreX = cx;
    g_radarView.centreY = cy;
    Position_set(&g_radarView.origin, ox, oy, 0, PositionMetric);
    Radar_displayUnits(1);
    // The converter is a global setting of the position code, not part of the view. It is switched
    // off here because the geographic cases expect the plain conversion of degrees to metres.
    Position_setLatLonConverter(0);
}

// The view is one global shared by all tests, so it is put back both before and after each one.
// Only what setView touches is restored: echo magnification, colouring, coordinate type and the
// origin lock keep whatever the last test left, so a test that reads them must set them first.
class RadarView_ : public ::testing::Test {
protected:
    void SetUp() override { setView(1000, 1.0f, 0, 0); }
    void TearDown() override {
        // Closes the log even when a test ended early with it open, so that later messages do not
        // land in its scratch file.
        Log_close();
        setView(1000, 1.0f, 0, 0);
    }
};

// ---- Init

TEST_F(RadarView_, InitSetsTheViewAndOverlayDefaultsButNotTheWindow) {
    // Window size, zoom, origin, echo settings and the lock are first moved away from their
    // defaults. Radar_init must then reset the origin, echo settings and lock, yet leave the 600
    // window and the zoom of 2 alone.
    setView(600, 2.0f, 0, 0, 500, 500);
    Radar_setEchoMag(3.0f);
    Radar_setMinEchoSize(1.0f);
    Radar_lockOriginDrag();
    Radar_init();
    EXPECT_EQ(g_radarView.range, 200.0f);
    EXPECT_EQ(g_radarView.scale, 300.0f);
    EXPECT_FLOAT_EQ(g_radarView.echoMag, 1.2f);
    EXPECT_EQ(g_radarView.minEchoSize, 10.0f);
    EXPECT_EQ(g_radarView.originLocked, 0);
    EXPECT_EQ(g_radarView.origin.x, 0.0f);
    EXPECT_EQ(g_radarView.origin.y, 0.0f);
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    EXPECT_EQ(g_radarView.viewWidth, 600);
    EXPECT_EQ(g_radarView.radius, 600);
    EXPECT_EQ(g_radarView.zoom, 2.0f);
    EXPECT_EQ(CRing_isOn(), 1);
    EXPECT_EQ(ARing_isOn(), 0);
    EXPECT_EQ(Wiper_isDisplayed(), 1);
    EXPECT_EQ(CGrid_labelBearings(), 4);
    EXPECT_EQ(Radial_step(), 30);
}

// ---- Transforms

struct ViewCase {
    const char* name;
    int size;
    float zoom, cx, cy, ox, oy;
    // Expected screen units per km, radius / scale x zoom. The second view gives 600 / 300 x 2 =
    // 4.
    float kmToScreen;
};

// The first view has its centre and radar at zero, where a forgotten offset would not show; the
// second moves the centre, the radar and the zoom together so that each term of the transform
// counts.
static const ViewCase kViews[] = {
    {"default window", 1000, 1.0f, 0, 0, 0, 0, 1000.0f / 300.0f},
    {"600 window, moved centre, zoom 2, moved radar", 600, 2.0f, 150, -90, 1000, 2000, 4.0f},
};

TEST_F(RadarView_, OneKilometreIsRadiusOverScaleTimesZoomEverywhere) {
    for (const ViewCase& v : kViews) {
        SCOPED_TRACE(v.name);
        setView(v.size, v.zoom, v.cx, v.cy, v.ox, v.oy);
        EXPECT_FLOAT_EQ(Radar_kmToScreen(), v.kmToScreen);

        // A point `scale` km east of the radar lies on the PPI radius (x zoom)
        // from the centre, as the range rings and blobs place it.
        Position east = metric(v.ox + 300000.0f, v.oy);
        // In the second view the point 300 km east lands at x = 150 + 600 x 2 = 1350 and y = -90.
        float sx, sy;
        Radar_worldToScreen(&east, &sx, &sy);
        EXPECT_NEAR(sx, v.cx + v.size * v.zoom, 1e-2);
        EXPECT_NEAR(sy, v.cy, 1e-3);

        // Echo sizes use the same factor: 90000 m^2 is 0.3 km across.
        EXPECT_NEAR(Radar_sizeToScreen(90000.0f), 0.3f * v.kmToScreen, 1e-4);
    }
}

struct WorldCase {
    const char* name;
    // Relative to the radar, so the same offsets serve every view; the test adds the view's own
    // origin.
    float dx, dy;   // metres from the radar
};

static const WorldCase kWorld[] = {
    {"at the radar", 0, 0},
    {"30 km east, 60 km south", 30000, -60000},
    {"north-west", -12500, 40000},
    {"far outside the view", 900000, 900000},
};

TEST_F(RadarView_, WorldToScreenAndBackAreInverse) {
    for (const ViewCase& v : kViews) {
        setView(v.size, v.zoom, v.cx, v.cy, v.ox, v.oy);
        for (const WorldCase& w : kWorld) {
            SCOPED_TRACE(::testing::Message() << v.name << ": " << w.name);
            // The height of 123 must have no effect on the screen point, and it cannot be
            // recovered: the way back gives z = 0. In the second view, 30 km east and 60 km south
            // of the radar become x = 150 + 30 x 4 = 270 and y = -90 - 60 x 4 = -330.
            Position p = metric(v.ox + w.dx, v.oy + w.dy, 123);
            float sx, sy;
            Radar_worldToScreen(&p, &sx, &sy);
            EXPECT_NEAR(sx, v.cx + w.dx / 1000.0f * v.kmToScreen, 1e-2);
            EXPECT_NEAR(sy, v.cy + w.dy / 1000.0f * v.kmToScreen, 1e-2);

            Position back;
            Position_clear(&back);
            back.xSign = -1;   // not the transform's business: left alone
            // Deliberately the wrong kind, so the check below can tell that the transform writes
            // it.
            back.kind = PositionLatLon;
            Radar_screenToWorld(sx, sy, &back);
            // Half a metre leaves room for float rounding. The farthest point lies at about 3750
            // screen units, where neighbouring floats are some 0.00024 apart, or 0.06 m at 4 units
            // per km.
            EXPECT_NEAR(back.x, p.x, 0.5);
            EXPECT_NEAR(back.y, p.y, 0.5);
            EXPECT_EQ(back.z, 0.0f);
            EXPECT_EQ(back.kind, PositionMetric);   // the origin's kind
            EXPECT_EQ(back.xSign, -1);
        }
    }
}

struct PolarCase {
    const char* name;
    // Bearing and elevation are in radians. Bearing runs clockwise from north, so x follows the
    // sine and y the cosine; range is the slant distance in km.
    float bearing, elevation, rangeKm;
    float relX, relY;   // in km on the ground
};

// South-west is -135 degrees: 10 x sin and 10 x cos both give -7.071. At 60 degrees of elevation
// the ground range is 20 x cos 60 = 10 km.
static const PolarCase kPolar[] = {
    {"north 30 km", 0.0f, 0.0f, 30.0f, 0.0f, 30.0f},
    {"east 30 km", (float)(kPi / 2), 0.0f, 30.0f, 30.0f, 0.0f},
    {"south-west 10 km", (float)(-3 * kPi / 4), 0.0f, 10.0f, -7.0710678f, -7.0710678f},
    {"60 degrees up: ground range halved", 0.0f, (float)(kPi / 3), 20.0f, 0.0f, 10.0f},
};

// Polar placement gives offsets from the PPI centre, the convention in which
// blobs, inlays and trails are stored; adding the centre gives the same
// point as the world transform of the geodesic offset.
TEST_F(RadarView_, PolarPlacementIsRelativeToTheCentre) {
    for (const ViewCase& v : kViews) {
        setView(v.size, v.zoom, v.cx, v.cy, v.ox, v.oy);
        for (const PolarCase& c : kPolar) {
            SCOPED_TRACE(::testing::Message() << v.name << ": " << c.name);
            float px, py;
            Radar_polarToScreen(c.bearing, c.elevation, c.rangeKm, &px, &py);
            EXPECT_NEAR(px, c.relX * v.kmToScreen, 1e-2);
            EXPECT_NEAR(py, c.relY * v.kmToScreen, 1e-2);

            Position q;
            // Position_offset takes metres while Radar_polarToScreen takes km, hence the factor of
            // 1000.
            Position_offset(&q, &g_radarView.origin, c.bearing, c.elevation, c.rangeKm * 1000.0f);
            float wx, wy;
            Radar_worldToScreen(&q, &wx, &wy);
            // The centre is added exactly once. Passing a polar result on as if it were absolute
            // would shift it by the centre, 150 and -90 units in the second view.
            EXPECT_NEAR(px + g_radarView.centreX, wx, 1e-2);
            EXPECT_NEAR(py + g_radarView.centreY, wy, 1e-2);
        }
    }
}

// The argument is an area in square metres and the result its square root in screen units. Zero,
// negative and NaN areas must give 0, since the root of a negative number is NaN and would spread
// into the drawing.
TEST_F(RadarView_, EchoSizeEdges) {
    EXPECT_EQ(Radar_sizeToScreen(0.0f), 0.0f);
    EXPECT_EQ(Radar_sizeToScreen(-400.0f), 0.0f);
    EXPECT_EQ(Radar_sizeToScreen(NAN), 0.0f);
    EXPECT_NEAR(Radar_sizeToScreen(1e6f), 1000.0f / 300.0f, 1e-4);   // 1 km across
}

struct WindowCase {
    const char* name;
    int mx, my;
    float sx, sy;
};

// Window rows grow downwards and screen y upwards, so for this 600 window sx = 2 x mx - 600 and sy
// = 600 - 2 x my. Pixel (-10, 700) gives -620 and -800: points outside are extrapolated, not
// clamped. Were the centre added, the middle pixel would give 150 and -90 instead of zero.
TEST_F(RadarView_, WindowToScreenIgnoresTheCentre) {
    const WindowCase cases[] = {
        {"top left", 0, 0, -600, 600},
        {"middle", 300, 300, 0, 0},
        {"bottom right", 600, 600, 600, -600},
        {"one pixel is two units", 301, 299, 2, 2},
        {"outside the window", -10, 700, -620, -800},
    };
    setView(600, 2.0f, 150, -90);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        float sx, sy;
        Radar_windowToScreen(c.mx, c.my, &sx, &sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
}

struct InsideCase {
    const char* name;
    float cx, cy, f;
    int expected;
};

// The centre counts as inside while both coordinates are smaller in magnitude than the fraction
// times the view size. With 500 and 0.8 the limit is 400, so 399 passes and 400 does not; y = 460
// fails against 450 and passes against 500.
TEST_F(RadarView_, CentreInsideIsStrict) {
    const InsideCase cases[] = {
        {"middle", 0, 0, 0.8f, 1},
        {"just inside 0.8", 399, 0, 0.8f, 1},
        {"on the 0.8 edge is outside", 400, 0, 0.8f, 0},
        {"below the window", 0, -600, 1.0f, 0},
        {"inside 1, outside 0.9", 0, 460, 0.9f, 0},
        {"inside 1", 0, 460, 1.0f, 1},
    };
    setView(500, 1.0f, 0, 0);
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_radarView.centreX = c.cx;
        g_radarView.centreY = c.cy;
        EXPECT_EQ(Radar_isCentreInside(c.f), c.expected);
    }
}

// ---- Range and scale

static int countLines(const std::string& text, const char* needle) {
    int n = 0;
    // Counts occurrences of the text, which equals the number of log lines only while the name
    // appears once in each line.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
    return n;
}

TEST_F(RadarView_, SetScaleStoresAndDerivesRangeRatio) {
    Radar_setScale(50.0f, 100.0f);
    EXPECT_EQ(g_radarView.range, 50.0f);
    EXPECT_EQ(g_radarView.scale, 100.0f);
    EXPECT_NEAR(g_radarView.rangeRatio, 0.5f, 1e-6);
}

// The want fields are the values after the call, and logLines the number of refusals reported.
// Each argument is judged on its own: a refused one keeps its old value while a good partner is
// still stored.
struct RefusedCase {
    const char* name;
    float range, scale;
    float wantRange, wantScale;
    int logLines;
};

// Traced for the second case: range -5 is refused and stays 200, scale 120 is taken, one line is
// logged, and rangeRatio becomes 200 / 120 = 1.667 from the values kept, not from the arguments
// passed.
TEST_F(RadarView_, SetScaleRefusesValuesThatAreNotFiniteAndPositive) {
    const RefusedCase cases[] = {
        {"zero scale", 150.0f, 0.0f, 150.0f, 300.0f, 1},
        {"negative range", -5.0f, 120.0f, 200.0f, 120.0f, 1},
        {"NaN scale", 100.0f, NAN, 100.0f, 300.0f, 1},
        {"infinite range", INFINITY, 80.0f, 200.0f, 80.0f, 1},
        {"both refused", 0.0f, -1.0f, 200.0f, 300.0f, 2},
    };
    const std::string log = TestEnv_scratchDir() + "/fout.txt";
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from 200 and 300 again; otherwise a refused value would fall back on
        // what the previous case stored.
        setView(1000, 1.0f, 0, 0);
        ASSERT_TRUE(Log_open(log.c_str()));
        Radar_setScale(c.range, c.scale);
        // The log is closed before it is read back. The same file serves every case, so the exact
        // counts also rely on Log_open starting it afresh.
        Log_close();
        EXPECT_EQ(g_radarView.range, c.wantRange);
        EXPECT_EQ(g_radarView.scale, c.wantScale);
        // The small constant added to the scale belongs to the stored ratio's formula.
        EXPECT_NEAR(g_radarView.rangeRatio, c.wantRange / (c.wantScale + 0.000001f), 1e-6);
        EXPECT_EQ(countLines(TestEnv_readFile(log), "Radar_setScale"), c.logLines);
        EXPECT_TRUE(std::isfinite(Radar_kmToScreen()));
    }
}

// The zoom multiplies every km-to-screen length: a zoom of 0 or NaN would
// collapse or poison the whole scope, so it is refused like the scale.
TEST_F(RadarView_, ZoomRefusesValuesThatAreNotFiniteAndPositive) {
    const std::string log = TestEnv_scratchDir() + "/fout.txt";
    const float refused[] = {0.0f, -2.0f, NAN, INFINITY, -INFINITY};
    for (float z : refused) {
        SCOPED_TRACE(z);
        // A known good zoom is set before the log opens, so the log can hold only what the refused
        // value caused.
        Runtime_setZoom(1.5f);
        ASSERT_TRUE(Log_open(log.c_str()));
        Runtime_setZoom(z);
        Log_close();
        EXPECT_EQ(g_radarView.zoom, 1.5f);
        EXPECT_EQ(countLines(TestEnv_readFile(log), "Runtime_setZoom"), 1);
        // The old zoom must still be in use, not just stored: 1000 / 300 x 1.5 = 5 units per km.
        EXPECT_FLOAT_EQ(Radar_kmToScreen(), 1000.0f / 300.0f * 1.5f);
    }
    ASSERT_TRUE(Log_open(log.c_str()));
    Runtime_setZoom(0.25f);
    Log_close();
    EXPECT_EQ(g_radarView.zoom, 0.25f);
    EXPECT_EQ(countLines(TestEnv_readFile(log), "Runtime_setZoom"), 0) << "a good zoom is not logged";
}

TEST_F(RadarView_, SetRangesResetsTheDisplaySwitches) {
    // Every switch and the centre are first set to something other than the reset value, so each
    // check below can fail.
    Radar_displayUnits(0);
    Radar_colorize(1);
    Radar_setCoordType(0);
    g_radarView.centreX = 120.0f;
    g_radarView.centreY = -80.0f;
    PPIMode_init();
    // Emptied first, so that the single echo added next makes the count in cell 0 exactly 1.
    PPIMode_clear();
    ASSERT_GT(PPIMode_addEcho(0.0f, 10.0f, 100.0f, 1, 1.0f, 1, 1, 1), 0);
    ASSERT_EQ(PPIMode_cell(0)->count, 1);
    Radar_setRanges(200.0f, 300.0f);   // unchanged range and scale still reset
    EXPECT_EQ(PPIMode_cell(0)->count, 0) << "the PPI cells are emptied";
    EXPECT_EQ(g_radarView.centreX, 0.0f);
    EXPECT_EQ(g_radarView.centreY, 0.0f);
    EXPECT_EQ(g_radarView.showUnits, 1);
    EXPECT_EQ(g_radarView.colorize, 0);
    EXPECT_EQ(g_radarView.coordType, 2);
    // The grid step is a tenth of the range and the label step twice that: 200 km gives 20 and 40.
    EXPECT_FLOAT_EQ(Grid_rangeStep(), 20.0f);
    EXPECT_FLOAT_EQ(Grid_rangeLabelStep(), 40.0f);

    // The grid must be built from the range that was kept, not from the argument, or a refused 0
    // would give a step of 0. The scale of 50 is still accepted.
    Radar_setRanges(0.0f, 50.0f);   // a refused range keeps the grid on the old one
    EXPECT_EQ(g_radarView.range, 200.0f);
    EXPECT_EQ(g_radarView.scale, 50.0f);
    EXPECT_FLOAT_EQ(Grid_rangeStep(), 20.0f);

    Radar_updateRange(80.0f);   // keeps the scale
    EXPECT_EQ(g_radarView.range, 80.0f);
    EXPECT_EQ(g_radarView.scale, 50.0f);
    EXPECT_FLOAT_EQ(Grid_rangeStep(), 8.0f);
}

// Each setter gets a good value and then a non-finite one; the good value has to survive.
TEST_F(RadarView_, PlainSettersStoreAndIgnoreNonFinite) {
    Radar_setEchoMag(2.5f);
    Radar_setEchoMag(NAN);
    EXPECT_EQ(g_radarView.echoMag, 2.5f);
    Radar_setMinEchoSize(4.0f);
    Radar_setMinEchoSize(INFINITY);
    EXPECT_EQ(g_radarView.minEchoSize, 4.0f);
    Radar_lockOriginDrag();
    EXPECT_EQ(g_radarView.originLocked, 1);
    Radar_unlockOriginDrag();
    EXPECT_EQ(g_radarView.originLocked, 0);
    // Any nonzero argument is meant as on, so 7 reads back as 1.
    Radar_setLatLonConverter(7);
    EXPECT_EQ(Position_latLonConverter(), 1);
    Radar_setLatLonConverter(0);
    EXPECT_EQ(Position_latLonConverter(), 0);
}

// ---- Origin

TEST_F(RadarView_, SetCoordinatesStoresAMetricOrigin) {
    Radar_setCoordinates(44.1f, 9.8f, 12.0f, PositionLatLon);
    // The expected origin comes from the same conversion the setter should use, so both sides
    // depend on the converter being off, as the fixture leaves it.
    Position expected = {};
    Position_set(&expected, 44.1f, 9.8f, 12.0f, PositionLatLon);
    Position_toMetric(&expected);
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    EXPECT_FLOAT_EQ(g_radarView.origin.x, expected.x);
    EXPECT_FLOAT_EQ(g_radarView.origin.y, expected.y);
    EXPECT_EQ(g_radarView.origin.z, 12.0f);

    // The offsets add to the stored origin in metres, each on its own axis; they do not replace
    // the coordinate.
    Radar_setXOffset(1000.0f);
    EXPECT_FLOAT_EQ(g_radarView.origin.x, expected.x + 1000.0f);
    Radar_setYOffset(-250.0f);
    EXPECT_FLOAT_EQ(g_radarView.origin.y, expected.y - 250.0f);
    EXPECT_EQ(g_radarView.origin.z, 12.0f);

    Radar_setCoordinates(500.0f, 600.0f, 0.0f, 1);   // unknown kind: metric
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    EXPECT_EQ(g_radarView.origin.x, 500.0f);

    // One bad coordinate refuses the whole call: y stays 600 although the 1 passed for it was
    // valid.
    Radar_setCoordinates(NAN, 1.0f, 0.0f, 0);
    Radar_setXOffset(INFINITY);
    EXPECT_EQ(g_radarView.origin.x, 500.0f);
    EXPECT_EQ(g_radarView.origin.y, 600.0f);
}

// The caller's own Position is rewritten as metric, so after the call its coordinates must not be
// read as degrees.
TEST_F(RadarView_, UpdateCoordinatesConvertsInPlace) {
    Position p;
    Position_set(&p, 1.0f, 2.0f, 30.0f, PositionLatLon);
    Radar_updateCoordinates(&p);
    EXPECT_EQ(p.kind, PositionMetric);
    // A geographic position holds latitude first and longitude second, while a metric one has east
    // first. Two degrees of longitude therefore end up in x, about 222639 m.
    EXPECT_NEAR(p.x, 2 * kGeoEquatorLength / 360.0, 0.5);
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    EXPECT_EQ(g_radarView.origin.x, p.x);
    EXPECT_EQ(g_radarView.origin.z, 30.0f);

    // A kind the code does not know is taken as metric, with the numbers kept as they are.
    Position odd;
    Position_set(&odd, 10.0f, 20.0f, 0.0f, 5);
    Radar_updateCoordinates(&odd);
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    EXPECT_EQ(g_radarView.origin.x, 10.0f);
}

// The blobs follow the ground when the radar moves, by the planar distance
// only; a jump through Radar_setCoordinates leaves them where they are.
TEST_F(RadarView_, MovingTheRadarMovesPpiBlobsOverTheGround) {
    PPIMode_init();
    PPIMode_clear();
    // The mode belongs to the global runtime, which the fixture does not restore, so the test
    // saves it and puts it back at the end.
    const int savedMode = g_runtime.radarMode;
    g_runtime.radarMode = 2;
    ASSERT_GT(PPIMode_addEcho(0.0f, 10.0f, 100.0f, 1, 1.0f, 1, 1, 1), 0);
    // A reference, not a copy, so the later checks see the blob as the moves change it.
    const PpiEcho& blob = PPIMode_cell(0)->blobs[0];

    // A climb of 500 m is no distance over the ground, so the blob must stay at 10 km.
    Position up = metric(0, 0, 500);
    Radar_updateCoordinates(&up);
    EXPECT_EQ(g_radarView.origin.z, 500.0f);
    EXPECT_FLOAT_EQ(blob.range, 10.0f);
    EXPECT_NEAR(blob.azimuth, 0.0f, 1e-6);

    // The radar goes 4 km towards a blob 10 km to its north, leaving 10 - 4 = 6 km.
    Position north = metric(0, 4000, 500);
    Radar_updateCoordinates(&north);
    EXPECT_NEAR(blob.range, 6.0f, 1e-3);
    EXPECT_NEAR(std::fabs(blob.azimuth), 0.0f, 1e-3);

    Radar_setCoordinates(0.0f, 20000.0f, 0.0f, PositionMetric);   // a jump
    EXPECT_NEAR(blob.range, 6.0f, 1e-3);

    g_runtime.radarMode = 3;   // the A/R window moves nothing
    // Moving 20 km back south would take the blob from 6 to 26 km if this mode shifted it too.
    Position back = metric(0, 0, 0);
    Radar_updateCoordinates(&back);
    EXPECT_NEAR(blob.range, 6.0f, 1e-3);

    g_runtime.radarMode = savedMode;
    PPIMode_clear();
}

TEST_F(RadarView_, MeasuresFromTheOriginLeaveTheArgumentAlone) {
    setView(1000, 1.0f, 0, 0, 1000, 2000);
    Position p = metric(2000, 2000, 100);
    const Position before = p;
    // 1000 m east, 100 m up. The geographic measures go through degrees of
    // the conversion (40075016.6856 m round) and back through the great
    // circle (6371000 m radius): 1000 m become 998.88 m.
    const double geoMetres = 1000.0 * 2 * kPi * kGeoEarthRadius / kGeoEquatorLength;
    EXPECT_NEAR(Radar_bearingTo(&p), kPi / 2, 1e-6);
    // The plane distance is the slant one, height included: about 1005 m rather than 1000 m.
    EXPECT_NEAR(Radar_distanceTo(&p), std::sqrt(1000.0 * 1000 + 100 * 100), 1e-2);
    EXPECT_NEAR(Radar_geoBearingTo(&p), kPi / 2, 1e-3);
    EXPECT_NEAR(Radar_geoDistanceTo(&p), geoMetres, 0.5);
    EXPECT_NEAR(Radar_geoElevationTo(&p), std::atan(100.0 / geoMetres), 1e-4);
    // Compares every byte, so a conversion done in the caller's Position would show, even one that
    // was undone with rounding.
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

    // A geographic argument is converted for the plane measures.
    Position ll;
    // Zero degrees converts to the metric point (0, 0), which lies about 2236 m from the radar at
    // (1000, 2000).
    Position_set(&ll, 0.0f, 0.0f, 0.0f, PositionLatLon);
    EXPECT_NEAR(Radar_distanceTo(&ll), std::sqrt(1000.0 * 1000 + 2000 * 2000), 1e-2);
    EXPECT_EQ(ll.kind, PositionLatLon);
}

// ---- Command rows

static void runCommand(const char* name, float f0, float f1 = 0, float f2 = 0, int i0 = 0) {
    int count = 0;
    // Runs the handler straight from the command table, without the ring, so a test sees the row's
    // own mapping of fields to arguments.
    const DispatchRow* rows = Commands_rows(&count);
    for (int i = 0; i < count; i++) {
        if (strcmp(rows[i].name, name) != 0) continue;
        // The order is two integers, three floats and a text. The second integer and the text are
        // fixed, so rows that need them cannot be tested through this helper.
        CommandArgs a{i0, 0, f0, f1, f2, ""};
        rows[i].run(a);
        return;
    }
    // A misspelt or removed command fails the test instead of passing as a call that did nothing.
    ADD_FAILURE() << "no row " << name;
}

// Each call sets the scale to factor x range, so repeats do not compound: 200 x 1.5 = 300, then
// 200 x 0.5 = 100 both times.
TEST_F(RadarView_, ChangeScaleMultipliesTheRangeNotTheScale) {
    Radar_setRanges(200.0f, 300.0f);
    runCommand("Radar_changeScale", 1.5f);
    EXPECT_FLOAT_EQ(g_radarView.scale, 300.0f);
    runCommand("Radar_changeScale", 0.5f);
    runCommand("Radar_changeScale", 0.5f);
    EXPECT_FLOAT_EQ(g_radarView.scale, 100.0f);
    EXPECT_EQ(g_radarView.range, 200.0f);
    runCommand("Radar_changeScale", 0.0f);   // a zero scale is refused
    EXPECT_FLOAT_EQ(g_radarView.scale, 100.0f);
}

TEST_F(RadarView_, CoordinateCommandsPassTheirFields) {
    runCommand("Radar_setCoordinates", 1500.0f, -300.0f, 8.0f, 0);
    EXPECT_EQ(g_radarView.origin.x, 1500.0f);
    EXPECT_EQ(g_radarView.origin.y, -300.0f);
    EXPECT_EQ(g_radarView.origin.z, 8.0f);
    // The kind travels in the integer field and the coordinates in the floats: latitude 0 and
    // longitude 1 give x of about 111319 m.
    runCommand("Radar_updateCoordinates", 0.0f, 1.0f, 0.0f, PositionLatLon);
    EXPECT_NEAR(g_radarView.origin.x, kGeoEquatorLength / 360.0, 0.5);
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    runCommand("Radar_setRanges", 40.0f, 60.0f);
    EXPECT_EQ(g_radarView.range, 40.0f);
    EXPECT_EQ(g_radarView.scale, 60.0f);
    // The switch is read from the integer field, the last argument here; the floats play no part.
    runCommand("Radar_displayUnits", 0, 0, 0, 0);
    EXPECT_EQ(g_radarView.showUnits, 0);
}

// Every view command posted on the ring reaches its handler, in order.
TEST_F(RadarView_, ViewCommandsReachTheViewThroughTheRing) {
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    // The commands overlap on purpose, so the final state depends on their order. Range and scale
    // go from 100 and 200 to 80 and 200, then 120 and 240, and last the scale becomes 1.5 x 120 =
    // 180.
    ASSERT_EQ(send_Radar_setRanges(100.0f, 200.0f), 1);
    ASSERT_EQ(send_Radar_updateRange(80.0f), 1);          // keeps the scale 200
    ASSERT_EQ(send_Radar_setScale(120.0f, 240.0f), 1);
    ASSERT_EQ(send_Radar_changeScale(1.5f), 1);           // 1.5 x the range 120
    ASSERT_EQ(send_Radar_setCoordinates(0, 1000.0f, 2000.0f, 5.0f), 1);
    ASSERT_EQ(send_Radar_setXOffset(500.0f), 1);
    ASSERT_EQ(send_Radar_setYOffset(-500.0f), 1);
    ASSERT_EQ(send_Radar_setEchoMag(2.5f), 1);
    ASSERT_EQ(send_Radar_displayUnits(0), 1);
    ASSERT_EQ(send_Radar_colorize(1), 1);
    ASSERT_EQ(send_Radar_setCoordType(1), 1);
    // The senders only queue; the view is checked after this call has run the handlers.
    RControl_process();
    EXPECT_EQ(g_radarView.range, 120.0f);
    EXPECT_FLOAT_EQ(g_radarView.scale, 180.0f);
    // 80 / 10 = 8. Radar_setScale later stores a range of 120 but does not rebuild the grid.
    EXPECT_FLOAT_EQ(Grid_rangeStep(), 8.0f) << "the grid follows the last Radar_updateRange";
    // The offsets come after the coordinates: 1000 + 500 and 2000 - 500 both give 1500.
    EXPECT_EQ(g_radarView.origin.x, 1500.0f);
    EXPECT_EQ(g_radarView.origin.y, 1500.0f);
    EXPECT_EQ(g_radarView.origin.z, 5.0f);
    EXPECT_EQ(g_radarView.echoMag, 2.5f);
    EXPECT_EQ(g_radarView.showUnits, 0);
    EXPECT_EQ(g_radarView.colorize, 1);
    EXPECT_EQ(g_radarView.coordType, 1);

    ASSERT_EQ(send_Radar_updateCoordinates(PositionLatLon, 0.0f, 1.0f, 0.0f), 1);
    // Posted after the coordinates, so it must not affect them. The converter stays on at the end
    // of the test, and the fixture's setView switches it off again.
    ASSERT_EQ(send_Radar_setLatLonConverter(1), 1);
    RControl_process();
    EXPECT_NEAR(g_radarView.origin.x, kGeoEquatorLength / 360.0, 0.5) << "converted with the converter still off";
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    EXPECT_EQ(Position_latLonConverter(), 1);
}

// ---- Text

class RadarText : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        // The base fixture may skip the test, and a skip does not leave this function by itself;
        // the drawing setup below must then not run.
        if (IsSkipped()) return;
        setView(1000, 1.0f, 0, 0);
        // Without smoothing, lit pixels carry the pure text colour, which the colour check relies
        // on.
        g_runtime.smoothLines = 0;
        beginFrame(width, height);   // two screen units per pixel, as in the engine
    }
    void TearDown() override {
        // Smoothing and the unit display are global, so both are switched back on for whatever
        // runs next.
        g_runtime.smoothLines = 1;
        Radar_displayUnits(1);
        GlFixture::TearDown();
    }
};

TEST_F(RadarText, BitmapTextDrawsOnlyWhileUnitsAreShown) {
    glColor3f(0.0f, 1.0f, 0.0f);
    Radar_drawText(-150.0f, 0.0f, 0.2f, "TERUX 42");
    const int lit = litPixels(0, 0, width, height);
    EXPECT_GT(lit, 20);
    // Drawn in the current colour, to the right of and above the position.
    EXPECT_GT(litPixels(width / 2 - 75, height / 2 - 20, width / 2 + 20, height / 2), 20);

    // A fresh frame is needed, or the pixels of the first text would still be counted.
    beginFrame(width, height);
    Radar_displayUnits(0);
    Radar_drawText(-150.0f, 0.0f, 0.2f, "TERUX 42");
    Radar_drawStrokeText(-150.0f, 0.0f, 0.0f, 0.3f, "TERUX 42");
    EXPECT_EQ(litPixels(0, 0, width, height), 0);

    // Units are shown again, so only the empty and the null text can be the reason that nothing is
    // drawn.
    Radar_displayUnits(1);
    Radar_drawText(-150.0f, 0.0f, 0.2f, "");
    Radar_drawText(-150.0f, 0.0f, 0.2f, nullptr);
    EXPECT_EQ(litPixels(0, 0, width, height), 0);
}

TEST_F(RadarText, StrokeTextIsWhiteAndLeavesItsStateBehind) {
    // Red and a width of 3 stand for a caller's own state, which the stroke text must replace with
    // its own.
    glColor3f(1.0f, 0.0f, 0.0f);
    glLineWidth(3.0f);
    Radar_drawStrokeText(-150.0f, -50.0f, 0.0f, 0.5f, "88\xB0");
    EXPECT_GT(litPixels(0, 0, width, height), 30);

    GLfloat colour[4], width_ = 0;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_LINE_WIDTH, &width_);
    // White and a width of 1.6 remain set after the call, so code that draws next has to choose
    // its own colour and line width again.
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 1.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_NEAR(width_, 1.6f, 1e-6);

    // Every lit pixel is white: the text ignores the caller's colour.
    bool allWhite = true;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const Rgb c = pixel(x, y);
            // Black background pixels are passed over. The result is gathered in one flag so that
            // a wrong colour gives one failure, not one for each pixel.
            if ((c.r || c.g || c.b) && !Rgb_near(c, Rgb{255, 255, 255}, 2)) allWhite = false;
        }
    EXPECT_TRUE(allWhite);

    // With smoothing on it switches smoothing and blending on for itself
    // only; the matrix comes back unchanged.
    g_runtime.smoothLines = 1;
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    // The 45 degree turn makes a matrix that was not restored show up; at an angle of 0 a leaked
    // rotation would go unnoticed.
    Radar_drawStrokeText(0.0f, 0.0f, 45.0f, 0.2f, "N");
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}
