// The Modbus rules on command rows, each at its edges, and as a user meets
// them: orn-config check on a file, and write saying them before it asks.
#include "config/command_rules.h"
#include "config/config_file.h"
#include "tests/cli/cli_support.h"

namespace {

// Address and count are packed big-endian, and the casts keep the low 8 bits. So count 65280
// becomes bytes 0xFF, 0x00, and a count of 300 would lose its high bits in the low byte.
CommandRow row(int slave, int function, int address, int count)
{
    return {(uint8_t)slave, (uint8_t)function, (uint8_t)(address >> 8), (uint8_t)address, (uint8_t)(count >> 8),
            (uint8_t)count};
}

// The edges tested: reads of 1 to 125, multiple writes of 1 to 123, and coil values of exactly 0
// or 65280. Slave 0 may be written to but not read from, and slaves from 248 up are flagged.
// Address plus count may reach 65536 but not pass it.
TEST(CommandRules, EachRuleAtItsEdges)
{
    const struct {
        const char *what;
        CommandRow r;
        // When one row breaks several rules, the findings come in the order listed here. The last
        // case checks this with read count, broadcast and address end together.
        std::vector<RowRule> found;   // in order
    } cases[] = {
        {"03 reading 125", row(1, 3, 0, 125), {}},
        {"03 reading 126", row(1, 3, 0, 126), {RULE_READ_COUNT}},
        {"04 reading 0", row(1, 4, 0, 0), {RULE_READ_COUNT}},
        {"04 reading 1", row(1, 4, 0, 1), {}},
        {"10 writing 123", row(1, 16, 0, 123), {}},
        {"10 writing 124", row(1, 16, 0, 124), {RULE_WRITE_COUNT}},
        {"10 writing 0", row(1, 16, 0, 0), {RULE_WRITE_COUNT}},
        {"05 writing 0", row(1, 5, 0, 0), {}},
        {"05 writing 65280", row(1, 5, 0, 65280), {}},
        {"05 writing 1", row(1, 5, 0, 1), {RULE_COIL_VALUE}},
        {"06 writing anything", row(1, 6, 65535, 65535), {}},
        {"a read from slave 0", row(0, 3, 0, 1), {RULE_READ_BROADCAST}},
        {"a write to slave 0", row(0, 6, 0, 1), {}},
        {"slave 1", row(1, 3, 0, 1), {}},
        {"slave 247", row(247, 3, 0, 1), {}},
        {"slave 248", row(248, 6, 0, 1), {RULE_RESERVED_SLAVE}},
        {"address 65535 + 1", row(1, 3, 65535, 1), {}},
        {"address 65535 + 2", row(1, 3, 65535, 2), {RULE_ADDRESS_END}},
        {"10 from 65500 writing 37", row(1, 16, 65500, 37), {RULE_ADDRESS_END}},
        {"06 at 65535 (a value, not a count)", row(1, 6, 65535, 2), {}},
        {"N with numbers", row(3, 0, 0, 2), {RULE_EMPTY_WITH_NUMBERS}},
        {"N empty", row(0, 0, 0, 0), {}},
        {"several at once", row(0, 3, 65535, 200), {RULE_READ_COUNT, RULE_READ_BROADCAST, RULE_ADDRESS_END}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PortConfig t;
        // Index 4 is reported as row 5, since findings use 1-based rows. The port number is
        // whatever is passed to Command_Row_Findings, 2 here.
        t.commands[4] = c.r;
        std::vector<RowRule> found;
        for (const RowFinding &f : Command_Row_Findings(t, 2)) {
            EXPECT_EQ(f.port, 2);
            EXPECT_EQ(f.row, 5);
            // Every rule counts as broken except N with numbers left in it, which is only a note.
            EXPECT_EQ(f.broken, f.rule != RULE_EMPTY_WITH_NUMBERS);
            found.push_back(f.rule);
        }
        EXPECT_EQ(found, c.found);
    }
    // Rows 2 and 7 (1-based) are identical reads. Only the later one gets a finding, which points
    // back to the first.
    PortConfig t;
    t.commands[1] = row(1, 3, 0, 10);
    t.commands[6] = row(1, 3, 0, 10);
    std::vector<RowFinding> repeated = Command_Row_Findings(t, 1);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].rule, RULE_REPEATED);
    EXPECT_FALSE(repeated[0].broken) << "a note";
    EXPECT_EQ(repeated[0].row, 7);
    // The last argument picks the language: 0 gives English, and 1 gives the Chinese wording
    // checked below.
    EXPECT_EQ(Row_Finding_Words(repeated[0], t.commands[6], 0), "the same request as row 2");
    EXPECT_EQ(Row_Finding_Words({1, 3, RULE_READ_COUNT, true, 0}, row(1, 3, 0, 200), 0),
              "function 03 reads 200 registers; Modbus allows 1 to 125");
    EXPECT_EQ(Row_Finding_Words({1, 3, RULE_READ_COUNT, true, 0}, row(1, 3, 0, 200), 1),
              "功能碼 03 讀取 200 個暫存器；Modbus 允許 1 至 125 個");
}

