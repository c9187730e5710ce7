// The configuration as data against a device: Read all and Write all with
// their frames in their order, on the simulator's pty (its traffic log
// tells what arrived) and on lines in memory without any pty.
#include "config/configuration.h"
#include "modbus/modbus_api.h"
#include "platform/orn_status.h"
#include "platform/port_map.h"
#include "platform/serial.h"
#include "platform/serial_backend.h"
#include "tests/cli/cli_support.h"

namespace {

// A configuration unlike the initial one in every setting Write all sends.
Configuration Edited(int mode)
{
    Configuration c = Initial_Configuration();
    c.mode = mode;
    c.device_id = 1;   // Write all leaves it alone
    c.tx1 = {7, 3, 65535, 0, {}};
    c.tx2 = {0, 2, 1, 2000, {}};
    for (int r = 0; r < CONFIG_ROWS; ++r) {
        c.tx1.commands[(size_t)r] = {(uint8_t)(r + 1), 3, 0x12, (uint8_t)r, 0, (uint8_t)(r % 7 + 1)};
        c.tx2.commands[(size_t)r] = {(uint8_t)(200 - r), 16, 0xFF, 0xFF, (uint8_t)r, 0x80};
    }
    return c;
}

// What a device in `mode` with the initial configuration gives Read all:
// the tables of slave ports are not read (they stay as they were: zero).
Configuration Read_Of_Initial(int mode)
{
    Configuration c = Initial_Configuration();
    c.mode = mode;
    if (!(mode == 1 || mode == 3))
        c.tx1.commands = {};
    if (!(mode == 2 || mode == 3))
        c.tx2.commands = {};
    return c;
}

// ---- a line in memory answered by the simulator's own core ----

Devsim sCore;                         // the device
std::vector<uint8_t> sPending;        // its reply, not yet read
std::vector<std::string> sRequests;   // every request written

int core_open(int) { return 0; }
int core_flush_in(int)
{
    sPending.clear();
    return 0;
}
int core_write(int, const void *bytes, int count)
{
    const auto *b = static_cast<const uint8_t *>(bytes);
    sRequests.push_back(To_Hex(b, (size_t)count));
    DevsimReply reply = Devsim_Handle(sCore, b, (size_t)count, 0);
    for (const DevsimChunk &chunk : reply.chunks)
        sPending.insert(sPending.end(), chunk.bytes.begin(), chunk.bytes.end());
    return count;
}
int core_read_some(int, void *bytes, int count, double)
{
    int n = std::min(count, (int)sPending.size());
    std::copy(sPending.begin(), sPending.begin() + n, static_cast<uint8_t *>(bytes));
    sPending.erase(sPending.begin(), sPending.begin() + n);
    return n;
}

const SerialBackend kCoreLine = {
    "device core", core_open, kMemoryLine.close, core_flush_in, kMemoryLine.flush_out, core_write, core_read_some,
    kMemoryLine.reply_allowance, kMemoryLine.bits_per_second, kMemoryLine.wait,
};

TEST(ConfigModel, ReadAllAndWriteAllInMemoryMoveEverySettingWithTheirFrames)
{
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        sCore = Devsim{};
        Devsim_Default_State(sCore.state);
        sCore.state.regs[SIM_REG_MODE] = mode;
        sRequests.clear();
        ModbusLink link;
        link.port = 1;
        link.line = &kCoreLine;
        ASSERT_EQ(Link_Open(link), 0);

        Configuration c;
        int ident = -1;
        ASSERT_EQ(Config_Read(link, c, nullptr, &ident), 1);
        EXPECT_EQ(ident, 0xE812);
        EXPECT_EQ(c, Read_Of_Initial(mode));
        EXPECT_EQ(sRequests, Read_All_Frames(mode));

        sRequests.clear();
        Configuration wanted = Edited(mode);
        ASSERT_EQ(Config_Write(link, wanted), 1);
        EXPECT_EQ(sRequests, Write_All_Frames(wanted));
        Configuration held = From_Sim_State(sCore.state);
        Configuration expected = wanted;
        expected.ident = 0x12;
        if (!(mode == 1 || mode == 3))
            expected.tx1.commands = Initial_Configuration().tx1.commands;   // a slave port's table stays
        if (!(mode == 2 || mode == 3))
            expected.tx2.commands = Initial_Configuration().tx2.commands;
        EXPECT_EQ(held, expected);
    }
}

// One reply served from memory to whatever is asked first.
struct Served {
    const char *what;
    std::string reply;   // hex, CRC appended when crc is true
    bool crc;
    int result;
    int ident_word;      // what Config_Read tells of the identification word
};

TEST(ConfigModel, ReadAllEndsAtTheFirstFailureAndTellsAStrangersWordApart)
{
    const Served cases[] = {
        {"another device's identification word", "01 03 02 12 34", true, CONFIG_NOT_A_CONVERTER, 0x1234},
        {"an exception reply (the same code)", "01 83 02", true, ORN_EXCEPTION, -1},
        {"no reply", "", false, ORN_TIMEOUT, -1},
        {"a wrong checksum", "01 03 02 E8 12 00 00", false, ORN_BAD_CRC, -1},
        {"a byte count of 4", "01 03 04 E8 12", true, ORN_BYTE_COUNT_HIGH, -1},
    };
    for (const Served &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> reply = c.crc ? With_Crc(Hex(c.reply)) : Hex(c.reply);
        Memory_Line_Serve(2, reply.data(), (int)reply.size());
        ModbusLink link;
        link.port = 2;
        link.line = &kMemoryLine;
        Configuration conf;
        int ident = -1;
        int r = Config_Read(link, conf, nullptr, &ident);
        EXPECT_EQ(r, c.result) << Orn_Status_Text(r);
        EXPECT_EQ(ident, c.ident_word);
        EXPECT_EQ(Memory_Line_Written(2), With_Crc({1, 3, 0x1F, 0, 0, 1})) << "one request, then nothing";
    }
}

