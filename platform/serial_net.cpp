// Network ports: a serial server on another machine, reached over TCP, as
// a line of the backend table.  Raw servers pass the bytes as they are;
// RFC 2217 servers speak Telnet, so data bytes 0xFF are doubled both ways,
// the line is set to 9600 8N1 through COM-PORT-OPTION, and after a late
// reply the server is asked to drop what it holds (PURGE-DATA).  Replies are
// framed by length by the engine as on any line: TCP may split a reply or
// join it to what follows.  A connection the server closes is a port that went away.
#include "platform/serial_backend.h"

#include "platform/net_port.h"
#include "platform/net_socket.h"
#include "platform/orn_status.h"
#include "platform/serial.h"
#include "platform/telnet_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kLineBitsPerSecond = 9600;
// How long an RFC 2217 server has to answer the offer of COM-PORT-OPTION
// before the line settings go anyway, beyond the round trip.
constexpr double kNegotiationS = 0.5;
// How long a raw server has, beyond three round trips, to turn the
// connection away (ser2net serving another client says "Port already in
// use" and closes it) before the port counts as open.
constexpr double kTurnedAwayS = 0.03;

// One network port while open.  Used by the thread that opened it only.
struct NetLine {
    NetSocket socket = NET_NO_SOCKET;
    bool rfc2217 = false;
    TelnetReader reader{false};
    std::vector<uint8_t> data;   // data bytes received and not yet read
    std::vector<uint8_t> ahead;  // protocol bytes to send before the next data (purges, answers)
    double timeout_s = COM_DEFAULT_TIMEOUT_S;   // the reply allowance before the round trip is added
    double round_trip_s = 0;     // what connecting took
    bool late = false;           // a read waited for a reply that did not come: the server may hold it still
};

std::array<NetLine, NET_PORT_LAST - NET_PORT_FIRST + 1> sLines;

NetLine *line_of(int port)
{
    if (port < NET_PORT_FIRST || port > NET_PORT_LAST)
        return nullptr;
    return &sLines[(size_t)(port - NET_PORT_FIRST)];
}

NetLine *open_line(int port)
{
    NetLine *l = line_of(port);
    return l && l->socket != NET_NO_SOCKET ? l : nullptr;
}

void drop(NetLine &l)
{
    Net_Close(l.socket);
    l.socket = NET_NO_SOCKET;
    l.data.clear();
    l.ahead.clear();
}

// Reads once, by the deadline, and sorts what came into data and answers.
// >0 bytes came (perhaps no data among them), 0 nothing, <0 gone.
int receive(NetLine &l, double deadline_s)
{
    uint8_t bytes[512];
    int n = Net_Receive(l.socket, bytes, (int)sizeof bytes, deadline_s);
    if (n <= 0)
        return n;
    if (!l.rfc2217) {
        l.data.insert(l.data.end(), bytes, bytes + n);
        return n;
    }
    std::vector<uint8_t> reply;
    l.reader.feed(bytes, (size_t)n, l.data, reply);
    if (!reply.empty() && Net_Send(l.socket, reply.data(), (int)reply.size(), deadline_s) < 0)
        return COM_ERR_GONE;
    return n;
}

// Whether the server has answered each of the line settings (it answers
// a setting once it has made it).
bool settings_answered(const TelnetReader &reader)
{
    bool seen[4] = {};
    for (const std::vector<uint8_t> &answer : reader.com_port_answers()) {
        int setting = answer.empty() ? 0 : answer[0] - 100;
        if (setting >= telnet::CPO_SET_BAUDRATE && setting <= telnet::CPO_SET_STOPSIZE)
            seen[setting - telnet::CPO_SET_BAUDRATE] = true;
    }
    return seen[0] && seen[1] && seen[2] && seen[3];
}

// Reads what the server says until `done` or the time is up; 0, or <0
// when the connection is gone.
template <typename Done>
int hear_until(NetLine &l, Done done, double until)
{
    while (!done()) {
        int n = receive(l, until);
        if (n < 0)
            return n;
        if (n == 0)
            break;
    }
    return 0;
}

// The Telnet greeting, then the line settings once the server has answered
// the offer of COM-PORT-OPTION, then their answers: a server sets the line
// as it goes, and a request sent before it has would go at its old speed.
// A server that answers nothing is given half a second each time, then
// used as it is.
int negotiate(NetLine &l)
{
    std::vector<uint8_t> greeting = Telnet_Greeting(true);
    if (Net_Send(l.socket, greeting.data(), (int)greeting.size(), Monotonic_S() + l.timeout_s) < 0)
        return COM_ERR_GONE;
    const double wait_s = kNegotiationS + 2 * l.round_trip_s;
    auto answered = [&l] { return l.reader.com_port_taken() || l.reader.com_port_refused(); };
    if (int r = hear_until(l, answered, Monotonic_S() + wait_s); r < 0)
        return r;
    if (l.reader.com_port_refused())
        return 0;   // a server that sets no line: its own settings hold
    std::vector<uint8_t> settings = Rfc2217_Line_Settings(kLineBitsPerSecond, 8, telnet::PARITY_NONE, 1);
    if (Net_Send(l.socket, settings.data(), (int)settings.size(), Monotonic_S() + l.timeout_s) < 0)
        return COM_ERR_GONE;
    return hear_until(l, [&l] { return settings_answered(l.reader); }, Monotonic_S() + wait_s);
}

