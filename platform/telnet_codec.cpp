/*
 * Turns what the client says into Telnet bytes and reads what the server sends back. The free
 * functions build outgoing bytes: the greeting of option offers, and COM-PORT-OPTION
 * subnegotiations whose command and value pass through Telnet_Escape. TelnetReader::feed runs a
 * byte-at-a-time state machine that keeps its state between calls, so a command split across two
 * reads is still read whole. Plain bytes go to data, refusals go to reply, and COM-PORT-OPTION
 * answers collect in answers_ for the caller to inspect.
 */
#include "platform/telnet_codec.h"

#include <algorithm>

using namespace telnet;

namespace {

// Bytes past this many inside one subnegotiation are not stored, but the rest of it is still read
// up to IAC SE.
constexpr size_t kLongestSubnegotiation = 64;   // a longer one is dropped, not kept growing

// What the client offers itself (WILL) and asks of the server (DO).
bool client_will(uint8_t opt, bool rfc2217)
{
    return opt == OPT_BINARY || opt == OPT_SGA || (rfc2217 && opt == OPT_COM_PORT);
}

bool client_does(uint8_t opt)
{
    return opt == OPT_BINARY || opt == OPT_SGA;
}

void subnegotiation(std::vector<uint8_t> &out, uint8_t command, const std::vector<uint8_t> &value)
{
    // IAC SB 44 goes out unescaped; only the command and its value pass through Telnet_Escape, so
    // a value byte 0xFF goes out as FF FF and cannot be taken for IAC SE.
    out.insert(out.end(), {IAC, SB, OPT_COM_PORT});
    std::vector<uint8_t> body{command};
    body.insert(body.end(), value.begin(), value.end());
    Telnet_Escape(body.data(), body.size(), out);
    out.insert(out.end(), {IAC, SE});
}

}  // namespace

void Telnet_Escape(const uint8_t *data, size_t count, std::vector<uint8_t> &out)
{
    for (size_t i = 0; i < count; ++i) {
        out.push_back(data[i]);
        if (data[i] == IAC)
            out.push_back(IAC);
    }
}

std::vector<uint8_t> Telnet_Greeting(bool rfc2217)
{
    std::vector<uint8_t> out = {IAC, WILL, OPT_BINARY, IAC, DO, OPT_BINARY, IAC, WILL, OPT_SGA, IAC, DO, OPT_SGA};
    if (rfc2217)
        out.insert(out.end(), {IAC, WILL, OPT_COM_PORT});
    return out;
}

std::vector<uint8_t> Rfc2217_Line_Settings(uint32_t baud, int data_bits, int parity, int stop_bits)
{
    std::vector<uint8_t> out;
    // Four bytes, most significant first: 115200 is 0x0001C200, sent as 00 01 C2 00.
    subnegotiation(out, CPO_SET_BAUDRATE,
                   {(uint8_t)(baud >> 24), (uint8_t)(baud >> 16), (uint8_t)(baud >> 8), (uint8_t)baud});
    subnegotiation(out, CPO_SET_DATASIZE, {(uint8_t)data_bits});
    subnegotiation(out, CPO_SET_PARITY, {(uint8_t)parity});
    subnegotiation(out, CPO_SET_STOPSIZE, {(uint8_t)stop_bits});
    return out;
}

std::vector<uint8_t> Rfc2217_Purge(int which)
{
    std::vector<uint8_t> out;
    subnegotiation(out, CPO_PURGE_DATA, {(uint8_t)which});
    return out;
}

void TelnetReader::option(uint8_t verb, uint8_t opt, std::vector<uint8_t> &reply)
{
    // Each option is refused at most once per direction, so a server that repeats DO or WILL for
    // it gets no second answer and the two sides cannot loop.
    auto refuse_once = [&](std::vector<uint8_t> &refused, uint8_t answer) {
        if (std::find(refused.begin(), refused.end(), opt) != refused.end())
            return;
        refused.push_back(opt);
        reply.insert(reply.end(), {IAC, answer, opt});
    };
    switch (verb) {
    case DO:   // the server asks the client to do opt
        // client_will holds for 44 when rfc2217_ is set, so this DO is only recorded and draws no
        // refusal; without rfc2217_ it is refused with WONT 44.
        if (opt == OPT_COM_PORT && rfc2217_)
            com_port_taken_ = true;
        if (!client_will(opt, rfc2217_))
            refuse_once(refused_will_, WONT);
        break;
    case DONT:
        if (opt == OPT_COM_PORT)
            com_port_refused_ = true;
        break;
    case WILL:   // the server offers to do opt
        if (!client_does(opt))
            refuse_once(refused_do_, DONT);
        break;
    default:     // WONT: nothing owed
        break;
    }
}

void TelnetReader::end_subnegotiation()
{
    // Kept only when the option is 44 and a command byte follows it; the option byte is stripped,
    // so an answer starts with the server's command, such as 101 for a baud answer.
    if (sb_.size() >= 2 && sb_[0] == OPT_COM_PORT)
        answers_.emplace_back(sb_.begin() + 1, sb_.end());
    sb_.clear();
}

void TelnetReader::feed(const uint8_t *bytes, size_t count, std::vector<uint8_t> &data, std::vector<uint8_t> &reply)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (state_) {
        case DATA:
            if (b == IAC)
                state_ = GOT_IAC;
            else
                data.push_back(b);
            break;
        case GOT_IAC:
            if (b == IAC) {
                data.push_back(IAC);   // a data byte 0xFF
                state_ = DATA;
            } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                verb_ = b;
                state_ = GOT_VERB;
            } else if (b == SB) {
                sb_.clear();
                state_ = IN_SB;
            } else {
                state_ = DATA;   // NOP, GA and the other commands carry nothing
            }
            break;
        case GOT_VERB:
            // The byte after a verb is always taken as its option, whatever its value.
            option(verb_, b, reply);
            state_ = DATA;
            break;
        case IN_SB:
            if (b == IAC)
                state_ = SB_IAC;
            else if (sb_.size() < kLongestSubnegotiation)
                sb_.push_back(b);
            break;
        case SB_IAC:
            if (b == SE) {
                end_subnegotiation();
                state_ = DATA;
            } else {
                if (b == IAC && sb_.size() < kLongestSubnegotiation)
                    sb_.push_back(IAC);   // 0xFF inside the subnegotiation
                state_ = IN_SB;
            }
            break;
        }
    }
}
