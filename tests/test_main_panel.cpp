// The main panel's actions against the simulated converter: Write all,
// Read all, the Master/Slave toggles, the device ID and polling around
// them, in both languages.
#include "tests/support/device_ui.h"

namespace {

using namespace device_ui;

// Fixture for the main panel's actions. connect() notes how many requests the simulator has seen
// once the panel is up, and frames_since_connect() returns only the requests after that point.
// Counts in the tests therefore start at the action itself and leave out the first contact.
class MainPanel : public DeviceUi {
protected:
    // Starts the simulated converter from state(3, extra), with the extra state lines and the
    // simulator arguments passed through, then picks it. A failed ASSERT here leaves only this
    // helper; the test goes on, and its own checks then fail.
    void connect(const std::string &extra = "", std::vector<std::string> args = {})
    {
        device(state(3, extra), args);
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
        connected_requests_ = requests().size();
    }
    // Sends a click to a control of the main panel, as a user's click would.
    void click(int control) { Ui_Simulate(gv.panel, control, INPUT_CLICK, 0, 0); }
    // Copies the frame text (the pair's second member) of each request from connected_requests_
    // onward. If the list is no longer than that index, the result is empty.
    std::vector<std::string> frames_since_connect()
    {
        std::vector<std::string> out;
        auto req = requests();
        for (size_t i = connected_requests_; i < req.size(); ++i)
            out.push_back(req[i].second);
        return out;
    }
    // Stops the simulator before reading its device.txt, so a test calls this last: no exchange
    // can follow it.
    std::string saved_state()
    {
        sim_->stop();
        return Read_Text_File(path("device.txt"));
    }
    size_t connected_requests_ = 0;
};

// Turns spaced hex without a CRC into the full frame text, with the CRC appended, in the form the
// requests are compared in.
std::string frame(const char *hex_without_crc) { return To_Hex(With_Crc(Hex(hex_without_crc))); }

// Builds a function 06 write to slave 01. The register's high byte is fixed at 00, so only
// addresses below 256 fit. For example, write_frame(13, 77) gives "01 06 00 0D 00 4D" plus its
// CRC.
std::string write_frame(int address, int value)
{
    char f[40];
    std::snprintf(f, sizeof f, "01 06 00 %02X %02X %02X", address, value >> 8, value & 0xFF);
    return frame(f);
}

// Sets eight settings and all 40 rows of both tables, then checks every frame Write all sends, in
// order. It then reads everything back and checks the panel and the saved state.
TEST_F(MainPanel, WriteAllSendsEverySettingAndEveryRowAndReadsBackTheSame)
{
    connect();
    const struct { int control, address, value; } settings[] = {
        {MAIN_TX1_BAUD, 3, 1}, {MAIN_TX1_FORMAT, 4, 3}, {MAIN_TX2_BAUD, 6, 2}, {MAIN_TX2_FORMAT, 7, 0},
        {MAIN_TX1_TIMEOUT, 10, 65535}, {MAIN_TX1_INTERVAL, 11, 0}, {MAIN_TX2_TIMEOUT, 12, 500}, {MAIN_TX2_INTERVAL, 13, 77},
    };
    for (auto s : settings)
        ASSERT_EQ(SetCtrlVal(gv.panel, s.control, s.value), 0);
    // The two arrays share one index: the table's column 2 shows ring[i], and its write carries
    // codes[i]. So index 5 shows "10" and sends 16, and index 0 shows "N" and sends 0.
    const char *ring[] = {"N", "03", "04", "05", "06", "10"};
    const int codes[] = {0, 3, 4, 5, 6, 16};
    for (int t = 0; t < 2; ++t)
        for (int r = 1; r <= 40; ++r) {
            int table = t ? MAIN_TX2_COMMANDS : MAIN_TX1_COMMANDS;
            SetTableCellVal(gv.panel, table, MakePoint(1, r), (r * 7 + t) % 256);
            SetTableCellValFromIndex(gv.panel, table, MakePoint(2, r), (r + t) % 6);
            SetTableCellVal(gv.panel, table, MakePoint(3, r), (r * 1637 + t) % 65536);
            SetTableCellVal(gv.panel, table, MakePoint(4, r), 65535 - r - t);
        }
    // Counts no slave takes: sent only because the user says so.
    Ui_Popup_Log();
    Ui_Script_Answer("1");
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    ASSERT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    EXPECT_EQ(std::string(Ui_Popup_Log()).rfind("Rows that break Modbus rules|", 0), 0u);
    EXPECT_EQ(attribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE), 0);

