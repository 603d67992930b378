/*
 * Wraps BSD datagram sockets so that IPv4 and IPv6 share one 16-byte address form and one socket.
 * A caller parses or resolves an address, creates and binds a socket, waits for it to become
 * readable, receives, and closes it. Nothing is kept between calls, so the handle and addresses
 * belong to the caller.
 */
#include "game/views/UdpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
// IPv4 bytes land in positions 12 to 15 behind the mapped prefix, and the port is turned to host
// order. Any other family leaves the output untouched.
void FromSockaddr(udp_address* out, const sockaddr* sa) {
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        std::memset(out->addr, 0, 10);
        out->addr[10] = out->addr[11] = 0xFF;
        std::memcpy(out->addr + 12, &in->sin_addr, 4);
        out->port = ntohs(in->sin_port);
    } else if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        std::memcpy(out->addr, &in6->sin6_addr, 16);
        out->port = ntohs(in6->sin6_port);
    }
}

bool IsMapped(const udp_address* a) {
    static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(a->addr, prefix, 12) == 0;
}
} // namespace

// BSD sockets need no start-up call.
int udp_startup() {
    return 0;
}

void udp_cleanup() {}

int udp_parse_address(udp_address* address, const char* text) {
    if (std::strchr(text, ':'))
        return inet_pton(AF_INET6, text, address->addr) == 1 ? 0 : -1;
    // Parsing into a local first means that bad IPv4 text leaves the address unchanged. The port
    // is not touched in either branch.
    in_addr v4;
    if (inet_pton(AF_INET, text, &v4) != 1)
        return -1;
    std::memset(address->addr, 0, 10);
    address->addr[10] = address->addr[11] = 0xFF;
    std::memcpy(address->addr + 12, &v4, 4);
    return 0;
}

int udp_resolve(udp_address* address, const char* host) {
    addrinfo hints{};
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0)
        return -1;
    int status = -1;
    for (addrinfo* r = result; r; r = r->ai_next) {
        if (r->ai_addrlen < 16 || !(r->ai_family == AF_INET || r->ai_family == AF_INET6))
            continue;
        // FromSockaddr overwrites the port with the lookup's, which carries none because no
        // service was asked for, so the caller's port is saved and restored.
        const uint16_t port = address->port;
        FromSockaddr(address, r->ai_addr);
        address->port = port;
        status = 0;
        break;
    }
    freeaddrinfo(result);
    return status == 0 ? 0 : udp_parse_address(address, host);
}

int udp_address_to_string(const udp_address* address, char* buffer, size_t size) {
    if (IsMapped(address))
        return inet_ntop(AF_INET, address->addr + 12, buffer, socklen_t(size)) ? 0 : -1;
    return inet_ntop(AF_INET6, address->addr, buffer, socklen_t(size)) ? 0 : -1;
}

bool udp_is_loopback(const udp_address* address) {
    if (IsMapped(address))
        return address->addr[12] == 127;
    static const uint8_t one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(address->addr, one, 16) == 0;
}

bool udp_is_any(const udp_address* address) {
    static const uint8_t zero[16] = {};
    // A mapped any-address still has its two 0xFF bytes, so it would fail the all-zero comparison
    // below.
    if (IsMapped(address))
        return std::memcmp(address->addr + 12, zero, 4) == 0;
    return std::memcmp(address->addr, zero, 16) == 0;
}

int64_t udp_create_socket(int sendBuffer, int receiveBuffer) {
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    const int off = 0;
    // With IPV6_V6ONLY off, IPv4 senders arrive as mapped addresses. If any option fails, the
    // descriptor is closed here so that it does not leak.
    if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int udp_bind(int64_t socket, const udp_address* address) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    // A null address binds to every interface on a port the system picks.
    if (address) {
        std::memcpy(&sa.sin6_addr, address->addr, 16);
        sa.sin6_port = htons(address->port);
    } else {
        sa.sin6_addr = in6addr_any;
    }
    return bind(int(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : -1;
}

int udp_bound_port(int64_t socket) {
    sockaddr_in6 sa{};
    socklen_t length = sizeof sa;
    if (getsockname(int(socket), reinterpret_cast<sockaddr*>(&sa), &length) != 0 ||
        sa.sin6_family != AF_INET6)
        return -1;
    return ntohs(sa.sin6_port);
}

void udp_close(int64_t* socket) {
    // Zero means no socket here, so a second close does nothing.
    if (*socket > 0)
        close(int(*socket));
    *socket = 0;
}

int udp_wait_readable(int64_t socket, int milliseconds) {
    // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET on a larger one would write
    // outside it.
    if (socket <= 0 || socket >= FD_SETSIZE)
        return -1;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(int(socket), &set);
    // 1500 milliseconds become 1 second and 500000 microseconds.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int r = select(int(socket) + 1, &set, nullptr, nullptr, &tv);
    return r > 0 ? 1 : r;
}

int64_t udp_receive_from(int64_t socket, udp_address* sender, void* buffer, size_t size) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    // A datagram longer than the buffer is cut and its rest lost, while a result of 0 is an empty
    // datagram and not an error.
    const ssize_t n = recvfrom(int(socket), buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n >= 0 && sender)
        FromSockaddr(sender, reinterpret_cast<const sockaddr*>(&from));
    return n;
}
