// The GUI's state, declared in one place: what the panels, the menus and
// the callbacks share.  One instance, gv, made by the application shell.
#pragma once

#include "config/buffer_view.h"
#include "config/configuration.h"
#include "config/traffic.h"
#include "modbus/link.h"
#include "modbus/recorder.h"

#include <string>
#include <vector>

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

    // The traffic monitor and the data-buffer window.
    int traffic_panel = 0;       // handle of the monitor (start-up)
    int buffer_panel = 0;        // handle of the data-buffer window (start-up)
    TrafficLog traffic;          // the last exchanges, kept while the monitor is open
    double traffic_wall_s = 0;   // the wall clock minus the monotonic one, for the monitor's times
    BufferWords words{};         // the data buffer as last read
    bool words_known = false;    // words holds a read
    int buffer_format = BUF_SIGNED;   // how the data-buffer window reads the words
    std::string recording;       // the CSV file each read is appended to; "" when not recording
    int plot = 0;                // the plot window, 0 when none
    std::vector<int> plotted;    // the values (of buffer_format) it plots
    int plot_format = BUF_SIGNED;     // the format they were chosen in
    double plot_start_s = 0;     // monotonic time of the plot's start
};

extern GuiState gv;
