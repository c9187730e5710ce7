/*
 * Runs the built orn-config as a child process and gives the tests what it printed, its exit code
 * and its run time. It also writes out the request frames Read all and Write all are expected to
 * send, and reads back the simulator's log and state file. CliProcess forks and execs in its
 * constructor. pump reads one chunk from whichever pipe is ready; wait_for and finish loop over
 * it, and both add to the same CliRun. The child's environment is copied from this process's
 * environ when it is built, so what CliTest::SetUp sets reaches every child started after it.
 */
#include "tests/cli/cli_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ORN_CONFIG_PATH
#error "ORN_CONFIG_PATH must name the built orn-config"
#endif

extern char **environ;

CliProcess::CliProcess(const std::vector<std::string> &args, const std::vector<std::string> &env, int stdin_fd,
                       const std::string &user, const std::vector<std::string> &wrapper)
{
    int out[2], err[2];
    // With close-on-exec, the child keeps the write ends only as its stdout and stderr, which dup2
    // makes. Once the parent closes its own copies, a read returns 0 when the child and anything
    // it started have exited.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> argv_s;
    // setpriv switches to `user` with the nogroup group and no supplementary groups; "--" ends its
    // options so orn-config's arguments reach orn-config.
    if (!user.empty())
        argv_s = {"/usr/bin/setpriv", "--reuid=" + user, "--regid=nogroup", "--clear-groups", "--"};
    argv_s.insert(argv_s.end(), wrapper.begin(), wrapper.end());
    argv_s.push_back(ORN_CONFIG_PATH);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // Each entry is a "NAME=" prefix, matched with rfind(d, 0) as a starts-with test. Each given
    // variable drops its inherited value before its own is appended, so "ORN_RUN_DIR=" alone
    // leaves the variable set and empty.
    std::vector<std::string> dropped = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    for (const std::string &e : env)
        dropped.push_back(e.substr(0, e.find('=') + 1));   // given anew
    std::vector<std::string> env_s;
    for (char **e = environ; *e; ++e) {
        std::string v = *e;
        bool keep = true;
        for (const std::string &d : dropped)
            keep &= v.rfind(d, 0) != 0;
        if (keep)
            env_s.push_back(v);
    }
    env_s.insert(env_s.end(), env.begin(), env.end());
    // These pointers point into argv_s and env_s, so those vectors must not change from here until
    // execve.
    std::vector<char *> argv_p, env_p;
    for (std::string &a : argv_s)
        argv_p.push_back(a.data());
    argv_p.push_back(nullptr);
    for (std::string &e : env_s)
        env_p.push_back(e.data());
    env_p.push_back(nullptr);

    start_s_ = Now_S();
    pid_ = fork();
    if (pid_ == 0) {
        int in = stdin_fd >= 0 ? stdin_fd : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (stdin_fd >= 0)
            setsid();   // the terminal given becomes ours to read
        execve(argv_p[0], argv_p.data(), env_p.data());
        // Reached only when execve failed, so finish reports 127. _exit leaves the forked copy's
        // exit handlers and buffered output alone.
        _exit(127);
    }
    // Without closing the parent's write ends, the pipes would never reach end of file, and finish
    // would wait until its time ran out and then kill the child.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

CliProcess::~CliProcess()
{
    // finish sets pid_ to -1, so this only kills a child whose test ended before calling finish.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        close(out_);
    if (err_ >= 0)
        close(err_);
}

void CliProcess::pump(double until_s)
{
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    double left = until_s - Now_S();
    // The wait is rounded up by 1 ms, so it never ends just short of the deadline. For example,
    // 0.4 ms left gives (int)0.4 + 1 = 1 ms; once the deadline has passed, poll only checks. A
    // closed pipe's descriptor is -1, and poll ignores it.
    if (poll(p, 2, left > 0 ? (int)(left * 1000) + 1 : 0) <= 0)
        return;
    char buf[8192];
    for (int i = 0; i < 2; ++i)
        if (p[i].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? run_.out : run_.err).append(buf, (size_t)n);
            else if (n == 0) {
                close(p[i].fd);
                (i == 0 ? out_ : err_) = -1;
            }
        }
}

