/*
 * Runs the right-click menus of the main panel's tables. Each handler works out the rows it acts
 * on with selected_rows, so a selection and a single clicked row are handled alike. Command rows
 * go to and from the clipboard as text through Command_Rows_Text and Command_Rows_Parse. A paste
 * is checked whole before any row changes, and every outcome is reported in the main status area.
 */
#include "panel/table_menus.h"

#include "config/command_rows_text.h"
#include "lang/lang_api.h"
#include "lang/help_topics.h"
#include "panel/command_row.h"
#include "panel/edits.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows of each command table; rows outside 1..kRows are never read or written here.
constexpr int kRows = 40;
// Rows of the data buffer table, one word per row.
constexpr int kBufferWords = 500;

const char *port_of(int table)
{
    // Any table other than MAIN_TX1_COMMANDS is named Tx2.
    return table == MAIN_TX1_COMMANDS ? "Tx1" : "Tx2";
}

// The rows of the selection in order, or the row clicked when none is
// selected in the table.
std::vector<int> selected_rows(int panel, int table, int row, int last)
{
    // Room for four selected cells per row; GetTableSelection returns how many it filled.
    std::vector<Point> cells((size_t)last * 4);
    int n = GetTableSelection(panel, table, cells.data(), (int)cells.size());
    // A set drops the same row selected in several columns and sorts the rows, so selecting cells
    // in rows 5 and 3 across columns gives 3 then 5.
    std::set<int> rows;
    for (int i = 0; i < n; ++i)
        if (cells[(size_t)i].y >= 1 && cells[(size_t)i].y <= last)
            rows.insert(cells[(size_t)i].y);
    // An empty selection, or one lying wholly outside 1..last, falls back to the clicked row; a
    // row of 0 then yields no rows at all.
    if (rows.empty() && row >= 1 && row <= last)
        rows.insert(row);
    return {rows.begin(), rows.end()};
}

void say(int color, const std::string &text)
{
    Set_Status(gv.panel, MAIN_STATUS, color, text.c_str());
}

}  // namespace

void Command_Table_Menu(int table, int row)
{
    const char *items[] = {Lang_Text(TEXT_MENU_COPY_ROWS, gv.lang), Lang_Text(TEXT_MENU_PASTE_ROWS, gv.lang),
                           Lang_Text(TEXT_MENU_TABLE_HELP, gv.lang)};
    // RunPopupMenu returns the 1-based index of the chosen item, so any other value means the menu
    // was dismissed.
    switch (RunPopupMenu(items, 3)) {
    case 1:
        Command_Table_Copy(table, row);
        break;
    case 2:
        Command_Table_Paste(table, row);
        break;
    case 3:
        Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_COMMANDS_TCHINESE : HELP_COMMANDS);
        break;
    default:
        break;
    }
}

void Command_Table_Copy(int table, int row)
{
    std::vector<int> rows = selected_rows(gv.panel, table, row, kRows);
    // Nothing to copy when no selection lies in the table and the click was outside the rows.
    if (rows.empty())
        return;
    std::vector<CommandRowBytes> bytes;
    // Non-adjacent rows are copied one after another, so selecting rows 2 and 7 puts two
    // consecutive lines on the clipboard.
    for (int r : rows) {
        CommandRowBytes b{};
        Command_Row_Take(gv.panel, table, r, b.data());
        bytes.push_back(b);
    }
    ClipboardPutText(Command_Rows_Text(bytes).c_str());
    char text[160];
    std::snprintf(text, sizeof text, Lang_Text(TEXT_ROWS_COPIED, gv.lang), port_of(table), (int)rows.size());
    say(VAL_BLACK, text);
}

void Command_Table_Paste(int table, int row)
{
    std::vector<int> rows = selected_rows(gv.panel, table, row, kRows);
    // The paste starts at the first selected row, or at row 1 when there is none. It then fills
    // consecutive rows for as many lines as the clipboard holds, whatever the size of the
    // selection.
    int first = rows.empty() ? 1 : rows.front();
    // 40 rows of text hold far less than this; more is no command table.
    static char clip[64 * 1024];
    int length = ClipboardGetText(clip, sizeof clip);
    std::vector<CommandRowBytes> pasted;
    RowsTextError error;
    char text[400];
    // A negative length from ClipboardGetText is reported with the too-many message rather than
    // being parsed.
    if (length < 0) {
        std::snprintf(text, sizeof text, Lang_Text(TEXT_PASTE_TOO_MANY, gv.lang), kRows + 1, first, kRows - first + 1);
        say(VAL_RED, text);
        return;
    }
    if (!Command_Rows_Parse(std::string(clip, (size_t)length), pasted, error)) {
        static const LangText kWhat[5] = {TEXT_PASTE_FOUR_FIELDS, TEXT_PASTE_SLAVE, TEXT_PASTE_FUNCTION,
                                          TEXT_PASTE_ADDRESS, TEXT_PASTE_COUNT};
        std::snprintf(text, sizeof text, Lang_Text(TEXT_PASTE_REFUSED, gv.lang), error.line, error.text.c_str(),
                      Lang_Text(kWhat[std::clamp(error.field, 0, 4)], gv.lang));
        say(VAL_RED, text);
        return;
    }
    if (pasted.empty()) {
        say(VAL_RED, Lang_Text(TEXT_PASTE_EMPTY, gv.lang));
        return;
    }
    // The paste must fit below its first row: starting at row 35 with 8 lines would end at 42, so
    // it is refused and the message says 6 rows fit (40 - 35 + 1).
    if (first + (int)pasted.size() - 1 > kRows) {
        std::snprintf(text, sizeof text, Lang_Text(TEXT_PASTE_TOO_MANY, gv.lang), (int)pasted.size(), first,
                      kRows - first + 1);
        say(VAL_RED, text);
        return;
    }
    for (size_t i = 0; i < pasted.size(); ++i)
        Command_Row_Show(gv.panel, table, first + (int)i, pasted[i].data());
    std::snprintf(text, sizeof text, Lang_Text(TEXT_ROWS_PASTED, gv.lang), port_of(table), first,
                  first + (int)pasted.size() - 1);
    say(VAL_BLACK, text);
    // Runs after the rows are shown so that the edit tracking sees the pasted values.
    Edits_Refresh();
}

void Data_Buffer_Menu(int row)
{
    const char *items[] = {Lang_Text(TEXT_MENU_COPY_VALUES, gv.lang), Lang_Text(TEXT_MENU_HELP, gv.lang)};
    int chosen = RunPopupMenu(items, 2);
    // Help is item 2. Any choice other than 1 or 2 does nothing.
    if (chosen == 2) {
        Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_CONTENTS_TCHINESE : HELP_CONTENTS_ENGLISH);
        return;
    }
    if (chosen != 1)
        return;
    std::vector<int> rows = selected_rows(gv.panel, MAIN_DATA_BUFFER, row, kBufferWords);
    std::string values;
    for (int r : rows) {
        int value = 0;
        // Each value is read from column 1 of its row, and each is followed by a newline.
        GetTableCellVal(gv.panel, MAIN_DATA_BUFFER, MakePoint(1, r), &value);
        values += std::to_string(value) + "\n";
    }
    ClipboardPutText(values.c_str());
    char text[80];
    std::snprintf(text, sizeof text, Lang_Text(TEXT_VALUES_COPIED, gv.lang), (int)rows.size());
    say(VAL_BLACK, text);
}
