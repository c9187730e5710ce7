// Work without a converter, on the real panels: a configuration opened
// from the scan panel (or a new one) shown offline, edited, saved, then
// written to a simulated converter on a real pty after Connect...; the
// changes measured against the file while offline, against the converter
// once connected.
#include "config/config_file.h"
#include "tests/support/device_ui.h"

namespace {

using namespace device_ui;

class Offline : public DeviceUi {
protected:
    void click(int panel, int control) { Ui_Simulate(panel, control, INPUT_CLICK, 0, 0); }
    std::string title(int panel)
    {
        char t[256] = "";
        GetPanelAttribute(panel, ATTR_TITLE, t, sizeof t);
        return t;
    }
    int dimmed(int control) { return attribute(gv.panel, control, ATTR_DIMMED); }
    int item_dimmed(int item)
    {
        int v = -1;
        GetMenuBarAttribute(gv.menu, item, ATTR_DIMMED, &v);
        return v;
    }
    // A file as an engineer prepared it: both ports masters, the Tx1
    // time-out 4321, Tx1 row 1 reading 10 registers from slave 7.
    std::string site_file()
    {
        Configuration c;
        c.mode = 3;
        c.tx1 = {5, 2, 4321, 200, {}};
        c.tx2 = {7, 3, 3333, 4444, {}};
        c.tx1.commands[0] = {7, 3, 0x1F, 0x00, 0, 10};
        c.tx2.commands[0] = {9, 4, 0, 16, 0, 2};
        std::string error;
        EXPECT_TRUE(Config_Save_File(path("site4.json"), c, error)) << error;
        return path("site4.json");
    }
};

TEST_F(Offline, AFileOpenedWithoutAConverterIsEditedSavedAndWrittenAfterConnect)
{
    const std::string file = site_file();
    Ui_Script_Answer(file.c_str());
    click(gv.scan, SCAN_OPEN_CONFIG);
    ASSERT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(panel_visible(gv.scan), 0);
    EXPECT_EQ(title(gv.panel), "ORN Config - site4.json (offline)");
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Offline #000000");
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 4321);
    EXPECT_EQ(table_row(MAIN_TX1_COMMANDS, 1), "7 03 7936 10");
    // What needs the converter is off; what works on the file is on.
    for (int c : {MAIN_READ_ALL, MAIN_WRITE_ALL, MAIN_READ_BUFFER, MAIN_DEVICE_ID, MAIN_DATA_BUFFER})
        EXPECT_EQ(dimmed(c), 1) << c;
    EXPECT_EQ(item_dimmed(MENUBAR_FILE_COMPARE), 1);
    for (int i : {MENUBAR_FILE_SAVE, MENUBAR_FILE_OPEN, MENUBAR_VCOM_CONNECT, MENUBAR_TX1_LOAD})
        EXPECT_EQ(item_dimmed(i), 0) << i;
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "");
    Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, 'W', 0);
    Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, 'B', 0);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Offline #000000") << "Ctrl+W and Ctrl+B have nothing to talk to";

    // The rows checked against the Modbus rules, as the command line does.
    Ui_Popup_Log();
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_CHECK);
    EXPECT_EQ(std::string(Ui_Popup_Log()),
              "Command rows against the Modbus rules|No command row of a master port breaks a Modbus rule, and none "
              "has a note.\n");
    SetTableCellVal(gv.panel, MAIN_TX1_COMMANDS, MakePoint(4, 1), 200);
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_CHECK);
    EXPECT_EQ(std::string(Ui_Popup_Log()),
              "Command rows against the Modbus rules|Tx1 row 1: function 03 reads 200 registers; Modbus allows 1 to "
              "125\n1 broken, 0 notes.\n");
    SetTableCellVal(gv.panel, MAIN_TX1_COMMANDS, MakePoint(4, 1), 10);

    // Edited and saved with Ctrl+S to the file it came from: the changes
    // are against the file.
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_SET_VALUE, 5555, 0);
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "1 change not saved");
    Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, 'S', 0);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Configuration saved to site4.json #008000");
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "");
    Configuration saved;
    std::string error;
    std::vector<std::string> remarks;
    ASSERT_TRUE(Config_Load_File(file, saved, error, remarks)) << error;
    EXPECT_EQ(saved.tx1.timeout, 5555);

    // Connect...: the converter is read, the panel keeps the file's values,
    // and what differs from the converter is what Write all writes.
    // A converter in mode 2 (Tx1 slave: its table was never the
    // converter's), plugged in now; Connect... lists it.
    Write_Text_File(path("device.txt"), state(2));
    sim_ = std::make_unique<Simulator>(kCom, std::vector<std::string>{"--state", path("device.txt"), "--log",
                                                                      path("traffic.log")});
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_CONNECT);
    settle();
    ASSERT_EQ(panel_visible(gv.scan), 1);
    EXPECT_EQ(text(gv.scan, SCAN_HINT).rfind("Pick the converter to connect to. The main panel keeps", 0), 0u);
    pick();
    EXPECT_EQ(panel_visible(gv.scan), 0);
    EXPECT_EQ(title(gv.panel), "ORN Config");
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 5555) << "the file's value, not the converter's 1111";
    EXPECT_EQ(value(gv.panel, MAIN_TX1_MASTER), 1);
    EXPECT_EQ(table_row(MAIN_TX1_COMMANDS, 1), "7 03 7936 10");
    EXPECT_NE(text(gv.panel, MAIN_CHANGES), "") << "what differs from the converter";
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES).find("not written"), text(gv.panel, MAIN_CHANGES).size() - 11);
    EXPECT_EQ(dimmed(MAIN_WRITE_ALL), 0);
    EXPECT_EQ(dimmed(MAIN_DATA_BUFFER), 0) << "the converter's data buffer was read";
    EXPECT_EQ(item_dimmed(MENUBAR_FILE_COMPARE), 0);

    Ui_Popup_Log();
    mark_ = requests().size();
    click(gv.panel, MAIN_WRITE_ALL);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    EXPECT_EQ(std::string(Ui_Popup_Log()), "") << "the file's tables are the user's: nothing to ask";
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "");
    sim_->stop();
    std::string held = Read_Text_File(path("device.txt"));
    for (const char *line : {"mode = 3\n", "tx1_timeout = 5555\n", "tx1_row_1 = 07 03 1F 00 00 0A\n",
                             "tx2_row_1 = 09 04 00 10 00 02\n", "tx1_row_2 = 00 00 00 00 00 00\n"})
        EXPECT_NE(held.find(line), std::string::npos) << line;
}

