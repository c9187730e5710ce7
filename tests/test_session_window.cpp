// The window and the device session together, on the real panels against
// the simulated converter: what runs can be stopped (Cancel, Escape) and
// says how far it got, a failure stays while polling runs, a command table
// never read from this converter is read before anything is written over it
// (or asked about), Read all's "Write them" writes and then reads, and a way
// out asked while an operation runs asks first.
#include "tests/support/device_ui.h"

#include <functional>

namespace {

using namespace device_ui;

std::string frame(const char *hex_without_crc) { return To_Hex(With_Crc(Hex(hex_without_crc))); }

class SessionWindow : public DeviceUi {
protected:
    void connect(int mode, std::vector<std::string> args = {}, const std::string &extra = "")
    {
        device(state(mode, extra), args);
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
        mark_ = requests().size();
    }
    int count_sent(const char *prefix)
    {
        int n = 0;
        for (const std::string &f : sent())
            n += f.rfind(prefix, 0) == 0;
        return n;
    }
    // Runs the event loop until cond holds (at most max_s).
    bool until(const std::function<bool()> &cond, double max_s = 10)
    {
        double end = Now_S() + max_s;
        while (!cond() && Now_S() < end) {
            ProcessSystemEvents();
            Delay(0.002);
        }
        return cond();
    }
    void click(int control) { Ui_Simulate(gv.panel, control, INPUT_CLICK, 0, 0); }
    int dimmed(int control) { return attribute(gv.panel, control, ATTR_DIMMED); }
    int item_dimmed(int item)
    {
        int v = -1;
        GetMenuBarAttribute(gv.menu, item, ATTR_DIMMED, &v);
        return v;
    }
};

// After first contact in mode 3 (92 requests) every request is answered
// 20 ms late: Write all takes about 2.5 s, Read all about 3.5 s.
const std::vector<std::string> kSlow = {"--fault", "delay=20@93+"};

TEST_F(SessionWindow, CancelOrEscapeStopsWriteAllAndTheCauseLineSaysWhatWasWritten)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the Cancel button");
        connect(3, kSlow);
        click(MAIN_WRITE_ALL);
        ASSERT_TRUE(until([&] { return count_sent("01 06") >= 10; }));
        // While it runs: what would touch the converter is dimmed, Cancel shows.
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Writing #0000FF");
        EXPECT_EQ(dimmed(MAIN_READ_ALL), 1);
        EXPECT_EQ(dimmed(MAIN_WRITE_ALL), 1);
        EXPECT_EQ(dimmed(MAIN_READ_BUFFER), 0) << "polling may be switched on: it waits";
        EXPECT_EQ(item_dimmed(MENUBAR_VCOM_SCAN), 1);
        EXPECT_EQ(item_dimmed(MENUBAR_FILE_SAVE), 0) << "saving the panel to a file touches no converter";
        EXPECT_EQ(attribute(gv.panel, MAIN_CANCEL, ATTR_VISIBLE), 1);
        if (escape)
            Ui_Simulate(gv.panel, MAIN_TX1_COMMANDS, INPUT_KEY_ESCAPE, 0, 0);
        else
            click(MAIN_CANCEL);
        settle();
        int written = count_sent("01 06");
        EXPECT_GE(written, 10);
        EXPECT_LT(written, 89);
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000") << "a stopped Write all is a failed one";
        std::string want = "Stopped after " + std::to_string(written) + " of 89 writes: mode, Tx1 Baud rate, Tx1 RTU, Tx1 rows 1-" +
                           std::to_string(written - 3) + " were written; the rest were not. Write all again to finish.";
        EXPECT_EQ(text(gv.panel, MAIN_DETAIL), want);
        EXPECT_EQ(dimmed(MAIN_READ_ALL), 0);
        EXPECT_EQ(attribute(gv.panel, MAIN_CANCEL, ATTR_VISIBLE), 0);
        EXPECT_TRUE(port_free()) << "the port is let go";
        Delay(0.2);
        EXPECT_EQ(count_sent("01 06"), written) << "nothing after the stop";
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

TEST_F(SessionWindow, AStoppedReadAllSaysHowFarItGotInBothLanguages)
{
    connect(3, kSlow);
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    click(MAIN_READ_ALL);
    ASSERT_TRUE(until([&] { return sent().size() >= 30; }));
    click(MAIN_CANCEL);
    settle();
    int reads = (int)sent().size();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "讀取錯誤 #FF0000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL), "在 91 筆讀取中完成 " + std::to_string(reads) +
                                               " 筆後停止；面板顯示已讀到的內容。請再按一次「讀取全部」讀取全部內容。");
    // Switched to English while it is shown, it is said again in English.
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read Error #FF0000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL), "Stopped after " + std::to_string(reads) +
                                               " of 91 reads; the panel shows what was read. Read all again to read "
                                               "everything.");
    click(MAIN_READ_ALL);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000") << "and Read all again reads everything";
}