    // Expected order: register 1 set to 3 first, then Tx1 baud and format (3, 4), the Tx1 rows,
    // Tx2 baud and format (6, 7), the Tx2 rows, and registers 10 to 13. That makes 3+40+2+40+4 =
    // 89 writes.
    std::vector<std::string> expected = {write_frame(1, 3), write_frame(3, 1), write_frame(4, 3)};
    // One frame per row. After 00, the register bytes are the block (5 for Tx1, 8 for Tx2) and the
    // row index k, counted from 0. The four columns follow: column 1 and column 2's code as one
    // byte each, and columns 3 and 4 as two bytes each, high byte first.
    auto rows = [&](int t, int block) {
        for (int k = 0; k < 40; ++k) {
            int r = k + 1, a = (r * 1637 + t) % 65536, c = 65535 - r - t;
            char f[64];
            std::snprintf(f, sizeof f, "01 06 00 %02X %02X %02X %02X %02X %02X %02X %02X", block, k, (r * 7 + t) % 256,
                          codes[(r + t) % 6], a >> 8, a & 0xFF, c >> 8, c & 0xFF);
            expected.push_back(frame(f));
        }
    };
    rows(0, 5);
    expected.push_back(write_frame(6, 2));
    expected.push_back(write_frame(7, 0));
    rows(1, 8);
    for (auto [a, v] : {std::pair{10, 65535}, {11, 0}, {12, 500}, {13, 77}})
        expected.push_back(write_frame(a, v));
    // Then each write read back, in the same order.
    const size_t writes = expected.size();
    // Each read-back is built from the write's text. Characters 9-10 hold its register byte. Row
    // frames (12 bytes, 35 characters) are told from plain writes (8 bytes, 23 characters) by
    // length. A row read asks for k+1 registers at the block, so Tx2 row 40 reads "01 03 00 08 00
    // 28"; a plain write reads 1.
    for (size_t i = 0; i < writes; ++i) {
        const std::string &w = expected[i];   // "01 06 00 AA ..."
        bool row = w.size() > 30;
        char f[40];
        std::snprintf(f, sizeof f, "01 03 00 %s 00 %02X", w.substr(9, 2).c_str(),
                      row ? std::stoi(w.substr(12, 2), nullptr, 16) + 1 : 1);
        expected.push_back(frame(f));
    }
    EXPECT_EQ(frames_since_connect(), expected);

    // Read all again: the panel shows what was written.
    for (int r = 1; r <= 40; ++r)
        SetTableCellVal(gv.panel, MAIN_TX1_COMMANDS, MakePoint(1, r), 0);
    Ui_Script_Answer("2");   // the cleared column is discarded
    // Read all must restore the 40 cleared column-1 cells from the converter, since the scripted
    // answer drops the panel's edits.
    click(MAIN_READ_ALL);
    run_for(0.3);
    ASSERT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
    for (auto s : settings)
        EXPECT_EQ(value(gv.panel, s.control), s.value) << "control " << s.control;
    for (int t = 0; t < 2; ++t)
        for (int r = 1; r <= 40; ++r) {
            std::string want = std::to_string((r * 7 + t) % 256) + " " + ring[(r + t) % 6] + " " +
                               std::to_string((r * 1637 + t) % 65536) + " " + std::to_string(65535 - r - t);
            ASSERT_EQ(table_row(t ? MAIN_TX2_COMMANDS : MAIN_TX1_COMMANDS, r), want) << t << "/" << r;
        }
    // Once Read all succeeds, the state the simulator keeps in device.txt holds the values
    // written, down to the last row of Tx2.
    std::string saved = saved_state();
    EXPECT_NE(saved.find("tx1_timeout = 65535\n"), std::string::npos);
    EXPECT_NE(saved.find("tx2_interval = 77\n"), std::string::npos);
    EXPECT_NE(saved.find("tx2_row_40 = 19 10 FF C9 FF D6\n"), std::string::npos);
}

