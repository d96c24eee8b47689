// udp_echo_feed.cpp -- three echoes turning 2.5 degrees per pass, in
// strict mode so that the engine updates each one by its id.
//
// The echoes are sent with a lifetime of 5 s: an echo that lived 0 s
// would be expired by the engine before the sweep reached it. The targets'
// current azimuths and the datagram buffers live in s_udpEcho.

#include "udp_echo_feed.h"

#include <cstring>

constexpr int   kEchoPasses = 2500;
constexpr int   kEchoLifetime = 5;                          // s
constexpr int   kEchoPassPauseMs = 100;
constexpr double kEchoTurnRad = 0.04363323129985824;        // 2.5 degrees per pass, added in double
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
constexpr int   kEchoTargetCount = 3;

struct UdpEchoTarget {
    int32_t id;        // target id
    int32_t type;      // EchoRecord.type
    float   azimuth;   // rad; turned by the program
    float   rangeKm;   // km
    float   length;    // m
    float   width;     // m
    char    name[32];  // label
};

static const UdpEchoTarget kEchoTargets[kEchoTargetCount] = {
    {1, 1, 30 * kDeg, 20, 20, 16, "ship"},
    {2, 2, 120 * kDeg, 30, 12, 8, "plane"},
    {3, 3, -80 * kDeg, 60, 3, 1.5f, "land"},
};

struct UdpEchoFeedState {
    UdpEchoTarget   targets[kEchoTargetCount];   // copied from the table at start
    CommandDatagram command;                     // the strict-mode command
    EchoDatagram    echo;                        // reused for every echo
    FrameDatagram   frame;                       // reused for every pass
};

static UdpEchoFeedState s_udpEcho;

static void sendEcho(const ClientEnv& env, UdpEchoTarget& t, int n) {
    EchoRecord& rec = s_udpEcho.echo.record;
    rec.id = t.id;
    rec.azimuth = t.azimuth;
    rec.elevation = 0.0f;
    rec.type = (int16_t)t.type;
    rec.range = t.rangeKm * 1000.0f;
    rec.intensity = 1.0f;
    rec.length = t.length;
    rec.width = t.width;
    rec.lifetime = kEchoLifetime;
    DBank_setEchoName(&rec, t.name);
    fprintf(env.out, "%d Outputing %s...\n", n, t.name);
    t.azimuth = (float)(t.azimuth + kEchoTurnRad);
    Udp_send(&s_udpEcho.echo, kEchoDatagramSize);
}

int UdpEchoFeed_run(const ClientEnv& env) {
    ClientLog_open();
    if (!Udp_openSender(kClientUdpHost, env.port)) return ClientEnv_fail(env, kClientNoPort);
    memcpy(s_udpEcho.targets, kEchoTargets, sizeof s_udpEcho.targets);
    memset(&s_udpEcho.command, 0, sizeof s_udpEcho.command);
    memset(&s_udpEcho.echo, 0, sizeof s_udpEcho.echo);
    memset(&s_udpEcho.frame, 0, sizeof s_udpEcho.frame);

    snprintf(s_udpEcho.command.name, sizeof s_udpEcho.command.name, "%s", "DBank_setStrictMode");
    Udp_send(&s_udpEcho.command, kCommandDatagramSize);

    const int passes = ClientEnv_batchCount(env, kEchoPasses);
    for (int n = 0; n < passes; n++) {
        for (UdpEchoTarget& t : s_udpEcho.targets) sendEcho(env, t, n);
        s_udpEcho.frame.stamp = n;
        Udp_send(&s_udpEcho.frame, kFrameDatagramSize);
        fflush(env.out);   // progress shows pass by pass also through a pipe
        env.sleepMs(kEchoPassPauseMs);
    }
    fflush(env.out);
    ClientLog_close();
    return 0;
}
