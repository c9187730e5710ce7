/*
 * Shared fixtures and child-process helpers for the tests: a scratch folder that becomes both the
 * working folder and ORN_RUN_DIR, the simulator and ser2net started as forked children and reaped
 * with waitpid, plus file, TCP and clock helpers. The Simulator constructor blocks until the child
 * prints its pty path, so the port is usable as soon as the object exists. SerialServer::start
 * blocks until its port shows as listening. Both wrappers set pid_ to -1 once they have reaped
 * their child, so the later calls that check pid_ do not signal it again.
 */
#include "tests/support/test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ORN_COM_OPEN_PATH
#error "ORN_COM_OPEN_PATH must name the com_open helper"
#endif
#ifndef ORN_DEVSIM_PATH
#error "ORN_DEVSIM_PATH must name the orn-devsim binary"
#endif

void ScratchDir::SetUp()
{
    // mkdtemp fills in the XXXXXX with a unique suffix and creates the folder; an ASSERT failure
    // in SetUp ends the test before it runs.
    char tmpl[] = "/tmp/orn-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The previous working folder is saved so TearDown can step back out of the scratch tree
    // before deleting it.
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    setenv("ORN_RUN_DIR", dir_.c_str(), 1);
}

void ScratchDir::TearDown()
{
    std::filesystem::current_path(old_cwd_);
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Simulator::Simulator(int com, const std::vector<std::string> &args) : com_(com)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    std::string com_arg = std::to_string(com);
    std::vector<const char *> argv{ORN_DEVSIM_PATH, "--com", com_arg.c_str()};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, stdout goes onto the pipe and both original ends are closed. If execv
        // fails, the child exits with 127 and never prints.
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(argv[0], const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    // The parent closes its write end, so read reaches end of file if the child exits without
    // printing a line.
    close(out[1]);
    // The first line is the pty's path; the second the port it took.
    std::string line;
    char c;
    // Bytes are read one at a time up to the first newline, so only the pty path is taken. An
    // empty path means the child printed nothing before its output ended.
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    pty_ = line;
    if (pty_.empty())
        throw std::runtime_error("orn-devsim did not start");
}

Simulator::~Simulator()
{
    if (pid_ > 0)
        stop();
}

void Simulator::kill_hard()
{
    if (pid_ > 0) {
        // SIGKILL cannot be caught, so the device disappears at once; waitpid reaps the child so
        // no zombie is left.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int Simulator::stop(int signal_number)
{
    // Returns the raw waitpid status, or -1 when no child was running. The default signal 15 is
    // SIGTERM.
    int status = -1;
    if (pid_ > 0) {
        kill(pid_, signal_number);
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    return status;
}

std::vector<std::string> Simulator::log_lines(const std::string &log_path) const
{
    std::vector<std::string> lines;
    // A missing log file reads as an empty string and so yields no lines.
    std::istringstream in(Read_Text_File(log_path));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

std::string Read_Text_File(const std::string &path)
{
    // Binary mode passes CR LF bytes through to callers unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write_Text_File(const std::string &path, const std::string &text)
{
    // The temporary stream truncates the file, writes the text and closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool File_Exists(const std::string &path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string readlink_of(const std::string &path)
{
    char buf[4096];
    // readlink does not NUL-terminate and returns -1 for a path that is not a link; the byte count
    // builds the string, and anything other than a positive count gives "".
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : "";
}

int Free_Tcp_Port()
{
    // Binding to port 0 makes the kernel choose a free loopback port, which getsockname reads
    // back. The result is 0 if either call fails, and the socket is closed before returning.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, (sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (sockaddr *)&a, &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

bool Tcp_Listening(int port)
{
    // /proc/net/tcp: "sl local_address rem_address st ...", addresses in
    // hex, state 0A for LISTEN.
    std::istringstream in(Read_Text_File("/proc/net/tcp"));
    char want[16];
    // E.g. port 40123 gives ":9CBB", compared against the last five characters of a local address
    // such as "0100007F:9CBB"; state "0A" selects listening sockets.
    std::snprintf(want, sizeof want, ":%04X", port);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string sl, local, remote, state;
        fields >> sl >> local >> remote >> state;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, want) == 0 && state == "0A")
            return true;
    }
    return false;
}

SerialServer::SerialServer(const std::string &pty, bool rfc2217, const std::string &line)
    : pty_(pty), rfc2217_(rfc2217)
{
    tcp_port_ = Free_Tcp_Port();
    // The config name carries this process's id and the TCP port, so test programs running at the
    // same time use separate files.
    config_ = std::filesystem::temp_directory_path().string() + "/ser2net-" + std::to_string(getpid()) + "-" +
              std::to_string(tcp_port_) + ".yaml";
    // A single ser2net connection: a loopback accepter, telnet with RFC 2217 or raw tcp, connected
    // to the pty as a serialdev with the given line settings.
    Write_Text_File(config_, "connection: &converter\n"
                             "  accepter: " +
                                 std::string(rfc2217 ? "telnet(rfc2217),tcp" : "tcp") + ",127.0.0.1," +
                                 std::to_string(tcp_port_) +
                                 "\n"
                                 "  connector: serialdev," +
                                 pty_ + "," + line + ",local\n");
    start();
}

SerialServer::~SerialServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // Also removes the pid file that ser2net was told to write with -P.
    std::remove(config_.c_str());
    std::remove((config_ + ".pid").c_str());
}

std::string SerialServer::address() const
{
    return std::string(rfc2217_ ? "rfc2217://" : "tcp://") + "127.0.0.1:" + std::to_string(tcp_port_);
}

void SerialServer::start()
{
    // Does nothing while a child is recorded. After kill_hard clears pid_, start brings the server
    // back on the same tcp_port_ and config.
    if (pid_ > 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // The server's stdout and stderr go to /dev/null; -n keeps ser2net in the foreground, so
        // pid_ is the server itself.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::string pid_file = config_ + ".pid";
        execlp("ser2net", "ser2net", "-n", "-c", config_.c_str(), "-P", pid_file.c_str(), (char *)nullptr);
        _exit(127);
    }
    // Polls every 20 ms for up to 10 s before giving up with an exception.
    double until = Now_S() + 10;
    while (!Tcp_Listening(tcp_port_) && Now_S() < until)
        usleep(20000);
    if (!Tcp_Listening(tcp_port_))
        throw std::runtime_error("ser2net did not start listening (is it installed?)");
}

void SerialServer::kill_hard()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int Open_In_Other_Process(int port)
{
    // The helper prints one integer. A failed popen or output with no number counts as 1, which
    // callers compare against 0.
    std::string cmd = std::string(ORN_COM_OPEN_PATH) + " " + std::to_string(port);
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return 1;
    int result = 1;
    if (std::fscanf(p, "%d", &result) != 1)
        result = 1;
    pclose(p);
    return result;
}

double Now_S()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The monotonic clock is unaffected by wall-clock changes, so deadlines built on it do not
    // jump.
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}
