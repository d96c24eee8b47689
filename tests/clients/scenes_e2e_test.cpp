// scenes_e2e_test.cpp -- each scene program against a running terux: its
// commands arrive and run, its echoes are imported and drawn, and it ends
// as the scene goes (the harbour scenes once their batches are played, the
// aircraft scene after its batches, the replay waiting on the engine).
// Shortened with --batches and --speed; every wait is on a condition.

#include "scope_run.h"

#include "commands.h"
#include "records.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// True when this build's dispatcher has a row for the command: the others
// belong to layers that terux does not carry yet and are logged as not
// recognized.
bool dispatcherKnows(const char* name) {
    int count = 0;
    const DispatchRow* rows = Commands_rows(&count);
    for (int i = 0; i < count; i++)
        if (strcmp(rows[i].name, name) == 0) return true;
    return false;
}

// Every command of the scene that terux knows ran without a complaint.
void expectRan(const EngineProcess& engine, const std::vector<const char*>& names) {
    const std::string log = engine.log();
    for (const char* name : names) {
        if (!dispatcherKnows(name)) continue;
        EXPECT_EQ(log.find(std::string("RControl_process(") + name + ") not recognized!"), std::string::npos)
            << name << "\n" << log;
    }
}

// The layer loaders log each file they cannot use under their own name
// ("RangeGateDb_load: x not found", "... bad ..., map not loaded").
void expectLoaded(const EngineProcess& engine, const std::vector<const char*>& loaders) {
    const std::string log = engine.log();
    for (const char* loader : loaders) {
        EXPECT_TRUE(dispatcherKnows(loader)) << loader;
        EXPECT_EQ(log.find(std::string(loader) + ":"), std::string::npos) << log;
        EXPECT_EQ(log.find(std::string(loader) + " ERROR"), std::string::npos) << log;
    }
}

bool someDiscs(const Grab& g) { return discPixels(g) > 30; }

// Watches the scope while the scene plays until `seen` holds; when it never
// does, the last picture goes to <name>_failure.ppm for a look.
::testing::AssertionResult watchScene(ScopeRun& run, Feeder* scene, const char* name,
                                      const std::function<bool(const Grab&)>& seen) {
    Grab last;
    const bool ok = run.watch([&](const Grab& g) {
        last = g;
        return seen(g);
    }, scene);
    if (ok) return ::testing::AssertionSuccess();
    const std::string file = std::string("scenes_e2e_") + name + "_failure.ppm";
    dumpGrab(last, file);
    return ::testing::AssertionFailure() << "not seen; last picture in " << file;
}

// Text in white: the target labels of terux's module. The bearing scale
// along the top carries white figures too; the rows below it hold none
// but the labels.
bool labelBelowTheScale(const Grab& g) {
    if (g.empty()) return false;
    int white = 0;
    for (int y = g.height / 6; y < g.height; y++)
        for (int x = 0; x < g.width; x++) white += std::min({g.r(x, y), g.g(x, y), g.b(x, y)}) >= 150 ? 1 : 0;
    return white > 30;
}

// A terux whose bank imports every frame: the scenes set the sweep to
// 10 rpm, and in flash mode each batch would wait up to 6 s for a turn.
void startScope(ScopeRun* run) {
    ASSERT_NO_FATAL_FAILURE(run->start(400, kScopeRpm, true));
    ASSERT_TRUE(run->engine.post("DBank_setIncrementalMode"));
}

bool waitShort(const int16_t* word, int16_t value) {
    for (long end = ScopeRun_nowMs() + kScopeDeadlineMs; ScopeRun_nowMs() < end; ScopeRun_napMs(10))
        if (DBank_loadShort(word) == value) return true;
    return false;
}

}  // namespace

// ---- Harbour scenes

TEST(ScenesEndToEnd, HarborCoastShipsAreImportedAndDrawn) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startScope(&run));
    EXPECT_EQ(discPixels(run.grab()), 0);
    Feeder scene;
    run.spawn(&scene, "harbor_coast", {"--batches", "16", "--speed", "2"});
    // Its ships lie within 3 km of the radar. It sets the sweep to 10 rpm
    // and resets the engine at its end: 8 s of batches leave the beam time
    // to pass them.
    EXPECT_TRUE(watchScene(run, &scene, "coast", someDiscs));
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0) << TestEnv_readFile(run.engine.dir + "/harbor_coast.txt");
    EXPECT_GE(run.bank->echoStamp, 16);
    EXPECT_TRUE(run.waitWord(&run.bank->echoesReady, 0)) << "the engine took the last batch";
    expectRan(run.engine, {"ArcInfDb_load", "DtedDb_load", "Runtime_setRotationSpeed", "DtedDb_setMinMax",
                           "DtedDb_setMode", "DtedDb_setAccuracy", "Radar_colorize", "Radar_setCoordinates",
                           "ArcInfDb_freeMem", "DtedDb_freeMem", "Runtime_reset"});
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(ScenesEndToEnd, HarborTransitTargetsAreImportedAndDrawn) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startScope(&run));
    Feeder scene;
    run.spawn(&scene, "harbor_transit", {"--batches", "4", "--speed", "8"});
    EXPECT_TRUE(watchScene(run, &scene, "transit", someDiscs));
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0) << TestEnv_readFile(run.engine.dir + "/harbor_transit.txt");
    EXPECT_GE(run.bank->echoStamp, 4);
    expectRan(run.engine, {"ArcInfDb_load", "Runtime_setRotationSpeed", "Radar_changeScale",
                           "Radar_setCoordinates", "Radar_updateCoordinates", "ArcInfDb_freeMem"});
    EXPECT_EQ(run.engine.stop(), 0);
}

