// harbor_test.cpp -- the two harbour scenes, each run in a child with quick
// sleeps while the test plays the engine (fake_engine.h): the commands they
// post and in what order, the records of their batches, where the transit
// radar goes, how the coast ships move, and when each scene ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fake_engine.h"
#include "geo.h"
#include "harbor.h"
#include "scene_child.h"
#include "shm.h"
#include "test_env.h"

static const double kPi = 3.14159265358979323846;
static const double kDegreeMetres = 40075016.6856 / 360.0;   // the plain conversion

class HarborScene : public ::testing::Test {
protected:
    void SetUp() override {
        run.dir = TestEnv_scratchDir();
        run.ctrlKey = TestEnv_uniqueKey();
        run.bankKey = TestEnv_uniqueKey();
        ASSERT_TRUE(engine.attach(run.ctrlKey, run.bankKey));
    }
    int play(int (*scene)(const ClientEnv&)) {
        run.scene = scene;
        return engine.serveUntilExit(SceneChild_start(run));
    }
    std::vector<std::string> console() const { return SceneChild_lines(SceneChild_console(run)); }
    SceneRun run;
    FakeEngine engine;
};

// ---- The tables as the records carry them

struct PlacedTarget {
    int id;
    const char* name;
    int type;
    double latitude, longitude;   // degrees, worked out by hand from the texts
    float speed, headingDeg, length, width;
};

static const PlacedTarget kTransit[] = {
    {1, "ship", 1, 41 + 22 / 60.0 + 30 / 3600.0, -(71 + 24 / 60.0 + 13 / 3600.0), 5, 10, 50, 15},
    {2, "subm", 9, 41 + 27 / 60.0 + 39 / 3600.0, -(71 + 6 / 60.0 + 57 / 3600.0), 10, 95, 30, 5},
    {3, "surf", 3, 41 + 37 / 60.0 + 43 / 3600.0, -(70 + 41 / 60.0 + 44 / 3600.0), 3, -20, 10, 6},
    {4, "boat1", 3, 41 + 9 / 60.0 + 47 / 3600.0, -(71 + 12 / 60.0 + 6 / 3600.0), 8, 0, 5, 2},
    {5, "boat2", 5, 41 + 16 / 60.0 + 44 / 3600.0, -(70 + 49 / 60.0 + 3 / 3600.0), 0, 160, 6, 3},
};

static const PlacedTarget kCoast[] = {
    {3, "surf", 3, 44 + 4 / 60.0 + 46 / 3600.0, 9 + 52 / 60.0 + 42 / 3600.0, 3, -20, 10, 6},
    {1, "ship", 1, 44 + 5 / 60.0 + 15 / 3600.0, 9 + 51 / 60.0 + 9 / 3600.0, 5, 10, 50, 15},
    {2, "subm", 9, 44 + 4 / 60.0 + 59 / 3600.0, 9 + 50 / 60.0 + 4 / 3600.0, 10, 95, 30, 5},
};

static void expectRecord(const EchoRecord& r, const PlacedTarget& t, double latitude, double longitude) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(r.id, t.id);
    EXPECT_STREQ(r.name, t.name);
    EXPECT_EQ(r.type, t.type);
    EXPECT_EQ(r.side, 1);
    EXPECT_EQ(r.lifetime, 10);
    EXPECT_EQ(r.intensity, 1.0f);
    EXPECT_EQ(r.speed, t.speed);
    EXPECT_NEAR(r.heading, t.headingDeg * kPi / 180, 1e-6) << "headings go out in radians";
    EXPECT_EQ(r.length, t.length);
    EXPECT_EQ(r.width, t.width);
    EXPECT_EQ(r.coordKind, kCoordGeodetic);
    EXPECT_NEAR(r.azimuth, latitude, 1e-5);
    EXPECT_NEAR(r.elevation, longitude, 1e-5);
    EXPECT_EQ(r.range, 0.0f);
}

