// Nothing reaches the converter that the user did not see and mean: what is
// being typed counts for every way of starting an action, the wheel changes
// nothing the user is not working in, the slave address is asked for, an
// unknown mode word blocks Write all, a short buffer reply changes nothing,
// ring codes outside the list are shown whole, and numbers outside a range
// are refused where they were typed.  Real panels, real key and wheel
// events, the simulated converter on a real pty.
#include "tests/support/device_ui.h"

#include <cstdio>

namespace {

using namespace device_ui;

std::string frame(const char *hex_without_crc) { return To_Hex(With_Crc(Hex(hex_without_crc))); }

std::string write_frame(int address, int value)
{
    char f[40];
    std::snprintf(f, sizeof f, "01 06 00 %02X %02X %02X", address, value >> 8, value & 0xFF);
    return frame(f);
}

std::string row_frame(int block, int index, std::vector<int> b)
{
    char f[64];
    std::snprintf(f, sizeof f, "01 06 00 %02X %02X %02X %02X %02X %02X %02X %02X", block, index, b[0], b[1], b[2],
                  b[3], b[4], b[5]);
    return frame(f);
}

class SafeWrites : public DeviceUi {
protected:
    void connect(int mode, const std::string &extra = "", std::vector<std::string> args = {})
    {
        device(state(mode, extra), args);
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
        mark_ = requests().size();
    }
    // A converter swapped for another: back to the port list, the new one
    // started on the same port, and picked.
    void reconnect(int mode, const std::string &extra = "")
    {
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
        connect(mode, extra);
    }
    bool sent_frame(const std::string &f)
    {
        auto s = sent();
        return std::find(s.begin(), s.end(), f) != s.end();
    }
    void click(int control) { Ui_Simulate(gv.panel, control, INPUT_CLICK, 0, 0); }
    void shortcut(char letter) { Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, letter, 0); }
    void type_into(int control, const char *text)
    {
        Ui_Simulate(gv.panel, control, INPUT_FOCUS, 0, 0);
        Ui_Simulate_Typing(gv.panel, text);
    }
    void type_into_cell(int table, int row, int column, const char *text)
    {
        Ui_Simulate(gv.panel, table, INPUT_EDIT_CELL, row, column);
        Ui_Simulate_Typing(gv.panel, text);
    }
    int cell(int table, int row, int column)
    {
        int v = -99999;
        GetTableCellVal(gv.panel, table, MakePoint(column, row), &v);
        return v;
    }
    std::string refused(int control, int row = 1, int column = 1)
    {
        char text[256] = "?";
        Ui_Refused_Entry(gv.panel, control, MakePoint(column, row), text, sizeof text);
        return text;
    }
    int ring_items(int control)
    {
        int n = -1;
        GetNumListItems(gv.panel, control, &n);
        return n;
    }
};

// ---- 1. what is being typed counts ----

TEST_F(SafeWrites, WhatIsBeingTypedCountsForEveryWayOfStartingAnAction)
{
    // Row 2 of the Tx1 table holds 52 05 02 04 FF 00 in the device, row 2 of
    // Tx2 102 06 02 04 00 52.
    const struct {
        const char *how;
        int field, row, column;   // a field, or a table cell when row > 0
        const char *typed;
        char shortcut;            // 0: the mouse on Write all
        std::string expected;
    } cases[] = {
        {"Ctrl+W with a number typed in a field", MAIN_TX1_TIMEOUT, 0, 0, "4321", 'W', write_frame(10, 4321)},
        {"Ctrl+W with a number typed in a table cell", MAIN_TX1_COMMANDS, 2, 1, "77", 'W',
         row_frame(5, 1, {77, 5, 2, 4, 0xFF, 0})},
        {"Ctrl+W with an address typed in a table cell", MAIN_TX2_COMMANDS, 2, 3, "4660", 'W',
         row_frame(8, 1, {102, 6, 0x12, 0x34, 0, 82})},
        {"the mouse on Write all", MAIN_TX2_INTERVAL, 0, 0, "9", 0, write_frame(13, 9)},
    };
    connect(3);
    for (auto &c : cases) {
        SCOPED_TRACE(c.how);
        mark_ = requests().size();
        if (c.row)
            type_into_cell(c.field, c.row, c.column, c.typed);
        else
            type_into(c.field, c.typed);
        if (c.shortcut)
            shortcut(c.shortcut);
        else
            click(MAIN_WRITE_ALL);
        run_for(0.3);
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
        EXPECT_TRUE(sent_frame(c.expected)) << "sent: " << sent().size() << " frames";
    }
}

TEST_F(SafeWrites, AMenuChoiceTakesTheCellBeingEdited)
{
    connect(3);
    type_into_cell(MAIN_TX1_COMMANDS, 1, 1, "171");
    Ui_Script_Answer(path("tx1.txt").c_str());
    Ui_Simulate_Menu(gv.menu, MENUBAR_TX1_SAVE);
    EXPECT_EQ(Read_Text_File(path("tx1.txt")).substr(0, 18), "AB\t04\t01\t02\t00\t29\t");
}

// ---- 2. the wheel, and the slave address ----

