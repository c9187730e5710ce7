// From the scan panel to a filled main panel: first contact, Read all and
// the data buffer, against the simulated converter on a real pty, with the
// real panels offscreen.
#include "ui/gui_state.h"
#include "app/shell.h"
#include "panel/orn_rw_api.h"
#include "platform/device_list.h"
#include "platform/orn_status.h"
#include "platform/serial.h"
#include "platform/ui_toolkit.h"
#include "tests/support/device_ui.h"
#include "ui/ui_ids.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace device_ui;
using FirstContact = DeviceUi;

TEST_F(FirstContact, PickingTheConverterShowsItsWholeConfiguration)
{
    // Mode 3 makes both ports masters, so this case reads both command tables and hides the device
    // ID, as the checks below show.
    device(state(3));
    pick();
    // A good first contact swaps the panels: the scan panel is hidden and the main panel takes its
    // place.
    EXPECT_EQ(panel_visible(gv.scan), 0);
    EXPECT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "... #000000");
    EXPECT_EQ(attribute(gv.scan, SCAN_PROGRESS, ATTR_VISIBLE), 0);
    EXPECT_EQ(attribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE), 0);
    EXPECT_EQ(text(gv.panel, MAIN_REG1F00_TEXT), "0xA5");
    // Each pair is a main-panel control and the value first contact must leave in it from the
    // simulated converter's configuration.
    const struct { int id, value; } settings[] = {
        {MAIN_DEVICE_ID, 17},   {MAIN_TX1_BAUD, 5},        {MAIN_TX1_FORMAT, 2},      {MAIN_TX2_BAUD, 7},
        {MAIN_TX2_FORMAT, 3},   {MAIN_TX1_TIMEOUT, 1111},  {MAIN_TX1_INTERVAL, 2222}, {MAIN_TX2_TIMEOUT, 3333},
        {MAIN_TX2_INTERVAL, 4444}, {MAIN_TX1_MASTER, 1},   {MAIN_TX1_SLAVE, 0},       {MAIN_TX2_MASTER, 1},
        {MAIN_TX2_SLAVE, 0},
    };
    for (auto s : settings)
        EXPECT_EQ(value(gv.panel, s.id), s.value) << "control " << s.id;
    // Mode 3 reads both tables, so all 40 rows of Tx1 and of Tx2 must match what the simulator
    // holds; ASSERT stops at the first wrong row so the output stays short.
    for (int t = 1; t <= 2; ++t)
        for (int r = 1; r <= 40; ++r)
            ASSERT_EQ(table_row(t == 1 ? MAIN_TX1_COMMANDS : MAIN_TX2_COMMANDS, r), expected_row(t, r)) << t << "/" << r;
    // The buffer holds 500 words, the count that the final request asks for (0x01F4 = 500 from
    // register 9).
    for (int i = 0; i < 500; ++i) {
        int v = 0;
        GetTableCellVal(gv.panel, MAIN_DATA_BUFFER, MakePoint(1, i + 1), &v);
        ASSERT_EQ(v, device_word(i)) << "word " << i;
    }
    EXPECT_EQ(attribute(gv.panel, MAIN_DEVICE_ID, ATTR_VISIBLE), 0) << "both masters: no device ID";
    EXPECT_EQ(gv.port, kCom);
    // Opening the port from another process fails with COM_ERR_BUSY, which shows the program keeps
    // the port open after first contact.
    EXPECT_EQ(Open_In_Other_Process(kCom), COM_ERR_BUSY) << "the port stays open";
    // Starting at -1 means a zoom that was never read cannot pass as VAL_NO_ZOOM; with SCAN_MODE
    // left alone the panel is not maximised.
    int zoom = -1;
    GetPanelAttribute(gv.panel, ATTR_WINDOW_ZOOM, &zoom);
    EXPECT_EQ(zoom, VAL_NO_ZOOM);
}

