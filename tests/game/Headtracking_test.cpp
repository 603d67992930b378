/*
 * Drives a HeadtrackingReceiver over real loopback UDP sockets and checks which datagrams change
 * its pose. The fixture opens the receiver on a port the system picks and reads the number back
 * from the captured log; its tests then send bytes to that port and call Poll before they look at
 * the pose. The log must be listening before Open, since the tests learn the port from a logged
 * line. The tests outside the fixture open receivers themselves, to check refused addresses and
 * ports.
 */
#include "game/views/HeadtrackingReceiver.h"

#include "core/Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sends datagrams from a chosen IPv4 loopback address to 127.0.0.1:port.
class Sender {
public:
    // The source port stays 0, so the system picks one; only the address is chosen, which lets a
    // test send as a stranger.
    explicit Sender(const char* from = "127.0.0.1") {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, from, &sa.sin_addr);
        bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    ~Sender() { close(m_fd); }
    void Send(int port, const std::vector<uint8_t>& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd;
};

// Writes six doubles of 8 bytes each, lowest byte first whatever the host's order, so yaw starts
// at byte 24, pitch at 32 and roll at 40. A length of 47 drops the top byte of roll; 49 leaves a
// zero byte at the end.
std::vector<uint8_t> Pose(double yaw, double pitch, double roll, size_t length = 48) {
    const double values[6] = {1, 2, 3, yaw, pitch, roll};
    std::vector<uint8_t> out(length, 0);
    for (int k = 0; k < 6; k++) {
        uint64_t bits;
        std::memcpy(&bits, &values[k], 8);
        for (int b = 0; b < 8 && size_t(8 * k + b) < length; b++)
            out[size_t(8 * k + b)] = uint8_t(bits >> (8 * b));
    }
    return out;
}

struct LogCapture {
    LogCapture() {
        // The listener holds this object's address, so the destructor has to disconnect it. Each
        // message is copied into a string, as the view need not outlive the call.
        connection = Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity, std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() { connection.disconnect(); }
    bool Has(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The port a receiver opened on port 0 got, as the log names it; 0 when
    // it names none.
    int PickedPort() const {
        static const std::string picked = "Headtracking: the system picked port ";
        // The first matching line wins, and stoi stops at the first character after the digits.
        for (const std::string& l : lines)
            if (const size_t at = l.find(picked); at != std::string::npos)
                return std::stoi(l.substr(at + picked.size()));
        return 0;
    }
    std::vector<std::string> lines;
    sigc::connection connection;
};

class Headtracking : public testing::Test {
protected:
    // On a port the system picks: one that no other program can hold.
    void SetUp() override {
        ASSERT_TRUE(receiver.Open("", 0));
        ASSERT_TRUE(log.Has("Listening for headtracking packets on 127.0.0.1:0"));
        port = log.PickedPort();
        ASSERT_GT(port, 0);
    }
    double Yaw() const { return receiver.GetPose()[3]; }
    double Pitch() const { return receiver.GetPose()[4]; }

    // Declared before the receiver, so it is built first and destroyed last.
    LogCapture log;
    HeadtrackingReceiver receiver;
    int port = 0;
};

TEST_F(Headtracking, TakesAPoseFromTheConfiguredPeer) {
    Sender sender;
    sender.Send(port, Pose(10, 20, 0));
    receiver.Poll();
    EXPECT_EQ(Yaw(), 10);
    EXPECT_EQ(Pitch(), 20);
}

// Wrong lengths, non-finite values and other senders leave the pose alone.
TEST_F(Headtracking, IgnoresMalformedDatagramsAndStrangers) {
    Sender sender;
    // A known good pose comes first; the bad ones carry other angles, so taking any of them would
    // show.
    sender.Send(port, Pose(10, 20, 0));
    receiver.Poll();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* from;
    };
    // The lengths miss 48 by one byte either way. The NaN roll comes with a finite yaw and pitch,
    // which must be dropped along with it.
    const Case cases[] = {
        {"47 bytes", Pose(30, 40, 0, 47), "127.0.0.1"},       {"49 bytes", Pose(30, 40, 0, 49), "127.0.0.1"},
        {"infinite yaw", Pose(INFINITY, 40, 0), "127.0.0.1"}, {"NaN roll", Pose(30, 40, NAN), "127.0.0.1"},
        {"another sender", Pose(30, 40, 0), "127.0.0.2"},
    };
    for (const Case& c : cases) {
        Sender s(c.from);
        s.Send(port, c.bytes);
        receiver.Poll();
        EXPECT_EQ(Yaw(), 10) << c.what;
        EXPECT_EQ(Pitch(), 20) << c.what;
    }
}

// A flood is read at most 16 datagrams a frame; the newest complete pose of
// those wins and the frame goes on.
TEST_F(Headtracking, AFloodIsReadInBoundedSlices) {
    Sender sender;
    // Pitch is always minus yaw, so a pose mixed from two datagrams would be caught.
    for (int i = 1; i <= 10000; i++)
        sender.Send(port, Pose(i, -i, 0));
    receiver.Poll();
    // The socket's small buffer keeps only a few; whichever came last of the
    // first slice is taken.
    const double first = Yaw();
    EXPECT_GE(first, 1);
    EXPECT_EQ(Pitch(), -first);
    // At 16 datagrams a poll this makes 10000 / 16 + 1 = 626 polls, enough to empty the queue even
    // if nothing was dropped.
    for (int frame = 0; frame < 10000 / HeadtrackingReceiver::kMaxDatagramsPerPoll + 1; frame++)
        receiver.Poll();
    sender.Send(port, Pose(5, 6, 0));
    receiver.Poll();
    EXPECT_EQ(Yaw(), 5);
}

TEST(HeadtrackingOpen, APortInUseIsLoggedAndLeavesTrackingOff) {
    LogCapture log;
    HeadtrackingReceiver first, second;
    ASSERT_TRUE(first.Open("127.0.0.1", 0));
    const int port = log.PickedPort();
    ASSERT_GT(port, 0);
    EXPECT_FALSE(second.Open("127.0.0.1", port));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(log.Has("Headtracking: Error binding to UDP socket 127.0.0.1:" + std::to_string(port)));
    // Polling a receiver that failed to open must do no harm and leave the yaw at 0.
    second.Poll();
    EXPECT_EQ(second.GetPose()[3], 0);
}

TEST(HeadtrackingOpen, RefusesTheAnyAddressBadHostsAndPortsOutOfRange) {
    LogCapture log;
    HeadtrackingReceiver r;
    EXPECT_FALSE(r.Open("0.0.0.0", 0));
    EXPECT_FALSE(r.Open("::", 0));
    EXPECT_FALSE(r.Open("no.such.host.invalid", 0));
    EXPECT_TRUE(log.Has("Headtracking: Error setting hostname to no.such.host.invalid"));
    // One below and one above the valid range; cut to 16 bits, 65536 would turn into port 0.
    for (const int port : {-1, 65536})
        EXPECT_FALSE(r.Open("127.0.0.1", port)) << port;
    EXPECT_TRUE(r.Open("::1", 0));
}

} // namespace
