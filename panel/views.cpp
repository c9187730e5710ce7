/*
 * Runs two optional windows: a traffic monitor listing the session's exchanges and a data-buffer
 * window showing the last buffer read as a grid. The monitor rebuilds its table from gv.traffic
 * whenever its filter, pause or contents change, and otherwise appends exchanges as on_exchange
 * reports them. Views_Buffer_Read is the single path by which new buffer words arrive; it keeps
 * gv.words for the grid, exports and plots, and feeds any CSV recording and any open plot. The
 * View menu's check items are toggled here, saved as settings, and recalled at start-up by
 * Views_Recall_Choices.
 */
#include "panel/views.h"

#include "config/traffic.h"
#include "lang/lang_api.h"
#include "ui/dialog_folder.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/serial.h"
#include "platform/text_file.h"
#include "platform/ui_toolkit.h"
#include "panel/config_view.h"
#include "platform/settings.h"
#include "ui/gui_state.h"
#include "ui/remembered.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kGridColumns = 10;
constexpr int kFailureColor = 0xC00000;
constexpr int kChangedFill = 0xCFF5C8;      // a value that changed since the last read
constexpr double kPlotKeptS = 10 * 60;      // the plot keeps the last ten minutes
// At most this many selected values go onto one plot.
constexpr int kPlotMax = 8;
constexpr size_t kPathMax = 4096;

const char *text(LangText t) { return Lang_Text(t, gv.lang); }


// Why a file the user keeps was not saved, the old one being whole.
bool shown(int panel)
{
    // True when the panel's ATTR_VISIBLE attribute is non-zero.
    int v = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &v);
    return v != 0;
}

// ---- the traffic monitor ----

int filter()
{
    int f = TRAFFIC_ALL;
    GetCtrlVal(gv.traffic_panel, TRAFFIC_FILTER, &f);
    return f;
}

bool paused()
{
    int on = 0;
    GetCtrlVal(gv.traffic_panel, TRAFFIC_PAUSE, &on);
    return on != 0;
}

int rows_shown()
{
    int n = 0;
    GetNumTableRows(gv.traffic_panel, TRAFFIC_TABLE, &n);
    return n;
}

void show_count()
{
    char line[128];
    std::snprintf(line, sizeof line, text(TEXT_TRAFFIC_COUNT), (int)gv.traffic.entries().size(), rows_shown());
    SetCtrlVal(gv.traffic_panel, TRAFFIC_COUNT, line);
}

void append_row(const ExchangeRecord &r)
{
    // Traffic_Cells must return at least TRAFFIC_COLUMNS strings, since the loop below indexes
    // them without a check.
    std::vector<std::string> cells = Traffic_Cells(r, gv.traffic_wall_s, gv.lang);
    // Inserting at -1 adds the row at the bottom, so the row count that follows is the new row's
    // number.
    InsertTableRows(gv.traffic_panel, TRAFFIC_TABLE, -1, 1);
    int row = rows_shown();
    for (int c = 0; c < TRAFFIC_COLUMNS; ++c) {
        SetTableCellVal(gv.traffic_panel, TRAFFIC_TABLE, MakePoint(c + 1, row), cells[(size_t)c].c_str());
        // A result of zero or below marks a failed exchange, and every cell of its row is coloured
        // kFailureColor.
        if (r.result <= 0)
            SetTableCellAttribute(gv.traffic_panel, TRAFFIC_TABLE, MakePoint(c + 1, row), ATTR_TEXT_COLOR, kFailureColor);
    }
    // The table holds no more than the ring.
    if (row > (int)TRAFFIC_KEPT)
        DeleteTableRows(gv.traffic_panel, TRAFFIC_TABLE, 1, row - (int)TRAFFIC_KEPT);
}