TEST_F(FirstContact, EveryFrameAndWaitOfFirstContact)
{
    device(state(3));
    pick();
    auto req = requests();
    std::vector<std::string> expected;
    // Builds a read-holding-registers request to slave 1 for one register, CRC appended; for
    // 0x1F00 the bytes are "01 03 1F 00 00 01".
    auto reg = [](int address) {
        char f[32];
        std::snprintf(f, sizeof f, "01 03 %02X %02X 00 01", address >> 8, address & 0xFF);
        return To_Hex(With_Crc(Hex(f)));
    };
    // A row request puts the block in the address low byte and the row number in the count field,
    // e.g. block 5, row 17 gives "01 03 00 05 00 11".
    auto row = [](int block, int r) {
        char f[32];
        std::snprintf(f, sizeof f, "01 03 00 %02X 00 %02X", block, r);
        return To_Hex(With_Crc(Hex(f)));
    };
    // The identification word first, then the device ID, the mode, and Tx1's baud rate and format,
    // before Tx1's 40 rows.
    for (int a : {0x1F00, 2, 1, 3, 4})
        expected.push_back(reg(a));
    for (int r = 1; r <= 40; ++r)
        expected.push_back(row(5, r));
    for (int a : {6, 7})
        expected.push_back(reg(a));
    for (int r = 1; r <= 40; ++r)
        expected.push_back(row(8, r));
    for (int a : {10, 11, 12, 13})
        expected.push_back(reg(a));
    // The buffer read, with its CRC written out: 500 words from register 9, always the last
    // request of first contact.
    expected.push_back("01 03 00 09 01 F4 95 DF");
    // 92 requests in all: 5 single reads, 40 Tx1 rows, 2 singles, 40 Tx2 rows, 4 singles and the
    // buffer read.
    ASSERT_EQ(req.size(), expected.size());
    // The device sees each request a little after it was sent, and on a
    // busy machine now and then some milliseconds later: a late request
    // shortens the gap before the next one.  So the typical gap (median) is
    // held to the wait, and the whole span to the sum of the waits.
    double waits = 0;
    std::vector<double> single_gaps, row_gaps;
    for (size_t i = 0; i < req.size(); ++i) {
        EXPECT_EQ(req[i].second, expected[i]) << "request " << i + 1;
        if (i + 1 < req.size()) {
            // A gap is classed by the request that opens it: after a row read the wait is 10 ms,
            // after any other read 100 ms.
            bool row = req[i].second.rfind("01 03 00 05", 0) == 0 || req[i].second.rfind("01 03 00 08", 0) == 0;
            (row ? row_gaps : single_gaps).push_back(req[i + 1].first - req[i].first);
            // 80 row gaps at 0.01 s and 11 single gaps at 0.1 s give waits = 1.9 s; the buffer
            // read, being last, opens no gap.
            waits += row ? 0.01 : 0.1;
        }
    }
    // Takes the vector by value so the caller's order is kept; with an even size it takes the
    // upper middle value, index 40 of 80.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    EXPECT_GE(median(single_gaps), 0.1);
    EXPECT_GE(median(row_gaps), 0.01);
    EXPECT_EQ(single_gaps.size(), 11u);
    EXPECT_EQ(row_gaps.size(), 80u);
    // The first-to-last span may fall at most 2 ms short of the summed waits, which allows for
    // timing jitter.
    EXPECT_GE(req.back().first - req.front().first, waits - 0.002);
}

