/*
 * Each value is stored as text under its own settings key and read back as text; flags count as on
 * only when the text is exactly "1", and the network ports are the one value checked on recall.
 */
#include "ui/remembered.h"

#include "platform/net_port.h"
#include "platform/settings.h"
#include "platform/ui_toolkit.h"

#include <algorithm>

namespace {

// The keys of the settings file.
constexpr const char *kWindowKey = "window/main";
constexpr const char *kMaximiseKey = "window/maximise";
constexpr const char *kDarkKey = "window/dark";
constexpr const char *kPortKey = "port/last";
constexpr const char *kNetworkKey = "port/network";   // the network ports added, one address a line

// A value outside the three enumerators falls through to the last key.
const char *folder_key(FolderKind kind)
{
    switch (kind) {
    case FolderKind::commands:
        return "folders/commands";
    case FolderKind::configurations:
        return "folders/configurations";
    case FolderKind::exports:
        return "folders/exports";
    }
    return "folders/other";
}

}  // namespace

void Remember_Window(int panel)
{
    int visible = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
    if (visible)   // a window never shown has no place of its own yet
        Setting_Put(kWindowKey, GetPanelPlace(panel));
}

void Recall_Window(int panel)
{
    std::string place = Setting_Get(kWindowKey);
    if (!place.empty())
        SetPanelPlace(panel, place);
}

void Remember_Maximise(int on) { Setting_Put(kMaximiseKey, on ? "1" : "0"); }

int Recalled_Maximise() { return Setting_Get(kMaximiseKey) == "1"; }

// Off is stored as an empty text, which Recalled_Dark reads as 0, as it does any text but "1".
void Remember_Dark(int on) { Setting_Put(kDarkKey, on ? "1" : ""); }

int Recalled_Dark() { return Setting_Get(kDarkKey) == "1"; }

void Remember_Port(const std::string &line) { Setting_Put(kPortKey, line); }

std::string Recalled_Port() { return Setting_Get(kPortKey); }

// Each address is followed by a newline, so the recall loop stops at the end of the text without
// reading an empty last line.
void Remember_Network_Ports(const std::vector<std::string> &addresses)
{
    std::string lines;
    for (const std::string &a : addresses)
        lines += a + "\n";
    Setting_Put(kNetworkKey, lines);
}

std::vector<std::string> Recalled_Network_Ports()
{
    // What is no address (a spoiled or hand-edited file) is left out, and
    // each address is listed once.
    std::vector<std::string> out;
    std::string all = Setting_Get(kNetworkKey);
    size_t at = 0;
    // At most as many addresses as the range NET_PORT_FIRST to NET_PORT_LAST holds are returned;
    // later lines are not read.
    while (at < all.size() && out.size() < (size_t)(NET_PORT_LAST - NET_PORT_FIRST + 1)) {
        size_t end = all.find('\n', at);
        // A last line with no newline runs to the end of the text, and at then jumps to the end.
        // For example, "a\nb" gives "a", then "b".
        std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? all.size() : end + 1;
        NetAddress address;
        std::string why;
        // The parsed address's text is what is compared and kept, not the line as read.
        if (Net_Address_Parse(line, address, why) &&
            std::find(out.begin(), out.end(), address.text()) == out.end())
            out.push_back(address.text());
    }
    return out;
}

void Remember_Folder(FolderKind kind, const std::string &folder) { Setting_Put(folder_key(kind), folder); }

std::string Recalled_Folder(FolderKind kind) { return Setting_Get(folder_key(kind)); }
