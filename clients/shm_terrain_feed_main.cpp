// shm_terrain_feed_main.cpp -- the program shm_terrain_feed.
#include "shm_terrain_feed.h"

// Starts the terrain feeder with the parsed settings; the limit counts watchdog clears after the
// commit, not echoes written.
int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env,
                            "keep the watchdog clear for N seconds after the one batch (119 by default)")) return -1;
    return ShmTerrainFeed_run(env);
}
