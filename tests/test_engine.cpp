// The exchange engine on the faults of a real line: exception replies judged
// at once, long replies paced at the line's speed, late and doubled replies
// kept from the next request, a port left as it was found, a line that
// reads nothing without being gone, both line backends through one table of
// cases, and a trace that holds exactly what crossed the line.
#include "config/words.h"
#include "modbus/exchange.h"
#include "modbus/recorder.h"
#include "modbus/modbus_api.h"
#include "platform/orn_status.h"
#include "platform/port_map.h"
#include "platform/serial.h"
#include "platform/serial_backend.h"
#include "tests/support/device_ui.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <memory>

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kCom = 232;

std::string framed(const char *hex) { return To_Hex(With_Crc(Hex(hex))); }

// Keeps what a link's trace point reports.
struct Recorder : TraceSink {
    std::vector<std::pair<TraceDirection, std::string>> frames;
    std::vector<std::pair<ExchangeKind, int>> exchanges;
    std::vector<ExchangeOutcome> outcomes;
    void frame(double, TraceDirection direction, const unsigned char *bytes, int length) override
    {
        frames.push_back({direction, To_Hex(bytes, (size_t)length)});
    }
    void exchange(double, double duration_s, ExchangeKind kind, int result, const ExchangeOutcome &outcome) override
    {
        EXPECT_GE(duration_s, 0);
        exchanges.push_back({kind, result});
        outcomes.push_back(outcome);
    }
    std::vector<std::string> of(TraceDirection d) const
    {
        std::vector<std::string> out;
        for (auto &[dir, hex] : frames)
            if (dir == d)
                out.push_back(hex);
        return out;
    }
};

class Engine : public ScratchDir {
protected:
    // The simulated converter with these arguments, its port opened with a
    // reply allowance of `allowance` seconds.
    void start(std::vector<std::string> args, double allowance = 0.3)
    {
        args.insert(args.end(), {"--static-buffer", "--log", path("traffic.log")});
        sim_ = std::make_unique<Simulator>(kCom, args);
        link_.port = kCom;
        link_.trace = &trace_;
        ASSERT_EQ(Link_Open(link_), 0);
        ASSERT_EQ(SetComTime(kCom, allowance), 0);
    }
    void TearDown() override
    {
        Link_Close(link_);
        sim_.reset();
        ScratchDir::TearDown();
    }
    std::unique_ptr<Simulator> sim_;
    ModbusLink link_;
    Recorder trace_;
};

TEST_F(Engine, AnExceptionReplyIsJudgedAsSoonAsItIsWhole)
{
    const struct {
        const char *what;
        int count;   // registers read (500: the data buffer)
        int address;
    } cases[] = {{"one register", 1, 0x1F00}, {"the data buffer", 500, 9}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        start({"--fault", "exception=2"}, 1.0);
        std::vector<int> values((size_t)c.count, -7);
        double t0 = Now_S();
        EXPECT_EQ(ORN_RW(link_, 3, c.address, c.count, 0.1f, values.data()), ORN_EXCEPTION);
        double took = Now_S() - t0;
        // Far short of the 1 s deadline; the bench measures the few milliseconds.
        EXPECT_LT(took, 0.1 + 0.25) << "not at the deadline, 1 s and more later";
        EXPECT_EQ(Read_Text_File(path("R_OC_Error.txt")), "Error Number: 83\nCommand error : error Addr\n");
        EXPECT_EQ(values[0], -7);
        Link_Close(link_);
        sim_.reset();
    }
    // A row read too, with its 10 ms wait.
    start({"--fault", "exception=3"}, 1.0);
    Set_Array(link_.frame, 1, 3, 5, 1);
    int row[6];
    double t0 = Now_S();
    EXPECT_EQ(ORN_Read_Array(link_, 8, 11, 3, row), ORN_EXCEPTION);
    EXPECT_LT(Now_S() - t0, 0.01 + 0.25);
    EXPECT_EQ(Read_Text_File(path("R_ORN_Error.txt")), "Error Number: 83\nCommand error : error Data\n");
}