// Each fault is given as a kind at a request number, counted from the simulator's start.
// Connecting takes 92 requests, so "sent" is the fault's number minus 92 and includes the failing
// request. For example, none@94 gives 2, exception=2@142 gives 50, and none@183 gives 89 writes
// plus 2 reads, 91.
TEST_F(MainPanel, WriteAllFailuresSayWhatWentWrong)
{
    // After first contact in mode 3 (92 requests), Write all sends: 93 mode,
    // 94-95 Tx1 baud and format, 96-135 Tx1 rows, 136-137 Tx2 baud and
    // format, 138-177 Tx2 rows (index 4 is request 142), 178-181 the rest;
    // then 182-270 read them back.
    const struct { const char *fault; std::string status; size_t sent; const char *cause; } cases[] = {
        {"none@94", "Write Error #FF0000", 2, "No reply "},
        {"none@100", "Write Error #FF0000", 8, "No reply "},      // a row without a reply
        {"exception=2@142", "Write Error #FF0000", 50, "The converter refused the request: exception 2"},
        {"echo@93", "Write Error #FF0000", 1, ""},
        {"none@183", "Write Error #FF0000", 91,
         "The converter answered every write, but reading them back failed: No reply "},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case connects to a fresh simulator carrying its own fault. It ends by going back
        // through the scan menu and destroying sim_, so the next connect() finds no earlier
        // session.
        connect("", {"--fault", c.fault});
        click(MAIN_WRITE_ALL);
        run_for(1.5);
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), c.status);
        EXPECT_EQ(frames_since_connect().size(), c.sent);
        EXPECT_EQ(text(gv.panel, MAIN_DETAIL).rfind(c.cause, 0), 0u) << text(gv.panel, MAIN_DETAIL);
        EXPECT_EQ(attribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE), 1) << "left where it stopped";
        // Success and failure alike must give the port back. The next case's device depends on
        // that.
        EXPECT_TRUE(port_free()) << "the port is closed after the action";
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

TEST_F(MainPanel, AConverterThatAnswersEveryWriteButKeepsNothingIsAWriteError)
{
    // Rows whose function byte (7) the panel can only show as "N" made 0:
    // what the panel writes back is then what the converter holds.
    std::string extra;
    // The extra state lines use the device.txt form "txT_row_R = six bytes". They zero the rows
    // the comment above names, so row contents cannot add mismatches beyond the two settings.
    for (int t = 1; t <= 2; ++t)
        for (int r = 1; r <= 40; ++r)
            if (kFunctionCycle[(r + t) % 7] == 7)
                extra += "tx" + std::to_string(t) + "_row_" + std::to_string(r) + " = 00 00 00 00 00 00\n";
    // With the forget fault every write is answered, yet the read-back still shows 1111 and 4321,
    // not the values written. Two values differ, so the detail names the first and adds "1 more".
    connect(extra, {"--fault", "forget"});
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_SET_VALUE, 4321, 0);
    Ui_Simulate(gv.panel, MAIN_TX2_INTERVAL, INPUT_SET_VALUE, 77, 0);
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL),
              "The converter answered every write but keeps other values: Tx1 TimeOut is 1111, written 4321; 1 more. "
              "Compare with device lists them all.");
    // 89 writes and 89 reads: a value that differs stops nothing, and every write is still read
    // back.
    EXPECT_EQ(frames_since_connect().size(), 2 * 89u) << "each write, then each read back";
    // The panel keeps what the user wants; what the converter holds is
    // what was read back, so the two values are still changes.
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 4321);
    // The two differing settings stay counted as changes, because the panel's values are compared
    // with what was read back.
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "2 changes not written");
    EXPECT_EQ(attribute(gv.panel, MAIN_TX1_TIMEOUT, ATTR_MARKED), 1);
    Ui_Popup_Log();
    Ui_Simulate_Menu(gv.menu, MENUBAR_FILE_COMPARE);
    settle();
    std::string compared = Ui_Popup_Log();
    EXPECT_NE(compared.find("tx1.timeout: converter 1111, panel 4321\n"), std::string::npos) << compared;
    EXPECT_NE(compared.find("tx2.interval: converter 4444, panel 77\n"), std::string::npos) << compared;

    // The same failed write in Traditional Chinese must give the same detail in that language,
    // checked by its opening words. English is set again at the end.
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL).rfind("轉換器回應了每一筆寫入，但保存的值不同：Tx1 等待回覆 為 1111，寫入的是 4321；另有 1 項", 0),
              0u)
        << text(gv.panel, MAIN_DETAIL);
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
}

