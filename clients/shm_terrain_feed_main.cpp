// shm_terrain_feed_main.cpp -- the program shm_terrain_feed.
#include "shm_terrain_feed.h"

int main() { return ShmTerrainFeed_run(ClientEnv_default()); }
