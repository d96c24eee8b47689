// shm_random_feed_main.cpp -- the program shm_random_feed.
#include "shm_random_feed.h"

int main() { return ShmRandomFeed_run(ClientEnv_default()); }
