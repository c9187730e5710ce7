// What the traffic monitor and the data-buffer views show, on bytes alone:
// the meaning of every kind of frame in both languages, the ring's bound,
// the rows as text and CSV, and the buffer's formats.
#include "config/buffer_view.h"
#include "config/decode.h"
#include "config/traffic.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <cstring>

namespace {

// Builds a finished exchange the way the log holds one: the request gets its checksum appended,
// and the outcome comes from the request and reply bytes plus the reply length this kind of
// request expects, so each case's reply alone decides whether the text reports a value, an echo,
// an exception, a bad checksum or a cut frame.
ExchangeRecord record(ExchangeKind kind, const char *request, std::vector<uint8_t> reply, int result,
                      double duration = 0.1)
{
    ExchangeRecord r;
    r.valid = true;
    r.kind = kind;
    r.request = With_Crc(Hex(request));
    r.reply = std::move(reply);
    r.result = result;
    r.outcome = Outcome_Of(kind, r.request.data(), (int)r.request.size(), (int)r.request.size(), r.reply.data(),
                           (int)r.reply.size(), Expected_Reply_Length(kind, r.request));
    r.duration_s = duration;
    return r;
}

// Hex text to bytes with the frame's checksum appended, for replies that must pass the checksum
// test.
std::vector<uint8_t> crc(const char *hex) { return With_Crc(Hex(hex)); }

// The data buffer's reply: its byte count 1,000 in bytes 1-2, then the words.
std::vector<uint8_t> buffer_reply()
{
    // Address 1, function 03, then the byte count 0x03E8; resizing to 1003 adds 1,000 bytes of
    // 0x11, that is 500 words, so the count in the header matches the data that follows.
    std::vector<uint8_t> f = {1, 0x03, 0xE8};
    f.resize(1003, 0x11);
    return With_Crc(f);
}

TEST(Decode, EveryKindOfFrameInBothLanguages)
{
    // A 7-byte reply (5 bytes plus checksum) to a one-register read; flipping index 5, the first
    // checksum byte, keeps the length right so only the checksum test fails.
    std::vector<uint8_t> bad = crc("01 03 02 00 03");
    bad[5] ^= 0xFF;
    // Worked readings of the cases: identity 0xE812 splits into a high byte that decides converter
    // or not and a low byte that is the id; the row write 04 06 10 00 20 00 02 gives row index 4,
    // slave 6, function 10, address 0x20 = 32, count 2; 0x10E1 is 4321; the short reply has 4 of
    // the 7 bytes a one-register read needs (3 header, 2 data, 2 checksum); the 1.1 s duration
    // prints as 1.10.
    const struct {
        ExchangeRecord r;
        const char *english, *chinese;
    } cases[] = {
        {record(EXCHANGE_REGISTERS, "01 03 1F 00 00 01", crc("01 03 02 E8 12"), 1),
         "read identity -> 0xE812 (converter, id 0x12)", "讀取識別字 -> 0xE812（轉換器，識別 0x12）"},
        {record(EXCHANGE_REGISTERS, "01 03 1F 00 00 01", crc("01 03 02 12 A5"), 1),
         "read identity -> 0x12A5 (not a converter, id 0xA5)", "讀取識別字 -> 0x12A5（不是轉換器，識別 0xA5）"},
        {record(EXCHANGE_ROW_READ, "01 03 00 05 00 05", crc("01 03 06 01 03 00 00 00 0A"), 1),
         "read Tx1 command row 5 -> slave 1, 03 read holding registers, address 0, count 10",
         "讀取 Tx1 指令列 5 -> 從站 1，03 讀取保持暫存器，位址 0，數量 10"},
        {record(EXCHANGE_ROW_WRITE, "01 06 00 08 04 06 10 00 20 00 02", crc("01 06 00 08 04 06 10 00 20 00 02"), 1),
         "write Tx2 row index 4: slave 6, 10 write multiple registers, address 32, count 2 -> echoed",
         "寫入 Tx2 列索引 4：從站 6，10 寫入多個暫存器，位址 32，數量 2 -> 已回應（相同內容）"},
        {record(EXCHANGE_REGISTERS, "01 03 00 09 01 F4", buffer_reply(), 1),
         "read data buffer (500 words) -> 500 words", "讀取內存資料（500 字） -> 500 字"},
        {record(EXCHANGE_REGISTERS, "01 03 00 03 00 01", crc("01 03 02 00 05"), 1), "read Tx1 Baud rate -> 5",
         "讀取 Tx1 鮑率 -> 5"},
        {record(EXCHANGE_REGISTERS, "01 06 00 0A 10 E1", crc("01 06 00 0A 10 E1"), 1),
         "write Tx1 TimeOut = 4321 -> echoed", "寫入 Tx1 等待回覆 = 4321 -> 已回應（相同內容）"},
        {record(EXCHANGE_REGISTERS, "01 03 00 04 00 01", crc("01 83 01"), -1), "read Tx1 RTU -> exception 1 illegal function",
         "讀取 Tx1 位元形態 -> 例外碼 1 不合法的功能碼"},
        {record(EXCHANGE_REGISTERS, "01 03 00 04 00 01", crc("01 83 02"), -1),
         "read Tx1 RTU -> exception 2 illegal data address", "讀取 Tx1 位元形態 -> 例外碼 2 不合法的資料位址"},
        {record(EXCHANGE_REGISTERS, "01 06 00 01 00 09", crc("01 86 03"), -1), "write mode = 9 -> exception 3 illegal data value",
         "寫入 mode = 9 -> 例外碼 3 不合法的資料值"},
        {record(EXCHANGE_ROW_READ, "01 03 00 08 00 01", crc("01 83 04"), -1),
         "read Tx2 command row 1 -> exception 4 slave device failure", "讀取 Tx2 指令列 1 -> 例外碼 4 從站裝置故障"},
        {record(EXCHANGE_REGISTERS, "01 03 00 02 00 01", bad, -3),
         "read device_id -> checksum wrong (got 4507, expected 45F8)", "讀取 device_id -> 檢查碼錯誤（收到 4507，應為 45F8）"},
        {record(EXCHANGE_REGISTERS, "01 03 00 02 00 01", Hex("01 03 02 00"), -11),
         "read device_id -> cut short (4 of 7 bytes)", "讀取 device_id -> 回應被截斷（4 / 7 位元組）"},
        {record(EXCHANGE_REGISTERS, "01 03 00 0D 00 01", {}, -2, 1.1), "read Tx2 Interval -> no reply in 1.10 s",
         "讀取 Tx2 指令間隔 -> 1.10 秒內沒有回應"},
    };
    // Language 0 gives the English text, 1 the Chinese, both from the same record.
    for (const auto &c : cases) {
        EXPECT_EQ(Exchange_Meaning(c.r, 0), c.english);
        EXPECT_EQ(Exchange_Meaning(c.r, 1), c.chinese);
    }
}

TEST(Traffic, TheRingKeepsTheLastExchangesOnly)
{
    // Room for five, so eight exchanges push the first three out.
    TrafficLog log(5);
    int told = 0;
    // Counts every exchange reported, including those the ring later drops.
    log.on_exchange = [&](const ExchangeRecord &) { ++told; };
    for (int i = 1; i <= 8; ++i) {
        // The requests differ only in their last data byte, i, so the survivors can be told apart
        // by request[5].
        std::vector<uint8_t> q = With_Crc({1, 3, 0, 3, 0, (uint8_t)i});
        // The sent frame is logged before its exchange; the checks below show the exchange's
        // record takes its request bytes from it.
        log.frame(i, TRACE_SENT, q.data(), (int)q.size());
        // Every third exchange (i = 3 and 6) is a no-reply failure with result -2; the others
        // succeed.
        log.exchange(i, 0.1, EXCHANGE_REGISTERS, i % 3 ? 1 : -2, ExchangeOutcome{i % 3 ? OUTCOME_OK : OUTCOME_NO_REPLY});
    }
    ASSERT_EQ(log.entries().size(), 5u);
    EXPECT_EQ(log.entries().front().request[5], 4) << "the oldest three are gone";
    EXPECT_EQ(log.entries().back().request[5], 8);
    EXPECT_EQ(told, 8);
    // Of the kept exchanges 4 to 8 only 6 failed; 3 left with the oldest.
    int failures = 0;
    for (const ExchangeRecord &r : log.entries())
        failures += Traffic_Shown(r, TRAFFIC_FAILURES);
    EXPECT_EQ(failures, 1) << "exchange 6 of 4-8";
}

TEST(Traffic, RowsAsTextAndCsvSayWhatTheMonitorShows)
{
    // A 0.1004 s duration, to see milliseconds shown with one decimal: 100.4.
    ExchangeRecord r = record(EXCHANGE_REGISTERS, "01 03 00 03 00 01", crc("01 03 02 00 05"), 1, 0.1004);
    // Cells in column order: time, meaning, result, milliseconds, then sent and received bytes as
    // hex.
    std::vector<std::string> cells = Traffic_Cells(r, 0, 0);
    ASSERT_EQ(cells.size(), (size_t)TRAFFIC_COLUMNS);
    EXPECT_EQ(cells[1], "read Tx1 Baud rate -> 5");
    EXPECT_EQ(cells[2], "ok");
    EXPECT_EQ(cells[3], "100.4");
    EXPECT_EQ(cells[4], To_Hex(r.request));
    EXPECT_EQ(cells[5], To_Hex(r.reply));
    // A row holding a quote and a comma, to show how each output copes with them.
    std::vector<std::vector<std::string>> rows = {{"t", "a \"b\"", "c", "d, e", "ok", "1.0"}};
    // CSV quotes every field, header included, and doubles inner quotes; the comma in "d, e" stays
    // inside its quoted field.
    EXPECT_EQ(Traffic_Csv(rows, 0), "\"Time\",\"Meaning\",\"Result\",\"ms\",\"Sent\",\"Received\"\n"
                                    "\"t\",\"a \"\"b\"\"\",\"c\",\"d, e\",\"ok\",\"1.0\"\n");
    // Plain text joins the cells with two spaces and quotes nothing.
    EXPECT_EQ(Traffic_Text(rows), "t  a \"b\"  c  d, e  ok  1.0\n");
}

TEST(BufferView, EveryFormatOfTheSameWords)
{
    // All 500 words start at zero; only the words set below differ.
    BufferWords w{};
    w[0] = 0x8000;
    w[1] = 0x0001;
    w[2] = 0x3F80;   // 1.0f high word first
    w[3] = 0x0000;
    w[4] = 0x7FC0;   // NaN
    w[6] = 0xFF80;   // -inf
    w[8] = 0xFFFF;
    w[9] = 0xFFFE;
    // For 32-bit formats value n spans words 2n and 2n+1: value 0 reads 0x8000, 0x0001 as
    // 0x80000001 high first and 0x00018000 low first; value 4 reads words 8 and 9. Index 500 for
    // words or 250 for pairs is past the end and gives an empty text.
    const struct {
        BufferFormat f;
        int value;
        const char *text;
    } cases[] = {
        {BUF_SIGNED, 0, "-32768"},
        {BUF_UNSIGNED, 0, "32768"},
        {BUF_HEX, 0, "8000"},
        {BUF_BINARY, 0, "1000 0000 0000 0000"},
        {BUF_SIGNED, 8, "-1"},
        {BUF_INT32_HL, 0, "-2147483647"},     // 0x80000001
        {BUF_INT32_LH, 0, "98304"},           // 0x00018000
        {BUF_INT32_HL, 4, "-2"},              // 0xFFFFFFFE
        {BUF_INT32_LH, 4, "-65537"},          // 0xFFFEFFFF
        {BUF_FLOAT_HL, 1, "1"},
        {BUF_FLOAT_LH, 1, "2.277951e-41"},    // 0x00003F80
        {BUF_FLOAT_HL, 2, "NaN"},
        {BUF_FLOAT_HL, 3, "-inf"},
        {BUF_SIGNED, 500, ""},
        {BUF_FLOAT_HL, 250, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Buffer_Value_Text(w, c.f, c.value), c.text) << Buffer_Format_Name(c.f, 0) << " value " << c.value;
    EXPECT_EQ(Buffer_Value_Count(BUF_HEX), 500);
    EXPECT_EQ(Buffer_Value_Count(BUF_FLOAT_LH), 250);
    // Value 7 of a 32-bit format starts at word 2 * 7 = 14.
    EXPECT_EQ(Buffer_Value_Word(BUF_INT32_HL, 7), 14);
    // An exact compare holds: 0x3F800000 is exactly 1.0 in IEEE single precision.
    EXPECT_EQ(Buffer_Value_Number(w, BUF_FLOAT_HL, 1), 1.0);
    EXPECT_TRUE(std::isnan(Buffer_Value_Number(w, BUF_FLOAT_HL, 2)));
    // Word 12 is register 21, nine on from the word, matching register 0x0009 that the data-buffer
    // request reads from.
    EXPECT_EQ(Buffer_Word_Address(12, 0), "word 12, register 21");
}

TEST(BufferView, CsvLinesHoldEveryWordSigned)
{
    BufferWords w{};
    w[0] = 0xFFFF;
    w[499] = 0x7FFF;
    std::string header = Buffer_Csv_Header();
    // The header is the time column, then w0 to w499.
    EXPECT_EQ(header.rfind("time,w0,w1,", 0), 0u);
    EXPECT_EQ(header.substr(header.size() - 6), ",w499\n");
    std::string line = Buffer_Csv_Line("T", w);
    // Words are written as signed 16-bit numbers: 0xFFFF gives -1, 0x7FFF gives 32767.
    EXPECT_EQ(line.rfind("T,-1,0,", 0), 0u);
    EXPECT_EQ(line.substr(line.size() - 7), ",32767\n");
    // A time plus 500 words makes 501 fields, hence 500 commas.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 500);
}

}  // namespace
