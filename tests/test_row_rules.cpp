// Command rows against Modbus rules in the window, and numbers as an
// engineer writes them: a broken row tinted with its rule in its tooltip
// and under its table (both languages), Write all asking before it sends
// such a row and sending nothing on No, hex typed into cells and fields.
// Real panels, real key events, the simulated converter on a real pty.
#include "platform/settings.h"
#include "tests/support/device_ui.h"

#include <cstdio>

namespace {

using namespace device_ui;

std::string frame(const char *hex_without_crc) { return To_Hex(With_Crc(Hex(hex_without_crc))); }

std::string row_frame(int block, int row, std::vector<int> b)
{
    char f[64];
    std::snprintf(f, sizeof f, "01 06 00 %02X %02X %02X %02X %02X %02X %02X %02X", block, row - 1, b[0], b[1], b[2],
                  b[3], b[4], b[5]);
    return frame(f);
}

class RowRules : public DeviceUi {
protected:
    void connect(int mode = 3)
    {
        device(state(mode));
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
        Ui_Popup_Log();
        mark_ = requests().size();
    }
    int flag(int table, int row, int column)
    {
        int v = -1;
        GetTableCellAttribute(gv.panel, table, MakePoint(column, row), ATTR_FLAGGED, &v);
        return v;
    }
    std::string tip(int table, int row, int column)
    {
        char t[2048] = "?";
        GetTableCellAttribute(gv.panel, table, MakePoint(column, row), ATTR_TOOLTIP_TEXT, t, sizeof t);
        return t;
    }
    int cell(int table, int row, int column)
    {
        int v = -99999;
        GetTableCellVal(gv.panel, table, MakePoint(column, row), &v);
        return v;
    }
    std::string tooltip(int control)
    {
        char t[4096] = "?";
        GetCtrlAttribute(gv.panel, control, ATTR_TOOLTIP_TEXT, t, sizeof t);
        return t;
    }
    bool sent_frame(const std::string &f)
    {
        auto s = sent();
        return std::find(s.begin(), s.end(), f) != s.end();
    }
};

// Tx1 row 1 of the device reads (04) 41 registers from slave 51; rows
// whose function byte is none the ring knows, or 0, show "N" with their
// numbers left: notes, never broken rules.
TEST_F(RowRules, ABrokenRowIsTintedNamedUnderItsTableAndInItsTooltipInBothLanguages)
{
    connect();
    EXPECT_EQ(flag(MAIN_TX1_COMMANDS, 1, 4), VAL_FLAG_NONE);
    EXPECT_EQ(flag(MAIN_TX1_COMMANDS, 5, 2), VAL_FLAG_NOTE) << "row 5 holds function 7, shown as N, numbers left";
    EXPECT_EQ(attribute(gv.panel, MAIN_TX1_RULES, ATTR_TEXT_COLOR), 0x2E4E7E) << "notes only";

    type_into_cell(MAIN_TX1_COMMANDS, 1, 4, "200");
    EXPECT_EQ(flag(MAIN_TX1_COMMANDS, 1, 4), VAL_FLAG_BROKEN);
    EXPECT_EQ(flag(MAIN_TX1_COMMANDS, 1, 3), VAL_FLAG_NONE) << "only the cell the rule is about";
    EXPECT_EQ(tip(MAIN_TX1_COMMANDS, 1, 4), "Row 1: function 04 reads 200 registers; Modbus allows 1 to 125");
    std::string line = text(gv.panel, MAIN_TX1_RULES);
    EXPECT_EQ(line.rfind("Row 1: function 04 reads 200 registers; Modbus allows 1 to 125 (and ", 0), 0u) << line;
    EXPECT_EQ(attribute(gv.panel, MAIN_TX1_RULES, ATTR_TEXT_COLOR), 0xB00000);
    EXPECT_NE(tooltip(MAIN_TX1_RULES).find("Row 1: function 04 reads 200"), std::string::npos);
    EXPECT_NE(tooltip(MAIN_TX1_RULES).find("\nRow 5: no command (N), but numbers are left"), std::string::npos)
        << tooltip(MAIN_TX1_RULES);

    // Each rule's cells, typed as a person would.
    const struct {
        int row, column;
        const char *typed;
        int flagged_column;
        const char *words;
    } cases[] = {
        {2, 4, "1", 4, "Row 2: function 05 writes the coil value 1; Modbus takes only 0 (off) or 65280 (FF00 hex, on)"},
        {4, 4, "124", 4, "Row 4: function 10 writes 124 registers; Modbus allows 1 to 123"},
        {7, 1, "248", 1, "Row 7: slave 248 is a reserved address; Modbus slaves are 1 to 247"},
        {8, 1, "0", 1, "Row 8: function 04 reads from slave 0, a broadcast: no slave answers it"},
        {14, 3, "65535", 3, "Row 14: address 65535 plus count 54 goes past 65536: the last registers do not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        type_into_cell(MAIN_TX1_COMMANDS, c.row, c.column, c.typed);
        EXPECT_EQ(flag(MAIN_TX1_COMMANDS, c.row, c.flagged_column), VAL_FLAG_BROKEN);
        EXPECT_NE(tip(MAIN_TX1_COMMANDS, c.row, c.flagged_column).find(c.words), std::string::npos)
            << tip(MAIN_TX1_COMMANDS, c.row, c.flagged_column);
    }

    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    EXPECT_EQ(text(gv.panel, MAIN_TX1_RULES).rfind("第 1 列：功能碼 04 讀取 200 個暫存器；Modbus 允許 1 至 125 個（另有 ", 0),
              0u)
        << text(gv.panel, MAIN_TX1_RULES);
    EXPECT_EQ(tip(MAIN_TX1_COMMANDS, 1, 4), "第 1 列：功能碼 04 讀取 200 個暫存器；Modbus 允許 1 至 125 個");
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);

    // Mended: nothing broken is left in the row.
    type_into_cell(MAIN_TX1_COMMANDS, 1, 4, "125");
    EXPECT_EQ(flag(MAIN_TX1_COMMANDS, 1, 4), VAL_FLAG_NONE);
    EXPECT_EQ(tip(MAIN_TX1_COMMANDS, 1, 4), "");

    // A port made slave sends no rows: its table's findings go.
    Ui_Simulate(gv.panel, MAIN_TX1_SLAVE, INPUT_CLICK, 0, 0);
    EXPECT_EQ(flag(MAIN_TX1_COMMANDS, 2, 4), VAL_FLAG_NONE);
    EXPECT_EQ(attribute(gv.panel, MAIN_TX1_RULES, ATTR_VISIBLE), 0);
    EXPECT_EQ(sent().size(), 0u) << "nothing of this is sent";
}

TEST_F(RowRules, WriteAllAsksBeforeSendingABrokenRowAndNoSendsNothing)
{
    connect();
    type_into_cell(MAIN_TX2_COMMANDS, 6, 4, "126");   // Tx2 row 6: function 03
    type_into(MAIN_TX1_TIMEOUT, "4321");
    Ui_Script_Answer("0");
    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    run_for(0.3);
    EXPECT_EQ(std::string(Ui_Popup_Log()),
              "Rows that break Modbus rules|The converter would send these command rows on its field bus, and every "
              "slave would refuse them:\n\n\xE2\x80\xA2 Tx2 row 6: function 03 reads 126 registers; Modbus allows 1 to "
              "125\n\nWrite them anyway? No writes nothing.\n");
    EXPECT_EQ(sent().size(), 0u) << "No sends nothing, not even the time-out";
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL).rfind("Nothing was written: command rows break Modbus rules", 0), 0u)
        << text(gv.panel, MAIN_DETAIL);
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "2 changes not written");

    // Ctrl+W, Yes: everything goes, the broken row as it stands.
    Ui_Script_Answer("1");
    Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, 'W', 0);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    EXPECT_TRUE(sent_frame(row_frame(8, 6, {106, 3, 6, 12, 0, 126})));
}

