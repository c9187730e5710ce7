// The simulated converter's core, called directly: replies, state, faults
// and its state file.
#include "tests/support/test_support.h"
#include "tools/devsim/devsim.h"

namespace {

// Sends one request and returns the whole reply as hex, so a test can compare it with one string.
// The CRC is appended here, so the caller passes only the bare frame. The chunks are joined in
// order and their delays are ignored, so delay and pieces faults give the same text as a plain
// reply. The result is an empty string when no chunk is returned.
std::string answer(Devsim &sim, const std::string &request_without_crc, double now = 0)
{
    std::vector<uint8_t> frame = With_Crc(Hex(request_without_crc));
    DevsimReply reply = Devsim_Handle(sim, frame.data(), frame.size(), now);
    std::vector<uint8_t> bytes;
    for (const DevsimChunk &c : reply.chunks)
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    return To_Hex(bytes);
}

// Gives an expected reply its CRC, so it can be compared with the output of answer, which always
// includes the CRC.
std::string framed(const std::string &hex_without_crc) { return To_Hex(With_Crc(Hex(hex_without_crc))); }

class DevsimCore : public ::testing::Test {
protected:
    // Turning buffer_live off makes buffer reads return exactly what the test stores in
    // sim.state.buffer. LiveBufferMovesAndGoesNegative turns it back on to get changing values.
    void SetUp() override
    {
        Devsim_Default_State(sim.state);
        sim.state.buffer_live = false;
    }
    Devsim sim;
};

TEST_F(DevsimCore, AnswersTheRegisterMap)
{
    // These set the first and last of the 500 buffer words, so the read below can check both ends
    // and their byte order (high byte first).
    sim.state.buffer[0] = 0xFFFF;
    sim.state.buffer[499] = 0x8000;
    // In each case the replies are given without CRC. An exception sets the high bit of the
    // function (03 becomes 83) and adds a code: 01 for an unsupported function, 02 for a bad
    // address, 03 for a bad value. For the row blocks at 0x0005 and 0x0008 the count field is a
    // row number from 1 to 40, so 0x28 works but 0x29 and 0 do not. A read of a row gives 6 bytes.
    const struct { const char *what, *request, *reply; } cases[] = {
        {"identification word", "01 03 1F 00 00 01", "01 03 02 E8 12"},
        {"mode", "01 03 00 01 00 01", "01 03 02 00 03"},
        {"two settings at once", "01 03 00 03 00 02", "01 03 04 00 03 00 00"},
        {"Tx1 row 1", "01 03 00 05 00 01", "01 03 06 01 03 00 00 00 0A"},
        {"Tx2 row 2", "01 03 00 08 00 02", "01 03 06 06 10 00 20 00 02"},
        {"Tx1 row 40", "01 03 00 05 00 28", "01 03 06 00 00 00 00 00 00"},
        {"row 41 does not exist", "01 03 00 05 00 29", "01 83 03"},
        {"row 0 does not exist", "01 03 00 08 00 00", "01 83 03"},
        {"a range crossing a block", "01 03 00 04 00 02", "01 83 02"},
        {"address 0 is never used", "01 03 00 00 00 01", "01 83 02"},
        {"identification word is read-only", "01 06 1F 00 00 01", "01 86 02"},
        {"mode beyond 3", "01 06 00 01 00 04", "01 86 03"},
        {"row index 40", "01 06 00 05 28 01 02 03 04 05 06", "01 86 03"},
        {"unsupported function", "01 04 00 01 00 01", "01 84 01"},
    };
    for (auto &c : cases)
        EXPECT_EQ(answer(sim, c.request), framed(c.reply)) << c.what;

    // This reads 0x01F4 = 500 words from address 9. The reply is 3 header bytes + 1000 data bytes
    // + 2 CRC bytes = 1005. Its byte count is E8, the low byte of 1000 = 0x3E8. Word 499 starts at
    // 3 + 2*499 = 1001.
    std::vector<uint8_t> buffer = Hex(answer(sim, "01 03 00 09 01 F4"));
    ASSERT_EQ(buffer.size(), 1005u);
    EXPECT_EQ(To_Hex(buffer.data(), 5), "01 03 E8 FF FF");
    EXPECT_EQ(To_Hex(buffer.data() + 1001, 2), "80 00");
}

TEST_F(DevsimCore, WritesChangeTheStateAndAreEchoed)
{
    // A row write uses function 06 at the block's address, then a row index from 0 (0x27 = 39 is
    // row 40), then 6 bytes. Plain registers take a 2-byte value.
    const struct { const char *request; } writes[] = {
        {"01 06 00 01 00 02"},                        // mode 2
        {"01 06 00 0D 12 34"},                        // Tx2 interval
        {"01 06 00 02 00 07"},                        // device ID
        {"01 06 00 08 27 0A 0B 0C 0D 0E 0F"},         // Tx2 row 40 (index 39)
        {"01 06 00 05 00 11 12 13 14 15 16"},         // Tx1 row 1 (index 0)
    };
    for (auto &w : writes) {
        std::vector<uint8_t> frame = With_Crc(Hex(w.request));
        DevsimReply reply = Devsim_Handle(sim, frame.data(), frame.size(), 0);
        // A write is answered in one chunk, and that chunk is the request frame itself, CRC
        // included.
        ASSERT_EQ(reply.chunks.size(), 1u);
        EXPECT_EQ(reply.chunks[0].bytes, frame) << w.request;
        EXPECT_TRUE(reply.state_changed);
    }
    EXPECT_EQ(sim.state.regs[SIM_REG_MODE], 2);
    EXPECT_EQ(sim.state.regs[SIM_REG_TX2_INTERVAL], 0x1234);
    EXPECT_EQ(sim.state.regs[SIM_REG_DEVICE_ID], 7);
    EXPECT_EQ(To_Hex(sim.state.tx2[39], 6), "0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(To_Hex(sim.state.tx1[0], 6), "11 12 13 14 15 16");
    EXPECT_EQ(answer(sim, "01 03 00 05 00 01"), framed("01 03 06 11 12 13 14 15 16"))
        << "a row written with index 0 reads back as row number 1";
}

TEST_F(DevsimCore, KeepsQuietOnDamagedOrForeignFrames)
{
    // Flipping the lowest bit of the CRC's high byte makes the frame damaged, so it gets no reply.
    std::vector<uint8_t> bad = With_Crc(Hex("01 03 00 01 00 01"));
    bad.back() ^= 1;
    EXPECT_TRUE(Devsim_Handle(sim, bad.data(), bad.size(), 0).chunks.empty());
    EXPECT_EQ(answer(sim, "02 03 00 01 00 01"), "");
    // Neither the damaged frame nor the frame for slave 2 adds to sim.requests.
    EXPECT_EQ(sim.requests, 0) << "only frames for slave 1 count as requests";
}

TEST_F(DevsimCore, LiveBufferMovesAndGoesNegative)
{
    sim.state.buffer_live = true;
    // The two reads are made half a second apart on the simulated clock, so live values must
    // differ between them.
    std::vector<uint8_t> a = Hex(answer(sim, "01 03 00 09 01 F4", 1.0));
    std::vector<uint8_t> b = Hex(answer(sim, "01 03 00 09 01 F4", 1.5));
    EXPECT_NE(a, b);
    int negatives = 0;
    // The loop starts at the first data byte (offset 3) and steps one word at a time. It stops
    // before the CRC: i = 1001 passes, since 1003 < 1005, and i = 1003 does not. A high byte of
    // 0x80 or more means a negative word.
    for (size_t i = 3; i + 2 < a.size(); i += 2)
        negatives += a[i] >= 0x80;
    EXPECT_GT(negatives, 100);
    EXPECT_LT(negatives, 400);
}

TEST(DevsimFrames, LengthFromTheFirstBytes)
{
    // A length of 0 means the bytes so far do not settle it. Function 03 is always 8 bytes.
    // Function 06 needs the address: 0x0002 gives 8, and the row blocks 0x0005 and 0x0008 give 13
    // = 1 + 1 + 2 + 1 index + 6 + 2 CRC. Function 10 needs its byte count in the 7th byte: 7 + 4 +
    // 2 = 13.
    const struct { const char *start; size_t length; } cases[] = {
        {"01", 0}, {"01 03", 8}, {"01 06 00", 0}, {"01 06 00 02", 8}, {"01 06 00 05", 13},
        {"01 06 00 08", 13}, {"01 10 00 01 00 02", 0}, {"01 10 00 01 00 02 04", 13},
    };
    for (auto &c : cases) {
        std::vector<uint8_t> b = Hex(c.start);
        EXPECT_EQ(Devsim_Frame_Length(b.data(), b.size()), c.length) << c.start;
    }
}

TEST_F(DevsimCore, FaultsShapeTheReply)
{
    const std::string ident = framed("01 03 02 E8 12");
    std::vector<uint8_t> v = Hex(ident);
    // In the 7-byte reply the CRC is at offsets 5 (low byte) and 6 (high byte), behind 3 header
    // bytes and 2 data bytes. Each expected copy damages one of them.
    std::vector<uint8_t> lo = v, hi = v;
    lo[5] ^= 0x5A;
    hi[6] ^= 0x5A;
    // A null reply means the plain reply is expected, unless one of the lines below sets a
    // different one. "short" drops the last byte, "short=3" keeps only 3 bytes, and "none" gives
    // no reply. "delay" and "pieces" change only timing, which answer ignores.
    const struct { const char *fault, *reply; } cases[] = {
        {"none", ""},
        {"crc_lo", nullptr},
        {"crc_hi", nullptr},
        {"exception=2", "01 83 02 C0 F1"},
        {"short", "01 03 02 E8 12 76"},
        {"short=3", "01 03 02"},
        {"ident", nullptr},
        {"delay=300", nullptr},
        {"pieces", nullptr},
    };
    for (auto &c : cases) {
        // Each fault gets a fresh simulator, so no fault and no request count carries over to the
        // next case.
        Devsim s;
        Devsim_Default_State(s.state);
        DevsimFault f;
        std::string err;
        ASSERT_TRUE(Devsim_Parse_Fault(c.fault, f, err)) << c.fault << ": " << err;
        s.faults.push_back(f);
        std::string got = answer(s, "01 03 1F 00 00 01");
        std::string want = c.reply ? c.reply : ident;
        if (std::string(c.fault) == "crc_lo") want = To_Hex(lo);
        if (std::string(c.fault) == "crc_hi") want = To_Hex(hi);
        // The expected identification word is 0x1212 with a valid CRC, so this fault changes the
        // data and not the framing.
        if (std::string(c.fault) == "ident") want = framed("01 03 02 12 12");
        EXPECT_EQ(got, want) << c.fault;
    }
}

TEST_F(DevsimCore, FaultTimingAndEchoes)
{
    DevsimFault f;
    std::string err;
    // The number after @ picks a request by its count across calls. Only the second of the three
    // identical requests goes unanswered.
    ASSERT_TRUE(Devsim_Parse_Fault("none@2", f, err));
    sim.faults = {f};
    EXPECT_NE(answer(sim, "01 03 00 01 00 01"), "");
    EXPECT_EQ(answer(sim, "01 03 00 01 00 01"), "") << "the second request only";
    EXPECT_NE(answer(sim, "01 03 00 01 00 01"), "");

    // sim.requests is set back to 0, so "@2+" counts again from this first write. From the second
    // request on, the echo's last data byte goes up by one (05 to 06, 06 to 07) and its CRC is
    // valid.
    ASSERT_TRUE(Devsim_Parse_Fault("echo@2+", f, err));
    sim.faults = {f};
    sim.requests = 0;
    EXPECT_EQ(answer(sim, "01 06 00 03 00 05"), framed("01 06 00 03 00 05"));
    EXPECT_EQ(answer(sim, "01 06 00 03 00 05"), framed("01 06 00 03 00 06"));
    // This row write also stores 01..06 in Tx1 row 1; the timing cases below read that row back.
    EXPECT_EQ(answer(sim, "01 06 00 05 00 01 02 03 04 05 06"), framed("01 06 00 05 00 01 02 03 04 05 07"));

    ASSERT_TRUE(Devsim_Parse_Fault("pieces=40", f, err));
    sim.faults = {f};
    std::vector<uint8_t> frame = With_Crc(Hex("01 03 00 05 00 01"));
    DevsimReply r = Devsim_Handle(sim, frame.data(), frame.size(), 0);
    // The row reply is 3 + 6 + 2 = 11 bytes, split 3, 3, 3, 2. The first piece has no delay and
    // each later piece waits 40 ms.
    ASSERT_EQ(r.chunks.size(), 4u);   // 11 bytes in pieces of 3
    EXPECT_EQ(r.chunks[0].delay_ms, 0);
    EXPECT_EQ(r.chunks[1].delay_ms, 40);

    ASSERT_TRUE(Devsim_Parse_Fault("noise=100", f, err));
    sim.faults = {f};
    r = Devsim_Handle(sim, frame.data(), frame.size(), 0);
    EXPECT_EQ(r.chunks.size(), 50u);

    // The faults of a real line: paced, late, twice.
    const struct {
        const char *fault;
        size_t chunks;
        double first_ms, next_ms;   // delay of the first chunk, and of the second
    } timing[] = {
        {"paced=9600,100", 11, 100 + 10000.0 / 9600, 10000.0 / 9600},
        {"paced=19200", 11, 10000.0 / 19200, 10000.0 / 19200},
        {"late=1500", 1, 1500, 0},
        {"twice", 2, 0, 0},
        {"twice=30", 2, 0, 30},
    };
    for (auto &t : timing) {
        SCOPED_TRACE(t.fault);
        ASSERT_TRUE(Devsim_Parse_Fault(t.fault, f, err)) << err;
        sim.faults = {f};
        r = Devsim_Handle(sim, frame.data(), frame.size(), 0);
        ASSERT_EQ(r.chunks.size(), t.chunks);
        EXPECT_DOUBLE_EQ(r.chunks[0].delay_ms, t.first_ms);
        if (t.chunks > 1) {
            EXPECT_DOUBLE_EQ(r.chunks[1].delay_ms, t.next_ms);
        }
        std::string all;
        for (auto &c : r.chunks)
            all += (all.empty() ? "" : " ") + To_Hex(c.bytes);
        std::string one = framed("01 03 06 01 02 03 04 05 06");   // row 1 as the echo test left it
        // The "twice" faults send the whole reply two times. Every other fault here sends it once.
        EXPECT_EQ(all, std::string(t.fault).rfind("twice", 0) == 0 ? one + " " + one : one);
    }

    // Each of these specs must be refused. They include an empty name, request 0, a bare or
    // trailing @, a negative count and malformed paced arguments.
    for (const char *bad : {"", "fire", "delay=x", "none@0", "none@", "short=-1", "none@2x", "@", "@+", "none@+",
                            "paced=9600,", "paced=,5", "paced=1,2,3", "late=-5"})
        EXPECT_FALSE(Devsim_Parse_Fault(bad, f, err)) << "'" << bad << "'";
}

TEST_F(DevsimCore, StateFileRoundTripsAndNamesOnlyWhatChanges)
{
    // 65535 is the largest 16-bit value. tx2[17] is written as tx2_row_18, because rows are
    // numbered from 1 in the text.
    sim.state.regs[SIM_REG_TX1_TIMEOUT] = 65535;
    sim.state.tx2[17][5] = 0xAB;
    sim.state.buffer[123] = 0x8001;
    std::string text = Devsim_State_Text(sim.state);
    EXPECT_NE(text.find("tx2_row_18 = 00 00 00 00 00 AB\n"), std::string::npos);
    EXPECT_NE(text.find("ident = 0xE812\n"), std::string::npos);

    DevsimState back;
    std::string err;
    ASSERT_TRUE(Devsim_Parse_State(text, back, err)) << err;
    // Parsing the text and writing it out again gives the same text, so no value is lost on the
    // way.
    EXPECT_EQ(Devsim_State_Text(back), text);
    EXPECT_EQ(back.buffer[123], 0x8001);

    DevsimState partial;
    Devsim_Default_State(partial);
    // Comment lines, CRLF endings, no spaces around '=' and lower-case hex are all accepted.
    // tx1_row_2 fills tx1[1].
    ASSERT_TRUE(Devsim_Parse_State("# a test's device\nmode = 7\r\nident=0x1234\ntx1_row_2 = ff 10 00 01 00 02\n", partial, err)) << err;
    EXPECT_EQ(partial.regs[SIM_REG_MODE], 7);
    EXPECT_EQ(partial.ident, 0x1234);
    EXPECT_EQ(To_Hex(partial.tx1[1], 6), "FF 10 00 01 00 02");
    EXPECT_EQ(partial.regs[SIM_REG_TX1_BAUD], 3) << "what the file does not name stays";

    for (const char *bad : {"mode = 65536", "colour = red", "tx1_row_41 = 00 00 00 00 00 00", "tx1_row_1 = 00 00",
                            "tx1_row_1 = 00 00 00 00 00 100", "buffer_495 = 1 2 3 4 5 6", "mode", "ident = -1",
                            "tx1_row_01 = 00 00 00 00 00 00", "mode = 010x"}) {
        // Every bad line is tried on a copy of partial. A refusal must leave the copy untouched,
        // which is checked through its mode of 7.
        DevsimState s = partial;
        EXPECT_FALSE(Devsim_Parse_State(bad, s, err)) << bad;
        EXPECT_EQ(s.regs[SIM_REG_MODE], 7) << "a refused file changes nothing";
    }
}

}  // namespace