void rebuild_table()
{
    // The table is emptied and refilled from the kept entries, so a new filter, a clear or the end
    // of a pause all show exactly what the ring holds.
    int n = rows_shown();
    if (n)
        DeleteTableRows(gv.traffic_panel, TRAFFIC_TABLE, 1, n);
    for (const ExchangeRecord &r : gv.traffic.entries())
        if (Traffic_Shown(r, (TrafficFilter)filter()))
            append_row(r);
    // Scrolls to the newest row; an empty table skips the call.
    if (int last = rows_shown())
        ShowTableRow(gv.traffic_panel, TRAFFIC_TABLE, last);
    show_count();
}

void on_exchange(const ExchangeRecord &r)
{
    // While hidden the monitor does nothing, not even the count, because opening it rebuilds the
    // table.
    if (!shown(gv.traffic_panel))
        return;   // kept all the same: the monitor shows it when it opens
    // A paused monitor appends nothing but still updates the count, so the count shows entries
    // arriving behind the frozen rows.
    if (!paused() && Traffic_Shown(r, (TrafficFilter)filter())) {
        append_row(r);
        ShowTableRow(gv.traffic_panel, TRAFFIC_TABLE, rows_shown());
    }
    show_count();
}

void traffic_language()
{
    SetPanelAttribute(gv.traffic_panel, ATTR_TITLE, text(TEXT_TRAFFIC_TITLE));
    SetCtrlAttribute(gv.traffic_panel, TRAFFIC_PAUSE, ATTR_ON_TEXT, text(TEXT_PAUSE));
    SetCtrlAttribute(gv.traffic_panel, TRAFFIC_PAUSE, ATTR_OFF_TEXT, text(TEXT_PAUSE));
    SetCtrlAttribute(gv.traffic_panel, TRAFFIC_CLEAR, ATTR_LABEL_TEXT, text(TEXT_CLEAR));
    SetCtrlAttribute(gv.traffic_panel, TRAFFIC_SAVE, ATTR_LABEL_TEXT, text(TEXT_SAVE_AS));
    // The chosen filter is read before the list is refilled and put back afterwards; a value out
    // of range falls back to the first filter.
    int f = filter();
    ClearListCtrl(gv.traffic_panel, TRAFFIC_FILTER);
    for (int i = 0; i < TRAFFIC_FILTERS; ++i)
        InsertListItem(gv.traffic_panel, TRAFFIC_FILTER, -1, Traffic_Filter_Name((TrafficFilter)i, gv.lang), i);
    SetCtrlVal(gv.traffic_panel, TRAFFIC_FILTER, f >= 0 && f < TRAFFIC_FILTERS ? f : 0);
    const int widths[TRAFFIC_COLUMNS] = {96, 470, 110, 56, 210, 300};
    for (int c = 0; c < TRAFFIC_COLUMNS; ++c) {
        SetTableColumnLabel(gv.traffic_panel, TRAFFIC_TABLE, c + 1, Traffic_Column_Name(c, gv.lang));
        SetTableColumnWidth(gv.traffic_panel, TRAFFIC_TABLE, c + 1, widths[c]);
    }
}

// ---- the data-buffer window ----

BufferFormat format() { return (BufferFormat)gv.buffer_format; }

void label_grid()
{
    // One grid row holds ten values, so the row count rounds up: 125 values need 13 rows, the last
    // holding five.
    int values = Buffer_Value_Count(format());
    int rows = (values + kGridColumns - 1) / kGridColumns;
    int have = 0;
    GetNumTableRows(gv.buffer_panel, BUFWIN_GRID, &have);
    if (have > rows)
        DeleteTableRows(gv.buffer_panel, BUFWIN_GRID, rows + 1, have - rows);
    else if (have < rows)
        InsertTableRows(gv.buffer_panel, BUFWIN_GRID, -1, rows - have);
    // A row's label: its first value's word index and register address.
    int step = Buffer_Value_Word(format(), kGridColumns);
    for (int r = 0; r < rows; ++r) {
        char label[48];
        int word = Buffer_Value_Word(format(), r * kGridColumns);
        // The register shown is the word index plus 9, so word 20 is labelled "w20 / r29".
        std::snprintf(label, sizeof label, "w%d / r%d", word, 9 + word);
        SetTableRowLabel(gv.buffer_panel, BUFWIN_GRID, r + 1, label);
    }
    for (int c = 0; c < kGridColumns; ++c) {
        char label[16];
        std::snprintf(label, sizeof label, "+%d", c * step / kGridColumns);
        SetTableColumnLabel(gv.buffer_panel, BUFWIN_GRID, c + 1, label);
    }
}

