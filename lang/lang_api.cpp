/*
 * Holds every text the program shows, in English and Traditional Chinese, and puts it on the
 * panels, menus, tables and tooltips. Constant tables pair a control, menu or picture id with its
 * two texts. language_Trans walks all of them in one pass, setting labels, values, tooltips and
 * images, so it must run again after the language changes or a panel loads. Messages are rows of
 * kTexts indexed by LangText, reached through Lang_Text, the format helpers or the Words helpers,
 * which look the row up when called. The saved choice comes from "Lang_type.txt" in the data
 * folder, where only "1" selects Chinese.
 */
#include "lang/lang_api.h"
#include "platform/program_folder.h"
#include "platform/ui_help.h"

#include "config/configuration.h"
#include "ui/gui_state.h"
#include "ui/setting_controls.h"
#include "platform/ui_toolkit.h"
#include "ui/ui_ids.h"

#include <cstdio>

namespace {

// Pairs an id with its two texts. language_database and language_Trans index text by the language
// value itself, so the two language values must be 0 and 1 in the order of the texts.
struct Bilingual {
    // Matched against a control id, a menu id or a picture control id, depending on the table.
    int id;
    const char *text[2];   // English, Traditional Chinese
};

// Labels of the main panel's controls that are no setting (the settings'
// labels are in the settings table; MAIN_OPERATION_TEXT: its value).
constexpr Bilingual kLabels[] = {
    {MAIN_WRITE_ALL, {"Write all", "寫入全部"}},
    {MAIN_READ_ALL, {"Read all", "讀取全部"}},
    {MAIN_CANCEL, {"Cancel", "取消"}},
    {MAIN_DATA_BUFFER, {"Data Buffer", "內存資料"}},
    {MAIN_OPERATION_TEXT, {"Operation", "操作介面"}},
};

// Captions and headers the settings table does not name, on the main
// panel (through their control: a caption is the control's label) and the
// scan panel.
constexpr Bilingual kCaptions[] = {
    {MAIN_STATUS, {"Status", "狀態"}},
    {MAIN_PROGRESS, {"Progress", "進度"}},
    {MAIN_DEVICE_ID, {"Device ID", "裝置位址"}},
};
// language_Trans gives each toggle the same word for both its on text and its off text.
constexpr Bilingual kToggleTexts[] = {
    {MAIN_TX1_MASTER, {"Master", "主站"}}, {MAIN_TX1_SLAVE, {"Slave", "從站"}},
    {MAIN_TX2_MASTER, {"Master", "主站"}}, {MAIN_TX2_SLAVE, {"Slave", "從站"}},
};
// Set as the controls' values, not their labels.
constexpr Bilingual kTexts2[] = {
    {MAIN_TX1_MASTER_AUX1, {"Tx1 master settings", "Tx1 主站設定"}},
    {MAIN_TX2_MASTER_AUX1, {"Tx2 master settings", "Tx2 主站設定"}},
};
// The command tables' columns; the address column is headed as the
// protocol address while register numbers show beside it.
constexpr const char *kCommandHeaders[2][5] = {{"Slave", "Function", "Address", "Count/Value", "Register no."},
                                               {"從站", "功能碼", "位址", "數量/數值", "暫存器編號"}};
// Replaces the third entry of kCommandHeaders when Lang_Command_Header is asked with registers
// shown.
constexpr const char *kProtocolAddress[2] = {"Protocol address", "通訊位址"};
// Header of column 1 of the data buffer table.
constexpr const char *kBufferHeader[2] = {"Value", "數值"};
// Tooltip of the two AUX2 controls of the master settings.
constexpr const char *kMsTip[2] = {"Time-out and interval in milliseconds", "等待回覆與指令間隔，單位為毫秒"};
// Values of the scan panel's text controls, set only while the scan panel is loaded.
constexpr Bilingual kScanTexts[] = {
    {SCAN_TITLE, {"Pick the converter's port", "選擇轉換器的序列埠"}},
    {SCAN_HINT,
     {"Every serial port that can be opened now is listed, and the network ports you added. Click the port of the "
      "converter (its USB virtual COM port) to connect to it.",
      "這裡列出目前可以開啟的每個序列埠，以及您新增的網路埠。按一下轉換器的序列埠（它的 USB 虛擬 COM 埠）即可連線。"}},
    {SCAN_OFFLINE_TEXT, {"No converter at hand:", "手邊沒有轉換器："}},
};
// Labels of the scan panel's buttons, set in the same guarded block as kScanTexts.
constexpr Bilingual kScanButtons[] = {
    {SCAN_OPEN_CONFIG, {"Open configuration...", "開啟設定檔..."}},
    {SCAN_NEW_CONFIG, {"New configuration", "新增設定"}},
    {SCAN_ADD_NETWORK, {"Add network port...", "新增網路埠..."}},
    {SCAN_REMOVE_NETWORK, {"Remove", "移除"}},
};
// kScanTitle to kScanStatus are indexed by language: the scan panel's title and the labels of
// SCAN_MODE, SCAN_RESCAN and SCAN_STATUS.
constexpr const char *kScanTitle[2] = {"ORN Config - Scan", "ORN Config - 掃描"};
constexpr const char *kScanMaximise[2] = {"Maximise the main window", "主視窗最大化"};
constexpr const char *kScanRescan[2] = {"Re-scan", "重新掃描"};
constexpr const char *kScanStatus[2] = {"Status:", "狀態："};

// ATTR_ON_TEXT and ATTR_OFF_TEXT of the MAIN_READ_BUFFER toggle.
constexpr const char *kBufferOnText[2] = {"Reading", "讀取中"};
constexpr const char *kBufferOffText[2] = {"Read buffer", "讀取內存"};

// Menu bar titles, set with ATTR_MENU_NAME; the items below are set with ATTR_ITEM_NAME instead.
constexpr Bilingual kMenus[] = {
    {MENUBAR_FILE, {"File", "檔案"}},
    {MENUBAR_VIEW, {"View", "檢視"}},
    {MENUBAR_VCOM, {"Virtual Com", "虛擬接口"}},
    {MENUBAR_TX1, {"Tx1 Commands", "Tx1 指令"}},
    {MENUBAR_TX2, {"Tx2 Commands", "Tx2 指令"}},
    {MENUBAR_HELP, {"Help", "幫助"}},
    {MENUBAR_LANG, {"Language", "語言"}},
};

// Item names only. The check mark on the saved language's item is set by Scan_Form_initial, not by
// language_Trans.
constexpr Bilingual kItems[] = {
    {MENUBAR_FILE_OPEN, {"Open configuration...", "開啟設定檔..."}},
    {MENUBAR_VIEW_TRAFFIC, {"Traffic monitor", "通訊監看"}},
    {MENUBAR_VIEW_BUFFER, {"Data buffer window", "內存資料視窗"}},
    {MENUBAR_VIEW_DARK, {"Dark theme", "深色主題"}},
    {MENUBAR_VIEW_HEX, {"Addresses in hex", "位址以十六進位顯示"}},
    {MENUBAR_VIEW_REGISTERS, {"Register numbers", "暫存器編號"}},
    {MENUBAR_VCOM_RECONNECT, {"Reconnect", "重新連線"}},
    {MENUBAR_VCOM_CONNECT, {"Connect...", "連線..."}},
    {MENUBAR_VCOM_DETAILS, {"Show details", "顯示詳細資料"}},
    {MENUBAR_FILE_SAVE, {"Save configuration...", "儲存設定檔..."}},
    {MENUBAR_FILE_SAVE_NOW, {"Save", "存檔"}},
    {MENUBAR_FILE_CHECK, {"Check command rows", "檢查指令列"}},
    {MENUBAR_FILE_COMPARE, {"Compare with device", "與轉換器比較"}},
    {MENUBAR_VCOM_SCAN, {"Scan", "掃描"}},
    {MENUBAR_VCOM_EXIT, {"Exit", "離開"}},
    {MENUBAR_TX1_SAVE, {"Save", "存檔"}},
    {MENUBAR_TX1_LOAD, {"load", "讀取"}},
    {MENUBAR_TX1_CLEAR, {"clear", "清除"}},
    {MENUBAR_TX2_SAVE, {"Save", "存檔"}},
    {MENUBAR_TX2_LOAD, {"load", "讀取"}},
    {MENUBAR_TX2_CLEAR, {"clear", "清除"}},
    {MENUBAR_HELP_CONTENTS, {"contents", "說明"}},
    // Each language named in its own script, so the way back can be read.
    {MENUBAR_LANG_ENGLISH, {"English", "English"}},
    {MENUBAR_LANG_TCHINESE, {"繁體中文", "繁體中文"}},
};

// What each control is, its range, and its key, shown when the mouse rests
// on it; %s stands for the port (Tx1, Tx2) where the control has one.
struct Tip {
    // The main-panel control that gets the tip; every kTips row goes to gv.panel.
    int id;
    // Fills the %s of the text. A nullptr row is formatted with an empty string, so its text must
    // hold no specifier that needs a value.
    const char *port;
    // Formats that may hold at most one %s and no other specifier, because language_Trans passes
    // exactly one string argument.
    const char *text[2];
};
// Shared by Tx1 and Tx2: the single %s becomes the port name of the Tip row.
constexpr const char *kMasterTip[2] = {"%s sends its command table as Modbus master",
                                       "%s 作為 Modbus 主站，依指令表發送指令"};
constexpr const char *kSlaveTip[2] = {"%s answers a Modbus master as slave", "%s 作為 Modbus 從站，回應主站"};
constexpr const char *kBaudTip[2] = {"%s baud rate, 1200 - 115200 bit/s", "%s 鮑率，1200 - 115200 位元/秒"};
constexpr const char *kFormatTip[2] = {"%s character format: 8 data bits, parity (N none, E even, O odd), stop bits",
                                       "%s 字元格式：8 個資料位元、同位檢查（N 無、E 偶、O 奇）、停止位元"};
constexpr const char *kTimeoutTip[2] = {"How long %s waits for a slave's reply, 0 - 65535 ms",
                                        "%s 等待從站回應的時間，0 - 65535 毫秒"};
constexpr const char *kIntervalTip[2] = {"Pause between two commands of %s, 0 - 65535 ms",
                                         "%s 兩個指令之間的間隔，0 - 65535 毫秒"};
// Adjacent literals, joined into one format by the compiler; the 40 rows and ranges are text only,
// with no check here.
constexpr const char *kTableTip[2] = {
    "%s command table: 40 rows of slave (0 - 255), function, address and count or value (0 - 65535). "
    "Right-click to copy or paste rows.",
    "%s 指令表：40 列，每列為從站（0 - 255）、功能碼、位址與數量或數值（0 - 65535）。按右鍵可複製或貼上列。"};
// Expands a template pair into a Tip row. For example, TIP(MAIN_TX1_BAUD, "Tx1", kBaudTip) becomes
// {MAIN_TX1_BAUD, "Tx1", {kBaudTip[0], kBaudTip[1]}}. The macro is undefined again right after
// kTips.
#define TIP(id, port, tip) {id, port, {tip[0], tip[1]}}
// The first six rows are written out without a port; the rest are built from the shared templates,
// one row per port.
constexpr Tip kTips[] = {
    {MAIN_READ_ALL, nullptr, {"Read the whole configuration from the converter (Ctrl+R)", "從轉換器讀取全部設定（Ctrl+R）"}},
    {MAIN_WRITE_ALL, nullptr, {"Write the panel's configuration to the converter (Ctrl+W)", "將面板上的設定寫入轉換器（Ctrl+W）"}},
    {MAIN_READ_BUFFER, nullptr,
     {"Read the 500-word data buffer twice a second, on or off (Ctrl+B)", "每秒讀取兩次 500 字的內存資料，開或關（Ctrl+B）"}},
    {MAIN_DEVICE_ID, nullptr,
     {"The converter's own slave address on its field ports, 0 - 65535. Type it and press Enter; "
      "the program asks before it writes.",
      "轉換器在現場埠上的從站位址，0 - 65535。輸入後按 Enter；寫入前程式會先詢問。"}},
    {MAIN_REG1F00_TEXT, nullptr, {"The converter's identification (low byte of its identity word)", "轉換器的識別碼（識別字的低位元組）"}},
    {MAIN_DATA_BUFFER, nullptr,
     {"The converter's data buffer: 500 words, signed. Right-click to copy values; "
      "View > Data buffer window shows other formats and a plot.",
      "轉換器的內存資料：500 個字，有號數。按右鍵可複製數值；「檢視 > 內存資料視窗」提供其他格式與曲線圖。"}},
    TIP(MAIN_TX1_MASTER, "Tx1", kMasterTip), TIP(MAIN_TX2_MASTER, "Tx2", kMasterTip),
    TIP(MAIN_TX1_SLAVE, "Tx1", kSlaveTip),   TIP(MAIN_TX2_SLAVE, "Tx2", kSlaveTip),
    TIP(MAIN_TX1_BAUD, "Tx1", kBaudTip),     TIP(MAIN_TX2_BAUD, "Tx2", kBaudTip),
    TIP(MAIN_TX1_FORMAT, "Tx1", kFormatTip), TIP(MAIN_TX2_FORMAT, "Tx2", kFormatTip),
    TIP(MAIN_TX1_TIMEOUT, "Tx1", kTimeoutTip), TIP(MAIN_TX2_TIMEOUT, "Tx2", kTimeoutTip),
    TIP(MAIN_TX1_INTERVAL, "Tx1", kIntervalTip), TIP(MAIN_TX2_INTERVAL, "Tx2", kIntervalTip),
    TIP(MAIN_TX1_COMMANDS, "Tx1", kTableTip), TIP(MAIN_TX2_COMMANDS, "Tx2", kTableTip),
};
#undef TIP

// The same for the scan panel and the two view windows: {panel, control}.
struct WindowTip {
    // Address of the panel's handle in gv, read only when the tips are applied. A handle loaded
    // after this table was built is therefore seen on the next call; a handle of 0 or less skips
    // the row.
    int *panel;
    // A control of that panel, not of the main panel.
    int id;
    // Plain texts, not formats: they are set as they stand.
    const char *text[2];
};
// Rows for the scan, traffic and data buffer panels; each row is applied on its own, so one panel
// that is not loaded does not stop the others.
const WindowTip kWindowTips[] = {
    {&gv.scan, SCAN_COM_LIST,
     {"The serial ports that open now; a converter's names \"Modbus\". Click it, or choose it with the arrow keys "
      "and press Enter (F1: help)",
      "目前可以開啟的序列埠；轉換器的名稱含有「Modbus」。按一下，或用方向鍵選取後按 Enter（F1：說明）"}},
    {&gv.scan, SCAN_MODE, {"Open the main window maximised once the port is picked", "選好序列埠後，以最大化開啟主視窗"}},
    {&gv.scan, SCAN_RESCAN,
     {"Look for serial ports again, after plugging the converter in", "插上轉換器後，重新尋找序列埠"}},
    {&gv.scan, SCAN_OPEN_CONFIG,
     {"Open a configuration file on the main panel without a converter: edit it, save it, connect later",
      "不連線轉換器，在主面板開啟設定檔：可編輯、存檔，稍後再連線"}},
    {&gv.scan, SCAN_NEW_CONFIG,
     {"Start a new configuration on the main panel without a converter", "不連線轉換器，在主面板建立新設定"}},
    {&gv.scan, SCAN_ADD_NETWORK,
     {"A converter on another machine, through a serial server there (ser2net, raw TCP or RFC 2217)",
      "透過另一台機器上的序列伺服器（ser2net，原始 TCP 或 RFC 2217）連線該機器上的轉換器"}},
    {&gv.scan, SCAN_REMOVE_NETWORK,
     {"Take the network port picked in the list out of it", "把清單中選取的網路埠移除"}},
    {&gv.traffic_panel, TRAFFIC_TABLE,
     {"Every exchange with the converter: time, direction, bytes and their meaning; failures in red",
      "與轉換器的每次交換：時間、方向、位元組與其意義；失敗以紅色顯示"}},
    {&gv.traffic_panel, TRAFFIC_PAUSE, {"Hold the list still; exchanges are still kept", "暫停列表捲動；交換仍會保留"}},
    {&gv.traffic_panel, TRAFFIC_CLEAR, {"Forget the exchanges kept so far", "清除目前保留的交換"}},
    {&gv.traffic_panel, TRAFFIC_FILTER, {"Which exchanges the list shows", "列表要顯示哪些交換"}},
    {&gv.traffic_panel, TRAFFIC_SAVE, {"Save the exchanges shown as text or CSV", "將顯示的交換存成文字檔或 CSV"}},
    {&gv.buffer_panel, BUFWIN_GRID,
     {"The 500 words of the data buffer; values that changed are marked. Select up to 8 to plot them",
      "內存資料的 500 個字；變動的數值會標示出來。選取最多 8 個即可繪製曲線"}},
    {&gv.buffer_panel, BUFWIN_FORMAT, {"How the words are read: signed, unsigned, hex, binary or 32-bit values",
                                       "字的解讀方式：有號、無號、十六進位、二進位或 32 位元數值"}},
    {&gv.buffer_panel, BUFWIN_EXPORT, {"Save the values now to a CSV file", "將目前的數值存成 CSV 檔"}},
    {&gv.buffer_panel, BUFWIN_RECORD,
     {"Append every read of the buffer to a CSV file, on or off", "將每次讀取的內存資料附加到 CSV 檔，開或關"}},
    {&gv.buffer_panel, BUFWIN_PLOT, {"Plot the selected values over time", "繪製所選數值隨時間的曲線"}},
};

// One image file per picture control and language, passed to DisplayImageFile as the bare name
// with no folder, for example "Tx1_M_C.png" for Chinese.
constexpr Bilingual kPictures[] = {
    {MAIN_TX1_MASTER_PIC, {"Tx1_M.png", "Tx1_M_C.png"}},
    {MAIN_TX1_SLAVE_PIC, {"Tx1_S.png", "Tx1_S_C.png"}},
    {MAIN_TX2_MASTER_PIC, {"Tx2_M.png", "Tx2_M_C.png"}},
    {MAIN_TX2_SLAVE_PIC, {"Tx2_S.png", "Tx2_S_C.png"}},
};

// Message rows indexed by a LangText value, so their order must follow that enumeration, and there
// are TEXT_COUNT rows. Both columns of a row must keep the same format specifiers in the same
// order, since callers format the chosen column with the same arguments.
constexpr const char *kTexts[TEXT_COUNT][2] = {
    {"Slave address", "從站位址"},
    {"Change the converter's slave address from %d to %d?\n\n"
     "The converter answers on its field ports (Tx1, Tx2) at the new address at once; "
     "a master on the field bus that still asks address %d no longer reaches it.",
     "要把轉換器的從站位址從 %d 改成 %d 嗎？\n\n"
     "轉換器的現場埠（Tx1、Tx2）會立即改用新位址回應；"
     "現場匯流排上仍以位址 %d 詢問的主站將無法再與它通訊。"},
    {"The converter reports mode %d; choose Master or Slave for each port before Write all",
     "轉換器回報模式 %d；請先為每個埠選擇主站或從站，再寫入全部"},
    {"%1 is outside the allowed range %2 - %3 and is not taken",
     "%1 超出允許範圍 %2 - %3，不被接受"},
    {"1 change not written", "1 項變更尚未寫入"},
    {"%d changes not written", "%d 項變更尚未寫入"},
    {"Changes not written", "尚未寫入的變更"},
    {"The panel holds changes that are not written to the converter: %d.\n\n"
     "Write them to the converter now, discard them, or cancel?",
     "面板上有尚未寫入轉換器的變更：%d 項。\n\n要現在寫入轉換器、捨棄變更，還是取消？"},
    {"Write them", "寫入"},
    {"Discard", "捨棄"},
    {"Cancel", "取消"},
    {"Open configuration", "開啟設定檔"},
    {"Save configuration", "儲存設定檔"},
    {"Configuration saved to %s", "設定已存入 %s"},
    {"The configuration was not saved: %s", "設定未存檔：%s"},
    {"Choose Master or Slave for each port before saving the configuration",
     "請先為每個埠選擇主站或從站，再儲存設定"},
    {"Opened %s: nothing is written to the converter before Write all",
     "已開啟 %s：按「寫入全部」之前不會寫入轉換器"},
    {"The configuration was not opened, and the panel is as it was:\n\n%s",
     "設定檔未開啟，面板維持原狀：\n\n%s"},
    {"Remarks on the configuration file", "設定檔的附註"},
    {"Compare with device", "與轉換器比較"},
    {"The panel and the converter hold the same configuration.", "面板與轉換器的設定相同。"},
    {"%s: converter %s, panel %s", "%s：轉換器 %s，面板 %s"},
    {"%s: the panel makes this port master; the converter, where it is slave, was not asked for its table",
     "%s：面板將此埠設為主站；轉換器上此埠為從站，未讀取其指令表"},
    {"Close", "關閉"},
    {"Copy", "複製"},
    {"Connected again to %s. Read all reads the converter again; Write all writes your values.",
     "已重新連上 %s。按「讀取全部」重新讀取轉換器；按「寫入全部」寫入面板上的數值。"},
    {"The converter on %s is still away. Plug it in; the program connects again by itself.",
     "%s 上的轉換器仍未連上。請插上；程式會自動重新連線。"},
    {"Choose Master or Slave for Tx1 and for Tx2 (the buttons above each port's picture), then Write all again.",
     "請為 Tx1 與 Tx2 各選擇主站或從站（各埠圖片上方的按鈕），再按「寫入全部」。"},
    {"Details", "詳細資料"},
    {"Last failed exchange:", "最後一次失敗的交換："},
    {"Diagnostic files (in %s):", "診斷檔（位於 %s）："},
    {"Nothing has failed so far.", "目前沒有失敗。"},
    {"Serial ports found: %d; they open: %d.", "找到序列埠：%d 個；可開啟：%d 個。"},
    {"No serial ports found: plug the converter in and press Re-scan.",
     "找不到序列埠：請插上轉換器，再按「重新掃描」。"},
    {"ORN Config - Traffic", "ORN Config - 通訊監看"},
    {"Pause", "暫停"},
    {"Clear", "清除"},
    {"Save...", "存檔..."},
    {"%d exchanges kept, %d shown", "保留 %d 筆交換，顯示 %d 筆"},
    {"Saved to %s", "已存入 %s"},
    {"ORN Config - Data buffer", "ORN Config - 內存資料"},
    {"Plot selected", "繪製所選"},
    {"Export CSV...", "匯出 CSV..."},
    {"Record CSV...", "記錄 CSV..."},
    {"The values now are in %s", "目前的數值已存入 %s"},
    {"Recording every read to %s", "每次讀取都記錄到 %s"},
    {"%s could not be written", "無法寫入 %s"},
    {"Select up to 8 values in the grid first", "請先在表格中選取最多 8 個數值"},
    {"ORN Config - Plot", "ORN Config - 曲線圖"},
    {"Save image...", "儲存圖片..."},
    {"seconds", "秒"},
    {"No read of the data buffer yet: switch on Read buffer", "尚未讀取內存資料：請按「讀取內存」"},
    {"Clear all 40 rows of the %s command table? Save them first if you need them.",
     "要清除 %s 指令表的全部 40 列嗎？若還需要，請先存檔。"},
    {"The %s command table is cleared (40 empty rows); nothing is written before Write all.",
     "已清除 %s 指令表（40 列空白）；按「寫入全部」之前不會寫入轉換器。"},
    {"Copy rows", "複製列"},
    {"Paste rows", "貼上列"},
    {"Help: command table", "說明：指令表"},
    {"Copy values", "複製數值"},
    {"Help", "說明"},
    {"%s command table: rows copied: %d", "%s 指令表：已複製的列數：%d"},
    {"%s command table: rows %d - %d pasted; nothing is written before Write all.",
     "%s 指令表：已貼上第 %d - %d 列；按「寫入全部」之前不會寫入轉換器。"},
    {"Nothing pasted: line %d: '%s' is not %s", "未貼上：第 %d 行：「%s」不是%s"},
    {"four fields (slave, function, address, count)", "四個欄位（從站、功能、位址、數量）"},
    {"a slave address (0 - 255)", "從站位址（0 - 255）"},
    {"a function (N, 03, 04, 05, 06, 10)", "功能碼（N、03、04、05、06、10）"},
    {"an address (0 - 65535)", "位址（0 - 65535）"},
    {"a count or value (0 - 65535)", "數量或數值（0 - 65535）"},
    {"Nothing pasted: the clipboard holds %d rows, and from row %d only %d fit",
     "未貼上：剪貼簿有 %d 列，從第 %d 列起只放得下 %d 列"},
    {"Nothing pasted: the clipboard holds no command rows", "未貼上：剪貼簿中沒有指令列"},
    {"Values copied: %d", "已複製的數值個數：%d"},
    {"line %d: ", "第 %d 行："},
    {"it cannot be read", "無法讀取此檔案"},
    {"the table ends after %d of its 240 values (40 rows of 6)", "指令表只有 %d 個數值就結束了（應有 240 個：40 列，每列 6 個）"},
    {"'%s' is more than a byte", "「%s」超過一個位元組"},
    {"'%s' is not a hex byte", "「%s」不是十六進位的位元組"},
    {"Command tables (*.txt);;All files (*)", "通訊指令表 (*.txt);;所有檔案 (*)"},
    {"Last read %s", "上次讀取 %s"},
    {"Polling stopped: %s", "輪詢已停止：%s"},
    {"Polling waits for the converter", "輪詢暫停，等待轉換器"},
    {"%s (not read from this converter)", "%s（未從此轉換器讀取）"},
    {"Command table not read", "指令表未讀取"},
    {"The %s command table was not read from this converter: the rows on the panel may not be what it should "
     "keep.\n\nSend them anyway? No leaves the table out and writes the rest.",
     "%s 指令表不是從此轉換器讀取的：面板上的列未必是轉換器應保存的內容。\n\n仍要送出嗎？選「否」則略過此表，只寫入其餘設定。"},
    {"Operation under way", "作業進行中"},
    {"An operation with the converter is under way. Stop it and close?\n\nWhat was already written stays in the "
     "converter.",
     "與轉換器的作業正在進行。要停止作業並關閉嗎？\n\n已寫入的內容會留在轉換器中。"},
    {"The %s command table was read from the converter.", "已從轉換器讀取 %s 指令表。"},
    {"Stop the operation under way between two exchanges (Escape)", "在兩次交換之間停止進行中的作業（Esc）"},
    {"How polling of the data buffer goes: the time of the last read, or why it stopped",
     "內存資料輪詢的狀況：上次讀取的時間，或停止的原因"},
    {"%s was not saved (%s); a file of that name is as it was", "%s 未存檔（%s）；原有的同名檔案維持原狀"},
    {"Row %d: %s", "第 %d 列：%s"},
    {"%s row %d: %s", "%s 第 %d 列：%s"},
    {"%s (and %d more: rest the mouse on a tinted cell)", "%s（另有 %d 項：將滑鼠停在著色的儲存格上）"},
    {"Rows that break Modbus rules", "違反 Modbus 規則的指令列"},
    {"The converter would send these command rows on its field bus, and every slave would refuse them:\n\n%s\n"
     "Write them anyway? No writes nothing.",
     "轉換器會在現場匯流排上送出下列指令列，而每個從站都會拒絕：\n\n%s\n仍要寫入嗎？選「否」則不寫入任何內容。"},
    {"Nothing was written: command rows break Modbus rules (the cells tinted red say which). Mend them, or Write "
     "all again and answer Yes.",
     "未寫入任何內容：有指令列違反 Modbus 規則（紅色儲存格標示出來）。請修正，或再按一次全部寫入並回答「是」。"},
    {"The converter answered every write; reading them back was stopped, so what it keeps is not proven. Read all "
     "shows what it holds.",
     "轉換器回應了每一筆寫入；讀回已停止，因此未確認它保存的內容。「讀取全部」可顯示它目前保存的值。"},
    {"The converter answered every write, but reading them back failed: %s",
     "轉換器回應了每一筆寫入，但讀回失敗：%s"},
    {"new configuration", "新設定"},
    {"%s (offline)", "%s（離線）"},
    {"Offline", "離線"},
    {"No converter is connected: what the panel shows is kept in a file with File > Save configuration. Virtual "
     "Com > Connect... reads a converter and marks what differs; Write all then writes the panel's values.",
     "尚未連線轉換器：面板上的設定可用「檔案 > 儲存設定檔」存入檔案。「虛擬接口 > 連線...」會讀取轉換器並標示不同之處；"
     "之後按「寫入全部」即寫入面板上的值。"},
    {"Pick the converter to connect to. The main panel keeps what it shows: what differs from the converter is "
     "marked, and Write all writes it. Close this window to go back to the panel.",
     "選擇要連線的轉換器。主面板會保留目前的內容：與轉換器不同之處會標示出來，按「寫入全部」即寫入。關閉此視窗可回到面板。"},
    {"Connected on %s. The panel kept its values: what differs from the converter is marked; Write all writes it.",
     "已在 %s 連線。面板保留了原有的值：與轉換器不同之處已標示；按「寫入全部」即寫入。"},
    {"1 change not saved", "1 項變更尚未存檔"},
    {"%d changes not saved", "%d 項變更尚未存檔"},
    {"Changes not saved", "變更尚未存檔"},
    {"The panel holds changes that are not saved to a file: %d.\n\nSave them, discard them, or cancel?",
     "面板上有尚未存檔的變更：%d 項。\n\n要存檔、捨棄，還是取消？"},
    {"Save them", "存檔"},
    {"Command rows against the Modbus rules", "指令列的 Modbus 規則檢查"},
    {"No command row of a master port breaks a Modbus rule, and none has a note.",
     "主站之埠的指令列都沒有違反 Modbus 規則，也沒有附註。"},
    {"%d broken, %d notes.", "違反規則 %d 項，附註 %d 項。"},
    {"Add network port", "新增網路埠"},
    {"A converter plugged into another machine is reached through a serial server there (ser2net): its host, the "
     "TCP port of its accepter line, and how it passes the bytes.",
     "插在另一台機器上的轉換器，可透過那台機器上的序列伺服器（ser2net）連線：請填入主機、其 accepter 設定的 TCP 埠，以及它傳送位元組的方式。"},
    {"Host:", "主機："},
    {"TCP port:", "TCP 埠："},
    {"Server speaks:", "伺服器協定："},
    {"Raw bytes (ser2net tcp)", "原始位元組（ser2net tcp）"},
    {"RFC 2217 (ser2net telnet(rfc2217))", "RFC 2217（ser2net telnet(rfc2217)）"},
    {"Add", "新增"},
    {"\"%s\" is no host name or IP address. Type the name or address of the machine the converter is plugged into, "
     "e.g. cabinet-pi or 192.168.1.20.",
     "「%s」不是主機名稱或 IP 位址。請輸入轉換器所插的那台機器的名稱或位址，例如 cabinet-pi 或 192.168.1.20。"},
    {"\"%s\" is no TCP port. Type the number of the serial server's accepter line, from 1 to 65535 (e.g. 3001).",
     "「%s」不是 TCP 埠。請輸入序列伺服器 accepter 設定中的埠號，範圍 1 至 65535（例如 3001）。"},
    {"No more network ports can be added while the program runs. Remove some, or start the program again.",
     "程式執行期間無法再新增網路埠。請移除一些，或重新啟動程式。"},
    {"%s - serial server on the network", "%s - 網路上的序列伺服器"},
    {"%s was taken out of the list.", "已從清單移除 %s。"},
};

}  // namespace

