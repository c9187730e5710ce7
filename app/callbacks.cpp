/*
 * Builds one table that names every panel, control and menu callback of the program and hands it
 * to the UI toolkit, then passes the UI contract to Ui_Expect. Each entry carries the function's
 * name as text and the function itself in exactly one of three slots, chosen by which macro built
 * it, with the other two left null. App_Register_Callbacks is the only entry point and must run
 * before any panel is loaded; App_Start calls it first.
 */
#include "app/callbacks.h"

#include "app/shell.h"
#include "panel/orn_rw_api.h"
#include "discovery/network_ports.h"
#include "discovery/scan_virtual_com_fun.h"
#include "menu/config_menu.h"
#include "menu/orn_menu.h"
#include "panel/failures.h"
#include "panel/offline.h"
#include "panel/orn_panel_fun.h"
#include "panel/session_view.h"
#include "panel/views.h"
#include "platform/ui_toolkit.h"
#include "ui/ui_contract.h"

// #f turns the argument into a string, so an entry's name is always the function's own name. The
// slot the function lands in follows UiCallbackEntry's field order after the name: panel, control,
// menu.
#define PANEL_CB(f) {#f, f, nullptr, nullptr}
#define CONTROL_CB(f) {#f, nullptr, f, nullptr}
#define MENU_CB(f) {#f, nullptr, nullptr, f}

// A function listed under the wrong macro lands in a slot of the wrong signature. A function
// missing from this table has no entry for the toolkit to find under its name.
static const UiCallbackEntry kCallbacks[] = {
    PANEL_CB(Scan_F),        PANEL_CB(ORN_PANEL_F),

    CONTROL_CB(LISTBOX_F),   CONTROL_CB(Analysis_Com_F), CONTROL_CB(ORN_ID_change),
    CONTROL_CB(Write_F),     CONTROL_CB(Read_F),         CONTROL_CB(Read_data_buf_F),
    CONTROL_CB(Tx_state_F),  CONTROL_CB(TB_F),           CONTROL_CB(Buffer_F),           CONTROL_CB(T_W_PARA_F),
    CONTROL_CB(T_R_PARA_F),  CONTROL_CB(Rd_buf_T_F),     CONTROL_CB(Reconnect_T_F),
    CONTROL_CB(Status_F),    CONTROL_CB(Cancel_F),       CONTROL_CB(Scan_Open_Config_F),
    CONTROL_CB(Scan_New_Config_F),     CONTROL_CB(Scan_Add_Network_F), CONTROL_CB(Scan_Remove_Network_F),
    PANEL_CB(Traffic_Panel_F), CONTROL_CB(Traffic_Pause_F), CONTROL_CB(Traffic_Clear_F),
    CONTROL_CB(Traffic_Filter_F), CONTROL_CB(Traffic_Save_F),
    PANEL_CB(Bufwin_Panel_F), CONTROL_CB(Bufwin_Format_F), CONTROL_CB(Bufwin_Export_F),
    CONTROL_CB(Bufwin_Record_F), CONTROL_CB(Bufwin_Plot_F), CONTROL_CB(Bufwin_Grid_F),

    MENU_CB(M_scan_F),       MENU_CB(Exit_F),            MENU_CB(Save_F),
    MENU_CB(load_F),         MENU_CB(clear_F),           MENU_CB(Contents_F),
    MENU_CB(lang_F),         MENU_CB(Open_Config_F),     MENU_CB(Save_Config_F),
    MENU_CB(Compare_Config_F), MENU_CB(Reconnect_F),     MENU_CB(Details_F),
    MENU_CB(View_Traffic_F),   MENU_CB(View_Buffer_F),   MENU_CB(Connect_F),      MENU_CB(View_Dark_F),
    MENU_CB(View_Hex_F),       MENU_CB(View_Registers_F),  MENU_CB(Save_Now_F),
    MENU_CB(Check_Rows_F),
};

void App_Register_Callbacks()
{
    // The count comes from the array's size, so adding or removing an entry above needs no other
    // edit.
    Ui_Register_Callbacks(kCallbacks, (int)(sizeof kCallbacks / sizeof kCallbacks[0]));
    Ui_Expect(kUiContract, kUiContractSize);
}
