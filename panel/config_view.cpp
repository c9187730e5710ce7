/*
 * Drives the main panel's mode toggles, port pictures, setting controls and command tables from a
 * Configuration, and reads them back into one. kPorts is indexed by port number 1 or 2 and ties
 * each port to its toggles, pictures and command table. kSettings ties each setting to its
 * control. Panel_Show_Configuration shows the mode first, then each written setting.
 * Panel_Take_Configuration does the reverse and keeps the ident and device ID from gv.model.held.
 */
#include "panel/config_view.h"

#include "config/command_rules.h"
#include "lang/lang_api.h"
#include "panel/command_row.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/setting_controls.h"
#include "ui/ui_ids.h"

#include <cstdio>

namespace {

void show(int control, bool visible)
{
    SetCtrlAttribute(gv.panel, control, ATTR_VISIBLE, visible ? 1 : 0);
}

// The controls a port shows only while it is master, besides its settings
// (captions).
constexpr int kTx1Captions[] = {MAIN_TX1_MASTER_AUX2, MAIN_TX1_MASTER_AUX1};
constexpr int kTx2Captions[] = {MAIN_TX2_MASTER_AUX1, MAIN_TX2_MASTER_AUX2};

struct PortControls {
    int master, slave, master_pic, slave_pic, table;
};
// Slot 0 is a placeholder so that a port number can index the array directly.
constexpr PortControls kPorts[3] = {
    {0, 0, 0, 0, 0},
    {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, MAIN_TX1_MASTER_PIC, MAIN_TX1_SLAVE_PIC, MAIN_TX1_COMMANDS},
    {MAIN_TX2_MASTER, MAIN_TX2_SLAVE, MAIN_TX2_MASTER_PIC, MAIN_TX2_SLAVE_PIC, MAIN_TX2_COMMANDS},
};

// A setting whose Setting_Control is 0 has no control here and is skipped. Any port other than 1
// gets Tx2's captions.
void show_master_only(int port, bool master)
{
    for (int i = 0; i < kSettingCount; ++i)
        if (kSettings[i].port == port && kSettings[i].master_only && Setting_Control(kSettings[i]))
            show(Setting_Control(kSettings[i]), master);
    for (int caption : port == 1 ? kTx1Captions : kTx2Captions)
        show(caption, master);
}

int toggle(int control)
{
    int on = 0;
    GetCtrlVal(gv.panel, control, &on);
    return on;
}

}  // namespace

void Panel_Show_Port_Role(int port, bool master)
{
    const PortControls &p = kPorts[port];
    show(p.master_pic, master);
    show(p.slave_pic, !master);
    show_master_only(port, master);
}

void Panel_Show_Device_Id_For_Mode(int mode)
{
    show(MAIN_DEVICE_ID, !(Mode_Tx1_Master(mode) && Mode_Tx2_Master(mode)));
}

void Panel_Show_Mode(int mode)
{
    for (int port = 1; port <= 2; ++port) {
        const PortControls &p = kPorts[port];
        bool master = Mode_Port_Master(mode, port);
        if (Mode_Known(mode)) {
            Panel_Show_Port_Role(port, master);
            SetCtrlVal(gv.panel, p.master, master);
            SetCtrlVal(gv.panel, p.slave, !master);
        } else {
            // Neither: no earlier converter's choice is kept, and Write all
            // waits for the user's.
            show(p.master_pic, false);
            show(p.slave_pic, false);
            show_master_only(port, false);
            SetCtrlVal(gv.panel, p.master, 0);
            SetCtrlVal(gv.panel, p.slave, 0);
        }
    }
    Panel_Show_Device_Id_For_Mode(mode);
}

void Panel_Show_Setting(const Setting &s, int value)
{
    // Only register settings are shown here; table settings go through Panel_Show_Row.
    if (int control = Setting_Control(s); s.kind == SETTING_REGISTER && control)
        SetCtrlVal(gv.panel, control, value);
}

void Panel_Show_Row(int port, int row, const CommandRow &bytes)
{
    int b[6];
    for (int i = 0; i < 6; ++i)
        b[i] = bytes[(size_t)i];
    Command_Row_Show(gv.panel, kPorts[port].table, row, b);
}

