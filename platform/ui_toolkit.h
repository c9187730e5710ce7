// The user-interface toolkit the program is written against: panels loaded
// from resource files, controls and menu items addressed by small integer
// ids, callbacks bound by the names the resource files give, and an event
// queue the program polls.  Built over Qt 6 Widgets; no Qt type crosses
// this header.  Every call returns a negative UI_ERR_ code for a bad
// handle, id or attribute, never crashes.
#pragma once

#include <cstddef>
#include <string>

// ---- events delivered to callbacks ----
enum UiEvent {
    EVENT_COMMIT = 1,          // the user changed a value or pressed a button
    EVENT_LEFT_CLICK_UP = 2,   // left button released over a control
    EVENT_RIGHT_CLICK = 3,     // right button pressed; data1 row, data2 column in tables
    EVENT_CLOSE = 4,           // the user asked to close a panel
    EVENT_TIMER_TICK = 5,      // a timer control's interval ran out
    EVENT_KEYPRESS = 6,        // a key; data1 holds its code
    EVENT_VAL_CHANGED = 7,     // to the panel: the user changed a control's value (data1 its id)
};
inline constexpr int VAL_F1_VKEY = 0x1000;   // data1 of EVENT_KEYPRESS for F1
inline constexpr int VAL_ESC_VKEY = 0x1001;  // ... for Escape (to the panel; the key goes on to its control too)

// ---- control and panel attributes ----
enum UiAttribute {
    ATTR_VISIBLE = 1,
    ATTR_TEXT_COLOR,      // 0xRRGGBB
    ATTR_MAX_VALUE,
    ATTR_LABEL_TEXT,      // text
    ATTR_ON_TEXT,         // text of a toggle button while on
    ATTR_OFF_TEXT,        // text of a toggle button while off
    ATTR_ENABLED,         // timer controls: ticking or not
    ATTR_WINDOW_ZOOM,     // panels: VAL_NO_ZOOM or VAL_MAXIMIZE
    ATTR_ACTIVATE_WHEN_DISPLAYED,
    ATTR_CHECKED,         // menu items: check mark
    ATTR_MENU_NAME,       // menus: title (text)
    ATTR_ITEM_NAME,       // menu items: text
    ATTR_IMAGE_FILE,      // pictures: the file last displayed (read only)
    ATTR_MARKED,          // number fields, rings, toggle buttons, table cells: a tint that marks a change
    ATTR_FILL_COLOR,      // table cells: background, 0xRRGGBB or -1 for none
    ATTR_TITLE,           // panels: the window's title (text)
    ATTR_TOOLTIP_TEXT,    // controls: what shows when the mouse rests on it (text; its label too)
    ATTR_DIMMED,          // controls and menu items: shown greyed, taking no input
    ATTR_INTERVAL,        // timer controls: milliseconds between ticks (read only)
    ATTR_FLAGGED,         // table cells: a rule the cell's value breaks, VAL_FLAG_*
};
inline constexpr int VAL_FLAG_NONE = 0;
inline constexpr int VAL_FLAG_NOTE = 1;     // worth a look: tinted lightly
inline constexpr int VAL_FLAG_BROKEN = 2;   // a rule broken: tinted strongly
inline constexpr int VAL_NO_ZOOM = 0;
inline constexpr int VAL_MAXIMIZE = 1;

inline constexpr int VAL_BLACK = 0x000000;
inline constexpr int VAL_BLUE = 0x0000FF;
inline constexpr int VAL_DK_GREEN = 0x008000;
inline constexpr int VAL_RED = 0xFF0000;

// Character sets of SetPanelCharacterSet.
inline constexpr int VAL_DEFAULT_CHARSET = -1;
inline constexpr int VAL_BIG5_CHARSET = 136;

enum UiError {
    UI_ERR_BAD_HANDLE = -40,     // no such panel or menu bar
    UI_ERR_BAD_ID = -41,         // no such control, menu or item on it
    UI_ERR_BAD_ATTRIBUTE = -42,  // the control has no such attribute
    UI_ERR_BAD_VALUE = -43,      // out of range, wrong type, no such cell or item
    UI_ERR_LOAD = -44,           // a resource file that cannot be used (Ui_Load_Error tells why)
    UI_ERR_NO_APP = -45,         // Ui_Init was not called
};

