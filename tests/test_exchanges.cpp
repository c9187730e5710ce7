// The four exchanges against the simulated converter on a real pty: their
// results and the exact bytes of their diagnostic files.
#include "modbus/modbus_api.h"
#include "platform/orn_status.h"
#include "platform/serial.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <memory>

namespace {

// Every test here opens this one port, so a case that loops must close it and drop the simulator
// before its next start.
constexpr int kCom = 230;
constexpr double kTimeout = 0.3;   // shortened read time-out: faults cost less

// start launches the simulated converter and opens its port. Link_Open must come first because
// SetComTime acts on the open port.
class Exchange : public ScratchDir {
protected:
    // Starts the simulator with these arguments and opens its port.
    void start(std::vector<std::string> args = {})
    {
        // Each run logs its traffic to the scratch directory, so a test can count the exact bytes
        // sent and received with log_lines.
        args.push_back("--static-buffer");
        args.push_back("--log");
        args.push_back(path("traffic.log"));
        sim_ = std::make_unique<Simulator>(kCom, args);
        link_.port = kCom;
        // An ASSERT inside start returns only from start, not from the test that called it.
        ASSERT_EQ(Link_Open(link_), 0);
        ASSERT_EQ(SetComTime(kCom, kTimeout), 0);
    }
    void TearDown() override
    {
        // Closes by port number, just as the looping cases do, so TearDown also covers a case that
        // left the port open.
        CloseCom(kCom);
        sim_.reset();
        ScratchDir::TearDown();
    }
    std::string file(const char *name) { return Read_Text_File(path(name)); }
    // Stops the simulator before reading state.txt, so call it last: the link has no device after
    // it.
    std::string state()
    {
        sim_->stop();
        return file("state.txt");
    }
    std::unique_ptr<Simulator> sim_;
    ModbusLink link_;
};

TEST_F(Exchange, SingleRegisterReadAndWrite)
{
    start({"--state", path("state.txt")});
    int value = -1;
    double t0 = Now_S();
    EXPECT_EQ(ORN_RW(link_, 3, 0x1F00, 1, 0.1f, &value), 1);
    double took = Now_S() - t0;
    EXPECT_EQ(value, 0xE812);
    // The 0.1 s argument is a wait before the reply is read, so the exchange takes at least that
    // long, and under 0.13 s in all.
    EXPECT_GE(took, 0.1);
    EXPECT_LT(took, 0.13) << "the reply is read as soon as it is complete";
    EXPECT_TRUE(File_Exists(path("R_OC_Error.txt")));
    EXPECT_EQ(file("R_OC_Error.txt"), "") << "a successful exchange leaves the file empty";

    // Function 6 writes 4321 to address 11, and the simulator's state then shows it as
    // tx1_interval.
    EXPECT_EQ(ORN_RW(link_, 6, 11, 4321, 0.1f, &value), 1);
    EXPECT_EQ(value, 0xE812) << "a write never touches the values";
    EXPECT_NE(state().find("tx1_interval = 4321\n"), std::string::npos);
}

TEST_F(Exchange, DataBufferReadOfFiveHundredSignedWords)
{
    std::string words;
    // Builds 50 lines, buffer_0 to buffer_490, of ten words each. Words 0, 1 and 2 take the 16-bit
    // extremes; each other word k is k*3, e.g. buffer_0 = -1 -32768 32767 9 12 …
    for (int i = 0; i < 500; i += 10) {
        words += "buffer_" + std::to_string(i) + " =";
        for (int k = i; k < i + 10; ++k)
            words += " " + std::to_string(k == 0 ? -1 : k == 1 ? -32768 : k == 2 ? 32767 : k * 3);
        words += "\n";
    }
    Write_Text_File(path("state.txt"), words);
    start({"--state", path("state.txt")});
    std::vector<int> values(500, -7);
    EXPECT_EQ(ORN_RW(link_, 3, 9, 500, 0.1f, values.data()), 1);
    // Signed words come back as unsigned 16-bit values: -1 gives 0xFFFF and -32768 gives 0x8000.
    EXPECT_EQ(values[0], 0xFFFF);
    EXPECT_EQ(values[1], 0x8000);
    EXPECT_EQ(values[2], 0x7FFF);
    EXPECT_EQ(values[499], 499 * 3);
    std::vector<std::string> log = sim_->log_lines(path("traffic.log"));
    ASSERT_EQ(log.size(), 2u);
    // 8 request bytes at 3 characters each, less the first space, make the last 23 characters of
    // the line.
    EXPECT_EQ(log[0].substr(log[0].size() - 23), "01 03 00 09 01 F4 95 DF");
    EXPECT_EQ(log[1].rfind("tx ", 0), 0u);
    // 500 words make 1000 data bytes. With address, function, count byte and two CRC bytes that is
    // 1005 bytes, each logged as a space and two hex digits.
    EXPECT_EQ(log[1].size(), std::string("tx 0.000000").size() + 1005 * 3);
}

struct RwFault {
    const char *fault;
    int function, address, value;
    int result;
    std::string file;   // expected "R_OC_Error.txt"; "*" for any
};

TEST_F(Exchange, SingleRegisterFaults)
{
    // The reply to the identification read is 01 03 02 E8 12 76 49.
    const RwFault cases[] = {
        {"none", 3, 0x1F00, 1, -2, "Read 0 Time-Out\n"},
        {"exception=2", 3, 0x1F00, 1, -1, "Error Number: 83\nCommand error : error Addr\n"},
        {"crc_lo", 3, 0x1F00, 1, -3, "Verify CRC error vc=-1\n1\n3\n2\ne8\n12\n2c\n49\n"},
        {"crc_hi", 3, 0x1F00, 1, -3, "Verify CRC error vc=-2\n1\n3\n2\ne8\n12\n76\n13\n"},
        {"short", 3, 0x1F00, 1, ORN_SHORT_REPLY, "ComRd error CRstat=6\n"},
        {"pieces=60", 3, 0x1F00, 1, 1, ""},
        {"delay=150", 3, 0x1F00, 1, 1, ""},
        {"echo", 6, 3, 5, -4, "Verify W CRC error:\n Tx: b9\t c9\n  \nRx: f9\t c8\n "},
        {"exception=3", 6, 1, 9, -1, "Error Number: 86\nCommand error : error Data\n"},
        {"noise=600", 3, 0x1F00, 1, -3, "*"},
    };
    for (const RwFault &c : cases) {
        SCOPED_TRACE(c.fault);
        start({"--fault", c.fault});
        int value = -7;
        double t0 = Now_S();
        EXPECT_EQ(ORN_RW(link_, (unsigned char)c.function, c.address, c.value, 0.1f, &value), c.result);
        // Here 0.1 + 0.3 + 0.1 = 0.5 s: a fault may end the exchange early but never stretch it
        // past the read time-out.
        EXPECT_LT(Now_S() - t0, 0.1 + kTimeout + 0.1) << "one deadline, however the bytes come";
        // The value stays -7 on any failure, and a write never fills it.
        if (c.result != 1 || c.function == 6) {
            EXPECT_EQ(value, -7);
        }
        // Line noise gives a checksum failure whose dump cannot be predicted, so only the result
        // is checked.
        if (c.file != "*") {
            EXPECT_EQ(file("R_OC_Error.txt"), c.file);
        }
        CloseCom(kCom);
        sim_.reset();
    }
}

TEST_F(Exchange, RowReadAndItsFaults)
{
    const struct {
        const char *fault;
        int result;
        std::string diag, data_buf;
    } cases[] = {
        {nullptr, 1, "", "11\n"},
        {"exception=2", -1, "Error Number: 83\nCommand error : error Addr\n", "5\n"},
        {"none", 0, "Read 0 Time-Out\n", "0\n"},
        {"short=7", ORN_SHORT_REPLY, "", "7\n7\n"},
        {"crc_hi", -2,
         "Verify R_OC CRC error:\nTx\t Rx\n 01\t 01\n 03\t 03\n 00\t 06\n 05\t 01\n 00\t 03\n 01\t 00\n"
         " 94\t 00\n 0b\t 00\n 00\t 0a\n 00\t e4\n 00\t f9\n",   // CRC E4 A3, high byte ^ 5A
         "11\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "no fault");
        start(c.fault ? std::vector<std::string>{"--fault", c.fault} : std::vector<std::string>{});
        // Clears the previous case's frame before rebuilding the row request in it.
        std::memset(link_.frame, 0, sizeof link_.frame);
        Set_Array(link_.frame, link_.slave, 3, 5, 1);
        int values[6] = {-7, -7, -7, -7, -7, -7};
        // 11 reply bytes are 3 header bytes, 6 data bytes and 2 CRC bytes, one row of six values.
        EXPECT_EQ(ORN_Read_Array(link_, 8, 11, 3, values), c.result);
        EXPECT_EQ(file("R_ORN_Error.txt"), c.diag);
        EXPECT_EQ(file("Data_buf.txt"), c.data_buf);
        const int row1[6] = {1, 3, 0, 0, 0, 10};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(values[i], c.result == 1 ? row1[i] : -7);
        CloseCom(kCom);
        sim_.reset();
    }
}

TEST_F(Exchange, RowWritesAndTheirAppendedFaults)
{
    // Judged by the results below, the second row write meets silence and the third gets an
    // altered echo.
    start({"--state", path("state.txt"), "--fault", "none@2", "--fault", "echo@3"});
    const int row[6] = {0x11, 0x10, 0x12, 0x34, 0x00, 0x02};
    // Set_W_Array returns the frame length, 13 here. That length is passed both as the request
    // length and as the expected reply length, because the write is echoed whole.
    int length = Set_W_Array(link_.frame, link_.slave, 6, 8, 3, row, 39);
    ASSERT_EQ(length, 13);
    double t0 = Now_S();
    EXPECT_EQ(ORN_Write_Para(link_, length, length), 1);
    // The row write includes a wait of at least 10 ms.
    EXPECT_GE(Now_S() - t0, 0.01);
    EXPECT_EQ(ORN_Write_Para(link_, length, length), 0);
    EXPECT_EQ(ORN_Write_Para(link_, length, length), -3);
    std::string dump = "Verify W_OC CRC error:\n Tx\t Rx\n";
    // The altered echo matches the frame except that its last data byte goes from 02 to 03, with
    // the CRC recomputed.
    std::vector<uint8_t> echo = With_Crc(Hex("01 06 00 08 27 11 10 12 34 00 03"));
    for (int i = 0; i < 13; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, " %02x\t %02x\n", link_.frame[i], echo[i]);
        dump += line;
    }
    // The file holds the second write's time-out followed by the third write's dump, because
    // row-write diagnostics accumulate rather than replace.
    EXPECT_EQ(file("W_ORN_Error.txt"), "Read 0 Time-Out\n" + dump) << "row-write faults are appended";
    EXPECT_NE(state().find("tx2_row_40 = 11 10 12 34 00 02\n"), std::string::npos);
}

TEST_F(Exchange, SingleWordBlockRead)
{
    start({"--fault", "none@2"});
    Set_Array(link_.frame, 1, 3, 3, 2);   // Tx1 baud and format
    int value = -7;
    // A 9-byte reply is 3 header bytes, two words and a CRC. The value takes the last word.
    EXPECT_EQ(ORN_Read_Para(link_, 8, 9, &value), 1);
    EXPECT_EQ(value, 0) << "the last word: Tx1 format";
    EXPECT_EQ(ORN_Read_Para(link_, 8, 9, &value), 0);
    EXPECT_EQ(file("R_ORN_Error.txt"), "Read 0 Time-Out\n");
}

TEST_F(Exchange, BlockTransfersRefuseLengthsOutsideTheirBuffers)
{
    start();
    int values[6];
    // Each pair has one length outside its buffer: zero, 129 or negative for the request, or 4,
    // 128 or negative for the reply.
    const struct { int request, reply; } bad[] = {{0, 11}, {129, 11}, {8, 4}, {8, 128}, {-1, 11}, {8, -5}};
    for (auto b : bad) {
        EXPECT_EQ(ORN_Read_Array(link_, b.request, b.reply, 3, values), ORN_BAD_ARGUMENT);
        EXPECT_EQ(ORN_Write_Para(link_, b.request, b.reply), ORN_BAD_ARGUMENT);
        EXPECT_EQ(ORN_Read_Para(link_, b.request, b.reply, values), ORN_BAD_ARGUMENT);
    }
    // A third argument of 4 is refused even with the 11-byte reply that 3 accepts.
    EXPECT_EQ(ORN_Read_Array(link_, 8, 11, 4, values), ORN_BAD_ARGUMENT);
    EXPECT_EQ(sim_->log_lines(path("traffic.log")).size(), 0u) << "nothing is sent";
}

TEST_F(Exchange, VanishedDeviceFailsFastAndIsLogged)
{
    start();
    // The simulator dies without closing the line properly, so the port sees the device as gone
    // rather than silent.
    sim_->kill_hard();
    int value = -7;
    double t0 = Now_S();
    int r = ORN_RW(link_, 3, 1, 1, 0.1f, &value);
    EXPECT_LT(r, 0);
    // The vanished device fails well inside the 0.4 s that silence would cost. The -26 status is
    // logged at the write or at the read, depending on when the loss is noticed.
    EXPECT_LT(Now_S() - t0, 0.2);
    std::string diag = file("R_OC_Error.txt");
    EXPECT_TRUE(diag.find("ComWrt error CWstat=-26\n") != std::string::npos ||
                diag.find("ComRd error CRstat=-26\n") != std::string::npos)
        << diag;
    // Once the device is gone, row reads and writes fail too.
    Set_Array(link_.frame, 1, 3, 5, 1);
    int values[6];
    EXPECT_LT(ORN_Read_Array(link_, 8, 11, 3, values), 0);
    EXPECT_LT(ORN_Write_Para(link_, 8, 8), 0);
}

TEST_F(Exchange, UnsupportedFunctionCodeIsRefusedWithoutSending)
{
    start();
    int value = -7;
    // Function 16 is refused before anything is written, so the traffic log stays empty.
    EXPECT_EQ(ORN_RW(link_, 16, 1, 1, 0.1f, &value), ORN_BAD_ARGUMENT);
    EXPECT_EQ(file("R_OC_Error.txt"), "Function code error fc=16\n");
    EXPECT_EQ(sim_->log_lines(path("traffic.log")).size(), 0u);
}

}  // namespace
