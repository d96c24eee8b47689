// arcinfdb_test.cpp -- the ArcInfo map layer: the ".geo" reader per file
// version (with CRLF, truncated and hostile files), labels, distances and
// accuracy, where a load puts the radar, projection and B-scope breaks,
// the line walk and multipoint decimation, the commands, and fills on
// screen (concave outlines, dark colours brightened).
#include "arcinfdb.h"

#include "bmode.h"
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

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Checks the map layer from the text of a ".geo" file to the pixels on screen. Small builders nest
// to make that text: points go into a geometry, geometries into features, features into layers and
// layers into a file, which is written to a scratch directory and loaded. One fixture looks at the
// loaded layers and the choices made for drawing; the other draws into a GL window and reads
// pixels back. A load moves the radar, so tests that need a known view set it afterwards. Radar
// mode and ring settings are global, and a change to them shows in the map only after
// ArcInfDb_rebuild.
static void writeFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends exactly as built, which the CRLF test relies on.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// ---- Building files

struct Pt {
    double x, y;
    // newPart 1 begins a new part of the shape. partType is nonzero only in the multipatch test,
    // on the points of its triangle fan.
    int    newPart, partType;
};

// A count line, then two lines a point: the coordinates and the two flags. The count always
// matches the points, so the tests for wrong counts write their geometry by hand.
static std::string points(const std::vector<Pt>& pts) {
    std::string s = std::to_string(pts.size()) + "\n";
    char line[96];
    for (const Pt& p : pts) {
        snprintf(line, sizeof line, "%.6f\t%.6f\n%d\t%d\n", p.x, p.y, p.newPart, p.partType);
        s += line;
    }
    return s;
}

// One feature of `type` with its name and attribute words and geometry.
static std::string feature(int version, int type, const char* name, const char* text, const std::string& geometry) {
    // The three reals exist from version 111 on. Geometry must bring its own line end, or be empty
    // for a type that has none.
    std::string s = std::to_string(type) + "\t0\t0\n0\t0\t0\t0\n";
    if (version >= 111) s += "0.5\t0.5\t0.5\n";
    return s + name + "\n" + text + "\n" + geometry;
}

// Lines, polygons and multipoints carry a pair of numbers before the point list. A single point
// (type 1) has neither pair nor count, just its coordinates and flags.
static std::string lineGeometry(const std::vector<Pt>& pts) { return "0\t0\n" + points(pts); }

// The defaults give a thin, unfilled, visible green layer in metres that takes names from the
// first attribute field. Red is the low byte of colour: 0x0000C8 is red 200 and 0xFF0000 is blue.
struct LayerSpec {
    int hidden = 0, labelField = 1, filled = 0, width = 1, colour = 0x00FF00;
    int geodetic = 0;
};

// The geodetic line is written only from version 112. For an older version the field in LayerSpec
// has no effect on the file, and the reader takes such layers as geodetic.
static std::string layer(int version, const LayerSpec& l, const std::vector<std::string>& features) {
    char head[128];
    snprintf(head, sizeof head, "%d\t%d\t0\t%d\t%d\t%d\n0\t0\t0\t0\n", l.hidden, l.labelField, l.filled, l.width,
             l.colour);
    std::string s = std::string(head) + "roads\tMain@roads\n";
    if (version >= 112) s += std::to_string(l.geodetic) + "\n";
    s += std::to_string(features.size()) + "\n";
    for (const std::string& f : features) s += f;
    return s;
}

static std::string geoFile(int version, int accuracy, const char* box, const std::vector<std::string>& layers) {
    // Version 0 stands for a file without a version line. Accuracy and box then share the first
    // line, so accuracy 50 with box 0 0 1 1 starts "50 0 0 1 1", and the reader must see that 50
    // is no version.
    std::string s = version ? std::to_string(version) + "\t" + std::to_string(accuracy) + "\n"
                            : std::to_string(accuracy) + "\t";
    s += std::string(box) + "\n";
    // From version 113 on one integer follows the box; its value is not checked here.
    if (version > 112) s += "7\n";
    s += std::to_string(layers.size()) + "\n";
    for (const std::string& l : layers) s += l;
    return s;
}

