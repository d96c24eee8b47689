// rangegatedb_test.cpp -- the range-gate layer: the map parser (CRLF,
// broken lines, hostile numbers), the map's presets, extracts and libraries
// written and read back byte for byte, library names made plain, centring,
// the dB window, the hidden rules of targets, placement and mirroring, the
// gate walk of the sweep and decay, the commands, the demonstration files,
// and a map cell on a real picture.
#include "rangegatedb.h"

#include "client_helpers.h"
#include "commands.h"
#include "engine_fixture.h"
#include "gl_fixture.h"
#include "grids.h"
#include "log.h"
#include "radar.h"
#include "rcontrol.h"
#include "rings.h"
#include "runtime.h"
#include "senders.h"
#include "test_env.h"
#include "wiper.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Degrees to radians, multiplied in double and narrowed to float last, so the tests can state
// angles in degrees while the layer takes its beam and placement angles in radians.
static float rad(double d) { return (float)(d * M_PI / 180.0); }

// Opened in binary mode so the bytes land as given: the CRLF cases and the byte-for-byte
// comparisons depend on no line-end translation. A failed ASSERT here leaves only this helper; the
// calling test runs on and fails at its own checks.
static void writeText(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A map whose every cell has amplitudes a and c; the sensor at (x, y).
static std::string makeMap(const std::vector<int>& ranges, const std::vector<float>& azimuths,
                           float a = 1.0f, float c = 1.0f, float x = 0.0f, float y = 0.0f) {
    // Three head lines, then the range line. Tabs go between the ranges and none after the last
    // one, because the parser refuses a range line that ends with a tab.
    std::string t = "head 1\nhead 2\nhead 3\n";
    for (size_t i = 0; i < ranges.size(); i++) t += (i ? "\t" : "") + std::to_string(ranges[i]);
    t += "\n";
    char buf[64];
    for (float az : azimuths) {
        // The gate head is five numbers: azimuth, 0, x, 0, y. The loop below adds four per range
        // with a in first and c in third place, so a gate over three ranges has 5 + 3 * 4 = 17
        // numbers.
        snprintf(buf, sizeof buf, "%g\t0\t%g\t0\t%g", az, x, y);
        t += buf;
        for (size_t i = 0; i < ranges.size(); i++) {
            snprintf(buf, sizeof buf, "\t%g\t0\t%g\t0", a, c);
            t += buf;
        }
        t += "\n";
    }
    return t;
}

class RangeGateTest : public ::testing::Test {
protected:
    // The folders come first because the tests write their input to Data/RawData and the layer
    // writes its output there. The engine globals are set to known values before RangeGateDb_init,
    // since a map load in an earlier test changes the view, the ring and the wiper.
    void SetUp() override {
        dir = TestEnv_scratchDir();
        mkdir((dir + "/Data").c_str(), 0700);
        mkdir((dir + "/Data/RawData").c_str(), 0700);
        EngineFixture_privateEngine(dir);
        Log_open((dir + "/fout.txt").c_str());
        CGrid_init(40);
        Radial_init(80);
        EngineFixture_setView(1000, 300.0f);
        g_runtime.radarMode = 2;
        g_runtime.rotationOffset = 0.0f;
        // The ring has to be off at the start: a map load switches it on, and a rotation offset
        // that arrives while it is off leaves rotationOffset at 0, which the preset test checks.
        if (ARing_isOn()) ARing_set(0);
        Wiper_configure(-3.1415927f, 3.1415927f, 1);
        RangeGateDb_init();
    }
    // The layer is global, so its map, library and targets would otherwise carry over into the
    // next test. It is emptied while the log is still open.
    void TearDown() override {
        RangeGateDb_freeMem();
        Log_close();
    }
    std::string raw(const char* name) const { return dir + "/Data/RawData/" + name; }
    std::string logText() const { return TestEnv_readFile(dir + "/fout.txt"); }
    // Loads map text written to the scratch folder; the console is kept.
    int loadMapText(const std::string& text, std::string* console = nullptr) {
        writeText(raw("map.txt"), text);
        testing::internal::CaptureStdout();
        const int r = RangeGateDb_load((dir + "/Data/RawData/map.txt").c_str(), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        if (console) *console = out;
        return r;
    }
    // The dB window from minDb lo to maxDb hi: an extract holding just
    // those two values, on an emptied layer.
    void setDbSpan(float lo, float hi) {
        RangeGateDb_freeMem();
        char text[128];
        // The head reads one range, two gates, window 0 to 0. Then come the range line and two
        // gates at azimuths 0 and 1 with one value each, lo and hi, so the layer's minimum and
        // maximum are exactly these two.
        snprintf(text, sizeof text, "1\t2\t0\t0\n0\t\n0\t%f\t\n1\t%f\t\n", lo, hi);
        writeText(raw("span.0.dot"), text);
        // Kind 1 is a target extract, and extracts answer 2 where a map answers 1.
        ASSERT_EQ(RangeGateDb_load(raw("span.0.dot").c_str(), 1), 2);
        ASSERT_FLOAT_EQ(RangeGateDb_view().minDb, lo);
        ASSERT_FLOAT_EQ(RangeGateDb_view().maxDb, hi);
    }
    std::string dir;
};

// ---- The map parser

static const char* kGoodMap =
    "a\nb\nc\n100\t200\t300\n"
    "10\t0\t5\t0\t7\t1\t0\t1\t0\t10\t0\t1000\t0\t-3\t0\t1\t0\n"
    "11\t0\t5\t0\t7\t1\t0\t1\t0\t1\t0\t1\t0\t1\t0\t1\t0\n";

// One map text and what the loader makes of it. The result is also the expected loaded flag, as
// each case starts from an emptied layer.
struct ParseCase {
    const char* name;
    std::string text;
    int         result;
    size_t      gates;    // when loaded
};

// Turns each line feed into carriage return plus line feed and copies every other character, so
// the CRLF case differs from the good map in its line ends alone.
static std::string crlf(const char* text) {
    std::string out;
    for (const char* p = text; *p; p++) out += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    return out;
}

// A gate line must hold exactly 5 + 4 * ranges numbers. With two ranges that is 13, and the
// broken-off line has 11; with one range it is 9, and the line with a number too many has 10.
// Blank lines are accepted only after the last gate.
static const std::vector<ParseCase>& parseCases() {
    static const std::vector<ParseCase> cases = {
        {"well formed", kGoodMap, 1, 2},
        {"CRLF line ends", crlf(kGoodMap), 1, 2},
        {"blank lines after the last gate", std::string(kGoodMap) + "\n\n", 1, 2},
        {"range line ending with a tab", "a\nb\nc\n100\t200\t\n1\t0\t0\t0\t0\t1\t0\t1\t0\t1\t0\t1\t0\n", 0, 0},
        {"range line not a number", "a\nb\nc\n100\tx\n1\t0\t0\t0\t0\t1\t0\t1\t0\t1\t0\t1\t0\n", 0, 0},
        {"empty range line", "a\nb\nc\n\n1\t0\t0\t0\t0\t1\t0\t1\t0\n", 0, 0},
        {"fewer than four lines", "a\nb\n", 0, 0},
        {"gate line broken off", "a\nb\nc\n100\t200\n1\t0\t0\t0\t0\t1\t0\t1\t0\t1\t0\n", 0, 0},
        {"gate head broken off", "a\nb\nc\n100\n1\t0\t0\n2\t0\t0\t0\t0\t1\t0\t1\t0\n", 0, 0},
        {"no line end after the last number", "a\nb\nc\n100\n1\t0\t0\t0\t0\t1\t0\t1\t0", 0, 0},
        {"a number too many", "a\nb\nc\n100\n1\t0\t0\t0\t0\t1\t0\t1\t0\t9\n", 0, 0},
        {"no gate at all", "a\nb\nc\n100\n", 0, 0},
        {"a huge range saturates", "a\nb\nc\n1e30\n1\t0\t0\t0\t0\t1\t0\t1\t0\n", 1, 1},
    };
    return cases;
}

TEST_F(RangeGateTest, MapParserTakesWellFormedFilesAndRefusesTheRest) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        // Without this a refused case would still show the gates of the case before it, because a
        // failed load keeps the map already there.
        RangeGateDb_freeMem();
        std::string console;
        EXPECT_EQ(loadMapText(c.text, &console), c.result);
        const RangeGateView v = RangeGateDb_view();
        EXPECT_EQ(v.loaded, c.result);
        EXPECT_EQ(v.map->gates.size(), c.gates);
        if (c.result == 0) {
            // Each refusal prints this same sentence, also when a gate line and not the range line
            // is at fault; the log is where the cause is told apart.
            EXPECT_EQ(console, "error reading ranges in the file! Aborting!\n");
        }
    }
}

