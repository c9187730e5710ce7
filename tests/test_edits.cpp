// The user's edits against what the converter holds: marked and counted as
// they are made, asked about before anything would drop them, cleared by a
// Write all; and whole configurations saved, opened and compared from the
// File menu.  Real panels, real key and mouse events, the simulated
// converter on a real pty.
#include "config/config_file.h"
#include "tests/support/device_ui.h"

#include <cstdio>

namespace {

using namespace device_ui;

class Edits : public DeviceUi {
protected:
    // The popup log is read here so that later checks see only new popups. mark_ stores the
    // request count at this point, so sent() counts only what a test causes afterwards.
    void connect(int mode = 3, const std::string &extra = "")
    {
        device(state(mode, extra));
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
        Ui_Popup_Log();
        mark_ = requests().size();
    }
    size_t sent() { return requests().size() - mark_; }
    void click(int control) { Ui_Simulate(gv.panel, control, INPUT_CLICK, 0, 0); }
    int marked(int control) { return attribute(gv.panel, control, ATTR_MARKED); }
    // -1 stays if the attribute is not returned. MakePoint takes the column first, then the row.
    int cell_marked(int table, int row, int column)
    {
        int v = -1;
        GetTableCellAttribute(gv.panel, table, MakePoint(column, row), ATTR_MARKED, &v);
        return v;
    }
    int cell(int table, int row, int column)
    {
        // -99999 is the result if the cell value is not read.
        int v = -99999;
        GetTableCellVal(gv.panel, table, MakePoint(column, row), &v);
        return v;
    }
    std::string changes() { return text(gv.panel, MAIN_CHANGES); }
    size_t mark_ = 0;
};

TEST_F(Edits, EveryEditIsMarkedAndCountedUntilItIsWritten)
{
    connect();
    EXPECT_EQ(changes(), "");
    type_into(MAIN_TX1_TIMEOUT, "4321");
    EXPECT_EQ(changes(), "1 change not written");
    EXPECT_EQ(marked(MAIN_TX1_TIMEOUT), 1);
    EXPECT_EQ(marked(MAIN_TX1_INTERVAL), 0);
    type_into_cell(MAIN_TX2_COMMANDS, 3, 4, "99");
    EXPECT_EQ(changes(), "2 changes not written");
    EXPECT_EQ(cell_marked(MAIN_TX2_COMMANDS, 3, 4), 1);
    EXPECT_EQ(cell_marked(MAIN_TX2_COMMANDS, 3, 3), 0);

    // Tx2 made slave: its role is a change, its table is sent no more.
    click(MAIN_TX2_SLAVE);
    EXPECT_EQ(changes(), "2 changes not written");
    EXPECT_EQ(marked(MAIN_TX2_SLAVE), 1);
    EXPECT_EQ(marked(MAIN_TX2_MASTER), 1);
    EXPECT_EQ(cell_marked(MAIN_TX2_COMMANDS, 3, 4), 0);
    click(MAIN_TX2_MASTER);
    EXPECT_EQ(changes(), "2 changes not written");
    EXPECT_EQ(marked(MAIN_TX2_MASTER), 0);

    // Typed back to what the converter holds: no change any more.
    type_into(MAIN_TX1_TIMEOUT, "1111");
    EXPECT_EQ(changes(), "1 change not written");
    // The count's text follows the chosen language. English is chosen again so that later texts
    // compare in English.
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    EXPECT_EQ(changes(), "1 項變更尚未寫入");
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);

    // run_for gives the writes time to reach the simulator. The status text ends with its colour.
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    EXPECT_EQ(changes(), "");
    EXPECT_EQ(cell_marked(MAIN_TX2_COMMANDS, 3, 4), 0);
    click(MAIN_READ_ALL);
    run_for(0.3);
    EXPECT_EQ(changes(), "") << "what was written is what the converter holds";
    EXPECT_EQ(cell(MAIN_TX2_COMMANDS, 3, 4), 99);
    EXPECT_EQ(std::string(Ui_Popup_Log()), "") << "nothing to ask about";
}

