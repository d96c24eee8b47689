// shm_random_feed_main.cpp -- the program shm_random_feed.
#include "shm_random_feed.h"

int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env)) return -1;
    return ShmRandomFeed_run(env);
}