// A cell's value is the mean of 20 * log10 of its two amplitudes. For 10 and 1000 that is (20 +
// 60) / 2 = 40. An amplitude of 0 has no logarithm and counts as -320 dB, which keeps the mean
// finite.
TEST_F(RangeGateTest, CellValuesAreTheMeanOfTwoAmplitudesInDb) {
    ASSERT_EQ(loadMapText(kGoodMap), 1);
    const RangeGateSignature& map = *RangeGateDb_view().map;
    ASSERT_EQ(map.ranges, (std::vector<int32_t>{100, 200, 300}));
    const std::vector<float>& v = map.gates[0].values;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 0.0f, 1e-4) << "a = c = 1";
    EXPECT_NEAR(v[1], 40.0f, 1e-4) << "a = 10, c = 1000";
    EXPECT_NEAR(v[2], -160.0f, 1e-3) << "a below 0 counts as 0: (-320 + 0) / 2";
    // The span runs over the whole map. The second gate is 0 dB throughout, so both ends come from
    // the first gate.
    EXPECT_FLOAT_EQ(RangeGateDb_view().minDb, -160.0f);
    EXPECT_FLOAT_EQ(RangeGateDb_view().maxDb, 40.0f);
    EXPECT_FLOAT_EQ(map.gates[0].x, 5.0f);
    EXPECT_FLOAT_EQ(map.gates[0].y, 7.0f);
}

// Two kinds of failure follow a good load: a file that does not exist and one whose range line
// ends with a tab. A new map may replace the old one only after it has been read completely.
TEST_F(RangeGateTest, ABrokenMapKeepsThePreviousOne) {
    ASSERT_EQ(loadMapText(makeMap({100, 5000}, {10, 20, 30})), 1);
    ASSERT_EQ(RangeGateDb_load(raw("missing.txt").c_str(), 0), 0);
    ASSERT_EQ(loadMapText("a\nb\nc\n100\t\n"), 0);
    const RangeGateView v = RangeGateDb_view();
    EXPECT_EQ(v.loaded, 1);
    EXPECT_EQ(v.map->gates.size(), 3u);
    EXPECT_EQ(v.displayed, 1);
    // The console message is the same for every refusal, so the log has to name the file and the
    // line that was bad.
    EXPECT_NE(logText().find("map.txt: bad range line"), std::string::npos) << logText();
}

TEST_F(RangeGateTest, AMapSetsTheRadarAndTheSectorPresets) {
    ASSERT_EQ(loadMapText(makeMap({100, 2500, 5000}, {80, 120, 150}, 1, 1, 1250, -830)), 1);
    // Range and scale are the farthest range in kilometres: 5000 m gives 5. The origin is taken
    // from the x and y in the gate heads.
    EXPECT_FLOAT_EQ(g_radarView.range, 5.0f);
    EXPECT_FLOAT_EQ(g_radarView.scale, 5.0f);
    EXPECT_FLOAT_EQ(g_radarView.origin.x, 1250.0f);
    EXPECT_FLOAT_EQ(g_radarView.origin.y, -830.0f);
    EXPECT_FLOAT_EQ(g_radarView.centreY, -1.6f * g_radarView.viewHeight);
    // About 119 degrees in radians. It is a fixed preset and not the middle of this map, whose
    // azimuths 80 to 150 have their middle at 115.
    EXPECT_FLOAT_EQ(Wiper_beamOffset(), 2.0769417f);
    EXPECT_EQ(Wiper_mode(), 2);
    EXPECT_EQ(ARing_isOn(), 1);
    EXPECT_EQ(CRing_isOn(), 0);
    EXPECT_FLOAT_EQ(g_runtime.rotationOffset, 0.0f) << "the ring was off when the offset came";
    const RangeGateView v = RangeGateDb_view();
    // The first and last azimuth are kept in radians although the file gives degrees; the gate
    // index of a beam is worked out between these two.
    EXPECT_FLOAT_EQ(v.firstAzimuth, rad(80));
    EXPECT_FLOAT_EQ(v.lastAzimuth, rad(150));
    ASSERT_EQ(v.mapDrawable->gates.size(), 3u);
    EXPECT_FLOAT_EQ(v.mapDrawable->gates[1].brightness, 1.0f) << "every gate lit after the load";
}

TEST_F(RangeGateTest, LoadFindsFilesUnderTheDataFolderAndRefusesUnknownKinds) {
    writeText(raw("scene.txt"), makeMap({100, 200}, {10, 20}));
    EXPECT_EQ(RangeGateDb_load("RawData\\scene.txt", 0), 1) << "TERUX_DIR\\Data\\ + the name";
    // The same file loaded a line earlier, so only the kind can be the cause: 0 is a map, 1 a
    // target extract, 2 a shadow extract, and 7 is none of them.
    EXPECT_EQ(RangeGateDb_load("RawData\\scene.txt", 7), 0);
    EXPECT_EQ(RangeGateDb_load("RawData\\none.txt", 0), 0);
    EXPECT_EQ(RangeGateDb_load("", 0), 0);
}

// ---- Extracts, libraries, names

TEST_F(RangeGateTest, ExtractWritesTheCutAndKeepsTheMapWhole) {
    ASSERT_EQ(loadMapText(makeMap({50, 150, 250}, {5, 15, 25}, 10, 1000)), 1);
    // Azimuths 10 to 20 and ranges 100 to 200 leave one cell of the nine, the gate at 15 with
    // range 150. The head gives the counts of ranges and gates and then the window as asked for,
    // 100 and 200, not the ranges found in it.
    RangeGateDb_saveDot(10, 20, 100, 200);
    EXPECT_EQ(TestEnv_readFile(raw("output.dot")), "1\t1\t100\t200\n150\t\n15.000000\t40.000000\t\n");
    EXPECT_EQ(RangeGateDb_view().map->gates.size(), 3u) << "the map stays whole";
    // This second cut needs gates 5 and 25 and range 250, all outside the first cut, so it would
    // come out short if saving had trimmed the map.
    RangeGateDb_saveSdw(0, 30, 200, 300);
    EXPECT_EQ(TestEnv_readFile(raw("output.sdw")),
              "1\t3\t200\t300\n250\t\n5.000000\t40.000000\t\n15.000000\t40.000000\t\n25.000000\t40.000000\t\n")
        << "the shadow behind the target is still there";
}

TEST_F(RangeGateTest, ExtractWithoutAMapOrAFolderWritesNothing) {
    RangeGateDb_saveDot(0, 360, 0, 100000);
    EXPECT_EQ(TestEnv_readFile(raw("output.dot")), "");
    ASSERT_EQ(loadMapText(makeMap({50}, {5})), 1);
    // With the folder renamed the output file cannot be opened. The log lies one level higher in
    // the scratch folder and can still take the message.
    ASSERT_EQ(rename((dir + "/Data/RawData").c_str(), (dir + "/gone").c_str()), 0);
    RangeGateDb_saveDot(0, 360, 0, 100000);
    EXPECT_NE(logText().find("RangeGateDb_writeOutput: cannot write"), std::string::npos) << logText();
}

