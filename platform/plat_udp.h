// plat_udp.h -- IPv4 datagram sockets: the engine's listener and the
// clients' senders.
//
// Only the system calls live here (BSD sockets in posix_udp.cpp); the rules
// (which port, what is logged, which lengths are accepted) stay in the
// engine's udp module and in the client helpers. Addresses and ports are in
// host byte order on this interface.
#pragma once
#include <cstdint>

constexpr uint32_t kPlatUdpLoopback = 0x7F000001u;   // 127.0.0.1

// Results of Plat_udpReceive besides a byte count.
constexpr int kPlatUdpNothing   = -1;   // nothing waits, or the receive failed
constexpr int kPlatUdpTruncated = -2;   // a datagram longer than the buffer was dropped

// An IPv4 UDP socket; -1 when it cannot be created.
int  Plat_udpCreate();
// Binds to 127.0.0.1 and `port` (0: a port the system chooses).
bool Plat_udpBindLoopback(int sock, uint16_t port);
bool Plat_udpSetNonBlocking(int sock);
void Plat_udpClose(int sock);

// Takes one datagram without waiting into buf (at most capacity bytes).
// Returns its length, kPlatUdpNothing, or kPlatUdpTruncated when it did not
// fit (it is consumed and lost). The sender's address and port are stored
// when the pointers are not null.
int  Plat_udpReceive(int sock, void* buf, int capacity, uint32_t* fromAddr, uint16_t* fromPort);

// One datagram to addr:port; returns the bytes sent or -1.
int  Plat_udpSendTo(int sock, const void* data, int length, uint32_t addr, uint16_t port);

// The address and port a socket is bound to; false when it is not bound.
bool Plat_udpLocalAddress(int sock, uint32_t* addr, uint16_t* port);

// A host name or a dotted IPv4 text to an IPv4 address; false when neither
// gives one.
bool Plat_udpResolve(const char* host, uint32_t* addr);

// ---- Sender convenience for the clients
// A socket bound to 127.0.0.1 on a system-chosen port; -1 on failure.
int  Plat_udpOpenSender();
// One datagram to 127.0.0.1:port; returns the bytes sent or -1.
int  Plat_udpSendLocal(int sock, const void* data, int length, uint16_t port);
