// The network port against servers that behave the way real ones do on a
// real network: a reply cut into single bytes or joined to stale ones, FF
// bytes doubled and the pair cut between two segments, a server that
// refuses COM-PORT-OPTION or answers no negotiation at all, one that
// closes the connection.  Each server is a few lines of script on a real
// loopback socket; the exchanges run through the engine as the program's.
#include "modbus/modbus_api.h"
#include "platform/net_port.h"
#include "platform/orn_status.h"
#include "platform/serial.h"
#include "platform/serial_backend.h"
#include "tests/support/test_support.h"

#include <atomic>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What one connection is given: its socket.
using Script = std::function<void(int fd)>;

// A server on a loopback port that runs the script on each connection it
// takes, one after another.
class ScriptedServer {
public:
    explicit ScriptedServer(Script script) : script_(std::move(script))
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(listener_, (sockaddr *)&a, sizeof a);
        listen(listener_, 4);
        getsockname(listener_, (sockaddr *)&a, &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{listener_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                int fd = accept(listener_, nullptr, nullptr);
                if (fd < 0)
                    continue;
                ++connections_;
                script_(fd);
                close(fd);
            }
        });
    }
    ~ScriptedServer()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::string address(bool rfc2217) const
    {
        return std::string(rfc2217 ? "rfc2217://" : "tcp://") + "127.0.0.1:" + std::to_string(port_);
    }
    int connections() const { return connections_; }

private:
    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// What the server reads from the client: every byte as it came, and the
// data with Telnet's commands taken out (when telnet) and FF FF made one.
struct Received {
    std::vector<uint8_t> raw, data;
};

// Reads until `count` data bytes have come, or the seconds are over.
bool read_data(int fd, bool telnet, size_t count, Received &r, double seconds = 3)
{
    double until = Now_S() + seconds;
    size_t i = r.raw.size();
    while (r.data.size() < count && Now_S() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        uint8_t b[256];
        ssize_t n = recv(fd, b, sizeof b, 0);
        if (n <= 0)
            return false;
        r.raw.insert(r.raw.end(), b, b + n);
        // Parse from where the last call stopped, whole commands only.
        while (i < r.raw.size()) {
            uint8_t c = r.raw[i];
            if (!telnet || c != 0xFF) {
                r.data.push_back(c);
                ++i;
                continue;
            }
            if (i + 1 >= r.raw.size())
                break;
            uint8_t verb = r.raw[i + 1];
            if (verb == 0xFF) {
                r.data.push_back(0xFF);
                i += 2;
            } else if (verb == 250) {   // SB ... IAC SE
                size_t j = i + 2;
                while (j + 1 < r.raw.size() && !(r.raw[j] == 0xFF && r.raw[j + 1] == 240))
                    j += r.raw[j] == 0xFF ? 2 : 1;
                if (j + 1 >= r.raw.size())
                    break;
                i = j + 2;
            } else if (verb >= 251) {   // WILL, WONT, DO, DONT + option
                if (i + 2 >= r.raw.size())
                    break;
                i += 3;
            } else {
                i += 2;
            }
        }
    }
    return r.data.size() >= count;
}