// Two ranges and two gates, window 1000 to 1010. The first number of each gate line is the azimuth
// in degrees, followed by one value in dB for each range.
static const char* kDot =
    "2\t2\t1000\t1010\n1000\t1010\t\n100.000000\t-30.000000\t-31.000000\t\n100.500000\t-32.000000\t-33.000000\t\n";
// The shadow has the same two azimuths and shares range 1000 with the target. Its values there, -1
// and -2, are easy to tell from the target's -30 and -32, so a wrong merge shows.
static const char* kSdw =
    "3\t2\t1000\t1030\n1000\t1020\t1030\t\n100.000000\t-1.000000\t-90.000000\t-91.000000\t\n"
    "100.500000\t-2.000000\t-92.000000\t-93.000000\t\n";

TEST_F(RangeGateTest, ExtractsBuildALibraryThatReadsBackCentred) {
    writeText(raw("A340.30.dot"), kDot);
    writeText(raw("A340.30.sdw"), kSdw);
    // The target goes in before its shadow: the shadow is merged into the aspect with the same
    // name and angle and adds only ranges the target does not have.
    EXPECT_EQ(RangeGateDb_load(raw("A340.30.dot").c_str(), 1), 2);
    EXPECT_EQ(RangeGateDb_load(raw("A340.30.sdw").c_str(), 2), 2);
    const RangeGateLibraryEntry* e = RangeGateDb_findSignature("A340");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->aspects.size(), 1u);
    EXPECT_EQ(e->aspectAngles[0], 30);
    EXPECT_EQ(e->aspects[0].ranges, (std::vector<int32_t>{1000, 1010, 1020, 1030}))
        << "the shadow's ranges beyond the target's";
    // -32 and -33 are the target's own values, -92 and -93 the shadow's at 1020 and 1030. The
    // shadow's -2 at the shared range 1000 is dropped.
    EXPECT_EQ(e->aspects[0].gates[1].values, (std::vector<float>{-32, -33, -92, -93}));

    RangeGateDb_saveLib();
    // Name, then a value and the number of aspects, then the aspect angles, then each aspect in
    // the layout of an extract. The window stays 1000 to 1010, the target's own, although the
    // ranges now reach 1030; the hidden rules need that border.
    const std::string written =
        "A340\n0.000000\t1\n30\t\n4\t2\t1000\t1010\n1000\t1010\t1020\t1030\t\n"
        "100.000000\t-30.000000\t-31.000000\t-90.000000\t-91.000000\t\n"
        "100.500000\t-32.000000\t-33.000000\t-92.000000\t-93.000000\t\n";
    EXPECT_EQ(TestEnv_readFile(raw("A340.rglib")), written);

    RangeGateDb_freeMem();
    EXPECT_EQ(RangeGateDb_loadLib("A340.rglib"), 2) << "found under Data\\RawData";
    e = RangeGateDb_findSignature("A340");
    ASSERT_NE(e, nullptr);
    const RangeGateSignature& a = e->aspects[0];
    // The window's middle is (1000 + 1010) / 2 = 1005, so 1000 becomes -5 and 1030 becomes 25. The
    // azimuths 100 and 100.5 are centred the same way about 100.25.
    EXPECT_EQ(a.ranges, (std::vector<int32_t>{-5, 5, 15, 25})) << "relative to the window's middle";
    EXPECT_EQ(a.minDist, -5);
    EXPECT_EQ(a.maxDist, 5);
    EXPECT_FLOAT_EQ(a.gates[0].azimuth, -0.25f);
    EXPECT_FLOAT_EQ(a.gates[1].azimuth, 0.25f);

    // Writes the centred library over the first file and reads it back. Its window is now -5 to 5
    // with its middle at 0, so another centring must shift nothing.
    RangeGateDb_saveLib();
    RangeGateDb_freeMem();
    ASSERT_EQ(RangeGateDb_loadLib("A340.rglib"), 2);
    EXPECT_EQ(RangeGateDb_findSignature("A340")->aspects[0].ranges, (std::vector<int32_t>{-5, 5, 15, 25}))
        << "a centred library is not centred again";
}

struct ExtractNameCase { const char* file; const char* name; int angle; };
// The last dot-separated part before the extension is the angle, so the hyphen of F-16 stays in
// the name while the minus sign of -45 stays with the number. An angle too large for 16 bits stops
// at 32767, and a missing one is 0.
static const ExtractNameCase kExtractNames[] = {
    {"A340.30.dot", "A340", 30},
    {"F-16.-45.dot", "F-16", -45},
    {"big.99999999999.dot", "big", 32767},
    {"noangle.dot", "noangle", 0},
};

TEST_F(RangeGateTest, AnExtractIsNamedAfterItsSignatureAndAngle) {
    for (const ExtractNameCase& c : kExtractNames) {
        SCOPED_TRACE(c.file);
        writeText(raw(c.file), kDot);
        // The layer is not emptied between the cases. Each has a name of its own, so each must get
        // an entry with exactly one aspect.
        ASSERT_EQ(RangeGateDb_load(raw(c.file).c_str(), 1), 2);
        const RangeGateLibraryEntry* e = RangeGateDb_findSignature(c.name);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->aspectAngles.size(), 1u);
        EXPECT_EQ(e->aspectAngles[0], c.angle);
    }
}

TEST_F(RangeGateTest, CentringSpreadsTheGatesAboutZero) {
    RangeGateLibraryEntry e{};
    RangeGateSignature a{};
    // The window's middle is 1050 and the azimuths' middle 101. Both are subtracted, which gives
    // ranges -50, 0, 50 and azimuths -1, 0, 1.
    a.minDist = 1000;
    a.maxDist = 1100;
    a.ranges = {1000, 1050, 1100};
    for (float az : {100.0f, 101.0f, 102.0f}) a.gates.push_back(RangeGate{az, 0, 0, 0, {}});
    e.aspects.push_back(a);
    RangeGateSignature lone{};
    lone.gates.push_back(RangeGate{45.0f, 0, 0, 0, {}});
    e.aspects.push_back(lone);
    RangeGateSignature empty{};
    // With minDist 10 and maxDist 0 the middle would be 5, and centring would turn the 10 into 5.
    // The 10 checked at the end therefore proves that the aspect was passed over.
    empty.minDist = 10;
    e.aspects.push_back(empty);
    RangeGateDb_centreSignatures(&e);
    EXPECT_EQ(e.aspects[0].minDist, -50);
    EXPECT_EQ(e.aspects[0].maxDist, 50);
    EXPECT_EQ(e.aspects[0].ranges, (std::vector<int32_t>{-50, 0, 50}));
    EXPECT_FLOAT_EQ(e.aspects[0].gates[0].azimuth, -1.0f);
    EXPECT_FLOAT_EQ(e.aspects[0].gates[1].azimuth, 0.0f);
    EXPECT_FLOAT_EQ(e.aspects[0].gates[2].azimuth, 1.0f);
    EXPECT_FLOAT_EQ(e.aspects[1].gates[0].azimuth, 0.0f) << "a single gate goes to 0";
    EXPECT_EQ(e.aspects[2].minDist, 10) << "an aspect without gates is left alone";
}

