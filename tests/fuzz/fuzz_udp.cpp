// fuzz_udp.cpp -- the engine's datagram input on any bytes of any length:
// the socket calls are replaced by this file so that the input is "the
// datagram received", and Udp_dispatch files it exactly as in the engine
// (command slot, echo, x-echo, lists, frames, ignored and unknown lengths)
// into a private bank and ring.
#include "dbank.h"
#include "fuzz_common.h"
#include "plat_udp.h"
#include "udp.h"

#include <cstring>

struct FuzzUdpState {
    const uint8_t* data;   // the datagram the next receive hands out
    size_t size;           // its length
    bool waiting;          // a receive has not taken it yet
};

static FuzzUdpState s_fuzzUdp;

int Plat_udpCreate() { return 3; }
bool Plat_udpBindLoopback(int, uint16_t) { return true; }
bool Plat_udpSetNonBlocking(int) { return true; }
void Plat_udpClose(int) {}
int Plat_udpReceive(int, void* buf, int capacity, uint32_t* fromAddr, uint16_t* fromPort) {
    if (!s_fuzzUdp.waiting) return kPlatUdpNothing;
    s_fuzzUdp.waiting = false;
    if (s_fuzzUdp.size > (size_t)capacity) return kPlatUdpTruncated;
    memcpy(buf, s_fuzzUdp.data, s_fuzzUdp.size);
    if (fromAddr) *fromAddr = kPlatUdpLoopback;
    if (fromPort) *fromPort = 40000;
    return (int)s_fuzzUdp.size;
}
int Plat_udpSendTo(int, const void*, int length, uint32_t, uint16_t) { return length; }
bool Plat_udpLocalAddress(int, uint32_t* addr, uint16_t* port) {
    if (addr) *addr = kPlatUdpLoopback;
    if (port) *port = 18000;
    return true;
}
bool Plat_udpResolve(const char*, uint32_t* addr) {
    if (addr) *addr = kPlatUdpLoopback;
    return true;
}
int Plat_udpOpenSender() { return 4; }
int Plat_udpSendLocal(int, const void*, int length, uint16_t) { return length; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (DBank_init(), Udp_openListener(18000), true);
    (void)once;
    FuzzCommon_setView(1);
    s_fuzzUdp = FuzzUdpState{data, size, true};
    Udp_dispatch();
    return 0;
}