TEST_F(Engine, TheDeadlineFitsTheReplysTimeOnTheWire)
{
    // 1,005 bytes at 9600 baud take 1.05 s, after a turnaround of 100 ms.
    start({"--fault", "paced=9600,100"}, COM_DEFAULT_TIMEOUT_S);
    std::vector<int> words(500, -7);
    double t0 = Now_S();
    EXPECT_EQ(ORN_RW(link_, 3, 9, 500, 0.1f, words.data()), 1);
    double took = Now_S() - t0;
    EXPECT_GT(took, 0.1 + 1.0) << "paced as a real line";
    EXPECT_NE(words[499], -7);
    Link_Close(link_);
    sim_.reset();

    // A silent device still fails a one-register read in about 1.1 s.
    start({"--fault", "none"}, COM_DEFAULT_TIMEOUT_S);
    int value = -7;
    t0 = Now_S();
    EXPECT_EQ(ORN_RW(link_, 3, 1, 1, 0.1f, &value), ORN_TIMEOUT);
    took = Now_S() - t0;
    EXPECT_GE(took, 1.1);
    EXPECT_LT(took, 1.14);
}

TEST_F(Engine, ALateReplyIsNotTakenForTheNextOne)
{
    // The Tx1 baud code (3) comes 550 ms after its request, when the master
    // has given up at 0.1 + 0.3 s; the format code (2) is asked next.
    Write_Text_File(path("state.txt"), "tx1_baud = 3\ntx1_format = 2\n");
    start({"--state", path("state.txt"), "--fault", "late=550@1"});
    int value = -7;
    EXPECT_EQ(ORN_RW(link_, 3, 3, 1, 0.1f, &value), ORN_TIMEOUT);
    EXPECT_EQ(ORN_RW(link_, 3, 4, 1, 0.1f, &value), 1);
    EXPECT_EQ(value, 2) << "the format code, not the late baud code";
    std::vector<std::string> dropped = trace_.of(TRACE_DROPPED);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], framed("01 03 02 00 03"));
    ASSERT_EQ(trace_.outcomes.size(), 2u);
    EXPECT_EQ(trace_.outcomes[0].kind, OUTCOME_NO_REPLY);
    EXPECT_EQ(trace_.outcomes[1].kind, OUTCOME_OK);
    EXPECT_EQ(trace_.outcomes[1].dropped, 7) << "the late reply is named with the exchange it came before";

    // A reply sent twice: the second copy is not the next reply either.
    Link_Close(link_);
    sim_.reset();
    trace_ = Recorder{};
    start({"--state", path("state.txt"), "--fault", "twice@1"});
    EXPECT_EQ(ORN_RW(link_, 3, 3, 1, 0.1f, &value), 1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(ORN_RW(link_, 3, 4, 1, 0.1f, &value), 1);
    EXPECT_EQ(value, 2);
}

