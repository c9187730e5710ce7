// Serial servers reached over the network, as ports: "tcp://HOST:PORT"
// (the server passes raw bytes, as ser2net's raw accepter does) and
// "rfc2217://HOST:PORT" (Telnet with the COM-PORT-OPTION, which also sets
// the remote line).  Each address a process uses gets a port number of
// its own above the serial ports' (COM257 ..), so that everything that
// speaks of ports by number reaches it; the number is this process's
// alone, and the address is what users see and what is remembered.
#pragma once

#include <string>

inline constexpr int NET_PORT_FIRST = 257;
inline constexpr int NET_PORT_LAST = 288;   // at most 32 network ports in one process

inline constexpr double NET_PORT_CONNECT_S = 3;   // seconds a server has to take the connection

struct NetAddress {
    bool rfc2217 = false;   // Telnet with COM-PORT-OPTION; false: raw bytes
    std::string host;       // a name, an IPv4 address, or an IPv6 address without its brackets
    int tcp_port = 0;       // 1..65535
    // "tcp://cabinet-pi:3001", "rfc2217://[fe80::1]:2217"
    std::string text() const;
};

// Whether text names a network port at all (it starts with "tcp://" or
// "rfc2217://", in any case): such a text is never a path or a COM name.
bool Net_Address_Named(const std::string &text);

// Reads "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (an IPv6 host in
// brackets).  False, with why in plain words, for anything else: another
// scheme, no port or a port outside 1..65535, a host with spaces or
// characters no host name has.
bool Net_Address_Parse(const std::string &text, NetAddress &address, std::string &why);

// The port number of an address in this process: the one it already has,
// else the first free one; 0 when every network number is taken.
int Net_Port_Attach(const NetAddress &address);
// Whether port n is a network port of this process, and its address.
bool Net_Port_Is(int port);
bool Net_Port_Address(int port, NetAddress &address);
// Its address as text, "" for a port that is not a network port.
std::string Net_Port_Text(int port);
