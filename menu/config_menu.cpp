/*
 * File-menu callbacks for whole configurations. Save and Save now pass to
 * Panel_Save_Configuration. Open runs only when no operation is busy, and it goes through
 * Edits_Resolve. Compare asks for a read of the converter and, when that succeeds, lists the
 * Config_Compare differences between gv.model.held and the panel. Check lists each row finding
 * with a count. The comparison and the check both show in a TextPopup with Close and Copy.
 */
#include "menu/config_menu.h"

#include "config/command_rules.h"
#include "config/config_file.h"
#include "config/configuration.h"
#include "lang/lang_api.h"
#include "panel/config_view.h"
#include "panel/edits.h"
#include "panel/offline.h"
#include "panel/orn_panel_fun.h"
#include "panel/row_rules.h"
#include "panel/session_view.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char *text(LangText t) { return Lang_Text(t, gv.lang); }

// Every line, the last too, ends in "\n".
std::string lines_of(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

}  // namespace

void Save_Config_F(int, int, void *, int)
{
    Panel_Save_Configuration();
}

namespace {

// The converter, as just read, against the panel.
void show_comparison()
{
    const Configuration &device = gv.model.held;
    Configuration panel = Panel_Take_Configuration();
    int shown_id = 0;
    GetCtrlVal(gv.panel, MAIN_DEVICE_ID, &shown_id);
    // The id shown on the panel replaces device_id, so the comparison uses the value on screen.
    panel.device_id = shown_id;
    std::vector<std::string> lines;
    for (const Difference &d : Config_Compare(device, panel, true)) {
        char line[512];
        // Both sides empty marks a table that was not read, and its key is the only value shown;
        // otherwise the key, the converter's value and the panel's value.
        if (d.from.empty() && d.to.empty())
            std::snprintf(line, sizeof line, text(TEXT_COMPARE_NOT_READ), d.key.c_str());
        else
            std::snprintf(line, sizeof line, text(TEXT_COMPARE_LINE), d.key.c_str(), d.from.c_str(), d.to.c_str());
        lines.push_back(line);
    }
    // No differences gives one line saying the two are the same.
    if (lines.empty())
        lines.push_back(text(TEXT_COMPARE_SAME));
    TextPopup(text(TEXT_COMPARE_TITLE), lines_of(lines).c_str(), text(TEXT_CLOSE), text(TEXT_COPY));
}

}  // namespace

void Open_Config_F(int, int, void *, int)
{
    // What the panel holds and the converter does not is the user's to keep.
    if (!Session_Busy())
        Edits_Resolve(Panel_Open_Configuration);
}

void Save_Now_F(int, int, void *, int)
{
    // The file the panel came from or was saved to offline; else, asked.
    Panel_Save_Configuration(gv.offline ? gv.offline_file : std::string());
}

void Check_Rows_F(int, int, void *, int)
{
    Configuration c = Panel_Take_Configuration();
    std::string out;
    int broken = 0, notes = 0;
    // Each finding counts as broken or as a note: 2 broken and 1 note give three lines, then a
    // summary of 2 and 1.
    for (const RowFinding &f : Config_Row_Findings(c)) {
        out += Row_Rules_Line(f, c) + "\n";
        (f.broken ? broken : notes) += 1;
    }
    char summary[256];
    if (broken + notes == 0)
        std::snprintf(summary, sizeof summary, "%s", text(TEXT_CHECK_NONE));
    else
        std::snprintf(summary, sizeof summary, text(TEXT_CHECK_SUMMARY), broken, notes);
    out += summary;
    TextPopup(text(TEXT_CHECK_TITLE), out.c_str(), text(TEXT_CLOSE), text(TEXT_COPY));
}

void Compare_Config_F(int, int, void *, int)
{
    // The converter is read without touching the panel, then compared.
    Ask_Compare_Read([](int result) {
        // Only a positive result shows the comparison; zero or less shows nothing.
        if (result > 0)
            show_comparison();
    });
}
