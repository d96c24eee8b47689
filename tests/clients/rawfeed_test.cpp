// rawfeed_test.cpp -- the raw-data replay in a child with quick sleeps, the
// test playing the engine's video side: the line means of a generated raw
// file, test.db, the scale of each sweep and the turn word, a line over the
// area's capacity, every kind of bad block, and the missing file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fake_engine.h"
#include "rawfeed.h"
#include "scene_child.h"
#include "test_env.h"

// Float on purpose, so that expected azimuths such as `2 * kDegF` are rounded in the same
// precision as the values they are compared with.
static const float kDegF = 3.14159265358979323846f / 180.0f;

// ---- Raw files

struct Block {
    // Kept as unsigned here, but `bytesOf` writes 16 bits of each, so a value above 65535 would
    // lose its upper part.
    unsigned azimuth, cells, rows;
    // Cell c of row r stands at `r * cells + c`. The size may disagree with the head, which is how
    // a block with missing samples is made.
    std::vector<uint8_t> samples;   // rows x cells
};

// 360 blocks of `cells` cells, in azimuth order, `rows` rows each, all 0.
static std::vector<Block> quietSweep(unsigned cells, unsigned rows) {
    std::vector<Block> blocks;
    // Index and azimuth are equal here, so a test can reach azimuth a as `blocks[a]` until it
    // reorders the vector.
    for (unsigned a = 0; a < 360; a++) blocks.push_back({a, cells, rows, std::vector<uint8_t>(rows * cells, 0)});
    return blocks;
}

static std::string bytesOf(const std::vector<Block>& blocks) {
    std::string out;
    for (const Block& b : blocks) {
        // A head takes 6 bytes: azimuth, cells and rows, each with the low byte first. 10003 cells
        // (0x2713) go out as 0x13, 0x27.
        const unsigned head[3] = {b.azimuth, b.cells, b.rows};
        for (unsigned v : head) {
            out += (char)(v & 0xFF);
            out += (char)((v >> 8) & 0xFF);
        }
        // Writes the samples as they are, without checking them against rows x cells; the
        // bad-block cases depend on this.
        out.append((const char*)b.samples.data(), b.samples.size());
    }
    return out;
}

