#include "panel/orn_panel_fun.h"

#include "ui/gui_state.h"
#include "ui/remembered.h"
#include "ui/status_text.h"
#include "discovery/scan_virtual_com_fun.h"
#include "panel/config_view.h"
#include "panel/edits.h"
#include "panel/failures.h"
#include "panel/offline.h"
#include "panel/orn_rw_api.h"
#include "panel/panel_words.h"
#include "panel/session_view.h"
#include "panel/table_menus.h"
#include "config/register_map.h"
#include "lang/lang_api.h"
#include "lang/help_topics.h"
#include "platform/ui_toolkit.h"
#include "ui/ui_ids.h"

#include <cstdio>

void Return_To_Scan()
{
    // The session lets go of the port first (a tick under way ends); then
    // the scan may open every port, that one too.
    Ask_Release([] {
        gv.lost = false;
        gv.keep_panel = false;
        Offline_End();   // a file shown offline is left with the panel
        Remember_Window(gv.panel);
        HidePanel(gv.panel);
        Scan_Form_initial();
        DisplayPanel(gv.scan);
    });
}

void Show_Write_Outcome(int r)
{
    if (r > 0)
        Show_Words(gv.panel, MAIN_STATUS, VAL_DK_GREEN, Words_Both("Write OK", "寫入成功"));
    else if (r == 0)
        Show_Words(gv.panel, MAIN_STATUS, VAL_RED, Words_Both("Setting Error", "設定錯誤"));
    else
        Show_Words(gv.panel, MAIN_STATUS, VAL_RED, Words_Both("Write Error", "寫入錯誤"));
}

bool Show_Mode_Warning_For(int mode)
{
    if (Mode_Known(mode))
        return false;
    Show_Words(gv.panel, MAIN_STATUS, VAL_RED, [mode](int lang) {
        char text[256];
        std::snprintf(text, sizeof text, Lang_Text(TEXT_MODE_UNKNOWN, lang), mode);
        return std::string(text);
    });
    return true;
}

bool Show_Mode_Warning()
{
    return Show_Mode_Warning_For(gv.model.held.mode);
}

void M_scan_F(int /*menubar*/, int /*item*/, void * /*callback_data*/, int /*panel*/)
{
    if (!Session_Busy())
        Edits_Resolve(Return_To_Scan);
}

int Read_F(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || Session_Busy() || gv.offline)
        return 0;
    // Read all puts the converter's values on the panel: edits not written
    // are the user's to keep, write or drop first, once the converter is
    // known to be there.
    if (Edits_Refresh() == 0)
        Read_all_Paras();
    else
        Ask_Check_Port([](int) { Edits_Resolve([] { Read_all_Paras(); }); });
    return 0;
}

int Write_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT && !Session_Busy() && !gv.offline)
        Write_all_Paras();
    return 0;
}

// The one-shot timers of Read all and Write all: the session runs both off
// the window's thread, so the buttons ask it at once; a tick asks the same.
int T_R_PARA_F(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    SetCtrlAttribute(panel, control, ATTR_ENABLED, 0);
    Read_all_Paras();
    return 0;
}

int T_W_PARA_F(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    SetCtrlAttribute(panel, control, ATTR_ENABLED, 0);
    Write_all_Paras();
    return 0;
}

int Tx_state_F(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    if (!on) {
        // A port is always master or slave: an "on" toggle goes off only
        // when its partner is switched on.
        SetCtrlVal(panel, control, 1);
        return 0;
    }
    bool tx1 = control == MAIN_TX1_MASTER || control == MAIN_TX1_SLAVE;
    bool master = control == MAIN_TX1_MASTER || control == MAIN_TX2_MASTER;
    Panel_Show_Port_Role(tx1 ? 1 : 2, master);
    int partner = tx1 ? (master ? MAIN_TX1_SLAVE : MAIN_TX1_MASTER) : (master ? MAIN_TX2_SLAVE : MAIN_TX2_MASTER);
    SetCtrlVal(panel, partner, 0);
    // The device ID follows the new pair of roles; no pair leaves it as it is.
    if (int mode = Panel_Mode_Of_Toggles(); mode >= 0)
        Panel_Show_Device_Id_For_Mode(mode);
    // A table the converter has not shown us yet is read now, to be seen
    // before anything is written over it.
    if (master)
        Session_Port_Became_Master(tx1 ? 1 : 2);
    return 0;
}

int ORN_ID_change(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    int id = 0;
    GetCtrlVal(panel, control, &id);
    int held = gv.model.held.device_id;
    if (id == held)
        return 0;
    // The converter's own address on its field bus: nothing is written
    // until the user has said yes to exactly this change.
    char question[512];
    std::snprintf(question, sizeof question, Lang_Text(TEXT_ID_QUESTION, gv.lang), held, id, held);
    if (Session_Busy() || !ConfirmPopup(Lang_Text(TEXT_ID_QUESTION_TITLE, gv.lang), question) || !Ask_Write_Id(id))
        SetCtrlVal(panel, control, held);
    return 0;
}

int TB_F(int /*panel*/, int control, int event, void * /*callback_data*/, int data1, int /*data2*/)
{
    if (event == EVENT_RIGHT_CLICK)
        Command_Table_Menu(control, data1);
    return 0;
}

int Buffer_F(int /*panel*/, int /*control*/, int event, void * /*callback_data*/, int data1, int /*data2*/)
{
    if (event == EVENT_RIGHT_CLICK)
        Data_Buffer_Menu(data1);
    return 0;
}
