// harbor.cpp -- the harbour scenes harbor_transit and harbor_coast.
//
// Both attach the ring, wait for the engine, load their layers, place the
// radar and then write their table as one DBank batch a second while the
// engine's simulated time is below 300 s; at the end they free the layers
// they loaded. The tables are constant; what moves (the transit radar, the
// coast ships) lives in the run functions.
//
// Sections: tables, common steps, harbor_transit, harbor_coast.

#include "harbor.h"

#include <cstdio>

#include "rcontrol.h"
#include "senders.h"

constexpr float kDeg = 3.14159265358979323846f / 180.0f;
// An engine attaching the ring after a post would never see it: the scenes
// first wait for its running word, 100 polls of 100 ms at most, then go on.
constexpr int kRunningPollMs = 100;
constexpr int kRunningPolls  = 100;

// ---- Tables (headings written in degrees)

static const HarborTarget kTransitTargets[] = {
    {1, 1, 1, "N41:22:30", "W71:24:13", 0, 5, 10 * kDeg, 50, 15, "ship"},
    {2, 1, 9, "N41:27:39", "W71:06:57", 0, 10, 95 * kDeg, 30, 5, "subm"},
    {3, 1, 3, "N41:37:43", "W70:41:44", 0, 3, -20 * kDeg, 10, 6, "surf"},
    {4, 1, 3, "N41:09:47", "W71:12:06", 0, 8, 0 * kDeg, 5, 2, "boat1"},
    {5, 1, 5, "N41:16:44", "W70:49:03", 0, 0, 160 * kDeg, 6, 3, "boat2"},
};

static const HarborTarget kCoastTargets[] = {
    {3, 1, 3, "N44:04:46", "E009:52:42", 0, 3, -20 * kDeg, 10, 6, "surf"},
    {1, 1, 1, "N44:05:15", "E009:51:09", 0, 5, 10 * kDeg, 50, 15, "ship"},
    {2, 1, 9, "N44:04:59", "E009:50:04", 0, 10, 95 * kDeg, 30, 5, "subm"},
};

constexpr int kTransitCount = (int)(sizeof kTransitTargets / sizeof kTransitTargets[0]);
constexpr int kCoastCount = (int)(sizeof kCoastTargets / sizeof kCoastTargets[0]);

const HarborTarget* HarborTransit_targets(int* count) {
    *count = kTransitCount;
    return kTransitTargets;
}

const HarborTarget* HarborCoast_targets(int* count) {
    *count = kCoastCount;
    return kCoastTargets;
}

// ---- Common steps

static Position metricFromText(const char* latitude, const char* longitude) {
    Position p;
    Position_set(&p, LatLon_parse(latitude), LatLon_parse(longitude), 0.0f, PositionLatLon);
    Position_toMetric(&p);
    return p;
}

Position HarborTransit_start() { return metricFromText(kTransitStartLat, kTransitStartLon); }
Position HarborTransit_end() { return metricFromText(kTransitEndLat, kTransitEndLon); }

// Every field the engine reads but the place: a record found again keeps
// the values of its last use.
static void writeTarget(EchoRecord* rec, const HarborTarget& t) {
    rec->intensity = 1.0f;
    rec->id = t.id;
    rec->type = (int16_t)t.type;
    rec->side = (int16_t)t.side;
    rec->speed = t.speed;
    rec->heading = t.heading;
    rec->length = t.length;
    rec->lifetime = kHarborLifetime;
    rec->width = t.width;
    DBank_setEchoName(rec, t.name);
}

static void waitForEngine(const ClientEnv& env) {
    for (int polls = 0; polls < kRunningPolls && RControl_engineRunning() != 1; polls++)
        env.sleepMs(kRunningPollMs);
}

// A time that is not a number ends the scene too: the engine then
// publishes nothing usable.
static bool engineTimeLeft(const DBankHeader* bank) { return DBank_bankTime(bank) < kHarborEndTime; }

// The batch loop both scenes share: while time is left (and the batch
// limit allows), wait for the engine to take the last batch, polling every
// `pollMs`, then let `writeBatch` fill and commit batch n.
template <typename WriteBatch>
static void playBatches(const ClientEnv& env, DBankHeader* bank, int pollMs, WriteBatch writeBatch) {
    const int batches = ClientEnv_batchCount(env, 0);
    int polls = 0;
    for (int n = 0; engineTimeLeft(bank) && (batches <= 0 || n < batches);) {
        if (DBank_loadWord(&bank->echoesReady) != 0) {
            if (!ClientEnv_mayWait(env, &polls)) break;
            env.sleepMs(pollMs);
            continue;
        }
        writeBatch(n);
        fflush(env.out);   // progress shows batch by batch also through a pipe
        n += 1;
        env.sleepMs(1000);
    }
}