// With all four toggles off, the ports have no valid role. Write all stops before any exchange,
// and the progress bar stays at 0.
TEST_F(MainPanel, TogglesInNoValidCombinationSendNothing)
{
    connect();
    for (int t : {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, MAIN_TX2_MASTER, MAIN_TX2_SLAVE})
        SetCtrlVal(gv.panel, t, 0);
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Setting Error #FF0000");
    EXPECT_TRUE(frames_since_connect().empty());
    EXPECT_EQ(value(gv.panel, MAIN_PROGRESS), 0);
}

TEST_F(MainPanel, StatusWordsFollowTheLanguage)
{
    // The fault hits only request 94, the first write after the mode, so Write all fails while the
    // Read all that follows succeeds.
    connect("", {"--fault", "none@94"});
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    click(MAIN_WRITE_ALL);
    run_for(1.0);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "寫入錯誤 #FF0000");
    click(MAIN_READ_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "讀取成功 #008000");
    for (int t : {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, MAIN_TX2_MASTER, MAIN_TX2_SLAVE})
        SetCtrlVal(gv.panel, t, 0);
    click(MAIN_WRITE_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "設定錯誤 #FF0000");
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
    // After the simulator is killed outright, Read all cannot reach the device. The panel must
    // then stay open, with black text pointing to the virtual COM port.
    sim_->kill_hard();
    click(MAIN_READ_ALL);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "check USB Virtual COM #000000") << "the device is gone";
    EXPECT_EQ(panel_visible(gv.panel), 1) << "the panel stays";
}

TEST_F(MainPanel, ToggleSwitchesAPortAndHidesTheDeviceIdOnlyForTwoMasters)
{
    // Starts in mode 0 without connect(), which would use mode 3, so the request count is noted
    // here by hand.
    device(state(0));
    pick();
    connected_requests_ = requests().size();
    // Each step turns one toggle on and checks that its partner goes off. MAIN_DEVICE_ID is hidden
    // only in the second step, the one where both ports are master.
    const struct { int toggle, partner; std::vector<std::pair<int, int>> shown; } steps[] = {
        {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, {{MAIN_TX1_MASTER_PIC, 1}, {MAIN_TX1_SLAVE_PIC, 0}, {MAIN_TX1_COMMANDS, 1},
                                           {MAIN_TX1_TIMEOUT, 1}, {MAIN_TX1_MASTER_AUX1, 1}, {MAIN_DEVICE_ID, 1}}},
        {MAIN_TX2_MASTER, MAIN_TX2_SLAVE, {{MAIN_TX2_MASTER_PIC, 1}, {MAIN_TX2_SLAVE_PIC, 0}, {MAIN_TX2_COMMANDS, 1},
                                           {MAIN_TX2_INTERVAL, 1}, {MAIN_TX2_MASTER_AUX2, 1}, {MAIN_DEVICE_ID, 0}}},
        {MAIN_TX1_SLAVE, MAIN_TX1_MASTER, {{MAIN_TX1_MASTER_PIC, 0}, {MAIN_TX1_SLAVE_PIC, 1}, {MAIN_TX1_COMMANDS, 0},
                                           {MAIN_TX1_INTERVAL, 0}, {MAIN_TX1_MASTER_AUX2, 0}, {MAIN_DEVICE_ID, 1}}},
    };
    for (auto &s : steps) {
        click(s.toggle);
        settle();
        EXPECT_EQ(value(gv.panel, s.toggle), 1);
        EXPECT_EQ(value(gv.panel, s.partner), 0);
        for (auto [id, shown] : s.shown)
            EXPECT_EQ(attribute(gv.panel, id, ATTR_VISIBLE), shown) << "toggle " << s.toggle << ", control " << id;
    }
    // A toggle that is on stays on, and nothing moves.
    click(MAIN_TX2_MASTER);
    settle();
    EXPECT_EQ(value(gv.panel, MAIN_TX2_MASTER), 1);
    EXPECT_EQ(value(gv.panel, MAIN_TX2_SLAVE), 0);
    EXPECT_EQ(attribute(gv.panel, MAIN_TX2_COMMANDS, ATTR_VISIBLE), 1);
    // A port switched to master shows the converter's own table, read once
    // (the converter was in mode 0: neither table was read before); nothing
    // is written before Write all.
    auto frames = frames_since_connect();
    // 80 reads, each table once, even though Tx2 master is clicked twice. Frame i reads block 5
    // for the first 40 and block 8 for the rest, with count i%40+1; for example, i=40 gives "01 03
    // 00 08 00 01".
    ASSERT_EQ(frames.size(), 80u);
    for (int i = 0; i < 80; ++i) {
        char f[32];
        std::snprintf(f, sizeof f, "01 03 00 %02X 00 %02X", i < 40 ? 5 : 8, i % 40 + 1);
        EXPECT_EQ(frames[(size_t)i], frame(f)) << i;
    }
    for (int r = 1; r <= 40; ++r) {
        EXPECT_EQ(table_row(MAIN_TX1_COMMANDS, r), expected_row(1, r));
        EXPECT_EQ(table_row(MAIN_TX2_COMMANDS, r), expected_row(2, r));
    }
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "1 change not written") << "Tx2's role, not its rows";
}

