// udp_list_feed.h -- 1000 generated echoes sent once to the engine's UDP
// port as ten lists of 100, after switching the engine to strict mode.
#pragma once
#include "client_helpers.h"

// 0 at the end; -1 when the sender cannot be opened.
int UdpListFeed_run(const ClientEnv& env);
