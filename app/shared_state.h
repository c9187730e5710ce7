// The program's shared state: module-level variables, zero at start, each
// written by the one place its comment names.
#pragma once

#include "modbus/link.h"

extern int gvPanel;      // handle of the main panel (start-up)
extern int gvScan;       // handle of the scan panel (start-up)
extern int gvMenu;       // menu bar of the main panel (start-up)
extern ModbusLink gvLink;   // the link to the converter: its port (0 until one is chosen), slave address 1
extern int gvLang;       // 0 English, 1 Traditional Chinese
extern int gQuit;        // 1 once a way out was taken
extern int gvDeviceId;   // the device ID the converter last reported or took (Read all, the ID write)
extern int gvModeWord;   // the mode word of the last Read all (0-3 known; anything else is not)
