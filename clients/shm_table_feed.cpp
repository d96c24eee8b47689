// shm_table_feed.cpp -- seven standing targets of three sides, written as
// one batch each second while the engine's simulated time is below 600 s.
//
// The table is constant; the feeder keeps only its batch number.

#include "shm_table_feed.h"

#include <cstdio>

#include "rcontrol.h"

constexpr float kTableEndTime = 600.0f;   // s of the engine's simulated time
constexpr int   kTableLifetime = 10;      // s
constexpr int   kTablePollMs = 100;
constexpr int   kTableBatchPauseMs = 1000;
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

struct TableTarget {
    int32_t id;        // target id
    int32_t side;      // 0 neutral, 1 blue, 2 red
    int32_t type;      // EchoRecord.type
    float   azimuth;   // rad
    float   rangeKm;   // km
    int32_t speed;     // m/s
    float   heading;   // rad
    float   length;    // m
    float   width;     // m
    char    name[32];  // label
};

static const TableTarget kTableTargets[] = {
    {1, 1, 1, 30 * kDeg, 20, 10, 10 * kDeg, 30, 15, "bship"},
    {2, 1, 9, 50 * kDeg, 17, 10, 45 * kDeg, 20, 5, "bsubm"},
    {3, 1, 3, 70 * kDeg, 40, 13, 180 * kDeg, 15, 7, "bsurf"},
    {4, 2, 5, -45 * kDeg, 35, 20, 270 * kDeg, 22, 7, "rplane"},
    {5, 2, 2, -90 * kDeg, 60, 10, -45 * kDeg, 6, 3, "rboat"},
    {6, 2, 1, -120 * kDeg, 20, 12, 0 * kDeg, 24, 10, "rship"},
    {7, 0, 1, -180 * kDeg, 45, 10, 180 * kDeg, 12, 12, "neutral"},
};

static void writeBatch(const ClientEnv& env, DBankHeader* bank, int n) {
    for (const TableTarget& t : kTableTargets) {
        EchoRecord* rec = DBank_findOrAppendEcho(bank, t.id);
        if (!rec) continue;
        rec->azimuth = t.azimuth;
        rec->elevation = 0.0f;
        rec->range = t.rangeKm * 1000.0f;
        rec->intensity = 1.0f;
        rec->id = t.id;
        rec->type = (int16_t)t.type;
        rec->side = (int16_t)t.side;
        rec->speed = (float)t.speed;
        rec->heading = t.heading;
        rec->length = t.length;
        rec->lifetime = kTableLifetime;
        rec->width = t.width;
        DBank_setEchoName(rec, t.name);
        rec->coordKind = kCoordPolar;
        fprintf(env.out, "%d Outputing %s...\n", n, t.name);
    }
}

// The time is tested before every batch; a time that is not a number ends
// the feed too, since the engine then publishes nothing usable.
static bool engineTimeLeft(const DBankHeader* bank) {
    return DBank_bankTime(bank) < kTableEndTime;
}

int ShmTableFeed_run(const ClientEnv& env) {
    ClientLog_open();
    DBankHeader* bank = DBank_openFromEnv();
    RControl_openDefault();
    if (!bank) return ClientEnv_fail(env, kClientNoBank);

    const int batches = ClientEnv_batchCount(env, 0);
    int polls = 0;
    int n = 0;
    while (engineTimeLeft(bank) && (batches <= 0 || n < batches)) {
        if (DBank_loadWord(&bank->echoesReady) != 0) {
            if (!ClientEnv_mayWait(env, &polls)) break;
            env.sleepMs(kTablePollMs);
            continue;
        }
        writeBatch(env, bank, n);
        fflush(env.out);   // progress shows batch by batch also through a pipe
        n += 1;
        DBank_commitEchoes(bank, n);
        env.sleepMs(kTableBatchPauseMs);
    }
    fflush(env.out);
    ClientLog_close();
    return 0;
}
