// The traffic monitor and the data-buffer window against the simulated
// converter: one row per exchange of a Read all, decoded, failures in red,
// filtered and saved as shown; everything kept from the start, whether the
// monitor is open or not; the
// grid in each format with changed values marked; export, recording and a
// plot that follow the polling.
#include "config/buffer_view.h"
#include "config/traffic.h"
#include "panel/views.h"
#include "tests/support/device_ui.h"

#include <sstream>

namespace {

using namespace device_ui;

class Views : public DeviceUi {
protected:
    // Starts the simulated converter from state 3 (with any extra state text and simulator
    // arguments), picks it in the scan and requires the main panel to be up.
    void connect(std::vector<std::string> args = {}, const std::string &extra = "")
    {
        device(state(3, extra), args);
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
    }
    int rows(int panel, int table)
    {
        // Starts at -1 so a failed row query reads as -1, never as a count.
        int n = -1;
        GetNumTableRows(panel, table, &n);
        return n;
    }
    std::string cell(int panel, int table, int row, int column)
    {
        // "?" is what a cell that could not be read returns.
        char t[2048] = "?";
        GetTableCellVal(panel, table, MakePoint(column, row), t, sizeof t);
        return t;
    }
    int cell_attribute(int panel, int table, int row, int column, int attr)
    {
        // -99 marks an attribute that could not be read, distinct from the -1 an unmarked fill
        // reports in the buffer test.
        int v = -99;
        GetTableCellAttribute(panel, table, MakePoint(column, row), attr, &v);
        return v;
    }
    void read_all()
    {
        // Clicks Read all and runs the event loop briefly; the checks that follow count on its
        // exchanges being logged by then.
        Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
        run_for(0.05);
    }
};

TEST_F(Views, TheMonitorShowsEveryExchangeOfAReadAllDecodedAndFailuresInRed)
{
    // Read all's requests after first contact (92): 93 on; Tx2's row 1 is 140.
    connect({"--fault", "exception=2@140"});
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_TRAFFIC);
    ASSERT_EQ(panel_visible(gv.traffic_panel), 1);
    EXPECT_EQ(rows(gv.traffic_panel, TRAFFIC_TABLE), 92) << "first contact's, kept before it was opened";
    read_all();
    // Read all: ident, 4 registers, 40 Tx1 rows, 2 codes, Tx2's row 1.
    ASSERT_EQ(rows(gv.traffic_panel, TRAFFIC_TABLE), 92 + 48);
    const int first = 93;
    // Rows are 1-based and table column c holds Traffic_Cells item c-1, so column 2 is the meaning
    // and column 5 the sent bytes.
    EXPECT_EQ(cell(gv.traffic_panel, TRAFFIC_TABLE, first, 2), "read identity -> 0xE8A5 (converter, id 0xA5)");
    EXPECT_EQ(cell(gv.traffic_panel, TRAFFIC_TABLE, first, 5), To_Hex(With_Crc(Hex("01 03 1F 00 00 01"))));
    // first + 5 is row 98: after the identity read and the four register reads comes Tx1's row 1.
    EXPECT_EQ(cell(gv.traffic_panel, TRAFFIC_TABLE, first + 5, 2).rfind("read Tx1 command row 1 -> slave 51, ", 0), 0u)
        << cell(gv.traffic_panel, TRAFFIC_TABLE, first + 5, 2);
    EXPECT_EQ(cell(gv.traffic_panel, TRAFFIC_TABLE, first + 47, 2),
              "read Tx2 command row 1 -> exception 2 illegal data address");
    // Row 140, the exception, is drawn in 0xC00000; the row before keeps colour 0.
    EXPECT_EQ(cell_attribute(gv.traffic_panel, TRAFFIC_TABLE, first + 47, 2, ATTR_TEXT_COLOR), 0xC00000)
        << "a failure, in red";
    EXPECT_EQ(cell_attribute(gv.traffic_panel, TRAFFIC_TABLE, first + 46, 2, ATTR_TEXT_COLOR), 0);
    EXPECT_EQ(text(gv.traffic_panel, TRAFFIC_COUNT), "140 exchanges kept, 140 shown");