// A box without extent, for tests that do not care where the load puts the radar. Those that do
// care call plainView after loading.
static const char* kZeroBox = "0\t0\t0\t0";

// A metric polyline along x: n points `step` metres apart.
static std::vector<Pt> alongX(int n, double step) {
    std::vector<Pt> v;
    // Each x is i times step, so neighbours lie exactly one step apart, which the spacing tests
    // count on.
    for (int i = 0; i < n; i++) v.push_back({i * step, 0.0, 0, 0});
    return v;
}

// Gives each test its own engine, scratch directory and log file. Refused loads are checked
// through their log message as well as their result.
class ArcInfDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        ASSERT_TRUE(Log_open((dir + "/fout.txt").c_str()));
        ArcInfDb_init();
        EngineFixture_setView(1000, 100.0f);
        // In mode 2 without the range ring no point is hidden for being out of range, so hiding
        // shows up only in tests that ask for it.
        g_runtime.radarMode = 2;
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
    }
    void TearDown() override {
        ArcInfDb_freeMem();
        Log_close();
    }
    // Hands back the loader's result: 1 for a map taken in, 0 for a file refused.
    int load(const std::string& name, const std::string& text) {
        writeFile(dir + "/" + name, text);
        return ArcInfDb_load((dir + "/" + name).c_str());
    }
    // The radar back at the metric origin of a 100 km view.
    void plainView() {
        EngineFixture_setView(1000, 100.0f);
        Radar_setCoordinates(0.0f, 0.0f, 0.0f, PositionMetric);
    }
    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }
    std::string dir;
};

// ---- Reading

struct VersionCase {
    const char* name;
    int         version;
    int         accuracy;
    int         geodetic;   // written only from version 112
};

TEST_F(ArcInfDbTest, EachVersionReadsItsOwnLines) {
    const VersionCase cases[] = {
        {"first number 50: no version, accuracy 50", 0, 50, 0},
        {"111 has the feature reals only", 111, 20, 0},
        {"112 adds the geodetic line", 112, 30, 1},
        {"113 adds an integer after the box", 113, 40, 0},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerSpec shape;
        shape.geodetic = c.geodetic;
        const std::vector<Pt> pts = {{0.1, 0.2, 0, 0}, {0.3, 0.4, 0, 0}};
        const std::string text = geoFile(c.version, c.accuracy, "0\t0\t1\t1",
                                         {layer(c.version, shape,
                                                {feature(c.version, 3, "road", "A1,B2,C3", lineGeometry(pts)),
                                                 feature(c.version, 1, "mast", "M", "0.5\t0.5\n1\t0\n")})});
        ASSERT_EQ(load("v.geo", text), 1) << log();
        EXPECT_EQ(ArcInfDb_version(), c.version);
        EXPECT_EQ(ArcInfDb_accuracy(), c.accuracy);
        ArcInfoLayer* l = ArcInfDb_layer(0);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->name, "roads");
        EXPECT_STREQ(l->title, "Main roads") << "@ reads as a blank";
        ASSERT_EQ(l->features.size(), 2u);
        // The name comes from field 1 of "A1,B2,C3", not from the feature's own name line, which
        // says "road".
        EXPECT_STREQ(l->features[0].name, "A1");
        ASSERT_EQ(l->features[0].points.size(), 2u);
        // Version 0 and 111 layers are geodetic: 0.3 degrees north.
        const float y1 = l->features[0].points[1].position.y;
        // The second point is written as 0.3 and 0.4. In a metric layer these are x and y, so y
        // stays 0.4; in a geodetic layer the first number is the latitude, so y becomes 0.3 *
        // 111319.49, about 33396 m.
        if (c.version >= 112 && c.geodetic == 0) EXPECT_FLOAT_EQ(y1, 0.4f) << "metres kept";
        else EXPECT_NEAR(y1, 0.3 * 111319.49, 1.0) << "latitude converted";
    }
}

