// coastdb_test.cpp -- the coastline layer: the ".cst" reader (heads,
// attributes, CRLF, truncated and hostile files), where a load puts the
// radar, the search path, the projection and visibility per radar mode,
// the sampled drawing, the commands, and the yellow line on screen.
#include "coastdb.h"

#include "arcinfdb.h"
#include "bmode.h"
#include "commands.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "log.h"
#include "navchartdb.h"
#include "radar.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

// These tests write small coast files into a scratch folder, load them, and check the stored
// points, the radar view, the screen positions or the pixels. CoastDbTest works on the layer
// without a window, CoastDbDrawTest draws the layer alone, and CoastDbFrameTest runs whole engine
// frames. They share the engine's globals, so several tests put radar mode 2 back before they end.
// A load moves the radar to the middle of the file's box and refits the range, so a test that
// needs a 100 km view sets it after the load.
static void writeFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A polyline of n points going north from the equator at longitude 0,
// `step` degrees apart, with its box line.
static std::string northLine(int n, double step) {
    std::string s = std::to_string(n) + "\n";
    char line[64];
    for (int i = 0; i < n; i++) {
        snprintf(line, sizeof line, "%.6f\t0.0\n", i * step);
        s += line;
    }
    // The box gives the lowest latitude and longitude, then the highest. northLine(3, 0.1) writes
    // the count 3, points at latitudes 0, 0.1 and 0.2, and the box 0, 0, 0.2, 0.
    snprintf(line, sizeof line, "0\t0\t%.6f\t0\n", (n - 1) * step);
    return s + line;
}

static const char* kBox = "-1\t-1\t1\t1\n";

class CoastDbTest : public ::testing::Test {
protected:
    // The scratch folder comes first because the engine and the log are set up in it, and the log
    // must be open before a load for log() to find its messages. The rings go off because a
    // centred ring hides points in mode 2.
    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
        CoastDb_init();
        EngineFixture_setView(1000, 100.0f);
        g_runtime.radarMode = 2;
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
    }
    void TearDown() override {
        CoastDb_freeMem();
        Log_close();
    }
    // Writes text to a file of the scratch folder and loads it.
    int load(const std::string& name, const std::string& text) {
        // A failed ASSERT in writeFile returns from writeFile alone: the load below still runs,
        // but the test is already marked as failed.
        writeFile(dir + "/" + name, text);
        return CoastDb_load((dir + "/" + name).c_str());
    }
    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }
    std::string dir;
};

// ---- Reading

struct CoastFileCase {
    const char* name;
    std::string text;
    int         polylines;   // -1: the file must be refused
    int         firstPoints;
    // Compared with attributes[0] of the first polyline; a file without attribute lines must give
    // 0 there.
    int         firstAttribute;
};

// The head has two forms: a plain polyline count, or -1, a flag and then the count. With flag 1 a
// line of three attributes stands before the point count. After that come the points, the
// polyline's own box and, once at the end, the box of the file.
static std::vector<CoastFileCase> coastFiles() {
    const std::string two = northLine(3, 0.1) + northLine(2, 0.1);
    std::string crlf;
    // The range-for keeps the temporary string alive for the whole loop. Each line feed gets a
    // carriage return put before it, and all other characters pass unchanged.
    for (char c : "-1\n1\n1\n7\t8\t9\n" + northLine(4, 0.1) + kBox) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // The white space row reads as one polyline of 2 points, (0, 0) and (0.1, 0), its box 0, 0,
    // 0.1, 0, and then the file's box. Rows with a polyline that must load put their second point
    // at latitude 0.1, which the test below relies on.
    return {
        {"a count head has no attribute lines", "2\n" + two + kBox, 2, 3, 0},
        {"-1 then flag 1 reads three attributes", "-1\n1\n1\n4\t5\t6\n" + northLine(3, 0.1) + kBox, 1, 3, 4},
        {"-1 then flag 0 reads none", "-1\n0\n2\n" + two + kBox, 2, 3, 0},
        {"CRLF lines read the same", crlf, 1, 4, 7},
        {"no polylines", std::string("0\n") + kBox, 0, 0, 0},
        {"values separated by any white space", "1 2 0 0 0.1 0 0 0 0.1 0 " + std::string(kBox), 1, 2, 0},
        {"truncated inside a polyline", "1\n5\n0\t0\n0.1\t0\n", -1, 0, 0},
        {"truncated before the global box", "1\n" + northLine(2, 0.1), -1, 0, 0},
        {"empty file", "", -1, 0, 0},
        {"negative polyline count", std::string("-7\n") + kBox, -1, 0, 0},
        {"negative point count", std::string("1\n-3\n") + kBox, -1, 0, 0},
        {"count far beyond the data", "1\n2000000000\n0\t0\n", -1, 0, 0},
        {"latitude out of range", "1\n2\n95\t0\n0\t0\n0\t0\t0\t0\n" + std::string(kBox), -1, 0, 0},
        {"a word where a number stands", "1\n2\n0\tzero\n0\t0\n0\t0\t0\t0\n" + std::string(kBox), -1, 0, 0},
        {"an int too large", "99999999999\n", -1, 0, 0},
        {"not a number", "1\n1\nnan\t0\n0\t0\t0\t0\n" + std::string(kBox), -1, 0, 0},
    };
}