// Fills the two %s of TEXT_NOT_SAVED, the file first and then the reason. The result is cut to
// 1023 characters.
std::string Lang_Not_Saved(const std::string &file, const std::string &why, int lang)
{
    char out[1024];
    std::snprintf(out, sizeof out, Lang_Text(TEXT_NOT_SAVED, lang), file.c_str(), why.c_str());
    return out;
}

// The returned callable looks the row up each time it is called, so it yields the language it is
// given then, not the one current when it was made.
Words Lang_Words(LangText text)
{
    return [text](int lang) -> std::string { return Lang_Text(text, lang); };
}

// The lambda keeps the two pointers, not copies of the strings, so both strings must outlive every
// Words made here.
Words Words_Both(const char *english, const char *chinese)
{
    return [english, chinese](int lang) -> std::string {
        // A null chinese falls back to english, and any lang other than LANG_TCHINESE also gets
        // english.
        return lang == LANG_TCHINESE && chinese ? chinese : english;
    };
}

// Fills the single %s of the row with value; a row with any other specifier does not suit this
// helper. Output past 1023 characters is cut.
std::string Lang_Format(LangText text, int lang, const std::string &value)
{
    char out[1024];
    std::snprintf(out, sizeof out, Lang_Text(text, lang), value.c_str());
    return out;
}

