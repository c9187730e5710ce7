// Finding the PC's serial ports, and picking the converter's: the scan
// panel.  Picking a port asks the device session for first contact; what
// comes of it the main panel's side of the session shows
// (panel/session_view.h).
#pragma once

#include "discovery/port_names.h"

#include <string>

// (Re)fills the scan panel's port list and restores the saved language.
void Scan_Form_initial();
// The line of "ALL_COM.txt" that names port, "" when none does; a network
// port's address.
std::string Port_Line(int port);

// Writes one line per present device into file_name; always 0.  When the
// system's listing cannot be had, the file keeps what an earlier scan left.
int Get_Windows_Device_info(const char *file_name);
// Filters the device lines into "ALL_COM.txt" (lines with a port mark),
// "USB_COM.txt" (the converter's lines, with "Modbus") and "Com_Num.txt"
// (the ports that open), and lists the ports that open in SCAN_COM_LIST.
void Scan_USB_Virtual_ComPort_to_list();

int Analysis_Com_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int LISTBOX_F(int panel, int control, int event, void *callback_data, int data1, int data2);