int net_open(int port)
{
    NetLine *l = line_of(port);
    NetAddress address;
    if (!l || !Net_Port_Address(port, address))
        return COM_ERR_BAD_PORT;
    if (l->socket != NET_NO_SOCKET) {
        if (!Net_Closed(l->socket))
            return 0;
        drop(*l);
    }
    NetSocket s = NET_NO_SOCKET;
    double round_trip = 0;
    int r = Net_Connect(address.host, address.tcp_port, NET_PORT_CONNECT_S, s, round_trip);
    if (r < 0)
        return r;
    l->socket = s;
    l->rfc2217 = address.rfc2217;
    l->reader = TelnetReader(address.rfc2217);
    l->timeout_s = GetComTime(0);   // the time-out ports start with
    l->round_trip_s = round_trip;
    if (l->rfc2217) {
        r = negotiate(*l);
    } else {
        double until = Monotonic_S() + kTurnedAwayS + 3 * round_trip;
        while ((r = receive(*l, until)) > 0) {
        }
    }
    if (r < 0) {
        // Closed before a request was sent: the server is serving another
        // client, as a port held by another program.
        drop(*l);
        return r == COM_ERR_GONE ? COM_ERR_BUSY : r;
    }
    return 0;
}

int net_close(int port)
{
    NetLine *l = open_line(port);
    if (!l)
        return line_of(port) ? COM_ERR_NOT_OPEN : COM_ERR_BAD_PORT;
    drop(*l);
    return 0;
}

// What was received and not read is dropped, as is what has arrived by
// now.  After a reply that did not come in time, or stale bytes found
// here, an RFC 2217 server is asked to drop what it holds too (PURGE-DATA,
// sent ahead of the next request).  Not before every request: the server
// acknowledges a purge, and its acknowledgement, waiting for our delayed
// ACK (40-200 ms), holds back the reply that follows it (Nagle).
int net_flush_in(int port)
{
    NetLine *l = open_line(port);
    if (!l)
        return COM_ERR_NOT_OPEN;
    bool stale = !l->data.empty() || l->late;
    l->data.clear();
    l->late = false;
    int n;
    while ((n = receive(*l, 0)) > 0) {
        stale = stale || !l->data.empty();
        l->data.clear();
    }
    if (n < 0)
        return n;
    if (l->rfc2217 && stale) {
        std::vector<uint8_t> purge = Rfc2217_Purge(telnet::PURGE_RECEIVE);
        l->ahead.insert(l->ahead.end(), purge.begin(), purge.end());
    }
    return 0;
}

// Nothing waits here to be sent: every write goes out whole at once.
int net_flush_out(int port)
{
    return open_line(port) ? 0 : COM_ERR_NOT_OPEN;
}

int net_write(int port, const void *buffer, int count)
{
    NetLine *l = open_line(port);
    if (!l)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    std::vector<uint8_t> out;
    out.swap(l->ahead);
    if (l->rfc2217)
        Telnet_Escape(bytes, (size_t)count, out);
    else
        out.insert(out.end(), bytes, bytes + count);
    int sent = Net_Send(l->socket, out.data(), (int)out.size(), Monotonic_S() + l->timeout_s);
    return sent < 0 ? sent : count;
}

int net_read_some(int port, void *buffer, int count, double deadline_s)
{
    NetLine *l = open_line(port);
    if (!l)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    if (count == 0)
        return 0;
    // Telnet commands alone bring no data: read on until data or the deadline.
    const bool waits = deadline_s > Monotonic_S();
    while (l->data.empty()) {
        int n = receive(*l, deadline_s);
        if (n == 0 && waits)
            l->late = true;
        if (n <= 0)
            return n;
    }
    int n = std::min(count, (int)l->data.size());
    std::memcpy(buffer, l->data.data(), (size_t)n);
    l->data.erase(l->data.begin(), l->data.begin() + n);
    return n;
}

// The device's own allowance, and the way there and back over the network.
double net_reply_allowance(int port)
{
    NetLine *l = open_line(port);
    return l ? l->timeout_s + l->round_trip_s : GetComTime(0);
}

int net_bits_per_second(int /*port*/)
{
    return kLineBitsPerSecond;
}

}  // namespace

const SerialBackend kNetLine = {
    "network", net_open, net_close, net_flush_in, net_flush_out, net_write, net_read_some,
    net_reply_allowance, net_bits_per_second, Delay,
};
