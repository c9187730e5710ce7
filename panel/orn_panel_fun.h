// The main panel's buttons, toggles, device-ID field, tables and timers,
// and the menu's return to the scan panel: thin entries into the device
// session (panel/session_view.h), which does the work off the window's
// thread.
#pragma once

// Back from the main panel to the scan panel: the session lets go of the
// port, the main panel hides, the ports are scanned again and the scan
// panel shows.
void Return_To_Scan();

// After a Read all that succeeded: when the converter reported a mode word
// the program does not know, says in the status what the user must do
// before Write all, and returns true; otherwise false, showing nothing.
bool Show_Mode_Warning();
// The same for any mode word (a file's).
bool Show_Mode_Warning_For(int mode);
// The status after Write all: "Write OK", "Setting Error" (no Master/Slave
// choice) or "Write Error", in the current language.
void Show_Write_Outcome(int r);

int Read_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Write_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int T_R_PARA_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int T_W_PARA_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Tx_state_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int ORN_ID_change(int panel, int control, int event, void *callback_data, int data1, int data2);
int TB_F(int panel, int control, int event, void *callback_data, int data1, int data2);
// The data buffer: its right-click menu.
int Buffer_F(int panel, int control, int event, void *callback_data, int data1, int data2);
void M_scan_F(int menubar, int item, void *callback_data, int panel);
