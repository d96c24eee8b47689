// scene_data_test.cpp -- the demonstration data the scenes name is shipped
// in the project's data folder, where the engine looks for it, and the raw
// sweep passes the replay's checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plat_fs.h"
#include "rawfeed.h"

// The install tree links the project's Data folder in.
static std::string dataRoot() { return std::string(TERUX_BIN_DIR) + "/../root"; }

struct SceneFile {
    const char* scene;
    const char* path;   // under the data root, as the engine resolves it
};

static const SceneFile kSceneFiles[] = {
    {"harbor_transit: ArcInfDb_load", "Data\\ArcInfo\\providence.geo"},
    {"harbor_coast: ArcInfDb_load", "Data\\ArcInfo\\laspeziarada.geo"},
    {"harbor_coast: DtedDb_load", "Data\\Elev\\laspezia.elev"},
    {"vostrel: RangeGateDb_load", "Data\\RawData\\RadarMap_5GHz"},
    {"vostrel: RangeGateDb_loadLib", "Data\\RawData\\A340.rglib"},
    {"vostrel_demo's other type", "Data\\RawData\\F16.rglib"},
    {"rawfeed", "Data\\RawData\\DB-SP-CS1.nxraw"},
};

TEST(SceneData, EveryFileAScenesNamesIsShipped) {
    for (const SceneFile& f : kSceneFiles) {
        SCOPED_TRACE(f.scene);
        const std::string path = Plat_resolvePath((dataRoot() + "\\" + f.path).c_str());
        EXPECT_GT(Plat_fileSize(path.c_str()), 0) << path;
    }
}

// The shipped sweep: 360 good blocks of 1200 cells, every azimuth once.
TEST(SceneData, TheRawSweepPassesTheReplaysChecks) {
    const std::string path = Plat_resolvePath((dataRoot() + "\\" + kRawFile).c_str());
    FILE* file = Plat_open(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    RawSweep sweep = {};
    EXPECT_TRUE(RawFile_scan(file, path.c_str(), nullptr, &sweep, stdout));
    EXPECT_EQ(sweep.cells, 1200);
    EXPECT_TRUE(RawFile_load(file, path.c_str(), &sweep, stdout));
    fclose(file);
    for (int a = 0; a < kRawAzimuths; a++) {
        SCOPED_TRACE(a);
        EXPECT_GE(sweep.rowCount[a], 1);
    }
    RawSweep_free(&sweep);
}