TEST_F(Engine, BothLinesGiveTheSameResultsForTheSameReplies)
{
    // The identification read; the simulator shapes its reply by a fault,
    // the memory line is given the bytes such a reply would hold.
    std::vector<uint8_t> good = With_Crc(Hex("01 03 02 E8 12"));
    std::vector<uint8_t> bad_crc = good;
    bad_crc[5] ^= 0x5A;
    const struct {
        const char *what, *fault;
        std::vector<uint8_t> reply;
        int result;
        std::string diag;
    } cases[] = {
        {"success", nullptr, good, 1, ""},
        {"exception", "exception=2", With_Crc(Hex("01 83 02")), ORN_EXCEPTION,
         "Error Number: 83\nCommand error : error Addr\n"},
        {"silence", "none", {}, ORN_TIMEOUT, "Read 0 Time-Out\n"},
        {"short", "short", std::vector<uint8_t>(good.begin(), good.end() - 1), ORN_SHORT_REPLY,
         "ComRd error CRstat=6\n"},
        {"checksum", "crc_lo", bad_crc, ORN_BAD_CRC, "Verify CRC error vc=-1\n1\n3\n2\ne8\n12\n2c\n49\n"},
    };
    const std::vector<uint8_t> request = With_Crc(Hex("01 03 1F 00 00 01"));
    for (const SerialBackend *line : {&kPosixLine, &kMemoryLine})
        for (auto &c : cases) {
            SCOPED_TRACE(std::string(line->name) + ", " + c.what);
            if (line == &kPosixLine) {
                start(c.fault ? std::vector<std::string>{"--fault", c.fault} : std::vector<std::string>{});
            } else {
                Memory_Line_Serve(kCom, c.reply.data(), (int)c.reply.size());
                link_ = ModbusLink{};
                link_.port = kCom;
                link_.line = &kMemoryLine;
                ASSERT_EQ(Link_Open(link_), 0);
            }
            int value = -7;
            EXPECT_EQ(ORN_RW(link_, 3, 0x1F00, 1, 0.1f, &value), c.result);
            EXPECT_EQ(Read_Text_File(path("R_OC_Error.txt")), c.diag);
            EXPECT_EQ(value, c.result == 1 ? 0xE812 : -7);
            if (line == &kMemoryLine) {
                EXPECT_EQ(To_Hex(Memory_Line_Written(kCom)), To_Hex(request));
            }
            Link_Close(link_);
            sim_.reset();
        }
}

// Every exchange's outcome is named from its bytes, once: the number the
// exchange function returns keeps its established meaning, and the words
// for people go by the outcome.  Three replies the numbers misname: a row
// reply whose checksum's high byte is wrong (the number says "no reply"),
// a 5-byte reply without the error bit (it says "exception"), and a port
// that went away while a row write was sent (it says "exception" too).
class Outcomes : public ScratchDir {};