// Extract heads are only upper bounds: what the file holds is what is read.
struct ExtractCase {
    const char* name;
    const char* text;
    int         result;
    size_t      ranges, gates;
};
// Only a head that cannot be read refuses the file. Counts of -4 still give result 2 and an entry,
// just one with no ranges and no gates. Counts of 65535 over one gate line give the two ranges and
// the one gate that are there.
static const ExtractCase kExtracts[] = {
    {"counts far beyond the file", "65535\t65535\t0\t10\n5\t6\t\n1.0\t-20\t-21\t\n", 2, 2, 1},
    {"counts beyond 16 bits saturate", "1e9\t1e9\t0\t10\n5\t\n1.0\t-20\t\n", 2, 1, 1},
    {"negative counts read nothing", "-4\t-4\t0\t10\n5\t\n1.0\t-20\t\n", 2, 0, 0},
    {"fewer counted than written", "1\t1\t0\t10\n5\t6\t7\t\n1.0\t-20\t-21\t\n2.0\t-22\t\n", 2, 1, 1},
    {"an empty line ends the gates", "2\t3\t0\t10\n5\t6\t\n1.0\t-20\t\n\n3.0\t-22\t\n", 2, 2, 1},
    {"no trailing tab or line end", "1\t1\t0\t10\n5\n1.0\t-20", 2, 1, 1},
    {"a head that breaks off", "3\t2\n", 0, 0, 0},
    {"an empty file", "", 0, 0, 0},
};

TEST_F(RangeGateTest, ExtractCountsAreUpperBounds) {
    for (const ExtractCase& c : kExtracts) {
        SCOPED_TRACE(c.name);
        // Every case uses the same file name and so the same signature X. An entry left from the
        // case before would hide that a refused file makes none.
        RangeGateDb_freeMem();
        writeText(raw("X.10.dot"), c.text);
        EXPECT_EQ(RangeGateDb_load(raw("X.10.dot").c_str(), 1), c.result);
        const RangeGateLibraryEntry* e = RangeGateDb_findSignature("X");
        if (c.result == 0) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->aspects.size(), 1u);
        EXPECT_EQ(e->aspectAngles[0], 10);
        EXPECT_EQ(e->aspects[0].ranges.size(), c.ranges);
        EXPECT_EQ(e->aspects[0].gates.size(), c.gates);
        // No gate may hold more values than there are ranges, even where the file has more. A gate
        // may hold fewer, and code that walks the ranges has to allow for that.
        for (const RangeGate& g : e->aspects[0].gates) EXPECT_LE(g.values.size(), c.ranges);
    }
}

// One library text and what is found in the layer after loading it. A null entry means the file is
// refused and the library stays empty.
struct LibraryCase {
    const char* name;
    std::string text;
    int         result;
    const char* entry;     // name found afterwards, or null
    size_t      aspects;
};

// Case B announces three aspects and three angles but holds the body of one: it is accepted and
// cut down to one. A count of -1 or 70000 refuses the whole file instead.
static const std::vector<LibraryCase>& libraryCases() {
    static const std::vector<LibraryCase> cases = {
        {"a name with a hyphen reads back as written",
         "F-16\n0.000000\t1\n0\t\n1\t1\t0\t10\n0\t\n0.000000\t-20.000000\t\n", 2, "F-16", 1},
        {"fewer aspects than the count: the count is what was read",
         "B\n0.000000\t3\n0\t30\t60\t\n1\t1\t0\t10\n0\t\n0.000000\t-20.000000\t\n", 2, "B", 1},
        {"an aspect count beyond the limit", "C\n0.000000\t70000\n", 0, nullptr, 0},
        {"a negative aspect count", "D\n0.000000\t-1\n", 0, nullptr, 0},
        {"no value line", "E\n", 0, nullptr, 0},
        {"no name", "\n0.000000\t0\n", 0, nullptr, 0},
    };
    return cases;
}

TEST_F(RangeGateTest, LibraryFilesAreCheckedBeforeUse) {
    for (const LibraryCase& c : libraryCases()) {
        SCOPED_TRACE(c.name);
        RangeGateDb_freeMem();
        writeText(raw("case.rglib"), c.text);
        EXPECT_EQ(RangeGateDb_loadLib(raw("case.rglib").c_str()), c.result);
        EXPECT_EQ(RangeGateDb_view().libraryCount, c.entry ? 1u : 0u);
        if (c.entry) {
            const RangeGateLibraryEntry* e = RangeGateDb_findSignature(c.entry);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->aspects.size(), c.aspects);
            // Aspects and angles are paired by index, so a short file must shorten both lists
            // alike.
            EXPECT_EQ(e->aspectAngles.size(), c.aspects);
        }
    }
    EXPECT_EQ(RangeGateDb_loadLib("nothing.rglib"), 0);
}

struct NameCase { const char* name; const char* plain; };
// Separators and blanks drop out, and dots go as long as nothing usable stands before them: ../x
// becomes x and ... becomes empty, while v1.2_b keeps its inner dot.
static const NameCase kNames[] = {
    {"A340", "A340"},
    {"F-16", "F-16"},
    {"../x", "x"},
    {"/etc/x", "etcx"},
    {"..\\..\\win", "win"},
    {"a b\tc", "abc"},
    {"v1.2_b", "v1.2_b"},
    {"", ""},
    {"...", ""},
};

// A plain TEST without the fixture: making a name plain depends on nothing but the string passed
// in.
TEST(RangeGateNames, LibraryFileNamesAreMadePlain) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RangeGateDb_plainName(c.name), c.plain);
    }
}

TEST_F(RangeGateTest, SaveLibWritesOnlyInsideRawData) {
    // The signature's name comes from inside the file, not from the file's own name, so it can
    // hold a path. The library has zero aspects, which leaves its angle line empty.
    writeText(raw("evil.rglib"), "../x\n0.000000\t0\n\n");
    ASSERT_EQ(RangeGateDb_loadLib(raw("evil.rglib").c_str()), 2);
    RangeGateDb_saveLib();
    // Only the file name is made plain. The text written inside keeps ../x, so the library can be
    // read back under the name it had.
    EXPECT_EQ(TestEnv_readFile(raw("x.rglib")), "../x\n0.000000\t0\n\n");
    // This is where ../x would end up if it were followed from RawData as a path.
    EXPECT_EQ(TestEnv_readFile(dir + "/Data/x.rglib"), "");

    // Saving works on the library as loaded, so the first entry is removed before the case of a
    // name with nothing left in it.
    RangeGateDb_freeMem();
    writeText(raw("empty.rglib"), "///\n0.000000\t0\n\n");
    ASSERT_EQ(RangeGateDb_loadLib(raw("empty.rglib").c_str()), 2);
    RangeGateDb_saveLib();
    EXPECT_EQ(TestEnv_readFile(raw(".rglib")), "");
    EXPECT_NE(logText().find("has no usable character, nothing written"), std::string::npos) << logText();
}

// ---- The dB window and the hidden rules

struct LevelCase { const char* name; float lo, hi, mean, range, v; int level; };
// Span -80 to -20 with mean 0.5 puts the centre at -50, and range 0.5 gives a width of 30, so the
// window is -65 to -35. The value -50 lies halfway: 0.5 * 255 = 127.5, cut to 127. With no width
// there is nothing to divide by, and the level becomes a step from 0 to 255 at the centre.
static const LevelCase kLevels[] = {
    {"the middle of -65..-35",        -80, -20, 0.5f, 0.5f, -50, 127},
    {"below the window",              -80, -20, 0.5f, 0.5f, -70, 0},
    {"above the window",              -80, -20, 0.5f, 0.5f, -30, 255},
    {"zero width: at the centre",     -80, -20, 0.5f, 0.0f, -50, 255},
    {"zero width: below the centre",  -80, -20, 0.5f, 0.0f, -50.5f, 0},
    {"one value only: at it",         -40, -40, 0.5f, 0.5f, -40, 255},
    {"one value only: below it",      -40, -40, 0.5f, 0.5f, -41, 0},
};

TEST_F(RangeGateTest, TheDbWindowMapsValuesToLevels) {
    for (const LevelCase& c : kLevels) {
        SCOPED_TRACE(c.name);
        setDbSpan(c.lo, c.hi);
        RangeGateDb_mean_dB(c.mean);
        RangeGateDb_range_dB(c.range);
        EXPECT_EQ(RangeGateDb_level(c.v), c.level);
    }
}