// Columns count from 1. Column 1 gives "Slave"; column 3 with registers_shown gives "Protocol
// address" ("通訊位址" in Chinese) and without it gives "Address"; column 0 or 6 gives "".
const char *Lang_Command_Header(int column, bool registers_shown, int lang)
{
    // Any lang other than LANG_TCHINESE reads the English row.
    const int l = lang == LANG_TCHINESE ? 1 : 0;
    if (column < 1 || column > 5)
        return "";
    return column == 3 && registers_shown ? kProtocolAddress[l] : kCommandHeaders[l][column - 1];
}

// Ids outside 0 to TEXT_COUNT - 1 give "" instead of reading past kTexts.
const char *Lang_Text(LangText text, int lang)
{
    if (text < 0 || text >= TEXT_COUNT)
        return "";
    // Any language value other than LANG_TCHINESE selects the English column.
    return kTexts[text][lang == LANG_TCHINESE ? 1 : 0];
}

// Worked cases: "1\r\n" of length 3 trims to "1" and gives Chinese. "0", "", "11", " 1" and "2"
// all give English, because only trailing line ends and spaces are dropped.
int Lang_Setting_Of(const char *text, size_t length)
{
    // Only the program's own "0" or "1" count; a line end may follow.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    // After trimming, exactly one character, and it must be '1'.
    return length == 1 && text[0] == '1' ? LANG_TCHINESE : LANG_ENGLISH;
}