struct BadGeoCase {
    const char* name;
    std::string text;
};

// A load must read the whole file before it gives up the old map. Each case loads the good map
// first and expects its three points to be there after the bad file was refused.
TEST_F(ArcInfDbTest, BrokenFilesAreRefusedAndTheMapStays) {
    // Cutting 12 characters from the end takes the last flag line and all but the first digit of
    // the last y, so the third point has no flags.
    const std::string good = geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 3, "r", "t", lineGeometry(alongX(3, 10)))})});
    const BadGeoCase cases[] = {
        {"empty", ""},
        {"truncated in the box", "113\t1\n0\t0\t1\n"},
        {"truncated inside a polyline", good.substr(0, good.size() - 12)},
        {"negative layer count", "113\t1\n0\t0\t0\t0\n7\n-1\n"},
        {"negative point count", geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 3, "r", "t", "0\t0\n-4\n")})})},
        {"point count far beyond the data", geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 3, "r", "t", "0\t0\n900000000\n1\t1\n0\t0\n")})})},
        {"latitude out of range in a geodetic layer",
         geoFile(113, 1, kZeroBox, [] { LayerSpec g; g.geodetic = 1; return std::vector<std::string>{layer(113, g, {feature(113, 1, "p", "t", "91\t0\n0\t0\n")})}; }())},
        {"a word where a count stands", geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 3, "r", "t", "0\t0\nmany\n")})})},
        {"file box out of range", "113\t1\n0\t0\t100\t0\n7\n0\n"},
    };
    for (const BadGeoCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load("good.geo", good), 1);
        EXPECT_EQ(load("bad.geo", c.text), 0);
        ASSERT_EQ(ArcInfDb_layerCount(), 1);
        EXPECT_EQ(ArcInfDb_layer(0)->features[0].points.size(), 3u);
        EXPECT_NE(log().find("Cannot load ArcInfo: " + dir + "/bad.geo ("), std::string::npos);
    }
    // A file that cannot be found gets the message without a reason in brackets; the line end
    // right after the name checks that.
    EXPECT_EQ(ArcInfDb_load("missing.geo"), 0);
    EXPECT_NE(log().find("Cannot load ArcInfo: missing.geo\n"), std::string::npos);
    EXPECT_EQ(ArcInfDb_layerCount(), 1);
}

TEST_F(ArcInfDbTest, CrlfFileReadsLikeItsLfTwin) {
    std::string text = geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 3, "r", "k,v", lineGeometry(alongX(4, 10)))})});
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ASSERT_EQ(load("crlf.geo", crlf), 1) << log();
    // The name ends at the comma, so a CR left at the end of the line could show up only in the
    // full text compared next.
    EXPECT_STREQ(ArcInfDb_layer(0)->features[0].name, "k");
    EXPECT_EQ(ArcInfDb_layer(0)->features[0].text, "k,v") << "no CR in the text";
    EXPECT_EQ(ArcInfDb_layer(0)->features[0].points.size(), 4u);
}

TEST_F(ArcInfDbTest, UnknownTypesReadNoGeometryAndTheNextFeatureStillReads) {
    // Type 21 is written with no geometry at all. If the reader took any number for it, it would
    // eat the type line of the next feature and everything after would be out of step.
    const std::string text = geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 21, "odd", "x", ""),
                                                                       feature(113, 3, "r", "y", lineGeometry(alongX(2, 5)))})});
    ASSERT_EQ(load("t21.geo", text), 1) << log();
    const ArcInfoLayer* l = ArcInfDb_layer(0);
    ASSERT_EQ(l->features.size(), 2u);
    EXPECT_TRUE(l->features[0].points.empty());
    EXPECT_EQ(l->features[1].points.size(), 2u);
}

