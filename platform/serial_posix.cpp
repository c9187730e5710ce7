// Serial ports over POSIX termios.  Exclusivity as on Windows: TIOCEXCL
// keeps other users out, an advisory flock keeps out other processes (root
// included, which TIOCEXCL does not stop) and UUCP lock files of other
// programs are honoured.
#include "platform/serial.h"
#include "platform/serial_backend.h"

#include "platform/orn_status.h"
#include "platform/port_map.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct OpenPort {
    int fd = -1;             // descriptor while open, -1 otherwise
    double timeout_s = 0;    // deadline of one ComRd / ComWrt call
    termios found{};         // the line settings at open, put back at close
    bool restore = false;    // found holds settings to put back
    int bits_per_second = 9600;   // the line speed it runs at
};

// Ports this process holds, indexed by port number (slot 0 unused).
OpenPort sPorts[COM_PORT_MAX + 1];

// Time-out a newly opened port starts with.
double sDefaultTimeout = COM_DEFAULT_TIMEOUT_S;

// Delay spins the last part of a wait: enough to cover the timer's latency.
constexpr double kDelaySpinS = 0.0004;

bool valid_port(int port) { return port >= COM_PORT_MIN && port <= COM_PORT_MAX; }

OpenPort *open_port(int port)
{
    if (!valid_port(port) || sPorts[port].fd < 0)
        return nullptr;
    return &sPorts[port];
}

int errno_to_status(int err)
{
    switch (err) {
    case EIO: case ENXIO: case ENODEV: case EBADF: case EPIPE:
        return COM_ERR_GONE;
    default:
        return COM_ERR_IO;
    }
}

timespec monotonic_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec add_seconds(timespec t, double s)
{
    long long ns = t.tv_nsec + (long long)std::llround(s * 1e9);
    t.tv_sec += ns / 1000000000LL;
    t.tv_nsec = ns % 1000000000LL;
    return t;
}

timespec seconds_to_timespec(double s)
{
    if (!(s > 0))
        return timespec{0, 0};
    auto whole = (time_t)s;
    return timespec{whole, (long)((s - (double)whole) * 1e9)};
}

// Time left until deadline, never negative.
timespec remaining(const timespec &deadline)
{
    timespec now = monotonic_now();
    long long ns = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
    if (ns < 0)
        ns = 0;
    return timespec{(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
}

// Waits for the events on fd until deadline: 1 ready, 0 time-out, or a
// negative code when the device hung up.
int wait_for(int fd, short events, const timespec &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        timespec left = remaining(deadline);
        int n = ppoll(&p, 1, &left, nullptr);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_to_status(errno);
        }
        if (n == 0)
            return 0;
        if (p.revents & events)
            return 1;
        return COM_ERR_GONE;   // POLLHUP, POLLERR or POLLNVAL alone
    }
}

// The UUCP lock file another live process holds on the node: its pid;
// -1 for a lock that cannot be read (still a lock); 0 when there is none.
long uucp_lock_holder(const std::string &node)
{
    std::string base = node.substr(node.find_last_of('/') + 1);
    for (const char *dir : {"/run/lock", "/var/lock"}) {
        FILE *f = std::fopen((std::string(dir) + "/LCK.." + base).c_str(), "r");
        if (!f)
            continue;
        long pid = 0;
        int got = std::fscanf(f, "%ld", &pid);
        std::fclose(f);
        if (got != 1 || pid <= 0 || pid > INT_MAX)
            return -1;
        if (pid != (long)getpid() && (kill((pid_t)pid, 0) == 0 || errno == EPERM))
            return pid;
    }
    return 0;
}

bool locked_by_other_program(const std::string &node)
{
    return uucp_lock_holder(node) != 0;
}

// A legacy 8250 port that the kernel lists without hardware behind it.
bool phantom_uart(int fd, const std::string &node)
{
    if (node.rfind("/dev/ttyS", 0) != 0)
        return false;
    serial_struct ss{};
    return ioctl(fd, TIOCGSERIAL, &ss) == 0 && ss.type == PORT_UNKNOWN;
}

int set_raw_9600_8n1(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return COM_ERR_NOT_SERIAL;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // VMIN 1: with O_NONBLOCK an empty queue then reads EAGAIN, and a read
    // of 0 bytes means hang-up (VMIN 0 would read 0 for "nothing yet").
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        return COM_ERR_NOT_SERIAL;
    return 0;
}