TEST_F(Offline, ANewConfigurationAsksForItsRolesAndItsChangesBeforeTheyAreDropped)
{
    click(gv.scan, SCAN_NEW_CONFIG);
    ASSERT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(title(gv.panel), "ORN Config - new configuration (offline)");
    EXPECT_EQ(value(gv.panel, MAIN_TX1_MASTER) + value(gv.panel, MAIN_TX1_SLAVE), 0) << "the roles are the user's";
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 1000);
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_SAVE);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS),
              "Choose Master or Slave for each port before saving the configuration #FF0000");

    click(gv.panel, MAIN_TX1_MASTER);
    click(gv.panel, MAIN_TX2_SLAVE);
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "2 changes not saved");
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    EXPECT_EQ(title(gv.panel), "ORN Config - 新設定（離線）");
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "2 項變更尚未存檔");
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);

    // Back to the port list: the changes are asked about; Cancel stays.
    Ui_Popup_Log();
    Ui_Script_Answer("3");
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    settle();
    EXPECT_EQ(std::string(Ui_Popup_Log()),
              "Changes not saved|The panel holds changes that are not saved to a file: 2.\n\n"
              "Save them, discard them, or cancel?\n");
    EXPECT_EQ(panel_visible(gv.panel), 1);
    // Save them: no file yet, so the dialog asks where.
    Ui_Script_Answer("1");
    Ui_Script_Answer(path("new.json").c_str());
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    settle();
    EXPECT_TRUE(std::filesystem::exists(path("new.json")));
    EXPECT_EQ(panel_visible(gv.scan), 1);
    EXPECT_EQ(panel_visible(gv.panel), 0);
    EXPECT_EQ(title(gv.panel), "ORN Config") << "offline ends with the panel";
}

TEST_F(Offline, ConnectNotTakenUpGoesBackToThePanelAsItWas)
{
    click(gv.scan, SCAN_NEW_CONFIG);
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_CONNECT);
    settle();
    ASSERT_EQ(panel_visible(gv.scan), 1);
    Ui_Simulate(gv.scan, 0, INPUT_CLOSE, 0, 0);
    settle();
    EXPECT_EQ(gv.quit, 0) << "closing the port list there ends nothing";
    EXPECT_EQ(panel_visible(gv.scan), 0);
    EXPECT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(title(gv.panel), "ORN Config - new configuration (offline)");
}

}  // namespace