// The device ID goes out as soon as the field changes, after the scripted answer "1". The test
// checks that this still works once Read all has closed the port.
TEST_F(MainPanel, DeviceIdIsWrittenAtOnceAlsoAfterReadAll)
{
    device(state(0));
    pick();
    connected_requests_ = requests().size();
    Ui_Script_Answer("1");
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_SET_VALUE, 42, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    click(MAIN_READ_ALL);
    run_for(1.5);
    EXPECT_TRUE(port_free()) << "Read all closed the port";
    Ui_Script_Answer("1");
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_SET_VALUE, 43, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000") << "the field reopens the port";
    auto frames = frames_since_connect();
    ASSERT_GE(frames.size(), 2u);
    // Only the first and last frames are checked; the ASSERT above makes sure both exist.
    EXPECT_EQ(frames.front(), write_frame(2, 42)) << "slave address 1, register 2";
    EXPECT_EQ(frames.back(), write_frame(2, 43));
    EXPECT_NE(saved_state().find("device_id = 43\n"), std::string::npos);
}

TEST_F(MainPanel, DeviceIdWriteThatFailsSaysWriteError)
{
    // In mode 0 the fault falls on request 13. The device ID write of 300 is refused, and the
    // field must go back to the converter's value.
    device(state(0), {"--fault", "exception=3@13"});
    pick();
    Ui_Script_Answer("1");
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_SET_VALUE, 300, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000");
    EXPECT_EQ(value(gv.panel, MAIN_DEVICE_ID), 17) << "the field shows what the converter still has";
    EXPECT_TRUE(port_free());
}

TEST_F(MainPanel, PollingPausesForEachActionAndRunsOnAfterItWithoutHidingItsOutcome)
{
    connect();
    // Counts polling's buffer-read requests since connect(), matched by their exact frame text.
    auto buffer_reads = [&] {
        int n = 0;
        for (auto &f : frames_since_connect())
            n += f == "01 03 00 09 01 F4 95 DF";
        return n;
    };
    // Read buffer switches polling on. The status must show this as the last action.
    click(MAIN_READ_BUFFER);
    run_for(0.7);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read buffer OK #008000") << "switching polling on was the last action";
    const struct { int action; const char *outcome; } actions[] = {
        {MAIN_READ_ALL, "Read OK #008000"}, {MAIN_WRITE_ALL, "Write OK #008000"}};
    for (auto &a : actions) {
        SCOPED_TRACE(a.action);
        size_t before_action = frames_since_connect().size();
        click(a.action);
        UiTree::run_for(0.05);   // the action's timer ticks; the session takes it
        EXPECT_EQ(gv.session->state(), SESSION_BUSY) << "paused while the action runs";
        settle();
        // No tick among the action's own exchanges (one under way when it
        // was asked for may end first).
        auto frames = frames_since_connect();
        // Buffer reads that lead the action's frames may be one started before the click, so they
        // are skipped. The next 91 frames (Read all) or 89 (Write all) are the action's own, and
        // none of them may be a poll.
        size_t first = before_action;
        while (first < frames.size() && frames[first] == "01 03 00 09 01 F4 95 DF")
            ++first;
        for (size_t i = first; i < first + (a.action == MAIN_READ_ALL ? 91u : 89u) && i < frames.size(); ++i)
            EXPECT_NE(frames[i], "01 03 00 09 01 F4 95 DF") << "a tick within the action, request " << i;
        // After the action, polling must run again, and it must leave the action's outcome in the
        // status rather than overwrite it.
        EXPECT_EQ(gv.session->state(), SESSION_POLLING) << "running again";
        int before = buffer_reads();
        run_for(1.2);
        EXPECT_GT(buffer_reads(), before) << "and still reading";
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), a.outcome) << "the action's outcome stays";
        EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT).rfind("Last read ", 0), 0u) << "polling shows itself beside its toggle";
    }
    Ui_Script_Answer("1");
    // A device ID write also pauses polling and resumes it, like the buttons.
    Ui_Simulate(gv.panel, MAIN_DEVICE_ID, INPUT_SET_VALUE, 9, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    EXPECT_EQ(gv.session->state(), SESSION_POLLING);
    int before = buffer_reads();
    run_for(1.2);
    EXPECT_GT(buffer_reads(), before);
}