// A missing file means English. At most 8 bytes are read, which is enough for the digit and its
// line end; a longer file is judged on those 8 bytes alone.
int Lang_Read_Setting()
{
    FILE *f = std::fopen(Data_File("Lang_type.txt").c_str(), "r");
    if (!f)
        return LANG_ENGLISH;
    char text[8];
    // The buffer is not terminated; the byte count n carries its length, and n of 0 for an empty
    // file gives English.
    size_t n = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    return Lang_Setting_Of(text, n);
}

// Writes into text the control's label for lang: the kLabels entry if there is one, otherwise the
// settings table's words. For an unknown control, a setting with no words in lang, an invalid
// language, a null buffer or size 0, text is left as it was, so callers should fill it first.
void language_database(int control, int lang, char *text, size_t size)
{
    if ((lang != LANG_ENGLISH && lang != LANG_TCHINESE) || !text || size == 0)
        return;
    for (const Bilingual &l : kLabels)
        if (l.id == control) {
            // Copied through "%s" so that a label is never read as a format, and cut to fit size.
            std::snprintf(text, size, "%s", l.text[lang]);
            return;
        }
    // Reached only when kLabels has no row for the control.
    if (const Setting *s = Setting_Of_Control(control); s && s->words[lang])
        std::snprintf(text, size, "%s", s->words[lang]);
}