void fill_grid(const BufferWords *before)
{
    // Before any read the grid stays as it is.
    if (!gv.words_known)
        return;
    BufferFormat f = format();
    for (int v = 0; v < Buffer_Value_Count(f); ++v) {
        Point cell = MakePoint(v % kGridColumns + 1, v / kGridColumns + 1);
        std::string now = Buffer_Value_Text(gv.words, f, v);
        SetTableCellVal(gv.buffer_panel, BUFWIN_GRID, cell, now.c_str());
        // With no earlier read (before is null), nothing is marked. Otherwise a value is marked
        // when its text differs from the previous read, and the fill of -1 replaces a mark left by
        // the read before.
        bool changed = before && Buffer_Value_Text(*before, f, v) != now;
        SetTableCellAttribute(gv.buffer_panel, BUFWIN_GRID, cell, ATTR_FILL_COLOR, changed ? kChangedFill : -1);
    }
}

void buffer_language()
{
    SetPanelAttribute(gv.buffer_panel, ATTR_TITLE, text(TEXT_BUFFER_TITLE));
    SetCtrlAttribute(gv.buffer_panel, BUFWIN_PLOT, ATTR_LABEL_TEXT, text(TEXT_PLOT_SELECTED));
    SetCtrlAttribute(gv.buffer_panel, BUFWIN_EXPORT, ATTR_LABEL_TEXT, text(TEXT_EXPORT_CSV));
    SetCtrlAttribute(gv.buffer_panel, BUFWIN_RECORD, ATTR_ON_TEXT, text(TEXT_RECORD_CSV));
    SetCtrlAttribute(gv.buffer_panel, BUFWIN_RECORD, ATTR_OFF_TEXT, text(TEXT_RECORD_CSV));
    ClearListCtrl(gv.buffer_panel, BUFWIN_FORMAT);
    for (int i = 0; i < BUF_FORMATS; ++i)
        InsertListItem(gv.buffer_panel, BUFWIN_FORMAT, -1, Buffer_Format_Name((BufferFormat)i, gv.lang), i);
    // Restores the current format after the list is refilled in the new language.
    SetCtrlVal(gv.buffer_panel, BUFWIN_FORMAT, gv.buffer_format);
}

void say(int color, const std::string &what)
{
    Set_Status(gv.buffer_panel, BUFWIN_STATUS, color, what.c_str());
}

// Chooses a file to write, in the dialogs' folder: "" when cancelled.
std::string choose_csv(const char *title)
{
    DialogFolder folder(FolderKind::exports);
    char path[kPathMax];
    // Returns "" both when cancelled and when FileSelectPopup fails. The folder is remembered only
    // for a chosen file.
    if (!FileSelectPopup("", "*.csv", "*.csv", title, VAL_SAVE_BUTTON, 0, 0, 1, 1, path, sizeof path))
        return "";
    folder.chosen(path);
    std::string file = path;   // the dialog added ".csv" to a name without a suffix
    // A path starting with '/' is returned as it is. Any other path is rebuilt from Folder_Of and
    // its last name.
    return file[0] == '/' ? file : Folder_Of(file) + "/" + file.substr(file.find_last_of('/') + 1);
}

}  // namespace