TEST_F(ArcInfDbTest, LabelFieldNamesTheFeature) {
    // Fields are counted from 1, so 2 gives "b". Field 0 and a field past the last give an empty
    // name, and the feature's own name "n" does not step in.
    struct { int field; const char* name; } cases[] = {{2, "b"}, {1, "a"}, {5, ""}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        LayerSpec shape;
        shape.labelField = c.field;
        ASSERT_EQ(load("l.geo", geoFile(113, 1, kZeroBox, {layer(113, shape, {feature(113, 1, "n", "a,b,c", "1\t1\n0\t0\n")})})), 1);
        EXPECT_STREQ(ArcInfDb_layer(0)->features[0].name, c.name);
    }
}

TEST_F(ArcInfDbTest, DistancesRestartAtEachPartButNotInMultipoints) {
    // dist is the step from the previous point, not a running total: (0,0) to (30,40) is 50, and
    // so is the next step. That third point begins a new part, so in a line its distance is 0,
    // while a multipoint ignores the mark and keeps 50.
    std::vector<Pt> pts = {{0, 0, 0, 0}, {30, 40, 0, 0}, {60, 80, 1, 0}, {60, 90, 0, 0}};
    ASSERT_EQ(load("d.geo", geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 3, "l", "t", lineGeometry(pts)),
                                                                     feature(113, 8, "m", "t", lineGeometry(pts))})})), 1);
    const ArcInfoLayer* l = ArcInfDb_layer(0);
    const float line[] = {0, 50, 0, 10}, multi[] = {0, 50, 50, 10};
    for (int j = 0; j < 4; j++) {
        EXPECT_FLOAT_EQ(l->features[0].points[j].dist, line[j]) << j;
        EXPECT_FLOAT_EQ(l->features[1].points[j].dist, multi[j]) << j;
    }
}

TEST_F(ArcInfDbTest, LoadRecentresOnTheBoxAndAccuracySetsTheSpacing) {
    // Spacing is the box's extent in metres divided by 100 at accuracy 100: 2 degrees are 222639
    // m, giving about 2226 m. 500 gives the same as 100, while 1 and 0 give no thinning at all.
    struct { int accuracy; double spacing; } cases[] = {{1, 0.0}, {100, 2 * 111319.49 / 100}, {0, 0.0}, {500, 2 * 111319.49 / 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accuracy);
        ASSERT_EQ(load("box.geo", geoFile(113, c.accuracy, "40\t10\t42\t12", {layer(113, {}, {})})), 1);
        Position centre;
        Position_clear(&centre);
        // The box 40 10 42 12 is latitude and longitude of two corners, so its middle is 41, 11.
        Position_set(&centre, 41.0f, 11.0f, 0.0f, PositionLatLon);
        Position_toMetric(&centre);
        EXPECT_NEAR(g_radarView.origin.x, centre.x, 1.0) << "metric layers still centre on the box in degrees";
        EXPECT_NEAR(g_radarView.origin.y, centre.y, 1.0);
        // Two degrees of longitude count as 222.6 km even at 41 north; the extent is not shortened
        // for the latitude.
        EXPECT_NEAR(g_radarView.range, 2 * 111.31949, 0.01) << "the whole east-west extent in km";
        EXPECT_NEAR(ArcInfDb_layer(0)->spacing, c.spacing, 0.5);
    }
}

TEST_F(ArcInfDbTest, SecondLoadReplacesTheFirst) {
    ASSERT_EQ(load("a.geo", geoFile(113, 1, kZeroBox, {layer(113, {}, {}), layer(113, {}, {})})), 1);
    EXPECT_EQ(ArcInfDb_layerCount(), 2);
    ASSERT_EQ(load("b.geo", geoFile(113, 1, kZeroBox, {layer(113, {}, {})})), 1);
    EXPECT_EQ(ArcInfDb_layerCount(), 1);
}

