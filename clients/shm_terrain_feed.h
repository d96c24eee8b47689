// shm_terrain_feed.h -- 1000 generated terrain x-echoes written into the
// DBank once, then the watchdog kept clear for 119 seconds.
#pragma once
#include "client_helpers.h"

// 0 at the end; -1 without a bank.
int ShmTerrainFeed_run(const ClientEnv& env);
