// The GUI's state, declared in one place: what the panels, the menus and
// the callbacks share.  One instance, gv, made by the application shell.
#pragma once

#include "config/configuration.h"
#include "modbus/link.h"
#include "modbus/recorder.h"

#include <string>

struct GuiState {
    int panel = 0;            // handle of the main panel (start-up)
    int scan = 0;             // handle of the scan panel (start-up)
    int menu = 0;             // menu bar of the main panel (start-up)
    int lang = 0;             // 0 English, 1 Traditional Chinese
    int quit = 0;             // 1 once a way out was taken
    ModbusLink link;          // the link to the converter: its port (0 until one is chosen), slave address 1
    Configuration device;     // what the converter holds, as far as the program knows: the last
                              // configuration read from it (Read all) or written to it (Write all,
                              // the device-ID write); the panel's edits are measured against it
    bool device_known = false;   // device holds a whole Read all
    ExchangeRecorder recorder;   // the link's recent exchanges (the link's trace sink)
    int ident_word = 0;          // the identification word the last Read all met
    bool lost = false;           // the converter's port went away; looking for it to come back
    std::string headline;        // the last failure's status text and cause, for Show details
    std::string cause;
};

extern GuiState gv;