// ---- callbacks, bound by name ----
using PanelCallbackPtr = int (*)(int panel, int event, void *callback_data, int data1, int data2);
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void *callback_data, int data1, int data2);
using MenuCallbackPtr = void (*)(int menubar, int item, void *callback_data, int panel);

struct UiCallbackEntry {
    const char *name;
    PanelCallbackPtr panel;   // exactly one of the three is set
    CtrlCallbackPtr control;
    MenuCallbackPtr menu;
};

// What a panel's file must hold: the controls, menus and items the program
// addresses, and the kind each must be.
enum UiKind {
    KIND_ANY = 0, KIND_NUMERIC, KIND_ON_OFF, KIND_TOGGLE, KIND_BUTTON, KIND_LIST, KIND_TEXT,
    KIND_PROGRESS, KIND_PICTURE, KIND_TABLE, KIND_TIMER, KIND_MENU, KIND_MENU_ITEM, KIND_RING,
};
struct UiExpectation {
    const char *file;   // resource file name, e.g. "Tarvox.uir"
    int id;
    const char *name;   // the id's constant name, for the report
    UiKind kind;
};

// Starts the toolkit (once, before any panel); argc and argv go to Qt.
void Ui_Init(int &argc, char **argv);
// The program's callbacks and what its resource files must hold.
void Ui_Register_Callbacks(const UiCallbackEntry *table, int count);
void Ui_Expect(const UiExpectation *table, int count);
// Why the last LoadPanel failed; "" after a success.
const char *Ui_Load_Error();

// The tooltip of a number typed outside its field's or cell's range, which
// is shown as refused and not taken: %1 what was typed, %2 and %3 the range.
void Ui_Set_Refused_Entry_Text(const char *format);
// The language of the toolkit's own texts (file dialogs, Yes/No, the
// editing menus): a locale name such as "zh_TW", or "" for English.  False
// when the system holds no translation for it (the texts stay English).
bool Ui_Set_Toolkit_Language(const char *locale);
// A text of the toolkit's own as it is shown now ("&Yes" in English).
std::string Ui_Toolkit_Text(const char *context, const char *text);

// The window's theme: the desktop's own palette (0), or the program's dark
// one (1: Fusion with a dark palette).  Every colour the program sets
// stays readable on either, and on whatever palette the desktop gives: it
// keeps its hue, its lightness moved until its contrast with its ground is
// at least 4.5:1; the tints of changes and of rules turn dark under light
// text.
void Ui_Set_Theme(int dark);
// The palette in use is a dark one, whoever chose it.
int Ui_Theme_Dark();

// ---- panels ----
int LoadPanel(int parent, const char *file, int resource);   // handle > 0, or negative
int GetPanelMenuBar(int panel);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, const char *text);   // ATTR_TITLE
int GetPanelAttribute(int panel, int attribute, int *value);   // ATTR_VISIBLE, ATTR_WINDOW_ZOOM
int GetPanelAttribute(int panel, int attribute, char *text, size_t size);   // ATTR_TITLE
int SetPanelCharacterSet(int panel, int charset);
// Where a panel's window lies and how large it is, as text to keep between
// runs; given back, the window goes there again, moved onto the screen
// when that screen is gone or smaller.  Text that is not a place is ignored
// (UI_ERR_BAD_VALUE).
std::string GetPanelPlace(int panel);
int SetPanelPlace(int panel, const std::string &place);

// ---- controls ----
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, const char *text);
int GetCtrlVal(int panel, int control, int *value);   // a list box yields the selected item's value
int GetCtrlVal(int panel, int control, char *text, size_t size);
int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, const char *text);
int GetCtrlAttribute(int panel, int control, int attribute, int *value);
int GetCtrlAttribute(int panel, int control, int attribute, char *text, size_t size);
// The control that gets the keyboard when its panel is shown.
int SetActiveCtrl(int panel, int control);