TEST_F(SafeWrites, TheWheelChangesNothingTheUserIsNotWorkingIn)
{
    connect(1, "tx2_format = 2\n");
    Ui_Popup_Log();
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_FOCUS, 0, 0);
    const int controls[] = {MAIN_DEVICE_ID, MAIN_TX1_BAUD, MAIN_TX1_FORMAT, MAIN_TX2_BAUD,
                            MAIN_TX2_FORMAT, MAIN_TX1_TIMEOUT, MAIN_TX1_INTERVAL};
    std::vector<int> before;
    for (int c : controls)
        before.push_back(value(gv.panel, c));
    for (int c : controls)
        for (int notch : {1, 1, -1, -1, -1})
            Ui_Simulate(gv.panel, c, INPUT_WHEEL, notch, 0);
    run_for(0.2);
    for (size_t i = 0; i < std::size(controls); ++i)
        EXPECT_EQ(value(gv.panel, controls[i]), before[i]) << "control " << controls[i];
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(std::string(Ui_Popup_Log()), "");

    // In the field the user works in, the wheel turns the number, and only
    // Enter asks to write it.
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_FOCUS, 0, 0);
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_WHEEL, 1, 0);
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_WHEEL, 1, 0);
    EXPECT_EQ(value(gv.panel, MAIN_DEVICE_ID), 19);
    EXPECT_EQ(std::string(Ui_Popup_Log()), "") << "no question before the entry is finished";
    Ui_Script_Answer("0");
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_KEY_ENTER, 0, 0);
    EXPECT_NE(std::string(Ui_Popup_Log()).find("from 17 to 19?"), std::string::npos);
    EXPECT_EQ(value(gv.panel, MAIN_DEVICE_ID), 17) << "No puts the converter's address back";
    EXPECT_TRUE(sent().empty());
}

TEST_F(SafeWrites, TheSlaveAddressIsWrittenOnlyAfterTheUserSaysYes)
{
    const struct {
        const char *how;
        int lang;
        const char *answer;
        bool leave;   // commit by leaving the field, else Enter
        const char *typed;
        std::string question;   // "" for no question
        int shown_after;
        bool written;
    } cases[] = {
        {"Enter, then No", 0, "0", false, "12",
         "Slave address|Change the converter's slave address from 17 to 12?\n\nThe converter answers on its field "
         "ports (Tx1, Tx2) at the new address at once; a master on the field bus that still asks address 17 no "
         "longer reaches it.\n",
         17, false},
        {"leaving the field, then Yes", 0, "1", true, "12", "?", 12, true},
        {"the same number again", 0, "", false, "17", "", 17, false},
        {"in Chinese", 1, "0", false, "30",
         "從站位址|要把轉換器的從站位址從 17 改成 30 嗎？\n\n轉換器的現場埠（Tx1、Tx2）會立即改用新位址回應；"
         "現場匯流排上仍以位址 17 詢問的主站將無法再與它通訊。\n",
         17, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.how);
        connect(0);
        Ui_Simulate_Menu(gv.menu, c.lang ? MENUBAR_LANG_TCHINESE : MENUBAR_LANG_ENGLISH);
        if (*c.answer)
            Ui_Script_Answer(c.answer);
        type_into(MAIN_DEVICE_ID, c.typed);
        if (c.leave)
            Ui_Simulate(gv.panel, MAIN_TX1_BAUD, INPUT_FOCUS, 0, 0);
        else
            Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_KEY_ENTER, 0, 0);
        settle();
        std::string log = Ui_Popup_Log();
        if (c.question == "?") {
            EXPECT_NE(log.find("Slave address|"), std::string::npos);
        } else {
            EXPECT_EQ(log, c.question);
        }
        EXPECT_EQ(value(gv.panel, MAIN_DEVICE_ID), c.shown_after);
        EXPECT_EQ(sent(), c.written ? std::vector<std::string>{write_frame(2, 12)} : std::vector<std::string>{});
        if (c.written) {
            EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
        }
        Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

// ---- 3. an unknown mode word ----

TEST_F(SafeWrites, AConverterInAnUnknownModeGetsNothingFromWriteAll)
{
    connect(3);
    reconnect(5);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS),
              "The converter reports mode 5; choose Master or Slave for each port before Write all #FF0000");
    for (int toggle : {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, MAIN_TX2_MASTER, MAIN_TX2_SLAVE})
        EXPECT_EQ(value(gv.panel, toggle), 0);
    shortcut('W');
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Setting Error #FF0000");
    EXPECT_TRUE(sent().empty()) << "not the earlier converter's mode, not its hidden tables";

    // Choosing one port is not enough; choosing both writes that mode.  A
    // port chosen as master first shows the converter's own table, read now.
    click(MAIN_TX1_MASTER);
    settle();
    EXPECT_EQ(sent().size(), 40u) << "the Tx1 table, read";
    mark_ = requests().size();
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Setting Error #FF0000");
    EXPECT_TRUE(sent().empty());
    click(MAIN_TX2_SLAVE);
    click(MAIN_WRITE_ALL);
    run_for(0.5);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().front(), write_frame(1, 1));

    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    click(MAIN_READ_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "讀取成功 #008000") << "mode 1 now";
}

