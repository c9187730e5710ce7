// What the window keeps for its user between runs: the port last read
// from, the Maximise tick, the main window's place, and the folder of each
// kind of file dialog; and that a spoiled settings file changes nothing.
#include "platform/settings.h"
#include "tests/support/device_ui.h"
#include "ui/remembered.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace device_ui;

class Remembered : public DeviceUi {
protected:
    int selected_port()
    {
        int port = 0;
        GetCtrlVal(gv.scan, SCAN_COM_LIST, &port);
        return port;
    }
    void rescan() { Ui_Simulate(gv.scan, SCAN_RESCAN, INPUT_CLICK, 0, 0); }
    std::string settings_text() { return Read_Text_File(Settings_File()); }
    void menu(int item, const std::string &answer)
    {
        Ui_Script_Answer(answer.c_str());
        Ui_Simulate_Menu(gv.menu, item);
    }
};

TEST_F(Remembered, TheLastPortIsSelectedFirstWhileItIsThere)
{
    device(state(0));
    EXPECT_EQ(settings_text(), "") << "a first run keeps nothing before a port is read";
    pick();
    ASSERT_EQ(panel_visible(gv.panel), 1);
    const std::string converter = Recalled_Port();
    EXPECT_NE(converter.find("(COM230)"), std::string::npos) << converter;
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    settle();

    // Another port read from last time is picked over the converter's...
    Simulator other(231);
    rescan();
    EXPECT_EQ(selected_port(), 230) << "the converter's, before any other was used";
    Remember_Port("ORN simulated Modbus converter - " + other.pty() + " (COM231)");
    rescan();
    EXPECT_EQ(selected_port(), 231);
    // ...and when it is gone, the converter's is first again.
    other.stop();
    rescan();
    EXPECT_EQ(selected_port(), 230);
}

TEST_F(Remembered, TheMaximiseTickAndTheWindowPlaceComeBack)
{
    for (int maximise : {0, 1}) {
        SCOPED_TRACE(maximise);
        device(state(0));
        SetCtrlVal(gv.scan, SCAN_MODE, maximise);
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
        EXPECT_EQ(Recalled_Maximise(), maximise);
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();   // back to the scan: the place is kept
        const std::string place = Setting_Get("window/main");
        EXPECT_FALSE(place.empty());

        // The next start: the tick is set again, the window goes where it was.
        sim_.reset();
        ASSERT_EQ(App_Start(), 0);
        EXPECT_EQ(value(gv.scan, SCAN_MODE), maximise);
        device(state(0));
        pick();
        int zoom = -1;
        GetPanelAttribute(gv.panel, ATTR_WINDOW_ZOOM, &zoom);
        EXPECT_EQ(zoom, maximise ? VAL_MAXIMIZE : VAL_NO_ZOOM);
        // Where exactly is for a real screen (the desk test moves it there).
        EXPECT_EQ(SetPanelPlace(gv.panel, place), 0) << "a place the window takes";
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

TEST_F(Remembered, ASpoiledSettingsFileIsAFirstRun)
{
    fs::create_directories(fs::path(Settings_File()).parent_path());
    const char *const spoiled[] = {
        "[window]\nmain=@@not a place@@\nmaximise=yes\n[port]\nlast=\n[folders]\ncommands=/no/such/folder\n",
        "\x01\x02\xff\xfe[[[=\n\n=\n",
        "[window]\nmain=AAAA\n",   // base64, but no window place
    };
    EXPECT_EQ(SetPanelPlace(gv.panel, "AAAA"), UI_ERR_BAD_VALUE);
    EXPECT_EQ(SetPanelPlace(gv.panel, "@@"), UI_ERR_BAD_VALUE);
    for (const char *text : spoiled) {
        SCOPED_TRACE(text);
        Write_Text_File(Settings_File(), text);
        ASSERT_EQ(App_Start(), 0);
        EXPECT_EQ(value(gv.scan, SCAN_MODE), 0);
        device(state(0));
        pick();
        EXPECT_EQ(panel_visible(gv.panel), 1);
        menu(MENUBAR_TX1_SAVE, "t1");
        EXPECT_TRUE(File_Exists(path("Commands/t1.txt"))) << "a folder that is gone is passed over";
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

TEST_F(Remembered, EachKindOfFileStartsInItsOwnLastFolder)
{
    device(state(3));
    pick();
    fs::create_directories(path("tables"));
    fs::create_directories(path("configs"));
    menu(MENUBAR_TX1_SAVE, path("tables/a"));
    menu(MENUBAR_FILE_SAVE, path("configs/c"));
    ASSERT_TRUE(File_Exists(path("tables/a.txt")));
    ASSERT_TRUE(File_Exists(path("configs/c.json")));
    EXPECT_EQ(fs::current_path(), fs::path(bin_)) << "back in bin after the dialogs";

    // Names without a folder land where that kind was last chosen, also
    // in a later run (the settings file is read again).
    menu(MENUBAR_TX2_SAVE, "b");
    menu(MENUBAR_FILE_SAVE, "d");
    EXPECT_TRUE(File_Exists(path("tables/b.txt")));
    EXPECT_TRUE(File_Exists(path("configs/d.json")));
    EXPECT_EQ(Recalled_Folder(FolderKind::commands), fs::canonical(path("tables")).string());
    EXPECT_EQ(Recalled_Folder(FolderKind::exports), "") << "never chosen";
}

}  // namespace
