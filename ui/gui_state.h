// The GUI's state, declared in one place: what the panels, the menus and
// the callbacks share.  One instance, gv, made by the application shell.
#pragma once

#include "config/buffer_view.h"
#include "config/device_model.h"
#include "config/session.h"
#include "config/traffic.h"
#include "modbus/recorder.h"
#include "ui/status_text.h"

#include <string>
#include <vector>

struct GuiState {
    int panel = 0;            // handle of the main panel (start-up)
    int scan = 0;             // handle of the scan panel (start-up)
    int menu = 0;             // menu bar of the main panel (start-up)
    int lang = 0;             // 0 English, 1 Traditional Chinese
    int quit = 0;             // 1 once a way out was taken

    DeviceSession *session = nullptr;   // the one owner of the link to the converter (start-up to exit)
    int port = 0;             // the converter's port (COM n): the one picked last, 0 before
    DeviceModel model;        // what the converter holds as far as the window has seen it (the
                              // session's events); the panel's edits are measured against it
    bool lost = false;        // the session is looking for the converter's port
    bool offline = false;     // the main panel shows a file (or a new configuration), no converter
                              // connected; model.held is then the file as opened or last saved
    std::string offline_file; // ... the file it came from or was last saved to ("" for a new one)
    bool keep_panel = false;  // the next first contact (Connect...) keeps what the panel shows: the
                              // converter's values go to the model only
    bool view_hex = false;         // View: command-row addresses shown in hex
    bool view_registers = false;   // View: the register-number column shown beside them
    bool tables_from_file = false;   // the command tables on the panel are a file's, connected with
                                     // Connect...: Write all sends them without asking
    ExchangeRecord last_exchange;   // the session's last exchange, for the causes of failures
    ExchangeRecord last_failed;     // ... and the last that failed, for Show details
    Words headline;           // the last failure's status text and cause, for Show details (said in
    Words cause;              // the language of the moment; empty when there is none)

    // The traffic monitor and the data-buffer window.
    int traffic_panel = 0;       // handle of the monitor (start-up)
    int buffer_panel = 0;        // handle of the data-buffer window (start-up)
    TrafficLog traffic;          // the last 10,000 exchanges, kept from start-up whether the monitor is open or not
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
