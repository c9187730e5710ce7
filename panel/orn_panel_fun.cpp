#include "panel/orn_panel_fun.h"

#include "ui/gui_state.h"
#include "ui/services.h"
#include "ui/status_text.h"
#include "panel/config_view.h"
#include "panel/edits.h"
#include "panel/failures.h"
#include "panel/orn_rw_api.h"
#include "panel/table_menus.h"
#include "config/register_map.h"
#include "lang/lang_api.h"
#include "menu/help_topics.h"
#include "modbus/modbus_api.h"
#include "platform/serial.h"
#include "platform/ui_toolkit.h"
#include "ui/ui_ids.h"

#include <cstdio>

namespace {

// A status word in the current language.
const char *in_language(const char *english, const char *chinese)
{
    return gv.lang == LANG_TCHINESE ? chinese : english;
}

// Opens the converter's port; when it cannot, the panel stays as it is and
// the converter is looked for (false).
bool open_port()
{
    int r = Link_Open(gv.link);
    if (r >= 0)
        return true;
    Converter_Lost(r);
    return false;
}

bool polling_runs()
{
    int enabled = 0;
    GetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_ENABLED, &enabled);
    return enabled != 0;
}

void set_polling(bool on)
{
    SetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_ENABLED, on ? 1 : 0);
}

// Read all and Write all: pause polling, open the port, and leave the
// transfer to the timer's tick, after this callback has returned.
void start_action(int timer)
{
    bool was_polling = polling_runs();
    if (was_polling)
        set_polling(false);
    if (!open_port())
        return;
    // Read all puts the converter's values on the panel: edits not written
    // are the user's to keep, write or drop first (once the converter is
    // known to be there).
    if (timer == MAIN_READ_TIMER && !Edits_Resolve()) {
        if (was_polling)
            set_polling(true);
        return;
    }
    SetCtrlAttribute(gv.panel, timer, ATTR_ENABLED, 1);
}

// After Read all or Write all: polling resumes on the open port when its
// toggle is on; otherwise the port is closed.
void end_action(int panel, int timer)
{
    int polling_wanted = 0;
    GetCtrlVal(gv.panel, MAIN_READ_BUFFER, &polling_wanted);
    if (!polling_wanted)
        Link_Close(gv.link);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 0);
    if (polling_wanted)
        set_polling(true);
}

}  // namespace

void Show_Write_Outcome(int r)
{
    if (r > 0)
        Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, in_language("Write OK", "寫入成功"));
    else if (r == 0)
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, in_language("Setting Error", "設定錯誤"));
    else
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, in_language("Write Error", "寫入錯誤"));
}

bool Show_Mode_Warning_For(int mode)
{
    if (Mode_Known(mode))
        return false;
    char text[256];
    std::snprintf(text, sizeof text, Lang_Text(TEXT_MODE_UNKNOWN, gv.lang), mode);
    Set_Status(gv.panel, MAIN_STATUS, VAL_RED, text);
    return true;
}

bool Show_Mode_Warning()
{
    return Show_Mode_Warning_For(gv.device.mode);
}

void M_scan_F(int /*menubar*/, int /*item*/, void * /*callback_data*/, int /*panel*/)
{
    if (Edits_Resolve())
        Return_To_Scan();
}

int Read_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        start_action(MAIN_READ_TIMER);
    return 0;
}

int Write_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        start_action(MAIN_WRITE_TIMER);
    return 0;
}

int T_R_PARA_F(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLUE, in_language("Reading", "讀取中"));
    int r = Read_all_Paras();
    if (r > 0) {
        Clear_Failure();
        if (!Show_Mode_Warning())
            Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, in_language("Read OK", "讀取成功"));
    } else {
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, in_language("Read Error", "讀取錯誤"));
        Show_Failure(r);
    }
    end_action(panel, control);
    Edits_Refresh();
    return 0;
}

int T_W_PARA_F(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLUE, in_language("Writing", "寫入中"));
    int r = Write_all_Paras();
    Show_Write_Outcome(r);
    Show_Failure(r, true);
    end_action(panel, control);
    Edits_Refresh();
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
    return 0;
}

int ORN_ID_change(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    int id = 0;
    GetCtrlVal(panel, control, &id);
    if (id == gv.device.device_id)
        return 0;
    // The converter's own address on its field bus: nothing is written
    // until the user has said yes to exactly this change.
    char question[512];
    std::snprintf(question, sizeof question, Lang_Text(TEXT_ID_QUESTION, gv.lang), gv.device.device_id, id, gv.device.device_id);
    if (!ConfirmPopup(Lang_Text(TEXT_ID_QUESTION_TITLE, gv.lang), question)) {
        SetCtrlVal(panel, control, gv.device.device_id);
        return 0;
    }
    bool was_polling = polling_runs();
    if (was_polling)
        set_polling(false);
    // The port is opened as the buttons open it: a write needs it, whatever
    // the last action left.
    if (!open_port()) {
        SetCtrlVal(panel, control, gv.device.device_id);
        return 0;
    }
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLUE, "Writing");
    if (int r = Config_Write_Device_Id(gv.link, id); r < 0) {
        // The field shows what the converter still has.
        SetCtrlVal(panel, control, gv.device.device_id);
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, "Write Error");
        Show_Failure(r);
        Link_Close(gv.link);
        return 0;
    }
    gv.device.device_id = id;
    Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "Write OK");
    Clear_Failure();
    if (was_polling)
        set_polling(true);
    else
        Link_Close(gv.link);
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
