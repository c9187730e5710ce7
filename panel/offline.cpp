#include "panel/offline.h"

#include "config/config_file.h"
#include "discovery/scan_virtual_com_fun.h"
#include "lang/lang_api.h"
#include "panel/config_view.h"
#include "panel/edits.h"
#include "panel/failures.h"
#include "panel/panel_words.h"
#include "panel/orn_panel_fun.h"
#include "panel/session_view.h"
#include "platform/program_folder.h"
#include "platform/ui_toolkit.h"
#include "ui/dialog_folder.h"
#include "ui/gui_state.h"
#include "ui/remembered.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>

namespace {

constexpr size_t kPathMax = 4096;

const char *text(LangText t) { return Lang_Text(t, gv.lang); }


std::string file_name_of(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "ORN Config - site4.json (offline)" while offline.
void show_title()
{
    static std::string form_title;   // the panel's own, as its form gives it
    if (form_title.empty()) {
        char t[256] = "";
        GetPanelAttribute(gv.panel, ATTR_TITLE, t, sizeof t);
        form_title = t;
    }
    if (!gv.offline) {
        SetPanelAttribute(gv.panel, ATTR_TITLE, form_title.c_str());
        return;
    }
    std::string name = gv.offline_file.empty() ? text(TEXT_NEW_CONFIG_NAME) : file_name_of(gv.offline_file);
    SetPanelAttribute(gv.panel, ATTR_TITLE, (form_title + " - " + Lang_Format(TEXT_OFFLINE_TITLE, gv.lang, name)).c_str());
}

// What the file holds is what the panel's changes are measured against.
void note_saved(const Configuration &c)
{
    gv.model = DeviceModel{};
    gv.model.held = c;
    gv.model.known = true;
    gv.model.table_read = {true, true, true};
}

// What a converter left on the panel that a file does not set.
void clear_converter_fields()
{
    SetCtrlVal(gv.panel, MAIN_REG1F00_TEXT, "");
    for (int i = 1; i <= CONFIG_BUFFER_WORDS; ++i)
        SetTableCellVal(gv.panel, MAIN_DATA_BUFFER, MakePoint(1, i), 0);
    SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 0);
    SetCtrlVal(gv.panel, MAIN_READ_BUFFER, 0);
    SetCtrlVal(gv.panel, MAIN_POLL_TEXT, "");
}

}  // namespace

Configuration Offline_New_Configuration()
{
    Configuration c;
    c.mode = -1;   // Master or Slave: the user's choice
    for (PortConfig *p : {&c.tx1, &c.tx2}) {
        p->baud = 3;      // 9600
        p->format = 0;    // 8N1
        p->timeout = 1000;
        p->interval = 100;
    }
    return c;
}

void Show_Converter_Actions(bool busy)
{
    const bool off = busy || gv.offline;
    for (int c : {MAIN_READ_ALL, MAIN_WRITE_ALL, MAIN_DEVICE_ID})
        SetCtrlAttribute(gv.panel, c, ATTR_DIMMED, off);
    SetCtrlAttribute(gv.panel, MAIN_READ_BUFFER, ATTR_DIMMED, gv.offline);
    // Offline the data buffer holds no reading: greyed, its zeros read as none.
    SetCtrlAttribute(gv.panel, MAIN_DATA_BUFFER, ATTR_DIMMED, gv.offline);
    for (int i : {MENUBAR_FILE_COMPARE, MENUBAR_VCOM_RECONNECT})
        SetMenuBarAttribute(gv.menu, i, ATTR_DIMMED, off);
    for (int i : {MENUBAR_FILE_OPEN, MENUBAR_VCOM_SCAN, MENUBAR_VCOM_CONNECT, MENUBAR_TX1_LOAD, MENUBAR_TX1_CLEAR,
                  MENUBAR_TX2_LOAD, MENUBAR_TX2_CLEAR})
        SetMenuBarAttribute(gv.menu, i, ATTR_DIMMED, busy);
}

void Offline_Show(const Configuration &c, const std::string &file)
{
    gv.offline = true;
    gv.offline_file = file;
    gv.keep_panel = false;
    gv.tables_from_file = true;
    gv.lost = false;
    note_saved(c);
    Panel_Show_Configuration(c);
    Panel_Show_Device_Id_For_Mode(Mode_Known(c.mode) ? c.mode : 0);
    clear_converter_fields();
    Show_Converter_Actions(false);
    show_title();
    Show_Words(gv.panel, MAIN_STATUS, VAL_BLACK, Lang_Words(TEXT_OFFLINE_STATUS));
    Show_Note(Lang_Words(TEXT_OFFLINE_NOTE));
    Edits_Refresh();
    if (gv.scan > 0)
        HidePanel(gv.scan);
    Recall_Window(gv.panel);
    DisplayPanel(gv.panel);
}