    // Failures only; then saved as CSV: what is shown, cell for cell.
    SetCtrlVal(gv.traffic_panel, TRAFFIC_FILTER, TRAFFIC_FAILURES);   // as the ring's choice commits it
    Traffic_Filter_F(gv.traffic_panel, TRAFFIC_FILTER, EVENT_COMMIT, nullptr, 0, 0);
    // The single failure is the only row left.
    ASSERT_EQ(rows(gv.traffic_panel, TRAFFIC_TABLE), 1);
    std::vector<std::string> shown;
    for (int c = 1; c <= TRAFFIC_COLUMNS; ++c)
        shown.push_back(cell(gv.traffic_panel, TRAFFIC_TABLE, 1, c));
    // The file name the save dialog returns comes from the scripted answer; a .csv name saves CSV
    // and a .txt name plain text, each equal to what the shown row gives.
    Ui_Script_Answer(path("traffic.csv").c_str());
    Ui_Simulate(gv.traffic_panel, TRAFFIC_SAVE, INPUT_CLICK, 0, 0);
    EXPECT_EQ(Read_Text_File(path("traffic.csv")), Traffic_Csv({shown}, 0));
    Ui_Script_Answer(path("traffic.txt").c_str());
    Ui_Simulate(gv.traffic_panel, TRAFFIC_SAVE, INPUT_CLICK, 0, 0);
    EXPECT_EQ(Read_Text_File(path("traffic.txt")), Traffic_Text({shown}));
}

TEST_F(Views, AClosedMonitorKeepsEverythingAndAPausedOneCatchesUp)
{
    connect();
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_TRAFFIC);
    Ui_Simulate(gv.traffic_panel, 0, INPUT_CLOSE, 0, 0);
    EXPECT_EQ(panel_visible(gv.traffic_panel), 0);
    read_all();
    // Exchanges are logged whether the monitor is open or not: first contact's 92 plus Read all's
    // 91.
    EXPECT_EQ(gv.traffic.entries().size(), 92u + 91u) << "kept while nobody watched";

    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_TRAFFIC);
    EXPECT_EQ(rows(gv.traffic_panel, TRAFFIC_TABLE), 92 + 91) << "shown when it opens";
    Ui_Simulate(gv.traffic_panel, TRAFFIC_PAUSE, INPUT_CLICK, 0, 0);
    read_all();
    EXPECT_EQ(gv.traffic.entries().size(), 92u + 2 * 91u) << "kept while paused";
    EXPECT_EQ(rows(gv.traffic_panel, TRAFFIC_TABLE), 92 + 91) << "but the table holds still";
    // Unpausing fills the table with what was logged meanwhile.
    Ui_Simulate(gv.traffic_panel, TRAFFIC_PAUSE, INPUT_CLICK, 0, 0);
    EXPECT_EQ(rows(gv.traffic_panel, TRAFFIC_TABLE), 92 + 2 * 91);
    // Clear empties both the table and the log itself.
    Ui_Simulate(gv.traffic_panel, TRAFFIC_CLEAR, INPUT_CLICK, 0, 0);
    EXPECT_EQ(rows(gv.traffic_panel, TRAFFIC_TABLE), 0);
    EXPECT_TRUE(gv.traffic.entries().empty());
}