TEST_F(Outcomes, EachIsNamedFromTheBytesAndTheWordsFollowIt)
{
    constexpr int port = 250;
    std::vector<uint8_t> row = With_Crc(Hex("01 03 06 01 03 00 00 00 0A"));
    std::vector<uint8_t> row_crc_hi = row;
    row_crc_hi.back() ^= 0x40;
    std::vector<uint8_t> row_crc_lo = row;
    row_crc_lo[row.size() - 2] ^= 0x01;
    const std::vector<uint8_t> row_write = With_Crc(Hex("01 06 00 05 01 01 03 00 00 00 0A"));
    std::vector<uint8_t> other_echo = row_write;
    other_echo[6] = 0x04;
    other_echo = With_Crc(std::vector<uint8_t>(other_echo.begin(), other_echo.end() - 2));
    enum What { RW_READ, RW_WRITE, ROW_READ, ROW_WRITE };
    const struct {
        const char *name;
        What what;
        std::vector<uint8_t> reply;
        int write_failure;
        int result;   // the function's number
        OutcomeKind kind;
        int detail;
        const char *words;   // the start of what a person reads
    } cases[] = {
        {"a register read", RW_READ, With_Crc(Hex("01 03 02 E8 12")), 0, 1, OUTCOME_OK, 0, ""},
        {"an exception", RW_READ, With_Crc(Hex("01 83 02")), 0, ORN_EXCEPTION, OUTCOME_EXCEPTION, 2,
         "The converter refused the request: exception 2, illegal data address."},
        {"5 bytes without the error bit", RW_READ, Hex("01 03 02 E8 12"), 0, ORN_EXCEPTION, OUTCOME_SHORT_REPLY, 5,
         "The reply was cut short: 5 of 7 bytes came."},
        {"silence", RW_READ, {}, 0, ORN_TIMEOUT, OUTCOME_NO_REPLY, 0, "No reply within"},
        {"a byte count of 4 for one register", RW_READ, With_Crc(Hex("01 03 04 E8 12")), 0, ORN_BYTE_COUNT_HIGH,
         OUTCOME_BYTE_COUNT, 4, "The reply announced 4 data bytes where 2 were asked for."},
        {"a register write echoed", RW_WRITE, With_Crc(Hex("01 06 00 0A 10 E1")), 0, 1, OUTCOME_OK, 0, ""},
        {"a register write echoed otherwise", RW_WRITE, With_Crc(Hex("01 06 00 0A 10 E2")), 0, ORN_BAD_ECHO,
         OUTCOME_ECHO_DIFFERS, 0, "The converter answered the write with other content"},
        {"a row read", ROW_READ, row, 0, 1, OUTCOME_OK, 0, ""},
        {"a row reply, checksum high byte wrong", ROW_READ, row_crc_hi, 0, ORN_TIMEOUT, OUTCOME_CHECKSUM,
         CHECKSUM_HIGH, "The reply's checksum was wrong"},
        {"a row reply, checksum low byte wrong", ROW_READ, row_crc_lo, 0, ORN_EXCEPTION, OUTCOME_CHECKSUM,
         CHECKSUM_LOW, "The reply's checksum was wrong"},
        {"a row reply of 5 bytes", ROW_READ, std::vector<uint8_t>(row.begin(), row.begin() + 5), 0, ORN_EXCEPTION,
         OUTCOME_SHORT_REPLY, 5, "The reply was cut short: 5 of 11 bytes came."},
        {"a row write echoed", ROW_WRITE, row_write, 0, 1, OUTCOME_OK, 0, ""},
        {"a row write echoed otherwise", ROW_WRITE, other_echo, 0, ORN_BAD_CRC, OUTCOME_ECHO_DIFFERS, 0,
         "The converter answered the write with other content"},
        {"a port gone while a row write is sent", ROW_WRITE, {}, COM_ERR_GONE, ORN_EXCEPTION, OUTCOME_PORT_GONE,
         COM_ERR_GONE, "The converter on COM250"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Memory_Line_Serve(port, c.reply.data(), (int)c.reply.size());
        Memory_Line_Fail_Writes(port, c.write_failure);
        ExchangeRecorder recorder;
        ModbusLink link;
        link.port = port;
        link.line = &kMemoryLine;
        link.trace = &recorder;
        ASSERT_EQ(Link_Open(link), 0);
        int values[8] = {};
        int result = 0;
        switch (c.what) {
        case RW_READ: result = ORN_RW(link, 3, 0x1F00, 1, 0.1f, values); break;
        case RW_WRITE: result = ORN_RW(link, 6, 10, 4321, 0.1f, values); break;
        case ROW_READ:
            Set_Array(link.frame, 1, 3, 5, 1);
            result = ORN_Read_Array(link, 8, 11, 3, values);
            break;
        case ROW_WRITE: {
            const int bytes[6] = {1, 3, 0, 0, 0, 10};
            int n = Set_W_Array(link.frame, 1, 6, 5, 3, bytes, 1);
            result = ORN_Write_Para(link, n, n);
            break;
        }
        }
        EXPECT_EQ(result, c.result);
        const ExchangeRecord &r = recorder.last();
        EXPECT_EQ(r.outcome.kind, c.kind) << Outcome_Text(r.outcome);
        EXPECT_EQ(r.outcome.detail, c.detail) << Outcome_Text(r.outcome);
        EXPECT_EQ(link.unsettled, c.kind != OUTCOME_OK && c.kind != OUTCOME_EXCEPTION) << "the line settles after it";
        if (result <= 0) {
            std::string words = Failure_Words(result, &r, port, 0);
            EXPECT_EQ(words.rfind(c.words, 0), 0u) << words;
        }
        Link_Close(link);
    }
    Memory_Line_Fail_Writes(port, 0);
}

// A pty standing in for a port, with settings of its own.
class PortAsFound : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        char name[256];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ASSERT_EQ(symlink(name, Port_Device_Path(241).c_str()), 0);
        node_ = name;
    }
    void TearDown() override
    {
        CloseCom(241);
        close(master_);
        close(slave_);
        ScratchDir::TearDown();
    }
    int master_ = -1, slave_ = -1;
    std::string node_;
};

