/*
 * Compares the main panel with the model of the converter and marks what differs. Edits_Refresh
 * takes the panel as a Configuration, plus each port's role from its toggles, and hands both to
 * Model_Edits. It then tints toggle pairs, register controls and table cells, sets table captions
 * and the count line, and reruns the row rules and the command view. Edits_Resolve uses that count
 * to decide whether an action that would drop the edits can go on at once or must ask first.
 */
#include "panel/edits.h"

#include "config/device_model.h"
#include "lang/lang_api.h"
#include "panel/config_view.h"
#include "panel/offline.h"
#include "panel/row_rules.h"
#include "panel/session_view.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/setting_controls.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>

namespace {

constexpr int kChangesColor = 0x9A5B00;   // amber-brown, the tint's own colour

void mark(int control, bool on)
{
    SetCtrlAttribute(gv.panel, control, ATTR_MARKED, on ? 1 : 0);
}

void show_count(int n)
{
    char text[96] = "";
    // Offline, the changes are against the file.
    if (n == 1)
        std::snprintf(text, sizeof text, "%s", Lang_Text(gv.offline ? TEXT_UNSAVED_ONE : TEXT_CHANGES_ONE, gv.lang));
    else if (n > 1)
        std::snprintf(text, sizeof text, Lang_Text(gv.offline ? TEXT_UNSAVED_MANY : TEXT_CHANGES_MANY, gv.lang), n);
    Set_Status(gv.panel, MAIN_CHANGES, kChangesColor, text);
}

// A table's caption, and whether it says the table is not this converter's.
void caption(int table, bool not_read)
{
    char label[128] = "";
    language_database(table, gv.lang, label, sizeof label);
    if (not_read) {
        char marked[256];
        std::snprintf(marked, sizeof marked, Lang_Text(TEXT_TABLE_NOT_READ, gv.lang), label);
        SetCtrlAttribute(gv.panel, table, ATTR_LABEL_TEXT, marked);
    } else {
        SetCtrlAttribute(gv.panel, table, ATTR_LABEL_TEXT, label);
    }
}

}  // namespace

int Edits_Refresh()
{
    // Slot 0 is unused so that roles, like e.role and e.cell, are indexed by port number.
    std::array<PortRole, 3> roles{ROLE_NONE, Panel_Role_Of_Toggles(1), Panel_Role_Of_Toggles(2)};
    Edits e = Model_Edits(gv.model, Panel_Take_Configuration(), roles);
    const int toggles[3][2] = {{0, 0}, {MAIN_TX1_MASTER, MAIN_TX1_SLAVE}, {MAIN_TX2_MASTER, MAIN_TX2_SLAVE}};
    for (int port = 1; port <= 2; ++port) {
        // Both toggles of a port get the same mark, because a role counts as one change.
        mark(toggles[port][0], e.role[(size_t)port]);
        mark(toggles[port][1], e.role[(size_t)port]);
    }
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        int control = Setting_Control(s);
        if (!control || !s.written)
            continue;
        if (s.kind == SETTING_REGISTER) {
            mark(control, e.setting[(size_t)i]);
            continue;
        }
        for (int row = 1; row <= CONFIG_ROWS; ++row)
            for (int col = 0; col < 4; ++col)
                SetTableCellAttribute(gv.panel, control, MakePoint(col + 1, row), ATTR_MARKED,
                                      e.cell[(size_t)s.port][(size_t)row - 1][(size_t)col] ? 1 : 0);
        caption(control, e.table_not_read[(size_t)s.port]);
    }
    show_count(e.count);
    Row_Rules_Refresh();   // the same rows, against Modbus rules
    Panel_Show_Command_View();
    return e.count;
}

void Edits_Resolve(std::function<void()> then, bool can_write)
{
    int n = Edits_Refresh();
    if (n == 0) {
        then();
        return;
    }
    char question[512];
    if (gv.offline) {
        // No converter to write them to: they are saved to the file, or dropped.
        std::snprintf(question, sizeof question, Lang_Text(TEXT_UNSAVED_QUESTION, gv.lang), n);
        int choice = GenericMessagePopup(Lang_Text(TEXT_UNSAVED_TITLE, gv.lang), question,
                                         Lang_Text(TEXT_SAVE_THEM, gv.lang), Lang_Text(TEXT_DISCARD, gv.lang),
                                         Lang_Text(TEXT_CANCEL, gv.lang));
        // Choice 2 is Discard, which goes on at once. Choice 1 is Save, which goes on only if the
        // save succeeds. Anything else, such as Cancel, stops here.
        if (choice == 2 || (choice == 1 && Panel_Save_Configuration(gv.offline_file)))
            then();
        return;
    }
    std::snprintf(question, sizeof question, Lang_Text(TEXT_DISCARD_QUESTION, gv.lang), n);
    // With can_write false, the first button gets empty text and choice 1 is ignored below.
    const char *write = can_write ? Lang_Text(TEXT_WRITE_THEM, gv.lang) : "";
    int choice = GenericMessagePopup(Lang_Text(TEXT_DISCARD_TITLE, gv.lang), question, write,
                                     Lang_Text(TEXT_DISCARD, gv.lang), Lang_Text(TEXT_CANCEL, gv.lang));
    if (choice == 2) {
        then();
    } else if (choice == 1 && can_write) {
        // Once the converter holds them, the action goes on.
        Ask_Write_All([then](int result) {
            if (result > 0)
                then();
        });
    }
}
