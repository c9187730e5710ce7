// What a person finds without reading the manual: right-click menus that
// copy and paste command rows (and copy data-buffer values) through the
// clipboard, tooltips naming each control, its range and its key in both
// languages, F1 on the main panel, Escape closing help, and the language
// menu readable in either language.
#include "config/command_rows_text.h"
#include "platform/ui_help.h"
#include "tests/support/device_ui.h"

namespace {

using namespace device_ui;

// Each test starts on a mode-3 simulated converter that has been picked on the scan panel, with
// the main panel shown, so both command tables hold the device's own rows.
class TableMenus : public DeviceUi {
protected:
    void SetUp() override
    {
        DeviceUi::SetUp();
        device(state(3));
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
    }
    // Right-click on a cell and choose the menu's item (from 1).
    std::string right_click(int table, int row, int item)
    {
        // This first call empties the popup log, so the text returned below holds only this
        // click's menu; the scripted answer chooses the menu item by its position, counting from
        // 1.
        Ui_Popup_Log();
        Ui_Script_Answer(std::to_string(item).c_str());
        Ui_Simulate(gv.panel, table, INPUT_RIGHT_CLICK, row, 1);
        return Ui_Popup_Log();
    }
    std::string clipboard()
    {
        // The 64 KiB buffer is static and so is shared across calls; a negative result from
        // ClipboardGetText gives "?", which no expected text equals.
        static char text[64 * 1024];
        return ClipboardGetText(text, sizeof text) >= 0 ? text : "?";
    }
    std::string tooltip(int id)
    {
        char tip[512] = "";
        GetCtrlAttribute(gv.panel, id, ATTR_TOOLTIP_TEXT, tip, sizeof tip);
        return tip;
    }
};

TEST_F(TableMenus, RowsCopiedFromOneTablePasteIntoTheOtherAndNothingIsWritten)
{
    // Selecting cells in rows 2 and 4 makes exactly those two rows the copy, and row 3 between
    // them is left out, as the expected rows built below show.
    Ui_Simulate(gv.panel, MAIN_TX1_COMMANDS, INPUT_SELECT_CELL, 2, 1);
    Ui_Simulate(gv.panel, MAIN_TX1_COMMANDS, INPUT_SELECT_CELL, 4, 3);
    EXPECT_EQ(right_click(MAIN_TX1_COMMANDS, 2, 1), "menu|Copy rows;Paste rows;Help: command table\n");
    std::vector<CommandRowBytes> rows;
    // The expected clipboard text is built from the device's own bytes for those rows; a function
    // byte of 7 is given as 0 before formatting.
    for (int r : {2, 4}) {
        std::vector<int> b = device_row(1, r);
        rows.push_back({b[0], b[1] == 7 ? 0 : b[1], b[2], b[3], b[4], b[5]});
    }
    EXPECT_EQ(clipboard(), Command_Rows_Text(rows));
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Tx1 command table: rows copied: 2 #000000");

    // The request count is taken before the paste, so the check at the end proves the paste sent
    // nothing.
    const size_t sent = requests().size();
    right_click(MAIN_TX2_COMMANDS, 10, 2);   // row 10 is not selected: the click selects it
    // The rows land one after another from the clicked row: Tx1 rows 2 and 4 become Tx2 rows 10
    // and 11.
    EXPECT_EQ(table_row(MAIN_TX2_COMMANDS, 10), expected_row(1, 2));
    EXPECT_EQ(table_row(MAIN_TX2_COMMANDS, 11), expected_row(1, 4));
    EXPECT_EQ(table_row(MAIN_TX2_COMMANDS, 12), expected_row(2, 12)) << "the row after is untouched";
    EXPECT_EQ(status(gv.panel, MAIN_STATUS),
              "Tx2 command table: rows 10 - 11 pasted; nothing is written before Write all. #000000");
    // Only the first character of the change count is checked, and it must be 8.
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES).substr(0, 1), "8") << text(gv.panel, MAIN_CHANGES);
    EXPECT_EQ(requests().size(), sent) << "a paste sends nothing";
}