bool CliProcess::wait_for(const std::string &text, double seconds, bool err)
{
    double until = Now_S() + seconds;
    for (;;) {
        // Searches everything read so far, so text that arrived during an earlier call counts at
        // once.
        if ((err ? run_.err : run_.out).find(text) != std::string::npos)
            return true;
        if (Now_S() >= until || (out_ < 0 && err_ < 0))
            return false;
        pump(until);
    }
}

void CliProcess::signal(int signal_number)
{
    if (pid_ > 0)
        kill(pid_, signal_number);
}

CliRun CliProcess::finish(double seconds)
{
    double until = Now_S() + seconds;
    while ((out_ >= 0 || err_ >= 0) && Now_S() < until)
        pump(until);
    int status = 0;
    // A pipe still open at the deadline means the child did not finish in time; it is killed so
    // that waitpid does not block.
    if (out_ >= 0 || err_ >= 0)
        kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    run_.seconds = Now_S() - start_s_;
    // A child ended by a signal is reported as 128 plus the signal number: SIGINT gives 130, as
    // the Ctrl+C test expects.
    run_.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run_;
}

CliRun Run_Cli(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    return CliProcess(args, env).finish();
}

namespace {

std::string frame(std::vector<uint8_t> bytes) { return To_Hex(With_Crc(std::move(bytes))); }

std::string read_register(int address)
{
    // Unit 1, function 3, a two-byte address and a count of 1; for example, 0x1F00 gives 01 03 1F
    // 00 00 01.
    return frame({1, 3, (uint8_t)(address >> 8), (uint8_t)address, 0, 1});
}

std::string write_register(int address, int value)
{
    // The address high byte is always 0, which holds for every register written here (all below
    // 14).
    return frame({1, 6, 0, (uint8_t)address, (uint8_t)(value >> 8), (uint8_t)value});
}

}  // namespace

// The converter's map: 0x1F00 identification, 1 mode, 2 device ID, 3 and 4
// Tx1 baud and format, 5 the Tx1 table, 6 and 7 Tx2 baud and format, 8 the
// Tx2 table, 10-13 the time-outs and intervals.  A row read carries the row
// 1-40 in its count field; a row write is 13 bytes with the index 0-39.
std::vector<std::string> Read_All_Frames(int mode)
{
    // Mode 1 has Tx1 as master, mode 2 Tx2, mode 3 both; both ports' baud and format registers are
    // read in every mode. Mode 3 gives 5 + 40 + 2 + 40 + 4 = 91 frames, the "91 of 91" the
    // progress test looks for.
    bool tx1 = mode == 1 || mode == 3, tx2 = mode == 2 || mode == 3;
    std::vector<std::string> out{read_register(0x1F00), read_register(2), read_register(1), read_register(3),
                                 read_register(4)};
    for (int row = 1; tx1 && row <= 40; ++row)
        out.push_back(frame({1, 3, 0, 5, 0, (uint8_t)row}));
    out.push_back(read_register(6));
    out.push_back(read_register(7));
    for (int row = 1; tx2 && row <= 40; ++row)
        out.push_back(frame({1, 3, 0, 8, 0, (uint8_t)row}));
    for (int address : {10, 11, 12, 13})
        out.push_back(read_register(address));
    return out;
}

std::vector<std::string> Write_All_Frames(const Configuration &c)
{
    bool tx1 = c.mode == 1 || c.mode == 3, tx2 = c.mode == 2 || c.mode == 3;
    auto rows = [&](int address, const PortConfig &p) {
        std::vector<std::string> out;
        for (int i = 0; i < 40; ++i) {
            const CommandRow &r = p.commands[(size_t)i];
            // Unit, function, address, row index and the row's six bytes make 11 bytes; the CRC
            // makes them 13.
            out.push_back(frame({1, 6, 0, (uint8_t)address, (uint8_t)i, r[0], r[1], r[2], r[3], r[4], r[5]}));
        }
        return out;
    };
    std::vector<std::string> out{write_register(1, c.mode), write_register(3, c.tx1.baud),
                                 write_register(4, c.tx1.format)};
    if (tx1)
        for (std::string &f : rows(5, c.tx1))
            out.push_back(f);
    out.push_back(write_register(6, c.tx2.baud));
    out.push_back(write_register(7, c.tx2.format));
    if (tx2)
        for (std::string &f : rows(8, c.tx2))
            out.push_back(f);
    out.push_back(write_register(10, c.tx1.timeout));
    out.push_back(write_register(11, c.tx1.interval));
    out.push_back(write_register(12, c.tx2.timeout));
    out.push_back(write_register(13, c.tx2.interval));
    return out;
}

