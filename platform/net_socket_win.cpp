// The network port's connection over Winsock.
#include "platform/net_socket.h"

#include "platform/orn_status.h"
#include "platform/serial.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

namespace {

// A peer that has not acknowledged what was sent for this long is gone.
constexpr DWORD kUnacknowledgedS = 5;

// Winsock must be started before any socket call. The static runs WSAStartup on the first call,
// thread-safely, and every later call reuses that result, a failure included.
bool started()
{
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

// Rounds the same way as on POSIX: up to whole milliseconds, at most an hour, and 0 once the
// deadline has passed.
int milliseconds_until(double deadline_s)
{
    double left = deadline_s - Monotonic_S();
    if (!(left > 0))
        return 0;
    return (int)std::ceil(std::min(left, 3600.0) * 1000);
}

// 1 ready, 0 not by the deadline, COM_ERR_GONE on hang-up or error alone.
int wait_for(SOCKET s, short events, double deadline_s)
{
    // A WSAPoll failure is reported as COM_ERR_GONE at once, with no retry.
    WSAPOLLFD p{};
    p.fd = s;
    p.events = events;
    int n = WSAPoll(&p, 1, milliseconds_until(deadline_s));
    if (n < 0)
        return COM_ERR_GONE;
    if (n == 0)
        return 0;
    if (p.revents & events)
        return 1;
    return COM_ERR_GONE;
}

int connect_failure(int err)
{
    switch (err) {
    case WSAECONNREFUSED: return COM_ERR_NET_REFUSED;
    case WSAETIMEDOUT: return COM_ERR_NET_TIMEOUT;
    default: return COM_ERR_NET_UNREACHABLE;
    }
}

// Returns INVALID_SOCKET and puts the reason in result, because SOCKET is unsigned and cannot
// carry a negative code itself.
SOCKET connect_one(const addrinfo *ai, double deadline_s, int &result)
{
    SOCKET s = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (s == INVALID_SOCKET) {
        result = COM_ERR_NET_UNREACHABLE;
        return s;
    }
    u_long nonblocking = 1;
    // Winsock sockets block by default. FIONBIO makes connect answer WSAEWOULDBLOCK instead of
    // waiting.
    ioctlsocket(s, FIONBIO, &nonblocking);
    result = 0;
    if (connect(s, ai->ai_addr, (int)ai->ai_addrlen) != 0) {
        int err = WSAGetLastError();
        if (err != WSAEWOULDBLOCK) {
            result = connect_failure(err);
        } else {
            // A refused connection shows as an error, not as writable.
            int ready = wait_for(s, POLLWRNORM, deadline_s);
            int so_error = 0;
            int len = sizeof so_error;
            // SO_ERROR is read whatever the wait gave, and checked before ready, so a refusal
            // reported by WSAPoll as an error event maps to its own code.
            getsockopt(s, SOL_SOCKET, SO_ERROR, (char *)&so_error, &len);
            if (so_error != 0)
                result = connect_failure(so_error);
            else if (ready == 0)
                result = COM_ERR_NET_TIMEOUT;
            else if (ready < 0)
                result = COM_ERR_NET_REFUSED;
        }
    }
    if (result < 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&on, sizeof on);
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, (const char *)&on, sizeof on);
#ifdef TCP_MAXRT
    DWORD seconds = kUnacknowledgedS;
    setsockopt(s, IPPROTO_TCP, TCP_MAXRT, (const char *)&seconds, sizeof seconds);
#endif
    return s;
}

}  // namespace

int Net_Connect(const std::string &host, int port, double timeout_s, NetSocket &out, double &round_trip_s)
{
    out = NET_NO_SOCKET;
    // Without Winsock no network can be reached.
    if (!started())
        return COM_ERR_NET_UNREACHABLE;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *list = nullptr;
    int gai = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (gai != 0 || !list)
        return gai == WSATRY_AGAIN ? COM_ERR_NET_UNREACHABLE : COM_ERR_NET_HOST;
    double deadline = Monotonic_S() + timeout_s;
    int result = COM_ERR_NET_UNREACHABLE;
    for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
        double tried = Monotonic_S();
        // Each attempt reports into its own code, and only a non-refusal result is replaced by it.
        // One refusal among several addresses therefore stays the answer, unless a later address
        // connects.
        int one = 0;
        SOCKET s = connect_one(ai, deadline, one);
        if (s != INVALID_SOCKET) {
            round_trip_s = Monotonic_S() - tried;
            out = (NetSocket)s;
            result = 0;
            break;
        }
        if (result != COM_ERR_NET_REFUSED)
            result = one;
        if (Monotonic_S() >= deadline)
            break;
    }
    freeaddrinfo(list);
    return result;
}

int Net_Send(NetSocket socket, const uint8_t *bytes, int count, double deadline_s)
{
    SOCKET s = (SOCKET)socket;
    int sent = 0;
    while (sent < count) {
        // Sends all bytes in a loop; a partial send leaves the rest for the next round.
        int n = send(s, (const char *)bytes + sent, count - sent, 0);
        if (n > 0) {
            sent += n;
            continue;
        }
        // A send returning 0 is not treated as an error; the loop then waits for room.
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return COM_ERR_GONE;
        int ready = wait_for(s, POLLWRNORM, deadline_s);
        if (ready < 0)
            return ready;
        if (ready == 0)
            return COM_ERR_WRITE_TIMEOUT;
    }
    return sent;
}

int Net_Receive(NetSocket socket, uint8_t *bytes, int count, double deadline_s)
{
    SOCKET s = (SOCKET)socket;
    for (;;) {
        // A recv returning 0 is the peer's orderly close.
        int n = recv(s, (char *)bytes, count, 0);
        if (n > 0)
            return n;
        if (n == 0)
            return COM_ERR_GONE;
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return COM_ERR_GONE;
        // The wait returns 0 at the deadline and COM_ERR_GONE on an error event. Otherwise the
        // loop tries recv again.
        int ready = wait_for(s, POLLRDNORM, deadline_s);
        if (ready <= 0)
            return ready;
    }
}

bool Net_Closed(NetSocket socket)
{
    SOCKET s = (SOCKET)socket;
    WSAPOLLFD p{};
    p.fd = s;
    p.events = POLLRDNORM;
    if (WSAPoll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
        return true;
    char c;
    // Peeking keeps the byte for Net_Receive. 0 bytes means the peer closed, and any error but
    // WSAEWOULDBLOCK means a broken connection.
    int n = recv(s, &c, 1, MSG_PEEK);
    return n == 0 || (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK);
}

void Net_Close(NetSocket socket)
{
    // Does nothing for NET_NO_SOCKET, the value Net_Connect leaves on failure.
    if (socket != NET_NO_SOCKET)
        closesocket((SOCKET)socket);
}
