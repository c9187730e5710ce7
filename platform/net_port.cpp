#include "platform/net_port.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace {

// The addresses this process has given numbers, by number - NET_PORT_FIRST.
// The window's thread attaches, the device session's thread looks up.
struct Registry {
    std::mutex mutex;
    // Holds one slot per number from 257 to 288, 32 in all; index i holds the address of port 257
    // + i.
    std::array<NetAddress, NET_PORT_LAST - NET_PORT_FIRST + 1> addresses;   // tcp_port 0: free
};

Registry &registry()
{
    // A function-local static is built on its first call, and C++11 makes that thread-safe, so
    // neither thread has to create it first.
    static Registry r;
    return r;
}

bool starts_with_nocase(const std::string &text, const char *prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower((unsigned char)text[i]) != prefix[i])
            return false;
    return true;
}

// Letters, digits, '-', '.' and '_' are allowed in any host. ':' and '%' are allowed only inside
// brackets, for IPv6 and its zone.
bool host_character(char c, bool v6)
{
    unsigned char u = (unsigned char)c;
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_')
        return true;
    return v6 && (c == ':' || c == '%');
}

}  // namespace

std::string NetAddress::text() const
{
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(rfc2217 ? "rfc2217://" : "tcp://") + h + ":" + std::to_string(tcp_port);
}

bool Net_Address_Named(const std::string &text)
{
    return starts_with_nocase(text, "tcp://") || starts_with_nocase(text, "rfc2217://");
}

bool Net_Address_Parse(const std::string &text, NetAddress &address, std::string &why)
{
    NetAddress a;
    std::string rest;
    if (starts_with_nocase(text, "tcp://")) {
        rest = text.substr(6);
    } else if (starts_with_nocase(text, "rfc2217://")) {
        a.rfc2217 = true;
        rest = text.substr(10);
    } else {
        why = "a network port is written tcp://HOST:PORT or rfc2217://HOST:PORT";
        return false;
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    size_t colon;
    bool v6 = !rest.empty() && rest[0] == '[';
    if (v6) {
        size_t close = rest.find(']');
        // The closing bracket must be present and followed directly by ':'. Both "[::1]" and
        // "[::1]x" fail here.
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            why = "an IPv6 address is written in brackets, then its port: [fe80::1]:2217";
            return false;
        }
        a.host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        // The last colon splits host from port. An unbracketed "fe80::1:2217" therefore gives host
        // "fe80::1", which then fails the character check because ':' is allowed only in brackets.
        colon = rest.rfind(':');
        if (colon == std::string::npos) {
            why = "the address has no port: add it after a colon, e.g. " + text + ":3001";
            return false;
        }
        a.host = rest.substr(0, colon);
    }
    // 253 characters is the longest a DNS name can be in text.
    if (a.host.empty() || a.host.size() > 253 ||
        !std::all_of(a.host.begin(), a.host.end(), [v6](char c) { return host_character(c, v6); })) {
        // why quotes the host as the user typed it, since lowercasing comes only after the checks.
        why = "\"" + a.host + "\" is no host name or address";
        return false;
    }
    std::string digits = rest.substr(colon + 1);
    long port = 0;
    // At most five digits reach stol, so it cannot overflow. The range check then rejects 0 and
    // values such as 70000.
    bool number = !digits.empty() && digits.size() <= 5 &&
                  std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number)
        port = std::stol(digits);
    if (!number || port < 1 || port > 65535) {
        why = "\"" + digits + "\" is no TCP port (1 to 65535)";
        return false;
    }
    a.tcp_port = (int)port;
    // Host names know no case: one server, one address.
    std::transform(a.host.begin(), a.host.end(), a.host.begin(), [](char c) { return (char)std::tolower((unsigned char)c); });
    address = a;
    return true;
}

int Net_Port_Attach(const NetAddress &address)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Scans all 32 slots, both for an entry with the same address and for the lowest free slot.
    int free_slot = -1;
    for (size_t i = 0; i < r.addresses.size(); ++i) {
        const NetAddress &a = r.addresses[i];
        if (a.tcp_port == 0) {
            if (free_slot < 0)
                free_slot = (int)i;
        } else if (a.text() == address.text()) {
            return NET_PORT_FIRST + (int)i;
        }
    }
    // Returns 0 when all 32 slots are taken. It also returns 0 for an address never parsed
    // (tcp_port 0), which stored would still look free.
    if (free_slot < 0 || address.tcp_port == 0)
        return 0;
    r.addresses[(size_t)free_slot] = address;
    return NET_PORT_FIRST + free_slot;
}

bool Net_Port_Address(int port, NetAddress &address)
{
    // The range check comes before the lock, so device port numbers answer false without touching
    // the table.
    if (port < NET_PORT_FIRST || port > NET_PORT_LAST)
        return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const NetAddress &a = r.addresses[(size_t)(port - NET_PORT_FIRST)];
    // A number within range that was never attached.
    if (a.tcp_port == 0)
        return false;
    address = a;
    return true;
}

bool Net_Port_Is(int port)
{
    if (port < NET_PORT_FIRST || port > NET_PORT_LAST)
        return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.addresses[(size_t)(port - NET_PORT_FIRST)].tcp_port != 0;
}

std::string Net_Port_Text(int port)
{
    NetAddress a;
    // The empty text is how Port_Node_Of tells a device port from a network port.
    return Net_Port_Address(port, a) ? a.text() : "";
}
