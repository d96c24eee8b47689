// udp_command_feed.cpp -- the command script, one CommandDatagram per step.
//
// One buffer serves every step: each step writes its name with the
// terminating zero and its own fields only, so later steps still carry
// the reals of the first and the tail of a longer earlier name. The buffer
// lives in s_udpCommand.

#include "udp_command_feed.h"

#include <cstring>

constexpr int kCommandStartPauseMs = 5000;

struct CommandStep {
    const char* name;      // command name
    bool        reals;     // true: f0 and f1 are written, else i0
    int32_t     i0;        // first integer argument
    float       f0, f1;    // first and second real arguments
    int         pauseMs;   // sleep after the send
};

static const CommandStep kCommandSteps[] = {
    {"Radar_setScale", true, 0, 300.0f, 200.0f, 500},
    {"Runtime_setRotationSpeed", false, 10, 0, 0, 10000},
    {"Runtime_setRadarMode", false, 3, 0, 0, 10000},
    {"Runtime_setRadarMode", false, 4, 0, 0, 10000},
    {"Runtime_setRadarMode", false, 2, 0, 0, 500},
    {"Runtime_setRotationSpeed", false, 0, 0, 0, 2000},
};

struct UdpCommandFeedState {
    CommandDatagram command;   // reused by every step
};

static UdpCommandFeedState s_udpCommand;

static void sendStep(const CommandStep& step) {
    CommandDatagram& d = s_udpCommand.command;
    snprintf(d.name, sizeof d.name, "%s", step.name);
    if (step.reals) {
        d.f0 = step.f0;
        d.f1 = step.f1;
    } else {
        d.i0 = step.i0;
    }
    Udp_send(&d, kCommandDatagramSize);
}

int UdpCommandFeed_run(const ClientEnv& env) {
    ClientLog_open();
    if (!Udp_openSender(kClientUdpHost, env.port)) return ClientEnv_fail(env, kClientNoPort);
    memset(&s_udpCommand.command, 0, sizeof s_udpCommand.command);

    env.sleepMs(kCommandStartPauseMs);
    const int steps = ClientEnv_batchCount(env, (int)(sizeof kCommandSteps / sizeof kCommandSteps[0]));
    for (int i = 0; i < steps; i++) {
        sendStep(kCommandSteps[i]);
        env.sleepMs(kCommandSteps[i].pauseMs);
    }
    ClientLog_close();
    return 0;
}