// One cell at range r of a target whose window ends at maxDist.
struct HiddenCase { const char* name; float minDb; int r, maxDist; float v; int hidden; };
// The first two cases differ only in minDb, which shows that the limit between weak and strong
// moves with the span's lower end and is no fixed value. Behind the target the sense is reversed:
// there the dark cells, the shadow, are what is drawn.
static const HiddenCase kHidden[] = {
    {"weak inside the target, minDb -80",    -80,  100, 200, -45, 1},
    {"the same cell with minDb -100",        -100, 100, 200, -45, 0},
    {"strong inside",                        -80,  100, 200, -20, 0},
    {"bright behind the target is hidden",   -80,  300, 200, -45, 1},
    {"dark behind the target is drawn",      -80,  300, 200, -60, 0},
    {"on the window's end counts as inside", -80,  200, 200, -45, 1},
};

TEST_F(RangeGateTest, TargetCellsAreHiddenByTheirValueAndPlace) {
    for (const HiddenCase& c : kHidden) {
        SCOPED_TRACE(c.name);
        setDbSpan(c.minDb, -10);
        RangeGateSignature s{};
        // maxDist is the border between the target and what lies behind it; a range beyond it is
        // judged by the shadow's rule.
        s.maxDist = c.maxDist;
        s.ranges = {c.r};
        s.gates.push_back(RangeGate{10, 0, 0, 0, {c.v}});
        RangeGateDrawable d{};
        // The drawable is built straight from a signature made by hand, without library or
        // placement. It still depends on the dB span set above.
        RangeGateDb_buildDrawable(&d, &s);
        ASSERT_EQ(d.gates.size(), 1u);
        ASSERT_EQ(d.gates[0].cells.size(), 1u);
        EXPECT_EQ(d.gates[0].cells[0].hidden, c.hidden);
    }
}

TEST_F(RangeGateTest, TargetCellsBetweenHiddenOnesOrInADipAreHidden) {
    setDbSpan(-80, -20);
    RangeGateSignature s{};
    s.maxDist = 1000;
    s.ranges = {0, 10, 20, 30, 40, 50, 60};
    // Weak, strong between two weak, weak, strong, a dip of 17 levels,
    // strong, strong; the last range has no value.
    s.gates.push_back(RangeGate{10, 0, 0, 0, {-60, -40, -60, -36, -38, -36, -20}});
    // An eighth range for only seven values. The missing value must still give a cell, and that
    // cell must be hidden, so cells and ranges keep the same count.
    s.ranges.push_back(70);
    RangeGateDrawable d{};
    RangeGateDb_buildDrawable(&d, &s);
    std::vector<int> hidden;
    for (const GateCell& c : d.gates[0].cells) hidden.push_back(c.hidden);
    // In order: weak, strong but between two weak ones, weak, shown, dip, shown, shown, no value.
    // The dip is 2 dB deep, and with 255 levels over a 30 dB window that makes 2 * 255 / 30 = 17
    // levels.
    EXPECT_EQ(hidden, (std::vector<int>{1, 1, 1, 0, 1, 0, 0, 1}));
}

// ---- Placing targets

// A library with aspects 0, 30, 60 and 90, each of two gates at -0.5 and
// +0.5 degrees (values -30 and -20) and two ranges -10 and 10.
static std::string fourAspects(const char* name) {
    std::string t = std::string(name) + "\n0.000000\t4\n0\t30\t60\t90\t\n";
    for (int i = 0; i < 4; i++)
        t += "2\t2\t-10\t10\n-10\t10\t\n-0.500000\t-30.000000\t-30.000000\t\n0.500000\t-20.000000\t-20.000000\t\n";
    return t;
}

struct PlaceCase { const char* name; double heading; int aspect; bool mirrored; };
// Aspects are compared by the size of their angle and the sign decides the mirroring. A heading of
// 200 is first folded to 200 - 360 = -160; of 0, 30, 60 and 90 the nearest to 160 is 90, and the
// negative sign mirrors it.
static const PlaceCase kPlace[] = {
    {"-30 takes aspect 30, mirrored",   -30, 30, true},
    {"30 takes aspect 30 as it is",     30,  30, false},
    {"0 is never mirrored",             0,   0,  false},
    {"-100 takes 90, mirrored",         -100, 90, true},
    {"200 is -160: 90, mirrored",       200, 90, true},
};

TEST_F(RangeGateTest, PlacementPicksTheNearestAspectAndMirrorsTheOtherSide) {
    writeText(raw("T.rglib"), fourAspects("T"));
    ASSERT_EQ(RangeGateDb_loadLib(raw("T.rglib").c_str()), 2);
    int id = 1;
    for (const PlaceCase& c : kPlace) {
        SCOPED_TRACE(c.name);
        // A new id for each case makes every call a first placement. Under one id the unchanged
        // azimuth and range could make the call keep the old record.
        ASSERT_EQ(RangeGateDb_placeTarget(id, "T", rad(115), 1.58f, rad(c.heading)), 1);
        const RangeGateSignature* t = RangeGateDb_findTarget(id);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->heading, c.heading > 180 ? c.heading - 360 : c.heading, 1.0);
        EXPECT_EQ(t->range, 1580);
        // The range is passed in kilometres and stored in metres: 1.58 becomes 1580, and the
        // library's ranges -10 and 10 become 1570 and 1590.
        EXPECT_EQ(t->ranges, (std::vector<int32_t>{1570, 1590}));
        EXPECT_EQ(t->minDist, 1570);
        EXPECT_EQ(t->maxDist, 1590);
        // Mirroring negates the azimuth offsets and leaves the order of the gates and their values
        // alone. The gate at -0.5 with -30 dB therefore stays first but moves from 114.5 to 115.5.
        const float first = t->gates[0].azimuth;
        EXPECT_NEAR(first, c.mirrored ? 115.5f : 114.5f, 1e-3) << "the -30 dB gate's azimuth";
        EXPECT_FLOAT_EQ(t->gates[0].values[0], -30.0f) << "the values stay";
        id++;
    }
    EXPECT_EQ(RangeGateDb_view().targetCount, 5u);
}

// Aspects of the same magnitude tie: the later one is taken.
TEST_F(RangeGateTest, ATieBetweenAspectsTakesTheLaterOne) {
    // Two aspects that differ only in sign, told apart by their single value: -30 dB for angle 30
    // and -25 dB for angle -30.
    std::string t = "D\n0.000000\t2\n30\t-30\t\n";
    for (const char* v : {"-30.000000", "-25.000000"})
        t += std::string("1\t1\t-10\t10\n0\t\n0.000000\t") + v + "\t\n";
    writeText(raw("D.rglib"), t);
    ASSERT_EQ(RangeGateDb_loadLib(raw("D.rglib").c_str()), 2);
    ASSERT_EQ(RangeGateDb_placeTarget(1, "D", rad(115), 1.0f, rad(30)), 1);
    // Heading 30 matches the first aspect exactly, yet the second is taken: only the magnitude is
    // compared, and an equal distance replaces the earlier find.
    EXPECT_FLOAT_EQ(RangeGateDb_findTarget(1)->gates[0].values[0], -25.0f);
}