// The asked sleeps without the 100 ms polls of a batch not yet taken (how
// many come depends on how fast the test takes each batch).
static std::string withoutPolls(const std::string& sleeps) {
    std::istringstream in(sleeps);
    std::string kept;
    for (std::string item; in >> item;)
        if (item != "100") kept += (kept.empty() ? "" : " ") + item;
    return kept;
}

// ---- harbor_transit

struct Metric {
    double x, y;
};

static Metric transitStart() {
    return {-(71 + 16 / 60.0 + 54 / 3600.0) * kDegreeMetres, (41 + 2 / 60.0 + 10 / 3600.0) * kDegreeMetres};
}
static Metric transitEnd() {
    return {-(70 + 38 / 60.0 + 55 / 3600.0) * kDegreeMetres, (41 + 41 / 60.0 + 34 / 3600.0) * kDegreeMetres};
}

TEST_F(HarborScene, TransitSetsUpThenFeedsUntilTheEngineReaches300s) {
    engine.timeUpAfterBatches = 3;
    ASSERT_EQ(play(HarborTransit_run), 0);
    EXPECT_EQ(engine.names(),
              "ArcInfDb_load Runtime_setRotationSpeed Radar_changeScale Radar_setCoordinates "
              "Radar_updateCoordinates Radar_updateCoordinates Radar_updateCoordinates ArcInfDb_freeMem");
    EXPECT_STREQ(engine.commands[0].s0, "providence.geo");
    EXPECT_EQ(engine.commands[1].i0, 10);
    EXPECT_FLOAT_EQ(engine.commands[2].f0, 0.3f);
    // The first position: the start point on the plain conversion, metric.
    const RControlSlot& place = engine.commands[3];
    EXPECT_EQ(place.i0, PositionMetric);
    EXPECT_NEAR(place.f0, transitStart().x, 1.0);
    EXPECT_NEAR(place.f1, transitStart().y, 1.0);
    EXPECT_EQ(place.f2, 0.0f);

    ASSERT_EQ(engine.batches.size(), 3u);
    for (size_t b = 0; b < engine.batches.size(); b++) {
        SCOPED_TRACE("batch " + std::to_string(b));
        EXPECT_EQ(engine.batches[b].stamp, (int)b + 1);
        ASSERT_EQ(engine.batches[b].records.size(), 5u);
        for (int i = 0; i < 5; i++) expectRecord(engine.batches[b].records[i], kTransit[i], kTransit[i].latitude, kTransit[i].longitude);
    }
    const std::vector<std::string> out = console();
    ASSERT_EQ(out.size(), 1u + 3 * 6);
    EXPECT_EQ(out[0], "Wait...");
    EXPECT_EQ(out[1], "0 Outputing ship...");
    EXPECT_EQ(out[5], "0 Outputing boat2...");
    EXPECT_EQ(out[6], "update radar position...");
    EXPECT_EQ(out[18], "update radar position...");
    EXPECT_EQ(withoutPolls(SceneChild_sleeps(run)), "3000 3000 500 500 5000 1000 1000 1000 1000 500");
}