void Panel_Show_Ident(int low_byte)
{
    char text[8];
    // The mask keeps two hex digits, so 0x1234 shows as "0x34".
    std::snprintf(text, sizeof text, "0x%02X", low_byte & 0xFF);
    SetCtrlVal(gv.panel, MAIN_REG1F00_TEXT, text);
}

void Panel_Show_Configuration(const Configuration &c)
{
    Panel_Show_Mode(c.mode);
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        // Settings that are not written, or have no control, keep whatever the panel already
        // shows.
        if (!s.written || !Setting_Control(s))
            continue;
        if (s.kind == SETTING_REGISTER) {
            Panel_Show_Setting(s, Setting_Value(c, s));
            continue;
        }
        for (int row = 1; row <= CONFIG_ROWS; ++row)
            Panel_Show_Row(s.port, row, Port_Of(c, s.port).commands[(size_t)row - 1]);
    }
}

int Panel_Mode_Of_Toggles()
{
    int tx1_master = toggle(MAIN_TX1_MASTER), tx1_slave = toggle(MAIN_TX1_SLAVE);
    int tx2_master = toggle(MAIN_TX2_MASTER), tx2_slave = toggle(MAIN_TX2_SLAVE);
    // Each port is read from the toggle that is on: Tx1 master with Tx2 slave gives 1, and both
    // masters give 3. If either port has neither toggle on, no pair matches and the result is -1.
    // If a port has both on, the earlier tests win, slave first.
    if (tx2_slave && tx1_slave)
        return 0;
    if (tx2_slave && tx1_master)
        return 1;
    if (tx2_master && tx1_slave)
        return 2;
    if (tx2_master && tx1_master)
        return 3;
    return -1;
}

PortRole Panel_Role_Of_Toggles(int port)
{
    // Any port other than 2 reads as Tx1. Both toggles on, or both off, gives ROLE_NONE.
    const PortControls &p = kPorts[port == 2 ? 2 : 1];
    int master = toggle(p.master), slave = toggle(p.slave);
    return master && !slave ? ROLE_MASTER : slave && !master ? ROLE_SLAVE : ROLE_NONE;
}

Configuration Panel_Take_Configuration()
{
    Configuration c;
    // The user does not edit these two, so they are copied from what the model holds.
    c.ident = gv.model.held.ident;
    c.device_id = gv.model.held.device_id;
    c.mode = Panel_Mode_Of_Toggles();
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        int control = Setting_Control(s);
        if (!control || !s.written)
            continue;
        if (s.kind == SETTING_REGISTER) {
            int value = 0;
            GetCtrlVal(gv.panel, control, &value);
            Setting_Value(c, s) = value;
            continue;
        }
        for (int row = 1; row <= CONFIG_ROWS; ++row) {
            int b[6];
            Command_Row_Take(gv.panel, control, row, b);
            CommandRow &dst = Port_Of(c, s.port).commands[(size_t)row - 1];
            for (int k = 0; k < 6; ++k)
                dst[(size_t)k] = (uint8_t)b[k];
        }
    }
    return c;
}

void Panel_Show_Command_View()
{
    for (int port = 1; port <= 2; ++port) {
        const int table = kPorts[port].table;
        SetTableColumnHex(gv.panel, table, 3, gv.view_hex);
        SetTableColumnVisible(gv.panel, table, 5, gv.view_registers);
        SetTableColumnLabel(gv.panel, table, 3, Lang_Command_Header(3, gv.view_registers, gv.lang));
        if (!gv.view_registers)
            continue;
        // The register column is filled only while it is visible. It is built from the rows as the
        // table shows them now, so it follows edits not yet taken into a Configuration.
        for (int row = 1; row <= CONFIG_ROWS; ++row) {
            int bytes[6];
            Command_Row_Take(gv.panel, table, row, bytes);
            CommandRow r;
            for (int i = 0; i < 6; ++i)
                r[(size_t)i] = (uint8_t)bytes[i];
            SetTableCellVal(gv.panel, table, MakePoint(5, row), Register_Number_Text(r).c_str());
        }
    }
}
