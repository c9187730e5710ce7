// Ids of the panels, controls, menus and menu items of the program's two
// resource files beside this header: Scan.uir (the scan panel) and
// Tarvox.uir (the main panel and its menu bar).  The numbers are fixed by
// those files, where each object carries its id as the ornId property and
// its constant's name as objectName; change one only together with them.
#pragma once

// Panel and menu bar resource numbers within their files.
inline constexpr int SCAN    = 1;   // Scan.uir
inline constexpr int MAIN    = 1;   // Tarvox.uir
inline constexpr int MENUBAR = 1;   // menu bar of MAIN

// Scan panel (SCAN).
inline constexpr int SCAN_MODE     = 3;   // on/off: show the main panel maximised
inline constexpr int SCAN_COM_LIST = 4;   // list box: ports that open; value = port number
inline constexpr int SCAN_PROGRESS = 5;   // progress of the first read, 0-3
inline constexpr int SCAN_STATUS   = 6;   // colour-coded status text
inline constexpr int SCAN_RESCAN   = 7;   // button: run port discovery again
inline constexpr int SCAN_PORTS    = 8;   // text: how many ports, and why each that does not open
inline constexpr int SCAN_DETAIL   = 9;   // text: the cause of a failed first contact
inline constexpr int SCAN_TITLE    = 10;  // text: the panel's heading
inline constexpr int SCAN_HINT     = 11;  // text: what the list holds and what to do
inline constexpr int SCAN_CANCEL   = 12;  // button: stop first contact (shown while it runs)
inline constexpr int SCAN_OPEN_CONFIG = 13;   // button: a configuration file on the main panel, no converter
inline constexpr int SCAN_NEW_CONFIG  = 14;   // button: a new configuration on the main panel, no converter
inline constexpr int SCAN_OFFLINE_TEXT = 15;  // text: the caption of those two
inline constexpr int SCAN_ADD_NETWORK = 16;   // button: a serial server on the network, added to the list
inline constexpr int SCAN_REMOVE_NETWORK = 17;   // button: the network port picked in the list, taken out of it

// Traffic monitor (TRAFFIC, Traffic.uir, resource 1).
inline constexpr int TRAFFIC        = 1;
inline constexpr int TRAFFIC_TABLE  = 2;   // table of text: one row an exchange
inline constexpr int TRAFFIC_PAUSE  = 3;   // toggle: hold the table still
inline constexpr int TRAFFIC_CLEAR  = 4;   // button: forget the exchanges kept
inline constexpr int TRAFFIC_FILTER = 5;   // ring: which exchanges are shown
inline constexpr int TRAFFIC_SAVE   = 6;   // button: save the rows shown, as text or CSV
inline constexpr int TRAFFIC_COUNT  = 7;   // text: how many are kept and shown

// Data buffer window (BUFWIN, Buffer.uir, resource 1).
inline constexpr int BUFWIN         = 1;
inline constexpr int BUFWIN_GRID    = 2;   // table of text, 50 x 10: the values
inline constexpr int BUFWIN_FORMAT  = 3;   // ring: how the words are read
inline constexpr int BUFWIN_EXPORT  = 4;   // button: the values now, to a CSV file
inline constexpr int BUFWIN_RECORD  = 5;   // toggle: every read appended to a CSV file
inline constexpr int BUFWIN_PLOT    = 6;   // button: plot the selected values
inline constexpr int BUFWIN_STATUS  = 7;   // text: what the window did last

