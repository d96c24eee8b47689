// udp_command_feed_main.cpp -- the program udp_command_feed. An optional argument gives the
// destination port in place of 18000 (an engine started with TERUX_PORT).
#include "udp_command_feed.h"

int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, true, &env,
                            "send only the first N of the six commands of the script")) return -1;
    return UdpCommandFeed_run(env);
}