// The harbour scenes load these by bare name and then sail inside them.
TEST_F(ArcInfDbTest, ShippedMapsLoadAndCoverTheirScenes) {
    // The top directory is found from this source file's own path, and TERUX_DIR is pointed at it
    // so that the bare file names are found.
    const std::string source = __FILE__;
    const std::string top = source.substr(0, source.rfind("/tests/"));
    setenv("TERUX_DIR", top.c_str(), 1);
    const struct { const char* file; float lat, lon; } cases[] = {
        {"airport.geo", 36.24f, -30.41f},
        {"providence.geo", 41.036f, -71.28f},    // where harbor_transit starts
        {"providence.geo", 41.693f, -70.649f},   // and where it ends
        {"laspeziarada.geo", 44.102f, 9.811f},   // harbor_coast's radar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(ArcInfDb_load(c.file), 1) << log();
        EXPECT_GE(ArcInfDb_layerCount(), 4);
        Position p;
        Position_clear(&p);
        Position_set(&p, c.lat, c.lon, 0.0f, PositionLatLon);
        Position_toMetric(&p);
        const float dx = p.x - g_radarView.origin.x, dy = p.y - g_radarView.origin.y;
        // Positions are in metres and the range is in km, hence the division by 1000.
        EXPECT_LT(std::sqrt(dx * dx + dy * dy) / 1000.0f, g_radarView.range) << "inside the fitted range";
    }
    // The variable belongs to the whole process, so it goes back to the scratch directory here.
    setenv("TERUX_DIR", dir.c_str(), 1);
}

// ---- Projection and draw decisions

TEST_F(ArcInfDbTest, VisibilityPerModeAndPointsAlwaysShown) {
    // The line's points lie at 0, 50 and 150 km in a view of 100 km, and the single point at 500
    // km. Mode 1 hides what is out of range, mode 2 does so only with the range ring on, and mode
    // 4 hides none of the three.
    ASSERT_EQ(load("p.geo", geoFile(113, 1, kZeroBox, {layer(113, {}, {
        feature(113, 3, "l", "t", lineGeometry({{0, 0, 0, 0}, {50000, 0, 0, 0}, {150000, 0, 0, 0}})),
        feature(113, 1, "far", "t", "500000\t0\n0\t0\n")})})), 1);
    plainView();
    struct { int mode; int cring; int visible[3]; } cases[] = {
        {1, 0, {1, 1, 0}}, {2, 0, {1, 1, 1}}, {2, 1, {1, 1, 0}}, {4, 1, {1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.cring);
        g_runtime.radarMode = c.mode;
        if (CRing_isOn() != c.cring) CRing_set(c.cring);
        // Visibility is stored in the points, so a change of mode or ring takes effect only
        // through a rebuild.
        ArcInfDb_rebuild();
        const ArcInfoFeature& f = ArcInfDb_layer(0)->features[0];
        for (int j = 0; j < 3; j++) EXPECT_EQ(f.points[j].visible, c.visible[j]) << j;
        EXPECT_EQ(ArcInfDb_layer(0)->features[1].points[0].visible, 1) << "a point feature is never hidden";
    }
    CRing_set(0);
    g_runtime.radarMode = 2;
}

TEST_F(ArcInfDbTest, BScopeBreaksALineAcrossTheAzimuthSeam) {
    // South of the radar, from south-west to south-east: the bearing jumps
    // from -pi to +pi, across the whole scope.
    ASSERT_EQ(load("seam.geo", geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 3, "l", "t",
        lineGeometry({{-3000, -50000, 0, 0}, {-1000, -50000, 0, 0}, {1000, -50000, 0, 0}, {3000, -50000, 0, 0}}))})})), 1);
    plainView();
    g_runtime.radarMode = 4;
    ArcInfDb_rebuild();
    const ArcInfoFeature& f = ArcInfDb_layer(0)->features[0];
    // Neighbours on one side differ by about 2.3 degrees, from -176.6 to -178.9. The middle step
    // goes on to +178.9, a jump of nearly 360 degrees on the scope although the points are just 2
    // km apart.
    EXPECT_EQ(f.points[1].brk, 0);
    EXPECT_EQ(f.points[2].brk, 1) << "the step across the seam";
    EXPECT_EQ(f.points[3].brk, 0);
    std::vector<int> pairs;
    // The walk returns the number of segments, and pairs holds the two point indexes of each in
    // turn: here 0-1 and 2-3.
    EXPECT_EQ(ArcInfDb_walkSegments(f.points, 0.0f, &pairs), 2);
    EXPECT_EQ(pairs, (std::vector<int>{0, 1, 2, 3}));
    g_runtime.radarMode = 2;
}