TEST_F(FirstContact, ModesDecideWhatIsShownAndWhichTablesAreRead)
{
    // One row per mode: the flags say which port is master, and rows is 40 for each master port's
    // table.
    const struct { int mode, tx1, tx2, rows; } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 40}, {2, 0, 1, 40}, {3, 1, 1, 80}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mode);
        device(state(c.mode));
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
        EXPECT_EQ(row_reads(), c.rows);
        // A port's command table, timeout, interval, aux controls and master picture are shown
        // only when it is master, its slave picture only when it is not; the device ID is hidden
        // only when both are masters.
        const struct { int id, shown; } visible[] = {
            {MAIN_TX1_COMMANDS, c.tx1},    {MAIN_TX1_TIMEOUT, c.tx1},     {MAIN_TX1_INTERVAL, c.tx1},
            {MAIN_TX1_MASTER_AUX1, c.tx1}, {MAIN_TX1_MASTER_AUX2, c.tx1}, {MAIN_TX1_MASTER_PIC, c.tx1},
            {MAIN_TX1_SLAVE_PIC, !c.tx1},  {MAIN_TX2_COMMANDS, c.tx2},    {MAIN_TX2_TIMEOUT, c.tx2},
            {MAIN_TX2_INTERVAL, c.tx2},    {MAIN_TX2_MASTER_AUX1, c.tx2}, {MAIN_TX2_MASTER_AUX2, c.tx2},
            {MAIN_TX2_MASTER_PIC, c.tx2},  {MAIN_TX2_SLAVE_PIC, !c.tx2},  {MAIN_DEVICE_ID, !(c.tx1 && c.tx2)},
        };
        for (auto v : visible)
            EXPECT_EQ(attribute(gv.panel, v.id, ATTR_VISIBLE), v.shown) << "control " << v.id;
        EXPECT_EQ(value(gv.panel, MAIN_TX1_MASTER), c.tx1);
        EXPECT_EQ(value(gv.panel, MAIN_TX2_SLAVE), !c.tx2);
        // Going back to the scan panel and dropping the simulator lets the next mode start from
        // the scan panel with a new device.
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

TEST_F(FirstContact, UnknownModeReadsOnWithoutTablesAndSwitchesEveryToggleOff)
{
    device(state(7));
    // Tx1 is set to Master first, so the checks below prove that pick() clears a choice left over
    // from before.
    SetCtrlVal(gv.panel, MAIN_TX1_MASTER, 1);
    SetCtrlVal(gv.panel, MAIN_TX1_SLAVE, 0);
    pick();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS),
              "The converter reports mode 7; choose Master or Slave for each port before Write all #FF0000");
    // An unknown mode reads neither command table, yet the settings after them are still read (Tx2
    // interval 4444 below).
    EXPECT_EQ(row_reads(), 0);
    for (int toggle : {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, MAIN_TX2_MASTER, MAIN_TX2_SLAVE})
        EXPECT_EQ(value(gv.panel, toggle), 0) << "no earlier converter's choice is kept: " << toggle;
    for (int picture : {MAIN_TX1_MASTER_PIC, MAIN_TX1_SLAVE_PIC, MAIN_TX2_MASTER_PIC, MAIN_TX2_SLAVE_PIC})
        EXPECT_EQ(attribute(gv.panel, picture, ATTR_VISIBLE), 0) << picture;
    EXPECT_EQ(attribute(gv.panel, MAIN_TX1_COMMANDS, ATTR_VISIBLE), 0);
    EXPECT_EQ(attribute(gv.panel, MAIN_TX2_COMMANDS, ATTR_VISIBLE), 0);
    EXPECT_EQ(value(gv.panel, MAIN_TX2_INTERVAL), 4444) << "the reading went on";
}

TEST_F(FirstContact, EmptyListSaysSoAndOpensNothing)
{
    // With an empty answer scripted and an empty list, Enter only raises the popup, logged as
    // title|text with an empty title.
    Ui_Script_Answer("");
    Ui_Simulate(gv.scan, SCAN_COM_LIST, INPUT_KEY_ENTER, 0, 0);
    EXPECT_EQ(std::string(Ui_Popup_Log()), "|no COM port available\n");
    EXPECT_EQ(gv.port, 0);
    EXPECT_EQ(panel_visible(gv.scan), 1);
}

TEST_F(FirstContact, PortGoneSinceTheScan)
{
    device(state(3));
    // A port number planted beforehand shows that a failed open leaves gv.port as it was.
    gv.port = 225;   // an earlier pick
    sim_->stop();
    pick();
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "Open USB Com Error #FF0000");
    EXPECT_EQ(gv.port, 225) << "the failed port is never recorded";
    EXPECT_EQ(attribute(gv.scan, SCAN_PROGRESS, ATTR_VISIBLE), 0);
    EXPECT_EQ(panel_visible(gv.scan), 1);
}

