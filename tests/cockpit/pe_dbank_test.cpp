// pe_dbank_test.cpp -- the panel bank: sector rounding, filing, expiry and
// the replay of fdtest.txt, hostile lines included.
#include "pe_fixture.h"
#include "shm.h"

#include <cmath>

using namespace pe;

struct SectorCase { const char* name; float degrees; int sector; };
// Sectors are ten degrees wide and centred on multiples of ten, with negative angles taken up by
// 360 first: -4.9 becomes 355.1 and rounds to 36. Sectors 36 and 0 therefore meet at 0 degrees,
// each covering about five degrees of that last step.
static const SectorCase kSectorCases[] = {
    {"4.9 degrees rounds down to 0",      4.9f,   0},
    {"an exact half rounds down",         5.0f,   0},
    {"5.1 degrees is sector 1",           5.1f,   1},
    {"-4.9 is 355.1, the last sector",   -4.9f,  36},
    {"a hair below zero is sector 36",   -0.001f, 36},
    {"-5.1 is 354.9, sector 35",         -5.1f,  35},
    {"180 degrees is sector 18",          180.0f, 18},
    {"-180 degrees is sector 18 too",    -180.0f, 18},
    {"far past pi clamps to 36",          900.0f, 36},
};

TEST(PeBank, SectorIndex) {
    for (const SectorCase& c : kSectorCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DBank_sectorIndex((float)(c.degrees * kDegToRad)), c.sector);
    }
    // Values that are not finite give sector 0, a valid index, whereas a finite angle that is far
    // too large clamps to 36.
    EXPECT_EQ(DBank_sectorIndex(NAN), 0);
    EXPECT_EQ(DBank_sectorIndex(INFINITY), 0);
}

using PeBankFiling = PeFixture;