void Views_Buffer_Read(const BufferWords &words)
{
    // The previous words are kept so fill_grid can mark what changed; on the first read there is
    // nothing to compare.
    BufferWords before = gv.words;
    bool had = gv.words_known;
    gv.words = words;
    gv.words_known = true;
    // The grid is filled only while the window is open, and View_Buffer_F fills it on opening.
    if (gv.buffer_panel && shown(gv.buffer_panel))
        fill_grid(had ? &before : nullptr);
    // Each read adds one timestamped line to the recording. If a line cannot be appended,
    // recording stops and the Record toggle is switched off, so no further appends are tried.
    if (!gv.recording.empty() &&
        !Text_File_Append(gv.recording.c_str(), Buffer_Csv_Line(Local_Time_Iso(Wall_Clock_S()), words), FileOf::user)) {
        say(VAL_RED, Lang_Format(TEXT_NOT_WRITTEN, gv.lang, gv.recording));
        gv.recording.clear();
        SetCtrlVal(gv.buffer_panel, BUFWIN_RECORD, 0);
    }
    // Plotted values use the format in force when the plot was made, not the grid's current one.
    // Times count from the plot's creation.
    if (gv.plot && PlotIsShown(gv.plot)) {
        std::vector<double> values;
        for (int v : gv.plotted)
            values.push_back(Buffer_Value_Number(words, (BufferFormat)gv.plot_format, v));
        PlotAppend(gv.plot, Monotonic_S() - gv.plot_start_s, values.data(), (int)values.size());
    }
}

void Views_Language()
{
    // Only windows that have a panel handle are relabelled.
    if (gv.traffic_panel)
        traffic_language();
    if (gv.buffer_panel)
        buffer_language();
}

// ---- callbacks: the monitor ----

void View_Traffic_F(int, int, void *, int)
{
    // Only an opening from hidden hooks the exchange callback and rebuilds the table; asking while
    // the monitor is open just brings it forward.
    if (!shown(gv.traffic_panel)) {
        // The exchanges since start-up are kept whether the window is open
        // or not: it shows them all when it opens.
        gv.traffic.on_exchange = on_exchange;
        traffic_language();
        rebuild_table();
    }
    DisplayPanel(gv.traffic_panel);
}

int Traffic_Panel_F(int panel, int event, void *, int, int)
{
    // Closing only hides the panel, so on_exchange still runs but returns at once while hidden.
    if (event == EVENT_CLOSE)
        HidePanel(panel);   // the exchanges go on being kept
    return 0;
}

int Traffic_Pause_F(int, int, int event, void *, int, int)
{
    // The rebuild happens only when the toggle has just been switched off.
    if (event == EVENT_COMMIT && !paused())
        rebuild_table();   // what came meanwhile shows now
    return 0;
}

int Traffic_Clear_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) {
        // Clears the kept entries themselves, not only the table.
        gv.traffic.clear();
        rebuild_table();
    }
    return 0;
}

int Traffic_Filter_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        rebuild_table();
    return 0;
}

int Traffic_Save_F(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DialogFolder folder(FolderKind::exports);
    char path[kPathMax];
    if (!FileSelectPopup("", "*.csv", "*.csv;*.txt", text(TEXT_SAVE_AS), VAL_SAVE_BUTTON, 0, 0, 1, 1, path, sizeof path))
        return 0;
    folder.chosen(path);
    // The rows as shown: the table's own cells.
    std::vector<std::vector<std::string>> rows;
    // Only the rows the table holds are saved: those the filter passes, up to the ring's size.
    for (int r = 1, n = rows_shown(); r <= n; ++r) {
        std::vector<std::string> row;
        for (int c = 1; c <= TRAFFIC_COLUMNS; ++c) {
            char cell[2048] = "";
            GetTableCellVal(gv.traffic_panel, TRAFFIC_TABLE, MakePoint(c, r), cell, sizeof cell);
            row.push_back(cell);
        }
        rows.push_back(row);
    }
    std::string file = path;   // the dialog added ".csv" to a name without a suffix
    // A name ending in ".txt" is saved as plain text. Any other name, including one shorter than
    // four characters, is saved as CSV.
    bool csv = file.size() < 4 || file.compare(file.size() - 4, 4, ".txt") != 0;
    std::string body = csv ? Traffic_Csv(rows, gv.lang) : Traffic_Text(rows);
    std::string why, name = file.substr(file.find_last_of('/') + 1);
    bool ok = Text_File_Save(file, body, &why);
    // The outcome replaces the count line until the next show_count.
    SetCtrlVal(gv.traffic_panel, TRAFFIC_COUNT,
               (ok ? Lang_Format(TEXT_TRAFFIC_SAVED, gv.lang, name) : Lang_Not_Saved(name, why, gv.lang)).c_str());
    return 0;
}