// ---- Range-gate aircraft scene

TEST(ScenesEndToEnd, VostrelSetsTheEngineUpAndShowsTheAircraft) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startScope(&run));
    Feeder scene;
    run.spawn(&scene, "vostrel", {"--batches", "3", "--speed", "10"});
    // The engine carried out every setting once the settings-done word is 1.
    bool done = false;
    for (long end = ScopeRun_nowMs() + kScopeDeadlineMs; !done && ScopeRun_nowMs() < end; ScopeRun_napMs(20))
        done = __atomic_load_n(&run.engine.ring->settingsDone, __ATOMIC_ACQUIRE) == 1;
    EXPECT_TRUE(done);
    // The map's extent sets the range, so the scene's scale puts the
    // aircraft 1.58 km out in the middle of the window. It lies beyond the
    // reach of the scope there (the scene moves the PPI centre far down),
    // where terux's module fades the blob to nothing: what shows is its
    // label.
    EXPECT_TRUE(watchScene(run, &scene, "vostrel", [&](const Grab& g) {
        return DBank_loadWord(&run.bank->echoStamp) >= 1 && labelBelowTheScale(g);
    }));
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0) << TestEnv_readFile(run.engine.dir + "/vostrel.txt");
    EXPECT_GE(run.bank->echoStamp, 3);
    expectLoaded(run.engine, {"RangeGateDb_load", "RangeGateDb_loadLib"});
    expectRan(run.engine, {"RangeGateDb_load", "Radar_changeScale", "PPIMode_setYOffset", "Runtime_setRotationOffset",
                           "Wiper_setAperture", "Wiper_setBeamOffset", "Wiper_display", "Wiper_setMode", "CRing_set",
                           "ARing_set", "Runtime_setDecay", "Runtime_setRotationSpeed", "RangeGateDb_loadLib",
                           "RangeGateDb_mean_dB", "RangeGateDb_range_dB", "Runtime_setContrast", "endSettings"});
    EXPECT_EQ(run.engine.stop(), 0);
}

// ---- Raw-data replay

namespace {

// Raw video in terux's base colour, green well over red; under the
// module's translucent purple zone the blue rises with it, and the zone
// alone is redder than green.
bool videoPixel(int r, int g, int) { return g >= 80 && g >= r + 15; }

// Video pixels between two bearings (degrees clockwise from north) and two
// distances from the window centre, the PPI centre (pixels).
int videoPixelsIn(const Grab& g, double fromDeg, double toDeg, double near, double far) {
    int n = 0;
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            const double dx = x + 0.5 - g.width / 2.0, dy = g.height / 2.0 - (y + 0.5);
            double bearing = std::atan2(dx, dy) * 180.0 / M_PI;
            if (bearing < 0) bearing += 360.0;
            const double d = std::hypot(dx, dy);
            if (bearing >= fromDeg && bearing < toDeg && d >= near && d < far && videoPixel(g.r(x, y), g.g(x, y), g.b(x, y)))
                n++;
        }
    return n;
}

}  // namespace

// The shipped sweep loads, the bank is cleared, and terux takes the lines
// one a frame and draws them: the rain shower between 30 and 60 degrees
// lights up, while the same stretch of the opposite bearings, which no line
// of the first 150 reaches, stays dark.
TEST(ScenesEndToEnd, RawfeedPlaysTheShippedSweepIntoTheRawVideo) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startScope(&run));
    // The replay's first scale is a quarter of the range: 5 km gives
    // 1.25 km across the PPI radius, just beyond the sweep's 1.2 km. The
    // shower lies 0.55 to 0.95 km out: 88 to 152 pixels.
    ASSERT_TRUE(run.engine.post("Radar_setRanges", 0, 5.0f, 5.0f));
    // Radar mode 1 shows the video without the beam, rings and radials
    // over it (in mode 2 this terux draws no raw video at all).
    ASSERT_TRUE(run.engine.post("Runtime_setRadarMode", 1));
    Feeder scene;
    run.spawn(&scene, "rawfeed", {"--batches", "150", "--speed", "10"});
    int rain = 0, opposite = 0;
    EXPECT_TRUE(watchScene(run, &scene, "rawfeed", [&](const Grab& g) {
        rain = videoPixelsIn(g, 30, 60, 90, 150);
        opposite = videoPixelsIn(g, 210, 240, 90, 150);
        return rain > 600 && rain > opposite + 500;
    })) << rain << " video pixels in the shower, " << opposite << " opposite";
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0);
    EXPECT_TRUE(run.waitWord(&run.bank->videoLineReady, 0)) << "the engine took the last line";
    EXPECT_TRUE(waitShort(&run.bank->clearRequest, 0)) << "the engine served the clear request";
    const std::string console = TestEnv_readFile(run.engine.dir + "/rawfeed.txt");
    EXPECT_NE(console.find("...done !\n0\n1\n"), std::string::npos) << console;
    EXPECT_NE(console.find("\n149\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Bad raw data file"), std::string::npos) << console;
    expectRan(run.engine, {"Radar_changeScale"});
    EXPECT_EQ(run.engine.stop(), 0);
}