// ---- harbor_transit

int HarborTransit_run(const ClientEnv& env) {
    if (!RControl_openDefault()) return ClientEnv_fail(env, kClientNoRControl);
    fprintf(env.out, "Wait...\n");
    fflush(env.out);
    waitForEngine(env);
    env.sleepMs(3000);
    send_ArcInfDb_load("providence.geo");
    env.sleepMs(3000);
    send_Runtime_setRotationSpeed(10);
    env.sleepMs(500);
    send_Radar_changeScale(0.3f);
    const Position end = HarborTransit_end();
    Position radar = HarborTransit_start();
    env.sleepMs(500);
    send_Radar_setCoordinates(PositionMetric, radar.x, radar.y, radar.z);

    DBankHeader* bank = DBank_openFromEnv();
    if (!bank) return ClientEnv_fail(env, kClientNoBank);
    DBank_clearWatchdog(bank);
    env.sleepMs(5000);

    playBatches(env, bank, 100, [&](int frame) {
        for (const HarborTarget& t : kTransitTargets) {
            EchoRecord* rec = DBank_findOrAppendEcho(bank, t.id);
            if (!rec) continue;
            writeTarget(rec, t);
            DBank_setEchoGeodetic(rec, LatLon_parse(t.latitude), LatLon_parse(t.longitude), t.altitude);
            fprintf(env.out, "%d Outputing %s...\n", frame, t.name);
        }
        if (Position_distance(&radar, &end) > kTransitArrived) {
            Position_stepTowards(&radar, &radar, &end, kTransitStep);
            send_Radar_updateCoordinates(PositionMetric, radar.x, radar.y, radar.z);
            fprintf(env.out, "update radar position...\n");
        }
        DBank_commitEchoes(bank, frame + 1);
        DBank_clearWatchdog(bank);
    });

    env.sleepMs(1000);
    send_ArcInfDb_freeMem();
    env.sleepMs(500);
    fflush(env.out);
    return 0;
}

// ---- harbor_coast

int HarborCoast_run(const ClientEnv& env) {
    if (!RControl_openDefault()) return ClientEnv_fail(env, kClientNoRControl);
    waitForEngine(env);
    env.sleepMs(1000);
    send_ArcInfDb_load("laspeziarada.geo");
    env.sleepMs(1000);
    send_DtedDb_load("laspezia.elev");
    env.sleepMs(200);
    send_Runtime_setRotationSpeed(10);
    send_DtedDb_setMinMax();
    send_DtedDb_setMode(2);
    send_DtedDb_setAccuracy(1.0f);
    send_Radar_colorize(1);
    const Position radar = metricFromText("N44:06:08", "E009:48:39");
    env.sleepMs(500);
    send_Radar_setCoordinates(PositionMetric, radar.x, radar.y, radar.z);

    DBankHeader* bank = DBank_openFromEnv();
    if (!bank) return ClientEnv_fail(env, kClientNoBank);
    Position ships[kCoastCount];   // latitude (x) and longitude (y), degrees
    for (int i = 0; i < kCoastCount; i++)
        Position_set(&ships[i], LatLon_parse(kCoastTargets[i].latitude),
                     LatLon_parse(kCoastTargets[i].longitude), 0.0f, PositionLatLon);
    env.sleepMs(1000);

    // Each record carries the place before this second's move; the line
    // printed shows the place after it.
    playBatches(env, bank, 1000, [&](int count) {
        for (int i = 0; i < kCoastCount; i++) {
            const HarborTarget& t = kCoastTargets[i];
            EchoRecord* rec = DBank_findOrAppendEcho(bank, t.id);
            if (!rec) continue;
            writeTarget(rec, t);
            DBank_setEchoGeodetic(rec, ships[i].x, ships[i].y, t.altitude);
            Position_geoOffset(&ships[i], &ships[i], t.heading, 0.0f, t.speed * 1000.0f / 1000.0f);
            fprintf(env.out, "%d Outputing %s (%.1f, %.1f)...\n", count, t.name, ships[i].x, ships[i].y);
        }
        DBank_commitEchoes(bank, count + 1);
    });

    env.sleepMs(1000);
    send_ArcInfDb_freeMem();
    env.sleepMs(500);
    send_DtedDb_freeMem();
    send_Runtime_reset();
    env.sleepMs(500);
    fflush(env.out);
    return 0;
}
