// udp_echo_feed_main.cpp -- the program udp_echo_feed. An optional argument gives the
// destination port in place of 18000 (an engine started with TERUX_PORT).
#include "udp_echo_feed.h"

int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, true, &env,
                            "end after N passes of the three echoes and a frame (2500 by default, every 100 ms)")) return -1;
    return UdpEchoFeed_run(env);
}
