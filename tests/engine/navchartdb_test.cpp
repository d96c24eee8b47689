// navchartdb_test.cpp -- the nautical chart layer: the ".nav" reader per
// file version (with CRLF, truncated and hostile files), class links and
// bounded names, where a load puts the radar, visibility per radar mode,
// the commands, and on screen the area colours by exact class name, fills
// from every point, outlines, line colour, point crosses and multipoints.
#include "navchartdb.h"

#include "commands.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "log.h"
#include "radar.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Builds most of its chart files as text from small spec structs, loads them through NavChartDb
// and checks what the layer then holds, logs and paints. A ChartSpec goes through chartText and
// navFile into a string, writeFile puts it in the test's scratch folder, and the fixture's load or
// loadChart reads it back. NavChartDbTest looks at the loaded data, the radar view and the log,
// while NavChartDbDrawTest draws a frame and samples pixels. The layer, the radar view and
// g_runtime are global, so both fixtures set them up before a test and free the charts after it.
static void writeFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// ---- Building files

struct LatLon {
    double lat, lon;
};

// Features name a class by id, but a loaded feature carries the position in the class list: id 1
// of landChart loads as classIndex 0.
struct ClassSpec {
    int         id;
    const char* name;
    int         size;
    int         hidden;
    float       r, g, b;
};

struct FeatureSpec {
    int                              classId;
    // 1 is a point, 2 a line, 3 an area and 4 a multipoint; the number goes into the file
    // unchanged.
    int                              geometry;
    std::vector<std::vector<LatLon>> parts;
    // Goes into the file as it stands, so the count must agree with what follows: each attribute
    // takes three lines, its name, a type (1 integer, 2 real, 3 text) and its value.
    std::string                      attributes = "0\n";   // count and attribute lines
};

struct ChartSpec {
    int                      hidden = 0, outlineOnly = 0, lineStyle = 1;
    std::string              name = "Harbour";
    std::vector<ClassSpec>   classes;
    std::vector<FeatureSpec> features;
};

// The version changes two things in a chart: from 114 the head line has a seventh number, the line
// style, and from 112 a point has a third number.
static std::string chartText(int version, const ChartSpec& c) {
    char line[160];
    std::string s;
    if (version >= 114) snprintf(line, sizeof line, "%d\t0\t0\t%d\t%d\t0\t0\n", c.hidden, c.outlineOnly, c.lineStyle);
    else snprintf(line, sizeof line, "%d\t0\t0\t%d\t0\t0\n", c.hidden, c.outlineOnly);
    s += line;
    // The name is joined as a string and so is not bound by the 160 bytes of line; the test of cut
    // names needs all 150 characters in the file.
    s += "0\t0\t0\t0\n" + c.name + "\n" + std::to_string(c.classes.size()) + "\n";
    for (const ClassSpec& k : c.classes) {
        snprintf(line, sizeof line, "%d\t0\t%d\t0\t%d\n%g\t%g\t%g\n%s\nkept\n", k.id, k.size, k.hidden, k.r, k.g, k.b, k.name);
        s += line;
    }
    s += std::to_string(c.features.size()) + "\n";
    for (const FeatureSpec& f : c.features) {
        snprintf(line, sizeof line, "0\t0\t0\t%d\t0\t0\t0\t0\n", f.classId);
        s += line + f.attributes;
        s += std::to_string(f.geometry) + "\t" + std::to_string(f.parts.size()) + "\n";
        for (const auto& part : f.parts) {
            s += std::to_string(part.size()) + "\n";
            for (const LatLon& p : part) {
                if (version >= 112) snprintf(line, sizeof line, "%.6f\t%.6f\t0\n", p.lat, p.lon);
                else snprintf(line, sizeof line, "%.6f\t%.6f\n", p.lat, p.lon);
                s += line;
            }
        }
    }
    return s;
}

// Version 0 stands for a file without a version line: it begins with 1 and a tab, and the box
// follows on the same line, so kZeroBox gives 1 0 0 0 0.
static std::string navFile(int version, const char* box, const std::vector<ChartSpec>& charts) {
    std::string s = version ? std::to_string(version) + "\t5\n" : "1\t";
    s += std::string(box) + "\n";
    const int options = version >= 115 ? 4 : version == 114 ? 3 : version == 113 ? 2 : 0;
    for (int i = 0; i < options; i++) s += "9\t";
    if (options) s += "\n";
    s += std::to_string(charts.size()) + "\n";
    for (const ChartSpec& c : charts) s += chartText(version, c);
    return s;
}

static const char* kZeroBox = "0\t0\t0\t0";

