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
#include <cstring>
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

bool someDiscs(const Grab& g) { return discPixels(g) > 30; }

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
    Grab last;
    const bool drawn = run.watch([&](const Grab& g) {
        last = g;
        return someDiscs(g);
    }, &scene);
    if (!drawn) dumpGrab(last, "scenes_e2e_coast_failure.ppm");
    EXPECT_TRUE(drawn) << "(last picture in scenes_e2e_coast_failure.ppm)";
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
    Grab last;
    const bool drawn = run.watch([&](const Grab& g) {
        last = g;
        return someDiscs(g);
    }, &scene);
    if (!drawn) dumpGrab(last, "scenes_e2e_transit_failure.ppm");
    EXPECT_TRUE(drawn) << "(last picture in scenes_e2e_transit_failure.ppm)";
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
    // Until terux loads the range-gate map, whose extent sets the range the
    // scene's scale is a fraction of, the aircraft 1.58 km out lies below
    // the window's edge (the scene moves the PPI centre far down); a 1 km
    // scale brings it to the middle. It lies beyond the reach of the scope
    // there, where terux's module fades the blob to nothing: what shows is
    // its label.
    ASSERT_TRUE(run.engine.post("Radar_setScale", 0, 1.0f, 1.0f));
    Grab last;
    const bool drawn = run.watch([&](const Grab& g) {
        last = g;
        return DBank_loadWord(&run.bank->echoStamp) >= 1 && labelBelowTheScale(g);
    }, &scene);
    if (!drawn) dumpGrab(last, "scenes_e2e_vostrel_failure.ppm");
    EXPECT_TRUE(drawn) << "(last picture in scenes_e2e_vostrel_failure.ppm)";
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0) << TestEnv_readFile(run.engine.dir + "/vostrel.txt");
    EXPECT_GE(run.bank->echoStamp, 3);
    expectRan(run.engine, {"RangeGateDb_load", "Radar_changeScale", "PPIMode_setYOffset", "Runtime_setRotationOffset",
                           "Wiper_setAperture", "Wiper_setBeamOffset", "Wiper_display", "Wiper_setMode", "CRing_set",
                           "ARing_set", "Runtime_setDecay", "Runtime_setRotationSpeed", "RangeGateDb_loadLib",
                           "RangeGateDb_mean_dB", "RangeGateDb_range_dB", "Runtime_setContrast", "endSettings"});
    EXPECT_EQ(run.engine.stop(), 0);
}

// ---- Raw-data replay

// The shipped sweep loads, the bank is cleared, the first line goes out and
// the scale command runs; an engine that takes no video lines keeps the
// replay on that line.
TEST(ScenesEndToEnd, RawfeedLoadsTheShippedSweepAndHandsOverItsFirstLine) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startScope(&run));
    Feeder scene;
    run.spawn(&scene, "rawfeed", {"--speed", "10"});
    ASSERT_TRUE(run.waitWord(&run.bank->videoLineReady, 1)) << TestEnv_readFile(run.engine.dir + "/rawfeed.txt");
    EXPECT_TRUE(waitShort(&run.bank->clearRequest, 0)) << "the engine served the clear request";
    EXPECT_EQ(run.bank->videoAzimuth, 0.0f);
    EXPECT_GT(run.bank->videoCount, 0) << "the sea clutter round the radar";
    EXPECT_LE(run.bank->videoCount, 400);
    EXPECT_FALSE(scene.hasEnded());
    const std::string console = TestEnv_readFile(run.engine.dir + "/rawfeed.txt");
    EXPECT_NE(console.find("...done !\n0\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Bad raw data file"), std::string::npos) << console;
    expectRan(run.engine, {"Radar_changeScale"});
    EXPECT_EQ(run.engine.stop(), 0);
}
