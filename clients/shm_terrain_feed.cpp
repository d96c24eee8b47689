// shm_terrain_feed.cpp -- one batch of 1000 random terrain x-echoes, kept
// alive by clearing the bank's watchdog once a second for 119 seconds.
//
// The batch is written at once, whatever the bank's ready word says, so the
// feeder also runs beside an engine that is not importing. --batches bounds
// the keep-alive seconds. The feeder keeps no state between its steps
// beyond the bank pointer.

#include "shm_terrain_feed.h"

#include <cstdio>

#include "num.h"
#include "rcontrol.h"

constexpr int    kTerrainEchoes = 1000;      // the feeder's own limit, below the area's 5000
constexpr int    kTerrainLifetime = 180;     // s
constexpr int16_t kTerrainType = -2;
constexpr int    kTerrainStamp = 1;
constexpr int    kTerrainKeepAlive = 119;    // one-second watchdog clears after the commit
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Draws one x-echo, in this order: azimuth -180 .. 180 degrees, elevation
// 0 .. 10 degrees, range 5 .. 100 km, intensity 0.2 .. 1.0 in fifths.
static void drawXEcho(XEchoRecord* rec) {
    rec->azimuth = (float)((Num_rand() % 361 - 180) * kDegToRad);
    rec->elevation = (float)((Num_rand() % 11) * kDegToRad);
    rec->range = (float)((Num_rand() % 96 + 5) * 1000);
    rec->intensity = (float)(Num_rand() % 5 + 1) / 5.0f;
    rec->type = kTerrainType;
    rec->lifetime = kTerrainLifetime;
    rec->coordKind = kCoordPolar;
}

int ShmTerrainFeed_run(const ClientEnv& env) {
    ClientLog_open();
    DBankHeader* bank = DBank_openFromEnv();
    RControl_openDefault();
    if (!bank) return ClientEnv_fail(env, kClientNoBank);

    fprintf(env.out, "Creating the terrain echoes...\n");
    Num_srand(1);   // the generator's state before any draw: the feeders never seed it
    for (int k = 1; k <= kTerrainEchoes; k++) {
        XEchoRecord* rec = DBank_appendXEcho(bank, kTerrainEchoes);
        if (!rec) {
            fprintf(env.out, "memory bank overfilled! Aborting!\n");
            break;
        }
        drawXEcho(rec);
        fprintf(env.out, "%d/1000\n", k);
    }
    DBank_commitXEchoes(bank, kTerrainStamp);
    fprintf(env.out, "done. Waiting 2 minutes before exit...\n");
    fflush(env.out);

    const int keepAlive = ClientEnv_batchCount(env, kTerrainKeepAlive);
    for (int i = 0; i < keepAlive; i++) {
        env.sleepMs(1000);
        DBank_clearWatchdog(bank);
    }
    ClientLog_close();
    return 0;
}