TEST_F(PeBankFiling, UpdateReuseAppendAndFull) {
    // The result says how the echo was stored: 1 updated in place, 2 put into a free entry, 3
    // appended, 0 not stored.
    EXPECT_EQ(DBank_updateEchoList(echo(7, 20, 50), 1), 3) << "appended";
    EXPECT_EQ(DBank_updateEchoList(echo(7, 21, 51), 2), 1) << "same id, same sector: updated in place";
    EXPECT_EQ(DBank_echoSector(2)->count, 1);
    EXPECT_FLOAT_EQ(DBank_getEcho(7)->range, 51);
    // An id of 0 is what marks an entry as free; the count does not change, so the hole stays
    // inside the list until it is reused.
    DBank_echoSector(2)->entries[0].id = 0;
    EXPECT_EQ(DBank_updateEchoList(echo(8, 20, 50), 3), 2) << "free entry reused";
    // One entry is already taken by echo 8, so kSectorEchoes - 1 more fill the sector exactly and
    // the next one has to be refused.
    for (int id = 100; id < 100 + kSectorEchoes - 1; id++) ASSERT_NE(DBank_updateEchoList(echo(id, 20, 50), 3), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DBank_updateEchoList(echo(5000, 20, 50), 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DBank_updateEchoList ERROR. Maximum of 512 reached!\n");
}

TEST_F(PeBankFiling, IdZeroIsNeverFiledNorFound) {
    // Filing id 0 would create an entry that looks free, and looking it up would match the free
    // ones, so both are refused.
    EXPECT_EQ(DBank_updateEchoList(echo(0, 20, 50), 1), 0);
    EXPECT_EQ(DBank_echoSector(2)->count, 0);
    EXPECT_EQ(DBank_getEcho(0), nullptr);
}

TEST_F(PeBankFiling, MovingIntoNextSectorFreesTheOldEntry) {
    DBank_updateEchoList(echo(9, 14, 50), 1);   // sector 1
    DBank_updateEchoList(echo(9, 16, 50), 2);   // sector 2
    // If the old entry kept its id, the same echo would stand in two sectors and a lookup could
    // return the outdated position.
    EXPECT_EQ(DBank_echoSector(1)->entries[0].id, 0);
    EXPECT_EQ(DBank_getEcho(9)->azimuth, (float)(16 * kDegToRad));
    DBank_updateEchoList(echo(10, 2, 50), 1);   // sector 0
    // 2 degrees is sector 0 and -4.9 is sector 36. They are neighbours on the circle but lie at
    // opposite ends of the index range, so the search for the old entry has to wrap.
    DBank_updateEchoList(echo(10, -4.9f, 50), 2);  // sector 36, across the seam
    EXPECT_EQ(DBank_echoSector(0)->entries[0].id, 0);
}

TEST_F(PeBankFiling, ExpiryFreesOldEntriesAndTrimsTheTail) {
    DBank_updateEchoList(echo(1, 20, 50), 1);
    DBank_updateEchoList(echo(2, 20, 60), 5);
    DBank_updateEchoList(echo(3, 20, 70), 1);
    // Echo 99 lies at azimuth 0, in sector 0, and so stays out of sector 2, whose count is checked
    // below. Its line only serves to bring in the stamp.
    startEngine(PeLine(0, 4, 0, 10, 99, "x", 0));   // echo stamp becomes 4
    DBank_updateEchoList(echo(1, 20, 50), 1);
    DBank_updateEchoList(echo(2, 20, 60), 5);
    DBank_updateEchoList(echo(3, 20, 70), 1);
    // Expiry measures age against the stamp taken from the replay, so the frame must be read
    // before the sector is expired. With stamp 4 the limit is 2: echoes 1 and 3 go, echo 2 with
    // stamp 5 stays.
    DBank_replayFrame();
    DBank_expireEchoSector((float)(20 * kDegToRad));
    EXPECT_EQ(DBank_getEcho(1), nullptr) << "stamp 1 < 4 - 2";
    EXPECT_NE(DBank_getEcho(2), nullptr);
    EXPECT_EQ(DBank_echoSector(2)->count, 2) << "the free last entry is trimmed, the middle one stays";
}

TEST_F(PeBankFiling, XEchoesTakeFreeThenOlderThenAppend) {
    PanelBankXEcho x{-2, 0.5f, 0, 40, 3, 10};
    // The result codes differ from those of DBank_updateEchoList: here 1 means a free entry was
    // used and 2 that an older one was replaced, while 3 is still an append.
    EXPECT_EQ(DBank_updateXEchoList(x, 5), 3);
    EXPECT_EQ(DBank_updateXEchoList(x, 6), 2) << "older stamp replaced";
    EXPECT_EQ(DBank_updateXEchoList(x, 6), 3) << "same stamp is not older";
    // X-echoes are marked free by an attribute1 of 0, not by an id. The free entry is then taken
    // before any comparison of stamps.
    DBank_xEchoSector(DBank_sectorIndex(0.5f))->entries[0].attribute1 = 0;
    EXPECT_EQ(DBank_updateXEchoList(x, 6), 1);
}

// ---- Replay lines ----

struct LineCase { const char* name; const char* text; int ok; };
// A line has twelve fields separated by tabs and counts only as a whole: too few, something left
// over, or one bad value refuses all of it. The two name rows fix the limit at 15 characters,
// which with the terminator makes 16 bytes.
static const LineCase kLines[] = {
    {"a well-formed echo line",  "3\t10\t10\t0.5\t0\t42.5\t7\tALPHA\t0\t6\t0\t10\n", 1},
    {"CR LF ending",             "3\t10\t10\t0.5\t0\t42.5\t7\tALPHA\t0\t6\t0\t10\r\n", 1},
    {"a field missing",          "3\t10\t10\t0.5\t0\t42.5\t7\tALPHA\t0\t6\t0\n", 0},
    {"trailing garbage",         "3\t10\t10\t0.5\t0\t42.5\t7\tALPHA\t0\t6\t0\t10 zz\n", 0},
    {"a name of 16 characters",  "3\t10\t10\t0.5\t0\t42.5\t7\tABCDEFGHIJKLMNOP\t0\t6\t0\t10\n", 0},
    {"a name of 15 characters",  "3\t10\t10\t0.5\t0\t42.5\t7\tABCDEFGHIJKLMNO\t0\t6\t0\t10\n", 1},
    {"azimuth not a number",     "3\t10\t10\tnan\t0\t42.5\t7\tALPHA\t0\t6\t0\t10\n", 0},
    {"range infinite",           "3\t10\t10\t0.5\t0\tinf\t7\tALPHA\t0\t6\t0\t10\n", 0},
    {"letters for a number",     "x\t10\t10\t0.5\t0\t42.5\t7\tALPHA\t0\t6\t0\t10\n", 0},
    {"an empty line",            "\n", 0},
    {"a stamp that would overflow", "3\t2147483647\t10\t0.5\t0\t42.5\t7\tALPHA\t0\t6\t0\t10\n", 0},
    {"a turn far below zero",    "-2000000000\t10\t10\t0.5\t0\t42.5\t7\tALPHA\t0\t6\t0\t10\n", 0},
};

TEST(PeReplay, LineParsing) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        // Left uninitialised because nothing reads it here; only a result of 1 means that the
        // fields may be used.
        ReplayLine l;
        EXPECT_EQ(DBank_parseLine(c.text, &l), c.ok);
    }
}

TEST(PeReplay, AzimuthReducedIntoPi) {
    ReplayLine l;
    ASSERT_EQ(DBank_parseLine("0\t1\t1\t7.0\t0\t10\t1\tA\t0\t0\t0\t1\n", &l), 1);
    // One full turn is taken off: 7.0 - 6.2832 = 0.7168.
    EXPECT_NEAR(l.azimuth, 7.0 - 2 * M_PI, 1e-5);
}

using PeReplayFile = PeFixture;

