// A converter on another machine, behind a serial server: Debian's ser2net
// on loopback serves the simulated converter's pty, raw and RFC 2217, and
// the command line reaches it with --port tcp://... and rfc2217://...  What
// goes over the wire is checked where the converter sees it (the
// simulator's log and state), and against the same commands on the pty.
#include "config/config_file.h"
#include "tests/cli/cli_support.h"

#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <termios.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Mode {
    const char *name;
    bool rfc2217;
};

void PrintTo(const Mode &m, std::ostream *os) { *os << m.name; }

// A buffer CSV without its time column.
std::string without_time(const std::string &csv)
{
    std::string out;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);)
        out += line.substr(line.find(',') + 1) + "\n";
    return out;
}

class CliNetwork : public CliTest, public ::testing::WithParamInterface<Mode> {};

INSTANTIATE_TEST_SUITE_P(Servers, CliNetwork, ::testing::Values(Mode{"raw", false}, Mode{"rfc2217", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(CliNetwork, ReadBufferAndDiffThroughTheServerGiveWhatThePortGives)
{
    Simulator sim(225, {"--static-buffer", "--log", path("sim.log")});
    SerialServer server(sim.pty(), GetParam().rfc2217);

    CliRun direct = Run_Cli({"read", "--port", sim.pty()});
    ASSERT_EQ(direct.code, 0) << direct.err;
    size_t frames_before = Log_Frames(path("sim.log")).size();
    CliRun remote = Run_Cli({"read", "--port", server.address()});
    ASSERT_EQ(remote.code, 0) << remote.err;
    EXPECT_EQ(remote.out, direct.out);
    // The converter saw the same requests, in the same order, once each.
    std::vector<std::string> frames = Log_Frames(path("sim.log"));
    std::vector<std::string> second(frames.begin() + (long)frames_before, frames.end());
    EXPECT_EQ(second, Read_All_Frames(Initial_Configuration().mode));

    CliRun buffer_direct = Run_Cli({"buffer", "--format", "csv", "--port", sim.pty()});
    CliRun buffer_remote = Run_Cli({"buffer", "--format", "csv", "--port", server.address()});
    ASSERT_EQ(buffer_remote.code, 0) << buffer_remote.err;
    EXPECT_TRUE(without_time(buffer_remote.out) == without_time(buffer_direct.out)) << "the buffers differ";
    EXPECT_EQ(std::count(buffer_remote.out.begin(), buffer_remote.out.end(), ','), 2 * 500);

    Write_Text_File(path("read.json"), remote.out);
    CliRun same = Run_Cli({"diff", "read.json", "--port", server.address()});
    EXPECT_EQ(same.code, 0) << same.out << same.err;
    Configuration other = Initial_Configuration();
    other.tx1.timeout = 4321;
    Write_Text_File(path("other.json"), Config_To_Json(other));
    CliRun differs = Run_Cli({"diff", "other.json", "--port", server.address()});
    EXPECT_EQ(differs.code, 1) << differs.out << differs.err;
    EXPECT_NE(differs.out.find("4321"), std::string::npos) << differs.out;
}

TEST_P(CliNetwork, WritesValuesAndRowsFullOfFFBytesWhole)
{
    Simulator sim(225, {"--log", path("sim.log"), "--state", path("sim.state")});
    SerialServer server(sim.pty(), GetParam().rfc2217);

    // 0xFF in every position a frame carries data: a time-out of 65535 and
    // a row writing FF00 to slave 255, register 00FF.  Telnet doubles each
    // such byte on the way; the converter must see it once.
    Configuration c = Initial_Configuration();
    c.mode = 3;
    c.tx2.timeout = 65535;
    c.tx1.commands[0] = {255, 5, 0x00, 0xFF, 0xFF, 0x00};
    c.tx1.commands[1] = {0xFF, 3, 0xFF, 0xFE, 0x00, 0x01};
    Write_Text_File(path("c.json"), Config_To_Json(c));
    CliRun write = Run_Cli({"write", "c.json", "--all", "--yes", "--port", server.address()});
    ASSERT_EQ(write.code, 0) << write.out << write.err;

    Configuration kept = From_Sim_State(Load_Sim_State(path("sim.state")));
    kept.ident = c.ident;
    EXPECT_EQ(kept, c);
    std::vector<std::string> frames = Log_Frames(path("sim.log"));
    std::vector<std::string> writes = Write_All_Frames(c);
    // The writes went as they are, in order (what follows is the read-back).
    auto at = std::search(frames.begin(), frames.end(), writes.begin(), writes.end());
    EXPECT_NE(at, frames.end()) << "the write frames are not in the converter's log in order";

    CliRun read = Run_Cli({"read", "--port", server.address()});
    ASSERT_EQ(read.code, 0) << read.err;
    Configuration back;
    std::string why;
    std::vector<std::string> notes;
    ASSERT_TRUE(Config_From_Json(read.out, back, why, notes)) << why;
    back.ident = c.ident;
    EXPECT_EQ(back, c);
}

TEST_P(CliNetwork, AnRfc2217ServerIsToldTheConvertersLineARawOneKeepsItsOwn)
{
    Simulator sim(225);
    SerialServer server(sim.pty(), GetParam().rfc2217, "19200e71");
    CliProcess watch({"buffer", "--format", "csv", "--watch", "0.2", "--count", "10", "--port", server.address()});
    ASSERT_TRUE(watch.wait_for("time,", 10));
    // The pty's settings are those the server set on it: looked at while
    // the buffer is read (the server sets the line as it goes).
    std::vector<speed_t> speeds;
    for (int i = 0; i < 30; ++i) {
        int fd = open(sim.pty().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        close(fd);
        speeds.push_back(cfgetospeed(&t));
        if (GetParam().rfc2217 && speeds.back() == B9600) {
            EXPECT_EQ(t.c_cflag & CSIZE, (tcflag_t)CS8);
            EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    CliRun run = watch.finish(20);
    EXPECT_EQ(run.code, 0) << run.err;
    if (GetParam().rfc2217)
        EXPECT_EQ(speeds.back(), (speed_t)B9600) << "told 9600 8N1";
    else
        EXPECT_EQ(std::count(speeds.begin(), speeds.end(), (speed_t)B19200), (long)speeds.size()) << "left alone";
}

TEST_P(CliNetwork, AServerServingAnotherClientIsAPortInUse)
{
    Simulator sim(225);
    SerialServer server(sim.pty(), GetParam().rfc2217);
    CliProcess watch({"buffer", "--format", "csv", "--watch", "0.2", "--count", "15", "--port", server.address()});
    ASSERT_TRUE(watch.wait_for("time,", 10));
    CliRun second = Run_Cli({"read", "--port", server.address()});
    EXPECT_EQ(second.code, 3) << second.err;
    EXPECT_NE(second.err.find(server.address() + " is in use by another program. Close that program and try again."),
              std::string::npos)
        << second.err;
    CliRun first = watch.finish(20);
    EXPECT_EQ(first.code, 0) << "the first client is not disturbed: " << first.err;
}

TEST_P(CliNetwork, AServerThatDiesMidReadIsAnUnpluggedConverter)
{
    // Each reply 40 ms late: a read lasts seconds, the server dies in it.
    Simulator sim(225, {"--fault", "delay=40"});
    SerialServer server(sim.pty(), GetParam().rfc2217);
    CliProcess read({"read", "--port", server.address()});
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    server.kill_hard();
    CliRun run = read.finish(30);
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.err.find("The converter on " + server.address() + " was unplugged"), std::string::npos) << run.err;
    EXPECT_LT(run.seconds, 8) << "a dropped connection is seen at once, not waited out";
}

TEST(CliNetworkConnect, AddressesThatLeadNowhereSayWhyAndWhatToDo)
{
    // A server whose queue of connections is full does not answer a new one.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, (sockaddr *)&a, sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    getsockname(listener, (sockaddr *)&a, &len);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, (sockaddr *)&a, sizeof a);
        fillers.push_back(f);
    }
    std::string silent = "tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    std::string nobody = "rfc2217://127.0.0.1:" + std::to_string(Free_Tcp_Port());

    const struct {
        std::string port;
        int code;
        std::string says;
        double at_most_s;
    } cases[] = {
        {silent, 3, "did not take the connection within 3 s", 6},
        {nobody, 3, nobody + " does not answer: no serial server listens on that port", 3},
        {"tcp://127.0.0.1", 2, "the address has no port", 3},
        {"tcp://127.0.0.1:70000", 2, "is no TCP port (1 to 65535)", 3},
        {"rfc2217://cabinet pi:3001", 2, "is no host name or address", 3},
        {"telnet://127.0.0.1:23", 3, "cannot open telnet://127.0.0.1:23", 3},
    };
    for (const auto &c : cases) {
        CliRun run = Run_Cli({"read", "--port", c.port});
        EXPECT_EQ(run.code, c.code) << c.port << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.port << ": " << run.err;
        EXPECT_LT(run.seconds, c.at_most_s) << c.port;
        EXPECT_TRUE(run.out.empty()) << c.port;
    }
    for (int f : fillers)
        close(f);
    close(listener);
}

}  // namespace
