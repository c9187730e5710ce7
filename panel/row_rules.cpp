/*
 * Tints the cells of each command table that the Modbus rules flag and fills the line under it,
 * and asks before Write all sends rows that break a rule. Findings come from the command rules and
 * are worded in the window's language. Row_Rules_Refresh reads the tables back from the panel, so
 * it shows what the user sees, not what the converter holds. The tables of ports not master on the
 * toggles are cleared and their line hidden.
 */
#include "panel/row_rules.h"

#include "config/command_rules.h"
#include "config/device_model.h"
#include "lang/lang_api.h"
#include "panel/config_view.h"
#include "panel/failures.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/ui_ids.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBrokenColor = 0xB00000;   // the line under a table: a rule broken
constexpr int kNoteColor = 0x2E4E7E;     // only notes
constexpr int kListedInQuestion = 12;    // rows named in the question before Write all; the rest counted

struct TableControls {
    int table, line;
};
// Indexed by port number (1 Tx1, 2 Tx2); entry 0 is not used by any port.
constexpr TableControls kTables[3] = {{0, 0}, {MAIN_TX1_COMMANDS, MAIN_TX1_RULES}, {MAIN_TX2_COMMANDS, MAIN_TX2_RULES}};

// The language text must take an integer and then a string, in that order.
std::string format(LangText t, int number, const std::string &words)
{
    char out[1024];
    std::snprintf(out, sizeof out, Lang_Text(t, gv.lang), number, words.c_str());
    return out;
}

// "Row 3: function 03 reads 200 registers; ..."
std::string row_line(const RowFinding &f, const PortConfig &table)
{
    // Rows are numbered from 1, so row 3 is commands[2].
    std::string words = Row_Finding_Words(f, table.commands[(size_t)f.row - 1], gv.lang);
    return format(TEXT_RULE_ROW, f.row, words);
}

void show_table(int port, const PortConfig &table, bool master)
{
    const TableControls &t = kTables[port];
    std::vector<RowFinding> findings;
    // Not master: findings stays empty, which clears every flag and tooltip below and hides the
    // line.
    if (master)
        findings = Command_Row_Findings(table, port);
    // Each cell: its strongest finding, and every finding's words.
    int flag[CONFIG_ROWS][4] = {};
    std::string tip[CONFIG_ROWS][4];
    for (const RowFinding &f : findings) {
        // A bit mask of the columns the rule is about: bit 0 is column 1, so a mask of 5 marks
        // columns 1 and 3.
        int fields = Rule_Fields(f.rule);
        for (int col = 0; col < 4; ++col) {
            if (!(fields & (1 << col)))
                continue;
            int &cell = flag[f.row - 1][col];
            // The cell keeps the largest flag among its findings, whatever order they come in.
            cell = std::max(cell, f.broken ? VAL_FLAG_BROKEN : VAL_FLAG_NOTE);
            std::string &words = tip[f.row - 1][col];
            words += (words.empty() ? "" : "\n") + row_line(f, table);
        }
    }
    for (int row = 1; row <= CONFIG_ROWS; ++row)
        for (int col = 1; col <= 4; ++col) {
            SetTableCellAttribute(gv.panel, t.table, MakePoint(col, row), ATTR_FLAGGED, flag[row - 1][col - 1]);
            SetTableCellAttribute(gv.panel, t.table, MakePoint(col, row), ATTR_TOOLTIP_TEXT, tip[row - 1][col - 1].c_str());
        }
    // The line under the table: the first broken rule (else the first
    // note), how many more; all of them in its tooltip.
    std::string line, all;
    const RowFinding *first = nullptr;
    for (const RowFinding &f : findings) {
        // The first finding, replaced only once, by the first broken one: note, note, broken,
        // broken picks the third.
        if (!first || (f.broken && !first->broken))
            first = &f;
        all += (all.empty() ? "" : "\n") + row_line(f, table);
    }
    if (first) {
        line = row_line(*first, table);
        // The text takes the line and how many others: four findings give "+3".
        if (findings.size() > 1) {
            char more[1024];
            std::snprintf(more, sizeof more, Lang_Text(TEXT_RULE_MORE, gv.lang), line.c_str(), (int)findings.size() - 1);
            line = more;
        }
    }
    SetCtrlAttribute(gv.panel, t.line, ATTR_TEXT_COLOR, Any_Rule_Broken(findings) ? kBrokenColor : kNoteColor);
    SetCtrlVal(gv.panel, t.line, line.c_str());
    SetCtrlAttribute(gv.panel, t.line, ATTR_TOOLTIP_TEXT, all.c_str());
    SetCtrlAttribute(gv.panel, t.line, ATTR_VISIBLE, master);
}

}  // namespace

std::string Row_Rules_Line(const RowFinding &f, const Configuration &c)
{
    char line[1024];
    std::snprintf(line, sizeof line, Lang_Text(TEXT_RULE_PORT_ROW, gv.lang), f.port == 2 ? "Tx2" : "Tx1", f.row,
                  Row_Finding_Text(f, Port_Of(c, f.port).commands[(size_t)f.row - 1], gv.lang).c_str());
    return line;
}

void Row_Rules_Refresh()
{
    // What the panel shows, not what the model holds.
    Configuration shown = Panel_Take_Configuration();
    for (int port = 1; port <= 2; ++port)
        show_table(port, Port_Of(shown, port), Panel_Role_Of_Toggles(port) == ROLE_MASTER);
}

bool Row_Rules_Allow_Write(const Configuration &c, unsigned leave_out)
{
    std::string rows;
    int broken = 0;
    for (const RowFinding &f : Config_Row_Findings(c)) {
        // Notes and rows of tables that are left out never stop the write.
        if (!f.broken || (leave_out & (f.port == 2 ? CONFIG_LEAVE_OUT_TX2 : CONFIG_LEAVE_OUT_TX1)))
            continue;
        // Only the first twelve broken rows are named; with 15, three are counted in the "… +3"
        // line.
        if (++broken <= kListedInQuestion)
            rows += "\xE2\x80\xA2 " + Row_Rules_Line(f, c) + "\n";   // "• "
    }
    if (broken == 0)
        return true;
    if (broken > kListedInQuestion)
        rows += "\xE2\x80\xA6 +" + std::to_string(broken - kListedInQuestion) + "\n";   // "… +3"
    char question[8192];
    std::snprintf(question, sizeof question, Lang_Text(TEXT_RULES_QUESTION, gv.lang), rows.c_str());
    // Yes lets the write go on; No leaves a note that nothing was written.
    if (ConfirmPopup(Lang_Text(TEXT_RULES_TITLE, gv.lang), question))
        return true;
    Show_Note(Lang_Words(TEXT_RULES_NOTHING_WRITTEN));
    return false;
}
