// orn-devsim: serves the simulated converter on a pseudo-terminal.
// Prints the pty's path as its first line, then answers requests until
// SIGINT or SIGTERM.  See --help and README.md.
#include "tools/devsim/devsim_serve.h"

#include "platform/port_map.h"
#include "platform/program_folder.h"
#include "platform/serial.h"
#include "platform/text_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::atomic<bool> sStop{false};   // set by SIGINT / SIGTERM

void on_signal(int) { sStop = true; }

bool pid_alive(const std::string &pid_file)
{
    std::string text;
    if (Text_File_Read(pid_file, text, 64) != 1)
        return false;
    long pid = std::atol(text.c_str());
    return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM);
}

// Takes port number n in the run dir: a link COMn to the pty and a pid file
// that tells a live claim from one a killed simulator left behind.
bool claim_com(int n, const std::string &pty, std::string &link)
{
    std::string dir = Port_Run_Dir();
    link = dir + "/COM" + std::to_string(n);
    std::string pid_file = link + ".pid";
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (pid_alive(pid_file))
            return false;
        unlink(link.c_str());
    }
    if (symlink(pty.c_str(), link.c_str()) != 0)
        return false;
    return Text_File_Replace(pid_file.c_str(), std::to_string(getpid()) + "\n");
}

void set_raw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

// The pty's master side as the loop's line.
DevsimLine pty_line(int master)
{
    DevsimLine line;
    line.read_some = [master](uint8_t *bytes, int count, double deadline_s) {
        const double wait = deadline_s - Monotonic_S();
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, wait <= 0 ? 0 : (int)(wait * 1000) + 1) < 0)
            return errno == EINTR ? 0 : -1;
        if (!(p.revents & POLLIN))
            return 0;
        const ssize_t n = read(master, bytes, (size_t)count);
        return n > 0 ? (int)n : 0;
    };
    line.write = [master](const uint8_t *bytes, size_t count) {
        size_t sent = 0;
        while (sent < count && !sStop) {
            const ssize_t n = write(master, bytes + sent, count - sent);
            if (n > 0) {
                sent += (size_t)n;
            } else if (n < 0 && errno == EAGAIN) {
                // The pty is full (nobody reads the other side): wait until
                // it drains rather than spin.
                pollfd p{master, POLLOUT, 0};
                poll(&p, 1, 100);
            } else if (n < 0 && errno != EINTR) {
                break;
            }
        }
    };
    return line;
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything is made that the end must undo: a signal that comes
    // right after the pty's path was printed still ends us cleanly.
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    DevsimOptions opt;
    Devsim sim;
    if (!Devsim_Parse_Args(argc, argv, opt, sim.faults, false)) {
        Devsim_Usage(stderr, false);
        return 2;
    }
    if (int code = Devsim_Start(sim, opt))
        return code;

    // The port numbers --com may take (none with --no-com), refused before
    // anything is made.
    int com_lo = 0, com_hi = -1;
    if (!opt.com.empty()) {
        com_lo = COM_PORT_VIRTUAL_FIRST;
        com_hi = COM_PORT_MAX;
        if (opt.com != "auto") {
            char *end;
            long n = std::strtol(opt.com.c_str(), &end, 10);
            if (*end || n < COM_PORT_VIRTUAL_FIRST || n > COM_PORT_MAX) {
                std::fprintf(stderr, "orn-devsim: --com %s: the number must be %d..%d, or auto\n",
                             opt.com.c_str(), COM_PORT_VIRTUAL_FIRST, COM_PORT_MAX);
                return 1;
            }
            com_lo = com_hi = (int)n;
        }
    }

    int master, slave;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("orn-devsim: openpty");
        return 1;
    }
    // The simulator keeps the slave side open too, so the master never
    // reads EIO while no client is attached.
    set_raw(slave);
    set_raw(master);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::vector<std::string> links;
    if (!opt.link.empty()) {
        unlink(opt.link.c_str());
        if (symlink(name, opt.link.c_str()) != 0) {
            std::fprintf(stderr, "orn-devsim: cannot link %s: %s\n", opt.link.c_str(), std::strerror(errno));
            return 1;
        }
        links.push_back(opt.link);
    }
    int com = 0;
    if (com_lo <= com_hi) {
        // The links go into a folder nobody else may put links into.
        if (std::string why = Private_Folder(Port_Run_Dir()); !why.empty()) {
            std::fprintf(stderr, "orn-devsim: the run folder %s\n", why.c_str());
            for (const std::string &made : links)
                unlink(made.c_str());
            return 1;
        }
        std::string link;
        for (int n = com_lo; n <= com_hi && !com; ++n)
            if (claim_com(n, name, link))
                com = n;
        if (!com) {
            if (com_lo == com_hi)
                std::fprintf(stderr, "orn-devsim: COM%d is taken by another simulator; pick another number or auto\n",
                             com_lo);
            else
                std::fprintf(stderr, "orn-devsim: COM%d..COM%d are all taken; stop a simulator first\n", com_lo,
                             com_hi);
            for (const std::string &made : links)
                unlink(made.c_str());
            return 1;
        }
        links.push_back(link);
        links.push_back(link + ".pid");
    }

    std::printf("%s\n", name);
    if (com)
        std::printf("COM%d\n", com);
    std::fflush(stdout);
    if (com)
        std::fprintf(stderr, "orn-devsim: simulated converter (Modbus slave %d) on %s, port COM%d; Ctrl+C ends it\n",
                     DEVSIM_SLAVE, name, com);
    else
        std::fprintf(stderr, "orn-devsim: simulated converter (Modbus slave %d) on %s; Ctrl+C ends it\n",
                     DEVSIM_SLAVE, name);

    Devsim_Serve(sim, opt, pty_line(master), sStop);
    for (const std::string &l : links)
        unlink(l.c_str());
    close(slave);
    close(master);
    return 0;
}