TEST_F(MainPanel, KeyboardShortcutsPressTheButtons)
{
    connect();
    // Ctrl+R must run the whole Read all, 91 requests, as the button does. Ctrl+B turns polling
    // on.
    Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, 'R', 0);
    run_for(0.3);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
    EXPECT_EQ(frames_since_connect().size(), 91u) << "Ctrl+R ran Read all";
    Ui_Simulate(gv.panel, 0, INPUT_SHORTCUT, 'B', 0);
    run_for(0.1);
    EXPECT_EQ(value(gv.panel, MAIN_READ_BUFFER), 1);
    EXPECT_EQ(gv.session->state(), SESSION_POLLING);
}

TEST_F(MainPanel, NothingMovesWhileTheStatusDetailChangesAndProgressCome)
{
    connect();
    const int areas[] = {MAIN_READ_ALL,    MAIN_WRITE_ALL,    MAIN_READ_BUFFER,  MAIN_PROGRESS,    MAIN_STATUS,
                         MAIN_DETAIL,      MAIN_CHANGES,      MAIN_REG1F00_TEXT, MAIN_TX1_MASTER,  MAIN_TX2_SLAVE,
                         MAIN_TX1_BAUD,    MAIN_TX2_FORMAT,   MAIN_TX1_TIMEOUT,  MAIN_TX2_INTERVAL, MAIN_TX1_COMMANDS,
                         MAIN_TX2_COMMANDS, MAIN_DATA_BUFFER};
    // Lets events run for 0.05 s, then records every listed control's rectangle as text. One
    // string comparison then shows whether anything moved or changed size.
    auto where = [&] {
        run_for(0.05);
        std::string out;
        for (int id : areas) {
            int x = -1, y = -1, w = -1, h = -1;
            Ui_Control_Rect(gv.panel, id, &x, &y, &w, &h);
            out += std::to_string(id) + ":" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) +
                   "x" + std::to_string(h) + "\n";
        }
        return out;
    };
    const std::string calm = where();
    SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 1);
    // Showing the progress bar must not push other controls, because its space is kept while it is
    // hidden.
    EXPECT_EQ(where(), calm) << "the progress bar has its room while hidden";
    SetCtrlVal(gv.panel, MAIN_STATUS, "The converter reports mode 7; choose Master or Slave for each port before Write all");
    SetCtrlVal(gv.panel, MAIN_DETAIL,
               "permission denied to open /dev/serial/by-id/usb-ORN_Converter_0123456789-if00. Add yourself to the "
               "group dialout (sudo usermod -aG dialout $USER) and log in again.");
    SetCtrlVal(gv.panel, MAIN_CHANGES, "12 changes not written to the converter");
    EXPECT_EQ(where(), calm) << "long texts are drawn smaller in their own areas";
    // Saves a picture of the panel with the long texts into the screens folder.
    Ui_Grab(gv.panel, (Screens_Dir() + "/main-panel-long-texts.png").c_str());
    EXPECT_EQ(Ui_Text_Fits(gv.panel, MAIN_STATUS), 1);
    EXPECT_EQ(Ui_Text_Fits(gv.panel, MAIN_DETAIL), 1);
    SetCtrlVal(gv.panel, MAIN_STATUS, "OK");
    SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 0);
    EXPECT_EQ(where(), calm);

    // 60 copies of a 25-character phrase make 1500 characters, too long to fit even when drawn
    // small. The layout must still not move.
    std::string endless;
    for (int i = 0; i < 60; ++i)
        endless += "the cause goes on and on ";
    SetCtrlVal(gv.panel, MAIN_DETAIL, endless.c_str());
    EXPECT_EQ(where(), calm);
    EXPECT_EQ(Ui_Text_Fits(gv.panel, MAIN_DETAIL), 0) << "too long even when small: the tooltip holds it whole";
}

}  // namespace
