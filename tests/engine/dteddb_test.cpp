// dteddb_test.cpp -- the elevation layer: the ".elev" parser in its text
// and binary forms, hostile and truncated files, despike, the ramp and the
// colours; the raster: stride and spots, the sweep's degree walk, the
// line-of-sight lists, decay and what is drawn, read back from a window.
#include "dteddb.h"

#include "commands.h"
#include "dbank.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "log.h"
#include "radar.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "test_env.h"
#include "wiper.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Cases state their angles in degrees; this turns them into the radians that the beam, aperture
// and update calls are given.
static const double kPi = 3.141592653589793;

// ---- Writing elevation files

struct TileSpec {
    // The writer does not compare cols x rows with the number of samples. Good files must match
    // them by hand, and hostile ones use the gap to announce sizes the bytes do not hold.
    int cols = 0, rows = 0;
    std::vector<int> samples;        // column after column, as the file holds them
    double ax = 10.0, ay = 20.0;     // corner A, latitude and longitude
    double cx = 10.1, cy = 20.1;     // corner C
    // When not zero, only the tile's head line is written: no name, corners, samples or end word.
    int empty = 0;
    std::string name = "T1";
    std::string endWord = "END";
    // This lands directly before the first sample, after corner C up to version 103 and after
    // corner D from version 104 on.
    std::string lineEnd = "\n";      // what closes the last corner line
};

// The defaults describe a valid text file of version 100 with a two-entry ramp and a box a tenth
// of a degree wide, so a test sets just the fields it is about. At least one tile has to be added
// for a load to have terrain.
struct FileSpec {
    int version = 100;               // -1: no version word
    std::vector<std::vector<int>> ramp = {{0, 0, 0, 255}, {100, 255, 0, 0}};
    double box1x = 10.0, box1y = 20.0, box2x = 10.1, box2y = 20.1;
    // The kind word written with both box corners: 2 goes with latitude and longitude, 0 with
    // metres.
    int boxKind = 2;
    std::vector<TileSpec> tiles;
};

// Writes one corner as three lines: position, kind word with two zeros, and the extra value. The
// end of the last line can be replaced, because what stands there decides where binary samples
// begin.
static std::string corner(double x, double y, int kind, double extra, const char* end = "\n") {
    char buf[160];
    snprintf(buf, sizeof buf, "%f\t%f\t%f\n%d\t%d\t%d\n%f%s", x, y, 0.0, kind, 0, 0, extra, end);
    return buf;
}

// Appends one sample in the form the version calls for: decimal text and a tab up to 100 (and for
// -1, the file without a version word), two bytes for 101 and 102, four bytes from 103 on. The low
// byte comes first, so 30001 = 0x7531 is written as 31 75.
static void putSample(std::string* out, int version, int v) {
    if (version <= 100) {
        *out += std::to_string(v) + "\t";
        return;
    }
    // Shifting the unsigned value keeps the two's complement bits of negative heights: -5 becomes
    // FFFFFFFB, and its two low bytes are FB FF.
    const uint32_t bits = (uint32_t)v;
    const int bytes = version <= 102 ? 2 : 4;
    for (int b = 0; b < bytes; b++) out->push_back((char)((bits >> (8 * b)) & 0xFF));
}

// Builds a whole file in memory in the order the parser reads it: ramp size and version, ramp
// lines, tile count, two box corners, then the tiles. It checks nothing, so a spec with -2 columns
// gives a file that says -2 columns.
static std::string elevBytes(const FileSpec& f) {
    std::string out = std::to_string(f.ramp.size());
    if (f.version != -1) out += " " + std::to_string(f.version);
    out += "\n";
    for (const auto& r : f.ramp) {
        char line[64];
        snprintf(line, sizeof line, "%d\t%d\t%d\t%d\n", r[0], r[1], r[2], r[3]);
        out += line;
    }
    out += std::to_string(f.tiles.size()) + "\n";
    out += corner(f.box1x, f.box1y, f.boxKind, 0.0);
    out += corner(f.box2x, f.box2y, f.boxKind, 0.0);
    for (const TileSpec& t : f.tiles) {
        char head[96];
        // The fixed 7 is read back as headValue1, and the 2.5 of the line below as headReal2, to
        // show that the head values land in their own fields.
        snprintf(head, sizeof head, "%d\t%d\t%d\t%d\t%d\n", t.empty, t.cols, t.rows, 7, 8);
        out += head;
        // The next tile's head follows at once, so a parser that looked for corners or samples
        // here would take them from that tile.
        if (t.empty) continue;
        out += "1.5\t2.5\n" + t.name + "\n";
        const bool four = f.version >= 104;
        // The file order is A, C, B, D, not alphabetical. The extras 1, 3, 2, 4 number the corners
        // by letter, so a swapped pair shows up in the tests.
        out += corner(t.ax, t.ay, 2, 1.0);
        out += corner(t.cx, t.cy, 2, 3.0, four ? "\n" : t.lineEnd.c_str());
        if (four) {
            out += corner(t.cx, t.ay, 2, 2.0);
            out += corner(t.ax, t.cy, 2, 4.0, t.lineEnd.c_str());
        }
        for (int v : t.samples) putSample(&out, f.version, v);
        // Text samples end with a tab and need a line break before the end word. After binary
        // samples the end word follows the last byte directly, as an extra line feed would be a
        // stray byte there.
        out += (f.version <= 100 ? "\n" : "") + t.endWord + "\n";
    }
    return out;
}

// Writes the bytes unchanged, in binary mode, so that a sample byte of 10 or 13 stays as it is. A
// file of the same name is replaced, which lets one test load several forms under one name.
static std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// Makes a tile of the given size with the default corners and name. The samples are given column
// after column: grid(2, 2, {100, 200, 300, 400}) has 100 and 200 in column 0.
static TileSpec grid(int cols, int rows, std::vector<int> samples) {
    TileSpec t;
    t.cols = cols;
    t.rows = rows;
    t.samples = std::move(samples);
    return t;
}

// Sample (column i, row j) of a loaded tile.
static int at(const ElevationTile* t, int i, int j) { return t->samples[i + t->columns * j]; }

// ---- The layer on a private engine

class DtedTest : public ::testing::Test {
protected:
    // The engine and its log come first, then view, wiper and base colour, and the layer last. The
    // expected numbers further down lean on these settings, above all on the half-width of 500
    // units for 50 km, which makes 10 units a km.
    void SetUp() override {
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        EngineFixture_openBank(dir);
        g_runtime.radarMode = 2;
        EngineFixture_setView(500, 50.0f);
        CRing_set(0);
        ARing_set(0);
        // Set a second time so that the tests start from this view whatever the two ring calls did
        // to it.
        EngineFixture_setView(500, 50.0f);
        Wiper_configure(0.0f, 0.0f, 1);
        // The full circle, so no test loses terrain to the sector unless it narrows the sector
        // itself.
        Wiper_setAperture(-3.1415927f, 3.1415927f);
        Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
        // The layer's state is shared by the whole process; what an earlier test loaded has to go
        // before the layer starts afresh.
        DtedDb_freeMem();
        DtedDb_init();
    }
    void TearDown() override {
        DtedDb_freeMem();
        Log_close();
    }
    // Reads the whole log so far, so a test that loads several files has to look for its own line
    // in it.
    std::string log() { return TestEnv_readFile(dir + "/fout.txt"); }
    // Goes through a real file on disk and returns what the loader returns: the number of tiles,
    // empty ones included, or 0 when the file was refused.
    int load(const FileSpec& f, const char* name = "t.elev") {
        return DtedDb_load(writeFile(dir, name, elevBytes(f)).c_str());
    }
    std::string dir;
};

// ---- Parser

struct FormCase {
    const char* name;
    int version;
    std::vector<int> written;    // column after column
    std::vector<int> stored;     // index i + columns * j
};

// Two columns of three rows: the file holds column 0 (rows 0..2), then
// column 1; the tile keeps row-major order (i + columns * j).
static const FormCase kForms[] = {
    {"text, version 100", 100, {1, 2, 3, 4, 5, 6}, {1, 4, 2, 5, 3, 6}},
    {"text without a version word", -1, {1, 2, 3, 4, 5, 6}, {1, 4, 2, 5, 3, 6}},
    {"text keeps values above 30000", 100, {30001, 5, 5, 5, 5, 5}, {30001, 5, 5, 5, 5, 5}},
    {"two bytes, version 101", 101, {1, 2, 3, 4, 5, 6}, {1, 4, 2, 5, 3, 6}},
    {"two bytes: 30001 is a depth of -2767, 30000 stays", 102, {30001, 30000, 7, 8, 9, 10},
     {-2767, 8, 30000, 9, 7, 10}},
    {"two bytes: negative heights", 102, {-5, -300, -301, 1, 1, 1}, {-5, 1, -300, 1, -301, 1}},
    {"four bytes take the low 16 bits", 103, {0x10064, 2, 3, 4, 5, 0x17531}, {100, 4, 2, 5, 3, -2767}},
    {"four corners, version 104", 104, {1, 2, 3, 4, 5, 6}, {1, 4, 2, 5, 3, 6}},
};