TEST_F(TableMenus, APasteThatDoesNotFitOrHoldsABadFieldChangesNothingAndSaysWhy)
{
    // Each case pastes its clipboard text at its row, in its language, and must give the exact red
    // message. For three rows from row 39 of 40, only rows 39 and 40 fit, hence "only 2 fit".
    const struct {
        const char *what;
        int row;
        std::string clip;
        int lang;
        std::string said;
    } cases[] = {
        {"a slave beyond a byte", 1, "1\t03\t0\t1\n300\t03\t0\t1\n", 0,
         "Nothing pasted: line 2: '300' is not a slave address (0 - 255)"},
        {"not a hex byte", 1, "GZ\t03\t0\t1", 0, "Nothing pasted: line 1: 'GZ' is not a slave address (0 - 255)"},
        {"a function the converter lacks", 5, "1\t07\t0\t1", 1, "未貼上：第 1 行：「07」不是功能碼（N、03、04、05、06、10）"},
        {"three rows from row 39", 39, "1\t03\t0\t1\n1\t03\t0\t1\n1\t03\t0\t1\n", 0,
         "Nothing pasted: the clipboard holds 3 rows, and from row 39 only 2 fit"},
        {"text that is no rows", 1, "\n\n", 0, "Nothing pasted: the clipboard holds no command rows"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The language is set for each case because the refusal message follows it.
        Ui_Simulate_Menu(gv.menu, c.lang ? MENUBAR_LANG_TCHINESE : MENUBAR_LANG_ENGLISH);
        ClipboardPutText(c.clip.c_str());
        right_click(MAIN_TX1_COMMANDS, c.row, 2);
        // status() ends with the colour: a refused paste is red (#FF0000), while the successful
        // copy and paste above are black (#000000).
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), c.said + " #FF0000");
        for (int r = 1; r <= 40; ++r)
            ASSERT_EQ(table_row(MAIN_TX1_COMMANDS, r), expected_row(1, r)) << "row " << r;
    }
}

TEST_F(TableMenus, TheHelpItemsAndTheDataBufferValues)
{
    // Item 3 of the command-table menu opens the Commands.html topic; HH_CLOSE_ALL then closes it,
    // so the later help checks start with no window open.
    right_click(MAIN_TX2_COMMANDS, 3, 3);
    EXPECT_NE(std::string(Ui_Help_Topic_File()).find("/Commands.html"), std::string::npos) << Ui_Help_Topic_File();
    ShowHtmlHelp(nullptr, HH_CLOSE_ALL, 0);

    Ui_Simulate(gv.panel, MAIN_DATA_BUFFER, INPUT_SELECT_CELL, 1, 1);
    Ui_Simulate(gv.panel, MAIN_DATA_BUFFER, INPUT_SELECT_CELL, 3, 1);
    // The data-buffer menu has only two items, so item 1 copies and item 2 (used below) opens the
    // general topic.
    EXPECT_EQ(right_click(MAIN_DATA_BUFFER, 1, 1), "menu|Copy values;Help\n");
    std::string expected;
    // The expected clipboard is the value in column 1 of each selected row, one line per row.
    for (int r : {1, 3}) {
        int v = 0;
        GetTableCellVal(gv.panel, MAIN_DATA_BUFFER, MakePoint(1, r), &v);
        expected += std::to_string(v) + "\n";
    }
    EXPECT_EQ(clipboard(), expected);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Values copied: 2 #000000");
    right_click(MAIN_DATA_BUFFER, 7, 2);
    EXPECT_NE(std::string(Ui_Help_Topic_File()).find("/ORN Config.html"), std::string::npos) << Ui_Help_Topic_File();
}