void send_pieces(int fd, const std::vector<uint8_t> &bytes, size_t piece, int gap_ms)
{
    for (size_t at = 0; at < bytes.size(); at += piece) {
        send(fd, bytes.data() + at, std::min(piece, bytes.size() - at), MSG_NOSIGNAL);
        if (gap_ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    }
}

std::vector<uint8_t> doubled(const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> out;
    for (uint8_t b : bytes) {
        out.push_back(b);
        if (b == 0xFF)
            out.push_back(0xFF);
    }
    return out;
}

class NetworkPort : public ScratchDir {
protected:
    void TearDown() override
    {
        if (link_.port)
            Link_Close(link_);
        ScratchDir::TearDown();
    }
    // Opens a link to the server's address: the open's result.
    int open(const ScriptedServer &server, bool rfc2217)
    {
        NetAddress a;
        std::string why;
        EXPECT_TRUE(Net_Address_Parse(server.address(rfc2217), a, why)) << why;
        link_ = ModbusLink{};
        link_.port = Net_Port_Attach(a);
        return Link_Open(link_);
    }
    ModbusLink link_;
};

const std::vector<uint8_t> kIdentRequest = With_Crc(Hex("01 03 1F 00 00 01"));
const std::vector<uint8_t> kIdentReply = With_Crc(Hex("01 03 02 E8 12"));

TEST_F(NetworkPort, RepliesCutIntoBytesOrJoinedToStaleOnesAreFramedByLength)
{
    // First reply one byte at a time, 15 ms apart; then the reply with
    // three stale bytes behind it, which the next exchange must not take.
    ScriptedServer server([](int fd) {
        Received r;
        if (!read_data(fd, false, 8, r))
            return;
        send_pieces(fd, kIdentReply, 1, 15);
        std::vector<uint8_t> joined = kIdentReply;
        joined.insert(joined.end(), {0x01, 0x03, 0x02});
        if (!read_data(fd, false, 16, r))
            return;
        send_pieces(fd, joined, joined.size(), 0);
        if (!read_data(fd, false, 24, r))
            return;
        send_pieces(fd, kIdentReply, 4, 5);
        read_data(fd, false, 25, r, 1);
    });
    ASSERT_EQ(open(server, false), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("exchange " + std::to_string(i + 1));
        int value = -1;
        EXPECT_EQ(ORN_RW(link_, 3, 0x1F00, 1, 0.01f, &value), ORN_OK);
        EXPECT_EQ(value, 0xE812);
    }
}

TEST_F(NetworkPort, Rfc2217DoublesFFBothWaysWhereverTheSegmentsEnd)
{
    // A write of FF00 to register 00FF, answered by its echo, and a read
    // answering FFFF; the server cuts its doubled bytes every 1..3 bytes.
    const std::vector<uint8_t> write = With_Crc(Hex("01 06 00 FF FF 00"));
    const std::vector<uint8_t> read_reply = With_Crc(Hex("01 03 02 FF FF"));
    std::vector<uint8_t> seen;
    std::atomic<bool> done{false};
    ScriptedServer server([&](int fd) {
        Received r;
        if (read_data(fd, true, 8, r)) {
            seen = r.data;
            send_pieces(fd, doubled(write), 3, 5);   // cuts between FF and FF
        }
        if (read_data(fd, true, 16, r))
            send_pieces(fd, doubled(read_reply), 1, 2);
        read_data(fd, true, 17, r, 0.5);
        seen = r.data;
        done = true;
    });
    ASSERT_EQ(open(server, true), 0);
    int value = -1;
    EXPECT_EQ(ORN_RW(link_, 6, 0x00FF, 0xFF00, 0.01f, &value), ORN_OK);
    EXPECT_EQ(ORN_RW(link_, 3, 0x1F00, 1, 0.01f, &value), ORN_OK);
    EXPECT_EQ(value, 0xFFFF);
    Link_Close(link_);
    link_.port = 0;
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(seen.size(), 16u);
    EXPECT_EQ(To_Hex(std::vector<uint8_t>(seen.begin(), seen.begin() + 8)), To_Hex(write))
        << "the converter gets each FF once";
}

TEST_F(NetworkPort, Rfc2217PurgesTheServerAfterALateReplyOnly)
{
    // The first request gets no reply in time: the next one goes with a
    // PURGE-DATA ahead of it, and no other does (the server's
    // acknowledgement of a purge costs a delayed ACK).
    Com_Set_Default_Timeout(0.2);
    Received got;
    std::atomic<bool> done{false};
    ScriptedServer server([&](int fd) {
        Received r;
        for (size_t n = 8; n <= 24; n += 8) {
            if (!read_data(fd, true, n, r))
                break;
            if (n > 8)
                send_pieces(fd, doubled(kIdentReply), 64, 0);
        }
        got = r;
        done = true;
    });
    ASSERT_EQ(open(server, true), 0);
    const int expected[] = {ORN_TIMEOUT, ORN_OK, ORN_OK};
    for (int result : expected) {
        int value = -1;
        EXPECT_EQ(ORN_RW(link_, 3, 0x1F00, 1, 0.01f, &value), result);
    }
    Com_Set_Default_Timeout(COM_DEFAULT_TIMEOUT_S);
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string raw = To_Hex(got.raw), request = To_Hex(kIdentRequest), purge = "FF FA 2C 0C 01 FF F0";
    size_t first = raw.find(request), at = raw.find(purge);
    ASSERT_NE(at, std::string::npos) << raw;
    EXPECT_EQ(raw.find(purge, at + 1), std::string::npos) << "one purge: " << raw;
    EXPECT_EQ(raw.compare(at + purge.size() + 1, request.size(), request), 0) << "right before the second request";
    EXPECT_LT(first, at);
}

TEST_F(NetworkPort, NegotiationNeverHoldsTheLineUp)
{
    // Servers that refuse COM-PORT-OPTION, that take it and answer the
    // line settings, that answer none, and that answer nothing at all:
    // each opens as soon as it has answered, or within the half second it
    // may wait for each answer; the line settings go only to a server that
    // did not refuse them.
    struct Case {
        const char *what;
        std::vector<uint8_t> answer;   // to the greeting
        bool settings_sent;
        double at_most_s;
    } cases[] = {
        {"refuses", Hex("FF FE 2C"), false, 0.3},
        {"takes, and answers each setting",
         Hex("FF FD 2C FF FB 03 FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 67 01 FF F0 "
             "FF FA 2C 68 01 FF F0"),
         true, 0.3},
        {"takes, answers no setting", Hex("FF FD 2C FF FB 03"), true, 0.8},
        {"answers nothing", {}, true, 1.3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Received got;
        std::atomic<bool> done{false};
        ScriptedServer server([&](int fd) {
            Received r;
            read_data(fd, true, 0, r, 0.05);
            send_pieces(fd, c.answer, c.answer.size() ? c.answer.size() : 1, 0);
            if (read_data(fd, true, 8, r))
                send_pieces(fd, doubled(kIdentReply), 7, 0);
            got = r;
            done = true;
        });
        double start = Now_S();
        ASSERT_EQ(open(server, true), 0);
        EXPECT_LT(Now_S() - start, c.at_most_s);
        int value = -1;
        EXPECT_EQ(ORN_RW(link_, 3, 0x1F00, 1, 0.01f, &value), ORN_OK);
        EXPECT_EQ(value, 0xE812);
        Link_Close(link_);
        link_.port = 0;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string raw = To_Hex(got.raw);
        EXPECT_EQ(raw.find("FF FA 2C 01 00 00 25 80 FF F0") != std::string::npos, c.settings_sent) << raw;
    }
}

TEST_F(NetworkPort, AClosedConnectionIsAPortGoneAndOpensAgain)
{
    ScriptedServer server([](int fd) {
        Received r;
        read_data(fd, false, 8, r, 1);   // takes the request, then hangs up
    });
    ASSERT_EQ(open(server, false), 0);
    int value = -1;
    int r = ORN_RW(link_, 3, 0x1F00, 1, 0.01f, &value);
    EXPECT_EQ(r, COM_ERR_GONE) << Orn_Status_Text(r);
    // Opening again is a new connection (the session's look for a lost port).
    EXPECT_EQ(link_.line->open(link_.port), 0);
    double until = Now_S() + 2;
    while (server.connections() < 2 && Now_S() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(NetworkPort, TheReplyAllowanceGrowsByTheRoundTrip)
{
    ScriptedServer server([](int fd) {
        Received r;
        read_data(fd, false, 1, r, 0.5);
    });
    ASSERT_EQ(open(server, false), 0);
    double allowance = link_.line->reply_allowance(link_.port);
    EXPECT_GE(allowance, COM_DEFAULT_TIMEOUT_S);
    EXPECT_LT(allowance, COM_DEFAULT_TIMEOUT_S + 0.05) << "loopback's round trip is well under a millisecond";
}

TEST(NetAddress, WhatIsANetworkPortAndWhatIsNot)
{
    const struct {
        const char *text;
        bool ok;
        const char *canonical;   // or the words of why not
    } cases[] = {
        {"tcp://cabinet-pi:3001", true, "tcp://cabinet-pi:3001"},
        {"RFC2217://10.0.0.7:2217/", true, "rfc2217://10.0.0.7:2217"},
        {"rfc2217://[fe80::1]:2217", true, "rfc2217://[fe80::1]:2217"},
        {"tcp://host_1.example.org:65535", true, "tcp://host_1.example.org:65535"},
        {"tcp://Cabinet-PI:3001", true, "tcp://cabinet-pi:3001"},
        {"tcp://cabinet-pi", false, "the address has no port"},
        {"tcp://cabinet-pi:0", false, "is no TCP port"},
        {"tcp://cabinet-pi:65536", false, "is no TCP port"},
        {"tcp://cabinet-pi:30x1", false, "is no TCP port"},
        {"tcp://:3001", false, "is no host name"},
        {"tcp://cab inet:3001", false, "is no host name"},
        {"tcp://a;rm -rf:1", false, "is no host name"},
        {"rfc2217://fe80::1:2217", false, "is no host name"},
        {"rfc2217://[fe80::1]2217", false, "in brackets"},
        {"udp://cabinet-pi:3001", false, "tcp://HOST:PORT or rfc2217://HOST:PORT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        NetAddress a;
        std::string why;
        ASSERT_EQ(Net_Address_Parse(c.text, a, why), c.ok) << why;
        if (c.ok)
            EXPECT_EQ(a.text(), c.canonical);
        else
            EXPECT_NE(why.find(c.canonical), std::string::npos) << why;
    }
    EXPECT_TRUE(Net_Address_Named("TCP://x"));
    EXPECT_FALSE(Net_Address_Named("/dev/ttyACM0"));
    EXPECT_FALSE(Net_Address_Named("COM3"));
}

TEST(NetAddress, EachAddressKeepsItsNumberAndTheNumbersRunOut)
{
    NetAddress a;
    std::string why;
    ASSERT_TRUE(Net_Address_Parse("tcp://numbers-test:1", a, why));
    int first = Net_Port_Attach(a);
    ASSERT_GE(first, NET_PORT_FIRST);
    EXPECT_EQ(Net_Port_Attach(a), first) << "the same address, the same number";
    EXPECT_EQ(Net_Port_Text(first), "tcp://numbers-test:1");
    EXPECT_EQ(Net_Port_Text(1), "") << "serial ports are no network ports";
    int taken = 0;
    for (int i = 2; i < 100; ++i) {
        ASSERT_TRUE(Net_Address_Parse("tcp://numbers-test:" + std::to_string(i), a, why));
        int n = Net_Port_Attach(a);
        if (!n)
            break;
        EXPECT_LE(n, NET_PORT_LAST);
        ++taken;
    }
    EXPECT_LT(taken, 98) << "the numbers run out, and then 0 says so";
}

}  // namespace