TEST_F(PortAsFound, ItsLineSettingsComeBackWhenItIsReleased)
{
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    cfsetispeed(&before, B19200);
    cfsetospeed(&before, B19200);
    before.c_lflag |= ICANON | ECHO;
    before.c_cc[VMIN] = 5;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(slave_, &before), 0);

    ASSERT_EQ(OpenCom(241, "COM241"), 0);   // as the port scan's probe and a connection do
    termios during{};
    ASSERT_EQ(tcgetattr(slave_, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u) << "raw while it is ours";
    EXPECT_EQ(cfgetispeed(&during), (speed_t)B9600);
    ASSERT_EQ(CloseCom(241), 0);

    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetispeed(&after), (speed_t)B19200);
    EXPECT_EQ(after.c_cc[VMIN], 5);
    EXPECT_EQ(Open_In_Other_Process(241), 0) << "and no claim is left on it";
}

TEST_F(PortAsFound, ALineReadingNothingIsNotAVanishedDevice)
{
    // Another program that ignored the lock set the line to VMIN 0: a read
    // of nothing then returns 0 bytes at once, while the device is there.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root opens a port held with TIOCEXCL";
    ModbusLink link;
    link.port = 241;
    ASSERT_EQ(Link_Open(link), 0);
    ASSERT_EQ(SetComTime(241, 0.2), 0);
    int other = open(node_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    termios t{};
    tcgetattr(other, &t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(other, TCSANOW, &t);
    int value = -7;
    EXPECT_EQ(ORN_RW(link, 3, 1, 1, 0.1f, &value), ORN_TIMEOUT) << "silence, not COM_ERR_GONE";
    // The reply comes after the next request: it is read whole.
    std::vector<uint8_t> reply = With_Crc(Hex("01 03 02 00 07"));
    tcflush(master_, TCIFLUSH);
    std::thread device([&] {
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, 3000);
        Delay(0.05);
        (void)!write(master_, reply.data(), reply.size());
    });
    EXPECT_EQ(ORN_RW(link, 3, 1, 1, 0.1f, &value), 1);
    device.join();
    EXPECT_EQ(value, 7);
    close(other);
    Link_Close(link);
}

// What the window kept of the session's exchanges during first contact.
using TracedReadAll = device_ui::DeviceUi;

TEST_F(TracedReadAll, TheTraceHoldsExactlyTheBytesOnTheLine)
{
    device(state(3));
    pick();
    ASSERT_EQ(panel_visible(gv.panel), 1);
    std::vector<std::string> rx, tx;
    for (const std::string &line : sim_->log_lines(path("traffic.log"))) {
        std::string hex = line.substr(line.find(' ', 3) + 1);
        (line.rfind("rx", 0) == 0 ? rx : tx).push_back(hex);
    }
    std::vector<std::string> sent, received;
    for (const ExchangeRecord &r : gv.traffic.entries()) {
        sent.push_back(To_Hex(r.request));
        received.push_back(To_Hex(r.reply));
        EXPECT_TRUE(r.dropped.empty());
    }
    EXPECT_EQ(sent, rx);
    EXPECT_EQ(received, tx);
    ASSERT_EQ(gv.traffic.entries().size(), 92u) << "Read all in mode 3, then the data buffer";
    EXPECT_EQ(gv.traffic.entries()[0].kind, EXCHANGE_REGISTERS);
    EXPECT_EQ(gv.traffic.entries()[5].kind, EXCHANGE_ROW_READ);
    EXPECT_EQ(gv.traffic.entries()[5].result, 1);
}

}  // namespace
