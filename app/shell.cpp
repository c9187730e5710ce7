#include "app/shell.h"

#include "app/callbacks.h"
#include "ui/gui_state.h"
#include "discovery/network_ports.h"
#include "discovery/scan_virtual_com_fun.h"
#include "lang/lang_api.h"
#include "lang/help_topics.h"
#include "panel/edits.h"
#include "panel/session_view.h"
#include "panel/views.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/serial.h"
#include "platform/ui_toolkit.h"
#include "ui/remembered.h"
#include "ui/ui_ids.h"

#include <atomic>
#include <cstdio>
#include <string>

// The longest pause between two polls of the event queue: input, timers and
// the device session's news end it at once; it bounds how long a stop
// request (Ctrl+C, SIGTERM, the console closing) waits to be seen.
static constexpr double kLoopSleepS = 0.100;

// A panel file that cannot be used leaves nothing to run: say which and why.
static int report_load_failure()
{
    std::string text = std::string("The program cannot start: ") + Ui_Load_Error();
    std::fprintf(stderr, "orn-config: %s\n", text.c_str());
    MessagePopup("", text.c_str());
    return -1;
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
    Views_Recall_Choices();
    Session_View_Start();
    SetCtrlVal(gv.scan, SCAN_MODE, Recalled_Maximise());
    Scan_Form_initial();
    DisplayPanel(gv.scan);
    return 0;
}

namespace {

std::atomic<bool> sStopAsked{false};   // a stop request came: the loop ends as Exit does
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// The first stop request ends the window as Exit does, after the exchange
// in flight; a second one while that runs ends the program at once (the
// ports let go of by the system's side of the request).
bool on_stop()
{
    return !sStopAsked.exchange(true);
}

}  // namespace

void App_Run_Loop()
{
    while (!gv.quit && !sStopAsked) {
        ProcessSystemEvents();
        // Until input, a timer or the device session has news.
        Ui_Wait_For_Events(kLoopSleepS);
    }
}

int App_Main(int argc, char **argv)
{
    Process_On_Stop(on_stop);
    Ui_Init(argc, argv);
    Ui_On_Session_End(App_End);   // log-off, shut-down: the system ends the program after it
    if (Enter_Program_Folder() != 0)
        std::fprintf(stderr, "orn-config: cannot enter the program's folder; staying in the current one\n");
    if (const std::string &why = Data_Folder_Problem(); !why.empty()) {
        // Its small files would go where another user could lead them.
        std::string text = "The folder for the program's own files is not safe to use: " + why;
        std::fprintf(stderr, "orn-config: %s\n", text.c_str());
        MessagePopup("orn-config", text.c_str());
        return 1;
    }
    if (App_Start() != 0)
        return 1;
    App_Run_Loop();
    App_End();
    return 0;
}

void App_End()
{
    // Every way out lets go of the port: a claim left behind would keep it
    // from the next start and from other programs.  The session stops what
    // it runs between two exchanges first.
    Session_View_End();
    CloseCom_All();
    Process_Let_Go();   // a console closing waits for this before it ends the program
}

namespace {

// A way out asked while an operation runs: the user says whether to stop
// it; the way out is taken once it has stopped.
bool busy_at_the_way_out(void (*again)())
{
    if (!Session_Busy())
        return false;
    if (ConfirmPopup(Lang_Text(TEXT_BUSY_CLOSE_TITLE, gv.lang), Lang_Text(TEXT_BUSY_CLOSE_QUESTION, gv.lang))) {
        Ask_Cancel();
        Session_When_Idle(again);
    }
    return true;
}

void close_main_panel()
{
    if (busy_at_the_way_out(close_main_panel))
        return;
    Edits_Resolve([] {
        // The port is closed before the program ends.
        Ask_Release([] {
            Remember_Window(gv.panel);
            DiscardPanel(gv.panel);
            gv.quit = 1;
        });
    });
}

void exit_program()
{
    if (busy_at_the_way_out(exit_program))
        return;
    Edits_Resolve([] {
        Remember_Window(gv.panel);
        DiscardPanel(gv.panel);
        DiscardPanel(gv.scan);
        gv.quit = 1;
    });
}

}  // namespace

int Scan_F(int /*panel*/, int event, void * /*callback_data*/, int data1, int /*data2*/)
{
    if (event == EVENT_KEYPRESS && data1 == VAL_ESC_VKEY)
        Ask_Cancel();   // stops first contact
    if (event == EVENT_CLOSE && gv.keep_panel && !Session_Busy()) {
        // Connect... not taken up: back to the main panel as it was.
        gv.keep_panel = false;
        HidePanel(gv.scan);
    } else if (event == EVENT_CLOSE) {
        DiscardPanel(gv.scan);
        gv.quit = 1;
    }
    if (event == EVENT_KEYPRESS && data1 == VAL_F1_VKEY)
        Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_SCAN_TCHINESE : HELP_SCAN);
    if (event == EVENT_VAL_CHANGED && data1 == SCAN_COM_LIST)
        Network_Ports_Refresh();   // Remove for a network port only
    return 0;
}

int ORN_PANEL_F(int /*panel*/, int event, void * /*callback_data*/, int data1, int /*data2*/)
{
    // F1 is the shortcut of Help > contents too; a key the menu did not take
    // (its window not active) comes here.
    if (event == EVENT_KEYPRESS && data1 == VAL_F1_VKEY)
        Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_CONTENTS_TCHINESE : HELP_CONTENTS_ENGLISH);
    if (event == EVENT_KEYPRESS && data1 == VAL_ESC_VKEY)
        Ask_Cancel();   // stops the operation under way
    if (event == EVENT_CLOSE)
        close_main_panel();
    if (event == EVENT_VAL_CHANGED)
        Edits_Refresh();
    return 0;
}

void Exit_F(int /*menubar*/, int /*item*/, void * /*callback_data*/, int /*panel*/)
{
    exit_program();
}
