// scenes_e2e_test.cpp -- each scene program against a running terux and
// against the demonstration engine the control panel pairs it with
// (terux_demo for the harbour, vostrel_demo, corvo_demo): its commands run
// and its layers load without a complaint in the engine's log, its echoes
// (or video lines) are imported and drawn, and it ends as the scene goes.
// Shortened with --batches and --speed; every wait is on a condition.

#include "scope_run.h"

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

// What the engine logs when a command or a layer load goes wrong: an
// unknown name, a file not found or refused, a full table. A scene whose
// commands all ran and whose files all loaded leaves none of these.
const char* const kComplaints[] = {"not recognized", "Cannot load", "not found", ": bad ",
                                   "ERROR", "no memory", "unknown kind", "cannot"};

void expectCleanLog(const EngineProcess& engine) {
    const std::string log = engine.log();
    for (const char* c : kComplaints) EXPECT_EQ(log.find(c), std::string::npos) << c << " in the log:\n" << log;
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

// White pixels (target labels and their boxes) within a rectangle.
int whitePixels(const Grab& g, int x0, int y0, int x1, int y1) {
    int white = 0;
    for (int y = std::max(0, y0); y < std::min(g.height, y1); y++)
        for (int x = std::max(0, x0); x < std::min(g.width, x1); x++)
            white += std::min({g.r(x, y), g.g(x, y), g.b(x, y)}) >= 150 ? 1 : 0;
    return white;
}

// The aircraft's label in the sector view: the bearing scale along the top
// and the demonstration engines' branding lines in the top left carry white
// text too; the rows below the top quarter hold none but the labels.
bool labelBelowTheScale(const Grab& g) {
    return !g.empty() && whitePixels(g, 0, g.height / 4, g.width, g.height) > 30;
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
    expectCleanLog(run.engine);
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
    expectCleanLog(run.engine);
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
    expectCleanLog(run.engine);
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
    // Decay off, as the raw-data demonstration's engine runs: with terux's
    // own decay on, each line fades frame by frame from its arrival, and
    // the shower would have to be caught in the second it is fresh.
    ASSERT_TRUE(run.engine.post("Runtime_setDecay", 0));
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
    expectCleanLog(run.engine);
    EXPECT_EQ(run.engine.stop(), 0);
}


// ---- With the demonstration engines

namespace {

// The sized front end takes the window's outer size; the client area is
// 7 x 27 pixels smaller.
const char* const kDemoWinSize = "TERUX_WINSIZE=407x427";

void startDemo(ScopeRun* run, const char* program) {
    ASSERT_NO_FATAL_FAILURE(run->start(400, 0, true, program, {kDemoWinSize}));
    ASSERT_EQ(run->width, 400);
    ASSERT_EQ(run->height, 400);
}

}  // namespace

// The harbour demonstration: terux_demo under harbor_coast shows the chart,
// the terrain and the three ships, labelled, round the radar in the middle.
TEST(ScenesWithDemoEngines, HarborCoastOnTeruxDemo) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startDemo(&run, "terux_demo"));
    auto shipsShown = [](const Grab& g) { return whitePixels(g, 140, 140, 260, 260) > 30; };
    EXPECT_FALSE(shipsShown(run.grab()));
    Feeder scene;
    run.spawn(&scene, "harbor_coast", {"--batches", "10", "--speed", "2"});
    EXPECT_TRUE(watchScene(run, &scene, "demo_coast", shipsShown));
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0) << TestEnv_readFile(run.engine.dir + "/harbor_coast.txt");
    EXPECT_GE(run.bank->echoStamp, 10);
    expectCleanLog(run.engine);
    EXPECT_EQ(run.engine.stop(), 0);
}

// vostrel_demo places the A340 signature of the library at the echo, on
// the range-gate map, with its label.
TEST(ScenesWithDemoEngines, VostrelOnVostrelDemo) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startDemo(&run, "vostrel_demo"));
    Feeder scene;
    run.spawn(&scene, "vostrel", {"--batches", "3", "--speed", "10"});
    EXPECT_TRUE(watchScene(run, &scene, "demo_vostrel", [&](const Grab& g) {
        return DBank_loadWord(&run.bank->echoStamp) >= 1 && labelBelowTheScale(g);
    }));
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0) << TestEnv_readFile(run.engine.dir + "/vostrel.txt");
    EXPECT_EQ(__atomic_load_n(&run.engine.ring->settingsDone, __ATOMIC_ACQUIRE), 1);
    expectCleanLog(run.engine);
    EXPECT_EQ(run.engine.stop(), 0);
}

// corvo_demo follows the replay's sweep and draws its lines: the shower
// between 30 and 60 degrees (0.55 to 0.95 km, at the first sweep's 3.75 km
// scale 29 to 51 pixels out) lights up, the opposite bearings stay dark.
TEST(ScenesWithDemoEngines, RawfeedOnCorvoDemo) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(startDemo(&run, "corvo_demo"));
    Feeder scene;
    run.spawn(&scene, "rawfeed", {"--batches", "150", "--speed", "10"});
    int rain = 0, opposite = 0;
    EXPECT_TRUE(watchScene(run, &scene, "demo_rawfeed", [&](const Grab& g) {
        rain = videoPixelsIn(g, 33, 57, 29, 51);
        opposite = videoPixelsIn(g, 213, 237, 29, 51);
        return rain > 100 && rain > opposite + 80;
    })) << rain << " video pixels in the shower, " << opposite << " opposite";
    EXPECT_EQ(scene.finish(kScopeDeadlineMs), 0);
    EXPECT_EQ(DBank_loadWord(&run.bank->externalSweep), 1) << "corvo_demo follows the replay's sweep";
    EXPECT_TRUE(run.waitWord(&run.bank->videoLineReady, 0)) << "the engine took the last line";
    float angle;
    __atomic_load(&run.bank->externalSweepAngle, &angle, __ATOMIC_ACQUIRE);
    EXPECT_FLOAT_EQ(angle, 149 * (float)M_PI / 180.0f) << "the beam stands on the last line";
    expectCleanLog(run.engine);
    EXPECT_EQ(run.engine.stop(), 0);
}
