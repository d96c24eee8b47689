// udp.cpp -- the datagram receiver and its per-frame dispatch.
//
// Runtime_init opens the listener once; Runtime_update ends with
// Udp_dispatch, which takes at most one datagram so that a burst of
// datagrams is spread over frames instead of stalling one. The socket, the
// buffer and the pending length are in s_udp.

#include "udp.h"

#include "commands.h"
#include "dbank.h"
#include "log.h"
#include "plat_udp.h"
#include "rcontrol.h"
#include "records.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct UdpState {
    int      socket;                               // -1 while closed
    int      pending;                              // > 0: a datagram waits in buffer
    uint32_t senderAddr;                           // sender of the last datagram (recorded only)
    uint16_t senderPort;                           // its port
    alignas(8) unsigned char buffer[kUdpBufferSize];  // the datagram, zero after its end
};

static_assert(sizeof(CommandDatagram) == sizeof(RControlSlot), "a command datagram is one slot image");

static UdpState s_udp = {-1, 0, 0, 0, {}};

// Lengths that are taken and released without effect.
constexpr int kUdpIgnoredShort = 8;
constexpr int kUdpIgnoredLong  = 808;

uint16_t Udp_portFromEnv() {
    const char* text = getenv("TERUX_PORT");
    if (!text) return kUdpDefaultPort;
    char* end = nullptr;
    errno = 0;
    const long port = strtol(text, &end, 10);
    const bool whole = end != text && *end == '\0' && errno == 0;
    if (!whole || port < 1 || port > 65535) {
        Log_printf("TERUX_PORT \"%s\" is not a port number in 1..65535; using %d\n",
                   text, (int)kUdpDefaultPort);
        fprintf(stderr, "TERUX_PORT \"%.40s\" is not a port number in 1..65535; using %d\n",
                text, (int)kUdpDefaultPort);
        return kUdpDefaultPort;
    }
    return (uint16_t)port;
}

// Every failure closes what was opened, so a failed open leaves the engine
// without a socket and every later poll reports nothing.
int Udp_openListener(uint16_t port) {
    Udp_close();
    const int sock = Plat_udpCreate();
    if (sock < 0) {
        Log_printf("cannot create listen socket\n");
        return 0;
    }
    if (!Plat_udpBindLoopback(sock, port)) {
        Log_printf("cannot bind socket\n");
        Plat_udpClose(sock);
        return 0;
    }
    if (!Plat_udpSetNonBlocking(sock)) {
        Log_printf("ioctlsocket() call failed");
        Plat_udpClose(sock);
        return 0;
    }
    s_udp.socket = sock;
    s_udp.pending = 0;
    return 1;
}

bool Udp_localAddress(uint32_t* addr, uint16_t* port) {
    return Plat_udpLocalAddress(s_udp.socket, addr, port);
}

void Udp_close() {
    Plat_udpClose(s_udp.socket);
    s_udp.socket = -1;
    s_udp.pending = 0;
}

// A datagram too long for the buffer is consumed by the receive and
// reported as nothing: it is lost, as the sender's protocol has no such form.
int Udp_poll() {
    if (s_udp.pending > 0) return s_udp.pending;
    if (s_udp.socket < 0) {
        s_udp.pending = kPlatUdpNothing;
        return s_udp.pending;
    }
    memset(s_udp.buffer, 0, sizeof s_udp.buffer);
    const int n = Plat_udpReceive(s_udp.socket, s_udp.buffer, kUdpBufferSize - 1,
                                  &s_udp.senderAddr, &s_udp.senderPort);
    if (n == kPlatUdpTruncated) memset(s_udp.buffer, 0, sizeof s_udp.buffer);
    s_udp.pending = n;
    return s_udp.pending;
}

const void* Udp_datagram() { return s_udp.buffer; }

void Udp_release() { s_udp.pending = 0; }

void Udp_dispatch() {
    const int length = Udp_poll();
    if (length <= 0) {
        if (length == 0) Udp_release();
        return;
    }
    const void* d = Udp_datagram();
    switch (length) {
    case kCommandDatagramSize:   RControl_postDatagram(d); break;
    case kEchoDatagramSize:      DBank_receiveEcho(static_cast<const EchoDatagram*>(d)); break;
    case kXEchoDatagramSize:     DBank_receiveXEcho(static_cast<const XEchoDatagram*>(d)); break;
    case kUdpIgnoredShort:       break;
    case kEchoListDatagramSize:  DBank_receiveEchoList(static_cast<const EchoListDatagram*>(d)); break;
    case kXEchoListDatagramSize: DBank_receiveXEchoList(static_cast<const XEchoListDatagram*>(d)); break;
    case kUdpIgnoredLong:        break;
    case kFrameDatagramSize:     DBank_receiveFrame(static_cast<const FrameDatagram*>(d)); break;
    default:                     break;   // unknown length: dropped unread
    }
    Udp_release();
}
