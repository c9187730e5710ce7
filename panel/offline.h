// Work without a converter: the main panel shows a configuration from a
// file, or a new one, with no converter connected.  Its title says so;
// what needs the converter is off; saving and the Modbus rules work, and
// the panel's changes are measured against the file as opened or last
// saved.  Connect... picks a converter and keeps the panel as it is: what
// differs from the converter shows as changes, and Write all writes them.
#pragma once

#include "config/configuration.h"

#include <string>
#include <vector>

// Shows c on the main panel offline; file: where it came from ("" for a
// new configuration).  The scan panel goes, the main panel comes.
void Offline_Show(const Configuration &c, const std::string &file);
// The panel is a converter's again (connected): title and actions back.
void Offline_End();
// The configuration a new one starts from: no Master/Slave choice yet,
// 9600 8N1, 1000 ms time-outs, 100 ms intervals, empty tables.
Configuration Offline_New_Configuration();

// The title, and the status while it says "Offline", in the language now.
void Offline_Language();

// What needs the converter, dimmed while offline or while an operation
// runs (busy): the one rule of both.
void Show_Converter_Actions(bool busy);

// File > Save configuration: asks where (at once to file when one is
// given) and saves what the panel shows; says how it went in the status.
// true when saved.  Offline, the saved file is what changes are measured
// against from then on.
bool Panel_Save_Configuration(const std::string &file = "");
// File > Open configuration: asks which file and loads it (saying why
// not); true with c, its path and what the file left out or could not
// hold (remarks), to be shown with Panel_Show_Remarks once it is on the
// panel.
bool Panel_Load_Configuration(Configuration &c, std::string &path, std::vector<std::string> &remarks);
void Panel_Show_Remarks(const std::vector<std::string> &remarks);
// File > Open configuration: the file chosen shown on the panel; offline
// it is the file shown from then on; connected, its values are changes not
// written yet (the identification and the device ID stay the converter's).
void Panel_Open_Configuration();

// Virtual Com > Connect...: the scan panel, to pick a converter whose first
// contact keeps the main panel as it is.
void Connect_F(int menubar, int item, void *callback_data, int panel);
// The scan panel's "Open configuration..." and "New configuration".
int Scan_Open_Config_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Scan_New_Config_F(int panel, int control, int event, void *callback_data, int data1, int data2);