// Opens and claims the node; the descriptor, or a negative code.  The
// line settings found are kept in *found (put back when it is released).
int claim_node(const std::string &node, termios *found)
{
    if (locked_by_other_program(node))
        return COM_ERR_BUSY;
    int fd = open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case EBUSY: return COM_ERR_BUSY;
        case EACCES: case EPERM: return COM_ERR_DENIED;
        case ENOENT: case ENXIO: case ENODEV: return COM_ERR_NO_DEVICE;
        default: return COM_ERR_NOT_SERIAL;
        }
    }
    int status = 0;
    int held_exclusively = 0;   // TIOCEXCL of another program (root opens through it)
    if (!isatty(fd) || phantom_uart(fd, node))
        status = COM_ERR_NOT_SERIAL;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        status = COM_ERR_BUSY;
    else if (ioctl(fd, TIOCGEXCL, &held_exclusively) == 0 && held_exclusively)
        status = COM_ERR_BUSY;
    else if (tcgetattr(fd, found) != 0 || ioctl(fd, TIOCEXCL) != 0)
        status = COM_ERR_NOT_SERIAL;
    else if ((status = set_raw_9600_8n1(fd)) < 0)
        tcsetattr(fd, TCSANOW, found);
    if (status < 0) {
        ioctl(fd, TIOCNXCL);
        close(fd);
        return status;
    }
    return fd;
}

void release(OpenPort &p)
{
    // The port is left as it was found: its line settings put back, and
    // TIOCEXCL, which outlives us when another descriptor keeps the tty
    // open (a simulator holds its pty's slave side), lifted.
    if (p.restore)
        tcsetattr(p.fd, TCSANOW, &p.found);
    ioctl(p.fd, TIOCNXCL);
    close(p.fd);
    p.fd = -1;
    p.restore = false;
}

// An open descriptor whose device has hung up is of no more use.
bool hung_up(int fd)
{
    pollfd p{fd, 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

int OpenCom(int port, const char * /*device_name*/)
{
    if (!valid_port(port))
        return COM_ERR_BAD_PORT;
    OpenPort &p = sPorts[port];
    if (p.fd >= 0) {
        if (!hung_up(p.fd))
            return 0;
        release(p);
    }
    std::string path = Port_Device_Path(port);
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real))
        return COM_ERR_NO_DEVICE;
    termios found{};
    int fd = claim_node(real, &found);
    if (fd < 0)
        return fd;
    p.fd = fd;
    p.timeout_s = sDefaultTimeout;
    p.found = found;
    p.restore = true;
    return 0;
}

int CloseCom(int port)
{
    OpenPort *p = open_port(port);
    if (!p)
        return valid_port(port) ? COM_ERR_NOT_OPEN : COM_ERR_BAD_PORT;
    release(*p);
    return 0;
}

void CloseCom_All()
{
    for (int port = COM_PORT_MIN; port <= COM_PORT_MAX; ++port)
        if (sPorts[port].fd >= 0)
            release(sPorts[port]);
}

int FlushInQ(int port)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    return tcflush(p->fd, TCIFLUSH) == 0 ? 0 : errno_to_status(errno);
}

int FlushOutQ(int port)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    return tcflush(p->fd, TCOFLUSH) == 0 ? 0 : errno_to_status(errno);
}

int ComWrt(int port, const void *buffer, int count)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    const unsigned char *bytes = static_cast<const unsigned char *>(buffer);
    timespec deadline = add_seconds(monotonic_now(), p->timeout_s);
    int sent = 0;
    while (sent < count) {
        ssize_t n = write(p->fd, bytes + sent, (size_t)(count - sent));
        if (n > 0) {
            sent += (int)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return errno_to_status(errno);
        int ready = wait_for(p->fd, POLLOUT, deadline);
        if (ready < 0)
            return ready;
        if (ready == 0)
            return sent > 0 ? sent : COM_ERR_WRITE_TIMEOUT;
    }
    return sent;
}

int ComRd_Some(int port, void *buffer, int count, double deadline_s)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    if (count == 0)
        return 0;
    timespec deadline = seconds_to_timespec(deadline_s);
    for (;;) {
        ssize_t n = read(p->fd, buffer, (size_t)count);
        if (n > 0)
            return (int)n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return errno_to_status(errno);
        // A tty reads 0 bytes after a hang-up, but also while another
        // program has set it to VMIN 0 and nothing has come: only a line
        // that reports a hang-up is gone.
        if (n == 0 && hung_up(p->fd))
            return COM_ERR_GONE;
        int ready = wait_for(p->fd, POLLIN, deadline);
        if (ready < 0)
            return ready;
        if (ready == 0)
            return 0;
    }
}

