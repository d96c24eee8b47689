// shm_random_feed_main.cpp -- the program shm_random_feed.
#include "shm_random_feed.h"

// Passes the parsed settings to the feeder and exits with its result; refused arguments return -1
// before targets are generated.
int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env,
                            "end after N batches of the 1000 echoes (2500 by default, one at most every 100 ms)")) return -1;
    return ShmRandomFeed_run(env);
}