// Main panel (MAIN).
inline constexpr int MAIN_DEVICE_ID       = 2;    // numeric: device's own slave address (register 2)
inline constexpr int MAIN_WRITE_ALL       = 3;    // button: Write all
inline constexpr int MAIN_READ_BUFFER     = 4;    // toggle: poll the data buffer
inline constexpr int MAIN_PROGRESS        = 5;    // progress of Read all / Write all
inline constexpr int MAIN_READ_ALL        = 6;    // button: Read all
inline constexpr int MAIN_TX2_BAUD        = 7;    // numeric: Tx2 baud-rate code (register 6)
inline constexpr int MAIN_TX2_FORMAT      = 8;    // numeric: Tx2 format code (register 7)
inline constexpr int MAIN_TX2_COMMANDS    = 9;    // table 40 x 5: Tx2 command rows (the 5th, text: register numbers)
inline constexpr int MAIN_TX1_COMMANDS    = 10;   // table 40 x 5: Tx1 command rows
inline constexpr int MAIN_TX1_BAUD        = 11;   // numeric: Tx1 baud-rate code (register 3)
inline constexpr int MAIN_TX1_FORMAT      = 12;   // numeric: Tx1 format code (register 4)
inline constexpr int MAIN_DATA_BUFFER     = 13;   // table 500 x 1: data buffer words
inline constexpr int MAIN_STATUS          = 14;   // colour-coded status text
inline constexpr int MAIN_REG1F00_TEXT    = 15;   // text: low byte of the identification word
inline constexpr int MAIN_TX1_SLAVE       = 16;   // toggle: Tx1 is slave
inline constexpr int MAIN_TX1_MASTER      = 17;   // toggle: Tx1 is master
inline constexpr int MAIN_TX2_SLAVE       = 18;   // toggle: Tx2 is slave
inline constexpr int MAIN_TX1_SLAVE_PIC   = 19;   // picture
inline constexpr int MAIN_TX1_MASTER_PIC  = 20;   // picture
inline constexpr int MAIN_TX2_MASTER      = 21;   // toggle: Tx2 is master
inline constexpr int MAIN_TX2_SLAVE_PIC   = 23;   // picture
inline constexpr int MAIN_TX2_MASTER_PIC  = 24;   // picture
inline constexpr int MAIN_TX2_TIMEOUT     = 25;   // numeric: Tx2 reply time-out (register 12)
inline constexpr int MAIN_TX2_INTERVAL    = 26;   // numeric: Tx2 command interval (register 13)
inline constexpr int MAIN_TX1_INTERVAL    = 27;   // numeric: Tx1 command interval (register 11)
inline constexpr int MAIN_TX1_TIMEOUT     = 28;   // numeric: Tx1 reply time-out (register 10)
inline constexpr int MAIN_OPERATION_TEXT  = 29;   // caption text, set by language
inline constexpr int MAIN_TX2_MASTER_AUX1 = 30;   // caption shown while Tx2 is master
inline constexpr int MAIN_TX2_MASTER_AUX2 = 31;   // caption shown while Tx2 is master
inline constexpr int MAIN_TX1_MASTER_AUX1 = 32;   // caption shown while Tx1 is master
inline constexpr int MAIN_TX1_MASTER_AUX2 = 33;   // caption shown while Tx1 is master
inline constexpr int MAIN_WRITE_TIMER     = 35;   // one-shot timer: runs Write all
inline constexpr int MAIN_READ_TIMER      = 36;   // one-shot timer: runs Read all
inline constexpr int MAIN_BUFFER_TIMER    = 37;   // repeating timer: polls the data buffer
inline constexpr int MAIN_CHANGES         = 38;   // text: how many changes are not written
inline constexpr int MAIN_DETAIL          = 39;   // text: the cause of the last failure and what to try
inline constexpr int MAIN_RECONNECT_TIMER = 40;   // repeating timer: looks for a lost converter
inline constexpr int MAIN_CANCEL          = 41;   // button: stop the operation under way (shown while it runs; Escape)
inline constexpr int MAIN_POLL_TEXT       = 42;   // text: how polling goes (the last read, or why it stopped)
inline constexpr int MAIN_TX1_RULES       = 43;   // text under the Tx1 table: the Modbus rules its rows break
inline constexpr int MAIN_TX2_RULES       = 44;   // text under the Tx2 table: the same for Tx2

// Menu bar (MENUBAR): menus and items share one numbering.
inline constexpr int MENUBAR_VCOM          = 2;    // menu "Virtual Com"
inline constexpr int MENUBAR_VCOM_SCAN     = 3;
inline constexpr int MENUBAR_VCOM_EXIT     = 4;
inline constexpr int MENUBAR_TX1           = 5;    // menu "Tx1 Commands"
inline constexpr int MENUBAR_TX1_SAVE      = 6;
inline constexpr int MENUBAR_TX1_LOAD      = 7;
inline constexpr int MENUBAR_TX1_CLEAR     = 8;
inline constexpr int MENUBAR_TX2           = 9;    // menu "Tx2 Commands"
inline constexpr int MENUBAR_TX2_SAVE      = 10;
inline constexpr int MENUBAR_TX2_LOAD      = 11;
inline constexpr int MENUBAR_TX2_CLEAR     = 12;
inline constexpr int MENUBAR_HELP          = 13;   // menu "Help"
inline constexpr int MENUBAR_HELP_CONTENTS = 14;
inline constexpr int MENUBAR_LANG          = 15;   // menu "Language"
inline constexpr int MENUBAR_LANG_ENGLISH  = 16;   // item with check mark
inline constexpr int MENUBAR_LANG_TCHINESE = 17;   // item with check mark
inline constexpr int MENUBAR_FILE          = 18;   // menu "File"
inline constexpr int MENUBAR_FILE_OPEN     = 19;
inline constexpr int MENUBAR_FILE_SAVE     = 20;
inline constexpr int MENUBAR_FILE_COMPARE  = 21;
inline constexpr int MENUBAR_VCOM_RECONNECT = 22;
inline constexpr int MENUBAR_VCOM_DETAILS  = 23;
inline constexpr int MENUBAR_VIEW          = 24;   // menu "View"
inline constexpr int MENUBAR_VIEW_TRAFFIC  = 25;   // Ctrl+T
inline constexpr int MENUBAR_VIEW_BUFFER   = 26;
inline constexpr int MENUBAR_VCOM_CONNECT  = 27;   // pick a converter, keeping what the panel shows
inline constexpr int MENUBAR_VIEW_DARK     = 28;   // item with check mark: the dark theme, else the desktop's
inline constexpr int MENUBAR_VIEW_HEX      = 29;   // item with check mark: command-row addresses in hex
inline constexpr int MENUBAR_VIEW_REGISTERS = 30;  // item with check mark: the register-number column
inline constexpr int MENUBAR_FILE_SAVE_NOW = 31;   // Ctrl+S: to the file the panel came from (asks when none)
inline constexpr int MENUBAR_FILE_CHECK    = 32;   // the command rows against the Modbus rules, listed