// ---- callbacks: the data-buffer window ----

void View_Buffer_F(int, int, void *, int)
{
    buffer_language();
    label_grid();
    // Fills with no earlier words, so opening the window marks no changes.
    fill_grid(nullptr);
    if (!gv.words_known)
        say(VAL_BLACK, text(TEXT_NO_READ_YET));
    DisplayPanel(gv.buffer_panel);
}

int Bufwin_Panel_F(int panel, int event, void *, int, int)
{
    // Closing only hides the panel: recording and plotting stay in Views_Buffer_Read, which does
    // not depend on the window being shown.
    if (event == EVENT_CLOSE)
        HidePanel(panel);   // a recording and a plot go on
    return 0;
}

int Bufwin_Format_F(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    int f = BUF_SIGNED;
    GetCtrlVal(panel, control, &f);
    // A format outside 0..BUF_FORMATS-1 falls back to BUF_SIGNED. The grid is then resized,
    // relabelled and refilled without change marks.
    gv.buffer_format = f >= 0 && f < BUF_FORMATS ? f : BUF_SIGNED;
    label_grid();
    fill_grid(nullptr);
    return 0;
}

int Bufwin_Export_F(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    if (!gv.words_known) {
        say(VAL_RED, text(TEXT_NO_READ_YET));
        return 0;
    }
    std::string file = choose_csv(text(TEXT_EXPORT_CSV));
    if (file.empty())
        return 0;
    std::string why;
    // An export is a single-line CSV file: the header and the last read, stamped with the time of
    // the export.
    bool ok = Text_File_Save(file, Buffer_Csv_Header() + Buffer_Csv_Line(Local_Time_Iso(Wall_Clock_S()), gv.words), &why);
    say(ok ? VAL_DK_GREEN : VAL_RED, ok ? Lang_Format(TEXT_EXPORTED, gv.lang, file) : Lang_Not_Saved(file, why, gv.lang));
    return 0;
}

int Bufwin_Record_F(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    // Switching off only forgets the file; the lines already written stay in it.
    if (!on) {
        gv.recording.clear();
        say(VAL_BLACK, "");
        return 0;
    }
    std::string file = choose_csv(text(TEXT_RECORD_CSV));
    // A file of its own gets the header; one that holds lines already is
    // continued.
    if (file.empty() || (Text_File_Size(file.c_str()) <= 0 && !Text_File_Append(file.c_str(), Buffer_Csv_Header(), FileOf::user))) {
        SetCtrlVal(panel, control, 0);
        if (!file.empty())
            say(VAL_RED, Lang_Format(TEXT_NOT_WRITTEN, gv.lang, file));
        return 0;
    }
    gv.recording = file;
    say(VAL_DK_GREEN, Lang_Format(TEXT_RECORDING, gv.lang, file));
    return 0;
}