TEST_F(CoastDbTest, FilesAreReadOrRefusedWhole) {
    for (const CoastFileCase& c : coastFiles()) {
        SCOPED_TRACE(c.name);
        // Each case starts from a known coastline of six points. No case file that loads has six
        // points in its first polyline, so the size tells whether the old coastline stayed or was
        // replaced.
        ASSERT_EQ(load("before.cst", "1\n" + northLine(6, 0.1) + kBox), 1);
        const int result = load("case.cst", c.text);
        // A refused file must change nothing: the result is 0, the six points are still there, and
        // the log names the file with a reason in brackets.
        if (c.polylines < 0) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(CoastDb_polylineCount(), 1) << "the loaded coastline stays";
            EXPECT_EQ(CoastDb_polyline(0)->points.size(), 6u);
            EXPECT_NE(log().find("Cannot load Coast: " + dir + "/case.cst ("), std::string::npos) << log();
            continue;
        }
        EXPECT_EQ(result, 1);
        ASSERT_EQ(CoastDb_polylineCount(), c.polylines);
        // With no polylines there is no first one to look at, and the checks below would follow a
        // bad pointer.
        if (c.polylines == 0) continue;
        const CoastPolyline* first = CoastDb_polyline(0);
        // Ids are numbered from 1 in file order, while CoastDb_polyline takes an index from 0.
        EXPECT_EQ(first->id, 1);
        EXPECT_EQ((int)first->points.size(), c.firstPoints);
        EXPECT_EQ(first->attributes[0], c.firstAttribute);
        EXPECT_EQ(first->points[1].position.kind, PositionMetric);
        // The load has already turned degrees into metres: 0.1 x 111319.49 = 11131.95.
        EXPECT_NEAR(first->points[1].position.y, 11131.95, 0.5) << "0.1 degree north in metres";
        if (c.polylines > 1) {
            EXPECT_EQ(CoastDb_polyline(1)->id, 2);
        }
    }
}

// The box runs from 24 to 26 north and from 120 to 122 east, so its middle is 25 north, 121 east.
// The range comes from the east-west width, 2 x 111319.49 m, halved to 111.32 km; the width is not
// shortened for the latitude.
TEST_F(CoastDbTest, LoadPutsTheRadarInTheBoxAndFitsTheRange) {
    ASSERT_EQ(load("box.cst", "0\n24\t120\t26\t122\n"), 1) << "no polylines still re-centres";
    Position centre;
    Position_clear(&centre);
    Position_set(&centre, 25.0f, 121.0f, 0.0f, PositionLatLon);
    Position_toMetric(&centre);
    EXPECT_NEAR(g_radarView.origin.x, centre.x, 1.0);
    EXPECT_NEAR(g_radarView.origin.y, centre.y, 1.0);
    EXPECT_EQ(g_radarView.origin.kind, PositionMetric);
    const double half = 2.0 * 111319.49 / 2000.0;   // two degrees east-west, halved, in km
    EXPECT_NEAR(g_radarView.range, half, 0.01);
    EXPECT_NEAR(g_radarView.scale, half, 0.01);
    EXPECT_EQ(CoastDb_corner(1)->kind, PositionMetric);
}

