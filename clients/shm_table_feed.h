// shm_table_feed.h -- the seven targets of a fixed table written into the
// DBank once a second until the engine's simulated time reaches 600 s.
#pragma once
#include "client_helpers.h"

// 0 at the end; -1 without a bank.
int ShmTableFeed_run(const ClientEnv& env);
