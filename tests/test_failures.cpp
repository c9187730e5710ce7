// Every failure says its cause and what to try, beneath the status text
// that names it, in both languages; the scan panel says why a port is not
// listed; the details window holds the last failed exchange.  Real panels,
// the simulated converter on a real pty, faults from the simulator.
#include "tests/support/device_ui.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace device_ui;

class Failures : public DeviceUi {
protected:
    void connect(std::vector<std::string> args = {})
    {
        device(state(3), args);
        pick();
        ASSERT_EQ(panel_visible(gv.panel), 1);
    }
    std::string detail() { return text(gv.panel, MAIN_DETAIL); }
};

TEST_F(Failures, EachDeviceFaultGivesItsCauseInBothLanguages)
{
    // After first contact (92 requests), Read all's requests are 93 on:
    // 93 the identification word, 94 the device ID, 98 Tx1's first row.
    const struct {
        const char *fault;
        const char *headline;
        std::string english, chinese;   // the start of each
    } cases[] = {
        {"none@93", "Read Error", "No reply within 0.4 s. Check that the converter is powered, its USB cable is "
                                  "plugged in, and COM230 (",
         "0.4 秒內沒有回應。請確認轉換器已通電、USB 線已插好，且 COM230 ("},
        {"crc_hi@94", "Read Error", "The reply's checksum was wrong: the line is disturbed.", "回應的檢查碼錯誤"},
        {"exception=1@93", "Read Error", "The converter refused the request: exception 1, illegal function.",
         "轉換器拒絕了請求：例外碼 1，不合法的功能碼。"},
        {"exception=2@94", "Read Error", "The converter refused the request: exception 2, illegal data address.",
         "轉換器拒絕了請求：例外碼 2，不合法的資料位址。"},
        {"exception=3@98", "Read Error", "The converter refused the request: exception 3, illegal data value.",
         "轉換器拒絕了請求：例外碼 3，不合法的資料值。"},
        {"exception=4@98", "Read Error", "The converter refused the request: exception 4, slave device failure.",
         "轉換器拒絕了請求：例外碼 4，從站裝置故障。"},
        {"count=4@94", "Read Error", "The reply announced 4 data bytes where 2 were asked for.",
         "回應的位元組數（4）與要求的（2）不符。"},
        {"short=4@94", "Read Error", "The reply was cut short: 4 of 7 bytes came.", "回應被截斷：只收到 4 個位元組（應有 7 個）。"},
        // Once named by the wrong numbers: a row reply's checksum high byte
        // as no reply, a 5-byte reply without the error bit as an exception.
        {"crc_hi@98", "Read Error", "The reply's checksum was wrong: the line is disturbed.", "回應的檢查碼錯誤"},
        {"short=5@94", "Read Error", "The reply was cut short: 5 of 7 bytes came.", "回應被截斷：只收到 5 個位元組（應有 7 個）。"},
        {"short=5@98", "Read Error", "The reply was cut short: 5 of 11 bytes came.", "回應被截斷：只收到 5 個位元組（應有 11 個）。"},
        {"ident@93", "Read Error", "the device on COM230 (", "COM230 ("},
    };
    for (auto &c : cases) {
        for (int lang : {0, 1}) {
            SCOPED_TRACE(std::string(c.fault) + (lang ? " in Chinese" : " in English"));
            connect({"--fault", c.fault});
            Ui_Simulate_Menu(gv.menu, lang ? MENUBAR_LANG_TCHINESE : MENUBAR_LANG_ENGLISH);
            Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
            run_for(0.6);
            EXPECT_EQ(text(gv.panel, MAIN_STATUS), lang ? "讀取錯誤" : c.headline);
            const std::string &want = lang ? c.chinese : c.english;
            EXPECT_EQ(detail().rfind(want, 0), 0u) << detail();
            if (std::string(c.fault) == "ident@93") {
                EXPECT_NE(detail().find(lang ? "識別字 0x12A5" : "identification word 0x12A5"), std::string::npos)
                    << detail();
            }
            // The other language, chosen while they are shown, says them again.
            Ui_Simulate_Menu(gv.menu, lang ? MENUBAR_LANG_ENGLISH : MENUBAR_LANG_TCHINESE);
            EXPECT_EQ(text(gv.panel, MAIN_STATUS), lang ? c.headline : "讀取錯誤");
            const std::string &other = lang ? c.english : c.chinese;
            EXPECT_EQ(detail().rfind(other, 0), 0u) << detail();
            Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_ENGLISH);
            Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
            settle();
            sim_.reset();
        }
    }
}