TEST_F(Views, TheBufferWindowShowsEachFormatMarksChangesExportsAndPlots)
{
    connect();   // the buffer holds device_word(i): still
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_BUFFER);
    ASSERT_EQ(panel_visible(gv.buffer_panel), 1);
    // Fifty rows of ten columns hold the 500 words, row r column c showing word (r-1)*10 + c-1, so
    // cell (50,10) is word 499.
    EXPECT_EQ(rows(gv.buffer_panel, BUFWIN_GRID), 50);
    EXPECT_EQ(cell(gv.buffer_panel, BUFWIN_GRID, 1, 1), std::to_string(device_word(0)));
    EXPECT_EQ(cell(gv.buffer_panel, BUFWIN_GRID, 50, 10), std::to_string(device_word(499)));

    SetCtrlVal(gv.buffer_panel, BUFWIN_FORMAT, BUF_HEX);
    Bufwin_Format_F(gv.buffer_panel, BUFWIN_FORMAT, EVENT_COMMIT, nullptr, 0, 0);
    char hex[8];
    // Row 2 column 4 is word 13; masking to 16 bits gives the four hex digits the grid shows.
    std::snprintf(hex, sizeof hex, "%04X", device_word(13) & 0xFFFF);
    EXPECT_EQ(cell(gv.buffer_panel, BUFWIN_GRID, 2, 4), hex);
    SetCtrlVal(gv.buffer_panel, BUFWIN_FORMAT, BUF_FLOAT_HL);
    Bufwin_Format_F(gv.buffer_panel, BUFWIN_FORMAT, EVENT_COMMIT, nullptr, 0, 0);
    // Paired words give 250 values, ten a row, so 25 rows.
    EXPECT_EQ(rows(gv.buffer_panel, BUFWIN_GRID), 25) << "250 values of 32 bits";
    // Back to signed, the format the export is checked in.
    SetCtrlVal(gv.buffer_panel, BUFWIN_FORMAT, BUF_SIGNED);
    Bufwin_Format_F(gv.buffer_panel, BUFWIN_FORMAT, EVENT_COMMIT, nullptr, 0, 0);

    // Export: the values now, with a header.
    Ui_Script_Answer(path("now").c_str());
    // The name given has no extension; the export writes now.csv.
    Ui_Simulate(gv.buffer_panel, BUFWIN_EXPORT, INPUT_CLICK, 0, 0);
    std::string exported = Read_Text_File(path("now.csv"));
    EXPECT_EQ(exported.rfind(Buffer_Csv_Header(), 0), 0u);
    // Consecutive values appear comma-separated, word 0 then word 1, after the header.
    EXPECT_NE(exported.find("," + std::to_string(device_word(0)) + "," + std::to_string(device_word(1)) + ","),
              std::string::npos);

    // Polling a moving buffer: changed values marked, the plot and the
    // recording follow every read.
    Ui_Simulate(gv.buffer_panel, BUFWIN_GRID, INPUT_SELECT_CELL, 1, 1);
    // Row 3 column 5 is word 20 + 4 = 24, and row 1 column 1 is word 0: the two words the plot
    // then follows.
    Ui_Simulate(gv.buffer_panel, BUFWIN_GRID, INPUT_SELECT_CELL, 3, 5);
    Ui_Simulate(gv.buffer_panel, BUFWIN_PLOT, INPUT_CLICK, 0, 0);
    ASSERT_GT(gv.plot, 0);
    EXPECT_EQ(gv.plotted, (std::vector<int>{0, 24}));
    Ui_Script_Answer(path("rec.csv").c_str());
    Ui_Simulate(gv.buffer_panel, BUFWIN_RECORD, INPUT_CLICK, 0, 0);
    EXPECT_EQ(gv.recording, path("rec.csv"));
    sim_.reset();
    // A simulator started in mode 3, whose buffer changes between reads, replaces the still one on
    // the same port.
    sim_ = std::make_unique<Simulator>(kCom, std::vector<std::string>{"--mode", "3"});   // a live buffer
    Ui_Simulate(gv.panel, MAIN_READ_BUFFER, INPUT_CLICK, 0, 0);
    run_for(2.2);
    int points = PlotPointCount(gv.plot);
    EXPECT_GE(points, 4) << "the first point, and one a tick";
    std::istringstream recorded(Read_Text_File(path("rec.csv")));
    std::string line;
    int lines = 0;
    while (std::getline(recorded, line)) {
        ++lines;
        // The header and every recorded line carry 500 commas: a time plus 500 values.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 500) << "line " << lines;
    }
    EXPECT_GE(lines, 4) << "the header and a line a tick";
    int changed = 0;
    for (int r = 1; r <= 50; ++r)
        for (int c = 1; c <= 10; ++c)
            changed += cell_attribute(gv.buffer_panel, BUFWIN_GRID, r, c, ATTR_FILL_COLOR) != -1;
    EXPECT_GT(changed, 100) << "a moving buffer: values changed since the last read are marked";
    // The plot and the buffer window are saved as images in the screens directory; both calls must
    // return 0.
    EXPECT_EQ(PlotSaveImage(gv.plot, (Screens_Dir() + "/plot.png").c_str()), 0);
    EXPECT_EQ(Ui_Grab(gv.buffer_panel, (Screens_Dir() + "/buffer-window.png").c_str()), 0);
}

}  // namespace
