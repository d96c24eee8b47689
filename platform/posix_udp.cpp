// posix_udp.cpp -- the datagram sockets over BSD sockets.
#include "plat_udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Creates, binds, reads and writes IPv4 datagram sockets, which callers hold as plain descriptors;
// no state is kept here between calls. Addresses and ports are passed in host byte order: this
// helper swaps them for the kernel, and the receive, local address and resolve functions swap them
// back. A sender is a socket bound to loopback before its first send.
static sockaddr_in ipv4Address(uint32_t addr, uint16_t port) {
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(addr);
    sa.sin_port = htons(port);
    return sa;
}

int Plat_udpCreate() {
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return sock >= 0 ? sock : -1;
}

bool Plat_udpBindLoopback(int sock, uint16_t port) {
    if (sock < 0) return false;
    const sockaddr_in sa = ipv4Address(kPlatUdpLoopback, port);
    return bind(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool Plat_udpSetNonBlocking(int sock) {
    if (sock < 0) return false;
    const int flags = fcntl(sock, F_GETFL, 0);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and kept.
    return flags >= 0 && fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0;
}

void Plat_udpClose(int sock) {
    if (sock >= 0) close(sock);
}

// MSG_TRUNC makes the kernel report the datagram's real length, so one
// that did not fit is told apart from one that filled the buffer exactly.
int Plat_udpReceive(int sock, void* buf, int capacity, uint32_t* fromAddr, uint16_t* fromPort) {
    if (sock < 0 || !buf || capacity < 0) return kPlatUdpNothing;
    sockaddr_in from;
    socklen_t fromLen = sizeof from;
    memset(&from, 0, sizeof from);
    ssize_t n;
    do {
        // MSG_DONTWAIT applies to this call alone, so even a blocking socket returns at once; an
        // empty queue and a real error both end as kPlatUdpNothing.
        n = recvfrom(sock, buf, (size_t)capacity, MSG_DONTWAIT | MSG_TRUNC,
                     reinterpret_cast<sockaddr*>(&from), &fromLen);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return kPlatUdpNothing;
    if (fromAddr) *fromAddr = ntohl(from.sin_addr.s_addr);
    if (fromPort) *fromPort = ntohs(from.sin_port);
    // With capacity 100 and a 150-byte datagram, n is 150: the buffer holds the first 100 bytes
    // and the rest is gone. The sender's address has already been filled in.
    if (n > capacity) return kPlatUdpTruncated;
    return (int)n;
}

int Plat_udpSendTo(int sock, const void* data, int length, uint32_t addr, uint16_t port) {
    if (sock < 0 || !data || length < 0) return -1;
    const sockaddr_in sa = ipv4Address(addr, port);
    ssize_t n;
    do {
        n = sendto(sock, data, (size_t)length, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : (int)n;
}

// After a bind to port 0, this gives the port the kernel picked.
bool Plat_udpLocalAddress(int sock, uint32_t* addr, uint16_t* port) {
    if (sock < 0) return false;
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    memset(&sa, 0, sizeof sa);
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
        return false;
    if (addr) *addr = ntohl(sa.sin_addr.s_addr);
    if (port) *port = ntohs(sa.sin_port);
    return true;
}

bool Plat_udpResolve(const char* host, uint32_t* addr) {
    if (!host || !addr) return false;
    in_addr dotted;
    if (inet_pton(AF_INET, host, &dotted) == 1) {
        *addr = ntohl(dotted.s_addr);
        return true;
    }
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        // The first IPv4 result wins; without one, *addr stays untouched.
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        *addr = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        ok = true;
        break;
    }
    freeaddrinfo(found);
    return ok;
}

int Plat_udpOpenSender() {
    const int sock = Plat_udpCreate();
    if (sock < 0) return -1;
    // Port 0 lets the kernel choose a free port.
    if (!Plat_udpBindLoopback(sock, 0)) {
        Plat_udpClose(sock);
        return -1;
    }
    return sock;
}

int Plat_udpSendLocal(int sock, const void* data, int length, uint16_t port) {
    return Plat_udpSendTo(sock, data, length, kPlatUdpLoopback, port);
}