TEST_F(Failures, ASuccessClearsTheCauseAndWriteAllWithoutAChoiceSaysWhatToDo)
{
    connect({"--fault", "none@93"});
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    run_for(0.6);
    EXPECT_NE(detail(), "");
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    run_for(0.4);
    EXPECT_EQ(text(gv.panel, MAIN_STATUS), "Read OK");
    EXPECT_EQ(detail(), "");
    for (int t : {MAIN_TX1_MASTER, MAIN_TX1_SLAVE, MAIN_TX2_MASTER, MAIN_TX2_SLAVE})
        SetCtrlVal(gv.panel, t, 0);
    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    run_for(0.3);
    EXPECT_EQ(text(gv.panel, MAIN_STATUS), "Setting Error");
    EXPECT_EQ(detail(), "Choose Master or Slave for Tx1 and for Tx2 (the buttons above each port's picture), then "
                        "Write all again.");
}

TEST_F(Failures, TheDetailsWindowHoldsTheLastFailedExchange)
{
    connect({"--fault", "exception=2@94"});
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    run_for(0.6);
    Ui_Popup_Log();
    Ui_Simulate(gv.panel, MAIN_STATUS, INPUT_CLICK, 0, 0);   // a click on the status
    std::string shown = Ui_Popup_Log();
    for (const std::string &part :
         {std::string("Details|Read Error\nThe converter refused the request: exception 2, illegal data address.\n"),
          std::string("sent: ") + To_Hex(With_Crc(Hex("01 03 00 02 00 01"))) + "\n",
          std::string("received (5 bytes, 7 expected): ") + To_Hex(With_Crc(Hex("01 83 02"))) + "\n",
          std::string("outcome: exception 2, illegal data address\n"),
          std::string("-- R_OC_Error.txt\nError Number: 83\nCommand error : error Addr\n")})
        EXPECT_NE(shown.find(part), std::string::npos) << part << "\nin\n" << shown;
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_DETAILS);   // the same from the menu
    EXPECT_NE(std::string(Ui_Popup_Log()).find("exception 2, illegal data address"), std::string::npos);
    // In the language chosen since.
    Ui_Simulate_Menu(gv.menu, MENUBAR_LANG_TCHINESE);
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_DETAILS);
    shown = Ui_Popup_Log();
    EXPECT_NE(shown.find("|讀取錯誤\n轉換器拒絕了請求：例外碼 2，不合法的資料位址。\n"), std::string::npos) << shown;
}

TEST_F(Failures, TheScanPanelSaysWhyAPortIsNotListedAndPicksTheConverter)
{
    device(state(3));
    // Another program holds the port: not listed, and named.
    pid_t holder = fork();
    if (holder == 0) {
        execl(ORN_COM_OPEN_PATH, ORN_COM_OPEN_PATH, "230", "30", (char *)nullptr);
        _exit(127);
    }
    double until = Now_S() + 5;
    while (Open_In_Other_Process(kCom) == 0 && Now_S() < until)
        Delay(0.05);
    Ui_Simulate(gv.scan, SCAN_RESCAN, INPUT_CLICK, 0, 0);
    std::string ports = text(gv.scan, SCAN_PORTS);
    EXPECT_EQ(ports.rfind("Serial ports found: 1; they open: 0.\nORN simulated Modbus converter - ", 0), 0u) << ports;
    EXPECT_NE(ports.find("is in use by another program (PID " + std::to_string(holder) + ", com_open). Close that "
                         "program and try again."),
              std::string::npos)
        << ports;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    // A failed pick is cleared by the next scan; the converter is selected.
    Ui_Simulate(gv.scan, SCAN_RESCAN, INPUT_CLICK, 0, 0);
    EXPECT_EQ(text(gv.scan, SCAN_PORTS), "Serial ports found: 1; they open: 1.");
    EXPECT_EQ(value(gv.scan, SCAN_COM_LIST), kCom);
    sim_.reset();
    pick();
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "Open USB Com Error #FF0000");
    EXPECT_NE(text(gv.scan, SCAN_DETAIL).find("is not there. Plug the converter in."), std::string::npos);
    Ui_Simulate(gv.scan, SCAN_RESCAN, INPUT_CLICK, 0, 0);
    EXPECT_EQ(status(gv.scan, SCAN_STATUS), "... #000000");
    EXPECT_EQ(text(gv.scan, SCAN_DETAIL), "");
    EXPECT_EQ(text(gv.scan, SCAN_PORTS), "No serial ports found: plug the converter in and press Re-scan.");
}

}  // namespace