TEST_F(PeReplayFile, ThreeLinesAFrameThenEverythingAgesOut) {
    std::string text;
    // The two frames carry stamps 1 and 2 with the same three ids, so the stamp after each
    // replayed frame shows how many lines that frame consumed.
    for (int f = 0; f < 2; f++)
        for (int id = 1; id <= 3; id++) text += PeLine(f, f + 1, 0.2f * id, 30.0f + id, id, "E", 0);
    startEngine(text);
    DBank_replayFrame();
    EXPECT_EQ(DBank_echoStamp(), 1);
    ASSERT_NE(DBank_getEcho(3), nullptr);
    DBank_replayFrame();
    EXPECT_EQ(DBank_echoStamp(), 2);
    // The file is used up by now. These frames must still advance the stamp, since without that
    // the last echoes would never grow old enough to expire.
    for (int i = 0; i < 4; i++) DBank_replayFrame();
    EXPECT_GT(DBank_echoStamp(), 2 + 3) << "after the end the stamps rise";
    // Visits the sectors by angle. Past sector 18 a full turn is subtracted to stay within pi, so
    // s = 19 becomes 190 - 360 = -170 degrees.
    for (int s = 0; s < kSectors; s++) DBank_expireEchoSector((float)((s * 10) * kDegToRad - (s > 18 ? 2 * M_PI : 0)));
    EXPECT_EQ(DBank_getEcho(1), nullptr);
}

TEST_F(PeReplayFile, HostileLinesAreSkippedAndGoodOnesKept) {
    std::string text = "garbage\n";
    // Far longer than a replay line, to show that an overlong line is skipped up to its end and
    // does not spill into the lines behind it.
    text += std::string(2000, 'A') + "\n";
    text += "1\t2\t2\tnan\t0\t10\t5\tBAD\t0\t0\t0\t2\n";
    text += PeLine(1, 2, 0.1f, 20, 6, "GOOD", 0);
    startEngine(text);
    DBank_replayFrame();
    // A frame takes three lines and the good one is the fourth, so a second frame makes sure it
    // has been read.
    DBank_replayFrame();
    EXPECT_EQ(DBank_getEcho(5), nullptr);
    ASSERT_NE(DBank_getEcho(6), nullptr);
    EXPECT_STREQ(DBank_getEcho(6)->name, "GOOD");
}

TEST_F(PeReplayFile, XEchoLinesInModeZeroOnlySetStamps) {
    const std::string line = "4\t9\t8\t0.3\t0\t20\t0\tG\t-2\t5\t60\t9\n";
    // Three copies fill one frame.
    startEngine(line + line + line);
    // Set after startEngine, because starting resets the mode to 1. In mode 0 the x-echo is not
    // filed, but the first three fields still set the turn count, the echo stamp and the x-echo
    // stamp: 4, 9 and 8.
    DBank_showXEchos(0);
    DBank_replayFrame();
    EXPECT_EQ(PPIMode_turnCount(), 4);
    EXPECT_EQ(DBank_echoStamp(), 9);
    EXPECT_EQ(DBank_xEchoStamp(), 8);
    EXPECT_EQ(DBank_xEchoSector(DBank_sectorIndex(0.3f))->count, 0);
}

TEST_F(PeReplayFile, MissingFileLeavesTheBankEmpty) {
    // The default SetUp writes no replay file, so this frame has nothing to open and must leave
    // stamps and sectors untouched.
    DBank_replayFrame();
    EXPECT_EQ(DBank_echoStamp(), 0);
    for (int s = 0; s < kSectors; s++) EXPECT_EQ(DBank_echoSector(s)->count, 0);
}

TEST_F(PeReplayFile, SegmentMirrorsTheSweep) {
    // The pointer is fetched once and read after each call, so the checks also show that changes
    // are written straight into the segment.
    PanelBank* b = DBank_segment();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->resolution, 100.0f);
    EXPECT_EQ(b->mode, 1);
    DBank_update(0.25f);
    EXPECT_FLOAT_EQ(b->sweepAngle, 0.25f);
    EXPECT_FLOAT_EQ(b->sectorStart, -kPi);
    DBank_showXEchos(2);
    EXPECT_EQ(b->mode, 2);
    DBank_newTurn();
    // The range is published in metres, 300 km as 300000, and is checked after a new turn.
    EXPECT_EQ(b->range, 300000);
}

// A segment of the wrong size under the panel's key cannot be attached or
// created: the panel warns once and runs on its own copies of the settings.
TEST(PeBankSegment, MissingSegmentOnlyStopsThePublishing) {
    const int key = TestEnv_uniqueKey();
    // This has to exist before Runtime_init attaches under the same key, which is why the test
    // does its own start instead of using PeFixture.
    void* squatter = Shm_attach(100, ShmCreate | ShmReadWrite, key);
    ASSERT_NE(squatter, nullptr);
    DBank_setKey(key);
    DBank_setReplayPath("/nonexistent/fdtest.txt");
    Runtime_reset();
    Runtime_setWindowSize(800);
    testing::internal::CaptureStdout();
    Runtime_init();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: PPIMode cannot connect to shared memory!\n"), std::string::npos);
    EXPECT_EQ(DBank_segment(), nullptr);
    // From here on each setting is read back through its getter, as there is no segment to look
    // into. The setters and updates must cope with the null segment.
    DBank_showXEchos(2);
    EXPECT_EQ(DBank_xEchoMode(), 2);
    DBank_setResolution(50);
    EXPECT_FLOAT_EQ(DBank_resolution(), 50);
    DBank_update(0.3f);
    DBank_newTurn();
    EXPECT_EQ(DBank_rangeMetres(), 300000);
    Shm_detach(squatter);
}