TEST_F(RangeGateTest, ATargetIsPlacedAgainOnlyWhenItMovesByOneUnit) {
    writeText(raw("T.rglib"), fourAspects("T"));
    ASSERT_EQ(RangeGateDb_loadLib(raw("T.rglib").c_str()), 2);
    EXPECT_EQ(RangeGateDb_placeTarget(5, "T", rad(115), 1.58f, rad(-30)), 1);
    // A return of 0 means here that the stored record was kept, not that the call failed. The next
    // steps are measured from that record, so small moves add up until they reach one degree or
    // one metre.
    EXPECT_EQ(RangeGateDb_placeTarget(5, "T", rad(115.5), 1.58f, rad(-30)), 0) << "0.5 degree";
    EXPECT_EQ(RangeGateDb_placeTarget(5, "T", rad(115), 1.5805f, rad(-30)), 0) << "half a metre";
    // The stored azimuth went through radians and back: a step just over
    // one degree is sure to count as one.
    EXPECT_EQ(RangeGateDb_placeTarget(5, "T", rad(116.01), 1.58f, rad(-30)), 1) << "1 degree";
    EXPECT_NEAR(RangeGateDb_findTarget(5)->azimuth, 116.01f, 1e-3);
    EXPECT_EQ(RangeGateDb_placeTarget(5, "T", rad(116.01), 1.5815f, rad(-30)), 1) << "1.5 metres";
    EXPECT_EQ(RangeGateDb_view().targetCount, 1u) << "the old record is replaced";
    ASSERT_NE(RangeGateDb_targetDrawable(5), nullptr);
    EXPECT_EQ(RangeGateDb_targetDrawable(5)->gates.size(), 2u);

    // An unknown signature and an azimuth that is not a number also return 0, but these must leave
    // no record at all, so a caller cannot tell the cases apart by the result alone.
    EXPECT_EQ(RangeGateDb_placeTarget(6, "Nobody", rad(115), 1.58f, 0), 0);
    EXPECT_EQ(RangeGateDb_placeTarget(6, "T", NAN, 1.58f, 0), 0);
    EXPECT_EQ(RangeGateDb_findTarget(6), nullptr);
}

// ---- The sweep

class RangeGateSweepTest : public RangeGateTest {
protected:
    void SetUp() override {
        RangeGateTest::SetUp();
        std::vector<float> az;
        // Ten gates from 100 to 109 degrees. They span 9 degrees but count as ten equal slots of
        // 0.9 degree, which is what beamAt works with.
        for (int i = 0; i < 10; i++) az.push_back(100.0f + i);
        ASSERT_EQ(loadMapText(makeMap({500, 1000}, az)), 1);
        // The load switches the wiper to mode 2 and lights every gate. So the mode and the turning
        // sense are set after it, and the gates are put out last.
        Wiper_setMode(1);
        Wiper_setrSign(1);
        darken();
    }
    void darken() {
        // Two rounds are needed: the first takes a brightness of 1 to -9, and only the next one,
        // finding it at or below 0.01, sets it to exactly 0. The decay step stays at 10
        // afterwards, so a test that wants a slow fade sets its own.
        for (int i = 0; i < 2; i++) {
            RangeGateDb_setDecay(10.0f);
            RangeGateDb_decay();
        }
    }
    // The beam in the middle of gate k.
    static float beamAt(int k) { return rad(100.0 + (k + 0.5) * 9.0 / 10.0); }
    // The indices of the gates with a brightness above 0; a gate that has just dropped below 0
    // counts as dark.
    std::vector<int> lit() const {
        std::vector<int> out;
        const RangeGateDrawable* d = RangeGateDb_view().mapDrawable;
        for (size_t i = 0; i < d->gates.size(); i++)
            if (d->gates[i].brightness > 0) out.push_back((int)i);
        return out;
    }
};

TEST_F(RangeGateSweepTest, TheBeamLightsTheGatesItPassed) {
    // The beam's own gate is left out: at gate 3 the gates 0 to 2 light up, and gate 3 is the
    // first of the next step. This way successive frames neither skip a gate nor light one twice.
    RangeGateDb_update(beamAt(3));
    EXPECT_EQ(lit(), (std::vector<int>{0, 1, 2}));
    darken();
    RangeGateDb_update(beamAt(7));
    EXPECT_EQ(lit(), (std::vector<int>{3, 4, 5, 6})) << "from gate 3 to 7 in one frame";
    darken();
    RangeGateDb_update(beamAt(7));
    EXPECT_EQ(lit(), (std::vector<int>{7})) << "a beam that stood still lights its own gate";
    darken();
    // Going from gate 7 to gate 2 with a positive turning sense can only mean a new turn, so the
    // walk starts again at gate 0 and does not run backwards through 7 to 3.
    RangeGateDb_update(beamAt(2));
    EXPECT_EQ(lit(), (std::vector<int>{0, 1})) << "the cyclic sweep wrapped: from the first gate";
    // With the sense reversed, going from gate 2 to gate 6 is the wrap: the walk runs from the
    // last gate, 9, down to 7 and again stops short of the beam's own gate.
    Wiper_setrSign(-1);
    darken();
    RangeGateDb_update(beamAt(6));
    EXPECT_EQ(lit(), (std::vector<int>{7, 8, 9})) << "turning back it wraps to the last gate";
    darken();
    RangeGateDb_update(rad(50));
    EXPECT_EQ(lit(), (std::vector<int>{})) << "outside the map nothing lights";
}

TEST_F(RangeGateSweepTest, LitGatesFadeByTheDecayStep) {
    RangeGateDb_lightAll();
    RangeGateDb_setDecay(0.3f);
    const RangeGateDrawable* d = RangeGateDb_view().mapDrawable;
    const float expected[] = {0.7f, 0.4f, 0.1f};
    RangeGateDb_decay();
    EXPECT_NEAR(d->gates[0].brightness, expected[0], 1e-6);
    RangeGateDb_decay();
    EXPECT_NEAR(d->gates[0].brightness, expected[1], 1e-6);
    RangeGateDb_decay();
    EXPECT_NEAR(d->gates[0].brightness, expected[2], 1e-6);
    RangeGateDb_decay();
    // 0.1 - 0.3 falls below 0. The check allows a negative brightness for this one step; the next
    // call sets it to exactly 0.
    EXPECT_LE(d->gates[0].brightness, 0.0f);
    RangeGateDb_decay();
    EXPECT_FLOAT_EQ(d->gates[0].brightness, 0.0f) << "at or below 0.01 it goes out";
}

TEST_F(RangeGateSweepTest, TargetsTakeTheBrightnessOfTheMapUnderThem) {
    writeText(raw("T.rglib"), fourAspects("T"));
    ASSERT_EQ(RangeGateDb_loadLib(raw("T.rglib").c_str()), 2);
    ASSERT_EQ(RangeGateDb_placeTarget(3, "T", rad(104.5), 0.8f, 0), 1);
    RangeGateDb_update(beamAt(6));   // lights 0..5
    const RangeGateDrawable* t = RangeGateDb_targetDrawable(3);
    // Gates at 104.0 and 105.0 degrees: map gates 4 (lit) and 5 (lit).
    EXPECT_FLOAT_EQ(t->gates[0].brightness, 1.0f);
    darken();
    // The beam has not moved, so this update lights only gate 6. Map gates 4 and 5 under the
    // target stay dark, and the target must have taken that over from them.
    RangeGateDb_update(beamAt(6));
    EXPECT_FLOAT_EQ(t->gates[0].brightness, 0.0f) << "follows the map gate as it fades";
}

struct IndexCase { const char* name; std::vector<float> gates; float angle; int index; };

// The index is the angle's share of the way from first to last azimuth, times the number of gates,
// cut to a whole number. For 102.5 in 100 to 103 with four gates that is 2.5 / 3 * 4 = 3.33, so 3.
// Past the last azimuth the result reaches the gate count, so it must be checked before it is used
// as an index.
TEST_F(RangeGateTest, GateIndexOfAnAngle) {
    EXPECT_EQ(RangeGateDb_gateIndexOf(0.0f), -1) << "no map";
    // For the map from 170 to 190 a beam of -175 has to be read as 185: 15 / 20 * 3 = 2.25 gives
    // gate 2. A single gate has no span to divide by and matches only its own azimuth.
    const std::vector<IndexCase> cases = {
        {"the first gate", {100, 101, 102, 103}, rad(100), 0},
        {"inside", {100, 101, 102, 103}, rad(102.5), 3},
        {"past the last azimuth", {100, 101, 102, 103}, rad(103.1), 4},
        {"a map across south, beam in -pi..pi", {170, 180, 190}, rad(-175), 2},
        {"a map across south, beam at 175", {170, 180, 190}, rad(175), 0},
        {"one gate: on it", {42}, rad(42), 0},
        {"one gate: elsewhere", {42}, rad(43), -1},
        {"an angle that is not finite", {100, 101}, NAN, -1},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(loadMapText(makeMap({100}, c.gates)), 1);
        EXPECT_EQ(RangeGateDb_gateIndexOf(c.angle), c.index);
    }
}

