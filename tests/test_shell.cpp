// The program's shell on its real panels, offscreen: start-up, the ways
// out, the return to scan, and a panel file that is missing.
#include "ui/gui_state.h"
#include "app/shell.h"
#include "discovery/scan_virtual_com_fun.h"
#include "panel/session_view.h"
#include "platform/orn_status.h"
#include "platform/port_map.h"
#include "platform/serial.h"
#include "platform/ui_toolkit.h"
#include "tests/support/ui_fixture.h"
#include "ui/ui_ids.h"

#include <filesystem>

#include <memory>

namespace {

// Each test starts the real shell offscreen with start(). connect_port() adds a simulated
// converter on COM240 and a first contact. TearDown ends the session view, then closes COM240 and
// stops the simulator, and only then lets the base class take the UI down; the result of CloseCom
// is ignored, so a port that is already closed does no harm.
class Shell : public UiTree {
protected:
    void start()
    {
        // A non-zero result fails the test at once, and the streamed Ui_Load_Error text shows
        // which panel file could not be loaded.
        ASSERT_EQ(App_Start(), 0) << Ui_Load_Error();
        // Every handle must be positive after a successful start, because the helpers below pass
        // them straight to the toolkit.
        ASSERT_GT(gv.scan, 0);
        ASSERT_GT(gv.panel, 0);
        ASSERT_GT(gv.menu, 0);
    }
    // The port held open after first contact with the simulated converter
    // on COM240, the main panel shown.
    void connect_port()
    {
        // A short default time-out keeps each unanswered request from stalling the first contact
        // for long.
        Com_Set_Default_Timeout(0.3);
        sim_ = std::make_unique<Simulator>(240);
        SessionRequest r;
        r.op = OP_FIRST_CONTACT;
        r.port = 240;
        // request() only queues the first contact; the loop below pumps events until the session
        // settles or 10 s pass, and the do-while pumps at least once.
        ASSERT_TRUE(gv.session->request(r));
        double until = Now_S() + 10;
        do
            pump();
        while (!Session_Settled() && Now_S() < until);
        ASSERT_EQ(visible(gv.panel), 1) << "connected";
    }
    void TearDown() override
    {
        Session_View_End();
        CloseCom(240);
        sim_.reset();
        UiTree::TearDown();
    }
    // True only if COM240 was open (CloseCom gives 0) and could be opened again, so as a side
    // effect the port is left open.
    bool port_open() { return CloseCom(240) == 0 && OpenCom(240, "COM240") == 0; }
    int visible(int panel)
    {
        int v = -1;
        // GetPanelAttribute fails on a discarded panel, so -1 tells a discarded panel apart from a
        // hidden one (0).
        return GetPanelAttribute(panel, ATTR_VISIBLE, &v) == 0 ? v : -1;   // -1: discarded
    }
    int checked(int item)
    {
        int v = -1;
        GetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, &v);
        return v;
    }
    // Five rounds of event processing with 5 ms pauses, so each call lasts at least 25 ms.
    void pump()
    {
        for (int i = 0; i < 5; ++i) {
            ProcessSystemEvents();
            Delay(0.005);
        }
    }
    std::unique_ptr<Simulator> sim_;
};

TEST_F(Shell, StartsOnTheScanPanelInTheSavedLanguage)
{
    start();
    EXPECT_EQ(visible(gv.scan), 1);
    EXPECT_EQ(visible(gv.panel), 0);
    EXPECT_EQ(checked(MENUBAR_LANG_ENGLISH), 1) << "no Lang_type.txt: English";
    EXPECT_EQ(checked(MENUBAR_LANG_TCHINESE), 0);
    EXPECT_FALSE(File_Exists(path("bin/Lang_type.txt"))) << "start-up creates no setting file";
    EXPECT_EQ(gv.lang, 0);
    EXPECT_EQ(gv.quit, 0);
}

TEST_F(Shell, SavedLanguageIsRestoredAndAnythingElseMeansEnglish)
{
    // Only "1" and "1\n" select Chinese; every other content, including "2", "11", "-1", an empty
    // file and non-text bytes, falls back to English (0).
    const struct { const char *content; int lang; } cases[] = {
        {"1", 1}, {"1\n", 1}, {"0", 0}, {"2", 0}, {"", 0}, {"\xff\xfe garbage", 0}, {"11", 0}, {"-1", 0},
    };
    start();
    for (auto &c : cases) {
        Write_Text_File(path("bin/Lang_type.txt"), c.content);
        // Both marks are cleared before each case, so the check below proves that
        // Scan_Form_initial set the mark and that it is not left over from the previous case.
        SetMenuBarAttribute(gv.menu, MENUBAR_LANG_ENGLISH, ATTR_CHECKED, 0);
        SetMenuBarAttribute(gv.menu, MENUBAR_LANG_TCHINESE, ATTR_CHECKED, 0);
        Scan_Form_initial();
        EXPECT_EQ(gv.lang, c.lang) << "'" << c.content << "'";
        EXPECT_EQ(checked(c.lang ? MENUBAR_LANG_TCHINESE : MENUBAR_LANG_ENGLISH), 1) << c.content;
    }
}