TEST_F(CoastDbTest, MissingFileKeepsTheCoastlineAndSaysSo) {
    ASSERT_EQ(load("keep.cst", "1\n" + northLine(3, 0.1) + kBox), 1);
    EXPECT_EQ(CoastDb_load("no-such-coast.cst"), 0);
    EXPECT_EQ(CoastDb_polylineCount(), 1);
    // For a file that cannot be found the line ends right after the name, whereas a refused file
    // has a bracket there.
    EXPECT_NE(log().find("Cannot load Coast: no-such-coast.cst\n"), std::string::npos) << log();
}

TEST_F(CoastDbTest, BareNamesAreFoundInTheDataRootsCoastFolder) {
    // The parent folder has to be made first. mkdir fails on a folder that exists, so the scratch
    // folder must not hold a Data folder yet.
    ASSERT_EQ(mkdir((dir + "/Data").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/Data/Coast").c_str(), 0700), 0);
    writeFile(dir + "/Data/Coast/isle.cst", "1\n" + northLine(3, 0.1) + kBox);
    EXPECT_EQ(CoastDb_load("isle.cst"), 1) << "data/coast matches Data/Coast";
    EXPECT_EQ(CoastDb_polylineCount(), 1);
}

TEST_F(CoastDbTest, ShippedTaiwanCoastLoadsAroundTheIsland) {
    const std::string source = __FILE__;
    // The top of the source tree is what stands before the last "/tests/" in this file's path.
    // Searching from the end keeps it right when a folder further up is also called tests.
    const std::string top = source.substr(0, source.rfind("/tests/"));
    ASSERT_EQ(CoastDb_load((top + "/Data/Coast/taiwan.cst").c_str()), 1) << log();
    EXPECT_GT(CoastDb_polylineCount(), 10);
    Position middle;
    Position_clear(&middle);
    Position_set(&middle, 23.65f, 120.6f, 0.0f, PositionLatLon);
    Position_toMetric(&middle);
    EXPECT_NEAR(g_radarView.origin.x, middle.x, 1000.0) << "the radar over the middle of the island";
    EXPECT_NEAR(g_radarView.origin.y, middle.y, 1000.0);
}

// ---- Commands and settings

TEST_F(CoastDbTest, AccuracyIsAWholeStepOfAtLeastOne) {
    // Fractions are cut off, not rounded, and values below 1 become 1. The NAN row expects the
    // setting to stay as it was, so it must come straight after the row that sets 50.
    struct { float in; int out; } cases[] = {{2.9f, 2}, {0.0f, 1}, {-5.0f, 1}, {50.0f, 50}, {NAN, 50}};
    for (const auto& c : cases) {
        CoastDb_setAccuracy(c.in);
        EXPECT_EQ(CoastDb_accuracy(), c.out) << c.in;
    }
}

// The send calls only hand the commands over; the results are looked at after RControl_process has
// carried them out. The accuracy 3.7 must arrive as 3, by the same cutting as in a direct call.
TEST_F(CoastDbTest, CommandsReachTheLayer) {
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    writeFile(dir + "/cmd.cst", "1\n" + northLine(4, 0.1) + kBox);
    ASSERT_EQ(send_CoastDb_load((dir + "/cmd.cst").c_str()), 1);
    ASSERT_EQ(send_CoastDb_setAccuracy(3.7f), 1);
    ASSERT_EQ(send_CoastDb_display(0), 1);
    RControl_process();
    EXPECT_EQ(CoastDb_polylineCount(), 1);
    EXPECT_EQ(CoastDb_accuracy(), 3);
    EXPECT_EQ(CoastDb_isDisplayed(), 0);
    ASSERT_EQ(send_CoastDb_freeMem(), 1);
    RControl_process();
    EXPECT_EQ(CoastDb_polylineCount(), 0);
    EXPECT_EQ(CoastDb_accuracy(), 3) << "a free keeps the settings";
    RControl_close();
}

TEST_F(CoastDbTest, FadeFallsByItsStepAndComesBack) {
    CoastDb_decay();
    EXPECT_FLOAT_EQ(CoastDb_fade(), 1.0f) << "no command sets a step: the fade stays";
    CoastDb_resetFade();
    EXPECT_FLOAT_EQ(CoastDb_fade(), 1.0f);
}

// ---- Projection and sampling

// Positions in a view of 1000 units for 100 km, the radar at (0, 0):
// one degree north is 1113.2 units.
TEST_F(CoastDbTest, VisibilityFollowsTheRadarMode) {
    // The points lie 0, 55.7 and 111.3 km north of the radar, which is 0, 556.6 and 1113.2 units.
    // Only the last one is outside a view of 1000 units.
    ASSERT_EQ(load("vis.cst", "1\n3\n0\t0\n0.5\t0\n1.0\t0\n0\t0\t1\t0\n" + std::string(kBox)), 1);
    // This must follow the load. The load's own range of 111.32 km would put the last point right
    // at the edge of the view instead of beyond it.
    EngineFixture_setView(1000, 100.0f);
    struct { const char* name; int mode; int cring; int visible[3]; } cases[] = {
        {"mode 1: off the view is hidden", 1, 0, {1, 1, 0}},
        {"mode 2 without rings: all shown", 2, 0, {1, 1, 1}},
        {"mode 2: outside the centred ring is hidden", 2, 1, {1, 1, 0}},
        {"mode 4: the B-scope keeps every point", 4, 1, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_runtime.radarMode = c.mode;
        if (CRing_isOn() != c.cring) CRing_set(c.cring);
        // The mode is a plain field and writing it computes nothing, so the projection and the
        // visible flags need this call before they are read.
        CoastDb_rebuild();
        const CoastPolyline* line = CoastDb_polyline(0);
        for (int i = 0; i < 3; i++) EXPECT_EQ(line->points[i].visible, c.visible[i]) << i;
    }
    CRing_set(0);
    g_runtime.radarMode = 2;
    CoastDb_rebuild();
    EXPECT_NEAR(CoastDb_polyline(0)->points[1].screenY, 556.6, 0.1);
    g_runtime.radarMode = 4;
    CoastDb_rebuild();
    // Due north is azimuth 0 and half a degree is 55.66 km, so on the B-scope azimuth sets x and
    // range sets y.
    const CoastPoint& p = CoastDb_polyline(0)->points[1];
    EXPECT_FLOAT_EQ(p.screenX, BMode_azimuthToX(0.0f));
    EXPECT_NEAR(p.screenY, BMode_rangeToY(55.66f), 0.1);
}

// There is no CoastDb_rebuild here: moving the radar has to reproject the coast by itself. At 10
// units per km, 10000 m north takes 100 units off the height, 556.6 - 100 = 456.6.
TEST_F(CoastDbTest, OriginChangesReprojectTheCoast) {
    ASSERT_EQ(load("move.cst", "1\n2\n0\t0\n0.5\t0\n0\t0\t0.5\t0\n" + std::string(kBox)), 1);
    EngineFixture_setView(1000, 100.0f);
    Radar_setCoordinates(0.0f, 0.0f, 0.0f, PositionMetric);
    EXPECT_NEAR(CoastDb_polyline(0)->points[1].screenY, 556.6, 0.1);
    Radar_setYOffset(10000.0f);
    EXPECT_NEAR(CoastDb_polyline(0)->points[1].screenY, 456.6, 0.1) << "the radar went 10 km north";
}

struct SampleCase {
    const char*      name;
    int              points;
    int              accuracy;
    int              hiddenFrom;   // points from this index on lie off the view; -1 none
    bool             hideFirst;
    std::vector<int> drawn;
};

// Every accuracy-th index from 0 is taken, then the last point if the steps missed it: 11 points
// at step 3 give 0, 3, 6, 9 and the added 10, while step 5 lands on 10 and must not list it twice.
// Hidden points drop out afterwards, so a hidden first point does not move the steps. A single
// point makes no segment and gives an empty list.
TEST_F(CoastDbTest, SampledPointsAndTheLastOneAreJoined) {
    const SampleCase cases[] = {
        {"step 1 joins every point", 5, 1, -1, false, {0, 1, 2, 3, 4}},
        {"step 3 over 11 points ends at the last", 11, 3, -1, false, {0, 3, 6, 9, 10}},
        {"step 5 landing on the last point", 11, 5, -1, false, {0, 5, 10}},
        {"two points at step 10 keep their segment", 2, 10, -1, false, {0, 1}},
        {"one point draws nothing", 1, 10, -1, false, {}},
        {"a hidden first point does not shift the rest", 5, 1, -1, true, {1, 2, 3, 4}},
        {"hidden points are left out, the rest joined", 6, 1, 4, false, {0, 1, 2, 3}},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Points 0.01 degree apart going north; a hidden one is sent 5
        // degrees east, far off a 100 km view.
        std::string text = "1\n" + std::to_string(c.points) + "\n";
        for (int i = 0; i < c.points; i++) {
            const bool off = (c.hideFirst && i == 0) || (c.hiddenFrom >= 0 && i >= c.hiddenFrom);
            text += std::to_string(0.01 * i) + "\t" + (off ? "5" : "0") + "\n";
        }
        ASSERT_EQ(load("s.cst", text + "0\t0\t0\t0\n" + kBox), 1);
        EngineFixture_setView(1000, 100.0f);
        Radar_setCoordinates(0.0f, 0.0f, 0.0f, PositionMetric);
        // Mode 1 hides what is off the view. In mode 2 without rings all points count as visible,
        // and the rows with hidden points would fail.
        g_runtime.radarMode = 1;
        CoastDb_setAccuracy((float)c.accuracy);
        std::vector<int> drawn;
        CoastDb_drawnPoints(CoastDb_polyline(0), &drawn);
        EXPECT_EQ(drawn, c.drawn);
    }
    g_runtime.radarMode = 2;
}

// ---- On screen

class CoastDbDrawTest : public GlFixture {
protected:
    // Set in the constructor so that the size is there before GlFixture::SetUp runs.
    CoastDbDrawTest() { width = height = 500; }
    void SetUp() override {
        GlFixture::SetUp();
        // A skip inside the base SetUp returns from that function only; without this line the
        // set-up would go on without a GL window.
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        CoastDb_init();
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
        writeFile(dir + "/line.cst", "1\n3\n0\t0\n0.25\t0\n0.5\t0\n0\t0\t0.5\t0\n" + std::string(kBox));
        g_runtime.radarMode = 2;
        ASSERT_EQ(CoastDb_load((dir + "/line.cst").c_str()), 1);
        // Put after the load, which has fitted the view to the box of the file.
        EngineFixture_setView(1000, 100.0f);
        Radar_setCoordinates(0.0f, 0.0f, 0.0f, PositionMetric);
        // Step 1 keeps the middle point, which the B-scope test counts as its third pixel.
        CoastDb_setAccuracy(1.0f);
        beginFrame(1000, 1000);
    }
    void TearDown() override {
        CoastDb_freeMem();
        GlFixture::TearDown();
    }
    std::string dir;
};

static bool isCoastYellow(const Rgb& p) { return Rgb_near(p, Rgb{217, 217, 0}, 2); }

TEST_F(CoastDbDrawTest, SegmentIsDrawnInTheCoastYellow) {
    CoastDb_draw();
    // The window shows 2000 units in 500 pixels, 4 units each, so the radar is at pixel (250, 250)
    // and 300 units up is 75 pixels less in y. That lies on the upper segment, which runs from
    // about 70 to 139 pixels up.
    EXPECT_GT(EngineFixture_countNear(width, height, 250, 250 - 75, 2, isCoastYellow), 0)
        << "the line north of the radar, 300 units (75 pixels) up";
    EXPECT_EQ(litPixels(0, 0, 240, 499), 0) << "nothing west of it";
}

TEST_F(CoastDbDrawTest, NothingAfterAFreeOrWhileHidden) {
    CoastDb_display(0);
    CoastDb_draw();
    EXPECT_EQ(litPixels(0, 0, 499, 499), 0);
    // Shown again before the free, so that the second empty picture comes from the free and not
    // from the display switch.
    CoastDb_display(1);
    CoastDb_freeMem();
    CoastDb_draw();
    EXPECT_EQ(litPixels(0, 0, 499, 499), 0);
    EXPECT_EQ(CoastDb_isDisplayed(), 1);
}

TEST_F(CoastDbDrawTest, BScopeDrawsPointsOnly) {
    g_runtime.radarMode = 4;
    CoastDb_rebuild();
    CoastDb_draw();
    const int lit = litPixels(0, 0, 499, 499);
    EXPECT_GT(lit, 0);
    // A joined line would light far more pixels than this, so the upper limit is what proves that
    // no segments are drawn.
    EXPECT_LE(lit, 3) << "three sampled points, one pixel each";
    g_runtime.radarMode = 2;
}

// ---- In the engine's frame: under the echoes in modes 1, 2 and 4, never
// in the A/R display.

class CoastDbFrameTest : public GlFixture {
protected:
    CoastDbFrameTest() { width = height = 400; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_startRuntime(dir, 400, nullptr);
        // 22 km east of the radar, 55 km north and south of it.
        writeFile(dir + "/frame.cst", "1\n2\n-0.5\t0.2\n0.5\t0.2\n-0.5\t0.2\t0.5\t0.2\n-1\t-1\t1\t1\n");
        // This load also sets the view: the box of one degree each way gives the 111.3 km range
        // that the pixel positions below are worked out from.
        ASSERT_EQ(CoastDb_load((dir + "/frame.cst").c_str()), 1);
        CoastDb_setAccuracy(1.0f);
    }
    void TearDown() override {
        EngineFixture_stopRuntime();
        GlFixture::TearDown();
    }
    int yellowNear(int x, int y) { return EngineFixture_countNear(width, height, x, y, 2, isCoastYellow); }
    std::string dir;
};

TEST_F(CoastDbFrameTest, DrawnInThePpiAndTheBScopeButNotInTheAr) {
    // 400 units show 111.3 km: the line stands 80 units (40 pixels) east.
    for (int mode : {2, 1}) {
        SCOPED_TRACE(mode);
        Runtime_setRadarMode(mode);
        EngineFixture_frame();
        // The window has 2 units to a pixel and its middle at (200, 200), so 80 units east is x =
        // 240. The row 190 lies 10 pixels north of the radar, well within the line.
        EXPECT_GT(yellowNear(240, 190), 0);
    }
    Runtime_setRadarMode(4);
    EngineFixture_frame();
    // The B-scope places points by azimuth and range, so the whole window is searched instead of
    // one spot.
    EXPECT_GT(EngineFixture_countIn(width, height, 0, 0, 399, 399, isCoastYellow), 0) << "its points on the B-scope";
    // The A/R display comes last, after frames that did hold yellow, so the zero also shows that
    // nothing is left over from them.
    Runtime_setRadarMode(3);
    EngineFixture_frame();
    EXPECT_EQ(EngineFixture_countIn(width, height, 0, 0, 399, 399, isCoastYellow), 0);
}

TEST_F(CoastDbFrameTest, ResetEmptiesEveryMapLayerAndKeepsTheSettings) {
    writeFile(dir + "/one.geo", "1\t0\t0\t0\t0\n1\n0\t1\t0\t0\t1\t255\n0\t0\t0\t0\nn\nt\n0\n");
    writeFile(dir + "/one.nav", "1\t0\t0\t0\t0\n1\n0\t0\t0\t0\t0\t0\n0\t0\t0\t0\nname\n0\n0\n");
    ASSERT_EQ(ArcInfDb_load((dir + "/one.geo").c_str()), 1);
    ASSERT_EQ(NavChartDb_load((dir + "/one.nav").c_str()), 1);
    ASSERT_EQ(CoastDb_load((dir + "/frame.cst").c_str()), 1);
    // Differs from the 1 that SetUp gave, so the check after the reset sees this very setting
    // survive.
    CoastDb_setAccuracy(4.0f);
    Runtime_reset();
    EXPECT_EQ(CoastDb_polylineCount(), 0);
    EXPECT_EQ(CoastDb_accuracy(), 4);
    EXPECT_EQ(ArcInfDb_layerCount(), 0);
    EXPECT_EQ(NavChartDb_chartCount(), 0);
    // A whole frame after the reset must draw without the map data and show no coast.
    EngineFixture_frame();
    EXPECT_EQ(EngineFixture_countIn(width, height, 0, 0, 399, 399, isCoastYellow), 0);
}
