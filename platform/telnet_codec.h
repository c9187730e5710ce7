// Telnet as a serial server speaks it (RFC 854), with the COM-PORT-OPTION
// of RFC 2217 that sets a remote serial line: what to send and what the
// bytes received mean.  No I/O: the network port feeds it what arrived and
// sends what it gives back.
//
// Both ways a data byte 0xFF is doubled (IAC IAC).  The client offers
// BINARY and SUPPRESS-GO-AHEAD both ways and, for RFC 2217, WILL
// COM-PORT-OPTION; it refuses every other option the server asks for.
// Nothing here waits: how long to wait for which answer is the network
// port's choice (it never waits for SET-CONTROL, which ser2net on a pty
// does not acknowledge).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telnet {
inline constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
inline constexpr uint8_t OPT_BINARY = 0, OPT_SGA = 3, OPT_COM_PORT = 44;
// COM-PORT-OPTION commands, client to server (the server answers each + 100).
inline constexpr uint8_t CPO_SET_BAUDRATE = 1, CPO_SET_DATASIZE = 2, CPO_SET_PARITY = 3, CPO_SET_STOPSIZE = 4,
                         CPO_PURGE_DATA = 12;
inline constexpr uint8_t PARITY_NONE = 1, PARITY_ODD = 2, PARITY_EVEN = 3;
inline constexpr uint8_t PURGE_RECEIVE = 1, PURGE_TRANSMIT = 2, PURGE_BOTH = 3;
}  // namespace telnet

// Data bytes as they go on the connection: each 0xFF doubled, appended to out.
void Telnet_Escape(const uint8_t *data, size_t count, std::vector<uint8_t> &out);

// What the client says first: BINARY and SUPPRESS-GO-AHEAD both ways, and
// with rfc2217 WILL COM-PORT-OPTION.
std::vector<uint8_t> Telnet_Greeting(bool rfc2217);

// COM-PORT-OPTION subnegotiations: the line's speed, data bits, parity
// (telnet::PARITY_*) and stop bits; the buffers to purge (telnet::PURGE_*).
std::vector<uint8_t> Rfc2217_Line_Settings(uint32_t baud, int data_bits, int parity, int stop_bits);
std::vector<uint8_t> Rfc2217_Purge(int which);

// Reads what a server sends, byte by byte, across any split of the stream:
// the data, and the answers the client owes (refusals of options it does
// not take).  State kept between feeds.
class TelnetReader {
public:
    explicit TelnetReader(bool rfc2217) : rfc2217_(rfc2217) {}
    // Feeds count bytes: data bytes are appended to data, bytes to send
    // back to reply.
    void feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &data, std::vector<uint8_t> &reply);
    // The server took COM-PORT-OPTION (DO 44), or refused it (DONT 44).
    bool com_port_taken() const { return com_port_taken_; }
    bool com_port_refused() const { return com_port_refused_; }
    // The COM-PORT-OPTION answers the server sent (command + 100, then its
    // value), in order.
    const std::vector<std::vector<uint8_t>> &com_port_answers() const { return answers_; }

private:
    enum State { DATA, GOT_IAC, GOT_VERB, IN_SB, SB_IAC };
    void option(uint8_t verb, uint8_t opt, std::vector<uint8_t> &reply);
    void end_subnegotiation();

    bool rfc2217_;
    State state_ = DATA;
    uint8_t verb_ = 0;                  // WILL, WONT, DO or DONT awaiting its option
    std::vector<uint8_t> sb_;           // the subnegotiation being read (its option first)
    bool com_port_taken_ = false;
    bool com_port_refused_ = false;
    std::vector<std::vector<uint8_t>> answers_;
    std::vector<uint8_t> refused_will_, refused_do_;   // options refused once already (no loops)
};