// One degree of latitude or longitude is 111.32 km with the plain
// conversion; these helpers place points in km east and north of (0, 0).
static LatLon km(double eastKm, double northKm) { return {northKm / 111.31949, eastKm / 111.31949}; }

static ChartSpec landChart() {
    ChartSpec c;
    c.classes = {{1, "LNDARE", 1, 0, 0, 0, 0}, {2, "DEPCNT", 2, 0, 0, 0, 0}, {3, "BOYLAT", 9, 0, 0, 1, 0}};
    c.features = {{1, 3, {{km(20, 20), km(60, 20), km(60, 60), km(45, 60), km(40, 35), km(35, 60), km(20, 60)}}},
                  {2, 2, {{km(-60, -30), km(60, -30)}}},
                  {3, 1, {{km(-40, 30), km(-80, 30), km(-80, 60)}}}};
    return c;
}

class NavChartDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
        NavChartDb_init();
        EngineFixture_setView(1000, 100.0f);
        // With mode 2 and CRing off, VisibilityPerMode expects even a point at 150 km in a 100 km
        // view to be visible.
        g_runtime.radarMode = 2;
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
    }
    void TearDown() override {
        NavChartDb_freeMem();
        Log_close();
    }
    int load(const std::string& name, const std::string& text) {
        writeFile(dir + "/" + name, text);
        return NavChartDb_load((dir + "/" + name).c_str());
    }
    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }
    std::string dir;
};

// ---- Reading

