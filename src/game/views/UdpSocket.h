#pragma once

#include <cstddef>
#include <cstdint>

// A few plain functions over BSD datagram sockets for the head tracker: IPv6
// addresses (IPv4 held as ::ffff:a.b.c.d), one dual-stack UDP socket, binding,
// zero-timeout polling and receiving. Each answers 0 for success and -1 for
// failure unless noted. Any thread, one socket per caller.
struct udp_address {
    uint8_t addr[16] = {};
    uint16_t port = 0; // host order
};

int udp_startup();
void udp_cleanup();
// A text with ':' as an IPv6 literal, else an IPv4 literal (mapped).
int udp_parse_address(udp_address* address, const char* text);
// Resolves a host name (or literal); the first IPv4 or IPv6 result.
int udp_resolve(udp_address* address, const char* host);
// Dotted IPv4 for a mapped address, IPv6 text otherwise.
int udp_address_to_string(const udp_address* address, char* buffer, size_t size);
// Whether the address is a loopback address (127/8 or ::1).
bool udp_is_loopback(const udp_address* address);
// Whether the address is the any-address (0.0.0.0 or ::).
bool udp_is_any(const udp_address* address);
// An IPv6 datagram socket with IPV6_V6ONLY off and the buffer sizes; the
// handle or -1.
int64_t udp_create_socket(int sendBuffer, int receiveBuffer);
// Binds to the address and port (0: a free one the system picks).
int udp_bind(int64_t socket, const udp_address* address);
// The port the socket is bound to, in host order, or -1.
int udp_bound_port(int64_t socket);
// Closes a positive handle and sets it to 0.
void udp_close(int64_t* socket);
// 1 readable, 0 not, -1 error, after waiting up to the milliseconds.
int udp_wait_readable(int64_t socket, int milliseconds);
// Bytes received (or -1); fills the sender when asked.
int64_t udp_receive_from(int64_t socket, udp_address* sender, void* buffer, size_t size);