// ---- Commands

TEST_F(RangeGateTest, CommandsReachTheLayer) {
    // A key of its own keeps this command ring apart from any other that is open at the same time.
    ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
    writeText(raw("cmd.txt"), makeMap({50, 150, 250}, {5, 15, 25}, 10, 1000));
    send_RangeGateDb_load("RawData\\cmd.txt", 0);
    send_RangeGateDb_mean_dB(0.94f);
    send_RangeGateDb_range_dB(0.74f);
    send_Runtime_setContrast(1.7f);
    send_Radar_setDecay(30.0f);
    send_RangeGateDb_saveDot(10.0f, 20.0f, 100, 200);
    send_RangeGateDb_saveSdw(10.0f, 20.0f, 200, 300);
    // The commands sent above take effect here, in the order they were sent. The two extracts rely
    // on that order, as they need the map that the first command loads.
    RControl_process();
    RangeGateView v = RangeGateDb_view();
    EXPECT_EQ(v.loaded, 1);
    EXPECT_FLOAT_EQ(v.meanDb, 0.94f);
    EXPECT_FLOAT_EQ(v.rangeDb, 0.74f);
    EXPECT_FLOAT_EQ(v.contrast, 1.7f);
    // The command's 30 arrives as a step of 0.03, a thousandth of the number sent.
    EXPECT_FLOAT_EQ(v.decayStep, 0.03f);
    EXPECT_EQ(TestEnv_readFile(raw("output.dot")), "1\t1\t100\t200\n150\t\n15.000000\t40.000000\t\n");
    // Unlike the direct call in the extract test, this shadow is asked for azimuths 10 to 20 only,
    // so it holds the one gate at 15 degrees.
    EXPECT_EQ(TestEnv_readFile(raw("output.sdw")), "1\t1\t200\t300\n250\t\n15.000000\t40.000000\t\n");

    writeText(raw("T.rglib"), fourAspects("T"));
    send_RangeGateDb_loadLib("T.rglib");
    send_RangeGateDb_display(0);
    RControl_process();
    EXPECT_NE(RangeGateDb_findSignature("T"), nullptr);
    EXPECT_EQ(RangeGateDb_view().displayed, 0);
    send_RangeGateDb_saveLib();
    send_RangeGateDb_freeMem();
    RControl_process();
    EXPECT_EQ(TestEnv_readFile(raw("T.rglib")).substr(0, 14), "T\n0.000000\t4\n0");
    EXPECT_EQ(RangeGateDb_view().loaded, 0);
    EXPECT_EQ(RangeGateDb_view().libraryCount, 0u);
    EXPECT_EQ(logText().find("not recognized"), std::string::npos) << logText();
}

// ---- The demonstration files

static std::string sourceRoot() {
    std::string here = __FILE__;
    for (int i = 0; i < 3; i++) here = here.substr(0, here.rfind('/'));
    return here;
}

TEST_F(RangeGateTest, TheDemonstrationMapAndLibrariesLoadAndPlaceAnAirliner) {
    // Relative names are looked up under the Data folder of TERUX_DIR, so it points at the source
    // tree for this test and is set back to the scratch folder at the end.
    setenv("TERUX_DIR", sourceRoot().c_str(), 1);
    ASSERT_EQ(RangeGateDb_load("RawData\\RadarMap_5GHz", 0), 1);
    const RangeGateView v = RangeGateDb_view();
    EXPECT_EQ(v.map->ranges.size(), 126u);
    EXPECT_EQ(v.map->gates.size(), 81u);
    EXPECT_FLOAT_EQ(g_radarView.range, 3.0f);
    EXPECT_GT(v.minDb, -100.0f);
    EXPECT_LT(v.maxDb, -19.0f);
    ASSERT_EQ(RangeGateDb_loadLib("A340.rglib"), 2);
    ASSERT_EQ(RangeGateDb_loadLib("F16.rglib"), 2);
    for (const char* name : {"A340", "F16"}) {
        SCOPED_TRACE(name);
        const RangeGateLibraryEntry* e = RangeGateDb_findSignature(name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->aspectAngles, (std::vector<int16_t>{0, 30, 60, 90, 120, 150, 180}));
        // A centred window has its middle at 0, so its lower end must be negative; raw distances
        // from the radar would be positive.
        EXPECT_LT(e->aspects[0].minDist, 0) << "centred";
    }
    // The mean and width the aircraft scene uses. They are set before the target is placed,
    // because the levels and hidden flags counted below depend on this window.
    RangeGateDb_mean_dB(0.94f);
    RangeGateDb_range_dB(0.74f);
    // As the aircraft scene places it: 115 degrees, 1580 m, heading -90.
    ASSERT_EQ(RangeGateDb_placeTarget(12, "A340", 2.0071287f, 1.58f, rad(-90)), 1);
    const RangeGateDrawable* d = RangeGateDb_targetDrawable(12);
    int shown = 0, bright = 0;
    for (const GateDrawable& g : d->gates)
        for (const GateCell& c : g.cells) {
            // Adds 1 for each cell that is not hidden. The bright ones are a subset of these,
            // above level 64 of 255.
            shown += !c.hidden;
            bright += !c.hidden && c.level > 64;
        }
    EXPECT_GT(shown, 10) << "the airliner and its shadow show";
    EXPECT_GT(bright, 5) << "its strong returns stand out in the scene's window";
    setenv("TERUX_DIR", dir.c_str(), 1);
}

// ---- The picture

class RangeGateDrawTest : public GlFixture {
protected:
    RangeGateDrawTest() { width = 200; height = 200; }
    void SetUp() override {
        GlFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before anything goes on without a picture to draw on.
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        mkdir((dir + "/Data").c_str(), 0700);
        EngineFixture_privateEngine(dir);
        CGrid_init(40);
        Radial_init(80);
        EngineFixture_setView(100, 2.0f);
        g_runtime.radarMode = 2;
        g_runtime.rotationOffset = 0.0f;
        if (ARing_isOn()) ARing_set(0);
        Wiper_configure(-3.1415927f, 3.1415927f, 1);
        RangeGateDb_init();
    }
    void TearDown() override {
        RangeGateDb_freeMem();
        GlFixture::TearDown();
    }
    // Picks the greenest pixel in a 5 by 5 field around the expected spot, so that rounding a
    // cell's edge to pixels by one or two does not fail the test.
    Rgb brightestNear(int wx, int wy) {
        Rgb best{0, 0, 0};
        for (int y = wy - 2; y <= wy + 2; y++)
            for (int x = wx - 2; x <= wx + 2; x++)
                if (pixel(x, y).g > best.g) best = pixel(x, y);
        return best;
    }
    void loadOneStrongCell(int strongRange);
    std::string dir;
};

