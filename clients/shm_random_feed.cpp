// shm_random_feed.cpp -- 1000 generated echoes, each drifting outward and
// turning, written into the DBank as one batch at most every 100 ms.
//
// The feeder polls the echo ready word with the shortest pause (1 ms, so
// that a wait costs no core): a batch goes out as soon as the engine has
// imported the last one. The targets live in
// s_randomFeed, generated afresh at the start of each run.

#include "shm_random_feed.h"

#include <cstdio>

#include "num.h"
#include "rcontrol.h"

constexpr int   kRandomBatches = 2500;
constexpr int   kRandomLifetime = 5;                         // s
constexpr int   kRandomBatchPauseMs = 100;
// The steps are doubles added to the float fields, so every batch rounds
// once, as the scene has always moved its targets.
constexpr double kRandomStepKm = 0.01;                       // outward per batch
constexpr double kRandomStepRad = 0.0017453292519943296;     // 0.1 degree per batch

struct ShmRandomFeedState {
    RandomTarget targets[kRandomTargetCount];   // generated at the start of a run
};

static ShmRandomFeedState s_randomFeed;

void ShmRandomFeed_makeTargets(RandomTarget* targets, int count) {
    Num_srand(1);   // the generator's state before any draw: the feeders never seed it
    for (int k = 0; k < count; k++) {
        RandomTarget& t = targets[k];
        t.azimuth = (float)((Num_rand() % 361) / 2);
        t.rangeKm = (float)(Num_rand() % 196 + 5);
        snprintf(t.name, sizeof t.name, "ent%d", k);
        t.id = k;
        t.type = 1;
        t.length = (float)(Num_rand() % 38 + 3);
        t.width = t.length / (float)(Num_rand() % 4 + 2);
    }
}

// Writes every target that finds a record (a full area leaves the rest out
// of this batch) and moves it on for the next batch.
static void writeBatch(const ClientEnv& env, DBankHeader* bank, int n) {
    for (RandomTarget& t : s_randomFeed.targets) {
        EchoRecord* rec = DBank_findOrAppendEcho(bank, t.id);
        if (!rec) continue;
        rec->azimuth = t.azimuth;
        rec->elevation = 0.0f;
        rec->range = t.rangeKm * 1000.0f;
        rec->intensity = 1.0f;
        rec->id = t.id;
        rec->type = (int16_t)t.type;
        rec->length = t.length;
        rec->lifetime = kRandomLifetime;
        rec->width = t.width;
        DBank_setEchoName(rec, t.name);
        rec->coordKind = kCoordPolar;
        t.rangeKm = (float)(t.rangeKm + kRandomStepKm);
        t.azimuth = (float)(t.azimuth + kRandomStepRad);
        fprintf(env.out, "%d Outputing %s...\n", n, t.name);
    }
}

int ShmRandomFeed_run(const ClientEnv& env) {
    ShmRandomFeed_makeTargets(s_randomFeed.targets, kRandomTargetCount);
    ClientLog_open();
    DBankHeader* bank = DBank_openFromEnv();
    RControl_openDefault();
    if (!bank) return ClientEnv_fail(env, kClientNoBank);

    const int batches = ClientEnv_batchCount(env, kRandomBatches);
    int polls = 0;
    for (int n = 0; n < batches;) {
        if (DBank_loadWord(&bank->echoesReady) != 0) {
            if (!ClientEnv_mayWait(env, &polls)) break;
            env.pause();
            continue;
        }
        writeBatch(env, bank, n);
        fflush(env.out);   // progress shows batch by batch also through a pipe
        DBank_commitEchoes(bank, n);
        env.sleepMs(kRandomBatchPauseMs);
        n += 1;
    }
    fflush(env.out);
    ClientLog_close();
    return 0;
}
