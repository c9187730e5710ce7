/*
 * Lets the user add and remove network serial ports in the scan panel's port list, and lists the
 * remembered ones. A typed host and port are checked into a NetAddress, attached to get a port
 * number, remembered and picked, and the list callback is then called to connect. Removing drops
 * the address from the remembered list and the panel list. The Remove button stays dimmed unless
 * the picked port is a network port.
 */
#include "discovery/network_ports.h"

#include "discovery/scan_virtual_com_fun.h"
#include "lang/lang_api.h"
#include "platform/net_port.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/remembered.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {


// The port picked in the list, 0 when none is.
int picked_port()
{
    // The value is read only when the list has items, so an empty list gives 0.
    int items = 0, port = 0;
    GetNumListItems(gv.scan, SCAN_COM_LIST, &items);
    if (items > 0)
        GetCtrlVal(gv.scan, SCAN_COM_LIST, &port);
    return port;
}

// What the person typed, read back as an address; false after saying what
// is wrong with it.
bool address_of(const std::string &host, const std::string &tcp_port, int kind, NetAddress &address)
{
    // Spaces and tabs are trimmed from both ends; an all-blank host becomes empty.
    std::string trimmed_host = host;
    trimmed_host.erase(0, trimmed_host.find_first_not_of(" \t"));
    trimmed_host.erase(trimmed_host.find_last_not_of(" \t") + 1);
    std::string why;
    // A whole address pasted into the host field is taken as it is.
    if (Net_Address_Named(trimmed_host) && Net_Address_Parse(trimmed_host, address, why))
        return true;
    // A bracketed host is unwrapped so brackets are added back exactly once; any host containing a
    // colon is taken as IPv6.
    if (trimmed_host.size() > 2 && trimmed_host.front() == '[' && trimmed_host.back() == ']')
        trimmed_host = trimmed_host.substr(1, trimmed_host.size() - 2);
    NetAddress probe;
    bool v6 = trimmed_host.find(':') != std::string::npos;
    std::string host_part = v6 ? "[" + trimmed_host + "]" : trimmed_host;
    // Parsing with a fixed port of 1 checks the host by itself, so a bad host is reported before
    // the port field is looked at.
    if (!Net_Address_Parse("tcp://" + host_part + ":1", probe, why)) {
        MessagePopup(Lang_Text(TEXT_NET_TITLE, gv.lang), Lang_Format(TEXT_NET_BAD_HOST, gv.lang, host).c_str());
        return false;
    }
    std::string digits = tcp_port;
    digits.erase(0, digits.find_first_not_of(" \t"));
    digits.erase(digits.find_last_not_of(" \t") + 1);
    // kind 1 gives an RFC 2217 address, any other kind raw TCP; the messages quote the untrimmed
    // input.
    std::string text = (kind == 1 ? "rfc2217://" : "tcp://") + host_part + ":" + digits;
    if (!Net_Address_Parse(text, address, why)) {
        MessagePopup(Lang_Text(TEXT_NET_TITLE, gv.lang), Lang_Format(TEXT_NET_BAD_PORT, gv.lang, tcp_port).c_str());
        return false;
    }
    return true;
}

}  // namespace

void Network_Ports_List(const std::string &last, int *remembered)
{
    for (const std::string &text : Recalled_Network_Ports()) {
        NetAddress address;
        std::string why;
        if (!Net_Address_Parse(text, address, why))
            continue;
        // A 0 means no port number is left, so later entries are not listed.
        int port = Net_Port_Attach(address);
        if (!port)
            break;   // every number taken
        InsertListItem(gv.scan, SCAN_COM_LIST, -1, Lang_Format(TEXT_NET_LINE, gv.lang, text).c_str(), port);
        // Only the first entry matching last is reported, and only while the caller's value is
        // still 0.
        if (remembered && !*remembered && text == last)
            *remembered = port;
    }
}

void Network_Ports_Refresh()
{
    SetCtrlAttribute(gv.scan, SCAN_REMOVE_NETWORK, ATTR_DIMMED, Net_Port_Is(picked_port()) ? 0 : 1);
}

int Scan_Add_Network_F(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    char host[256] = "", tcp_port[16] = "";
    int kind = 0;
    const char *kinds[2] = {Lang_Text(TEXT_NET_RAW, gv.lang), Lang_Text(TEXT_NET_RFC2217, gv.lang)};
    FormField fields[2] = {{Lang_Text(TEXT_NET_HOST, gv.lang), host, sizeof host},
                           {Lang_Text(TEXT_NET_PORT, gv.lang), tcp_port, sizeof tcp_port}};
    NetAddress address;
    // The form is shown again, keeping the typed fields, until the address is valid; Cancel leaves
    // without changes.
    for (;;) {
        if (!FormPopup(Lang_Text(TEXT_NET_TITLE, gv.lang), Lang_Text(TEXT_NET_MESSAGE, gv.lang), fields, 2,
                       Lang_Text(TEXT_NET_KIND, gv.lang), kinds, 2, &kind, Lang_Text(TEXT_NET_ADD, gv.lang),
                       Lang_Text(TEXT_CANCEL, gv.lang)))
            return 0;
        if (address_of(host, tcp_port, kind, address))
            break;
    }
    int port = Net_Port_Attach(address);
    if (!port) {
        MessagePopup(Lang_Text(TEXT_NET_TITLE, gv.lang), Lang_Text(TEXT_NET_FULL, gv.lang));
        return 0;
    }
    std::vector<std::string> kept = Recalled_Network_Ports();
    // An address already kept is not stored twice.
    if (std::find(kept.begin(), kept.end(), address.text()) == kept.end()) {
        kept.push_back(address.text());
        Remember_Network_Ports(kept);
    }
    // Listed after the others (the serial ports are not opened again for
    // it), picked, and connected to at once.
    Remember_Port(address.text());
    // A failed pick means the port is not listed yet, so it is added at the end and then picked.
    if (SetCtrlVal(panel, SCAN_COM_LIST, port) < 0) {
        InsertListItem(panel, SCAN_COM_LIST, -1, Lang_Format(TEXT_NET_LINE, gv.lang, address.text()).c_str(), port);
        SetCtrlVal(panel, SCAN_COM_LIST, port);
    }
    Network_Ports_Refresh();
    // Calling the list callback with a commit connects as if the user had picked the port.
    return LISTBOX_F(panel, SCAN_COM_LIST, EVENT_COMMIT, nullptr, 0, 0);
}

int Scan_Remove_Network_F(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    int port = picked_port();
    std::string address = Net_Port_Text(port);
    // A port with no address text is not a network port, so nothing is removed.
    if (address.empty())
        return 0;
    std::vector<std::string> kept = Recalled_Network_Ports();
    // Every copy of the address is removed before the list is saved.
    kept.erase(std::remove(kept.begin(), kept.end(), address), kept.end());
    Remember_Network_Ports(kept);
    DeleteListItemOfValue(panel, SCAN_COM_LIST, port);
    Network_Ports_Refresh();
    Set_Status(panel, SCAN_STATUS, VAL_BLACK, "...");
    SetCtrlVal(panel, SCAN_DETAIL, Lang_Format(TEXT_NET_REMOVED, gv.lang, address).c_str());
    return 0;
}
