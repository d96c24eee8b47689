// udp_echo_feed.h -- three turning echoes sent to the engine's UDP port as
// single echo datagrams with a frame stamp after each pass, every 100 ms.
#pragma once
#include "client_helpers.h"

// 2500 passes (or env.batchLimit). 0 at the end; -1 when the sender cannot
// be opened.
int UdpEchoFeed_run(const ClientEnv& env);