void Offline_Language()
{
    show_title();
}

void Offline_End()
{
    gv.offline = false;
    Show_Converter_Actions(false);   // called as an operation ends, or with none running
    show_title();
}

bool Panel_Save_Configuration(const std::string &file)
{
    Configuration c = Panel_Take_Configuration();
    if (!Mode_Known(c.mode)) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, text(TEXT_CONFIG_NO_MODE));
        return false;
    }
    std::string path = file;
    if (path.empty()) {
        DialogFolder folder(FolderKind::configurations);
        char chosen[kPathMax];
        if (!FileSelectPopup("", "*.json", "*.json", text(TEXT_SAVE_CONFIG_TITLE), VAL_SAVE_BUTTON, 0, 0, 1, 1, chosen,
                             sizeof chosen))
            return false;
        folder.chosen(chosen);
        // A name typed without a folder is in the dialog's folder (the
        // working folder while the dialog's folder lives); the dialog
        // added ".json" to a name without a suffix.
        path = Absolute_Path(chosen);
    }
    std::string error;
    if (!Config_Save_File(path, c, error)) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, Lang_Format(TEXT_CONFIG_NOT_SAVED, gv.lang, error).c_str());
        return false;
    }
    Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, Lang_Format(TEXT_CONFIG_SAVED, gv.lang, file_name_of(path)).c_str());
    if (gv.offline) {
        // The file now holds what the panel shows.
        gv.offline_file = path;
        c.device_id = gv.model.held.device_id;
        note_saved(c);
        show_title();
        Edits_Refresh();
    }
    return true;
}

bool Panel_Load_Configuration(Configuration &c, std::string &path, std::vector<std::string> &remarks)
{
    DialogFolder folder(FolderKind::configurations);
    char chosen[kPathMax];
    if (!FileSelectPopup("", "*.json", "*.json", text(TEXT_OPEN_CONFIG_TITLE), VAL_LOAD_BUTTON, 0, 0, 1, 0, chosen,
                         sizeof chosen))
        return false;
    folder.chosen(chosen);
    std::string error;
    remarks.clear();
    if (!Config_Load_File(chosen, c, error, remarks)) {
        MessagePopup(text(TEXT_OPEN_CONFIG_TITLE), Lang_Format(TEXT_CONFIG_NOT_OPENED, gv.lang, error).c_str());
        return false;
    }
    path = Absolute_Path(chosen);   // kept to save to later, whatever the working folder is then
    return true;
}

void Panel_Show_Remarks(const std::vector<std::string> &remarks)
{
    if (remarks.empty())
        return;
    std::string lines;
    for (const std::string &l : remarks)
        lines += l + "\n";
    TextPopup(text(TEXT_CONFIG_REMARKS), lines.c_str(), text(TEXT_CLOSE), text(TEXT_COPY));
}

void Panel_Open_Configuration()
{
    Configuration c;
    std::string path;
    std::vector<std::string> remarks;
    if (!Panel_Load_Configuration(c, path, remarks))
        return;
    if (gv.offline) {
        Offline_Show(c, path);   // another file, still without a converter
    } else {
        Panel_Show_Configuration(c);
        if (!Show_Mode_Warning_For(c.mode))
            Set_Status(gv.panel, MAIN_STATUS, VAL_BLACK, Lang_Format(TEXT_CONFIG_OPENED, gv.lang, file_name_of(path)).c_str());
        Edits_Refresh();
    }
    Panel_Show_Remarks(remarks);
}

void Connect_F(int, int, void *, int)
{
    if (Session_Busy())
        return;
    // The port the panel talked to (if any) is let go; the scan panel lists
    // the ports, and the one picked keeps the panel as it is.
    Ask_Release([] {
        gv.lost = false;
        Scan_Form_initial();
        gv.keep_panel = true;
        SetCtrlVal(gv.scan, SCAN_HINT, text(TEXT_CONNECT_HINT));
        DisplayPanel(gv.scan);
    });
}

int Scan_Open_Config_F(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || Session_Busy())
        return 0;
    Configuration c;
    std::string path;
    std::vector<std::string> remarks;
    if (!Panel_Load_Configuration(c, path, remarks))
        return 0;
    Offline_Show(c, path);
    Panel_Show_Remarks(remarks);
    return 0;
}

int Scan_New_Config_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT && !Session_Busy())
        Offline_Show(Offline_New_Configuration(), "");
    return 0;
}