class CheckCommand : public CliTest {};

// check needs no converter; write says the same before it asks.
TEST_F(CheckCommand, CheckAndWriteNameEachBrokenRuleByTableAndRow)
{
    Configuration c = Initial_Configuration();
    // The tx2 row with slave 0 and count 300 breaks two rules. It must still not be reported,
    // because in mode 1 that table is not checked.
    c.mode = 1;   // Tx2 slave: its table is not sent, and not checked
    c.tx1.commands[2] = row(1, 3, 0, 200);
    c.tx1.commands[5] = row(1, 5, 7, 1);
    c.tx1.commands[9] = row(4, 0, 0, 3);
    c.tx2.commands[0] = row(0, 3, 0, 300);
    std::string error;
    ASSERT_TRUE(Config_Save_File(path("rows.json"), c, error)) << error;
    CliRun check = Run_Cli({"check", "rows.json"});
    EXPECT_EQ(check.code, 1) << check.err;
    // Exit code 1 means at least one rule is broken. Each finding is printed on stdout, named by
    // table and 1-based row, so commands[2] appears as commands[3]. The summary goes to stderr.
    EXPECT_EQ(check.out, "tx1.commands[3]: function 03 reads 200 registers; Modbus allows 1 to 125\n"
                         "tx1.commands[6]: function 05 writes the coil value 1; Modbus takes only 0 (off) or 65280 "
                         "(FF00 hex, on)\n"
                         "tx1.commands[10]: note: no command (N), but numbers are left in the row: it is not sent; "
                         "clear it?\n");
    EXPECT_NE(check.err.find("rows.json: 2 rules broken, 1 note"), std::string::npos) << check.err;

    // With both broken rows fixed, only the note remains, and check exits 0 with a summary that
    // still counts it.
    c.tx1.commands[2] = row(1, 3, 0, 20);
    c.tx1.commands[5] = row(1, 5, 7, 65280);
    ASSERT_TRUE(Config_Save_File(path("good.json"), c, error)) << error;
    CliRun good = Run_Cli({"check", "good.json"});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_NE(good.err.find("every command row keeps the Modbus rules, 1 note"), std::string::npos) << good.err;

    Simulator sim(225, {"--mode", "1"});
    // With no terminal to ask and no --yes, write exits 2 before sending anything. It has still
    // printed each finding on stderr, prefixed with the program name.
    CliRun write = Run_Cli({"write", "rows.json"});   // no terminal, no --yes: nothing is sent
    EXPECT_EQ(write.code, 2);
    EXPECT_NE(write.err.find("orn-config: tx1.commands[3]: function 03 reads 200 registers"), std::string::npos)
        << write.err;
}

}  // namespace