TEST_F(RowRules, NumbersAreTakenInDecimalOrHexAndKeptAsTheProtocolAddress)
{
    connect();
    const struct {
        int row;
        const char *typed;
        int value;
    } cells[] = {{1, "0x1F00", 7936}, {2, "1f00h", 7936}, {3, "0X00ff", 255}, {4, "4660", 4660}};
    for (const auto &c : cells) {
        SCOPED_TRACE(c.typed);
        type_into_cell(MAIN_TX1_COMMANDS, c.row, 3, c.typed);
        EXPECT_EQ(cell(MAIN_TX1_COMMANDS, c.row, 3), c.value);
    }
    type_into(MAIN_TX1_TIMEOUT, "0x10E1");
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 4321);
    type_into(MAIN_TX2_INTERVAL, "64h");
    EXPECT_EQ(value(gv.panel, MAIN_TX2_INTERVAL), 100);
    // Past the field's range, in hex as in decimal: refused, the value kept.
    type_into(MAIN_TX2_INTERVAL, "0x10000");
    EXPECT_EQ(value(gv.panel, MAIN_TX2_INTERVAL), 100);
    char why[256] = "";
    Ui_Refused_Entry(gv.panel, MAIN_TX2_INTERVAL, MakePoint(0, 0), why, sizeof why);
    EXPECT_EQ(std::string(why), "0x10000 is outside the allowed range 0 - 65535 and is not taken");

    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000") << Ui_Popup_Log();
    // Tx1 row 1 (51, 04, address 1F00, 41 registers) goes as the protocol address.
    EXPECT_TRUE(sent_frame(row_frame(5, 1, {51, 4, 0x1F, 0x00, 0, 41})));
    EXPECT_TRUE(sent_frame(frame("01 06 00 0A 10 E1")));
}

