// udp_list_feed.cpp -- the random feeder's 1000 targets as EchoListDatagrams.
//
// One datagram buffer per form, zeroed at the start of a run and reused
// for every send: what a step does not write keeps its earlier value. The
// buffers and the targets live in s_udpList.

#include "udp_list_feed.h"

#include <cstring>

#include "shm_random_feed.h"

constexpr int kListLifetime = 20;        // s
constexpr int kListEndPauseMs = 10000;

struct UdpListFeedState {
    RandomTarget     targets[kRandomTargetCount];   // the random feeder's targets
    CommandDatagram  command;                       // the strict-mode command
    EchoListDatagram list;                          // up to 100 records per send
};

static UdpListFeedState s_udpList;

static void sendStrictMode() {
    snprintf(s_udpList.command.name, sizeof s_udpList.command.name, "%s", "DBank_setStrictMode");
    Udp_send(&s_udpList.command, kCommandDatagramSize);
}

static void fillRecord(EchoRecord* rec, const RandomTarget& t) {
    rec->id = t.id;
    rec->azimuth = t.azimuth;
    rec->elevation = 0.0f;
    rec->type = (int16_t)t.type;
    rec->lifetime = kListLifetime;
    rec->range = t.rangeKm * 1000.0f;
    rec->intensity = 1.0f;
    rec->length = t.length;
    rec->width = t.width;
    DBank_setEchoName(rec, t.name);
}

int UdpListFeed_run(const ClientEnv& env) {
    ClientLog_open();
    ShmRandomFeed_makeTargets(s_udpList.targets, kRandomTargetCount);
    if (!Udp_openSender(kClientUdpHost, env.port)) return ClientEnv_fail(env, kClientNoPort);
    memset(&s_udpList.command, 0, sizeof s_udpList.command);
    memset(&s_udpList.list, 0, sizeof s_udpList.list);

    sendStrictMode();
    const int lists = ClientEnv_batchCount(env, kRandomTargetCount / kUdpListCapacity);
    int j = 0, sent = 0;
    for (const RandomTarget& t : s_udpList.targets) {
        if (sent >= lists) break;
        fillRecord(&s_udpList.list.records[j], t);
        s_udpList.list.count = j + 1;
        fprintf(env.out, "%d Outputing %s...\n", 0, t.name);
        j += 1;
        if (j == kUdpListCapacity) {
            Udp_send(&s_udpList.list, kEchoListDatagramSize);
            sent += 1;
            j = 0;
        }
    }
    if (j != 0) Udp_send(&s_udpList.list, kEchoListDatagramSize);
    fflush(env.out);

    env.sleepMs(kListEndPauseMs);
    ClientLog_close();
    return 0;
}