TEST_F(NavChartDbTest, EachVersionReadsItsOwnLines) {
    // lineStyle is the value expected after the load, not the one written: files from 114 on say
    // 0, and older ones, which have no place for it, load as 1.
    struct { const char* name; int version; int lineStyle; } cases[] = {
        {"first number 1: no version, six numbers a chart, two a point", 0, 1},
        {"112: three numbers a point", 112, 1},
        {"113: two header options", 113, 1},
        {"114: three options and the line style", 114, 0},
        {"115: four options", 115, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartSpec chart = landChart();
        chart.lineStyle = 0;
        chart.features[0].attributes = "3\nOBJNAM\n3\nPalmaria@Island\nSCAMIN\n1\n25000\nVALDCO\n2\n12.5\n";
        // The chart is written twice and the second copy checked, which comes out right only if
        // the first was read exactly to its end.
        ASSERT_EQ(load("v.nav", navFile(c.version, kZeroBox, {chart, chart})), 1) << log();
        EXPECT_EQ(NavChartDb_version(), c.version);
        ASSERT_EQ(NavChartDb_chartCount(), 2);
        const NavChart* n = NavChartDb_chart(1);
        EXPECT_EQ(n->index, 1);
        EXPECT_STREQ(n->name, "Harbour");
        EXPECT_EQ(n->lineStyle, c.lineStyle);
        ASSERT_EQ(n->classes.size(), 3u);
        EXPECT_EQ(n->classes[2].name, "BOYLAT");
        EXPECT_EQ(n->classes[2].size, 9);
        ASSERT_EQ(n->features.size(), 3u);
        const ChartFeature& land = n->features[0];
        EXPECT_EQ(land.classIndex, 0);
        ASSERT_EQ(land.attributes.size(), 3u);
        // An @ in a text value loads as a space.
        EXPECT_EQ(land.attributes[0].text, "Palmaria Island");
        EXPECT_EQ(land.attributes[1].intValue, 25000);
        EXPECT_FLOAT_EQ(land.attributes[2].realValue, 12.5f);
        ASSERT_EQ(land.parts.size(), 1u);
        EXPECT_EQ(land.parts[0].points.size(), 7u);
        EXPECT_NEAR(land.boxMax[0], 60 / 111.31949, 1e-5) << "the feature's box from its points";
        // y is the longitude here. The limit of -80 km comes from the buoy feature's second and
        // third points, which count for the box although they are not drawn.
        EXPECT_NEAR(n->box[0].y, -80 / 111.31949, 1e-5) << "the chart's box from every point";
    }
}

TEST_F(NavChartDbTest, BrokenFilesAreRefusedAndTheChartsStay) {
    const std::string good = navFile(114, kZeroBox, {landChart()});
    ChartSpec noClass = landChart();
    // Emptying the area gives its geometry, part count and point count a text that can be found
    // and replaced: 3, 1, 0 becomes 3, 1, -5.
    noClass.features[0].parts[0].clear();
    std::string badPoints = navFile(114, kZeroBox, {noClass});
    badPoints.replace(badPoints.find("3\t1\n0\n"), 6, "3\t1\n-5\n");
    // The file truncated inside a part loses 30 characters: the last point line has 21, so the one
    // before it loses 9 and ends within its longitude.
    const struct { const char* name; std::string text; } cases[] = {
        {"empty", ""},
        {"truncated in the head", "114\t5\n0\t0\t0\n"},
        {"truncated inside a part", good.substr(0, good.size() - 30)},
        {"negative chart count", "114\t5\n0\t0\t0\t0\n9\t9\t9\n-2\n"},
        {"chart count far beyond the data", "114\t5\n0\t0\t0\t0\n9\t9\t9\n2000000000\n"},
        {"negative point count", badPoints},
        {"latitude out of range", navFile(114, kZeroBox, [] { ChartSpec c = landChart(); c.features[1].parts[0][0] = {95, 0}; return std::vector<ChartSpec>{c}; }())},
        {"a word where a number stands", "114\t5\n0\tnorth\t0\t0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good chart is loaded before each bad one, so that the checks below can show a refusal
        // leaving it in place.
        ASSERT_EQ(load("good.nav", good), 1);
        EXPECT_EQ(load("bad.nav", c.text), 0);
        ASSERT_EQ(NavChartDb_chartCount(), 1);
        EXPECT_EQ(NavChartDb_chart(0)->features.size(), 3u);
        EXPECT_NE(log().find("Cannot load NavChart: " + dir + "/bad.nav ("), std::string::npos);
    }
    // A file that cannot be opened is logged without the bracketed reason that a refused one gets.
    EXPECT_EQ(NavChartDb_load("missing.nav"), 0);
    EXPECT_NE(log().find("Cannot load NavChart: missing.nav\n"), std::string::npos);
}

TEST_F(NavChartDbTest, CrlfClassNamesMatchAndLongNamesAreCut) {
    ChartSpec chart = landChart();
    chart.name = std::string(150, 'N');
    chart.features[0].attributes = "1\nAVERYLONGNAME\n1\n3\n";
    std::string crlf;
    for (char c : navFile(114, kZeroBox, {chart})) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ASSERT_EQ(load("crlf.nav", crlf), 1) << log();
    const NavChart* n = NavChartDb_chart(0);
    EXPECT_EQ(n->classes[0].name, "LNDARE") << "no CR left on the class name";
    // A chart name keeps 99 characters and an attribute name 9, so AVERYLONGNAME loses its last
    // four.
    EXPECT_EQ(std::string(n->name), std::string(99, 'N'));
    EXPECT_STREQ(n->features[0].attributes[0].name, "AVERYLONG");
}

TEST_F(NavChartDbTest, LoadRecentresDisplaysAndSecondLoadAgrees) {
    // The second pass starts from the view the first load left, so a result that depended on the
    // old origin would differ.
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(load("c.nav", navFile(114, "44\t9.5\t44.2\t10", {landChart()})), 1);
        Position centre;
        Position_clear(&centre);
        Position_set(&centre, 44.1f, 9.75f, 0.0f, PositionLatLon);
        Position_toMetric(&centre);
        EXPECT_NEAR(g_radarView.origin.x, centre.x, 1.0) << i;
        EXPECT_NEAR(g_radarView.origin.y, centre.y, 1.0) << i;
        // The box is 0.2 degrees high and 0.5 wide. The wider side sets the scale, 0.5 * 111.31949
        // = 55.66 km, with no shortening for the latitude.
        EXPECT_NEAR(g_radarView.scale, 0.5 * 111.31949, 0.01);
        EXPECT_EQ(NavChartDb_isDisplayed(), 1);
    }
}

TEST_F(NavChartDbTest, ShippedChartHasLandDepthAreasAndLines) {
    const std::string source = __FILE__;
    // The top folder is whatever stands before the last /tests/ in the path this source was
    // compiled under, so that path needs a folder in front of tests.
    const std::string top = source.substr(0, source.rfind("/tests/"));
    ASSERT_EQ(NavChartDb_load((top + "/Data/NavChart/sorelle.nav").c_str()), 1) << log();
    const NavChart* chart = NavChartDb_chart(0);
    ASSERT_NE(chart, nullptr);
    int land = 0, sea = 0, lines = 0;
    for (const ChartFeature& f : chart->features) {
        // An unlinked feature has index -1, which must not reach the lookup below.
        ASSERT_GE(f.classIndex, 0);
        const std::string& name = chart->classes[(size_t)f.classIndex].name;
        land += f.geometry == ChartArea && name == "LNDARE";
        sea += f.geometry == ChartArea && name == "SEAARE";
        lines += f.geometry == ChartLine;
    }
    EXPECT_GE(land, 3);
    EXPECT_GE(sea, 3);
    EXPECT_GE(lines, 3);
}

TEST_F(NavChartDbTest, FeaturesWithoutAClassAreNotLinked) {
    ChartSpec chart = landChart();
    // The file lists only ids 1, 2 and 3. The load still succeeds and keeps the feature, but its
    // link is -1.
    chart.features[1].classId = 77;
    ASSERT_EQ(load("n.nav", navFile(114, kZeroBox, {chart})), 1);
    EXPECT_EQ(NavChartDb_chart(0)->features[1].classIndex, -1);
}

TEST_F(NavChartDbTest, VisibilityPerMode) {
    ChartSpec chart = landChart();
    chart.features[1].parts[0] = {km(0, 0), km(50, 0), km(150, 0)};
    ASSERT_EQ(load("m.nav", navFile(114, kZeroBox, {chart})), 1);
    EngineFixture_setView(1000, 100.0f);
    // Only the point at 150 km changes: it is cut off in mode 1, and in mode 2 while CRing is on,
    // but mode 4 shows it even then.
    struct { int mode; int cring; float visible[3]; } cases[] = {
        {1, 0, {1, 1, 0}}, {2, 0, {1, 1, 1}}, {2, 1, {1, 1, 0}}, {4, 1, {1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.cring);
        g_runtime.radarMode = c.mode;
        if (CRing_isOn() != c.cring) CRing_set(c.cring);
        NavChartDb_project();
        const ChartPart& p = NavChartDb_chart(0)->features[1].parts[0];
        for (int j = 0; j < 3; j++) EXPECT_EQ(p.points[j].visible, c.visible[j]) << j;
    }
    CRing_set(0);
    g_runtime.radarMode = 2;
}

TEST_F(NavChartDbTest, CommandsReachTheLayer) {
    // This process plays both sides: a send_ call posts the command and RControl_process carries
    // it out, so the state is checked only after both.
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    writeFile(dir + "/c.nav", navFile(114, kZeroBox, {landChart()}));
    ASSERT_EQ(send_NavChartDb_load((dir + "/c.nav").c_str()), 1);
    RControl_process();
    EXPECT_EQ(NavChartDb_chartCount(), 1);
    ASSERT_EQ(send_NavChartDb_freeMem(), 1);
    RControl_process();
    EXPECT_EQ(NavChartDb_chartCount(), 0);
    EXPECT_EQ(NavChartDb_isDisplayed(), 0);
    ASSERT_EQ(send_NavChartDb_display(1), 1);
    RControl_process();
    EXPECT_EQ(NavChartDb_isDisplayed(), 1) << "displayed, with nothing to draw";
    RControl_close();
}

// ---- On screen: 1000 units for 100 km in a 500-pixel window (400 m a pixel)

class NavChartDbDrawTest : public GlFixture {
protected:
    // Set before GlFixture::SetUp runs; at() relies on 500 pixels with the radar at pixel 250.
    NavChartDbDrawTest() { width = height = 500; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        NavChartDb_init();
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
        g_runtime.radarMode = 2;
    }
    // GoogleTest calls this after a skipped SetUp too, so freeing must also work when
    // NavChartDb_init was not reached.
    void TearDown() override {
        NavChartDb_freeMem();
        GlFixture::TearDown();
    }
    // The view, mode and radar position are set after the load, because a load can recentre the
    // radar and at() needs it at (0, 0) with 100 km to each side.
    void loadChart(const ChartSpec& chart, int mode = 2) {
        writeFile(dir + "/d.nav", navFile(114, kZeroBox, {chart}));
        ASSERT_EQ(NavChartDb_load((dir + "/d.nav").c_str()), 1);
        EngineFixture_setView(1000, 100.0f);
        g_runtime.radarMode = mode;
        Radar_setCoordinates(0.0f, 0.0f, 0.0f, PositionMetric);
        beginFrame(1000, 1000);
    }
    // At 2.5 pixels a km, with rows counted downward, at(25, 30) is pixel (312, 175).
    Rgb at(double eastKm, double northKm) { return pixel((int)(250 + eastKm * 2.5), (int)(250 - northKm * 2.5)); }
    std::string dir;
};

static const Rgb kLand{204, 197, 123};
static const Rgb kSea{129, 195, 226};

TEST_F(NavChartDbDrawTest, LandSquareIsFilledAroundItsConcaveNotch) {
    loadChart(landChart());
    NavChartDb_draw();
    EXPECT_TRUE(Rgb_near(at(25, 30), kLand, 2)) << at(25, 30);
    EXPECT_TRUE(Rgb_near(at(55, 50), kLand, 2)) << at(55, 50);
    // At 55 km north the notch runs from 36 to 44 km east, so filling the outer hull would colour
    // this point.
    EXPECT_EQ(at(40, 55).r, 0) << "the notch stays empty";
}

TEST_F(NavChartDbDrawTest, AreaColourGoesByTheExactClassName) {
    const struct { const char* name; bool drawn; Rgb colour; } cases[] = {
        {"LAKARE", true, kSea}, {"SEAARE", true, kSea}, {"BUAARE", true, Rgb{182, 157, 64}},
        {"lndare", false, Rgb{0, 0, 0}}, {"DEPARE", false, Rgb{0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartSpec chart = landChart();
        chart.classes[0].name = c.name;
        loadChart(chart);
        NavChartDb_draw();
        // For a name that paints nothing, the whole square is searched with 5 pixels around it,
        // columns 295 to 405 and rows 95 to 205.
        if (c.drawn) EXPECT_TRUE(Rgb_near(at(25, 30), c.colour, 2)) << at(25, 30);
        else EXPECT_EQ(litPixels(250 + 45, 250 - 155, 250 + 155, 250 - 45), 0);
    }
}

TEST_F(NavChartDbDrawTest, LandLargerThanTheViewIsStillFilledWhenZoomedIn) {
    ChartSpec chart = landChart();
    // Mode 1 marks points beyond the 100 km view as not visible, and these corners lie 300 km out
    // on both axes, so the fill must use them all the same.
    chart.features[0].parts[0] = {km(-300, -300), km(300, -300), km(300, 300), km(-300, 300)};
    loadChart(chart, 1);
    NavChartDb_draw();
    EXPECT_TRUE(Rgb_near(at(0, 10), kLand, 2)) << "every corner is off the view";
}

TEST_F(NavChartDbDrawTest, OutlineOnlyDrawsTheClosedEdgeInTheLandColour) {
    ChartSpec chart = landChart();
    chart.outlineOnly = 1;
    loadChart(chart);
    NavChartDb_draw();
    EXPECT_EQ(at(25, 30).r, 0) << "not filled";
    // The west edge at 20 km is column 300 and 100 pixels long. It joins the last point to the
    // first, so an unclosed outline would leave little more than corner pixels here.
    int edge = 0;
    for (int y = 250 - 152; y <= 250 - 48; y++)
        for (int x = 250 + 48; x <= 250 + 52; x++) edge += Rgb_near(pixel(x, y), kLand, 2);
    EXPECT_GT(edge, 50) << "the west edge, closing the outline";
}

TEST_F(NavChartDbDrawTest, LinesAreRedAndPointsAreOneCrossAtTheFirstPoint) {
    loadChart(landChart());
    NavChartDb_draw();
    // The contour spans columns 100 to 400 in row 325; 201 of them are scanned, and a solid line
    // would colour them all.
    int red = 0;
    for (int x = 250 - 100; x <= 250 + 100; x++) red += Rgb_near(pixel(x, 250 + 75), Rgb{255, 0, 0}, 2);
    EXPECT_GT(red, 50) << "the stippled contour 30 km south";
    EXPECT_LT(red, 180) << "stippled: gaps";
    EXPECT_TRUE(Rgb_near(at(-40, 30), Rgb{0, 255, 0}, 2)) << "the buoy cross in its class colour";
    EXPECT_EQ(at(-80, 30).g, 0) << "further points of a point feature are not drawn";
}

TEST_F(NavChartDbDrawTest, MultipointsDrawEveryPointAndHiddenClassesNothing) {
    ChartSpec chart = landChart();
    chart.classes.push_back({4, "SOUNDG", 3, 0, 1, 1, 1});
    // The geometry decides, not the point count: three points give one cross as geometry 1 but
    // three as geometry 4.
    chart.features.push_back({4, 4, {{km(-20, -60), km(0, -60), km(20, -60)}}});
    loadChart(chart);
    NavChartDb_draw();
    for (double e : {-20.0, 0.0, 20.0}) EXPECT_TRUE(Rgb_near(at(e, -60), Rgb{255, 255, 255}, 2)) << e;
    // The flag is read from the file, so the chart must be written and loaded again.
    chart.classes[0].hidden = 1;
    loadChart(chart);
    NavChartDb_draw();
    EXPECT_EQ(at(25, 30).r, 0) << "a hidden class draws nothing";
}
