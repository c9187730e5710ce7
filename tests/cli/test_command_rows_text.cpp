// Command rows as clipboard text: what a copy gives, what a paste takes
// (from this program, a spreadsheet or a hand-typed list), and the line
// and field named when it refuses.
#include "config/command_rows_text.h"
#include "platform/number_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandRowsText, ACopyPastesBackTheSameRows)
{
    // Each row is six bytes: slave, function, address high and low, count high and low, as the
    // comment on the row in the next test spells out.
    const std::vector<CommandRowBytes> rows = {
        {1, 3, 0, 0, 0, 10}, {0x11, 16, 0x12, 0x34, 0, 2}, {0, 0, 0, 0, 0, 0}, {255, 6, 0xFF, 0xFF, 0xFF, 0xFF}};
    const std::string text = Command_Rows_Text(rows);
    // A copy writes one line per row with four tab-separated fields and a newline after each line,
    // the last one included. The slave, address and count are decimal and the function is two hex
    // digits. So {0x11, 16, 0x12, 0x34, 0, 2} becomes "17\t10\t4660\t2", and function 0 is written
    // as N.
    EXPECT_EQ(text, "1\t03\t0\t10\n17\t10\t4660\t2\n0\tN\t0\t0\n255\t06\t65535\t65535\n");
    std::vector<CommandRowBytes> back;
    RowsTextError error;
    ASSERT_TRUE(Command_Rows_Parse(text, back, error));
    // Pasting the copy back must give the exact bytes, including the all-zero N row and the
    // all-0xFF row.
    EXPECT_EQ(back, rows);
}