// Loads the same 2 x 3 tile in each form and compares it in stored order. With 1 to 6 written,
// index 1 is column 1 of row 0, hence 4. A two-byte value above 30000 stands for a depth: 30001 -
// 32768 = -2767. From four bytes the low half counts, so 0x10064 gives 0x0064 = 100 and 0x17531
// gives 0x7531 = 30001, again -2767.
TEST_F(DtedTest, ReadsEveryFormOfTheSamples) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        FileSpec f;
        f.version = c.version;
        f.tiles = {grid(2, 3, c.written)};
        // Each load replaces the terrain of the case before, so tile 0 below belongs to this case.
        ASSERT_EQ(load(f), 1) << log();
        const ElevationTile* t = DtedDb_tile(0);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->columns, 2);
        ASSERT_EQ(t->rows, 3);
        for (int k = 0; k < 6; k++) EXPECT_EQ(t->samples[k], c.stored[k]) << "index " << k;
        EXPECT_STREQ(t->name, "T1");
        EXPECT_EQ(t->headValue1, 7);
        EXPECT_FLOAT_EQ(t->headReal2, 2.5f);
    }
}

// Starting the samples at "the first byte that is not white space" would eat a
// first sample of 10 (LF) or 32 (blank) and shift the whole tile by a byte.
TEST_F(DtedTest, BinarySamplesStartAfterExactlyOneLineEnd) {
    // The first sample is chosen so that its low byte looks like white space or a line end, and
    // the line end varies with it.
    struct Case { const char* name; int version; int first; const char* lineEnd; };
    const Case cases[] = {
        {"first sample 10 after LF", 102, 10, "\n"},
        {"first sample 10 after CR LF", 102, 10, "\r\n"},
        {"first sample 32", 102, 32, "\n"},
        {"first sample 13 in four bytes", 103, 13, "\r\n"},
        {"blanks before the line end", 102, 9, "  \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSpec f;
        f.version = c.version;
        f.tiles = {grid(1, 3, {c.first, 11, 12})};
        // All cases are below version 104, so this closes corner C and stands right before the
        // first sample byte.
        f.tiles[0].lineEnd = c.lineEnd;
        ASSERT_EQ(load(f), 1) << log();
        const ElevationTile* t = DtedDb_tile(0);
        // Samples 10, 11, 12 are the bytes 0A 00 0B 00 0C 00. Were the 0A taken for white space,
        // the first sample would be 00 0B, which is 2816.
        EXPECT_EQ(at(t, 0, 0), c.first);
        EXPECT_EQ(at(t, 0, 1), 11);
        EXPECT_EQ(at(t, 0, 2), 12);
    }
}

TEST_F(DtedTest, CornersOfVersion104AreReadAndOlderOnesMade) {
    FileSpec f;
    f.version = 104;
    TileSpec t = grid(1, 1, {5});
    // Halves and quarters are exact both in the six printed decimals and in a float, so the
    // corners come back without rounding.
    t.ax = 10.0; t.ay = 20.0; t.cx = 10.5; t.cy = 20.25;
    f.tiles = {t};
    ASSERT_EQ(load(f), 1) << log();
    EXPECT_FLOAT_EQ(DtedDb_tile(0)->cornerB.pos.x, 10.5f);
    // The extras 2 and 4 stand nowhere but in the lines of B and D, so they prove that these
    // corners came from the file and were not derived from A and C.
    EXPECT_FLOAT_EQ(DtedDb_tile(0)->cornerB.extra, 2.0f);
    EXPECT_FLOAT_EQ(DtedDb_tile(0)->cornerD.extra, 4.0f);

    // The same tile in version 103 holds only A and C; the parser has to make the other two
    // corners from them.
    f.version = 103;
    ASSERT_EQ(load(f), 1) << log();
    // Fetched anew because the second load replaced the terrain the earlier tile belonged to.
    const ElevationTile* old = DtedDb_tile(0);
    EXPECT_FLOAT_EQ(old->cornerB.pos.x, 10.5f) << "B := (C.x, A.y)";
    EXPECT_FLOAT_EQ(old->cornerB.pos.y, 20.0f);
    EXPECT_FLOAT_EQ(old->cornerD.pos.x, 10.0f) << "D := (A.x, C.y)";
    EXPECT_FLOAT_EQ(old->cornerD.pos.y, 20.25f);
    EXPECT_FLOAT_EQ(old->cornerA.extra, 1.0f);
    EXPECT_FLOAT_EQ(old->cornerC.extra, 3.0f);
    EXPECT_EQ(old->cornerA.pos.kind, 2);
    EXPECT_EQ(old->metricA.kind, 0);
    // Ten degrees north are 10/360 of the equator's length. Latitude is the corner's x but the
    // metric y, so this also checks that the axes are swapped on conversion.
    EXPECT_NEAR(old->metricA.y, 10.0 * kGeoEquatorLength / 360.0, 1.0) << "metric north from the latitude";
}

// The tile after the odd ones is the real check: its samples 50 and 51 come out right only if the
// parser skipped exactly the bytes before it.
TEST_F(DtedTest, EmptyTilesAndLongEndWordsDoNotShiftTheNextTile) {
    FileSpec f;
    f.version = 102;
    TileSpec empty;
    empty.empty = 1;
    TileSpec first = grid(1, 2, {40, 41});
    // Far longer than a usual word, so that a reader which takes the end word in pieces of fixed
    // length would leave a rest for the next tile.
    first.endWord = std::string(5000, 'E');
    f.tiles = {first, empty, grid(2, 1, {50, 51})};
    // The empty tile counts and keeps its index, so the third tile is number 2.
    ASSERT_EQ(load(f), 3) << log();
    EXPECT_EQ(DtedDb_tile(1)->empty, 1);
    EXPECT_EQ(DtedDb_tile(1)->columns, 0);
    EXPECT_EQ(DtedDb_tile(1)->samples, nullptr);
    EXPECT_EQ(at(DtedDb_tile(2), 0, 0), 50);
    EXPECT_EQ(at(DtedDb_tile(2), 1, 0), 51);
}

// A file that does not parse leaves the terrain that was there, and says
// in one log line which file and what was wrong.
TEST_F(DtedTest, HostileAndTruncatedFilesLeaveTheTerrainInPlace) {
    // The terrain that must survive each bad file. Its last sample, 400 at column 1 of row 1, is
    // the mark looked for below.
    FileSpec good;
    good.version = 102;
    good.tiles = {grid(2, 2, {100, 200, 300, 400})};
    ASSERT_EQ(load(good, "good.elev"), 1);

    // The file ends with eight sample bytes and the four of the end word and its line feed.
    // Cutting six removes those four and half of the last two samples' four bytes, leaving six of
    // the eight sample bytes.
    const std::string full = elevBytes(good);
    FileSpec negative = good;
    negative.tiles[0].cols = -2;
    FileSpec huge = good;
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits. Only a product taken in a wider type
    // shows that the file is far too short.
    huge.tiles[0].cols = 65536;
    huge.tiles[0].rows = 65536;
    // The message is a piece of the expected log line, not the whole of it.
    struct Case { const char* name; std::string bytes; const char* message; };
    const Case cases[] = {
        {"cut inside the samples", full.substr(0, full.size() - 6), "more than the file holds"},
        {"negative columns", elevBytes(negative), "-2 columns"},
        {"2^32 samples announced", elevBytes(huge), "more than the file holds"},
        {"tile count beyond the file", "0 102\n2000000000\n", "does not fit the file"},
        {"negative tile count", "0 102\n-1\n", "does not fit the file"},
        {"cut inside the box", "0 102\n1\n10.0\t20.0\t0\n2\t0", "the box"},
        {"a word where a number belongs", "1 100\nabc\t1\t2\t3\n", "ramp height"},
        {"a count out of range", "0 100\n99999999999\n", "out of range"},
        {"an empty file", "", "tile count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(dir, "bad.elev", c.bytes);
        EXPECT_EQ(DtedDb_load(path.c_str()), 0);
        ASSERT_EQ(DtedDb_tileCount(), 1) << "the earlier terrain stays";
        EXPECT_EQ(at(DtedDb_tile(0), 1, 1), 400);
        const std::string text = log();
        // The log grows with every case and the path is the same each time, so the search runs
        // from the end to find the line of this load.
        const size_t line = text.rfind("DtedDb_load: " + path);
        ASSERT_NE(line, std::string::npos) << text;
        // Searching from that line on keeps the message of an earlier case from satisfying this
        // one.
        EXPECT_NE(text.find(c.message, line), std::string::npos) << text.substr(line);
    }
}

// Here the file is never opened, so the log has a message of its own that repeats the name as it
// was given. An empty name is refused in the same way.
TEST_F(DtedTest, AFileThatDoesNotOpenIsLoggedAndKeepsTheTerrain) {
    FileSpec good;
    good.tiles = {grid(1, 1, {5})};
    ASSERT_EQ(load(good), 1);
    EXPECT_EQ(DtedDb_load("no/such.elev"), 0);
    EXPECT_EQ(DtedDb_load(""), 0);
    EXPECT_NE(log().find("Cannot load Dted/Dem: no/such.elev\n"), std::string::npos) << log();
    EXPECT_EQ(DtedDb_tileCount(), 1);
}

// Commands name files the Windows way, relative to the data root's
// elevation folder.
TEST_F(DtedTest, FindsFilesInTheDataRootsElevationFolder) {
    FileSpec f;
    f.tiles = {grid(1, 1, {5})};
    ASSERT_EQ(system(("mkdir -p " + dir + "/Data/Elev").c_str()), 0);
    writeFile(dir + "/Data/Elev", "hill.elev", elevBytes(f));
    // The bare name is not in the working directory; the loader has to find the copy under
    // Data/Elev.
    EXPECT_EQ(DtedDb_load("hill.elev"), 1) << log();
    // The file on disk is hill.elev. Backslashes and a different case in the name must still lead
    // to it, even on a file system that tells upper from lower case.
    EXPECT_EQ(DtedDb_load((dir + "\\Data\\Elev\\HILL.elev").c_str()), 1) << log();
}

// The box is one degree of latitude by two of longitude, so its centre is 10.5, 21. One load has
// to set the radar's place, range and scale, the height limits, the ramp and the rebuild request.
TEST_F(DtedTest, LoadPlacesTheRadarOverTheBoxAndFitsTheView) {
    FileSpec f;
    f.box1x = 10.0; f.box1y = 20.0; f.box2x = 11.0; f.box2y = 22.0;
    f.tiles = {grid(2, 1, {-20, 700})};
    ASSERT_EQ(load(f), 1);
    Position centre;
    Position_set(&centre, 10.5f, 21.0f, 5.0f, PositionLatLon);
    Position_toMetric(&centre);
    EXPECT_NEAR(g_radarView.origin.x, centre.x, 1.0);
    EXPECT_NEAR(g_radarView.origin.y, centre.y, 1.0);
    EXPECT_FLOAT_EQ(g_radarView.origin.z, 5.0f) << "5 m above the centre";
    // Two degrees of longitude at equator length, with no narrowing for the latitude. Dividing by
    // 2000 takes half the width and turns metres into kilometres at once.
    const double extentKm = 2.0 * kGeoEquatorLength / 360.0 / 2000.0;
    EXPECT_NEAR(g_radarView.range, extentKm, 0.01) << "half the box's east-west width";
    EXPECT_NEAR(g_radarView.scale, extentKm, 0.01);
    // Besides their place, the box corners carry the height limits of the loaded terrain in z.
    EXPECT_FLOAT_EQ(DtedDb_corner(1)->pos.z, -20.0f) << "lowest sample";
    EXPECT_FLOAT_EQ(DtedDb_corner(2)->pos.z, 700.0f) << "highest sample";
    // A value of 2 is the full rebuild; 1 asks only for a new projection of the tiles. A load
    // needs the full one, since no spots exist yet for its samples.
    EXPECT_EQ(DtedDb_rebuildRequest(), 2);
    EXPECT_EQ(DtedDb_rampCount(), 10);
}

// A box corner in metres (beyond +-90 / +-180) is taken as metric.
TEST_F(DtedTest, MetricBoxCornersAreTurnedIntoLatitudeAndLongitude) {
    FileSpec f;
    f.box1x = 100000.0; f.box1y = 200000.0; f.box2x = 120000.0; f.box2y = 220000.0;
    // The kind agrees with the coordinates, which are far outside the range of degrees. The box is
    // 20 km wide, so the centre lies at 110000, 210000 and the range is half the width, 10 km.
    f.boxKind = 0;
    f.tiles = {grid(1, 1, {5})};
    ASSERT_EQ(load(f), 1);
    EXPECT_NEAR(g_radarView.origin.x, 110000.0, 1.0);
    EXPECT_NEAR(g_radarView.origin.y, 210000.0, 1.0);
    EXPECT_NEAR(g_radarView.range, 10.0, 0.001);
}

// The grids the project ships (scripts/make_elevation.py writes them): two
// tiles each, coast and sea, and a ridge above the plain.
TEST_F(DtedTest, TheDemonstrationGridsLoad) {
    struct Case { const char* file; float lat, lon; };
    const Case cases[] = {{"vietnam.elev", 16.05f, 108.15f}, {"laspezia.elev", 44.15f, 9.85f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Taken from the directory of the built binaries, so the test does not depend on where it
        // is started.
        const std::string path = std::string(TERUX_BIN_DIR) + "/../root/Data/Elev/" + c.file;
        ASSERT_EQ(DtedDb_load(path.c_str()), 2) << log();
        Position centre;
        Position_set(&centre, c.lat, c.lon, 5.0f, PositionLatLon);
        Position_toMetric(&centre);
        // The expected centre is given to a hundredth of a degree and goes through float
        // conversions, so the check allows 50 m.
        EXPECT_NEAR(g_radarView.origin.x, centre.x, 50.0);
        EXPECT_NEAR(g_radarView.origin.y, centre.y, 50.0);
        EXPECT_LT(DtedDb_corner(1)->pos.z, -50.0f) << "sea";
        EXPECT_GT(DtedDb_corner(2)->pos.z, 800.0f) << "a ridge";
        EXPECT_EQ(DtedDb_tile(0)->rows, 241);
    }
}

// ---- Ramp

TEST_F(DtedTest, AShortRampIsCompletedAndAFlatSeaKeepsIt) {
    FileSpec f;
    f.ramp = {{-5, 10, 20, 30}, {7, 300, 2, 3}};
    // The highest sample is 0, so the load does not spread the ramp over the terrain and the
    // file's own heights -5 and 7 can be read back.
    f.tiles = {grid(1, 2, {0, -40})};
    ASSERT_EQ(load(f), 1);
    EXPECT_EQ(DtedDb_rampEntry(0)->red, 0) << "a height of 0 or less is black";
    EXPECT_EQ(DtedDb_rampEntry(0)->height, -5);
    EXPECT_EQ(DtedDb_rampEntry(1)->red, 300 & 0xFF) << "cut to 8 bits";
    EXPECT_EQ(DtedDb_rampEntry(1)->height, 7);
    // The file gave two entries; from index 2 on, the built-in ramp fills the table of ten.
    EXPECT_EQ(DtedDb_rampEntry(2)->green, 247) << "from the built-in ramp";
    EXPECT_EQ(DtedDb_rampEntry(9)->red, 255);
    EXPECT_EQ(DtedDb_rampEntry(9)->height, 1000);
}

TEST_F(DtedTest, ExtraRampLinesAreReadAndDropped) {
    FileSpec f;
    f.ramp.clear();
    // Twelve lines for ten places. Entry 9 keeps height 10, and the lines for 11 and 12 must still
    // be consumed, or the tile count would be read from them.
    for (int i = 0; i < 12; i++) f.ramp.push_back({i + 1, i, i, i});
    f.tiles = {grid(1, 1, {-1})};
    ASSERT_EQ(load(f), 1) << log();
    EXPECT_EQ(DtedDb_rampEntry(9)->height, 10);
    // The right sample shows that the parser was still in step after the dropped lines.
    EXPECT_EQ(DtedDb_tile(0)->samples[0], -1);
}

struct SpreadCase {
    const char* name;
    // The limits as passed in, which may be too close together or in the wrong order.
    float lo, hi;
    // Entry i lies at lo + i x (hi - lo) / 10, so the top limit itself has no entry. A span below
    // 20 m is widened: 0 to 5 gives steps of 2. Swapped limits are put in order first: 100 and 50
    // give 50, 55, up to 95.
    int heights[10];
};

static const SpreadCase kSpreads[] = {
    {"0 to 100", 0, 100, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
    {"at least 20 m", 0, 5, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
    {"below sea level", -50, 50, {-50, -40, -30, -20, -10, 0, 10, 20, 30, 40}},
    {"swapped", 100, 50, {50, 55, 60, 65, 70, 75, 80, 85, 90, 95}},
};

TEST_F(DtedTest, SpreadPutsTheBuiltInColoursOverTheHeights) {
    for (const SpreadCase& c : kSpreads) {
        SCOPED_TRACE(c.name);
        DtedDb_spreadRamp(c.lo, c.hi);
        for (int i = 0; i < 10; i++) EXPECT_EQ(DtedDb_rampEntry(i)->height, c.heights[i]) << i;
        EXPECT_EQ(DtedDb_rampEntry(1)->green, 206);
    }
    // The last case left 65 here. The call below must change nothing, because its upper limit is
    // not above 0.
    const int before = DtedDb_rampEntry(3)->height;
    DtedDb_spreadRamp(-100, 0);
    EXPECT_EQ(DtedDb_rampEntry(3)->height, before) << "nothing above 0: the ramp stays";
}

// An inner sample more than 20 m below the mean of its two neighbours in the column is replaced by
// that mean. Rows are mended in order: in 200, 100, 150, 200 the second becomes (200 + 150) / 2 =
// 175, and the third is then measured against 175, not 100: (175 + 200) / 2 = 187.5, stored as
// 187. The first and last rows have one neighbour and stay.
TEST_F(DtedTest, DespikeFillsPitsOfMoreThan20Metres) {
    struct Case { const char* name; std::vector<int> column, after; };
    const Case cases[] = {
        {"a pit of 50 m", {100, 50, 100}, {100, 100, 100}},
        {"a pit of 10 m stays", {100, 90, 100}, {100, 90, 100}},
        {"the upper neighbour is already mended", {200, 100, 150, 200}, {200, 175, 187, 200}},
        {"truncated toward zero", {-10, -60, -15}, {-10, -12, -15}},
        {"two rows are left alone", {100, 0}, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSpec f;
        f.tiles = {grid(1, (int)c.column.size(), c.column)};
        ASSERT_EQ(load(f), 1);
        for (size_t j = 0; j < c.after.size(); j++) EXPECT_EQ(at(DtedDb_tile(0), 0, (int)j), c.after[j]) << j;
    }
}

// ---- Colours

struct ColourCase {
    const char* name;
    int colorize;
    int h;
    // Distance from the radar in screen units: 0 at the radar, 500 at the edge of this view. It
    // matters in the base colour cases, where brightness falls with distance.
    int q;
    // Base colour cases work out as base x 255 x 2 at the radar and x 1.2 at the edge. Red is 0.29
    // x 255 x 2 = 148 and then 89. Green would be 301 at the radar and stops at 255. Far outside
    // the view the result stops at 0.
    int rgb[3];
};

// The ramp spread over 0..100 m: heights 0, 10, ..., 90 with the built-in
// colours; the base colour is (0.29, 0.59, 0.35) in a view of half-width 500.
static const ColourCase kColours[] = {
    {"below the first entry", 1, -30, 0, {0, 128, 0}},
    {"on an entry", 1, 10, 0, {0, 206, 0}},
    {"between two entries", 1, 15, 0, {48, 226, 2}},
    {"above the last entry", 1, 500, 0, {255, 0, 0}},
    {"sea is black", 0, 1, 0, {0, 0, 0}},
    {"land at the radar", 0, 2, 0, {148, 255, 179}},
    {"land at the view's edge", 0, 300, 500, {89, 181, 107}},
    {"q far beyond the view", 0, 300, 65535, {0, 0, 0}},
};

TEST_F(DtedTest, ColoursByRampAndByBaseColour) {
    // Spread anew here because the ramp belongs to the layer, and the ramp cases count on an entry
    // at each 10 m.
    DtedDb_spreadRamp(0, 100);
    for (const ColourCase& c : kColours) {
        SCOPED_TRACE(c.name);
        DtedDb_setColorize(c.colorize);
        EXPECT_EQ(DtedDb_redOf(nullptr, c.h, (uint16_t)c.q), c.rgb[0]);
        // Between entries each channel is interpolated: a height of 15 lies midway between green
        // 206 at 10 m and 247 at 20 m, which gives 226 after truncation.
        EXPECT_EQ(DtedDb_greenOf(nullptr, c.h, (uint16_t)c.q), c.rgb[1]);
        EXPECT_EQ(DtedDb_blueOf(nullptr, c.h, (uint16_t)c.q), c.rgb[2]);
    }
}

// Two entries at the same height leave a difference of 0, which cannot be divided by. On that
// height the first entry's colour counts; above it, the second one is the start of the next
// stretch: 200 at 5 m down to 50 at 9 m is 125 at 7 m.
TEST_F(DtedTest, EqualRampHeightsTakeTheLowerColour) {
    FileSpec f;
    f.ramp = {{5, 10, 10, 10}, {5, 200, 200, 200}, {9, 50, 50, 50}};
    f.tiles = {grid(1, 1, {-1})};
    ASSERT_EQ(load(f), 1);
    DtedDb_setColorize(1);   // the file's ramp: no positive sample, no spread
    EXPECT_EQ(DtedDb_redOf(nullptr, 5, 0), 10);
    EXPECT_EQ(DtedDb_redOf(nullptr, 7, 0), 125) << "(-150 x 7 - 5 x 50 + 9 x 200) / 4";
}

// ---- Settings

TEST_F(DtedTest, SettersClampAndStore) {
    // The line-of-sight accuracy is held within 1 to 10, one value being tried beyond each end.
    DtedDb_setLosAccuracy(0.2f);
    EXPECT_FLOAT_EQ(DtedDb_losAccuracy(), 1.0f);
    DtedDb_setLosAccuracy(25.0f);
    EXPECT_FLOAT_EQ(DtedDb_losAccuracy(), 10.0f);
    // Contrast is held within 0 to 2. It is also the brightness a lit degree starts with.
    DtedDb_setContrast(5.0f);
    EXPECT_FLOAT_EQ(DtedDb_contrast(), 2.0f);
    DtedDb_setContrast(-1.0f);
    EXPECT_FLOAT_EQ(DtedDb_contrast(), 0.0f);
    DtedDb_setAccuracy(3);
    EXPECT_FLOAT_EQ(DtedDb_accuracy(), 3.0f);
}

TEST_F(DtedTest, ProcessOffEmptiesTheXEchoBinsWithoutAFile) {
    // An echo must really be filed first; otherwise the empty bins below would prove nothing.
    ASSERT_NE(EngineFixture_fileXEcho(0.5f, 20.0f), nullptr);
    DtedDb_process(0);
    int filed = 0;
    for (int b = 0; b < kXEchoBins; b++) filed += DBank_xEchoBin(b)->count;
    EXPECT_EQ(filed, 0);
    EXPECT_EQ(DtedDb_processEchoes(), 0);
}

// ---- Raster: stride, spots and cells

// A tile placed by hand on the screen, for the build alone.
struct HandTile {
    // The tile points into the sample vector beside it, so a HandTile has to outlive each use of
    // its tile. All samples get the same height, as these tests look at places and counts.
    ElevationTile tile{};
    std::vector<int16_t> samples;
    HandTile(int cols, int rows, float x0, float y0, float stepX, float stepY, int16_t h = 100)
        : samples((size_t)cols * rows, h) {
        tile.columns = cols;
        tile.rows = rows;
        tile.samples = samples.data();
        // The screen place of column 0, row 0, in view units; the steps lead from there to the
        // next column and the next row.
        tile.screenX = x0;
        tile.screenY = y0;
        tile.stepX = stepX;
        tile.stepY = stepY;
    }
};

// Lists the degrees brighter than one half. That tells freshly lit degrees from those set to 0 by
// darken() without depending on the exact brightness.
static std::vector<int> litDegrees() {
    std::vector<int> lit;
    for (int d = 0; d < kDtedCells; d++)
        if (DtedDb_cell(d)->brightness > 0.5f) lit.push_back(d);
    return lit;
}

static int pointsIn(int d) { return DtedDb_cell(d)->count; }

class DtedRasterTest : public DtedTest {
protected:
    void SetUp() override {
        DtedTest::SetUp();
        g_runtime.radarMode = 3;   // no outside test: every sample is built
        // Most tests here never load a file, so the degree cells have to be asked for before
        // anything is built into them.
        DtedDb_allocCells();
    }
    // Clears all degrees first, so counts and point indexes afterwards refer to this tile alone.
    // Tests that need several tiles in one degree call the build themselves.
    void build(HandTile& t) {
        DtedDb_resetCells();
        DtedDb_buildTile(&t.tile);
    }
    // Every degree dark again.
    void darken() {
        // The step is saved and put back, so darkening between two updates does not change how
        // fast the layer fades afterwards. The step of 2 is as large as the highest contrast.
        const float step = DtedDb_decayStep();
        DtedDb_setDecay(2.0f);
        DtedDb_decay();
        DtedDb_decay();
        DtedDb_setDecay(step);
    }
};

// Half a unit a column needs a stride of 4 to set samples 2 units apart; at 2 units each column is
// used. At 1 unit a stride of 2 would do, but for 10000 x 10000 samples the memory budget raises
// it to 5. Spots are at least 5 wide, and as wide as the column step when that is larger.
TEST_F(DtedRasterTest, StrideAndBaseSpotFollowTheColumnsOnScreen) {
    struct Case { const char* name; int cols, rows; float stepX; int ok; int64_t g; float spot; };
    const Case cases[] = {
        {"two units a column", 100, 100, 2.0f, 1, 1, 5.0f},
        {"half a unit a column", 100, 100, 0.5f, 1, 4, 5.0f},
        {"wide columns keep their width", 100, 100, 7.0f, 1, 1, 7.0f},
        {"the budget of 100 MiB", 10000, 10000, 1.0f, 1, 5, 5.0f},
        {"a vanishing step", 100, 100, 1e-30f, 1, 1000000000000LL, 5.0f},
        {"no step", 100, 100, 0.0f, 0, 0, 0.0f},
        {"a step backwards", 100, 100, -1.0f, 0, 0, 0.0f},
        {"a step that is not a number", 100, 100, NAN, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElevationTile t{};
        t.columns = c.cols;
        t.rows = c.rows;
        t.stepX = c.stepX;
        // The stride is 64 bits wide because a vanishing step drives it up to its cap of 10^12,
        // which does not fit in 32.
        int64_t g = 0;
        float spot = 0;
        ASSERT_EQ(DtedDb_strideOf(&t, &g, &spot), c.ok);
        // When a step is refused the outputs mean nothing and are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(g, c.g);
        EXPECT_FLOAT_EQ(spot, c.spot);
    }
}

// Half a unit a column: every 4th column, spots of 5 at the radar and 10
// at the view's edge (half-width 500).
TEST_F(DtedRasterTest, SpotsDoubleFromTheRadarToTheViewsEdge) {
    // 1001 columns of half a unit reach from the radar to exactly 500 units, the view's edge. With
    // a stride of 4 that is 1000 / 4 + 1 = 251 points, all due east and so in degree 90.
    HandTile t(1001, 1, 0.0f, 0.0f, 0.5f, 1.0f);
    build(t);
    const TerrainCell* east = DtedDb_cell(90);
    ASSERT_EQ(east->count, 251) << "columns 0, 4, ..., 1000";
    EXPECT_EQ(east->points[0].size, 5);
    EXPECT_EQ(east->points[250].size, 10);
    EXPECT_EQ(east->points[0].range, 0) << "a range of 0 counts as 1 m";
    EXPECT_EQ(east->points[250].range, 5000) << "500 units of 10 km per 100 units: 50 km";

    // A column step of 300 units makes a base spot of 300, more than the size field may hold.
    HandTile wide(2, 1, 0.0f, 0.0f, 300.0f, 1.0f);
    build(wide);
    EXPECT_EQ(DtedDb_cell(90)->points[1].size, 255) << "spot sizes stop at 255";
}

TEST_F(DtedRasterTest, PointsBeyondTheRangeFieldAreSkipped) {
    EngineFixture_setView(500, 1000.0f);   // 2 km a unit
    // Ranges are kept in tens of metres. 600 km is 60000 and fits in 16 bits; 700 km would be
    // 70000, beyond 65535, and would come back as a much nearer range if it were stored.
    HandTile t(2, 1, 300.0f, 0.0f, 50.0f, 1.0f);   // 600 km and 700 km east
    build(t);
    ASSERT_EQ(pointsIn(90), 1);
    EXPECT_EQ(DtedDb_cell(90)->points[0].range, 60000);
}

// Whole degrees truncated toward zero: between -1 and +1 degree all is
// degree 0.
TEST_F(DtedRasterTest, BearingsFileIntoWholeDegrees) {
    struct Case { const char* name; double bearingDeg; int degree; };
    const Case cases[] = {
        {"just east of north", 0.5, 0}, {"just west of north", -0.5, 0},
        {"a degree and a half west", -1.5, 359}, {"east", 90.5, 90}, {"south-west", -135.2, 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double a = c.bearingDeg * kPi / 180.0;
        // Bearings run clockwise from north, so sine gives the east part and cosine the north
        // part, 200 units from the radar. -1.5 degrees is cut to -1 and becomes 359; -135.2
        // becomes 225.
        HandTile t(1, 1, (float)(200.0 * sin(a)), (float)(200.0 * cos(a)), 1.0f, 1.0f);
        build(t);
        EXPECT_EQ(pointsIn(c.degree), 1);
    }
}

struct WalkCase {
    const char* name;
    // The second angle may lie on the other side of north or be negative; the walk works on whole
    // degrees made from it.
    double fromDeg, toDeg;       // beam angles of two frames, degrees
    // Going forward the walk lights the first degree but not the one the beam is now in, 10 to 13
    // giving 10, 11, 12. Going backward it is the same, 13 to 10 giving 13, 12, 11. The beam's
    // degree waits for the next frame, so none is lit twice.
    std::vector<int> lit;        // degrees the second frame lights
    int current;                 // where the next frame starts
};

static const WalkCase kWalks[] = {
    {"10 to 13 lights 10, 11, 12", 10.5, 13.2, {10, 11, 12}, 13},
    {"a still beam lights nothing", 10.5, 10.7, {}, 10},
    {"backwards", 13.5, 10.2, {11, 12, 13}, 10},
    {"358 to 2 stops at 359", 358.5, 2.5, {358, 359}, 0},
    {"2 to 358 backwards stops at 0", 2.5, 358.5, {0, 1, 2}, 359},
    {"a beam just below north is degree 0", 5.5, -0.0000001, {1, 2, 3, 4, 5}, 0},
    {"-0.3 degrees is 359", 355.5, -0.3, {355, 356, 357, 358}, 359},
};

TEST_F(DtedRasterTest, TheSweepLightsTheDegreesItPassed) {
    FileSpec f;
    f.tiles = {grid(1, 1, {5})};
    // A terrain has to be loaded for the updates to walk the degrees.
    ASSERT_EQ(load(f), 1);
    for (const WalkCase& c : kWalks) {
        SCOPED_TRACE(c.name);
        const float from = (float)(c.fromDeg * kPi / 180.0);
        DtedDb_update(from);
        // A walk that meets north stops there and needs a second frame to arrive, so one update
        // would not do for each start angle.
        DtedDb_update(from);   // the walk has reached the first angle
        // Removes the light left by getting to the start, so the list below holds the second
        // angle's degrees alone.
        darken();
        DtedDb_update((float)(c.toDeg * kPi / 180.0));
        EXPECT_EQ(litDegrees(), c.lit);
        EXPECT_EQ(DtedDb_currentDegree(), c.current);
    }
    // From 358 to 2 takes two frames: the first lights 358 and 359 and stops at north. It is
    // darkened away, so the last update shows just 0 and 1.
    DtedDb_update((float)(358.5 * kPi / 180.0));
    darken();
    DtedDb_update((float)(2.5 * kPi / 180.0));
    darken();
    DtedDb_update((float)(2.5 * kPi / 180.0));
    EXPECT_EQ(litDegrees(), (std::vector<int>{0, 1})) << "the rest follows on the next frame";
}

// At a turn the walk finishes at the sector's end (not included), by the
// shorter way round, and goes on from where the beam now is.
TEST_F(DtedRasterTest, ATurnFinishesTheSectorTheShorterWayRound) {
    FileSpec f;
    f.tiles = {grid(1, 1, {5})};
    ASSERT_EQ(load(f), 1);
    struct Case { const char* name; double offsetDeg, startDeg, endDeg, fromDeg, toDeg; std::vector<int> lit; };
    // In the second case the sector's end is 10 - 9.5 = 0.5 degrees, which is degree 0. From 357
    // the short way leads forward over 358 and 359 and stops before 0; the long way would light
    // almost the whole circle.
    const Case cases[] = {
        {"sector -30..30", 0, -30, 30, 27.5, -29.5, {27, 28, 29}},
        {"an end across north", 10, -30, -9.5, 357.5, 341.0, {357, 358, 359}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wiper_setAperture((float)(c.startDeg * kPi / 180.0), (float)(c.endDeg * kPi / 180.0));
        Wiper_setBeamOffset((float)(c.offsetDeg * kPi / 180.0));
        const float from = (float)(c.fromDeg * kPi / 180.0);
        // As in the walk test, two updates bring the walk to the start angle before the lights are
        // cleared.
        DtedDb_update(from);
        DtedDb_update(from);
        darken();
        Wiper_restart();   // raises the turn flag 1
        // Has to come after the restart, whose flag it looks at, and before the update with the
        // new beam angle, so the old sector is finished from where the walk stood.
        DtedDb_newTurn();
        DtedDb_update((float)(c.toDeg * kPi / 180.0));
        EXPECT_EQ(litDegrees(), c.lit);
        EXPECT_EQ(DtedDb_currentDegree(), DtedDb_degreeOf((float)(c.toDeg * kPi / 180.0)));
    }
    // Later tests share the wiper. SetUp sets the aperture again but makes no call for the beam
    // offset, so a shift left here could reach them.
    Wiper_setBeamOffset(0.0f);
    Wiper_setAperture(-3.1415927f, 3.1415927f);
}

TEST_F(DtedRasterTest, DecayFadesToZero) {
    struct Case { const char* name; float start, step; int frames; float after; };
    const Case cases[] = {
        {"one frame", 1.0f, 0.008f, 1, 0.992f},
        {"ten frames", 1.0f, 0.1f, 5, 0.5f},
        {"at the floor it goes dark", 0.01f, 0.008f, 1, 0.0f},
        {"never below zero", 0.05f, 0.04f, 3, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A degree is lit with the brightness of the contrast, so this sets where the fading
        // starts.
        DtedDb_setContrast(c.start);
        DtedDb_lightAll();
        DtedDb_setDecay(c.step);
        for (int i = 0; i < c.frames; i++) DtedDb_decay();
        // All degrees were lit alike and fade alike, so one stands for the rest. From 0.01 a step
        // of 0.008 would leave 0.002, yet 0 is expected: so small a rest is cut off and not drawn
        // as a faint glow.
        EXPECT_NEAR(DtedDb_cell(17)->brightness, c.after, 1e-5);
    }
}

// ---- Line of sight

class DtedLosTest : public DtedRasterTest {
protected:
    // losAccuracy 5, scale 200 km, radius 500, zoom 1: tol 2000.
    void SetUp() override {
        DtedRasterTest::SetUp();
        // 500 units now show 200 km, so one km is 2.5 units.
        EngineFixture_setView(500, 200.0f);
        DtedDb_setMode(1);
        DtedDb_setLosAccuracy(5.0f);
    }
    // Samples due north at the given ranges (km) and heights (m), in one column.
    void north(const std::vector<double>& km, const std::vector<int16_t>& heights) {
        // Cleared once, before the loop, so the one-sample tiles add up in degree 0. They are
        // built in the order given, which need not be the order of range.
        DtedDb_resetCells();
        for (size_t j = 0; j < km.size(); j++) {
            HandTile one(1, 1, 0.0f, (float)(km[j] * 2.5), 1.0f, 1.0f, heights[j]);
            DtedDb_buildTile(&one.tile);
        }
        // Makes the list of visible spots for due north. A list already marked done is kept, so a
        // test that calls this repeatedly has to reset the lists in between.
        DtedDb_processCell(0);
    }
    // Ranges are in tens of metres, so 20 km appears as 2000.
    std::vector<int> shownRanges() {
        std::vector<int> h;
        const VisibleCell* v = DtedDb_visibleCell(0);
        for (int i = 0; i < v->count; i++) h.push_back(v->points[i].range);
        return h;
    }
};

// Five pixels at 200 km over 500 units are 5 x 200000 / 500 = 2000 m.
TEST_F(DtedLosTest, ToleranceIsThePixelsInMetres) { EXPECT_FLOAT_EQ(DtedDb_losTolerance(), 2000.0f); }

struct LosCase {
    const char* name;
    std::vector<double> km;
    // Within one range step a farther spot shows if it is more than twice the tolerance above the
    // last spot shown: 100 + 2 x 2000 = 4100 is hidden, 4101 shows. After 4200 was shown the limit
    // is 8200, so 8000 stays hidden.
    std::vector<int16_t> heights;
    std::vector<int> shown;      // ranges (tens of metres) in the list, nearest first
};

static const LosCase kLos[] = {
    {"4000 m higher is hidden", {20, 25}, {100, 4100}, {2000}},
    {"more than 4000 m higher shows", {20, 25}, {100, 4101}, {2000, 2500}},
    {"built far first, still in range order", {25, 20}, {4101, 100}, {2000, 2500}},
    {"a new range step always shows", {20, 45}, {3000, 10}, {2000, 4500}},
    {"sea never enters the list", {20, 30, 50}, {0, -5, 10}, {5000}},
    {"the threshold follows the last spot shown", {20, 25, 29}, {100, 4200, 8000}, {2000, 2500}},
};

TEST_F(DtedLosTest, FartherSpotsShowOnlyWhenTheyRiseClearlyAbove) {
    for (const LosCase& c : kLos) {
        SCOPED_TRACE(c.name);
        north(c.km, c.heights);
        EXPECT_EQ(shownRanges(), c.shown);
        EXPECT_EQ(DtedDb_visibleCell(0)->done, 1);
        // Without this the next case would find its list marked done and compare the old one.
        DtedDb_resetVisibleCells();
    }
}

TEST_F(DtedLosTest, SpotsBeyondTheRadarsRangeFade) {
    // Only the range changes. The scale stays at 200 km, so screen places and tolerance are as
    // before, and the spot at 5 km, inside the range, keeps full intensity.
    g_radarView.range = 10.0f;
    north({5, 30, 60}, {100, 100, 100});
    const VisibleCell* v = DtedDb_visibleCell(0);
    ASSERT_EQ(v->count, 3);
    EXPECT_EQ(v->points[0].intensity, 255);
    EXPECT_EQ(v->points[1].intensity, 28) << "255 (10/30)^2";
    EXPECT_EQ(v->points[2].intensity, 7) << "255 (10/60)^2";
}

// A list is built once per degree and kept until the accuracy or the mode
// changes; the degree then keeps its old list until the sweep passes it.
TEST_F(DtedLosTest, ListsAreKeptUntilTheAccuracyOrTheModeChanges) {
    // With a tolerance of 2000 m the limit is 100 + 4000 = 4100, so the spot at 2200 is hidden at
    // first.
    north({20, 25}, {100, 2200});
    ASSERT_EQ(DtedDb_visibleCell(0)->count, 1);
    // The tolerance drops to 2 x 200000 / 500 = 800 m and the limit to 1700.
    DtedDb_setLosAccuracy(2.0f);   // tol 800: 2200 is above 2 x 800 + 100
    EXPECT_EQ(DtedDb_visibleCell(0)->done, 0);
    EXPECT_EQ(DtedDb_visibleCell(0)->count, 1) << "the old list until the sweep comes";
    DtedDb_processCell(0);
    EXPECT_EQ(DtedDb_visibleCell(0)->count, 2);
    // The mode was 1 already; setting it again still empties the lists, unlike the accuracy, which
    // only marks them as out of date.
    DtedDb_setMode(1);
    EXPECT_EQ(DtedDb_visibleCell(0)->done, 0) << "a mode change forgets the lists";
    EXPECT_EQ(DtedDb_visibleCell(0)->count, 0);
    DtedDb_processCell(0);
    EXPECT_EQ(DtedDb_visibleCell(0)->count, 2);
}

TEST_F(DtedLosTest, ModeTwoShowsEveryPointOnce) {
    north({20, 25}, {100, 200});
    // The list built in mode 1 goes with the change. In mode 2 the degree's own points are what is
    // shown, so the processed mark on the cell takes the place of a list.
    DtedDb_setMode(2);
    DtedDb_processCell(0);
    EXPECT_EQ(DtedDb_cell(0)->processed, 1);
    EXPECT_EQ(DtedDb_visibleCell(0)->count, 0) << "no list in mode 2";
}

// ---- Requests and re-projection

TEST_F(DtedRasterTest, ARebuildIsNotCancelledByALaterReprojection) {
    // The full rebuild, 2, is the stronger request. The later reprojection, 1, and the projecting
    // of the tiles must not lower it, or spots would be moved that should have been built anew.
    DtedDb_rebuildAll();
    DtedDb_requestReprojection();
    DtedDb_projectTiles();
    EXPECT_EQ(DtedDb_rebuildRequest(), 2);
}

// The stored bearing and range place a spot again about the PPI centre,
// which is added once.
TEST_F(DtedRasterTest, ReprojectionAddsThePpiCentreOnce) {
    FileSpec f;
    f.tiles = {grid(1, 1, {5})};
    ASSERT_EQ(load(f), 1);   // reprojection needs a loaded terrain
    // The load has just moved and scaled the view to fit its box, so the known view of 10 units a
    // km is set again.
    EngineFixture_setView(500, 50.0f);
    g_radarView.centreX = 100.0f;
    g_radarView.centreY = -50.0f;
    HandTile t(1, 1, 100.0f + 300.0f, -50.0f, 1.0f, 1.0f);   // 30 km east of the radar
    DtedDb_resetCells();
    // The tile has to know the same centre as the view: bearing and range are measured from it,
    // (400 - 100) units due east, which is 30 km in degree 90.
    t.tile.centreX = 100.0f;
    t.tile.centreY = -50.0f;
    DtedDb_buildTile(&t.tile);
    ASSERT_EQ(pointsIn(90), 1);
    // A copy, because the reprojection writes the new place into the same points.
    const TerrainPoint built = DtedDb_cell(90)->points[0];
    DtedDb_reproject();
    const TerrainPoint& again = DtedDb_cell(90)->points[0];
    // Adding the centre twice would put the spot about 100 units too far east. Two units are left
    // for rounding through whole degrees of storage and integer places.
    EXPECT_NEAR(again.ppiX, built.ppiX, 2);
    EXPECT_NEAR(again.ppiY, built.ppiY, 2);
    EXPECT_NEAR(built.ppiX, 400 - built.size / 2.0, 1);
}
TEST_F(DtedRasterTest, AMovingRadarAsksForAFullRebuild) {
    FileSpec f;
    f.tiles = {grid(1, 1, {5})};
    ASSERT_EQ(load(f), 1);
    // The update carries out the load's pending rebuild and leaves 0, so the requests below come
    // from the radar calls.
    DtedDb_update(0.0f);
    ASSERT_EQ(DtedDb_rebuildRequest(), 0);
    Position same = g_radarView.origin;
    Radar_updateCoordinates(&same);
    EXPECT_EQ(DtedDb_rebuildRequest(), 1) << "the same place: the tiles are projected again";
    // 100 m is enough: bearings and ranges were measured from the old place, so the spots cannot
    // just be projected again.
    Position moved = g_radarView.origin;
    moved.x += 100.0f;
    Radar_updateCoordinates(&moved);
    EXPECT_EQ(DtedDb_rebuildRequest(), 2);
}

// ---- Commands

class DtedCommandTest : public DtedTest {
protected:
    void SetUp() override {
        DtedTest::SetUp();
        // Opened under a key of its own, so commands of another test process do not arrive here.
        ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    }
    void post(const char* name, int i0 = 0, float f0 = 0, const char* s0 = nullptr) {
        ASSERT_EQ(RControl_post(name, i0, 0, 0, f0, 0, 0, s0, nullptr, nullptr), 1);
        // Commands are carried out when the queue is processed, so this runs at once and the
        // caller can check the result on its next line.
        RControl_process();
    }
};

// Sends each command by name through the queue and reads the layer's state back. It covers the
// layer's own commands and those of the runtime, the radar and the data bank that have to reach it
// as well.
TEST_F(DtedCommandTest, TheLayersCommandsAndItsShareOfOthers) {
    post("DtedDb_display", 0);
    EXPECT_EQ(DtedDb_isDisplayed(), 0);
    post("DtedDb_setAccuracy", 0, 2.9f);
    EXPECT_FLOAT_EQ(DtedDb_accuracy(), 2.0f) << "cut toward zero";
    post("Runtime_setAccuracy", 4);
    EXPECT_FLOAT_EQ(DtedDb_accuracy(), 4.0f);
    post("DtedDb_setLosAccuracy", 0, 0.2f);
    EXPECT_FLOAT_EQ(DtedDb_losAccuracy(), 1.0f);
    post("Runtime_setContrast", 0, 1.5f);
    EXPECT_FLOAT_EQ(DtedDb_contrast(), 1.5f);
    post("Radar_setDecay", 0, 30.0f);
    EXPECT_FLOAT_EQ(DtedDb_decayStep(), 0.02f);
    post("DBank_showXEchos", 1);
    EXPECT_EQ(DtedDb_mode(), 1) << "the terrain mode travels with the x-echo switch";
    post("DtedDb_setMode", 2);
    EXPECT_EQ(DtedDb_mode(), 2);
    post("Radar_colorize", 1);
    EXPECT_EQ(DtedDb_colorize(), 1);

    FileSpec f;
    f.tiles = {grid(1, 2, {5, 600})};
    const std::string path = writeFile(dir, "c.elev", elevBytes(f));
    post("DtedDb_load", 0, 0, path.c_str());
    ASSERT_EQ(DtedDb_tileCount(), 1);
    // Clears the rebuild that the load asked for; otherwise the check after the next command would
    // pass without it.
    DtedDb_update(0.0f);
    post("DtedDb_rebuildAll");
    EXPECT_EQ(DtedDb_rebuildRequest(), 2);
    post("DtedDb_setMinMax");
    EXPECT_FLOAT_EQ(DtedDb_corner(2)->pos.z, 600.0f);
    post("DtedDb_process", 0);
    EXPECT_EQ(DtedDb_processEchoes(), 0);
    post("DtedDb_freeMem");
    EXPECT_EQ(DtedDb_tileCount(), 0);
}

TEST_F(DtedCommandTest, BaseColourAndColouringAskForARebuild) {
    FileSpec f;
    f.tiles = {grid(1, 1, {5})};
    ASSERT_EQ(load(f), 1);
    DtedDb_update(0.0f);
    ASSERT_EQ(DtedDb_rebuildRequest(), 0);
    post("Runtime_setBaseColor");
    EXPECT_EQ(DtedDb_rebuildRequest(), 2);
    // Consumes the base colour's request, so the 2 below comes from the radar's offset.
    DtedDb_update(0.0f);
    Radar_setXOffset(10.0f);
    EXPECT_EQ(DtedDb_rebuildRequest(), 2) << "the radar moved";
}

// ---- Drawing, read back

class DtedDrawTest : public GlFixture {
protected:
    DtedDrawTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        // A skip in the base class does not end this function, and what follows would go on to set
        // up an engine for a test that will not run.
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_privateEngine(dir);
        EngineFixture_openBank(dir);
        EngineFixture_plainPicture();
        g_runtime.radarMode = 2;
        CRing_set(0);
        ARing_set(0);
        EngineFixture_setView(200, 20.0f);   // 10 units a km
        Wiper_configure(0.0f, 0.0f, 1);
        Wiper_setAperture(-3.1415927f, 3.1415927f);
        DtedDb_freeMem();
        DtedDb_init();
        // These tests place their spots by hand and load no file, so the cells are made here.
        DtedDb_allocCells();
        DtedDb_setContrast(1.0f);
        DtedDb_spreadRamp(0, 100);
        DtedDb_setColorize(1);
        DtedDb_spreadRamp(0, 100);
    }
    void TearDown() override {
        DtedDb_freeMem();
        Log_close();
        GlFixture::TearDown();
    }
    // One spot of height h built at screen (x, y), lit and shown.
    void spotAt(float x, float y, int16_t h) {
        // Adds to what is already built, so two calls give two spots. The tile may go at the end,
        // since the cells hold the points from then on.
        HandTile t(1, 1, x, y, 1.0f, 1.0f, h);
        DtedDb_buildTile(&t.tile);
    }
    // Lighting comes first, as a dark degree shows nothing; then each degree is processed, which
    // makes its list in line-of-sight mode, and only then is the frame drawn.
    void draw() {
        DtedDb_lightAll();
        for (int d = 0; d < kDtedCells; d++) DtedDb_processCell(d);
        beginFrame(200, 200);
        DtedDb_draw();
    }
    std::string dir;
};

// h 15 on the ramp 0..100: (48, 226, 2). The spot is drawn about its
// stored place, half a spot down and left of the sample.
TEST_F(DtedDrawTest, ALitSpotInItsRampColourAtItsPosition) {
    spotAt(60.0f, 40.0f, 15);
    // The bearing of 60 east and 40 north is 56.3 degrees, hence cell 56.
    const TerrainPoint& p = DtedDb_cell(56)->points[0];
    ASSERT_EQ(DtedDb_cell(56)->count, 1);
    draw();
    EXPECT_TRUE(Rgb_near(pixelAtView(p.ppiX, p.ppiY), Rgb{48, 226, 2}, 2)) << pixelAtView(p.ppiX, p.ppiY);
    EXPECT_EQ(litPixels(0, 0, 200, 200), p.size * p.size) << "one square spot of its size";
}

TEST_F(DtedDrawTest, WhatIsDrawnFollowsTheModesAndTheSector) {
    spotAt(20.0f, 100.0f, 50);    // 11 degrees
    spotAt(100.0f, 0.0f, 50);     // 90 degrees
    // A spot count of 0 or 2 is checked just as dark or lit; for 1 the test also looks at which of
    // the two spots is left.
    struct Case { const char* name; int radarMode, terrainMode, displayed; float sectorDeg; int spots; };
    const Case cases[] = {
        {"all terrain", 2, 2, 1, 180, 2},
        {"the sector hides what lies outside it", 2, 2, 1, 30, 1},
        {"PPI without sweep", 1, 2, 1, 180, 2},
        {"B-scope: no sector test", 4, 2, 1, 30, 2},
        {"A/R draws no layer", 3, 2, 1, 180, 0},
        {"terrain off", 2, 0, 1, 180, 0},
        {"layer hidden", 2, 2, 0, 180, 0},
        {"line of sight: each degree's first spot", 2, 1, 1, 180, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_runtime.radarMode = c.radarMode;
        // Also empties the lists of the case before; draw() makes them again in the new mode.
        DtedDb_setMode(c.terrainMode);
        DtedDb_display(c.displayed);
        const float s = (float)(c.sectorDeg * kPi / 180.0);
        // The sector runs the same width to both sides of north: 30 degrees keep the spot at 11
        // and drop the one at 90.
        Wiper_setAperture(-s, s);
        draw();
        const int lit = litPixels(0, 0, 200, 200);
        EXPECT_EQ(lit > 0, c.spots > 0) << lit;
        if (c.spots == 1) {
            // The spots sit half a spot down and left of their samples, so the pixels are read 5
            // units down and left of (20, 100) and (100, 0).
            EXPECT_GT(pixelAtView(15, 95).g, 100) << "the spot at 11 degrees stays";
            EXPECT_EQ(pixelAtView(95, -5).g, 0) << "the one at 90 degrees goes";
        }
    }
    DtedDb_display(1);
    g_runtime.radarMode = 2;
    DtedDb_setMode(2);
    Wiper_setAperture(-3.1415927f, 3.1415927f);
    DtedDb_lightAll();
    // As large as the contrast of 1 the degrees were lit with, so a single pass takes them to 0.
    DtedDb_setDecay(1.0f);
    DtedDb_decay();
    beginFrame(200, 200);
    DtedDb_draw();
    EXPECT_EQ(litPixels(0, 0, 200, 200), 0) << "a faded degree is dark";
}

// ---- The whole engine: a ridge east of the radar, a valley behind it

class DtedScopeTest : public GlFixture {
protected:
    DtedScopeTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        EngineFixture_startRuntime(dir, 200, nullptr);
        EngineFixture_plainPicture();
    }
    void TearDown() override {
        EngineFixture_stopRuntime();
        GlFixture::TearDown();
    }
    // Only queues the command; the next frame of the running engine carries it out. Several posts
    // before one frame therefore act together, in order.
    void post(const char* name, int i0 = 0, float f0 = 0, float f1 = 0, float f2 = 0, const char* s0 = nullptr) {
        ASSERT_EQ(RControl_post(name, i0, 0, 0, f0, f1, f2, s0, nullptr, nullptr), 1);
    }
    // Frames for more than one turn of the sweep (100 rpm: 20 degrees a frame).
    void turn() {
        // 22 frames are 440 degrees. The surplus over 360 makes up for the frame in which the walk
        // stops short at north.
        for (int i = 0; i < 22; i++) EngineFixture_frame();
    }
    // Valley-coloured pixels (green with little red: 20 m on the ramp) in the
    // screen rectangle x0..x1, y0..y1.
    int valleyPixels(float x0, float x1, float y0, float y1) {
        Runtime_display();
        // The 200 pixels show -200 to 200 units, 2 units a pixel. Pixel rows count from the top,
        // so y is turned over and y1 gives the upper row: y from -30 to 30 becomes rows 85 to 115.
        const int px0 = (int)((x0 + 200) / 2), px1 = (int)((x1 + 200) / 2);
        const int py0 = (int)((200 - y1) / 2), py1 = (int)((200 - y0) / 2);
        return EngineFixture_countIn(200, 200, px0, py0, px1, py1,
                                     [](const Rgb& c) { return c.g > 30 && 3 * c.r < c.g && 3 * c.b < c.g; });
    }
    std::string dir;
};

// The box is 22 km square in metres, so the view shows 11 km across its
// radius of 200 units: 55 m a unit. The tile, one unit a sample, spans 40
// units west to 120 east of the centre and 40 either side of it. Heights
// by units east of the centre: plain 300 m, a ridge of 1500 m at 60..80,
// a valley of 20 m at 80..105, plain again beyond.
static std::string ridgeFile() {
    FileSpec f;
    f.version = 102;
    f.boxKind = 0;
    f.box1x = 1000000.0; f.box1y = 1000000.0; f.box2x = 1022000.0; f.box2y = 1022000.0;
    const double centre = 1011000.0, unit = 55.0;
    TileSpec t;
    // In metric corners x is east and y is north, unlike the latitude-first corners of the other
    // files. 160 units for 160 columns make one sample a unit.
    t.ax = centre - 40 * unit; t.cx = centre + 120 * unit;
    t.ay = centre - 40 * unit; t.cy = centre + 40 * unit;
    t.cols = 160;
    t.rows = 80;
    // The outer loop runs over columns because the file holds column after column; the height
    // depends on the column alone, so ridge and valley run north to south.
    for (int i = 0; i < t.cols; i++) {
        const int r = i - 40;
        const int h = (r >= 60 && r < 80) ? 1500 : ((r >= 80 && r < 105) ? 20 : 300);
        for (int j = 0; j < t.rows; j++) t.samples.push_back(h);
    }
    f.tiles = {t};
    // elevBytes() writes kind 2 for each tile corner, so the kind words are patched afterwards.
    // The heights 300, 1500 and 20 contain no line feed byte, so the pattern cannot match inside
    // the samples.
    std::string bytes = elevBytes(f);
    // The tile's corners are metric too: kind 0.
    for (size_t at = bytes.find("\n2\t0\t0\n"); at != std::string::npos; at = bytes.find("\n2\t0\t0\n", at + 1))
        bytes[at + 1] = '0';
    return bytes;
}

TEST_F(DtedScopeTest, ARidgeHidesTheValleyUntilTheRadarMovesOverIt) {
    const std::string path = writeFile(dir, "ridge.elev", ridgeFile());
    post("DtedDb_load", 0, 0, 0, 0, path.c_str());
    post("Radar_colorize", 1);
    post("Radar_displayUnits", 0);   // the range labels are green too
    post("Runtime_setRotationSpeed", 100);
    post("DBank_showXEchos", 2);
    post("DtedDb_rebuildAll");
    // One frame carries out all the commands above, the load included, before the checks look at
    // the result.
    EngineFixture_frame();
    ASSERT_EQ(DtedDb_tileCount(), 1) << TestEnv_readFile(dir + "/fout.txt");
    ASSERT_NEAR(g_radarView.scale, 11.0, 0.01);
    turn();
    // With every spot drawn, the ridge hides nothing. This also proves that the colour test finds
    // the valley, without which the 0 further down would mean little.
    EXPECT_GT(valleyPixels(84, 104, -30, 30), 100) << "all terrain: the valley is there";

    post("DBank_showXEchos", 1);
    post("DtedDb_rebuildAll");
    EngineFixture_frame();
    turn();
    EXPECT_EQ(valleyPixels(84, 104, -30, 30), 0) << "line of sight: the ridge hides the valley";
    // The list due east is not empty, so the valley is missing because it is hidden and not
    // because nothing was drawn.
    EXPECT_GT(DtedDb_visibleCell(90)->count, 0);

    // 82 units east is just past the ridge; the valley is then 0..23 units east.
    const Position o = g_radarView.origin;
    // Moves the radar 82 x 55 = 4510 m east at the same height. No rebuild is posted here: the
    // move itself asks for one, and the spots and lists must follow from it.
    post("Radar_updateCoordinates", 0, o.x + 82.0f * 55.0f, o.y, o.z);
    EngineFixture_frame();
    turn();
    EXPECT_GT(valleyPixels(1, 22, -30, 30), 20) << "over the ridge the valley is seen";
}