int Bufwin_Plot_F(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    Point cells[kPlotMax + 1];
    // Reads one cell more than a plot takes, but the loop keeps at most kPlotMax values.
    int n = GetTableSelection(gv.buffer_panel, BUFWIN_GRID, cells, kPlotMax + 1);
    std::vector<int> values;
    std::vector<std::string> names;
    for (int i = 0; i < n && (int)values.size() < kPlotMax; ++i) {
        // Grid cell to value index: column 3 of row 2 is (2-1)*10 + 3-1 = 12. Cells past the last
        // value in a short final row are skipped.
        int v = (cells[i].y - 1) * kGridColumns + cells[i].x - 1;
        if (v < Buffer_Value_Count(format())) {
            values.push_back(v);
            names.push_back(Buffer_Word_Address(Buffer_Value_Word(format(), v), gv.lang));
        }
    }
    if (values.empty()) {
        say(VAL_RED, text(TEXT_PLOT_NONE));
        return 0;
    }
    // Only one plot exists at a time; a new choice discards the old one.
    if (gv.plot)
        DiscardPlot(gv.plot);
    std::vector<const char *> name_ptrs;
    for (const std::string &s : names)
        name_ptrs.push_back(s.c_str());
    gv.plot = NewPlotWindow(text(TEXT_PLOT_TITLE), (int)values.size(), name_ptrs.data(), kPlotKeptS, text(TEXT_PAUSE),
                            text(TEXT_SAVE_IMAGE));
    PlotSetAxisTitles(gv.plot, text(TEXT_TIME_AXIS), Buffer_Format_Name(format(), gv.lang));
    // The indices, format and start time are kept for Views_Buffer_Read to append later reads to
    // this plot.
    gv.plotted = values;
    gv.plot_format = gv.buffer_format;
    gv.plot_start_s = Monotonic_S();
    if (gv.words_known) {
        std::vector<double> now;
        for (int v : values)
            now.push_back(Buffer_Value_Number(gv.words, format(), v));
        // When a read exists, the plot starts with its values at time 0.
        PlotAppend(gv.plot, 0, now.data(), (int)now.size());
    }
    say(VAL_BLACK, "");
    return 0;
}

int Bufwin_Grid_F(int, int, int, void *, int, int)
{
    return 0;
}

void View_Dark_F(int, int item, void *, int)
{
    int on = 0;
    // The check mark is flipped from its current state, and the new state is applied as the theme
    // and remembered.
    GetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, &on);
    on = !on;
    SetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, on);
    Ui_Set_Theme(on);
    Remember_Dark(on);
}

namespace {

// A View item with a check mark: switched, shown, kept for the next start.
bool switch_item(int item, const char *key)
{
    int on = 0;
    GetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, &on);
    on = !on;
    SetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, on);
    // Stored as "1" when on and as an empty value when off. Views_Recall_Choices treats only "1"
    // as on.
    Setting_Put(key, on ? "1" : "");
    return on;
}

constexpr const char *kHexKey = "view/hex";
constexpr const char *kRegistersKey = "view/registers";

}  // namespace

void View_Hex_F(int, int item, void *, int)
{
    gv.view_hex = switch_item(item, kHexKey);
    // Each switch re-shows the command view so the new choice takes effect at once.
    Panel_Show_Command_View();
}

void View_Registers_F(int, int item, void *, int)
{
    gv.view_registers = switch_item(item, kRegistersKey);
    Panel_Show_Command_View();
}

void Views_Recall_Choices()
{
    int dark = Recalled_Dark();
    SetMenuBarAttribute(gv.menu, MENUBAR_VIEW_DARK, ATTR_CHECKED, dark);
    // Only the dark choice applies a theme at start-up; otherwise none is set.
    if (dark)
        Ui_Set_Theme(1);
    gv.view_hex = Setting_Get(kHexKey) == "1";
    gv.view_registers = Setting_Get(kRegistersKey) == "1";
    SetMenuBarAttribute(gv.menu, MENUBAR_VIEW_HEX, ATTR_CHECKED, gv.view_hex);
    SetMenuBarAttribute(gv.menu, MENUBAR_VIEW_REGISTERS, ATTR_CHECKED, gv.view_registers);
    // Called once, after both the hex and registers choices are set.
    Panel_Show_Command_View();
}