// ---- tables ----
struct Point {
    int x;   // column, from 1
    int y;   // row, from 1
};
Point MakePoint(int column, int row);
int SetTableCellVal(int panel, int table, Point cell, int value);
int SetTableCellVal(int panel, int table, Point cell, const char *text);
int GetTableCellVal(int panel, int table, Point cell, int *value);
int GetTableCellVal(int panel, int table, Point cell, char *text, size_t size);   // a ring cell reads as its item text
int SetTableCellValFromIndex(int panel, int table, Point cell, int index);
// ATTR_MARKED, ATTR_FLAGGED; ATTR_TEXT_COLOR and ATTR_FILL_COLOR (0xRRGGBB,
// -1 for none); ATTR_TOOLTIP_TEXT (text: what the cell says of itself when
// the mouse rests on it, beside a refused entry's own words).
int SetTableCellAttribute(int panel, int table, Point cell, int attribute, int value);
int SetTableCellAttribute(int panel, int table, Point cell, int attribute, const char *text);
int GetTableCellAttribute(int panel, int table, Point cell, int attribute, int *value);
int GetTableCellAttribute(int panel, int table, Point cell, int attribute, char *text, size_t size);
// Rows: count, added (index -1 appends; new cells as their columns want
// them), removed, and scrolled into view.  Text columns ("text" in the
// panel file) take text with SetTableCellVal and are not edited.
int GetNumTableRows(int panel, int table, int *rows);
int InsertTableRows(int panel, int table, int index, int count);
int DeleteTableRows(int panel, int table, int index, int count);
int ShowTableRow(int panel, int table, int row);
// Header labels of a row or a column (from 1).
int SetTableRowLabel(int panel, int table, int row, const char *text);
int SetTableColumnLabel(int panel, int table, int column, const char *text);
int SetTableColumnWidth(int panel, int table, int column, int pixels);
// A column (from 1) shown or hidden.
int SetTableColumnVisible(int panel, int table, int column, int visible);
// An integer column shown in hex ("0x1F00") or in decimal; a cell takes
// either as typed.
int SetTableColumnHex(int panel, int table, int column, int hex);
// How the items of a table's ring column are shown and offered (count
// labels in the items' order); the cells keep the items themselves.
int SetTableRingLabels(int panel, int table, const char *const *labels, int count);
// The selected cells, at most max of them: their number.
int GetTableSelection(int panel, int table, Point *cells, int max);

// ---- list boxes (and rings: their items) ----
int ClearListCtrl(int panel, int control);
int InsertListItem(int panel, int control, int index, const char *label, int value);   // index -1 appends
int GetNumListItems(int panel, int control, int *count);   // list boxes and rings
// Takes the list box's item whose value is `value` out of it (the item
// after it, else before it, is picked then); UI_ERR_BAD_VALUE when none has it.
int DeleteListItemOfValue(int panel, int control, int value);
// The label of item index (from 0) of a list box or ring; it must fit in size.
int GetLabelFromIndex(int panel, int control, int index, char *label, size_t size);

// ---- pictures ----
int DisplayImageFile(int panel, int control, const char *file);

// ---- menus ----
int SetMenuBarAttribute(int menubar, int id, int attribute, int value);
int SetMenuBarAttribute(int menubar, int id, int attribute, const char *text);
int GetMenuBarAttribute(int menubar, int id, int attribute, int *value);
int GetMenuBarAttribute(int menubar, int id, int attribute, char *text, size_t size);

// ---- pop-ups (tests answer them through Ui_Script_Answer) ----
int MessagePopup(const char *title, const char *message);
int ConfirmPopup(const char *title, const char *question);   // 1 yes, 0 no
// A question with up to three buttons (a null or "" label leaves a button
// out): the number of the button chosen, 1-3; Escape or closing the window
// chooses the last button given.
int GenericMessagePopup(const char *title, const char *message, const char *button1, const char *button2,
                        const char *button3);