TEST(CommandRowsText, FormsThatPasteAndFormsThatAreRefused)
{
    const CommandRowBytes row = {5, 4, 0x01, 0x00, 0x00, 0x20};   // slave 5, 04, address 256, count 32
    const struct {
        const char *what;
        std::string text;
        // Line and field count from 1. Field 0 means the whole line is at fault, as for a line of
        // three fields. In that case the line is shown without its line ending.
        int rows;       // rows taken, -1 refused
        int line, field;
        std::string shown;
    } cases[] = {
        {"tabs", "5\t04\t256\t32\n", 1, 0, 0, ""},
        {"CR LF and a spreadsheet's last tab", "5\t04\t256\t32\t\r\n", 1, 0, 0, ""},
        {"commas", "5, 4, 256, 32", 1, 0, 0, ""},
        {"semicolons", "5;4;256;32", 1, 0, 0, ""},
        {"spaces", "  5   4 256 32  ", 1, 0, 0, ""},
        {"hex numbers", "0x05\t04\t0x100\t0x20", 1, 0, 0, ""},
        {"hex numbers as register maps write them", "05h\t04\t100h\t20H", 1, 0, 0, ""},
        {"the function with its name", "5\t04 Read input registers\t256\t32", 1, 0, 0, ""},
        {"the function with its Chinese name", "5\t04 讀取輸入暫存器\t256\t32", 1, 0, 0, ""},
        {"empty lines between", "\n5\t04\t256\t32\n\n5\t04\t256\t32\n\n", 2, 0, 0, ""},
        {"nothing", "", 0, 0, 0, ""},
        {"three fields", "5\t04\t256\n", -1, 1, 0, "5\t04\t256"},
        {"a slave beyond a byte", "5\t04\t256\t32\n300\t03\t0\t1\n", -1, 2, 1, "300"},
        {"no number for the slave", "GZ\t03\t0\t1", -1, 1, 1, "GZ"},
        {"a function the converter lacks", "1\t07\t0\t1", -1, 1, 2, "07"},
        {"function 1", "1\t1\t0\t1", -1, 1, 2, "1"},
        {"an address beyond 16 bits", "1\t03\t65536\t1", -1, 1, 3, "65536"},
        {"a negative count", "1\t03\t0\t-1", -1, 1, 4, "-1"},
        {"a long field shown cut", "1\t03\t0\t" + std::string(60, '9'), -1, 1, 4, std::string(40, '9') + "..."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows start as one row of nines. This shows that a refusal leaves them untouched, and
        // that success replaces them rather than appending: empty text leaves zero rows.
        std::vector<CommandRowBytes> rows = {{9, 9, 9, 9, 9, 9}};
        RowsTextError error;
        bool taken = Command_Rows_Parse(c.text, rows, error);
        EXPECT_EQ(taken, c.rows >= 0);
        if (c.rows >= 0) {
            ASSERT_EQ((int)rows.size(), c.rows);
            // Every form that is taken must decode to the same bytes as `row`, whatever separator,
            // hex spelling or trailing function name it used.
            for (const CommandRowBytes &r : rows)
                EXPECT_EQ(r, row);
        } else {
            EXPECT_EQ(rows.size(), 1u) << "the rows are left as they were";
            EXPECT_EQ(error.line, c.line);
            EXPECT_EQ(error.field, c.field);
            // A field of 60 nines is shown as its first 40 characters followed by "...".
            EXPECT_EQ(error.text, c.shown);
        }
    }
    std::vector<CommandRowBytes> rows;
    RowsTextError error;
    // In the function field, N and 0 both mean no command. "10", "16" and "0x10" all give function
    // 16, so "10" is read as the two hex digits a copy writes.
    ASSERT_TRUE(Command_Rows_Parse("1\tN\t0\t0\n1\t0\t0\t0\n1\t10\t0\t0\n1\t16\t0\t0\n1\t0x10\t0\t0", rows, error));
    std::vector<int> functions;
    for (auto &r : rows)
        functions.push_back(r[1]);
    EXPECT_EQ(functions, (std::vector<int>{0, 0, 16, 16, 16}));
}

// NUMBER_PARTIAL marks text that is not yet a number, such as "", "0x", "-" or "1F" (hex digits
// with no 0x or h). NUMBER_NONE marks text that typing more cannot turn into one, such as "+5",
// "-0x10" or an inner space. A 13-digit decimal is NONE, while 0xFFFFFFFFFF is whole.
TEST(NumberText, DecimalAndBothHexFormsAndWhatIsNotANumberYet)
{
    const struct {
        const char *typed;
        NumberText kind;
        long long value;
    } cases[] = {
        {"7936", NUMBER_WHOLE, 7936},      {"0x1F00", NUMBER_WHOLE, 7936},  {"0X1f00", NUMBER_WHOLE, 7936},
        {"1F00h", NUMBER_WHOLE, 7936},     {"1f00H", NUMBER_WHOLE, 7936},   {" 0x10 ", NUMBER_WHOLE, 16},
        {"10h", NUMBER_WHOLE, 16},         {"0", NUMBER_WHOLE, 0},          {"0h", NUMBER_WHOLE, 0},
        {"-12", NUMBER_WHOLE, -12},        {"65535", NUMBER_WHOLE, 65535},  {"0xFFFFFFFFFF", NUMBER_WHOLE, 0xFFFFFFFFFF},
        {"", NUMBER_PARTIAL, 0},           {"0x", NUMBER_PARTIAL, 0},       {"1F", NUMBER_PARTIAL, 0},
        {"-", NUMBER_PARTIAL, 0},          {"h", NUMBER_NONE, 0},           {"0x1h", NUMBER_NONE, 0},
        {"12g", NUMBER_NONE, 0},           {"-0x10", NUMBER_NONE, 0},       {"1 2", NUMBER_NONE, 0},
        {"1234567890123", NUMBER_NONE, 0}, {"0x-1", NUMBER_NONE, 0},        {"+5", NUMBER_NONE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // -777 is a sentinel: the parse must leave the value alone unless the text is a whole
        // number.
        long long v = -777;
        EXPECT_EQ(Number_Text_Parse(c.typed, v), c.kind);
        if (c.kind == NUMBER_WHOLE)
            EXPECT_EQ(v, c.value);
        else
            EXPECT_EQ(v, -777) << "no value for what is no number";
    }
}

}  // namespace