TEST_F(Edits, EveryWayThatWouldDropEditsAsksFirst)
{
    // The script answers stand for 1 = write, 2 = discard and 3 = cancel, as the comments below
    // show.
    const std::string question =
        "Changes not written|The panel holds changes that are not written to the converter: 1.\n\n"
        "Write them to the converter now, discard them, or cancel?\n";
    enum Way { READ_BUTTON, READ_SHORTCUT, SCAN_MENU, EXIT_MENU, CLOSE_WINDOW, OPEN_FILE };
    const struct {
        const char *what;
        Way way;
    } ways[] = {
        {"Read all", READ_BUTTON},       {"Ctrl+R", READ_SHORTCUT}, {"the Scan menu", SCAN_MENU},
        {"Exit", EXIT_MENU},             {"closing the window", CLOSE_WINDOW}, {"Open configuration", OPEN_FILE},
    };
    // After each way, the loop runs 0.4 s, so any read or exit it started would have had time to
    // happen.
    auto take = [&](Way way) {
        switch (way) {
        case READ_BUTTON: click(MAIN_READ_ALL); break;
        case READ_SHORTCUT: Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, 'R', 0); break;
        case SCAN_MENU: Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN); break;
        case EXIT_MENU: Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_EXIT); break;
        case CLOSE_WINDOW: Ui_Simulate(gv.panel, 0, INPUT_CLOSE, 0, 0); break;
        case OPEN_FILE: Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_OPEN); break;   // no file dialog after Cancel
        }
        run_for(0.4);
    };
    connect();
    for (auto &w : ways) {
        SCOPED_TRACE(w.what);
        // Every round types the edit again, empties the popup log and moves mark_, so each way is
        // checked on its own.
        type_into(MAIN_TX1_INTERVAL, "777");
        Ui_Popup_Log();
        mark_ = requests().size();
        Ui_Script_Answer("3");   // Cancel
        take(w.way);
        EXPECT_EQ(std::string(Ui_Popup_Log()), question);
        EXPECT_EQ(value(gv.panel, MAIN_TX1_INTERVAL), 777) << "nothing lost";
        EXPECT_EQ(panel_visible(gv.panel), 1);
        EXPECT_EQ(gv.quit, 0);
        EXPECT_EQ(sent(), 0u) << "nothing sent, nothing read";
    }

    // Discard: Read all goes on and shows the converter's value.
    Ui_Script_Answer("2");
    click(MAIN_READ_ALL);
    run_for(0.4);
    EXPECT_EQ(value(gv.panel, MAIN_TX1_INTERVAL), 2222);
    EXPECT_EQ(changes(), "");

    // Write them: written first, then back to the port list.
    type_into(MAIN_TX1_INTERVAL, "778");
    Ui_Script_Answer("1");
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    settle();
    run_for(0.4);
    EXPECT_EQ(panel_visible(gv.scan), 1);
    // Stopping the simulator makes it save its state, and the saved text must show the written
    // 778.
    sim_->stop();
    EXPECT_NE(Read_Text_File(path("device.txt")).find("tx1_interval = 778\n"), std::string::npos);
}

TEST_F(Edits, AGoneConverterKeepsThePanelAndItsEditsWithoutAQuestion)
{
    connect();
    type_into(MAIN_TX2_TIMEOUT, "5");
    // The converter is gone before Read all, so no read can succeed. The edits must stay, with no
    // question, and the status tells the user to check the port.
    sim_->kill_hard();
    sim_.reset();
    click(MAIN_READ_ALL);
    run_for(0.3);
    EXPECT_EQ(std::string(Ui_Popup_Log()), "") << "nothing would be dropped: nothing to ask";
    EXPECT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(value(gv.panel, MAIN_TX2_TIMEOUT), 5);
    EXPECT_EQ(changes(), "1 change not written");
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "check USB Virtual COM #000000");
    // Back to the port list is the user's choice, and asks.
    Ui_Script_Answer("2");
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    settle();
    EXPECT_NE(std::string(Ui_Popup_Log()).find("Changes not written|"), std::string::npos);
    EXPECT_EQ(panel_visible(gv.scan), 1);
}

