// shm_table_feed_main.cpp -- the program shm_table_feed.
#include "shm_table_feed.h"

// Runs the table feeder with the parsed settings; a batch limit can only shorten the feed, which
// still stops at 600 s simulated.
int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env,
                            "end after N batches of the seven targets (one a second; by default\n"
                            "                until the engine's simulated time reaches 600 s)"))
        return -1;
    return ShmTableFeed_run(env);
}