// Gates at 89, 90 and 91 degrees, ranges 500, 1000 and 1500 m: one strong
// cell (-20 dB) among weak ones (-80 dB). Loaded, then the view put back to
// 1 km = 50 units about the middle over the full circle.
void RangeGateDrawTest::loadOneStrongCell(int strongRange) {
    // An amplitude of 0.1 is 20 * log10(0.1) = -20 dB and 0.0001 is -80 dB. Both amplitudes of a
    // cell are the same, so the mean changes nothing.
    std::string t = "a\nb\nc\n500\t1000\t1500\n";
    for (int az : {89, 90, 91}) {
        t += std::to_string(az) + "\t0\t0\t0\t0";
        for (int r : {500, 1000, 1500}) {
            const bool strong = az == 90 && r == strongRange;
            t += strong ? "\t0.1\t0\t0.1\t0" : "\t0.0001\t0\t0.0001\t0";
        }
        t += "\n";
    }
    writeText(dir + "/Data/map.txt", t);
    ASSERT_EQ(RangeGateDb_load((dir + "/Data/map.txt").c_str(), 0), 1);
    // The load has set the ring, the view, the sector and the scale for its own map; these lines
    // undo that. The rebuild follows them because the cells have to be laid out for the view in
    // force, and the gates are lit last so that brightness does not decide what is seen.
    ARing_set(0);
    EngineFixture_setView(100, 2.0f);
    Wiper_configure(-3.1415927f, 3.1415927f, 1);
    g_runtime.rotationOffset = 0.0f;
    RangeGateDb_rebuild();
    RangeGateDb_lightAll();
}

// The strong cell east at 1000 m shows green at (50, 0).
TEST_F(RangeGateDrawTest, AMapCellIsGreenAtItsPosition) {
    loadOneStrongCell(1000);
    beginFrame(100, 100);
    RangeGateDb_draw();
    // Azimuth 90 is east and 1000 m is 50 units, so with the middle at 100, 100 the cell lies at x
    // 150. Rows count downwards, which makes the small y values checked below the north.
    const Rgb c = brightestNear(150, 100);
    EXPECT_GT(c.g, 200) << c;
    EXPECT_GT(c.g, 2 * c.r) << "green phosphor";
    EXPECT_GT(c.g, 4 * c.b) << c;
    EXPECT_EQ(litPixels(0, 0, 199, 90), 0) << "nothing north of the map";
    // The nearest weak cells are at 500 m, which is 25 units or x 125, so everything up to x 120
    // must stay black.
    EXPECT_EQ(litPixels(0, 0, 120, 199), 0) << "nothing west of the weak cells";

    RangeGateDb_display(0);
    beginFrame(100, 100);
    RangeGateDb_draw();
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0) << "a hidden layer draws nothing";
}

// ---- The aircraft scene in the whole engine

// The settings the aircraft scene posts, through the engine's own ring,
// over the demonstration files (linked into a data root of the test's own).
class RangeGateSceneTest : public GlFixture {
protected:
    RangeGateSceneTest() { width = 300; height = 300; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        dir = TestEnv_scratchDir();
        // The demonstration files are reached through a link, so the engine can have the scratch
        // folder as its root without copying them.
        ASSERT_EQ(symlink((sourceRoot() + "/Data").c_str(), (dir + "/Data").c_str()), 0);
        EngineFixture_startRuntime(dir, 300, nullptr);
    }
    void TearDown() override {
        // After a skip the runtime was not started, so there is nothing to stop.
        if (!IsSkipped()) EngineFixture_stopRuntime();
        GlFixture::TearDown();
    }
    std::string dir;
};

// Green must be above 40 and more than twice both red and blue. This leaves out white or grey
// drawing and the faintest pixels, so that only phosphor-coloured ones are counted.
static bool isGreen(const Rgb& c) { return c.g > 40 && c.g > 2 * c.r && c.g > 2 * c.b; }

TEST_F(RangeGateSceneTest, TheSweepLightsTheMapAndThePlacedAirliner) {
    // The map is sent first because its load applies presets of its own to the view, the ring and
    // the wiper; the settings that follow must have the last word.
    send_RangeGateDb_load("RawData\\RadarMap_5GHz", 0);
    send_Radar_changeScale(0.38f);
    send_PPIMode_setYOffset(-1.6f);
    // The offset takes hold because the load has already switched the ring on. Sent before the
    // load, with the ring off, it would have no effect, and the check for -120 further down would
    // fail.
    send_Runtime_setRotationOffset(-120.0f);
    // 0.6981317 is 40 degrees, so the sector is the 80 degrees that the frame count below is
    // worked out for.
    send_Wiper_setAperture(-0.6981317f, 0.6981317f);
    send_Wiper_setBeamOffset(2.0769417f);
    send_Wiper_display(0);
    send_Wiper_setMode(2);
    send_CRing_set(0);
    send_ARing_set(1);
    send_Runtime_setDecay(0);
    send_Runtime_setRotationSpeed(10);
    send_RangeGateDb_loadLib("A340.rglib");
    send_RangeGateDb_mean_dB(0.94f);
    send_RangeGateDb_range_dB(0.74f);
    send_Runtime_setContrast(1.7f);
    send_endSettings();
    // One frame must take in all the settings up to the end mark; the next line checks that the
    // mark was reached.
    EngineFixture_frame();
    ASSERT_EQ(RControl_isSettingsDone(), 1);
    const RangeGateView v = RangeGateDb_view();
    ASSERT_EQ(v.loaded, 1);
    EXPECT_FLOAT_EQ(g_runtime.rotationOffset, -120.0f);
    EXPECT_FLOAT_EQ(v.contrast, 1.7f);
    ASSERT_EQ(RangeGateDb_placeTarget(12, "A340", 2.0071287f, 1.58f, rad(-90)), 1);

    // Dark until the sweep comes: everything faded out first.
    for (int i = 0; i < 2; i++) {
        RangeGateDb_setDecay(10.0f);
        RangeGateDb_decay();
    }
    Runtime_display();
    const int before = EngineFixture_countIn(300, 300, 0, 0, 299, 299, isGreen);
    // One pass over the 80-degree sector at 10 rpm takes 40 frames.
    for (int i = 0; i < 45; i++) EngineFixture_frame();
    Runtime_display();
    const int after = EngineFixture_countIn(300, 300, 0, 0, 299, 299, isGreen);
    EXPECT_LT(before, 50) << "the unlit map is dark";
    EXPECT_GT(after, 2000) << "one pass of the beam lights the map";
    const RangeGateDrawable* t = RangeGateDb_targetDrawable(12);
    ASSERT_NE(t, nullptr);
    int lit = 0;
    for (const GateDrawable& g : t->gates) lit += g.brightness > 0;
    // Every gate of the target has to be lit, not just some: the airliner lies inside the swept
    // sector as a whole, and each of its gates takes its light from the map gate at its own
    // azimuth.
    EXPECT_EQ(lit, (int)t->gates.size()) << "the airliner takes the light of the map under it";
}

// In the B-scope the same kind of cell is drawn at its azimuth across and
// its range up: 90 degrees of the full circle is three quarters across
// (x 47), 1500 m of 2 km three quarters up (y 47).
TEST_F(RangeGateDrawTest, TheBScopeDrawsACellAtItsAzimuthAndRange) {
    // The mode is chosen before the helper runs, because the rebuild in it lays the cells out for
    // the mode in force.
    g_runtime.radarMode = 4;
    loadOneStrongCell(1500);
    beginFrame(100, 100);
    RangeGateDb_draw();
    // The cell is at 47, 47 from the middle at 100, 100. Window rows count downwards, so it is
    // found at x 100 + 47 and y 100 - 47.
    const Rgb c = brightestNear(147, 53);
    EXPECT_GT(c.g, 200) << c;
    EXPECT_EQ(litPixels(0, 0, 199, 40), 0) << "nothing above the far range";
    EXPECT_EQ(litPixels(0, 0, 130, 199), 0) << "nothing left of the three gates";
    // Only the mode changes; the map is still loaded and lit, so an empty picture can come from
    // the mode alone.
    g_runtime.radarMode = 3;
    beginFrame(100, 100);
    RangeGateDb_draw();
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0) << "the A/R window shows no layer";
}