TEST_F(TableMenus, TooltipsNameEachControlItsRangeAndItsKeyInBothLanguages)
{
    // Each of these 20 controls must have an English tooltip over 20 bytes; the texts are kept so
    // the Chinese ones can be compared with them.
    const int controls[] = {MAIN_READ_ALL,   MAIN_WRITE_ALL,    MAIN_READ_BUFFER,  MAIN_DEVICE_ID,    MAIN_REG1F00_TEXT,
                            MAIN_DATA_BUFFER, MAIN_TX1_MASTER,  MAIN_TX1_SLAVE,    MAIN_TX2_MASTER,   MAIN_TX2_SLAVE,
                            MAIN_TX1_BAUD,   MAIN_TX2_BAUD,     MAIN_TX1_FORMAT,   MAIN_TX2_FORMAT,   MAIN_TX1_TIMEOUT,
                            MAIN_TX2_TIMEOUT, MAIN_TX1_INTERVAL, MAIN_TX2_INTERVAL, MAIN_TX1_COMMANDS, MAIN_TX2_COMMANDS};
    std::map<int, std::string> english;
    for (int id : controls) {
        english[id] = tooltip(id);
        EXPECT_GT(english[id].size(), 20u) << "control " << id;
    }
    EXPECT_NE(english[MAIN_READ_ALL].find("(Ctrl+R)"), std::string::npos);
    EXPECT_NE(english[MAIN_WRITE_ALL].find("(Ctrl+W)"), std::string::npos);
    EXPECT_NE(english[MAIN_READ_BUFFER].find("(Ctrl+B)"), std::string::npos);
    // The exact text checks that the range and its unit appear in the tooltip.
    EXPECT_EQ(english[MAIN_TX2_TIMEOUT], "How long Tx2 waits for a slave's reply, 0 - 65535 ms");
    EXPECT_NE(english[MAIN_TX1_COMMANDS].find("Right-click"), std::string::npos);

    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    for (int id : controls) {
        std::string chinese = tooltip(id);
        EXPECT_NE(chinese, english[id]) << "control " << id;
        bool ideographs = false;   // UTF-8 of U+4000-U+9FFF starts with 0xE4-0xE9
        for (unsigned char c : chinese)
            ideographs |= c >= 0xE4 && c <= 0xE9;
        EXPECT_TRUE(ideographs) << "no Chinese in: " << chinese;
    }
    // One exact Chinese text checks the range and unit there too, beyond the mere presence of
    // ideographs.
    EXPECT_EQ(tooltip(MAIN_TX1_INTERVAL), "Tx1 兩個指令之間的間隔，0 - 65535 毫秒");
    // The scan panel and the two view windows say what their controls do too.
    const std::pair<int *, int> others[] = {{&gv.scan, SCAN_COM_LIST},         {&gv.scan, SCAN_MODE},
                                            {&gv.scan, SCAN_RESCAN},           {&gv.traffic_panel, TRAFFIC_TABLE},
                                            {&gv.traffic_panel, TRAFFIC_PAUSE}, {&gv.traffic_panel, TRAFFIC_CLEAR},
                                            {&gv.traffic_panel, TRAFFIC_FILTER}, {&gv.traffic_panel, TRAFFIC_SAVE},
                                            {&gv.buffer_panel, BUFWIN_GRID},    {&gv.buffer_panel, BUFWIN_FORMAT},
                                            {&gv.buffer_panel, BUFWIN_EXPORT},  {&gv.buffer_panel, BUFWIN_RECORD},
                                            {&gv.buffer_panel, BUFWIN_PLOT}};
    // The language is still Traditional Chinese from the switch above, so every tooltip on the
    // scan, traffic and buffer panels must hold ideograph lead bytes.
    for (auto [panel, id] : others) {
        char tip[512] = "";
        GetCtrlAttribute(*panel, id, ATTR_TOOLTIP_TEXT, tip, sizeof tip);
        EXPECT_GT(std::string(tip).size(), 20u) << "panel " << *panel << " control " << id;
        bool ideographs = false;
        for (unsigned char c : std::string(tip))
            ideographs |= c >= 0xE4 && c <= 0xE9;
        EXPECT_TRUE(ideographs) << tip;
    }
    // Qt's own buttons and file dialogs follow the language.
    EXPECT_NE(Ui_Toolkit_Text("QPlatformTheme", "&Yes"), "&Yes");
    EXPECT_NE(Ui_Toolkit_Text("QFileDialog", "Look in:"), "Look in:");

    // The language menu reads the same in both languages.
    for (int lang : {MENUBAR_LANG_TCHINESE, MENUBAR_LANG_ENGLISH}) {
        // Whichever language is chosen, each menu item keeps its name in its own language, so
        // either item can be found by a reader of the other language.
        Ui_Simulate_Menu(gv.menu, lang);
        char name[64];
        GetMenuBarAttribute(gv.menu, MENUBAR_LANG_ENGLISH, ATTR_ITEM_NAME, name, sizeof name);
        EXPECT_STREQ(name, "English");
        GetMenuBarAttribute(gv.menu, MENUBAR_LANG_TCHINESE, ATTR_ITEM_NAME, name, sizeof name);
        EXPECT_STREQ(name, "繁體中文");
    }
    // The loop ends on English, so the toolkit's own texts must be back to their English
    // originals.
    EXPECT_EQ(Ui_Toolkit_Text("QPlatformTheme", "&Yes"), "&Yes") << "English again";
}

TEST_F(TableMenus, F1OnTheMainPanelOpensHelpAndEscapeClosesIt)
{
    // Control 0 sends F1 to the panel itself; exactly one help window must open, showing the
    // English general topic.
    Ui_Simulate(gv.panel, 0, INPUT_KEY_F1, 0, 0);
    ASSERT_EQ(Ui_Help_Window_Count(), 1);
    EXPECT_NE(std::string(Ui_Help_Topic_File()).find("/ORN Config.html"), std::string::npos) << Ui_Help_Topic_File();
    // The helper returns 0 once Escape has reached the help window, which must then close.
    EXPECT_EQ(Ui_Simulate_Help_Escape(), 0);
    EXPECT_EQ(Ui_Help_Window_Count(), 0);
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    // After the switch to Chinese, F1 on a control opens the Chinese file of the general topic,
    // with the _C suffix.
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_KEY_F1, 0, 0);
    EXPECT_NE(std::string(Ui_Help_Topic_File()).find("/ORN Config_C.html"), std::string::npos) << Ui_Help_Topic_File();
}

}  // namespace