// Puts lang on every text at once; any value but LANG_TCHINESE is treated as English. It can be
// called again at any time. It always touches the main panel, but the other panels only while
// their handles are above 0.
void language_Trans(int lang)
{
    if (lang != LANG_TCHINESE)
        lang = LANG_ENGLISH;
    // Holds MAIN_OPERATION_TEXT's value, cut to 63 characters by language_database.
    char text[64];
    // MAIN_OPERATION_TEXT is skipped here because its text is the control's value, set below, not
    // its label.
    for (const Bilingual &l : kLabels)
        if (l.id != MAIN_OPERATION_TEXT)
            SetCtrlAttribute(gv.panel, l.id, ATTR_LABEL_TEXT, l.text[lang]);
    // A setting without a control (Setting_Control gives 0) or without words in lang keeps its
    // current label.
    for (int i = 0; i < kSettingCount; ++i)
        if (int control = Setting_Control(kSettings[i]); control && kSettings[i].words[lang])
            SetCtrlAttribute(gv.panel, control, ATTR_LABEL_TEXT, kSettings[i].words[lang]);
    // kLabels has a MAIN_OPERATION_TEXT row and lang is already valid here, so text is always
    // written before SetCtrlVal reads it.
    language_database(MAIN_OPERATION_TEXT, lang, text, sizeof text);
    SetCtrlVal(gv.panel, MAIN_OPERATION_TEXT, text);
    SetCtrlAttribute(gv.panel, MAIN_READ_BUFFER, ATTR_ON_TEXT, kBufferOnText[lang]);
    SetCtrlAttribute(gv.panel, MAIN_READ_BUFFER, ATTR_OFF_TEXT, kBufferOffText[lang]);
    // Menu titles first, then items, each through its own attribute.
    for (const Bilingual &m : kMenus)
        SetMenuBarAttribute(gv.menu, m.id, ATTR_MENU_NAME, m.text[lang]);
    for (const Bilingual &i : kItems)
        SetMenuBarAttribute(gv.menu, i.id, ATTR_ITEM_NAME, i.text[lang]);
    // Reloads each picture from the file of the language on every call.
    for (const Bilingual &p : kPictures)
        DisplayImageFile(gv.panel, p.id, p.text[lang]);
    // A panel that is not loaded yet gets no tips now; it gets them on the first call after it
    // loads.
    for (const WindowTip &t : kWindowTips)
        if (*t.panel > 0)
            SetCtrlAttribute(*t.panel, t.id, ATTR_TOOLTIP_TEXT, t.text[lang]);
    // Each row is formatted with its port. For example, kBaudTip with "Tx1" gives "Tx1 baud rate,
    // 1200 - 115200 bit/s". Tips longer than 399 bytes are cut.
    for (const Tip &t : kTips) {
        char tip[400];
        std::snprintf(tip, sizeof tip, t.text[lang], t.port ? t.port : "");
        SetCtrlAttribute(gv.panel, t.id, ATTR_TOOLTIP_TEXT, tip);
    }
    // Hands the toolkit the message it shows when it refuses an entry.
    Ui_Set_Refused_Entry_Text(Lang_Text(TEXT_REFUSED_ENTRY, lang));
    // Any language but Chinese passes an empty locale name.
    Ui_Set_Toolkit_Language(lang == LANG_TCHINESE ? "zh_TW" : "");
    // Static storage, so these strings outlive the call whatever Ui_Set_Help_Texts keeps. In the
    // not-found page, %1, %2 and %3 are the topic, the help book and where the book was looked
    // for, and both rows keep all three.
    static const HelpWindowTexts kHelpWindow[2] = {
        {"ORN Config - Help", "Back", "Forward",
         "<h2>Help topic not found</h2><p>The topic <b>%1</b> of the help book <b>%2</b> is not installed "
         "(looked for %3).</p>"},
        {"ORN Config - 說明", "上一頁", "下一頁",
         "<h2>找不到說明主題</h2><p>說明書 <b>%2</b> 的主題 <b>%1</b> 沒有安裝（找過 %3）。</p>"},
    };
    // Indexed by the normalised lang, so only rows 0 and 1 are ever read.
    Ui_Set_Help_Texts(kHelpWindow[lang]);
    // Captions are the labels of their controls, the same attribute that kLabels uses.
    for (const Bilingual &c : kCaptions)
        SetCtrlAttribute(gv.panel, c.id, ATTR_LABEL_TEXT, c.text[lang]);
    // The same word for on and off, so the toggle's text does not change with its state.
    for (const Bilingual &t : kToggleTexts) {
        SetCtrlAttribute(gv.panel, t.id, ATTR_ON_TEXT, t.text[lang]);
        SetCtrlAttribute(gv.panel, t.id, ATTR_OFF_TEXT, t.text[lang]);
    }
    // Written as values of their text controls, unlike the labels above.
    for (const Bilingual &t : kTexts2)
        SetCtrlVal(gv.panel, t.id, t.text[lang]);
    // Both AUX2 controls share one tooltip.
    for (int aux : {MAIN_TX1_MASTER_AUX2, MAIN_TX2_MASTER_AUX2})
        SetCtrlAttribute(gv.panel, aux, ATTR_TOOLTIP_TEXT, kMsTip[lang]);
    // MAIN_CANCEL's tooltip comes from the message rows, not from a local table.
    SetCtrlAttribute(gv.panel, MAIN_CANCEL, ATTR_TOOLTIP_TEXT, Lang_Text(TEXT_CANCEL_TIP, lang));
    SetCtrlAttribute(gv.panel, MAIN_POLL_TEXT, ATTR_TOOLTIP_TEXT, Lang_Text(TEXT_POLL_TIP, lang));
    // Column 3 gets the plain "Address" header here, whatever the register view.
    for (int table : {MAIN_TX1_COMMANDS, MAIN_TX2_COMMANDS})
        for (int column = 1; column <= 5; ++column)
            SetTableColumnLabel(gv.panel, table, column, Lang_Command_Header(column, false, lang));
    // Only column 1 of the data buffer table is relabelled.
    SetTableColumnLabel(gv.panel, MAIN_DATA_BUFFER, 1, kBufferHeader[lang]);
    // The scan panel's texts are set only once it is loaded; Scan_Form_initial fills it and then
    // calls this.
    if (gv.scan > 0) {
        for (const Bilingual &t : kScanTexts)
            SetCtrlVal(gv.scan, t.id, t.text[lang]);
        SetPanelAttribute(gv.scan, ATTR_TITLE, kScanTitle[lang]);
        SetCtrlAttribute(gv.scan, SCAN_MODE, ATTR_LABEL_TEXT, kScanMaximise[lang]);
        SetCtrlAttribute(gv.scan, SCAN_RESCAN, ATTR_LABEL_TEXT, kScanRescan[lang]);
        for (const Bilingual &b : kScanButtons)
            SetCtrlAttribute(gv.scan, b.id, ATTR_LABEL_TEXT, b.text[lang]);
        SetCtrlAttribute(gv.scan, SCAN_STATUS, ATTR_LABEL_TEXT, kScanStatus[lang]);
        // SCAN_CANCEL reuses the message rows for the Cancel label and its tooltip.
        SetCtrlAttribute(gv.scan, SCAN_CANCEL, ATTR_LABEL_TEXT, Lang_Text(TEXT_CANCEL, lang));
        SetCtrlAttribute(gv.scan, SCAN_CANCEL, ATTR_TOOLTIP_TEXT, Lang_Text(TEXT_CANCEL_TIP, lang));
    }
    // The function column shows each command's name; the cells keep its code.
    static const char *const functions[2][6] = {
        {"N (no command)", "03 Read holding registers", "04 Read input registers", "05 Write single coil",
         "06 Write single register", "10 Write multiple registers"},
        {"N（無指令）", "03 讀取保持暫存器", "04 讀取輸入暫存器", "05 寫入單一線圈", "06 寫入單一暫存器", "10 寫入多個暫存器"},
    };
    // The six labels go to each function ring in the order N, 03, 04, 05, 06, 10.
    for (int table : {MAIN_TX1_COMMANDS, MAIN_TX2_COMMANDS})
        SetTableRingLabels(gv.panel, table, functions[lang], 6);
}