TEST_F(FirstContact, AnotherDeviceIsRefusedAtTheIdentificationWord)
{
    device(state(3, "ident = 0x12A5\n"));
    // A marker value shows the refused reply's identification word is never written to the panel.
    SetCtrlVal(gv.panel, MAIN_REG1F00_TEXT, "0x00");
    pick();
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "Read error #FF0000");
    // Progress 1 marks a failure during the first stage, the configuration read; a failed buffer
    // read shows 2.
    EXPECT_EQ(value(gv.scan, SCAN_PROGRESS), 1);
    EXPECT_EQ(attribute(gv.scan, SCAN_PROGRESS, ATTR_VISIBLE), 1);
    EXPECT_EQ(text(gv.panel, MAIN_REG1F00_TEXT), "0x00");
    EXPECT_EQ(attribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE), 0) << "the scan panel shows the progress";
    EXPECT_EQ(panel_visible(gv.panel), 0);
    EXPECT_TRUE(port_free()) << "the port is closed again";
    // The refused identification word is the only request, and the port is closed again
    // afterwards.
    EXPECT_EQ(requests().size(), 1u) << "nothing is read after the identification word";
}

TEST_F(FirstContact, TimeOutOnTx1Row17StopsThereWithRowsBeforeItShown)
{
    // Requests: ident, device ID, mode, Tx1 baud, Tx1 format, rows 1..: row 17 is request 22.
    device(state(3), {"--fault", "none@22"});
    // Tx1's rows are filled with 255 and Tx2's baud set to 0 as markers, so the checks can show
    // which cells the failed read overwrote.
    for (int r = 1; r <= 40; ++r)
        SetTableCellVal(gv.panel, MAIN_TX1_COMMANDS, MakePoint(1, r), 255);
    SetCtrlVal(gv.panel, MAIN_TX2_BAUD, 0);
    pick();
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "Read error #FF0000");
    EXPECT_EQ(value(gv.scan, SCAN_PROGRESS), 1);
    for (int r = 1; r <= 16; ++r)
        EXPECT_EQ(table_row(MAIN_TX1_COMMANDS, r), expected_row(1, r));
    for (int r = 17; r <= 40; ++r) {
        int slave = 0;
        GetTableCellVal(gv.panel, MAIN_TX1_COMMANDS, MakePoint(1, r), &slave);
        EXPECT_EQ(slave, 255) << "row " << r << " keeps what it showed";
    }
    EXPECT_EQ(value(gv.panel, MAIN_TX2_BAUD), 0) << "nothing after the failing row is touched";
    // Request 22 is row 17 (5 single reads + 17); it is the last request sent, so nothing is
    // retried after the time-out.
    EXPECT_EQ(requests().size(), 22u);
    EXPECT_TRUE(port_free());
}

TEST_F(FirstContact, FailedBufferReadAfterAGoodReadAll)
{
    // Requests 1 to 91 are the configuration read; request 92, the buffer read, gets a bad low CRC
    // byte.
    device(state(3), {"--fault", "crc_lo@92"});   // 91 transfers of Read all, then the buffer
    pick();
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "Read error #FF0000");
    // Stage 2: the configuration read succeeded, so its values stay on the panel even though the
    // panel is not shown.
    EXPECT_EQ(value(gv.scan, SCAN_PROGRESS), 2);
    EXPECT_EQ(panel_visible(gv.panel), 0);
    EXPECT_EQ(value(gv.panel, MAIN_TX2_INTERVAL), 4444) << "Read all had filled the panel";
    EXPECT_TRUE(port_free());
}

TEST_F(FirstContact, MaximisedWhenAskedAndEnterPicksAsAClickDoes)
{
    device(state(0));
    // SCAN_MODE 1 asks for a maximised main panel; mode 0 keeps first contact short.
    SetCtrlVal(gv.scan, SCAN_MODE, 1);
    Ui_Simulate(gv.scan, SCAN_COM_LIST, INPUT_KEY_ENTER, 0, 0);
    // Enter only starts the pick; settle() lets it finish before the panel is checked.
    settle();
    EXPECT_EQ(panel_visible(gv.panel), 1);
    int zoom = -1;
    GetPanelAttribute(gv.panel, ATTR_WINDOW_ZOOM, &zoom);
    EXPECT_EQ(zoom, VAL_MAXIMIZE);
}