TEST(ConfigModel, WriteAllOfAModeOutsideZeroToThreeSendsNothing)
{
    for (int mode : {4, 5, 255, 65535}) {
        Memory_Line_Serve(3, nullptr, 0);
        ModbusLink link;
        link.port = 3;
        link.line = &kMemoryLine;
        Configuration c = Edited(3);
        c.mode = mode;
        EXPECT_EQ(Config_Write(link, c), 0) << mode;
        EXPECT_TRUE(Memory_Line_Written(3).empty()) << mode;
    }
}

TEST(ConfigModel, DataBufferAndDeviceIdInMemory)
{
    ModbusLink link;
    link.port = 4;
    link.line = &kMemoryLine;

    // 500 words: the slave, the byte count 1,000 as a 16-bit word in the
    // place of the function code and the 8-bit count (03 E8), the words.
    std::vector<uint8_t> reply = {1, 0x03, 0xE8};
    for (int i = 0; i < CONFIG_BUFFER_WORDS; ++i) {
        uint16_t w = (uint16_t)(i == 0 ? 0x8000 : i == 499 ? 0x7FFF : (uint16_t)(-i));
        reply.push_back((uint8_t)(w >> 8));
        reply.push_back((uint8_t)w);
    }
    reply = With_Crc(reply);
    Memory_Line_Serve(4, reply.data(), (int)reply.size());
    std::array<uint16_t, CONFIG_BUFFER_WORDS> words{};
    ASSERT_EQ(Config_Read_Buffer(link, words), 1);
    EXPECT_EQ((int16_t)words[0], -32768);
    EXPECT_EQ((int16_t)words[7], -7);
    EXPECT_EQ((int16_t)words[499], 32767);
    EXPECT_EQ(To_Hex(Memory_Line_Written(4)), To_Hex(With_Crc({1, 3, 0, 9, 0x01, 0xF4})));

    // A byte count other than 1,000 is refused, whatever follows.
    reply[2] = 0xE6;
    reply = With_Crc(std::vector<uint8_t>(reply.begin(), reply.end() - 2));
    Memory_Line_Serve(4, reply.data(), (int)reply.size());
    words.fill(1);
    EXPECT_LE(Config_Read_Buffer(link, words), 0);
    EXPECT_EQ(words[0], 1) << "nothing of a refused reply is taken";

    std::vector<uint8_t> echo = With_Crc({1, 6, 0, 2, 0, 12});
    Memory_Line_Serve(4, echo.data(), (int)echo.size());
    EXPECT_EQ(Config_Write_Device_Id(link, 12), 1);
    EXPECT_EQ(Memory_Line_Written(4), echo);
}

// ---- on the simulator's pty ----

class ConfigOnPty : public ScratchDir {};

TEST_F(ConfigOnPty, ReadAllSendsItsFramesInOrderForEveryMode)
{
    for (int mode : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::string log = path("log" + std::to_string(mode) + ".txt");
        Simulator sim(226, {"--mode", std::to_string(mode), "--log", log});
        ModbusLink link;
        link.port = 226;
        ASSERT_EQ(Link_Open(link), 0);
        Configuration c;
        ASSERT_EQ(Config_Read(link, c), 1);
        Link_Close(link);
        sim.stop();
        Configuration expected = Read_Of_Initial(mode);
        EXPECT_EQ(c, expected);
        EXPECT_EQ(Log_Frames(log), Read_All_Frames(mode));
    }
}

TEST_F(ConfigOnPty, WriteAllSendsItsFramesInOrderAndTheDeviceKeepsThem)
{
    for (int mode : {3, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::string log = path("log.txt"), state = path("state" + std::to_string(mode) + ".txt");
        Simulator sim(227, {"--log", log, "--state", state});
        ModbusLink link;
        link.port = 227;
        ASSERT_EQ(Link_Open(link), 0);
        Configuration wanted = Edited(mode);
        ASSERT_EQ(Config_Write(link, wanted), 1);
        Configuration back;
        ASSERT_EQ(Config_Read(link, back), 1);
        Link_Close(link);
        sim.stop();

        std::vector<std::string> frames = Log_Frames(log);
        std::vector<std::string> writes(frames.begin(), frames.begin() + (long)Write_All_Frames(wanted).size());
        EXPECT_EQ(writes, Write_All_Frames(wanted));
        Configuration held = From_Sim_State(Load_Sim_State(state));
        Configuration expected = wanted;
        expected.ident = 0x12;
        if (mode == 2)
            expected.tx1.commands = Initial_Configuration().tx1.commands;   // Tx1 is slave: not written
        EXPECT_EQ(held, expected);
        if (mode == 2)
            expected.tx1.commands = {};   // ... nor read
        EXPECT_EQ(back, expected);
    }
}

}  // namespace