int ComRd(int port, void *buffer, int count)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    unsigned char *bytes = static_cast<unsigned char *>(buffer);
    double deadline = Monotonic_S() + p->timeout_s;
    int got = 0;
    while (got < count) {
        int n = ComRd_Some(port, bytes + got, count - got, deadline);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

int SetComTime(int port, double seconds)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (!(seconds >= 0))
        return ORN_BAD_ARGUMENT;
    p->timeout_s = seconds;
    return 0;
}

double GetComTime(int port)
{
    OpenPort *p = open_port(port);
    return p ? p->timeout_s : sDefaultTimeout;
}

void Com_Set_Default_Timeout(double seconds)
{
    if (seconds >= 0)
        sDefaultTimeout = seconds;
}

double Monotonic_S()
{
    timespec t = monotonic_now();
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

void Sleep_S(double seconds)
{
    if (!(seconds > 0))
        return;
    timespec until = add_seconds(monotonic_now(), seconds);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void Delay(double seconds)
{
    if (!(seconds > 0))
        return;
    // The timer's own latency (0.1-0.3 ms here) would be most of Delay's
    // error: sleep to just short of the mark, then spin the rest.
    static const bool slack_set = prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0) == 0;
    (void)slack_set;
    double until = Monotonic_S() + seconds;
    if (seconds > kDelaySpinS) {
        timespec wake = seconds_to_timespec(until - kDelaySpinS);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
    }
    while (Monotonic_S() < until) {
    }
}

namespace {

int posix_open(int port)
{
    char name[16];
    std::snprintf(name, sizeof name, "COM%d", port);
    return OpenCom(port, name);
}

int posix_speed(int port)
{
    OpenPort *p = open_port(port);
    return p ? p->bits_per_second : 9600;
}

}  // namespace

const SerialBackend kPosixLine = {
    "posix", posix_open, CloseCom, FlushInQ, FlushOutQ, ComWrt, ComRd_Some, GetComTime, posix_speed, Delay,
};

const SerialBackend *Local_Line()
{
    return &kPosixLine;
}

namespace {

unsigned major_of(dev_t d) { return (unsigned)major(d); }
unsigned minor_of(dev_t d) { return (unsigned)minor(d); }

std::string program_name(long pid)
{
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
    if (!f)
        return "";
    char name[64] = "";
    if (!std::fgets(name, sizeof name, f))
        name[0] = '\0';
    std::fclose(f);
    std::string n = name;
    while (!n.empty() && (n.back() == '\n' || n.back() == '\r'))
        n.pop_back();
    return n;
}

}  // namespace

int Com_Holder(int port, std::string &program)
{
    program.clear();
    char real[PATH_MAX];
    if (!realpath(Port_Device_Path(port).c_str(), real))
        return 0;
    std::string node = real;
    long me = (long)getpid();
    if (long pid = uucp_lock_holder(node); pid > 0) {
        program = program_name(pid);
        return (int)pid;
    }
    // An advisory lock on the node (orn-config's own claim is one).
    struct stat st;
    if (stat(node.c_str(), &st) == 0) {
        if (FILE *f = std::fopen("/proc/locks", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                long pid = 0;
                unsigned major = 0, minor = 0;
                unsigned long inode = 0;
                char kind[16] = "";
                if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &major, &minor, &inode) == 5 &&
                    inode == (unsigned long)st.st_ino && major == major_of(st.st_dev) && minor == minor_of(st.st_dev) &&
                    pid > 0 && pid != me) {
                    std::fclose(f);
                    program = program_name(pid);
                    return (int)pid;
                }
            }
            std::fclose(f);
        }
    }
    // Any other process that has it open; a simulated converter holds its
    // own end and is no user of the port.
    std::error_code ec;
    for (const auto &proc : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = proc.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        long pid = std::atol(name.c_str());
        if (pid == me)
            continue;
        std::error_code fd_ec;
        for (const auto &fd : std::filesystem::directory_iterator(proc.path() / "fd", fd_ec)) {
            std::error_code link_ec;
            if (std::filesystem::read_symlink(fd.path(), link_ec) == node && program_name(pid) != "orn-devsim") {
                program = program_name(pid);
                return (int)pid;
            }
        }
    }
    return 0;
}