struct WalkCase {
    const char*      name;
    std::vector<Pt>  pts;
    std::vector<int> hidden;
    float            spacing;
    std::vector<int> pairs;
};

// With a spacing of 2500 and points 1000 m apart, the steps add up to 3000 at point 3, which is
// the first far enough; the next is point 6. Point 7 is only 1000 m further but ends the line, so
// it is drawn all the same.
TEST_F(ArcInfDbTest, TheLineWalk) {
    const WalkCase cases[] = {
        {"every segment", alongX(4, 1000), {}, 0.0f, {0, 1, 1, 2, 2, 3}},
        {"a hidden point lifts the pen on both sides", alongX(5, 1000), {2}, 0.0f, {0, 1, 3, 4}},
        {"a new part starts a new run", {{0, 0, 0, 0}, {1000, 0, 0, 0}, {5000, 0, 1, 0}, {6000, 0, 0, 0}}, {}, 0.0f, {0, 1, 2, 3}},
        {"spacing jumps to the first point far enough on", alongX(8, 1000), {}, 2500.0f, {0, 3, 3, 6, 6, 7}},
        {"the last segment is always drawn", alongX(3, 1000), {}, 5000.0f, {0, 2}},
        {"one point draws nothing", alongX(1, 1000), {}, 0.0f, {}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ArcInfoPoint> pts;
        for (size_t j = 0; j < c.pts.size(); j++) {
            ArcInfoPoint p{};
            Position_set(&p.position, (float)c.pts[j].x, (float)c.pts[j].y, 0.0f, PositionMetric);
            p.newPart = c.pts[j].newPart;
            p.visible = 1;
            // Sets dist as the loader does for a line: zero at the first point and at each new
            // part. The test on j comes first, so no point before the first is read.
            p.dist = j == 0 || p.newPart ? 0.0f : Position_planarDistance(&pts[j - 1].position, &p.position);
            pts.push_back(p);
        }
        // Points are hidden after the distances are set, so a hidden point still counts in the
        // distance of the one behind it.
        for (int h : c.hidden) pts[(size_t)h].visible = 0;
        std::vector<int> pairs;
        ArcInfDb_walkSegments(pts, c.spacing, &pairs);
        EXPECT_EQ(pairs, c.pairs);
    }
}

TEST_F(ArcInfDbTest, MultipointDecimationAndHiddenPoints) {
    ASSERT_EQ(load("m.geo", geoFile(113, 1, kZeroBox, {layer(113, {}, {feature(113, 8, "m", "t", lineGeometry(alongX(10, 1000)))})})), 1);
    plainView();
    const ArcInfoFeature& f = ArcInfDb_layer(0)->features[0];
    std::vector<int> taken;
    ArcInfDb_multiPointsTaken(f.points, 0.0f, &taken);
    EXPECT_EQ(taken.size(), 10u) << "no spacing: every point";
    // The vector still holds ten entries from the call before, so the result also shows that it is
    // emptied first. Point 0 is not taken, as nothing has been added up there; after that each
    // third point passes 2500 m.
    ArcInfDb_multiPointsTaken(f.points, 2500.0f, &taken);
    EXPECT_EQ(taken, (std::vector<int>{3, 6, 9}));
}

TEST_F(ArcInfDbTest, CommandsReachTheLayer) {
    // The test opens the command channel as the engine under a key of its own, so it receives what
    // it sends itself. The layer is looked at only after RControl_process has carried out the
    // commands.
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    writeFile(dir + "/c.geo", geoFile(113, 1, kZeroBox, {layer(113, {}, {})}));
    ASSERT_EQ(send_ArcInfDb_load((dir + "/c.geo").c_str()), 1);
    ASSERT_EQ(send_ArcInfDb_display(0), 1);
    RControl_process();
    EXPECT_EQ(ArcInfDb_layerCount(), 1);
    EXPECT_EQ(ArcInfDb_isDisplayed(), 0);
    ASSERT_EQ(send_ArcInfDb_freeMem(), 1);
    RControl_process();
    EXPECT_EQ(ArcInfDb_layerCount(), 0);
    EXPECT_EQ(ArcInfDb_isDisplayed(), 0) << "a free keeps the flag";
    RControl_close();
}

// ---- On screen: a view of 1000 units for 100 km in a 500-pixel window,
// so one pixel is 400 m; metric layers place shapes exactly.

class ArcInfDbDrawTest : public GlFixture {
protected:
    ArcInfDbDrawTest() { width = height = 500; }
    void SetUp() override {
        GlFixture::SetUp();
        // A skip in the base set-up returns only from that function. Without this check the set-up
        // would go on without a window.
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        ArcInfDb_init();
        if (CRing_isOn()) CRing_set(0);
        if (ARing_isOn()) ARing_set(0);
        g_runtime.radarMode = 2;
    }
    void TearDown() override {
        // The map is freed while the GL window still exists, so whatever it releases in GL has a
        // context to be released in.
        ArcInfDb_freeMem();
        GlFixture::TearDown();
    }
    void loadLayer(const LayerSpec& shape, const std::vector<std::string>& features) {
        writeFile(dir + "/d.geo", geoFile(113, 1, kZeroBox, {layer(113, shape, features)}));
        ASSERT_EQ(ArcInfDb_load((dir + "/d.geo").c_str()), 1);
        // This has to follow the load, which has just centred the radar on the file's box and
        // fitted the range to it.
        EngineFixture_setView(1000, 100.0f);
        Radar_setCoordinates(0.0f, 0.0f, 0.0f, PositionMetric);
        beginFrame(1000, 1000);
    }
    // Window pixel of a point km east and north of the radar.
    Rgb at(double eastKm, double northKm) { return pixel((int)(250 + eastKm * 2.5), (int)(250 - northKm * 2.5)); }
    std::string dir;
};

// A square of 20..60 km with a notch cut from its top edge down to 40 km.
static std::vector<Pt> notchedSquare(double offsetKm) {
    // The offset moves the whole shape east. The notch is 10 km wide at the top edge, from 35 to
    // 45 km east, and ends in a point at 40 km east and 35 km north.
    const double o = offsetKm * 1000;
    return {{20000 + o, 20000, 0, 0}, {60000 + o, 20000, 0, 0}, {60000 + o, 60000, 0, 0}, {45000 + o, 60000, 0, 0},
            {40000 + o, 35000, 0, 0}, {35000 + o, 60000, 0, 0}, {20000 + o, 60000, 0, 0}};
}

TEST_F(ArcInfDbDrawTest, ConcavePolygonIsFilledAroundItsNotch) {
    LayerSpec shape;
    shape.filled = 1;
    shape.colour = 0x0000C8;   // red 200
    loadLayer(shape, {feature(113, 5, "p", "t", lineGeometry(notchedSquare(0)))});
    ArcInfDb_draw();
    // The two filled samples lie left and right of the notch. The third, at 55 km north, is inside
    // it, where it still runs from 36 to 44 km east; a fill that took the outline as convex would
    // colour it.
    EXPECT_TRUE(Rgb_near(at(25, 30), Rgb{200, 0, 0}, 2)) << at(25, 30);
    EXPECT_TRUE(Rgb_near(at(55, 50), Rgb{200, 0, 0}, 2)) << at(55, 50);
    EXPECT_EQ(at(40, 55).r, 0) << "the notch stays empty";
}

TEST_F(ArcInfDbDrawTest, PolygonPartlyOffTheViewKeepsItsShape) {
    LayerSpec shape;
    shape.filled = 1;
    shape.colour = 0x00C800;
    loadLayer(shape, {feature(113, 5, "p", "t", lineGeometry(notchedSquare(70)))});   // 90..130 km east
    // In mode 1 the corners at 105 km east and beyond are out of range and marked hidden. The fill
    // must still use them, since leaving them out would give a different shape.
    g_runtime.radarMode = 1;
    ArcInfDb_rebuild();
    ArcInfDb_draw();
    EXPECT_TRUE(Rgb_near(at(95, 30), Rgb{0, 200, 0}, 2)) << "inside the view, though its east half is not";
    EXPECT_EQ(at(95, 10).g, 0);
}

TEST_F(ArcInfDbDrawTest, DarkLayerIsBrightenedFromTheSecondFrame) {
    LayerSpec shape;
    shape.filled = 1;
    shape.colour = 0x202020;   // grey 32
    loadLayer(shape, {feature(113, 5, "p", "t", lineGeometry({{20000, 20000, 0, 0}, {60000, 20000, 0, 0},
                                                             {60000, 60000, 0, 0}, {20000, 60000, 0, 0}}))});
    ArcInfDb_draw();
    EXPECT_TRUE(Rgb_near(at(40, 40), Rgb{32, 32, 32}, 2)) << at(40, 40);
    // The first draw shows the layer's own grey, 32. Only the second draw shows it raised by 130
    // to 162, so one frame alone could not tell the two apart.
    beginFrame(1000, 1000);
    ArcInfDb_draw();
    EXPECT_TRUE(Rgb_near(at(40, 40), Rgb{162, 162, 162}, 2)) << at(40, 40);
}

TEST_F(ArcInfDbDrawTest, LinesInTheLayerColourAndNothingWhenHidden) {
    LayerSpec shape;
    shape.colour = 0xFF0000;   // blue
    // Three pixels of width make sure that the single pixel sampled on the line is covered.
    shape.width = 3;
    loadLayer(shape, {feature(113, 3, "l", "t", lineGeometry({{-40000, 0, 0, 0}, {40000, 0, 0, 0}}))});
    ArcInfDb_draw();
    EXPECT_TRUE(Rgb_near(at(10, 0), Rgb{0, 0, 255}, 2)) << at(10, 0);
    EXPECT_EQ(at(10, 20).b, 0);
    beginFrame(1000, 1000);
    ArcInfDb_display(0);
    ArcInfDb_draw();
    EXPECT_EQ(litPixels(0, 0, 499, 499), 0);
    // The display flag is global and survives ArcInfDb_freeMem, so leaving it off would blank the
    // map for tests that run later in the same process.
    ArcInfDb_display(1);
}

TEST_F(ArcInfDbDrawTest, MultipatchTrianglesAreFilledButNotInTheBScope) {
    LayerSpec shape;
    shape.colour = 0x00FFFF;   // yellow
    // The geometry holds two lists, each with its own count: the outline of two points and then
    // the triangle points. The fan's four points make two triangles that together cover 40 by 30
    // km.
    const std::string outline = points({{20000, 20000, 0, 0}, {60000, 20000, 0, 0}});
    // The first triangle point carries no new-part mark: the list opens its
    // fan there all the same.
    const std::string fan = points({{20000, 30000, 0, 1}, {60000, 30000, 0, 1}, {60000, 60000, 0, 1}, {20000, 60000, 0, 1}});
    loadLayer(shape, {feature(113, 31, "mp", "t", "0\t0\n" + outline + fan)});
    ArcInfDb_draw();
    EXPECT_TRUE(Rgb_near(at(40, 45), Rgb{255, 255, 0}, 2)) << at(40, 45);
    beginFrame(1000, 1000);
    g_runtime.radarMode = 4;
    // The new mode reaches the map's points through this rebuild.
    ArcInfDb_rebuild();
    ArcInfDb_draw();
    // The triangles filled about 100 by 75 pixels before, so fewer than 400 lit pixels leaves room
    // for the outline but not for them.
    EXPECT_LT(litPixels(0, 0, 499, 499), 400) << "only the outline, no triangles";
    g_runtime.radarMode = 2;
}
