/*
 * Receives head poses as UDP datagrams and keeps the latest valid one. Open binds the socket and
 * remembers its address, Poll drains waiting datagrams into m_pose, and Close releases the socket.
 * Each successful udp_startup is paired with one udp_cleanup, on Open's failure paths or in Close.
 */
#include "game/views/HeadtrackingReceiver.h"

#include "core/Log.h"

#include <cmath>
#include <cstring>

namespace {
// Six doubles stored little-endian, whatever the host's byte order.
double ReadLittleEndianDouble(const uint8_t* p) {
    uint64_t bits = 0;
    // Starts at the last byte, the most significant: a final 3F after F0 and six zero bytes gives
    // 0x3FF0000000000000, which is 1.0.
    for (int i = 7; i >= 0; i--)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
} // namespace

bool HeadtrackingReceiver::Open(const std::string& host, int port) {
    Close();
    if (udp_startup() != 0) {
        Log::Error("Headtracking: Error initializing socket library\n");
        return false;
    }
    udp_address address;
    address.port = uint16_t(port);
    if (!host.empty()) {
        if (udp_resolve(&address, host.c_str()) != 0) {
            Log::Error("Headtracking: Error setting hostname to {}\n", host);
            udp_cleanup();
            return false;
        }
    } else if (udp_parse_address(&address, "127.0.0.1") != 0) {
        Log::Error("Headtracking: error setting default address\n");
        udp_cleanup();
        return false;
    }
    char text[64] = {};
    udp_address_to_string(&address, text, sizeof text);
    // The range is checked on the int, since the cast above has already wrapped: 70000 became
    // 4464.
    if (port < 0 || port > 65535 || udp_is_any(&address)) {
        // Listening on every interface would take poses from the network.
        Log::Error("Headtracking: Error binding to UDP socket {}:{}\n", text, port);
        udp_cleanup();
        return false;
    }
    if (!udp_is_loopback(&address))
        Log::Warning("Headtracking: {} is not a loopback address; poses may come over the network\n", text);
    Log::Info("Listening for headtracking packets on {}:{}\n", text, port);
    m_socket = udp_create_socket(1024, 1024);
    if (m_socket < 0) {
        m_socket = 0;
        Log::Error("Headtracking: Error creating UDP socket\n");
        udp_cleanup();
        return false;
    }
    if (udp_bind(m_socket, &address) != 0) {
        Log::Error("Headtracking: Error binding to UDP socket {}:{}\n", text, port);
        udp_close(&m_socket);
        udp_cleanup();
        return false;
    }
    if (port == 0)
        Log::Info("Headtracking: the system picked port {}\n", udp_bound_port(m_socket));
    m_peer = address;
    m_open = true;
    return true;
}

void HeadtrackingReceiver::Poll() {
    if (!m_open)
        return;
    // Room for more than one pose, so that a longer datagram shows its length.
    uint8_t buffer[64];
    // A timeout of 0 never waits, and the limit bounds the work per call; rejected datagrams count
    // towards it too.
    for (int i = 0; i < kMaxDatagramsPerPoll && udp_wait_readable(m_socket, 0) == 1; i++) {
        udp_address sender;
        const int64_t n = udp_receive_from(m_socket, &sender, buffer, sizeof buffer);
        // A pose is exactly six doubles of 8 bytes. The sender's address must equal the bound one;
        // its port is not compared.
        if (n != 48 || std::memcmp(sender.addr, m_peer.addr, 16) != 0)
            continue;
        double pose[6];
        bool finite = true;
        for (int k = 0; k < 6; k++) {
            pose[k] = ReadLittleEndianDouble(buffer + 8 * k);
            finite = finite && std::isfinite(pose[k]);
        }
        // One infinite or NaN value drops the whole pose, so m_pose keeps the previous one.
        if (finite)
            std::memcpy(m_pose, pose, sizeof pose);
    }
}

void HeadtrackingReceiver::Close() {
    // Makes a second Close, or one before Open, do nothing.
    if (!m_open)
        return;
    udp_close(&m_socket);
    udp_cleanup();
    m_open = false;
}
