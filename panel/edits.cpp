#include "panel/edits.h"

#include "config/config_file.h"
#include "config/configuration.h"
#include "lang/lang_api.h"
#include "panel/command_row.h"
#include "panel/config_view.h"
#include "panel/failures.h"
#include "panel/orn_panel_fun.h"
#include "panel/orn_rw_api.h"
#include "platform/orn_status.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>

namespace {

constexpr int kChangesColor = 0x9A5B00;   // amber-brown, the tint's own colour

// A port's role as the toggles or a mode word give it.
enum Role { ROLE_NONE, ROLE_SLAVE, ROLE_MASTER };

Role role_of_toggles(int master_toggle, int slave_toggle)
{
    int master = 0, slave = 0;
    GetCtrlVal(gv.panel, master_toggle, &master);
    GetCtrlVal(gv.panel, slave_toggle, &slave);
    return master && !slave ? ROLE_MASTER : slave && !master ? ROLE_SLAVE : ROLE_NONE;
}

Role role_of_mode(int mode, int port)
{
    if (!Mode_Known(mode))
        return ROLE_NONE;
    return (port == 1 ? Mode_Tx1_Master(mode) : Mode_Tx2_Master(mode)) ? ROLE_MASTER : ROLE_SLAVE;
}

void mark(int control, bool on)
{
    SetCtrlAttribute(gv.panel, control, ATTR_MARKED, on ? 1 : 0);
}

// The cells of one command row against the device's row.
int mark_row(int table, int row, const CommandRow &shown, const CommandRow &device, bool compare)
{
    bool differs[4] = {
        shown[0] != device[0],
        shown[1] != Config_Function_Code(device[1]),
        shown[2] != device[2] || shown[3] != device[3],
        shown[4] != device[4] || shown[5] != device[5],
    };
    int n = 0;
    for (int col = 0; col < 4; ++col) {
        bool on = compare && differs[col];
        SetTableCellAttribute(gv.panel, table, MakePoint(col + 1, row), ATTR_MARKED, on ? 1 : 0);
        n += on;
    }
    return n;
}

void show_count(int n)
{
    char text[96] = "";
    if (n == 1)
        std::snprintf(text, sizeof text, "%s", Lang_Text(TEXT_CHANGES_ONE, gv.lang));
    else if (n > 1)
        std::snprintf(text, sizeof text, Lang_Text(TEXT_CHANGES_MANY, gv.lang), n);
    Set_Status(gv.panel, MAIN_CHANGES, kChangesColor, text);
}

}  // namespace

int Edits_Refresh()
{
    bool compare = gv.device_known;
    Configuration shown = Panel_Take_Configuration();
    int n = 0;
    const int toggles[3][2] = {{0, 0}, {MAIN_TX1_MASTER, MAIN_TX1_SLAVE}, {MAIN_TX2_MASTER, MAIN_TX2_SLAVE}};
    for (int port = 1; port <= 2; ++port) {
        bool differs = compare && role_of_toggles(toggles[port][0], toggles[port][1]) != role_of_mode(gv.device.mode, port);
        mark(toggles[port][0], differs);
        mark(toggles[port][1], differs);
        n += differs;
    }
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        if (!s.control || s.control == MAIN_DEVICE_ID)
            continue;
        if (s.kind == SETTING_REGISTER) {
            bool differs = compare && Setting_Value(shown, s) != Setting_Value(gv.device, s);
            mark(s.control, differs);
            n += differs;
            continue;
        }
        // A table counts while its port is master on the panel: Write all sends it then.
        bool sent = role_of_toggles(toggles[s.port][0], toggles[s.port][1]) == ROLE_MASTER;
        for (int row = 1; row <= CONFIG_ROWS; ++row)
            n += mark_row(s.control, row, Port_Of(shown, s.port).commands[(size_t)row - 1],
                          Port_Of(gv.device, s.port).commands[(size_t)row - 1], compare && sent);
    }
    show_count(n);
    return n;
}

int Write_All_Now()
{
    SetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_ENABLED, 0);
    if (int open = Link_Open(gv.link); open < 0) {
        Converter_Lost(open);
        return open;
    }
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLUE, gv.lang == LANG_TCHINESE ? "寫入中" : "Writing");
    int r = Write_all_Paras();
    Show_Write_Outcome(r);
    Show_Failure(r, true);
    int polling_wanted = 0;
    GetCtrlVal(gv.panel, MAIN_READ_BUFFER, &polling_wanted);
    if (polling_wanted)
        SetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_ENABLED, 1);
    else
        Link_Close(gv.link);
    Edits_Refresh();
    return r;
}

bool Edits_Resolve(bool can_write)
{
    int n = Edits_Refresh();
    if (n == 0)
        return true;
    char question[512];
    std::snprintf(question, sizeof question, Lang_Text(TEXT_DISCARD_QUESTION, gv.lang), n);
    const char *write = can_write ? Lang_Text(TEXT_WRITE_THEM, gv.lang) : "";
    int choice = GenericMessagePopup(Lang_Text(TEXT_DISCARD_TITLE, gv.lang), question, write,
                                     Lang_Text(TEXT_DISCARD, gv.lang), Lang_Text(TEXT_CANCEL, gv.lang));
    if (choice == 2)
        return true;
    if (choice == 1 && can_write)
        return Write_All_Now() > 0;
    return false;
}
