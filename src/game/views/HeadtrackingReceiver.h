#pragma once

#include "game/views/UdpSocket.h"

#include <string>

// Receives head-tracking poses: datagrams of exactly 48 bytes, six
// little-endian doubles (3: yaw, 4: pitch, 5: roll, in degrees), on a UDP
// socket bound to one address (never the any-address) and accepted only from
// that address. Poll takes the newest complete pose of the frame without
// blocking. Owned by the ship view controller; main thread only.
class HeadtrackingReceiver {
public:
    // At most this many datagrams are read per Poll.
    static constexpr int kMaxDatagramsPerPoll = 16;

    HeadtrackingReceiver() = default;
    ~HeadtrackingReceiver() { Close(); }
    HeadtrackingReceiver(const HeadtrackingReceiver&) = delete;
    HeadtrackingReceiver& operator=(const HeadtrackingReceiver&) = delete;

    // Binds to host ("" for 127.0.0.1) and port, or for port 0 to a free
    // port that the system picks and the log names; errors are logged and
    // answer false, leaving the receiver closed.
    bool Open(const std::string& host, int port);
    void Poll();
    void Close();

    bool IsOpen() const { return m_open; }
    const double* GetPose() const { return m_pose; }

private:
    double m_pose[6] = {};
    int64_t m_socket = 0;
    udp_address m_peer;
    bool m_open = false;
};