TEST_F(Edits, AConfigurationSavedAndOpenedComesBackAsEditsNotWrites)
{
    connect();
    type_into(MAIN_TX1_TIMEOUT, "4321");
    type_into_cell(MAIN_TX1_COMMANDS, 2, 1, "77");
    Ui_Script_Answer(path("saved").c_str());   // ".json" is added
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_SAVE);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Configuration saved to saved.json #008000");
    Configuration file;
    std::string error;
    std::vector<std::string> remarks;
    ASSERT_TRUE(Config_Load_File(path("saved.json"), file, error, remarks)) << error;
    EXPECT_EQ(file.tx1.timeout, 4321);
    EXPECT_EQ(file.tx1.commands[1][0], 77);
    EXPECT_EQ(file.mode, 3);
    // Mode 3 and device ID 17 are the connected converter's values, saved together with the edits.
    EXPECT_EQ(file.device_id, 17);

    // Back to the converter's values, then the file opened: its values are
    // edits to write, nothing is sent.
    Ui_Script_Answer("2");
    click(MAIN_READ_ALL);
    run_for(0.4);
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 1111);
    mark_ = requests().size();
    Ui_Script_Answer(path("saved.json").c_str());
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_OPEN);
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 4321);
    EXPECT_EQ(cell(MAIN_TX1_COMMANDS, 2, 1), 77);
    EXPECT_EQ(changes(), "2 changes not written");
    EXPECT_EQ(status(gv.panel, MAIN_STATUS),
              "Opened saved.json: nothing is written to the converter before Write all #000000");
    EXPECT_EQ(sent(), 0u);

    // Compared with the converter, read afresh: the two edits, and the rows
    // whose function byte (7) the panel can only show as "N".
    Ui_Popup_Log();
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_COMPARE);
    settle();
    std::string compared = Ui_Popup_Log();
    EXPECT_EQ(compared.rfind("Compare with device|", 0), 0u) << compared;
    // Row 5's function byte is 7 on the converter, but the panel shows it as 0. Together with the
    // two edits, this row must appear among the differences.
    for (const char *line : {"\ntx1.timeout: converter 1111, panel 4321\n",
                             "|tx1.commands[2]: converter [52, 5, 516, 65280], panel [77, 5, 516, 65280]\n",
                             "\ntx1.commands[5]: converter [55, 7, 1290, 45], panel [55, 0, 1290, 45]\n"})
        EXPECT_NE(compared.find(line), std::string::npos) << line << " in " << compared;
    // Comparing reads the whole converter again, 91 requests, while the panel keeps the opened
    // file's values.
    EXPECT_EQ(sent(), 91u) << "a whole Read all, into nothing on the panel";
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 4321);
}

TEST_F(Edits, AFileThatIsRefusedLeavesThePanelAsItWas)
{
    connect();
    // The file lacks "ident", so it is refused with that reason, and the panel keeps the
    // converter's 1111 and shows no changes.
    Write_Text_File(path("bad.json"), "{\"format\": \"orn-config/1\", \"mode\": 3}");
    Ui_Script_Answer(path("bad.json").c_str());
    Ui_Script_Answer("");
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_OPEN);
    std::string log = Ui_Popup_Log();
    EXPECT_NE(log.find("Open configuration|The configuration was not opened, and the panel is as it was:\n\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ident: missing"), std::string::npos) << log;
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 1111);
    EXPECT_EQ(changes(), "");

    // A panel without a Master/Slave choice is not saved.
    for (int t : {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, MAIN_TX2_MASTER, MAIN_TX2_SLAVE})
        SetCtrlVal(gv.panel, t, 0);
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_SAVE);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS),
              "Choose Master or Slave for each port before saving the configuration #FF0000");
}

}  // namespace