// The radar steams 200 m a batch straight at the end point, is still under
// way after 300 batches (101.5 km away), arrives within 100 m of the point
// after about 508 batches and then stays.
TEST_F(HarborScene, TransitRadarStepsToTheEndPointAndStays) {
    run.batchLimit = 520;
    ASSERT_EQ(play(HarborTransit_run), 0);
    const Metric start = transitStart(), end = transitEnd();
    const double way = std::hypot(end.x - start.x, end.y - start.y);
    EXPECT_NEAR(way, 101538, 50);
    const std::vector<RControlSlot> steps = engine.named("Radar_updateCoordinates");
    ASSERT_GE(steps.size(), 507u);
    ASSERT_LE(steps.size(), 509u);
    double x = start.x, y = start.y, path = 0;
    for (size_t k = 0; k < steps.size(); k++) {
        SCOPED_TRACE("step " + std::to_string(k));
        const double dx = steps[k].f0 - x, dy = steps[k].f1 - y;
        ASSERT_NEAR(std::hypot(dx, dy), 200, 1.5);
        // Along the line from the start to the end point: positions near
        // 8000 km from the origin are float32 to half a metre, and each
        // step rounds the same way, so the track leans off by some 25 m.
        const double across = ((steps[k].f0 - start.x) * (end.y - start.y) - (steps[k].f1 - start.y) * (end.x - start.x)) / way;
        ASSERT_LT(std::fabs(across), 40);
        ASSERT_EQ(steps[k].i0, PositionMetric);
        path += std::hypot(dx, dy);
        x = steps[k].f0;
        y = steps[k].f1;
        if (k == 299) {
            EXPECT_GT(std::hypot(end.x - x, end.y - y), 100) << "still under way at batch 300";
        }
    }
    EXPECT_NEAR(path, 200.0 * steps.size(), 10);
    EXPECT_LE(std::hypot(end.x - x, end.y - y), 100) << "it arrived";
    EXPECT_EQ(engine.batches.size(), 520u) << "the targets go on after the radar stopped";
}

TEST_F(HarborScene, TransitBesideAnEngineAt300sWritesNothingAndCleansUp) {
    engine.bank->bankTime = 300.0f;
    ASSERT_EQ(play(HarborTransit_run), 0);
    EXPECT_EQ(engine.names(), "ArcInfDb_load Runtime_setRotationSpeed Radar_changeScale Radar_setCoordinates ArcInfDb_freeMem");
    EXPECT_TRUE(engine.batches.empty());
    EXPECT_EQ(SceneChild_sleeps(run), "3000 3000 500 500 5000 1000 500");
}

// An engine not yet running would not see the commands: the scene waits
// for it, 10 s at most, then carries on as the scene goes.
TEST_F(HarborScene, ScenesWaitForTheEngineAtMost10s) {
    RControl_setEngineRunning(0);
    engine.bank->bankTime = 300.0f;
    ASSERT_EQ(play(HarborTransit_run), 0);
    EXPECT_EQ(SceneChild_sleeps(run), SceneChild_repeat("100", 100) + " 3000 3000 500 500 5000 1000 500");
    EXPECT_EQ(engine.commands.size(), 5u);
}

// A segment too small for a ring under the scene's key: it cannot attach.
TEST_F(HarborScene, WithoutARingTheScenesEndWithTheMessage) {
    int (*const scenes[])(const ClientEnv&) = {HarborTransit_run, HarborCoast_run};
    for (auto scene : scenes) {
        run.ctrlKey = TestEnv_uniqueKey();
        void* other = Shm_attachOrCreate(100, run.ctrlKey);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(play(scene), 255);
        EXPECT_NE(SceneChild_console(run).find("Cannot connect to Terux RControl shared memory!"), std::string::npos)
            << SceneChild_console(run);
        EXPECT_EQ(SceneChild_sleeps(run), "");
        EXPECT_TRUE(engine.commands.empty());
        Shm_detach(other);
    }
}

TEST_F(HarborScene, WithoutABankTheSceneEndsWithTheMessage) {
    // A bank of another size under the scene's key: it cannot connect.
    run.bankKey = TestEnv_uniqueKey();
    void* other = Shm_attachOrCreate(1000, run.bankKey);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(play(HarborCoast_run), 255);
    EXPECT_NE(SceneChild_console(run).find("Cannot connect to Terux DBank shared memory!"), std::string::npos);
    Shm_detach(other);
}

// ---- harbor_coast

// Where a ship is after `metres` along `headingDeg` on the scene's sphere.
static void sail(double* lat, double* lon, double headingDeg, double metres) {
    const double r = 6378137.0, d = metres / r, b = headingDeg * kPi / 180;
    const double p1 = *lat * kPi / 180, l1 = *lon * kPi / 180;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
    const double l2 = l1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    *lat = p2 * 180 / kPi;
    *lon = l2 * 180 / kPi;
}