TEST_F(Shell, ClosingTheScanPanelEndsTheProgram)
{
    start();
    Ui_Simulate(gv.scan, 0, INPUT_CLOSE, 0, 0);
    App_Run_Loop();   // returns once the close has set the quit flag
    EXPECT_EQ(gv.quit, 1);
    EXPECT_EQ(visible(gv.scan), -1) << "the scan panel is discarded";
    EXPECT_EQ(visible(gv.panel), 0) << "the main panel is left as it was";
}

TEST_F(Shell, ClosingTheMainPanelClosesThePortAndEnds)
{
    start();
    connect_port();
    Ui_Simulate(gv.panel, 0, INPUT_CLOSE, 0, 0);
    App_Run_Loop();
    EXPECT_EQ(gv.quit, 1);
    EXPECT_EQ(visible(gv.panel), -1);
    EXPECT_EQ(visible(gv.scan), 0) << "the hidden scan panel is not discarded";
    // COM_ERR_NOT_OPEN from this extra close proves the main panel's close path had already closed
    // the port.
    EXPECT_EQ(CloseCom(240), COM_ERR_NOT_OPEN) << "the port was closed";
}

TEST_F(Shell, ExitDiscardsBothPanelsAndLeavesThePortAlone)
{
    start();
    connect_port();
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_EXIT);
    App_Run_Loop();
    EXPECT_EQ(gv.quit, 1);
    EXPECT_EQ(visible(gv.panel), -1);
    EXPECT_EQ(visible(gv.scan), -1);
    // A result of 0 shows Exit left the port open; this call also closes it, ahead of TearDown's
    // own CloseCom.
    EXPECT_EQ(CloseCom(240), 0) << "Exit does not close the port";
}

TEST_F(Shell, ScanMenuReturnsToTheScanPanel)
{
    start();
    connect_port();
    // The file is written after start-up, so the Chinese language asserted below can only come
    // from the return to scan reading it again.
    Write_Text_File(path("bin/Lang_type.txt"), "1");
    Ui_Simulate(gv.panel, MAIN_READ_BUFFER, INPUT_CLICK, 0, 0);   // polling runs
    pump();
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    // The return is not complete when the menu call comes back, so events are pumped until the
    // scan panel shows or 5 s pass.
    double until = Now_S() + 5;
    do
        pump();
    while (visible(gv.scan) != 1 && Now_S() < until);
    EXPECT_EQ(visible(gv.panel), 0);
    EXPECT_EQ(visible(gv.scan), 1);
    EXPECT_EQ(CloseCom(240), COM_ERR_NOT_OPEN) << "the port was closed";
    EXPECT_EQ(gv.lang, 1) << "the saved language is applied again";
    EXPECT_EQ(checked(MENUBAR_LANG_TCHINESE), 1);
    EXPECT_EQ(gv.port, 240) << "the port number is kept";
    EXPECT_EQ(gv.session->state(), SESSION_IDLE) << "polling ended with the return";
    EXPECT_EQ(gv.quit, 0);
}

TEST_F(Shell, APanelThatBreaksTheContractStopsTheProgramWithItsName)
{
    // MAIN_STATUS loses its ornId in Tarvox.uir, so App_Start must refuse with -1 and name the
    // file and the missing control both on stderr and in the message box.
    Ui_Test_Alter_Form("Tarvox.uir", "MAIN_STATUS", "ornId", "");
    Ui_Script_Answer("");   // the message box is seen and closed
    testing::internal::CaptureStderr();
    EXPECT_EQ(App_Start(), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Tarvox.uir"), std::string::npos) << err;
    std::string popup = Ui_Popup_Log();
    EXPECT_NE(popup.find("Tarvox.uir"), std::string::npos) << popup;
    EXPECT_NE(popup.find("lacks MAIN_STATUS (id 14)"), std::string::npos) << popup;
}

TEST_F(Shell, ProgramEndsWithAnErrorCodeWhenAPanelCannotBeBuilt)
{
    // SCAN_COM_LIST gets a callback name that stops the scan panel from being built, so App_Main
    // must return 1 and name Scan.uir on stderr.
    Ui_Test_Alter_Form("Scan.uir", "SCAN_COM_LIST", "ornCallback", "Nobody_F");
    Ui_Script_Answer("");
    // App_Main takes a writable argv like main, so the name lives in a static array and the list
    // ends with nullptr.
    static char name[] = "orn-config";
    char *argv[] = {name, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(App_Main(1, argv), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Scan.uir"), std::string::npos);
}

TEST_F(Shell, BothPanelsRenderToPictures)
{
    start();
    std::string dir = Screens_Dir();
    EXPECT_EQ(Ui_Grab(gv.scan, (dir + "/scan-panel.png").c_str()), 0);
    EXPECT_EQ(Ui_Grab(gv.panel, (dir + "/main-panel.png").c_str()), 0);
    // A picture under 5000 bytes counts as a blank or failed render of the main panel.
    EXPECT_GT(std::filesystem::file_size(dir + "/main-panel.png"), 5000u);
}

}  // namespace