class Rawfeed : public ::testing::Test {
protected:
    void SetUp() override {
        run.dir = TestEnv_scratchDir();
        run.ctrlKey = TestEnv_uniqueKey();
        run.bankKey = TestEnv_uniqueKey();
        run.scene = Rawfeed_run;
        run.setDataRoot = true;
        // A second directory, apart from `run.dir`: the raw file is read from here, while test.db
        // is written to `run.dir`.
        run.dataRoot = TestEnv_scratchDir();
        rawPath = run.dataRoot + "/Data/RawData/DB-SP-CS1.nxraw";
        ASSERT_TRUE(engine.attach(run.ctrlKey, run.bankKey));
    }
    void writeRaw(const std::string& bytes) {
        // The results are ignored because a test that writes several files finds the directories
        // already there; a real failure shows at the `fopen` check.
        mkdir((run.dataRoot + "/Data").c_str(), 0700);
        mkdir((run.dataRoot + "/Data/RawData").c_str(), 0700);
        // Opening with "wb" empties an earlier file, so a shorter one leaves no old bytes behind
        // its end.
        FILE* f = fopen(rawPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    int play() { return engine.serveUntilExit(SceneChild_start(run)); }
    std::string console() const { return SceneChild_console(run); }
    SceneRun run;
    FakeEngine engine;
    std::string rawPath;
};

// ---- Lines

struct CellCase {
    const char* name;
    uint8_t rows[3];     // the cell's samples in the three rows
    bool sent;
    float amplitude;     // the mean, when sent
};

// The position in the table is the cell index and so the expected range. Cells 1, 2, 4 and 5 are
// sent: {1, 2, 7} adds up to 10, and 10 / 3 gives 3.
static const CellCase kCells[] = {
    {"a mean of 2 stays below the threshold", {2, 2, 2}, false, 0},
    {"a mean of 3 is sent", {3, 3, 3}, true, 3},
    {"the mean is an integer division", {1, 2, 7}, true, 3},
    {"8 / 3 gives 2: not sent", {2, 3, 3}, false, 0},
    {"one strong row among quiet ones", {0, 0, 9}, true, 3},
    {"the strongest", {255, 255, 255}, true, 255},
    {"nothing", {0, 0, 0}, false, 0},
};
constexpr int kCellCount = (int)(sizeof kCells / sizeof kCells[0]);

// The blocks stand in the file in reverse order; azimuth 0 has the cells
// of the table, azimuth 1 no rows at all.
TEST_F(Rawfeed, LinesCarryTheMeansOfTheirCells) {
    std::vector<Block> blocks = quietSweep(kCellCount, 3);
    // Turns the table, which goes by cell, into the row-by-row order of the file: with 7 cells,
    // row 1 of cell 2 lands at 1 * 7 + 2 = 9.
    for (int c = 0; c < kCellCount; c++)
        for (int r = 0; r < 3; r++) blocks[0].samples[r * kCellCount + c] = kCells[c].rows[r];
    // The cell count stays as it is, since a block that differs from the first one in it is
    // refused.
    blocks[1].rows = 0;
    blocks[1].samples.clear();
    writeRaw(bytesOf(std::vector<Block>(blocks.rbegin(), blocks.rend())));
    run.batchLimit = 3;
    ASSERT_EQ(play(), 0);

    ASSERT_EQ(engine.lines.size(), 3u);
    const FakeVideoLine& line = engine.lines[0];
    EXPECT_EQ(line.stamp, 1);
    EXPECT_EQ(line.azimuth, 0.0f);
    // Counts the sent samples while c counts the table rows; they drift apart at each cell left
    // out, so samples[2] has range 4.
    size_t k = 0;
    for (int c = 0; c < kCellCount; c++) {
        SCOPED_TRACE(kCells[c].name);
        if (!kCells[c].sent) continue;
        ASSERT_LT(k, line.samples.size());
        EXPECT_EQ(line.samples[k].range, (float)c) << "the range is the cell index";
        EXPECT_EQ(line.samples[k].amplitude, kCells[c].amplitude);
        k++;
    }
    // Catches surplus samples, which the loop would not notice.
    EXPECT_EQ(k, line.samples.size());
    EXPECT_TRUE(engine.lines[1].samples.empty()) << "a block without rows gives an empty line";
    EXPECT_FLOAT_EQ(engine.lines[1].azimuth, 1 * kDegF);
    EXPECT_FLOAT_EQ(engine.lines[2].azimuth, 2 * kDegF);
    EXPECT_EQ(engine.bank->clearRequest, kDBankClearAll) << "the bank is cleared before the replay";
    EXPECT_FLOAT_EQ(engine.bank->externalSweepAngle, 2 * kDegF);
    EXPECT_EQ(console(), "loading <" + rawPath + ">...done !\n0\n1\n2\n");
    // Just the first sleep is compared, because the number of waits after it depends on how fast
    // the test takes the lines.
    EXPECT_EQ(SceneChild_sleeps(run).rfind("3000", 0), 0u);
}

TEST_F(Rawfeed, TestDbHoldsTheRowsInFileOrderThenTheLargest) {
    std::vector<Block> blocks = quietSweep(4, 6);
    blocks[0] = {0, 4, 5, std::vector<uint8_t>(20, 0)};
    blocks[1] = {1, 4, 7, std::vector<uint8_t>(28, 0)};
    // Position 200 now holds azimuth 1 with its 7 rows. Words stored by azimuth would show the 7
    // at index 1 instead.
    std::swap(blocks[1], blocks[200]);   // file order differs from azimuth order
    writeRaw(bytesOf(blocks));
    run.batchLimit = 1;
    ASSERT_EQ(play(), 0);
    const std::string db = TestEnv_readFile(run.dir + "/test.db");
    // 360 row counts and the largest one, 2 bytes each: 361 * 2 = 722.
    ASSERT_EQ(db.size(), 722u);
    // The cast to `uint8_t` comes first because plain char may be signed, and a byte above 127
    // would then spread its sign over the upper bits.
    auto word = [&](int i) { return (unsigned)(uint8_t)db[2 * i] | ((unsigned)(uint8_t)db[2 * i + 1] << 8); };
    for (int i = 0; i < 360; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(word(i), i == 0 ? 5u : i == 200 ? 7u : 6u);
    }
    EXPECT_EQ(word(360), 7u);
}

// Each sweep first changes the scale: 0.25, 0.125, 0.0625, 0.03125, then
// 0.5 and round again; the turn word is raised after each 360th line.
TEST_F(Rawfeed, EverySweepHalvesTheScaleAndEndsWithATurn) {
    writeRaw(bytesOf(quietSweep(2, 1)));
    run.batchLimit = 5 * 360 + 1;
    ASSERT_EQ(play(), 0);
    const std::vector<RControlSlot> scales = engine.named("Radar_changeScale");
    const float expected[] = {0.25f, 0.125f, 0.0625f, 0.03125f, 0.5f, 0.25f};
    ASSERT_EQ(scales.size(), 6u);
    for (int s = 0; s < 6; s++) EXPECT_FLOAT_EQ(scales[s].f0, expected[s]) << "sweep " << s + 1;
    EXPECT_EQ(engine.turnsDone, 5);
    ASSERT_EQ(engine.lines.size(), 5u * 360 + 1);
    for (size_t i = 0; i < engine.lines.size(); i++)
        ASSERT_FLOAT_EQ(engine.lines[i].azimuth, (float)(i % 360) * kDegF) << i;
}

TEST_F(Rawfeed, ALineOverTheAreaKeepsTheFirst10000Samples) {
    // The other blocks have the same cell count but no rows, which keeps the file small and the
    // heads valid.
    std::vector<Block> blocks = quietSweep(10003, 0);
    blocks[0].rows = 1;
    blocks[0].samples.assign(10003, 9);
    writeRaw(bytesOf(blocks));
    run.batchLimit = 1;
    ASSERT_EQ(play(), 0);
    ASSERT_EQ(engine.lines.size(), 1u);
    ASSERT_EQ(engine.lines[0].samples.size(), 10000u);
    EXPECT_EQ(engine.lines[0].samples[9999].range, 9999.0f);
    const std::string full = "Not enough space to store recho!\n";
    // Cells 10000, 10001 and 10002 find no room, and each prints the message once.
    EXPECT_EQ(console(), "loading <" + rawPath + ">...done !\n0\n" + full + full + full);
}

// An engine that takes no lines: the replay stays on its first line,
// polling every 10 ms.
TEST_F(Rawfeed, WaitsForTheEngineToTakeEachLine) {
    writeRaw(bytesOf(quietSweep(2, 1)));
    engine.takeVideo = false;
    // Ends the child after five polls; without a limit it would wait for as long as the line is
    // not taken.
    run.waitLimit = 5;
    ASSERT_EQ(play(), 0);
    // Still raised, since nobody took the line.
    EXPECT_EQ(engine.bank->videoLineReady, 1);
    EXPECT_EQ(console(), "loading <" + rawPath + ">...done !\n0\n");
    EXPECT_EQ(SceneChild_sleeps(run), "3000 " + SceneChild_repeat("10", 5));
}

// ---- Bad input

struct BadBlockCase {
    const char* name;
    // 0 stands for no cut, so a file of no bytes is made by clearing the blocks instead.
    void (*spoil)(std::vector<Block>* blocks, size_t* cut);   // cut: bytes kept, 0 all
    const char* message;
};

// The byte offset where the block at index k starts. With 4 cells and 2 rows a block has 6 + 8 =
// 14 bytes, so index 100 starts at 1400 and a cut at 1403 falls inside its head.
static size_t headAt(const std::vector<Block>& b, size_t k) { return bytesOf({b.begin(), b.begin() + k}).size(); }

// Messages count blocks from 1, so index 10 is block 11. Where the cells or rows are wrong,
// matching samples are supplied, so that the count itself is refused and not a lack of bytes. The
// 200 rows are put in the last block because elsewhere the following blocks would be read as its
// samples.
static const BadBlockCase kBadBlocks[] = {
    {"azimuth 360", [](std::vector<Block>* b, size_t*) { (*b)[10].azimuth = 360; },
     "block 11: azimuth 360 is not below 360"},
    {"azimuth 65535", [](std::vector<Block>* b, size_t*) { (*b)[0].azimuth = 65535; },
     "block 1: azimuth 65535 is not below 360"},
    {"an azimuth twice", [](std::vector<Block>* b, size_t*) { (*b)[20].azimuth = 19; },
     "block 21: azimuth 19 occurs twice"},
    {"other cells", [](std::vector<Block>* b, size_t*) {
         (*b)[5].cells = 5;
         (*b)[5].samples.assign(5 * (*b)[5].rows, 0);
     }, "block 6: 5 cells where the first block has 4"},
    {"256 rows", [](std::vector<Block>* b, size_t*) {
         (*b)[7].rows = 256;
         (*b)[7].samples.assign(256 * 4, 0);
     }, "block 8: 256 rows, more than 255"},
    {"cut in a head", [](std::vector<Block>* b, size_t* cut) { *cut = headAt(*b, 100) + 3; },
     "block 101: cut short in its head"},
    {"cut in the samples", [](std::vector<Block>* b, size_t* cut) { *cut = headAt(*b, 359) + 8; },
     "block 360: cut short in its samples"},
    {"rows beyond the end", [](std::vector<Block>* b, size_t*) { (*b)[359].rows = 200; },
     "block 360: cut short in its samples"},
    {"359 blocks", [](std::vector<Block>* b, size_t*) { b->pop_back(); }, "block 360: cut short in its head"},
    {"an empty file", [](std::vector<Block>* b, size_t*) { b->clear(); }, "block 1: cut short in its head"},
};

TEST_F(Rawfeed, ABadBlockEndsTheReplayNamingFileAndBlock) {
    for (const BadBlockCase& c : kBadBlocks) {
        SCOPED_TRACE(c.name);
        std::vector<Block> blocks = quietSweep(4, 2);
        size_t cut = 0;
        c.spoil(&blocks, &cut);
        std::string bytes = bytesOf(blocks);
        if (cut) bytes.resize(cut);
        writeRaw(bytes);
        // The cases share one engine, whose list of lines is not emptied between them.
        const size_t linesBefore = engine.lines.size();
        ASSERT_EQ(play(), 255);
        // "done !" comes before the error: the file has been loaded by the time its blocks are
        // checked.
        EXPECT_EQ(console(), "loading <" + rawPath + ">...done !\nBad raw data file " + rawPath + ": " + c.message + "\n");
        EXPECT_EQ(engine.lines.size(), linesBefore);
        // The check of the blocks comes before the clear request, so a refused file leaves the
        // picture as it was.
        EXPECT_EQ(engine.bank->clearRequest, 0) << "the bank is left alone";
    }
}

TEST_F(Rawfeed, AMissingFileOrDataRootEndsWithTheMessage) {
    ASSERT_EQ(play(), 255);
    EXPECT_EQ(console(), "loading <" + rawPath + ">...Cannot find raw data file: " + rawPath + "\n");
    // The usual 3 s at the start, then 5 s after the message before the child ends.
    EXPECT_EQ(SceneChild_sleeps(run), "3000 5000");

    run.setDataRoot = false;
    ASSERT_EQ(play(), 255);
    EXPECT_NE(console().find("Cannot find raw data file: "), std::string::npos) << console();
    EXPECT_NE(console().find("TERUX_DIR is not set."), std::string::npos) << console();
    EXPECT_EQ(SceneChild_sleeps(run), "3000 5000");
    EXPECT_TRUE(engine.lines.empty());
}

TEST_F(Rawfeed, AnUnwritableTestDbOnlyWarns) {
    writeRaw(bytesOf(quietSweep(2, 1)));
    // A directory of that name makes opening the file for writing fail, even for root, whom
    // permission bits would not stop.
    ASSERT_EQ(mkdir((run.dir + "/test.db").c_str(), 0700), 0);
    run.batchLimit = 2;
    ASSERT_EQ(play(), 0);
    EXPECT_EQ(engine.lines.size(), 2u);
    EXPECT_NE(console().find("Warning: cannot write test.db, the replay goes on\n"), std::string::npos) << console();
}