TEST_F(SessionWindow, AFailureStaysOnScreenWhilePollingRuns)
{
    // Write all's writes begin at request 93 (polling's ticks may come
    // first); the converter refuses the Tx2 interval with exception 4.
    connect(3, {"--fault", "exception=4@181+"});
    click(MAIN_READ_BUFFER);
    run_for(0.3);
    // Polling goes on; Write all is asked for between two ticks.
    click(MAIN_WRITE_ALL);
    settle();
    ASSERT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000");
    std::string cause = text(gv.panel, MAIN_DETAIL);
    EXPECT_EQ(cause.rfind("The converter refused the request: exception 4", 0), 0u) << cause;
    run_for(1.5);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000") << "polling does not paint over a failure";
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL), cause);
    EXPECT_EQ(value(gv.panel, MAIN_READ_BUFFER), 0) << "the failed ticks switched polling off";
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT), "Polling stopped: exception 4");
    char tip[512] = "";
    GetCtrlAttribute(gv.panel, MAIN_POLL_TEXT, ATTR_TOOLTIP_TEXT, tip, sizeof tip);
    EXPECT_EQ(std::string(tip).rfind("The converter refused the request: exception 4, slave device failure", 0), 0u)
        << "the whole cause is a rest of the mouse away: " << tip;

    // In Chinese, the failure, its cause and the polling line are said
    // again in Chinese, and in English once more after that.
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "寫入錯誤 #FF0000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL).rfind("轉換器拒絕了請求：例外碼 4，從站裝置故障。", 0), 0u)
        << text(gv.panel, MAIN_DETAIL);
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT), "輪詢已停止：例外碼 4");
    GetCtrlAttribute(gv.panel, MAIN_POLL_TEXT, ATTR_TOOLTIP_TEXT, tip, sizeof tip);
    EXPECT_EQ(std::string(tip).rfind("轉換器拒絕了請求：例外碼 4", 0), 0u) << tip;
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL), cause);
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT), "Polling stopped: exception 4");
}

TEST_F(SessionWindow, ATableNeverReadFromThisConverterIsReadBeforeItCanBeWritten)
{
    // Converter A, both ports masters: its tables are on the panel.
    connect(3);
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    settle();
    sim_.reset();
    // Converter B: Tx1 slave, its own Tx1 table unlike A's.
    std::string b_rows;
    for (int r = 1; r <= 40; ++r)
        b_rows += "tx1_row_" + std::to_string(r) + " = 07 03 00 " + (r < 16 ? "0" : "") + [&] {
            char h[4];
            std::snprintf(h, sizeof h, "%X", r);
            return std::string(h);
        }() + " 00 02\n";
    connect(2, {}, b_rows);
    EXPECT_EQ(attribute(gv.panel, MAIN_TX1_COMMANDS, ATTR_VISIBLE), 0);
    click(MAIN_TX1_MASTER);
    settle();
    // B's own Tx1 table was read (40 row reads) and is what the panel shows.
    EXPECT_EQ(count_sent("01 03 00 05"), 40);
    for (int r = 1; r <= 40; ++r)
        ASSERT_EQ(table_row(MAIN_TX1_COMMANDS, r), "7 03 " + std::to_string(r) + " 2") << r;
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "1 change not written") << "Tx1's role, not A's rows";
    mark_ = requests().size();
    click(MAIN_WRITE_ALL);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    EXPECT_EQ(std::string(Ui_Popup_Log()), "") << "nothing to ask: the table is this converter's";
    auto writes = sent();
    ASSERT_EQ(writes.size(), 2 * 89u) << "each write, then each read back";
    for (int r = 0; r < 40; ++r) {
        char f[64];
        std::snprintf(f, sizeof f, "01 06 00 05 %02X 07 03 00 %02X 00 02", r, r + 1);
        EXPECT_EQ(writes[(size_t)r + 3], frame(f)) << "B's own row " << r + 1;
    }
}