// ---- 4. a data-buffer reply of the wrong size ----

TEST_F(SafeWrites, ABufferReplyWithTheWrongByteCountChangesNothing)
{
    // First contact in mode 0 makes 12 requests; the first poll is the 13th.
    const struct { const char *fault; std::string diag; } cases[] = {
        {"count=998@13", "Byte count error bc=998\n"},
        {"count=1002@13", "Byte count error bc=1002\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.fault);
        connect(0, "", {"--fault", c.fault});
        SetCtrlVal(gv.panel, MAIN_READ_BUFFER, 0);   // as the last case's failed poll left it: on
        for (int i = 1; i <= 500; ++i)
            SetTableCellVal(gv.panel, MAIN_DATA_BUFFER, MakePoint(1, i), 4242);
        click(MAIN_READ_BUFFER);
        run_for(0.9);
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read buffer Error #FF0000");
        EXPECT_EQ(Read_Text_File(path("bin/R_OC_Error.txt")), c.diag);
        for (int i = 1; i <= 500; ++i)
            ASSERT_EQ(cell(MAIN_DATA_BUFFER, i, 1), 4242) << "word " << i;
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

// ---- 5. codes the rings do not list ----

TEST_F(SafeWrites, ACodeTheRingLacksIsShownWholeWrittenBackAndForgottenWithTheDevice)
{
    connect(1, "tx1_baud = 300\ntx2_format = 65535\n");
    EXPECT_EQ(value(gv.panel, MAIN_TX1_BAUD), 300);
    EXPECT_EQ(value(gv.panel, MAIN_TX2_FORMAT), 65535);
    EXPECT_EQ(Ui_Text_Fits(gv.panel, MAIN_TX1_BAUD), 1) << "\"code 300\" whole";
    EXPECT_EQ(Ui_Text_Fits(gv.panel, MAIN_TX2_FORMAT), 1) << "\"code 65535\" whole";
    EXPECT_EQ(ring_items(MAIN_TX1_BAUD), 9);
    EXPECT_EQ(Ui_Grab(gv.panel, (Screens_Dir() + "/ring-code-outside-the-list.png").c_str()), 0);
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    EXPECT_TRUE(sent_frame(write_frame(3, 300)));
    EXPECT_TRUE(sent_frame(write_frame(7, 65535)));

    reconnect(1);
    EXPECT_EQ(value(gv.panel, MAIN_TX1_BAUD), 5);
    EXPECT_EQ(ring_items(MAIN_TX1_BAUD), 8) << "the item made for the other converter is gone";
    EXPECT_EQ(ring_items(MAIN_TX2_FORMAT), 4);
}

// ---- 6. numbers outside a range ----

TEST_F(SafeWrites, ANumberOutsideTheRangeIsRefusedWhereItWasTyped)
{
    connect(3);
    // A table cell of 0-255.
    int slave = cell(MAIN_TX1_COMMANDS, 4, 1);
    type_into_cell(MAIN_TX1_COMMANDS, 4, 1, "300");
    Ui_Simulate(gv.panel, MAIN_TX1_COMMANDS, INPUT_KEY_ENTER, 0, 0);
    EXPECT_EQ(cell(MAIN_TX1_COMMANDS, 4, 1), slave) << "not 30, not 255";
    EXPECT_EQ(refused(MAIN_TX1_COMMANDS, 4, 1), "300 is outside the allowed range 0 - 255 and is not taken");
    type_into_cell(MAIN_TX1_COMMANDS, 4, 1, "200");
    Ui_Simulate(gv.panel, MAIN_TX1_COMMANDS, INPUT_KEY_ENTER, 0, 0);
    EXPECT_EQ(cell(MAIN_TX1_COMMANDS, 4, 1), 200);
    EXPECT_EQ(refused(MAIN_TX1_COMMANDS, 4, 1), "");

    // A field of 0-65535, in Chinese.
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    type_into(MAIN_TX1_TIMEOUT, "70000");
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_KEY_ENTER, 0, 0);
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 1111);
    EXPECT_EQ(refused(MAIN_TX1_TIMEOUT), "70000 超出允許範圍 0 - 65535，不被接受");
    EXPECT_EQ(Ui_Grab(gv.panel, (Screens_Dir() + "/refused-entry.png").c_str()), 0);
    type_into(MAIN_TX1_TIMEOUT, "5");
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_KEY_ENTER, 0, 0);
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 5);
    EXPECT_EQ(refused(MAIN_TX1_TIMEOUT), "");

    // Ctrl+W on a number outside the range: the shown number is written, and
    // the refused entry stays marked.
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
    mark_ = requests().size();
    type_into_cell(MAIN_TX2_COMMANDS, 1, 3, "99999");
    shortcut('W');
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    std::vector<int> row = device_row(2, 1);
    EXPECT_TRUE(sent_frame(row_frame(8, 0, row)));
    EXPECT_EQ(refused(MAIN_TX2_COMMANDS, 1, 3), "99999 is outside the allowed range 0 - 65535 and is not taken");
}

}  // namespace
