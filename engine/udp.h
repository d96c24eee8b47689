// udp.h -- the engine's datagram input: one non-blocking socket on
// 127.0.0.1, at most one datagram taken per frame, its form told by its
// length alone and handed to the command ring or to the bank's handlers.
#pragma once
#include <cstdint>

constexpr int      kUdpBufferSize  = 8192;    // receive buffer; a datagram gets at most 8191
constexpr uint16_t kUdpDefaultPort = 18000;

// The port from TERUX_PORT: a number in 1..65535; anything else (or unset)
// gives 18000, with one log line when the variable was set.
uint16_t Udp_portFromEnv();

// 1 open, 0 failed (a log line says why; the engine then runs without UDP).
int   Udp_openListener(uint16_t port);
// The address and port the listener is bound to (host order); false when closed.
bool  Udp_localAddress(uint32_t* addr, uint16_t* port);
// Closes the socket and forgets a pending datagram.
void  Udp_close();
// The pending length: receives a datagram when none is pending. Negative
// when nothing waits, the socket is not open, or a datagram was too long.
int   Udp_poll();
// The receive buffer; the byte after a pending datagram is always 0.
const void* Udp_datagram();
// Marks the pending datagram consumed.
void  Udp_release();

// The last step of Runtime_update: takes at most one datagram, runs its
// handler when its length is one of the known forms, and releases it.
void  Udp_dispatch();
