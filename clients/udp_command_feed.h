// udp_command_feed.h -- a short script of six commands sent to the
// engine's UDP port: a scale, a rotation speed, three radar modes ten
// seconds apart, and a stop of the rotation.
#pragma once
#include "client_helpers.h"

// 0 at the end; -1 when the sender cannot be opened.
int UdpCommandFeed_run(const ClientEnv& env);
