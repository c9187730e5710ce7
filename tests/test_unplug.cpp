// The converter vanishes in the middle of Read all, Write all and polling
// (the simulator is killed), and comes back.
#include "tests/support/device_ui.h"

#include <thread>

namespace {

using namespace device_ui;

class Unplug : public DeviceUi {
protected:
    void connect()
    {
        device(state(3));
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
    }
    // Kills the simulator after a while, from another thread: the program's
    // own thread is busy with the exchange meanwhile.
    std::thread unplug_after(double seconds)
    {
        return std::thread([this, seconds] {
            Delay(seconds);
            sim_->kill_hard();
        });
    }
    // Plugs the converter in again on the same port (a fresh traffic log):
    // the program finds it by itself within a few seconds.
    void plug_in_again()
    {
        sim_.reset();
        sim_ = std::make_unique<Simulator>(kCom, std::vector<std::string>{"--state", path("device.txt"), "--log",
                                                                          path("traffic.log")});
        double until = Now_S() + 4;
        while (status(gv.panel, MAIN_STATUS) != "Connected again #008000" && Now_S() < until)
            run_for(0.1);
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Connected again #008000");
    }
    // Plugs the converter in again, re-scans and picks it: Read OK.
    void replug_and_connect()
    {
        sim_.reset();
        sim_ = std::make_unique<Simulator>(kCom, std::vector<std::string>{"--state", path("device.txt")});
        if (panel_visible(gv.panel) == 1) {
            Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
            settle();
        } else {
            Ui_Simulate(gv.scan, SCAN_RESCAN, INPUT_CLICK, 0, 0);
        }
        int n = 0;
        GetNumListItems(gv.scan, SCAN_COM_LIST, &n);
        ASSERT_EQ(n, 1) << "the converter is listed again";
        pick();
        EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
        EXPECT_EQ(panel_visible(gv.panel), 1);
    }
};

TEST_F(Unplug, DuringReadAll)
{
    connect();
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    std::thread unplug = unplug_after(0.6);
    double t0 = Now_S();
    settle();
    unplug.join();
    EXPECT_LT(Now_S() - t0, 3.0) << "the program does not hang";
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read Error #FF0000");
    std::string detail = text(gv.panel, MAIN_DETAIL);
    EXPECT_EQ(detail.rfind("The converter on COM230 (", 0), 0u) << detail;
    EXPECT_NE(detail.find("was unplugged. Plug it in again; your values are kept."), std::string::npos) << detail;
    EXPECT_EQ(CloseCom(kCom), COM_ERR_NOT_OPEN) << "the program closed the port";
    run_for(0.1);   // still responsive
    replug_and_connect();
}

TEST_F(Unplug, TheConverterComingBackIsFoundAndTheEditsStay)
{
    connect();
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_SET_VALUE, 4321, 0);
    sim_->kill_hard();
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    run_for(0.2);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "check USB Virtual COM #000000");
    EXPECT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 4321) << "the edit is kept";
    EXPECT_EQ(std::string(Ui_Popup_Log()), "") << "nothing to ask: nothing is dropped";

    // Plugged in again on the same port: found within a second or so, and
    // nothing read or written until asked.
    plug_in_again();
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL).rfind("Connected again to COM230 (", 0), 0u) << text(gv.panel, MAIN_DETAIL);
    EXPECT_TRUE(requests().empty()) << "no re-read on its own";
    EXPECT_EQ(gv.session->state(), SESSION_IDLE) << "no longer looking";
    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL), "");
    sim_->stop();
    EXPECT_NE(Read_Text_File(path("device.txt")).find("tx1_timeout = 4321\n"), std::string::npos);
}

TEST_F(Unplug, DuringWriteAll)
{
    connect();
    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    std::thread unplug = unplug_after(0.6);
    settle();
    unplug.join();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000");
    EXPECT_EQ(CloseCom(kCom), COM_ERR_NOT_OPEN) << "the program closed the port";
    replug_and_connect();
}

TEST_F(Unplug, WhileWriteAllReadsBackWhatItWrote)
{
    // 20 ms a reply after first contact: the 89 writes take about 2 s, the
    // unplug comes while they are read back.
    device(state(3), {"--fault", "delay=20@93+"});
    pick();
    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    auto writes = [this] {
        auto r = requests();
        return std::count_if(r.begin(), r.end(), [](const auto &q) { return q.second.rfind("01 06", 0) == 0; });
    };
    double until = Now_S() + 10;
    while (Now_S() < until && writes() < 89)
        UiTree::run_for(0.05);
    UiTree::run_for(0.3);
    sim_->kill_hard();
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write Error #FF0000");
    std::string detail = text(gv.panel, MAIN_DETAIL);
    EXPECT_EQ(detail.rfind("The converter answered every write, but reading them back failed: ", 0), 0u) << detail;
    EXPECT_NE(detail.find("was unplugged"), std::string::npos) << detail;

    // The same in Chinese, the converter back.
    std::filesystem::remove(path("traffic.log"));
    sim_ = std::make_unique<Simulator>(kCom, std::vector<std::string>{"--state", path("device.txt"), "--log",
                                                                      path("traffic.log"), "--fault", "delay=20"});
    UiTree::run_for(2.5);
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    until = Now_S() + 10;
    while (Now_S() < until && writes() < 89)
        UiTree::run_for(0.05);
    UiTree::run_for(0.3);
    sim_->kill_hard();
    settle();
    detail = text(gv.panel, MAIN_DETAIL);
    EXPECT_EQ(detail.rfind("轉換器回應了每一筆寫入，但讀回失敗：", 0), 0u) << detail;
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
}

TEST_F(Unplug, DuringPolling)
{
    connect();
    Ui_Simulate(gv.panel, MAIN_READ_BUFFER, INPUT_CLICK, 0, 0);
    run_for(0.8);
    sim_->kill_hard();
    run_for(1.2);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read buffer Error #FF0000");
    EXPECT_EQ(value(gv.panel, MAIN_READ_BUFFER), 0);
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT), "Polling waits for the converter");
    EXPECT_EQ(gv.session->state(), SESSION_LOST);
    // Switching polling on again finds the port gone: the panel stays and
    // says so.
    Ui_Simulate(gv.panel, MAIN_READ_BUFFER, INPUT_CLICK, 0, 0);
    run_for(0.1);
    EXPECT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "check USB Virtual COM #000000");
    EXPECT_EQ(value(gv.panel, MAIN_READ_BUFFER), 0);
    replug_and_connect();
}

TEST_F(Unplug, PollingThatRanBeforeTheLossResumesWhenTheConverterIsBack)
{
    connect();
    Ui_Simulate(gv.panel, MAIN_READ_BUFFER, INPUT_CLICK, 0, 0);
    run_for(0.6);
    sim_->kill_hard();
    run_for(1.0);
    ASSERT_EQ(gv.session->state(), SESSION_LOST);
    plug_in_again();
    run_for(1.2);
    EXPECT_EQ(value(gv.panel, MAIN_READ_BUFFER), 1) << "polling is on again";
    EXPECT_EQ(gv.session->state(), SESSION_POLLING);
    EXPECT_EQ(text(gv.panel, MAIN_POLL_TEXT).rfind("Last read ", 0), 0u) << text(gv.panel, MAIN_POLL_TEXT);
    EXPECT_GE(requests().size(), 2u) << "the buffer is read again";
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Connected again #008000") << "polling shows itself beside its toggle";
}

}  // namespace
