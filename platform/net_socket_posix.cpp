// The network port's connection over POSIX sockets.
#include "platform/net_socket.h"

#include "platform/orn_status.h"
#include "platform/serial.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A peer that has not acknowledged what was sent for this long is gone
// (a cable pulled, a server machine switched off): without it TCP would
// retry for a quarter of an hour.
constexpr unsigned kUnacknowledgedMs = 5000;

// Gives the milliseconds left for poll, rounded up so a deadline 0.0004 s away still waits 1 ms.
// The value is capped at an hour to fit an int, and is 0 once the deadline is past or is NaN.
int milliseconds_until(double deadline_s)
{
    double left = deadline_s - Monotonic_S();
    if (!(left > 0))
        return 0;
    return (int)std::ceil(std::min(left, 3600.0) * 1000);
}

// 1 ready, 0 not by the deadline, COM_ERR_GONE on hang-up or error alone.
int wait_for(int fd, short events, double deadline_s)
{
    // After a signal the wait restarts with the time worked out again from the deadline, so
    // interruptions never stretch the total wait.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, milliseconds_until(deadline_s));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return COM_ERR_GONE;
        }
        if (n == 0)
            return 0;
        if (p.revents & events)
            return 1;
        return COM_ERR_GONE;
    }
}

// Every other errno, such as ENETUNREACH or EHOSTUNREACH, becomes COM_ERR_NET_UNREACHABLE.
int connect_failure(int err)
{
    switch (err) {
    case ECONNREFUSED: return COM_ERR_NET_REFUSED;
    case ETIMEDOUT: return COM_ERR_NET_TIMEOUT;
    default: return COM_ERR_NET_UNREACHABLE;
    }
}

// One address: the descriptor, or a negative code.
int connect_one(const addrinfo *ai, double deadline_s)
{
    // SOCK_NONBLOCK makes connect return at once. SOCK_CLOEXEC keeps the descriptor from passing
    // to programs this process executes.
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0)
        return COM_ERR_NET_UNREACHABLE;
    int result = 0;
    // A non-blocking connect normally answers EINPROGRESS. The outcome is then read from SO_ERROR
    // once the socket turns writable.
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            result = connect_failure(errno);
        } else {
            int ready = wait_for(fd, POLLOUT, deadline_s);
            int err = 0;
            socklen_t len = sizeof err;
            // A hang-up or error from poll falls through to getsockopt, which yields the real
            // cause, such as ECONNREFUSED.
            if (ready == 0)
                result = COM_ERR_NET_TIMEOUT;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
                result = connect_failure(err ? err : errno);
        }
    }
    if (result < 0) {
        close(fd);
        return result;
    }
    // Failures of these options are ignored, since the connection works without them.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    unsigned ms = kUnacknowledgedMs;
    // TCP_USER_TIMEOUT takes milliseconds, here 5000.
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms);
    return fd;
}

}  // namespace

int Net_Connect(const std::string &host, int port, double timeout_s, NetSocket &out, double &round_trip_s)
{
    out = NET_NO_SOCKET;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *list = nullptr;
    // The port is given as a decimal service string, for example "3001".
    int gai = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (gai != 0 || !list)
        return gai == EAI_AGAIN ? COM_ERR_NET_UNREACHABLE : COM_ERR_NET_HOST;
    double start = Monotonic_S();
    // All addresses share one deadline, so a slow first address leaves less time for the next
    // ones.
    double deadline = start + timeout_s;
    int result = COM_ERR_NET_UNREACHABLE;
    for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
        double tried = Monotonic_S();
        int fd = connect_one(ai, deadline);
        if (fd >= 0) {
            // Times only this address's connect, not the name lookup or earlier failed addresses.
            round_trip_s = Monotonic_S() - tried;
            out = fd;
            result = 0;
            break;
        }
        // A refusal says more than an address of another family that
        // cannot be reached.
        if (result != COM_ERR_NET_REFUSED)
            result = fd;
        if (Monotonic_S() >= deadline)
            break;
    }
    freeaddrinfo(list);
    return result;
}

int Net_Send(NetSocket socket, const uint8_t *bytes, int count, double deadline_s)
{
    int fd = (int)socket;
    int sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL keeps a send on a closed connection from raising SIGPIPE. It fails with
        // EPIPE instead, reported as COM_ERR_GONE.
        ssize_t n = send(fd, bytes + sent, (size_t)(count - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += (int)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return COM_ERR_GONE;
        // Waits for room in the send buffer. On a time-out the bytes already sent in earlier
        // rounds are not reported.
        int ready = wait_for(fd, POLLOUT, deadline_s);
        if (ready < 0)
            return ready;
        if (ready == 0)
            return COM_ERR_WRITE_TIMEOUT;
    }
    return sent;
}

int Net_Receive(NetSocket socket, uint8_t *bytes, int count, double deadline_s)
{
    int fd = (int)socket;
    for (;;) {
        // Returns whatever one recv gives, possibly fewer than count bytes. The deadline bounds
        // only the wait for the first byte.
        ssize_t n = recv(fd, bytes, (size_t)count, 0);
        if (n > 0)
            return (int)n;
        if (n == 0)
            return COM_ERR_GONE;   // the server closed the connection
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return COM_ERR_GONE;
        int ready = wait_for(fd, POLLIN, deadline_s);
        // The wait gives 0 at the deadline or COM_ERR_GONE. When the socket is readable the loop
        // tries recv again.
        if (ready <= 0)
            return ready;
    }
}

bool Net_Closed(NetSocket socket)
{
    int fd = (int)socket;
    pollfd p{fd, POLLIN, 0};
    // With a zero timeout, a quiet open connection reports nothing and counts as open.
    if (poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
        return true;
    char c;
    // MSG_PEEK leaves the byte for the next Net_Receive. 0 means the peer closed the connection in
    // order.
    ssize_t n = recv(fd, &c, 1, MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void Net_Close(NetSocket socket)
{
    // Closing NET_NO_SOCKET does nothing, so out from a failed Net_Connect can be passed here
    // without a check.
    if (socket != NET_NO_SOCKET)
        close((int)socket);
}