TEST_F(SessionWindow, ATableTheConverterWillNotGiveIsMarkedAndLeftOutUnlessTheUserSaysSo)
{
    // Mode 2: first contact makes 1 + 10 + 40 + 1 = 52 requests; the Tx1
    // row reads after it are refused.
    for (const char *answer : {"", "1"}) {
        SCOPED_TRACE(*answer ? "Yes, send it" : "No, the default");
        connect(2, {"--fault", "exception=2@53+"});
        click(MAIN_TX1_MASTER);
        settle();
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read Error #FF0000");
        char label[128] = "";
        GetCtrlAttribute(gv.panel, MAIN_TX1_COMMANDS, ATTR_LABEL_TEXT, label, sizeof label);
        EXPECT_STREQ(label, "Tx1 Command (not read from this converter)");
        EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "2 changes not written") << "Tx1's role, and its table as one";
        // Write all asks; the faults end with the reads, so the writes go through.
        sim_.reset();
        sim_ = std::make_unique<Simulator>(kCom, std::vector<std::string>{"--state", path("device.txt"), "--log",
                                                                          path("traffic.log")});
        mark_ = 0;
        Ui_Popup_Log();
        if (*answer)
            Ui_Script_Answer(answer);
        click(MAIN_WRITE_ALL);
        settle();
        std::string log = Ui_Popup_Log();
        EXPECT_EQ(log.rfind("Command table not read|The Tx1 command table was not read from this converter", 0), 0u) << log;
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
        EXPECT_EQ(count_sent("01 06 00 05"), *answer ? 40 : 0);
        EXPECT_EQ(count_sent("01 06 00 01 00 03"), 1) << "the mode is written either way";
        GetCtrlAttribute(gv.panel, MAIN_TX1_COMMANDS, ATTR_LABEL_TEXT, label, sizeof label);
        EXPECT_STREQ(label, *answer ? "Tx1 Command" : "Tx1 Command (not read from this converter)");
        EXPECT_EQ(text(gv.panel, MAIN_CHANGES), *answer ? "" : "1 change not written") << "the table left out";
        if (!*answer)
            Ui_Script_Answer("2");   // discard it, back to the port list
        Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
        settle();
        sim_.reset();
    }
}

TEST_F(SessionWindow, ReadAllWriteThemWritesAndThenReads)
{
    connect(3);
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_SET_VALUE, 4321, 0);
    Ui_Script_Answer("1");   // Write them
    click(MAIN_READ_ALL);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
    auto frames = sent();
    ASSERT_EQ(frames.size(), 89u + 89u + 91u) << "Write all and its read back, then Read all";
    EXPECT_EQ(frames[88].rfind("01 06 00 0D", 0), 0u) << "the last write";
    EXPECT_EQ(frames[177], frame("01 03 00 0D 00 01")) << "the last read back";
    EXPECT_EQ(frames[178], frame("01 03 1F 00 00 01")) << "then the identification word";
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 4321) << "read back from the converter";
    EXPECT_EQ(text(gv.panel, MAIN_CHANGES), "");
}

TEST_F(SessionWindow, ClosingTheWindowWhileWriteAllRunsAsksFirst)
{
    connect(3, kSlow);
    click(MAIN_WRITE_ALL);
    ASSERT_TRUE(until([&] { return count_sent("01 06") >= 5; }));
    Ui_Popup_Log();
    Ui_Script_Answer("0");   // No: go on
    Ui_Simulate(gv.panel, 0, INPUT_CLOSE, 0, 0);
    std::string log = Ui_Popup_Log();
    EXPECT_EQ(log.rfind("Operation under way|", 0), 0u) << log;
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000") << "Write all went on to its end";
    EXPECT_EQ(gv.quit, 0);

    click(MAIN_WRITE_ALL);
    ASSERT_TRUE(until([&] { return count_sent("01 06") >= 89 + 5; }));
    Ui_Script_Answer("1");   // Yes: stop it and close
    Ui_Simulate(gv.panel, 0, INPUT_CLOSE, 0, 0);
    log = Ui_Popup_Log();
    EXPECT_EQ(log.rfind("Operation under way|", 0), 0u) << log;
    settle();
    EXPECT_EQ(gv.quit, 1);
    EXPECT_LT(count_sent("01 06"), 2 * 89) << "stopped";
    EXPECT_TRUE(port_free());
}

TEST_F(SessionWindow, FirstContactCanBeStoppedFromTheScanPanel)
{
    device(state(3), {"--fault", "delay=30"});
    Ui_Simulate(gv.scan, SCAN_COM_LIST, INPUT_CLICK, 1, 0);
    ASSERT_TRUE(until([&] { return requests().size() >= 3; }));
    EXPECT_EQ(attribute(gv.scan, SCAN_CANCEL, ATTR_VISIBLE), 1);
    EXPECT_EQ(attribute(gv.scan, SCAN_COM_LIST, ATTR_DIMMED), 1);
    Ui_Simulate(gv.scan, 0, INPUT_KEY_ESCAPE, 0, 0);   // the list is dimmed: to the window
    settle();
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "Read error #FF0000");
    EXPECT_EQ(text(gv.scan, SCAN_DETAIL).rfind("Stopped after ", 0), 0u) << text(gv.scan, SCAN_DETAIL);
    EXPECT_EQ(panel_visible(gv.scan), 1);
    EXPECT_EQ(attribute(gv.scan, SCAN_CANCEL, ATTR_VISIBLE), 0);
    EXPECT_EQ(attribute(gv.scan, SCAN_COM_LIST, ATTR_DIMMED), 0);
    EXPECT_TRUE(port_free());
}

}  // namespace
