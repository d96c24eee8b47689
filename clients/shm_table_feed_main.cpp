// shm_table_feed_main.cpp -- the program shm_table_feed.
#include "shm_table_feed.h"

int main() { return ShmTableFeed_run(ClientEnv_default()); }
