// shm_random_feed.h -- 1000 generated echoes fed into the DBank, one batch
// whenever the engine has taken the last one; also the target generator
// that udp_list_feed shares.
#pragma once
#include <cstdint>

#include "client_helpers.h"

constexpr int kRandomTargetCount = 1000;

// One generated target, owned by the feeder.
struct RandomTarget {
    int32_t id;         // 0 .. 999, the target's index
    int32_t type;       // 1
    float   azimuth;    // rad
    float   rangeKm;    // km
    float   length;     // m
    float   width;      // m
    char    name[32];   // "ent%d" with the index
};

// Fills targets 0 .. count-1 from the generator's unseeded start, so every
// run and every program gets the same targets. Per target, in this order:
// azimuth (r mod 361) / 2 whole radians, range (r mod 196) + 5 km, length
// (r mod 38) + 3 m, width length / ((r mod 4) + 2).
void ShmRandomFeed_makeTargets(RandomTarget* targets, int count);

// The scene: 2500 batches (or env.batchLimit), each moving every target
// 10 m outward and 0.1 degree around. 0 at the end; -1 without a bank.
int ShmRandomFeed_run(const ClientEnv& env);
