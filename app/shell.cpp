#include "app/shell.h"

#include "app/callbacks.h"
#include "ui/gui_state.h"
#include "discovery/scan_virtual_com_fun.h"
#include "lang/lang_api.h"
#include "menu/help_topics.h"
#include "panel/edits.h"
#include "platform/program_folder.h"
#include "platform/serial.h"
#include "platform/ui_toolkit.h"
#include "ui/remembered.h"
#include "ui/ui_ids.h"

#include <csignal>
#include <cstdio>
#include <string>

static constexpr double kLoopSleepS = 0.010;   // pause between two polls of the event queue

// A panel file that cannot be used leaves nothing to run: say which and why.
static int report_load_failure()
{
    std::string text = std::string("The program cannot start: ") + Ui_Load_Error();
    std::fprintf(stderr, "orn-config: %s\n", text.c_str());
    MessagePopup("", text.c_str());
    return -1;
}

void Scan_Form_initial()
{
    int lang = Lang_Read_Setting();
    gv.lang = lang;   // the scan's own words are in it too
    Get_Windows_Device_info(Data_File("All_DEV.txt").c_str());
    Scan_USB_Virtual_ComPort_to_list();

    int item = lang == 1 ? MENUBAR_LANG_TCHINESE : MENUBAR_LANG_ENGLISH;
    int charset = lang == 1 ? VAL_BIG5_CHARSET : VAL_DEFAULT_CHARSET;
    SetPanelCharacterSet(gv.panel, charset);
    SetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, 1);
    language_Trans(lang);
    // The keyboard starts in the port list, on its first port: Enter picks it.
    SetActiveCtrl(gv.scan, SCAN_COM_LIST);
}

void Return_To_Scan()
{
    gv.lost = false;   // no more looking for the converter from the main panel
    SetCtrlAttribute(gv.panel, MAIN_RECONNECT_TIMER, ATTR_ENABLED, 0);
    Link_Close(gv.link);
    Remember_Window(gv.panel);
    HidePanel(gv.panel);
    Scan_Form_initial();
    DisplayPanel(gv.scan);
}

int App_Start()
{
    App_Register_Callbacks();
    gv.scan = LoadPanel(0, "..\\ui\\Scan.uir", SCAN);
    if (gv.scan < 0)
        return report_load_failure();
    gv.panel = LoadPanel(0, "..\\ui\\Tarvox.uir", MAIN);
    if (gv.panel < 0)
        return report_load_failure();
    gv.traffic_panel = LoadPanel(0, "..\\ui\\Traffic.uir", TRAFFIC);
    if (gv.traffic_panel < 0)
        return report_load_failure();
    gv.buffer_panel = LoadPanel(0, "..\\ui\\Buffer.uir", BUFWIN);
    if (gv.buffer_panel < 0)
        return report_load_failure();
    gv.menu = GetPanelMenuBar(gv.panel);
    gv.link.trace = &gv.recorder;   // the last exchanges, for the causes of failures
    SetCtrlVal(gv.scan, SCAN_MODE, Recalled_Maximise());
    Scan_Form_initial();
    DisplayPanel(gv.scan);
    return 0;
}

namespace {

volatile sig_atomic_t sSignalled = 0;   // SIGINT or SIGTERM came: end as Exit does

void on_signal(int) { sSignalled = 1; }

}  // namespace

void App_Run_Loop()
{
    while (!gv.quit && !sSignalled) {
        ProcessSystemEvents();
        Sleep_S(kLoopSleepS);
    }
}

int App_Main(int argc, char **argv)
{
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    Ui_Init(argc, argv);
    if (Enter_Program_Folder() != 0)
        std::fprintf(stderr, "orn-config: cannot enter the program's folder; staying in the current one\n");
    if (App_Start() != 0)
        return 1;
    App_Run_Loop();
    // Every way out lets go of the port: a claim left behind would keep it
    // from the next start and from other programs.
    CloseCom_All();
    return 0;
}

int Scan_F(int /*panel*/, int event, void * /*callback_data*/, int data1, int /*data2*/)
{
    if (event == EVENT_CLOSE) {
        DiscardPanel(gv.scan);
        gv.quit = 1;
    }
    if (data1 == VAL_F1_VKEY)
        Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_SCAN_TCHINESE : HELP_SCAN);
    return 0;
}

int ORN_PANEL_F(int /*panel*/, int event, void * /*callback_data*/, int data1, int /*data2*/)
{
    // F1 is the shortcut of Help > contents too; a key the menu did not take
    // (its window not active) comes here.
    if (event == EVENT_KEYPRESS && data1 == VAL_F1_VKEY)
        Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_CONTENTS_TCHINESE : HELP_CONTENTS_ENGLISH);
    if (event == EVENT_CLOSE && Edits_Resolve()) {
        Link_Close(gv.link);
        Remember_Window(gv.panel);
        DiscardPanel(gv.panel);
        gv.quit = 1;
    }
    if (event == EVENT_VAL_CHANGED)
        Edits_Refresh();
    return 0;
}

void Exit_F(int /*menubar*/, int /*item*/, void * /*callback_data*/, int /*panel*/)
{
    if (!Edits_Resolve())
        return;
    Remember_Window(gv.panel);
    DiscardPanel(gv.panel);
    DiscardPanel(gv.scan);
    gv.quit = 1;
}