std::vector<std::string> Log_Frames(const std::string &log_path, const char *direction)
{
    std::vector<std::string> out;
    std::istringstream in(Read_Text_File(log_path));
    std::string prefix = std::string(direction) + " ";
    for (std::string line; std::getline(in, line);) {
        // The prefix ends in a space, so "rx" does not match a line that starts "rxq".
        if (line.rfind(prefix, 0) != 0)
            continue;
        size_t bytes = line.find(' ', prefix.size());   // after the time
        // A line with no bytes after its time gives "", so the count of frames still matches the
        // count of lines.
        out.push_back(bytes == std::string::npos ? "" : line.substr(bytes + 1));
    }
    return out;
}

DevsimState Load_Sim_State(const std::string &path)
{
    DevsimState s;
    Devsim_Default_State(s);
    std::string error;
    // EXPECT rather than ASSERT: a state that does not parse is reported, and the defaults set
    // above are returned.
    EXPECT_TRUE(Devsim_Parse_State(Read_Text_File(path), s, error)) << path << ": " << error;
    return s;
}

Configuration From_Sim_State(const DevsimState &s)
{
    Configuration c;
    // Only the low byte of the identification is kept.
    c.ident = s.ident & 0xFF;
    c.mode = s.regs[SIM_REG_MODE];
    c.device_id = s.regs[SIM_REG_DEVICE_ID];
    c.tx1 = {s.regs[SIM_REG_TX1_BAUD], s.regs[SIM_REG_TX1_FORMAT], s.regs[SIM_REG_TX1_TIMEOUT],
             s.regs[SIM_REG_TX1_INTERVAL], {}};
    c.tx2 = {s.regs[SIM_REG_TX2_BAUD], s.regs[SIM_REG_TX2_FORMAT], s.regs[SIM_REG_TX2_TIMEOUT],
             s.regs[SIM_REG_TX2_INTERVAL], {}};
    for (int r = 0; r < DEVSIM_ROWS; ++r)
        for (int i = 0; i < 6; ++i) {
            c.tx1.commands[(size_t)r][(size_t)i] = s.tx1[r][i];
            c.tx2.commands[(size_t)r][(size_t)i] = s.tx2[r][i];
        }
    return c;
}

Configuration Initial_Configuration()
{
    Configuration c;
    c.ident = 0x12;
    c.mode = 3;
    c.device_id = 1;
    c.tx1 = {3, 0, 1000, 100, {}};
    c.tx2 = {3, 0, 1000, 100, {}};
    c.tx1.commands[0] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    c.tx1.commands[1] = {0x02, 0x04, 0x00, 0x10, 0x00, 0x04};
    c.tx1.commands[2] = {0x01, 0x06, 0x00, 0x05, 0x00, 0x01};
    c.tx2.commands[0] = {0x05, 0x03, 0x01, 0x00, 0x00, 0x02};
    c.tx2.commands[1] = {0x06, 0x10, 0x00, 0x20, 0x00, 0x02};
    return c;
}

void CliTest::SetUp()
{
    ScratchDir::SetUp();
    sys_ = dir_ + "/sys";
    std::filesystem::create_directories(sys_ + "/class/tty");
    setenv("ORN_SYS_ROOT", sys_.c_str(), 1);
    // A short reply allowance keeps runs against silent ports quick; tests that need longer pass
    // ORN_REPLY_ALLOWANCE_S in the child's own environment.
    setenv("ORN_REPLY_ALLOWANCE_S", "0.3", 1);
    // Unset in this process too, so a child started directly with forkpty, not through CliProcess,
    // also has no display.
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

void CliTest::TearDown()
{
    unsetenv("ORN_SYS_ROOT");
    unsetenv("ORN_REPLY_ALLOWANCE_S");
    ScratchDir::TearDown();
}