TEST_F(FirstContact, RenderedForPeopleToLookAt)
{
    device("");   // the simulator's own initial configuration
    pick();
    // Ui_Grab writes the connected main panel as a PNG into the screens folder and returns 0 on
    // success.
    EXPECT_EQ(Ui_Grab(gv.panel, (Screens_Dir() + "/main-panel-connected.png").c_str()), 0);
}

class Polling : public FirstContact {
protected:
    // Mode 0 gives the shortest first contact: 11 single reads and the buffer read, 12 requests.
    void connect(std::vector<std::string> args = {})
    {
        device(state(0), args);
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
    }
    // Each call clicks the Read buffer toggle, so calls alternate between on and off.
    void toggle() { Ui_Simulate(gv.panel, MAIN_READ_BUFFER, INPUT_CLICK, 0, 0); }
    // Counts every buffer-read frame the simulator saw, including the one from first contact,
    // which is why tests subtract a count taken earlier.
    int buffer_reads()
    {
        int n = 0;
        for (auto &[t, frame] : requests())
            n += frame == "01 03 00 09 01 F4 95 DF";
        return n;
    }
};

TEST_F(Polling, OnTicksFillTheTableOffStopsThem)
{
    connect();
    int before = buffer_reads();
    toggle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Reading buffer #0000FF");
    run_for(1.3);
    int during = buffer_reads() - before;
    EXPECT_GE(during, 2);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read buffer OK #008000");
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT).rfind("Last read ", 0), 0u) << text(gv.panel, MAIN_POLL_TEXT);
    EXPECT_EQ(gv.session->state(), SESSION_POLLING);
    char on_text[32];
    GetCtrlAttribute(gv.panel, MAIN_READ_BUFFER, ATTR_ON_TEXT, on_text, sizeof on_text);
    EXPECT_STREQ(on_text, "Reading");
    toggle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "--- #000000");
    // The count is taken after this pause, so a read already in progress at switch-off is not
    // counted as a new one.
    run_for(0.2);   // a tick under way when it was switched off ends
    int at_off = buffer_reads();
    run_for(1.2);
    EXPECT_EQ(buffer_reads(), at_off) << "no read after switching off";
    EXPECT_EQ(gv.session->state(), SESSION_IDLE);
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT), "");
    EXPECT_EQ(Open_In_Other_Process(kCom), COM_ERR_BUSY) << "switching off never closes the port";
}

TEST_F(Polling, FailedTickStopsWithReadBufferError)
{
    // Requests 1 to 12 are first contact and 13 is the first tick; from 14 on, the simulator stays
    // silent.
    connect({"--fault", "none@14+"});   // first contact in mode 0: 11 + 1; one good tick, then silence
    toggle();
    run_for(2.0);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read buffer Error #FF0000");
    EXPECT_EQ(value(gv.panel, MAIN_READ_BUFFER), 0) << "the toggle is off";
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT), "Polling stopped: no reply");
    EXPECT_EQ(gv.session->state(), SESSION_IDLE);
    // A failed tick closes the port, unlike switching the toggle off.
    EXPECT_TRUE(port_free());
    int reads = buffer_reads();
    run_for(0.8);
    EXPECT_EQ(buffer_reads(), reads) << "no tick follows";
}

TEST_F(Polling, SwitchingOnWithThePortGoneKeepsThePanelAndSaysWhy)
{
    connect();
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    run_for(0.1);   // Read all closes the port at its end
    sim_->stop();
    // The toggle is switched on after the simulator stopped, so opening the port fails when
    // polling starts.
    toggle();
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "check USB Virtual COM #000000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL).rfind("The converter on COM230 (", 0), 0u) << text(gv.panel, MAIN_DETAIL);
    EXPECT_NE(text(gv.panel, MAIN_DETAIL).find(") was unplugged. Plug it in again; your values are kept."),
              std::string::npos);
    EXPECT_EQ(value(gv.panel, MAIN_READ_BUFFER), 0);
    EXPECT_EQ(panel_visible(gv.panel), 1) << "the panel stays, with everything on it";
    EXPECT_EQ(panel_visible(gv.scan), 0);
    EXPECT_EQ(gv.session->state(), SESSION_LOST) << "and the converter is looked for";
}

}  // namespace