// A window showing a longer text to read and copy: its Close button (and a
// Copy button with copy_label, when given) ; returns when it is closed.
int TextPopup(const char *title, const char *text, const char *close_label, const char *copy_label);
inline constexpr int VAL_SAVE_BUTTON = 1;
inline constexpr int VAL_LOAD_BUTTON = 2;
// Non-zero when a path was chosen; path receives at most size bytes.  A
// save dialog adds default_name's suffix ("*.json") to a name typed without
// one, before it asks whether to replace a file of that name.
int FileSelectPopup(const char *directory, const char *default_name, const char *filter, const char *title,
                    int button, int restrict_dir, int restrict_ext, int allow_cancel, int allow_make_dir,
                    char *path, size_t size);

// A small form to fill in: text fields, each a label and its text (edited
// in place, at most size bytes), then one choice among labels (its index,
// edited in place; none when choice_count is 0), with OK and Cancel.  1
// for OK, 0 for Cancel, Escape or closing it.  Scripted, the answer
// "text 1|text 2|...|choice" fills it in and says OK; "" cancels.
struct FormField {
    const char *label;
    char *text;
    size_t size;
};
int FormPopup(const char *title, const char *message, FormField *fields, int field_count, const char *choice_label,
              const char *const *choices, int choice_count, int *choice, const char *ok_label, const char *cancel_label);

// A menu at the mouse pointer with count items: the number of the item
// chosen (from 1), or 0 when none was (Escape, a click elsewhere).
int RunPopupMenu(const char *const *items, int count);

// ---- the clipboard ----
int ClipboardPutText(const char *text);
// The clipboard's text into text (at most size bytes, terminated): its
// length, or -1 when it does not fit (nothing is copied).
int ClipboardGetText(char *text, size_t size);

// ---- the event queue ----
// Runs what is pending (input, timer ticks) through the callbacks, one
// callback at a time, each to completion.
int ProcessSystemEvents();
// A function the event queue runs at the end of each turn, as one more
// callback (never while another runs): what the program does between two
// turns, such as taking news from another thread.  Null for none.
void Ui_Set_Turn_Hook(void (*hook)());
// Waits until something happens (input, a timer, Ui_Wake) and runs it, but
// no longer than max_s: the event loop's pause between two turns.
void Ui_Wait_For_Events(double max_s);
// Ends that wait at once; safe from any thread (another thread has news).
void Ui_Wake();
// The desktop session ends (log-off, shut-down; the system ends the program
// soon after): end is called at once, from the window's thread.
void Ui_On_Session_End(void (*end)());

// ---- folders ----
int SetDir(const char *path);   // negative when the folder cannot be entered
int MakeDir(const char *path);