TEST_F(RowRules, ViewShowsAddressesInHexAndRegisterNumbersBesideTheProtocolAddress)
{
    connect();
    auto shown = [](int row, int column) { return Ui_Cell_Shown_Text(gv.panel, MAIN_TX1_COMMANDS, MakePoint(column, row)); };
    EXPECT_EQ(shown(1, 3), "258");
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_HEX);
    EXPECT_EQ(shown(1, 3), "0x0102");
    type_into_cell(MAIN_TX1_COMMANDS, 1, 3, "7936");   // decimal typed into a hex column
    EXPECT_EQ(shown(1, 3), "0x1F00");
    EXPECT_EQ(cell(MAIN_TX1_COMMANDS, 1, 3), 7936) << "the cell keeps the number";
    EXPECT_EQ(Setting_Get("view/hex"), "1") << "kept for the next start";

    // Register numbers: a column of their own, the address column then
    // named as the protocol address.
    EXPECT_EQ(std::string(Ui_Visible_Texts(gv.panel)).find("Protocol address"), std::string::npos);
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_REGISTERS);
    std::string texts = Ui_Visible_Texts(gv.panel);
    EXPECT_NE(texts.find("Protocol address"), std::string::npos);
    EXPECT_NE(texts.find("Register no."), std::string::npos);
    const struct {
        int row;
        const char *number;
    } numbers[] = {
        {1, "37937"},    // 04 at 0x1F00: input register 7937
        {2, "00517"},    // 05 at 516: coil 517
        {7, "41807"},    // 03 at 1806: holding register 1807
        {4, "41033"},    // 10 at 1032
        {6, ""},         // N: no register
    };
    for (const auto &n : numbers)
        EXPECT_EQ(shown(n.row, 5), n.number) << "row " << n.row;
    type_into_cell(MAIN_TX1_COMMANDS, 7, 3, "9999");
    EXPECT_EQ(shown(7, 5), "410000") << "six digits past 9999";
    type_into_cell(MAIN_TX1_COMMANDS, 7, 3, "0");
    EXPECT_EQ(shown(7, 5), "40001");
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    EXPECT_NE(std::string(Ui_Visible_Texts(gv.panel)).find("通訊位址"), std::string::npos);
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);

    // Both off: as before.
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_HEX);
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_REGISTERS);
    EXPECT_EQ(shown(1, 3), "7936");
    EXPECT_EQ(std::string(Ui_Visible_Texts(gv.panel)).find("Protocol address"), std::string::npos);
    EXPECT_EQ(sent().size(), 0u);
}

}  // namespace
