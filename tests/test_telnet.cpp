// Telnet and RFC 2217 as a serial server speaks them, against hex golden
// byte strings: data 0xFF doubled both ways (also when the pair is split
// between two reads), the options offered, refused and taken, and the
// COM-PORT-OPTION subnegotiations that set the remote line.
#include "platform/telnet_codec.h"
#include "tests/support/test_support.h"

namespace {

std::string hex(const std::vector<uint8_t> &v) { return To_Hex(v); }

TEST(Telnet, WhatTheClientSendsMatchesGoldenBytes)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> row_write = Hex("01 06 00 05 00 FF 10 FF 00 00 FF");
    Telnet_Escape(row_write.data(), row_write.size(), out);
    EXPECT_EQ(hex(out), "01 06 00 05 00 FF FF 10 FF FF 00 00 FF FF") << "every FF doubled";

    EXPECT_EQ(hex(Telnet_Greeting(false)), "FF FB 00 FF FD 00 FF FB 03 FF FD 03") << "raw: BINARY and SGA";
    EXPECT_EQ(hex(Telnet_Greeting(true)), "FF FB 00 FF FD 00 FF FB 03 FF FD 03 FF FB 2C") << "and WILL COM-PORT-OPTION";
    // 9600 8N1: SET-BAUDRATE (4 bytes, network order), -DATASIZE, -PARITY, -STOPSIZE.
    EXPECT_EQ(hex(Rfc2217_Line_Settings(9600, 8, telnet::PARITY_NONE, 1)),
              "FF FA 2C 01 00 00 25 80 FF F0 FF FA 2C 02 08 FF F0 FF FA 2C 03 01 FF F0 FF FA 2C 04 01 FF F0");
    // A speed holding an FF byte is escaped inside the subnegotiation.
    EXPECT_EQ(hex(Rfc2217_Line_Settings(0x0001FF00, 8, telnet::PARITY_EVEN, 2)).substr(0, 32),
              "FF FA 2C 01 00 01 FF FF 00 FF F0");
    EXPECT_EQ(hex(Rfc2217_Purge(telnet::PURGE_BOTH)), "FF FA 2C 0C 03 FF F0");
}

TEST(Telnet, TheReaderFindsTheDataWhereverTheStreamIsSplit)
{
    // A reply with FF bytes, the server's option requests and a
    // COM-PORT-OPTION answer mixed in: read whole, then cut at every byte.
    const std::vector<uint8_t> stream =
        Hex("FF FD 2C 01 06 FF FF 00 FF FA 2C 65 00 00 25 80 FF F0 05 FF FF FF FB 01 00 FF FD 18 FF F1 01");
    const std::string data = "01 06 FF 00 05 FF 00 01";
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TelnetReader reader(true);
        std::vector<uint8_t> got, reply;
        reader.feed(stream.data(), cut, got, reply);
        reader.feed(stream.data() + cut, stream.size() - cut, got, reply);
        EXPECT_EQ(hex(got), data);
        // ECHO (01) offered: refused; TERMINAL-TYPE (24) asked for: refused.
        EXPECT_EQ(hex(reply), "FF FE 01 FF FC 18");
        EXPECT_TRUE(reader.com_port_taken());
        ASSERT_EQ(reader.com_port_answers().size(), 1u);
        EXPECT_EQ(hex(reader.com_port_answers()[0]), "65 00 00 25 80") << "the answer to SET-BAUDRATE";
    }
}

TEST(Telnet, OptionsAreTakenRefusedOnceAndNeverWaitedFor)
{
    const struct {
        const char *what;
        bool rfc2217;
        const char *in, *reply;
        bool taken, refused;
    } cases[] = {
        {"the options offered, accepted: nothing owed", true, "FF FD 00 FF FB 00 FF FD 03 FF FB 03 FF FD 2C", "",
         true, false},
        {"COM-PORT-OPTION refused by a raw server", true, "FF FE 2C", "", false, true},
        {"raw: COM-PORT-OPTION asked for is refused", false, "FF FD 2C", "FF FC 2C", false, false},
        {"the same request twice is refused once (no loop)", true, "FF FD 18 FF FD 18 FF FB 01 FF FB 01",
         "FF FC 18 FF FE 01", false, false},
        {"WONT and commands without options carry nothing", true, "FF FC 00 FF F1 FF F9 41", "", false, false},
        {"a subnegotiation of another option is no answer", true, "FF FA 18 01 FF F0", "", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TelnetReader reader(c.rfc2217);
        std::vector<uint8_t> in = Hex(c.in), data, reply;
        reader.feed(in.data(), in.size(), data, reply);
        EXPECT_EQ(hex(reply), c.reply);
        EXPECT_EQ(reader.com_port_taken(), c.taken);
        EXPECT_EQ(reader.com_port_refused(), c.refused);
        EXPECT_TRUE(reader.com_port_answers().empty());
        EXPECT_EQ(hex(data), std::string(c.in) == "FF FC 00 FF F1 FF F9 41" ? "41" : "");
    }
    // A subnegotiation that never ends is not kept growing, and the data
    // after its end comes through.
    TelnetReader reader(true);
    std::vector<uint8_t> data, reply, flood(100000, 0x2C);
    const std::vector<uint8_t> open = Hex("FF FA 2C"), close = Hex("FF F0 AA");
    reader.feed(open.data(), open.size(), data, reply);
    reader.feed(flood.data(), flood.size(), data, reply);
    reader.feed(close.data(), close.size(), data, reply);
    EXPECT_EQ(hex(data), "AA");
    ASSERT_EQ(reader.com_port_answers().size(), 1u);
    EXPECT_LE(reader.com_port_answers()[0].size(), 64u);
}

}  // namespace