TEST_F(HarborScene, CoastSetsUpTheTerrainThenSailsItsShips) {
    engine.timeUpAfterBatches = 4;
    ASSERT_EQ(play(HarborCoast_run), 0);
    EXPECT_EQ(engine.names(),
              "ArcInfDb_load DtedDb_load Runtime_setRotationSpeed DtedDb_setMinMax DtedDb_setMode "
              "DtedDb_setAccuracy Radar_colorize Radar_setCoordinates ArcInfDb_freeMem DtedDb_freeMem Runtime_reset");
    EXPECT_STREQ(engine.commands[0].s0, "laspeziarada.geo");
    EXPECT_STREQ(engine.commands[1].s0, "laspezia.elev");
    EXPECT_EQ(engine.commands[2].i0, 10);
    EXPECT_EQ(engine.commands[4].i0, 2);
    EXPECT_FLOAT_EQ(engine.commands[5].f0, 1.0f);
    EXPECT_EQ(engine.commands[6].i0, 1);
    const RControlSlot& place = engine.commands[7];
    EXPECT_EQ(place.i0, PositionMetric);
    EXPECT_NEAR(place.f0, (9 + 48 / 60.0 + 39 / 3600.0) * kDegreeMetres, 1.0);
    EXPECT_NEAR(place.f1, (44 + 6 / 60.0 + 8 / 3600.0) * kDegreeMetres, 1.0);

    // Each batch carries the place before that second's move.
    ASSERT_EQ(engine.batches.size(), 4u);
    for (int i = 0; i < 3; i++) {
        double lat = kCoast[i].latitude, lon = kCoast[i].longitude;
        for (size_t b = 0; b < 4; b++) {
            SCOPED_TRACE("batch " + std::to_string(b));
            EXPECT_EQ(engine.batches[b].stamp, (int)b + 1);
            ASSERT_EQ(engine.batches[b].records.size(), 3u);
            expectRecord(engine.batches[b].records[i], kCoast[i], lat, lon);
            sail(&lat, &lon, kCoast[i].headingDeg, kCoast[i].speed);
        }
    }
    // The line shows the place after the move.
    const std::vector<std::string> out = console();
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], "0 Outputing surf (44.1, 9.9)...");
    EXPECT_EQ(out[2], "0 Outputing subm (44.1, 9.8)...");
    EXPECT_EQ(out[11], "3 Outputing subm (44.1, 9.8)...");
    // Its polls of a batch not yet taken are as long as its pause between
    // batches; only the set-up and the end are fixed.
    const std::string sleeps = SceneChild_sleeps(run);
    EXPECT_EQ(sleeps.rfind("1000 1000 200 500 1000 1000 ", 0), 0u) << sleeps;
    const std::string end = " 1000 1000 500 500";
    ASSERT_GT(sleeps.size(), end.size());
    EXPECT_EQ(sleeps.substr(sleeps.size() - end.size()), end) << sleeps;
}

// An engine in flash mode takes one batch per turn: the scene waits for it
// in polls of a second and never writes over a batch not yet taken.
TEST_F(HarborScene, CoastWaitsForTheEngineToTakeEachBatch) {
    DBank_storeWord(&engine.bank->echoStamp, 41);
    DBank_storeWord(&engine.bank->echoesReady, 1);
    engine.takeEchoes = false;
    run.waitLimit = 5;
    ASSERT_EQ(play(HarborCoast_run), 0);
    EXPECT_EQ(engine.bank->echoStamp, 41);
    EXPECT_EQ(engine.bank->echoCount, 0);
    EXPECT_EQ(SceneChild_sleeps(run), "1000 1000 200 500 1000 " + SceneChild_repeat("1000", 5) + " 1000 500 500");
}
