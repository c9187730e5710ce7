// The window through a serial server on the network: Debian's ser2net on
// loopback serves the simulated converter's pty; the scan panel's "Add
// network port..." lists it, remembers it and connects; Write all goes
// through it; the server dying is an unplugged converter, found again
// when the server is back; Remove takes it out of the list.
#include "discovery/network_ports.h"
#include "platform/net_port.h"
#include "tests/support/device_ui.h"
#include "ui/remembered.h"

#include <algorithm>

namespace {

using namespace device_ui;

class NetworkWindow : public DeviceUi {
protected:
    // The list's lines, in order.
    std::vector<std::string> list_lines()
    {
        std::vector<std::string> out;
        int n = 0;
        GetNumListItems(gv.scan, SCAN_COM_LIST, &n);
        for (int i = 0; i < n; ++i) {
            char label[512] = "";
            GetLabelFromIndex(gv.scan, SCAN_COM_LIST, i, label, sizeof label);
            out.push_back(label);
        }
        return out;
    }
};

TEST_F(NetworkWindow, AddedServerIsConnectedWrittenLostFoundAgainAndRemoved)
{
    device(state(3));
    SerialServer server(sim_->pty(), true);
    const std::string address = server.address();

    Ui_Script_Answer(("127.0.0.1|" + std::to_string(server.tcp_port()) + "|1").c_str());
    Ui_Simulate(gv.scan, SCAN_ADD_NETWORK, INPUT_CLICK, 0, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000") << text(gv.scan, SCAN_DETAIL);
    ASSERT_EQ(panel_visible(gv.panel), 1);
    EXPECT_EQ(Recalled_Network_Ports(), std::vector<std::string>{address}) << "remembered for the next run";
    EXPECT_EQ(Recalled_Port(), address) << "and picked first then";
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 1111) << "the converter's values, read through the server";

    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_SET_VALUE, 65535, 0);
    Ui_Simulate(gv.panel, MAIN_WRITE_ALL, INPUT_CLICK, 0, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Write OK #008000") << text(gv.panel, MAIN_DETAIL);

    // The server dies: the converter is unplugged, in the same words.
    server.kill_hard();
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "check USB Virtual COM #000000");
    std::string lost = text(gv.panel, MAIN_DETAIL);
    EXPECT_NE(lost.find(address), std::string::npos) << lost;
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 65535) << "the panel keeps its values";

    // Back: found again by itself.
    server.start();
    double until = Now_S() + 6;
    while (status(gv.panel, MAIN_STATUS) != "Connected again #008000" && Now_S() < until)
        run_for(0.1);
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Connected again #008000");
    EXPECT_EQ(text(gv.panel, MAIN_DETAIL).rfind("Connected again to " + address, 0), 0u) << text(gv.panel, MAIN_DETAIL);
    Ui_Simulate(gv.panel, MAIN_READ_ALL, INPUT_CLICK, 0, 0);
    settle();
    EXPECT_EQ(status(gv.panel, MAIN_STATUS), "Read OK #008000");
    EXPECT_EQ(value(gv.panel, MAIN_TX1_TIMEOUT), 65535) << "what Write all wrote, read back through the server";

    // A new scan lists it after the serial ports, picked as the one last
    // read from; Remove is for network ports only.
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    settle();
    std::vector<std::string> lines = list_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), address + " - serial server on the network");
    int picked = 0;
    GetCtrlVal(gv.scan, SCAN_COM_LIST, &picked);
    EXPECT_EQ(Net_Port_Text(picked), address);
    EXPECT_EQ(attribute(gv.scan, SCAN_REMOVE_NETWORK, ATTR_DIMMED), 0);
    Ui_Simulate(gv.scan, SCAN_REMOVE_NETWORK, INPUT_CLICK, 0, 0);
    settle();
    lines = list_lines();
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), address + " - serial server on the network") == lines.end());
    EXPECT_TRUE(Recalled_Network_Ports().empty());
    EXPECT_EQ(attribute(gv.scan, SCAN_REMOVE_NETWORK, ATTR_DIMMED), 1) << "a serial port cannot be removed";
}

TEST_F(NetworkWindow, WhatIsNoAddressIsSaidAndAskedAgainNothingIsAdded)
{
    const struct {
        const char *typed;
        const char *said;
    } cases[] = {
        {"cab inet|3001|0", "\"cab inet\" is no host name or IP address."},
        {"cabinet-pi|70000|1", "\"70000\" is no TCP port."},
        {"cabinet-pi||1", "\"\" is no TCP port."},
        {"|3001|0", "\"\" is no host name or IP address."},
        {"tcp://cabinet-pi|3001|0", "\"tcp://cabinet-pi\" is no host name or IP address."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Ui_Popup_Log();
        Ui_Script_Answer(c.typed);
        Ui_Script_Answer("");   // the message
        Ui_Script_Answer("");   // asked again: Cancel
        Ui_Simulate(gv.scan, SCAN_ADD_NETWORK, INPUT_CLICK, 0, 0);
        settle();
        std::string log = Ui_Popup_Log();
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << "form, message, form again:\n" << log;
        EXPECT_TRUE(Recalled_Network_Ports().empty());
        EXPECT_EQ(panel_visible(gv.panel), 0);
    }
    // A server that is not there: listed and remembered all the same, and
    // the scan panel says why it does not answer.  A whole address pasted
    // into the host field is taken as it is.
    int nobody = Free_Tcp_Port();
    Ui_Script_Answer(("tcp://LocalHost:" + std::to_string(nobody) + "||1").c_str());
    Ui_Simulate(gv.scan, SCAN_ADD_NETWORK, INPUT_CLICK, 0, 0);
    settle();
    EXPECT_EQ(panel_visible(gv.panel), 0);
    std::string detail = text(gv.scan, SCAN_DETAIL);
    EXPECT_NE(detail.find("tcp://localhost:" + std::to_string(nobody) + " does not answer"), std::string::npos)
        << detail;
    EXPECT_EQ(Recalled_Network_Ports(), std::vector<std::string>{"tcp://localhost:" + std::to_string(nobody)});
}

}  // namespace