// ---- for tests only ----
// The next pop-ups are answered in order instead of asking a person:
// MessagePopup takes any answer, ConfirmPopup 1 or 0, FileSelectPopup a
// path ("" for cancel), RunPopupMenu the item's number, FormPopup its
// fields and choice ("host|3001|1").
void Ui_Script_Answer(const char *answer);
// What the pop-ups showed, "title|text" per line ("title|default name|filter"
// for a file dialog), since the last call.
const char *Ui_Popup_Log();
// Real input, sent through the widgets as a person's would be: to a
// control, or to the panel itself (control 0: close, F1).  List clicks take
// the row (from 1) in data1, table right clicks row and column, a numeric
// value is typed and entered.
enum UiInput {
    INPUT_CLICK = 1, INPUT_RIGHT_CLICK, INPUT_KEY_F1, INPUT_KEY_ENTER, INPUT_CLOSE, INPUT_SET_VALUE,
    INPUT_SHORTCUT,    // Ctrl + the letter in data1, to the widget that has the keyboard
    INPUT_WHEEL,       // data1 notches of the mouse wheel over the control (up when positive)
    INPUT_EDIT_CELL,   // a double click on table cell row data1, column data2: its editor opens
    INPUT_FOCUS,       // the keyboard goes to the control, as a click into it would give it
    INPUT_SELECT_CELL, // Ctrl+click on table cell row data1, column data2: added to the selection
    INPUT_KEY_ESCAPE,  // Escape to the control (or the panel)
};
int Ui_Simulate(int panel, int control, int input, int data1, int data2);
// Types text on the keyboard into whatever has the keyboard in the panel,
// without Enter.
int Ui_Simulate_Typing(int panel, const char *text);
// A pop-up that no scripted answer awaits is answered "no" (or cancel) at
// once and named on standard error, instead of waiting for a person.
void Ui_Script_Unattended(int on);
// The refusal a number field or table cell shows for an entry outside its
// range ("" when it shows none), into text of size bytes.
int Ui_Refused_Entry(int panel, int control, Point cell, char *text, size_t size);
// 1 when the control's current text is shown whole, 0 when it is cut (a
// ring's item, a fitted label's text too long even when drawn small).
int Ui_Text_Fits(int panel, int control);
// Where a control lies in its panel's window, in pixels.
int Ui_Control_Rect(int panel, int control, int *x, int *y, int *width, int *height);
// Chooses a menu item as a person would.
int Ui_Simulate_Menu(int menubar, int item);
// Every text a person can read on a panel, one per line: its title, the
// visible labels, buttons, group titles, ring items, table headers and
// tooltips, and the titles and items of its menus.
std::string Ui_Visible_Texts(int panel);
// The next panel built from form (its file name, "Tarvox.uir") is changed
// before it is bound, as a faulty form would be: the widget named object
// gets property (an "orn..." property) set to value, a number where value
// is one, or loses it where value is "".  Changes pile up until that load.
void Ui_Test_Alter_Form(const char *form, const char *object, const char *property, const char *value);
// The next save dialog is used as a person would: name typed into its file
// name field and Enter; a question that follows (a file of that name is
// there) answered replace (1) or not (0), the dialog then cancelled.  Its
// question, "" when none came, is read with Ui_Test_Save_Question.
void Ui_Test_Type_In_Save_Dialog(const char *name, int replace);
const char *Ui_Test_Save_Question();
// Renders a panel to a PNG file.
int Ui_Grab(int panel, const char *png_file);
// How many pixels of a PNG file have the colour rgb (0xRRGGBB), within
// tolerance in each channel; negative when the file cannot be read.
int Ui_Count_Colour(const char *png_file, int rgb, int tolerance);
// Tests: the desktop gives the program a dark palette (1: Adwaita's dark
// colours, the style left as it is) or takes it back (0), as a desktop's
// theme switched while the program runs would.
void Ui_Test_Desktop_Palette(int dark);
// A table cell's text as it is shown ("0x1F00" for 7936 in a hex column).
std::string Ui_Cell_Shown_Text(int panel, int table, Point cell);
// Where a table cell lies in its panel's window (as Ui_Control_Rect).
int Ui_Cell_Rect(int panel, int table, Point cell, int *x, int *y, int *width, int *height);
// The contrast of what is drawn in a rectangle of a PNG file, as a person
// sees it: its ground (the colour most of its pixels have) against its ink
// (the pixel that differs most from the ground); both as 0xRRGGBB when
// asked.  Negative when the file cannot be read or the rectangle is empty.
double Ui_Measured_Contrast(const char *png_file, int x, int y, int width, int height, int *ground, int *ink);

// ---- plot windows: values over time ----
// A window that plots up to 8 series against time, scrolling, keeping the
// last keep_s seconds; its own Pause and Save image buttons carry the
// labels given (Save image asks for a PNG file).  Handle > 0, or negative.
int NewPlotWindow(const char *title, int series, const char *const *names, double keep_s, const char *pause_label,
                  const char *save_label);
int PlotSetAxisTitles(int plot, const char *time_title, const char *value_title);
// One point of every series at time t_s (seconds, any origin).
int PlotAppend(int plot, double t_s, const double *values, int count);
// The colours of series 1 to 8 (0xRRGGBB), told apart on light and dark
// backgrounds.
extern const int kPlotSeriesColours[8];
// Points kept in the plot's series (for tests), and its picture.
int PlotPointCount(int plot);
int PlotSaveImage(int plot, const char *png_file);
int PlotIsShown(int plot);
int DiscardPlot(int plot);
