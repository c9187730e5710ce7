// The toolkit on the program's real panel files, offscreen: what loads,
// what is refused, and how input reaches the callbacks.
#include "app/callbacks.h"
#include "platform/serial.h"
#include "platform/ui_toolkit.h"
#include "tests/support/ui_fixture.h"
#include "ui/ui_ids.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Every event a recording callback saw, as "name panel control event d1 d2".
std::vector<std::string> sSeen;

// Both the recorders and the expected lists build their lines with this one function, so an
// expected entry matches a recorded one only when name, panel, control, event and both data words
// all agree.
std::string seen(const char *name, int panel, int control, int event, int d1, int d2)
{
    std::ostringstream s;
    s << name << " " << panel << " " << control << " " << event << " " << d1 << " " << d2;
    return s.str();
}

// Defines f##_rec with the control-callback signature. It records each call under the stringized
// name and returns 0. For example, RECORD_CONTROL(TB_F) gives TB_F_rec, which records lines
// beginning "TB_F". The callback-data pointer is ignored.
#define RECORD_CONTROL(f)                                                            \
    int f##_rec(int panel, int control, int event, void *, int d1, int d2)           \
    {                                                                                \
        sSeen.push_back(seen(#f, panel, control, event, d1, d2));                    \
        return 0;                                                                    \
    }
// One recorder per control callback that SetUp binds under the program's own name, so the bindings
// held in the panel files lead to these recorders.
RECORD_CONTROL(LISTBOX_F)
RECORD_CONTROL(TB_F)
RECORD_CONTROL(Buffer_F)
RECORD_CONTROL(T_R_PARA_F)
RECORD_CONTROL(Tx_state_F)
RECORD_CONTROL(ORN_ID_change)
RECORD_CONTROL(Read_data_buf_F)

int Scan_F_rec(int panel, int event, void *, int d1, int d2)
{
    // A panel callback has no control, so 0 fills the control slot and its lines keep the same six
    // fields as the control lines.
    sSeen.push_back(seen("Scan_F", panel, 0, event, d1, d2));
    return 0;
}

void lang_F_rec(int menubar, int item, void *, int panel)
{
    // A menu callback is recorded with the menu bar in the panel slot, the item in the control
    // slot, event 0 and the panel in d1. This is the shape the input test expects: seen("lang_F",
    // menu_, MENUBAR_LANG_TCHINESE, 0, main_, 0).
    sSeen.push_back(seen("lang_F", menubar, item, 0, panel, 0));
}

// A callback that runs long and tries to let events in meanwhile.
int Read_F_long(int panel, int control, int event, void *, int d1, int d2)
{
    // Runs for about 0.2 s (10 × 0.02 s) and calls ProcessSystemEvents in between. The timer test
    // requires "Read_F ends" to follow "Read_F begins" directly, so no other callback may run from
    // inside this loop.
    sSeen.push_back(seen("Read_F begins", panel, control, event, d1, d2));
    // Enabling the read timer from inside the callback gives the queue a tick it could deliver
    // while the callback is still running.
    SetCtrlAttribute(panel, MAIN_READ_TIMER, ATTR_ENABLED, 1);
    for (int i = 0; i < 10; ++i) {
        Delay(0.02);
        ProcessSystemEvents();
    }
    // The end line carries no arguments, so the timer test compares it as a fixed string.
    sSeen.push_back("Read_F ends");
    return 0;
}

// The fixture loads the real panel files and routes chosen callback names to the recorders above.
// sSeen is shared by every test, so it is emptied each time.
class Toolkit : public UiTree {
protected:
    void SetUp() override
    {
        UiTree::SetUp();
        // sSeen lives at namespace scope and outlives each test, so lines from an earlier test
        // would otherwise show up in the next one's comparison.
        sSeen.clear();
        // The program's own table is registered first and the recorders after it. The expected
        // event lists depend on the names below reaching the recorders.
        App_Register_Callbacks();
        // Each entry fills only the slot for its kind. Scan_F takes the panel slot, lang_F the
        // menu slot, and all the others the control slot.
        const UiCallbackEntry recorders[] = {
            {"LISTBOX_F", nullptr, LISTBOX_F_rec, nullptr},   {"TB_F", nullptr, TB_F_rec, nullptr}, {"Buffer_F", nullptr, Buffer_F_rec, nullptr},
            {"T_R_PARA_F", nullptr, T_R_PARA_F_rec, nullptr}, {"Tx_state_F", nullptr, Tx_state_F_rec, nullptr},
            {"ORN_ID_change", nullptr, ORN_ID_change_rec, nullptr},
            {"Read_data_buf_F", nullptr, Read_data_buf_F_rec, nullptr},
            {"Read_F", nullptr, Read_F_long, nullptr},
            {"Scan_F", Scan_F_rec, nullptr, nullptr},        {"lang_F", nullptr, nullptr, lang_F_rec},
        };
        // The count comes from the array size, 10 entries here, so adding a recorder needs no
        // second edit.
        Ui_Register_Callbacks(recorders, (int)(sizeof recorders / sizeof recorders[0]));
    }
    void load()
    {
        // Scan.uir is named with backslashes and Tarvox.uir with slashes, so both separators must
        // resolve to the same ui folder.
        scan_ = LoadPanel(0, "..\\ui\\Scan.uir", SCAN);
        ASSERT_GT(scan_, 0) << Ui_Load_Error();
        main_ = LoadPanel(0, "../ui/Tarvox.uir", MAIN);
        ASSERT_GT(main_, 0) << Ui_Load_Error();
        // Only the main panel has a menu bar. The values test expects GetPanelMenuBar on the scan
        // panel to fail with UI_ERR_BAD_ID.
        menu_ = GetPanelMenuBar(main_);
        ASSERT_GT(menu_, 0);
    }
    // The handles start at 0, which every ASSERT_GT above treats as a failed load.
    int scan_ = 0, main_ = 0, menu_ = 0;
};

TEST_F(Toolkit, PanelsLoadInTheirInitialState)
{
    load();
    int v = -1;
    // The timers start disabled, so nothing ticks until the program itself enables one.
    for (int timer : {MAIN_WRITE_TIMER, MAIN_READ_TIMER, MAIN_BUFFER_TIMER}) {
        ASSERT_EQ(GetCtrlAttribute(main_, timer, ATTR_ENABLED, &v), 0);
        EXPECT_EQ(v, 0) << "timer " << timer << " starts disabled";
    }
    for (auto [panel, progress] : {std::pair{scan_, SCAN_PROGRESS}, std::pair{main_, MAIN_PROGRESS}}) {
        ASSERT_EQ(GetCtrlAttribute(panel, progress, ATTR_VISIBLE, &v), 0);
        EXPECT_EQ(v, 0) << "progress indicator " << progress << " starts hidden";
    }
    // Neither language item starts ticked. Ticking is left to the program, as the input test also
    // checks after a menu choice.
    for (int item : {MENUBAR_LANG_ENGLISH, MENUBAR_LANG_TCHINESE}) {
        ASSERT_EQ(GetMenuBarAttribute(menu_, item, ATTR_CHECKED, &v), 0);
        EXPECT_EQ(v, 0) << "language item " << item << " starts unticked";
    }
    EXPECT_EQ(GetPanelAttribute(scan_, ATTR_VISIBLE, &v), 0);
    EXPECT_EQ(v, 0) << "a loaded panel is hidden";
    // The scan panel's progress bar starts with a maximum of 3.
    ASSERT_EQ(GetCtrlAttribute(scan_, SCAN_PROGRESS, ATTR_MAX_VALUE, &v), 0);
    EXPECT_EQ(v, 3);
    char text[64];
    EXPECT_EQ(GetMenuBarAttribute(menu_, MENUBAR_TX1_LOAD, ATTR_ITEM_NAME, text, sizeof text), 0);
    EXPECT_STREQ(text, "load");
    EXPECT_EQ(GetMenuBarAttribute(menu_, MENUBAR_VCOM, ATTR_MENU_NAME, text, sizeof text), 0);
    EXPECT_STREQ(text, "Virtual Com");
    EXPECT_EQ(GetCtrlAttribute(main_, MAIN_READ_BUFFER, ATTR_ON_TEXT, text, sizeof text), 0);
    EXPECT_STREQ(text, "Reading");
}

TEST_F(Toolkit, FormsThatBreakTheContractAreRefusedWithTheReason)
{
    struct Change {
        const char *object, *property, *value;
    };
    const struct {
        const char *what;
        std::vector<Change> changes;
        const char *reason;
    } cases[] = {
        {"a callback the program lacks", {{"MAIN_TX1_COMMANDS", "ornCallback", "Table_F"}},
         "names control callback Table_F, which the program lacks"},
        {"an id gone", {{"MAIN_STATUS", "ornId", "114"}}, "lacks MAIN_STATUS (id 14)"},
        {"a control of another kind", {{"MAIN_PROGRESS", "ornId", ""}, {"progressCaption", "ornLabelFor", ""}, {"progressCaption", "ornId", "5"}},
         "MAIN_PROGRESS is a text, not a progress"},
        {"an id twice", {{"MAIN_DETAIL", "ornId", "14"}}, "holds control id 14 twice"},
        {"another panel's number", {{"MAIN", "ornId", "2"}}, "holds no panel 1"},
    };
    // The changes of one case are applied together. The next load must fail with a report that
    // contains the case's reason. Example: setting MAIN_STATUS's ornId to 114 yields "lacks
    // MAIN_STATUS (id 14)", and giving MAIN_DETAIL id 14 then collides with MAIN_STATUS.
    for (auto &c : cases) {
        for (const Change &change : c.changes)
            Ui_Test_Alter_Form("Tarvox.uir", change.object, change.property, change.value);
        EXPECT_EQ(LoadPanel(0, "..\\ui\\Tarvox.uir", MAIN), UI_ERR_LOAD) << c.what;
        EXPECT_NE(std::string(Ui_Load_Error()).find(c.reason), std::string::npos) << c.what << ": " << Ui_Load_Error();
        // rfind(prefix, 0) == 0 holds only when the report begins with the form's file name.
        EXPECT_EQ(std::string(Ui_Load_Error()).rfind("Tarvox.uir: ", 0), 0u) << "the report names the form: " << Ui_Load_Error();
    }
    // A clean load after all the cases succeeds, which shows that each alteration applies to one
    // load only.
    EXPECT_GT(LoadPanel(0, "..\\ui\\Tarvox.uir", MAIN), 0) << "changes last one load: " << Ui_Load_Error();
    EXPECT_EQ(LoadPanel(0, "..\\ui\\Nonsense.uir", MAIN), UI_ERR_LOAD);
    EXPECT_NE(std::string(Ui_Load_Error()).find("Nonsense.uir: the program has no such panel"), std::string::npos) << Ui_Load_Error();
    // Scan.uir holds panel 1 only, so asking it for panel 2 fails.
    EXPECT_EQ(LoadPanel(0, "..\\ui\\Scan.uir", 2), UI_ERR_LOAD) << "the form holds panel 1 only";
}

TEST_F(Toolkit, InputReachesTheBoundCallbackWithItsArguments)
{
    load();
    DisplayPanel(scan_);
    // The list items carry the port numbers 97 and 225 as values. Inserting them fires no
    // callback, as the expected list shows.
    ASSERT_EQ(InsertListItem(scan_, SCAN_COM_LIST, -1, "USB Modbus RTU Converter - /dev/ttyACM0 (COM97)", 97), 0);
    ASSERT_EQ(InsertListItem(scan_, SCAN_COM_LIST, -1, "Simulated Modbus converter (COM225)", 225), 0);
    int n = 0, value = 0;
    EXPECT_EQ(GetNumListItems(scan_, SCAN_COM_LIST, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(GetCtrlVal(scan_, SCAN_COM_LIST, &value), 0);
    EXPECT_EQ(value, 97) << "the first port starts selected";

    // d1 of a click is a 1-based item index: 2 selects the second item, whose value is 225.
    Ui_Simulate(scan_, SCAN_COM_LIST, INPUT_CLICK, 2, 0);
    EXPECT_EQ(GetCtrlVal(scan_, SCAN_COM_LIST, &value), 0);
    EXPECT_EQ(value, 225);
    Ui_Simulate(scan_, SCAN_COM_LIST, INPUT_KEY_ENTER, 0, 0);
    Ui_Simulate(scan_, SCAN_COM_LIST, INPUT_KEY_F1, 0, 0);
    Ui_Simulate(scan_, 0, INPUT_KEY_F1, 0, 0);
    Ui_Simulate(scan_, 0, INPUT_CLOSE, 0, 0);
    // Simulated input is queued, and run_for lets the queue deliver it before the main panel's
    // input begins.
    run_for(0.05);

    DisplayPanel(main_);
    // The right click's 3 and 2 reach TB_F unchanged as d1 and d2.
    Ui_Simulate(main_, MAIN_TX1_COMMANDS, INPUT_RIGHT_CLICK, 3, 2);
    Ui_Simulate(main_, MAIN_TX1_MASTER, INPUT_CLICK, 0, 0);
    Ui_Simulate(main_, MAIN_DEVICE_ID, INPUT_SET_VALUE, 17, 0);
    Ui_Simulate(main_, MAIN_READ_BUFFER, INPUT_CLICK, 0, 0);
    Ui_Simulate_Menu(menu_, MENUBAR_LANG_TCHINESE);
    run_for(0.05);

    // The order matters. For the click, the panel callback hears EVENT_VAL_CHANGED with the list's
    // id in d1 before the list's own click-up and commit. The close request reaches Scan_F last.
    const std::vector<std::string> expected = {
        // The click picks another port: the panel hears of it first (the
        // items the program put in said nothing).
        seen("Scan_F", scan_, 0, EVENT_VAL_CHANGED, SCAN_COM_LIST, 0),
        seen("LISTBOX_F", scan_, SCAN_COM_LIST, EVENT_LEFT_CLICK_UP, 0, 0),
        seen("LISTBOX_F", scan_, SCAN_COM_LIST, EVENT_COMMIT, 0, 0),
        seen("LISTBOX_F", scan_, SCAN_COM_LIST, EVENT_KEYPRESS, VAL_F1_VKEY, 0),
        seen("Scan_F", scan_, 0, EVENT_KEYPRESS, VAL_F1_VKEY, 0),
        seen("Scan_F", scan_, 0, EVENT_CLOSE, 0, 0),
        seen("TB_F", main_, MAIN_TX1_COMMANDS, EVENT_RIGHT_CLICK, 3, 2),
        seen("Tx_state_F", main_, MAIN_TX1_MASTER, EVENT_COMMIT, 0, 0),
        seen("ORN_ID_change", main_, MAIN_DEVICE_ID, EVENT_COMMIT, 0, 0),
        seen("Read_data_buf_F", main_, MAIN_READ_BUFFER, EVENT_COMMIT, 0, 0),
        seen("lang_F", menu_, MENUBAR_LANG_TCHINESE, 0, main_, 0),
    };
    EXPECT_EQ(sSeen, expected);
    int v = -1;
    EXPECT_EQ(GetPanelAttribute(scan_, ATTR_VISIBLE, &v), 0) << "a close request leaves the panel to the program";
    EXPECT_EQ(GetCtrlVal(main_, MAIN_TX1_MASTER, &v), 0);
    // The click on MAIN_TX1_MASTER toggled its value to 1 before Tx_state_F was called.
    EXPECT_EQ(v, 1);
    EXPECT_EQ(GetCtrlVal(main_, MAIN_DEVICE_ID, &v), 0);
    EXPECT_EQ(v, 17);
    char text[32];
    EXPECT_EQ(GetCtrlAttribute(main_, MAIN_READ_BUFFER, ATTR_ON_TEXT, text, sizeof text), 0);
    EXPECT_EQ(GetMenuBarAttribute(menu_, MENUBAR_LANG_TCHINESE, ATTR_CHECKED, &v), 0);
    // Choosing the menu item calls lang_F but leaves the tick to the program.
    EXPECT_EQ(v, 0) << "choosing an item does not tick it: the program does";
}

TEST_F(Toolkit, TimersTickOnlyThroughTheEventQueueAndOneCallbackRunsAtATime)
{
    load();
    DisplayPanel(main_);
    ASSERT_EQ(SetCtrlAttribute(main_, MAIN_READ_TIMER, ATTR_ENABLED, 1), 0);
    // Delay only waits and pumps no events, so the enabled timer records nothing.
    Delay(0.1);
    EXPECT_TRUE(sSeen.empty()) << "no tick without the event queue";
    // run_for pumps the queue, and the first line must be a tick from T_R_PARA_F.
    run_for(0.05);
    ASSERT_FALSE(sSeen.empty());
    EXPECT_EQ(sSeen[0], seen("T_R_PARA_F", main_, MAIN_READ_TIMER, EVENT_TIMER_TICK, 0, 0));
    // The timer is disabled, the queue is drained for 0.03 s and the record is cleared, so the
    // long-callback check starts from nothing.
    SetCtrlAttribute(main_, MAIN_READ_TIMER, ATTR_ENABLED, 0);
    run_for(0.03);
    sSeen.clear();

    // Read all runs for 0.2 s and polls the queue itself: nothing gets in.
    Ui_Simulate(main_, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    // The lines are present straight after Ui_Simulate returns, so a click runs its callback at
    // once rather than through run_for.
    ASSERT_GE(sSeen.size(), 2u);
    EXPECT_EQ(sSeen[0].rfind("Read_F begins", 0), 0u);
    EXPECT_EQ(sSeen[1], "Read_F ends");
    // Read_F_long left the read timer enabled, so once the callback has ended the queue delivers
    // the tick as the third line.
    run_for(0.05);
    ASSERT_GE(sSeen.size(), 3u);
    EXPECT_EQ(sSeen[2], seen("T_R_PARA_F", main_, MAIN_READ_TIMER, EVENT_TIMER_TICK, 0, 0))
        << "the timer ticks once the long callback has ended";
}

TEST_F(Toolkit, ValuesCellsAndAttributesByIdAndBadOnesRefused)
{
    load();
    // MakePoint takes the column first, so this is column 2, row 40.
    Point cell = MakePoint(2, 40);
    char text[16];
    int v = 0;
    // Index 5 into the ring cell of column 2 reads back as that item's text, "10".
    EXPECT_EQ(SetTableCellValFromIndex(main_, MAIN_TX2_COMMANDS, cell, 5), 0);
    EXPECT_EQ(GetTableCellVal(main_, MAIN_TX2_COMMANDS, cell, text, sizeof text), 0);
    EXPECT_STREQ(text, "10") << "a ring cell reads as its item text";
    EXPECT_EQ(SetTableCellVal(main_, MAIN_TX2_COMMANDS, MakePoint(3, 1), 4660), 0);
    EXPECT_EQ(GetTableCellVal(main_, MAIN_TX2_COMMANDS, MakePoint(3, 1), &v), 0);
    EXPECT_EQ(v, 4660);
    // The data buffer holds signed 16-bit words: -32768 here and 32767 below are accepted, and
    // 32768 is refused.
    EXPECT_EQ(SetTableCellVal(main_, MAIN_DATA_BUFFER, MakePoint(1, 500), -32768), 0);
    EXPECT_EQ(GetTableCellVal(main_, MAIN_DATA_BUFFER, MakePoint(1, 500), &v), 0);
    EXPECT_EQ(v, -32768);
    EXPECT_EQ(SetCtrlVal(main_, MAIN_STATUS, "Read OK"), 0);
    EXPECT_EQ(SetCtrlAttribute(main_, MAIN_STATUS, ATTR_TEXT_COLOR, VAL_DK_GREEN), 0);
    EXPECT_EQ(GetCtrlVal(main_, MAIN_STATUS, text, sizeof text), 0);
    EXPECT_STREQ(text, "Read OK");
    EXPECT_EQ(GetCtrlAttribute(main_, MAIN_STATUS, ATTR_TEXT_COLOR, &v), 0);
    EXPECT_EQ(v, VAL_DK_GREEN);
    // The label is UTF-8: four ASCII bytes plus two three-byte characters make 10 bytes, which
    // with the terminator fits the 16-byte buffer.
    EXPECT_EQ(SetCtrlAttribute(main_, MAIN_TX1_BAUD, ATTR_LABEL_TEXT, "Tx1 鮑率"), 0);
    EXPECT_EQ(GetCtrlAttribute(main_, MAIN_TX1_BAUD, ATTR_LABEL_TEXT, text, sizeof text), 0);
    EXPECT_STREQ(text, "Tx1 鮑率");
    // With a size of 4, three bytes "Rea" plus the terminator come back, and the call still
    // returns 0.
    EXPECT_EQ(GetCtrlVal(main_, MAIN_STATUS, text, 4), 0);
    EXPECT_STREQ(text, "Rea") << "a short buffer gets a cut, terminated text";

    // Rings carry device codes; a code the ring does not list is kept.
    EXPECT_EQ(SetCtrlVal(main_, MAIN_TX1_BAUD, 3), 0);
    // Code 3 reads back even though the ring lists no such code: rings carry device codes, not
    // indexes.
    EXPECT_EQ(GetCtrlVal(main_, MAIN_TX1_BAUD, &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(SetCtrlVal(main_, MAIN_TX2_FORMAT, 12), 0);
    EXPECT_EQ(GetCtrlVal(main_, MAIN_TX2_FORMAT, &v), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(SetCtrlVal(main_, MAIN_TX2_FORMAT, 1), 0);
    EXPECT_EQ(GetCtrlVal(main_, MAIN_TX2_FORMAT, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(SetCtrlVal(main_, MAIN_TX1_TIMEOUT, 65535), 0) << "numeric controls hold any 16-bit register";
    EXPECT_EQ(SetCtrlVal(main_, MAIN_DEVICE_ID, 65535), 0);
    // 255 is the largest slave address a command cell accepts, and 256 is refused in the list
    // below.
    EXPECT_EQ(SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(1, 1), 255), 0);
    // Row 40 is the last row of the command table, and row 41 is refused below.
    EXPECT_EQ(SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(4, 40), 65535), 0);
    EXPECT_EQ(SetTableCellVal(main_, MAIN_DATA_BUFFER, MakePoint(1, 1), 32767), 0);

    // Each call runs while the array is initialised, in the listed order, so GetCtrlVal on the
    // empty list writes into v then. Only the return codes are compared afterwards.
    const struct { const char *what; int result, expected; } refused[] = {
        {"slave address above 255", SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(1, 1), 256), UI_ERR_BAD_VALUE},
        {"register above 65535", SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(3, 1), 65536), UI_ERR_BAD_VALUE},
        {"negative count", SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(4, 1), -1), UI_ERR_BAD_VALUE},
        {"buffer word beyond 16 bits", SetTableCellVal(main_, MAIN_DATA_BUFFER, MakePoint(1, 1), 32768), UI_ERR_BAD_VALUE},
        {"unknown panel", SetCtrlVal(999, MAIN_STATUS, 1), UI_ERR_BAD_HANDLE},
        {"unknown control", SetCtrlVal(main_, 99, 1), UI_ERR_BAD_ID},
        {"unknown attribute", SetCtrlAttribute(main_, MAIN_STATUS, 999, 1), UI_ERR_BAD_ATTRIBUTE},
        {"cell beyond the table", SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(1, 41), 1), UI_ERR_BAD_VALUE},
        {"cell column 0", SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(0, 1), 1), UI_ERR_BAD_VALUE},
        {"ring index beyond its items", SetTableCellValFromIndex(main_, MAIN_TX1_COMMANDS, MakePoint(2, 1), 6), UI_ERR_BAD_VALUE},
        {"number into a ring cell", SetTableCellVal(main_, MAIN_TX1_COMMANDS, MakePoint(2, 1), 3), UI_ERR_BAD_VALUE},
        {"table cell of a list", SetTableCellVal(scan_, SCAN_COM_LIST, MakePoint(1, 1), 3), UI_ERR_BAD_VALUE},
        {"value of an empty list", GetCtrlVal(scan_, SCAN_COM_LIST, &v), UI_ERR_BAD_VALUE},
        {"numeric beyond its range", SetCtrlVal(main_, MAIN_DEVICE_ID, 70000), UI_ERR_BAD_VALUE},
        {"text into a ring", SetCtrlVal(main_, MAIN_TX1_BAUD, "9600"), UI_ERR_BAD_VALUE},
        {"unknown menu bar", SetMenuBarAttribute(99, MENUBAR_LANG_ENGLISH, ATTR_CHECKED, 1), UI_ERR_BAD_HANDLE},
        {"unknown menu item", SetMenuBarAttribute(menu_, 99, ATTR_CHECKED, 1), UI_ERR_BAD_ID},
        {"missing picture file", DisplayImageFile(main_, MAIN_TX1_MASTER_PIC, "nowhere.png"), UI_ERR_BAD_VALUE},
        {"scan panel has no menu bar", GetPanelMenuBar(scan_), UI_ERR_BAD_ID},
    };
    // Each code is compared with its case's name, so a failure says which refusal changed.
    for (auto &r : refused)
        EXPECT_EQ(r.result, r.expected) << r.what;
    EXPECT_EQ(DiscardPanel(scan_), 0);
    // A second discard of the same handle fails, and so does any later call with it.
    EXPECT_EQ(DiscardPanel(scan_), UI_ERR_BAD_HANDLE) << "a discarded handle is gone";
    EXPECT_EQ(SetCtrlVal(scan_, SCAN_STATUS, "x"), UI_ERR_BAD_HANDLE);
    // Drains whatever the discards and refused calls queued before the fixture tears down.
    ProcessSystemEvents();
}

TEST_F(Toolkit, PathsWithBackslashesWork)
{
    // "..\\Commands" from the starting folder lands in dir_/Commands, so the program starts one
    // level below dir_, and backslashes are read as separators.
    std::filesystem::create_directory(dir_ + "/Commands");
    EXPECT_EQ(SetDir("..\\Commands"), 0);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_ + "/Commands"));
    EXPECT_EQ(SetDir("..\\bin"), 0);
    // A folder that does not exist gives -1.
    EXPECT_EQ(SetDir("..\\nowhere"), -1);
    EXPECT_EQ(MakeDir("..\\Made"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/Made"));
}

TEST_F(Toolkit, PopupsAnswerFromTheScriptAndLogWhatTheySaid)
{
    // Answers are queued in order, and each popup consumes the next one: the empty answer goes to
    // MessagePopup, "1" and "0" to the two confirms, the path to the save dialog, and the final
    // empty answer to the load dialog.
    Ui_Script_Answer("");
    Ui_Script_Answer("1");
    Ui_Script_Answer("0");
    Ui_Script_Answer("/tmp/tx1.txt");
    Ui_Script_Answer("");
    EXPECT_EQ(MessagePopup("", "No port"), 0);
    EXPECT_EQ(ConfirmPopup("Clear", "Sure?"), 1);
    EXPECT_EQ(ConfirmPopup("Clear", "Sure?"), 0);
    char path[64];
    EXPECT_EQ(FileSelectPopup("", "*.txt", "*.txt", "Save Tx1", VAL_SAVE_BUTTON, 0, 0, 1, 1, path, sizeof path), 1);
    EXPECT_STREQ(path, "/tmp/tx1.txt");
    EXPECT_EQ(FileSelectPopup("", "*.txt", "*.txt", "Load", VAL_LOAD_BUTTON, 0, 0, 1, 1, path, sizeof path), 0)
        << "an empty answer is a cancel";
    // Each popup logs one line with its fields joined by "|": title and message, or title and both
    // patterns for a file dialog. The empty title of the first popup gives "|No port".
    EXPECT_STREQ(Ui_Popup_Log(), "|No port\nClear|Sure?\nClear|Sure?\nSave Tx1|*.txt|*.txt\nLoad|*.txt|*.txt\n");
}

// The save dialog itself, typed into: a name without a suffix gets the
// dialog's before the dialog asks about a file of that name, so "site4"
// cannot replace site4.json unasked.
TEST_F(Toolkit, TheSaveDialogAddsTheSuffixBeforeItAsksAboutReplacing)
{
    // Unattended mode is switched off so that FileSelectPopup goes through the dialog that
    // Ui_Test_Type_In_Save_Dialog types into.
    Ui_Script_Unattended(0);
    std::string folder = dir_ + "/configs";
    std::filesystem::create_directories(folder);
    // An existing site4.json is what lets typing "site4" bring up the replace question once
    // ".json" has been added.
    Write_Text_File(folder + "/site4.json", "old\n");
    // Typed "site4" without replacing is cancelled with answer 0. With replacing it yields
    // site4.json. "site5" gets the suffix with no question asked, and "notes.txt" keeps its own
    // suffix.
    const struct {
        const char *typed;
        int replace;
        int chosen;             // FileSelectPopup's answer
        const char *path;       // chosen, in the folder
        const char *question;   // the start of the dialog's question, "" for none
    } cases[] = {
        {"site4", 0, 0, "", "site4.json already exists."},
        {"site4", 1, 1, "site4.json", "site4.json already exists."},
        {"site5", 0, 1, "site5.json", ""},
        {"notes.txt", 0, 1, "notes.txt", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.replace ? ", replace" : ""));
        Ui_Test_Type_In_Save_Dialog(c.typed, c.replace);
        char path[512] = "";
        EXPECT_EQ(FileSelectPopup(folder.c_str(), "*.json", "*.json", "Save configuration", VAL_SAVE_BUTTON, 0, 0, 1, 1,
                                  path, sizeof path),
                  c.chosen);
        if (c.chosen) {
            EXPECT_EQ(std::string(path), folder + "/" + c.path);
        }
        EXPECT_EQ(std::string(Ui_Test_Save_Question()).rfind(c.question, 0), 0u) << Ui_Test_Save_Question();
    }
    // The file still holds its old text after the dialog chose to replace it.
    EXPECT_EQ(Read_Text_File(folder + "/site4.json"), "old\n") << "a dialog never writes";
}

TEST_F(Toolkit, PlotsDrawEverySeriesWithAxesAndLegendAndKeepOnlyTheirTime)
{
    const char *names[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    // Nine series are over the limit, zero series are refused, and a window of 0 seconds keeps
    // nothing, so it is refused.
    EXPECT_LT(NewPlotWindow("Plot", 9, names, 60, "Pause", "Save image"), 0) << "eight series at most";
    EXPECT_LT(NewPlotWindow("Plot", 0, names, 60, "Pause", "Save image"), 0);
    EXPECT_LT(NewPlotWindow("Plot", 2, names, 0, "Pause", "Save image"), 0) << "some time to keep";
    int plot = NewPlotWindow("Plot", 8, names, 30, "Pause", "Save image");
    ASSERT_GT(plot, 0);
    ASSERT_EQ(PlotSetAxisTitles(plot, "seconds", "value"), 0);
    double values[8];
    // 101 points at times 5000 to 5100 s. Series 7 sits 1e6 below the others, so the drawing must
    // cope with a wide value range.
    for (int t = 0; t <= 100; ++t) {
        for (int i = 0; i < 8; ++i)
            values[i] = i * 1000.0 + (t % 10) * 50.0 - (i == 7 ? 1e6 : 0);   // one series far below the others
        ASSERT_EQ(PlotAppend(plot, 5000.0 + t, values, 8), 0);
    }
    EXPECT_EQ(PlotAppend(plot, 5101.0, values, 7), UI_ERR_BAD_VALUE) << "a point for every series";
    // With 30 s kept and the last point at 5100, times 5070 through 5100 stay, both ends included:
    // 31 points.
    EXPECT_EQ(PlotPointCount(plot), 31) << "the last 30 s, both ends kept";
    const std::string png = Screens_Dir() + "/plot-eight-series.png";
    ASSERT_EQ(PlotSaveImage(plot, png.c_str()), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(Ui_Count_Colour(png.c_str(), kPlotSeriesColours[i], 8), 20) << "series " << i + 1 << " drawn and in the legend";
    const double nan_values[8] = {NAN, INFINITY, 0, 0, 0, 0, 0, 0};
    // NaN and infinity in values are accepted and drawn as 0. A NaN time is refused instead.
    EXPECT_EQ(PlotAppend(plot, 5102.0, nan_values, 8), 0) << "a value that is no number is drawn as 0, not a fault";
    EXPECT_EQ(PlotAppend(plot, NAN, values, 8), UI_ERR_BAD_VALUE) << "a time that is no number";
    EXPECT_EQ(DiscardPlot(plot), 0);
    // After DiscardPlot the handle is unknown, so appending gives UI_ERR_BAD_HANDLE.
    EXPECT_EQ(PlotAppend(plot, 5103.0, values, 8), UI_ERR_BAD_HANDLE);
}

}  // namespace
