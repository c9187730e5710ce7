/*
 * Simulates a Modbus RTU slave converter. Devsim_Handle checks a request frame's CRC and slave
 * address, counts it, and picks any fault active for that request number. It then answers reads
 * and writes from the registers, rows and buffer in DevsimState, and apply_fault turns that answer
 * into timed chunks for the caller to put on the wire. Devsim_Frame_Length tells a reader how many
 * bytes a frame needs before it can be handled. Devsim_Parse_Fault turns text of the form
 * name=param,param2@n+ into the DevsimFault list that active_fault searches, and
 * Devsim_Default_State sets the starting registers, rows and live buffer.
 */
#include "tools/devsim/devsim.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr int kIdentMarker = 0xE8;
constexpr int kNoiseGapMs = 2;        // one noise byte every 2 ms
// These defaults apply when a fault is given without a parameter, which leaves param at 0.
constexpr int kDefaultNoiseMs = 3000;
constexpr int kDefaultPieceGapMs = 50;
constexpr int kDefaultExceptionCode = 4;

// CRC-16 as Modbus uses it: start at 0xFFFF, shift right, and xor with 0xA001 whenever the bit
// shifted out is 1; Devsim_Append_Crc appends it low byte first.
uint16_t crc16(const uint8_t *bytes, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

bool is_single_register(int address)
{
    // Only these ten addresses are plain registers; a read or single write touching any other
    // address outside the identification word and the blocks gets exception 2.
    switch (address) {
    case SIM_REG_MODE: case SIM_REG_DEVICE_ID: case SIM_REG_TX1_BAUD: case SIM_REG_TX1_FORMAT:
    case SIM_REG_TX2_BAUD: case SIM_REG_TX2_FORMAT: case SIM_REG_TX1_TIMEOUT:
    case SIM_REG_TX1_INTERVAL: case SIM_REG_TX2_TIMEOUT: case SIM_REG_TX2_INTERVAL:
        return true;
    default:
        return false;
    }
}

std::vector<uint8_t> exception_reply(uint8_t function, uint8_t code)
{
    // The function code with its top bit set marks an exception, followed by the exception code
    // and the CRC.
    std::vector<uint8_t> f{(uint8_t)DEVSIM_SLAVE, (uint8_t)(function | 0x80), code};
    Devsim_Append_Crc(f);
    return f;
}

void push_word(std::vector<uint8_t> &f, int word)
{
    // High byte first, as Modbus sends words.
    f.push_back((uint8_t)(word >> 8));
    f.push_back((uint8_t)word);
}

// A function-3 reply carrying words; more than 255 data bytes take a
// 16-bit byte count in bytes 1-2, as the device does for its buffer.
std::vector<uint8_t> words_reply(const std::vector<int> &words)
{
    // One word gives count 2, sent as slave, 3, 2; the 500-word buffer gives count 1000, written
    // as the two bytes 0x03 0xE8 in place of the function byte and count, so the whole frame is 1
    // + 2 + 1000 + 2 = 1005 bytes.
    size_t count = words.size() * 2;
    std::vector<uint8_t> f{(uint8_t)DEVSIM_SLAVE};
    if (count <= 255) {
        f.push_back(3);
        f.push_back((uint8_t)count);
    } else {
        push_word(f, (int)count);
    }
    for (int w : words)
        push_word(f, w);
    Devsim_Append_Crc(f);
    return f;
}

struct Request {
    uint8_t function;
    int address;
    int field;     // count or value
};

std::vector<uint8_t> handle_read(DevsimState &s, const Request &q, bool wrong_ident)
{
    if (q.address == SIM_REG_IDENT) {
        if (q.field != 1)
            return exception_reply(3, 3);
        // The ident fault keeps the low byte and sets the high byte to 0x12: 0xE812 is sent as
        // 0x1212.
        int ident = wrong_ident ? (s.ident & 0xFF) | 0x1200 : s.ident;
        return words_reply({ident});
    }
    if (q.address == SIM_BLOCK_TX1 || q.address == SIM_BLOCK_TX2) {
        // A row read carries the 1-based row number in its count field.
        if (q.field < 1 || q.field > DEVSIM_ROWS)
            return exception_reply(3, 3);
        const uint8_t *row = (q.address == SIM_BLOCK_TX1 ? s.tx1 : s.tx2)[q.field - 1];
        // Byte count 6: the six row bytes as stored, not as words.
        std::vector<uint8_t> f{(uint8_t)DEVSIM_SLAVE, 3, 6, row[0], row[1], row[2], row[3], row[4], row[5]};
        Devsim_Append_Crc(f);
        return f;
    }
    if (q.address == SIM_BLOCK_BUFFER) {
        if (q.field < 1 || q.field > DEVSIM_BUFFER_WORDS)
            return exception_reply(3, 3);
        return words_reply(std::vector<int>(s.buffer, s.buffer + q.field));
    }
    // Other reads may span 1 to 125 registers and each must be a plain register; a bad count gets
    // exception 3, a bad address exception 2.
    if (q.field < 1 || q.field > 125)
        return exception_reply(3, 3);
    std::vector<int> words;
    for (int a = q.address; a < q.address + q.field; ++a) {
        if (!is_single_register(a))
            return exception_reply(3, 2);
        words.push_back(s.regs[a]);
    }
    return words_reply(words);
}

std::vector<uint8_t> handle_write(DevsimState &s, const uint8_t *frame, size_t length, bool &changed)
{
    // For a row write frame[4] holds the 0-based row index, unlike the 1-based row number of a row
    // read.
    const Request q{frame[1], frame[2] * 256 + frame[3], frame[4] * 256 + frame[5]};
    // A successful write is answered with the request itself, CRC included.
    std::vector<uint8_t> echo(frame, frame + length);
    if (length == 13) {   // row write: 0-based row index, then the six row bytes
        if (frame[4] >= DEVSIM_ROWS)
            return exception_reply(6, 3);
        uint8_t *row = (q.address == SIM_BLOCK_TX1 ? s.tx1 : s.tx2)[frame[4]];
        for (int i = 0; i < 6; ++i)
            row[i] = frame[5 + i];
        changed = true;
        return echo;
    }
    if (!is_single_register(q.address))
        return exception_reply(6, 2);
    // A mode above 3 gets exception 3; the other registers take any 16-bit value.
    if (q.address == SIM_REG_MODE && q.field > 3)
        return exception_reply(6, 3);
    s.regs[q.address] = q.field;
    changed = true;
    return echo;
}

const DevsimFault *active_fault(const Devsim &sim)
{
    // The first fault in list order whose range covers the current request count wins; last -1
    // means open-ended, and requests is counted before this call, so the first request is number
    // 1.
    for (const DevsimFault &f : sim.faults)
        if (sim.requests >= f.first && (f.last < 0 || sim.requests <= f.last))
            return &f;
    return nullptr;
}

// The reply as the fault shapes it on the wire.
void apply_fault(const DevsimFault *fault, const uint8_t *request, size_t request_length,
                 std::vector<uint8_t> reply, DevsimReply &out)
{
    if (!fault) {
        out.chunks.push_back({0, reply});
        return;
    }
    int param = fault->param;
    switch (fault->kind) {
    case FAULT_NO_REPLY:
        return;
    case FAULT_CRC_LO:
        // Flips bits in the CRC's low byte, the second last of the frame; the crc_hi case flips
        // the last byte.
        reply[reply.size() - 2] ^= 0x5A;
        break;
    case FAULT_CRC_HI:
        reply.back() ^= 0x5A;
        break;
    case FAULT_EXCEPTION:
        // The exception names the request's own function, with code 4 when no parameter is given.
        reply = exception_reply(request[1], (uint8_t)(param ? param : kDefaultExceptionCode));
        break;
    case FAULT_SHORT: {
        // Keeps param bytes, or all but the last by default; a param at or above the reply's
        // length leaves it whole.
        size_t keep = param > 0 ? (size_t)param : reply.size() - 1;
        if (keep < reply.size())
            reply.resize(keep);
        break;
    }
    case FAULT_ECHO:
        // Only for a write echo as long as its request: the CRC is dropped, the last data byte
        // raised by one and a fresh CRC added, so the echo is well formed but differs from the
        // request.
        if (request[1] == 6 && reply.size() == request_length) {
            reply.resize(reply.size() - 2);
            reply.back() = (uint8_t)(reply.back() + 1);
            Devsim_Append_Crc(reply);
        }
        break;
    case FAULT_DELAY:
        out.chunks.push_back({(double)param, reply});
        return;
    case FAULT_PIECES: {
        int gap = param ? param : kDefaultPieceGapMs;
        // Pieces of a third of the reply, rounded down but at least one byte; the first goes at
        // once and each later one carries a delay of gap ms.
        size_t third = reply.size() / 3 ? reply.size() / 3 : 1;
        for (size_t at = 0; at < reply.size(); at += third) {
            size_t end = at + third < reply.size() ? at + third : reply.size();
            out.chunks.push_back({at ? (double)gap : 0.0, std::vector<uint8_t>(reply.begin() + (long)at, reply.begin() + (long)end)});
        }
        return;
    }
    case FAULT_NOISE: {
        int ms = param ? param : kDefaultNoiseMs;
        // The reply itself is never sent: one random byte every 2 ms for ms milliseconds, so the
        // default 3000 ms gives 1500 bytes.
        for (int t = 0; t < ms; t += kNoiseGapMs)
            out.chunks.push_back({t ? (double)kNoiseGapMs : 0.0, {(uint8_t)(std::rand() & 0xFF)}});
        return;
    }
    case FAULT_PACED: {
        // One byte every 10 bit times (8N1), after the turnaround.
        double byte_ms = param > 0 ? 10000.0 / param : 0;
        for (size_t i = 0; i < reply.size(); ++i)
            out.chunks.push_back({i ? byte_ms : fault->param2 + byte_ms, {reply[i]}});
        return;
    }
    case FAULT_LATE:
        out.chunks.push_back({(double)param, reply});
        return;
    case FAULT_TWICE:
        // The same reply is sent twice, the second copy after param ms.
        out.chunks.push_back({0, reply});
        out.chunks.push_back({(double)param, reply});
        return;
    case FAULT_COUNT:
        // The count field only: 16 bits in bytes 1-2 for the buffer's long
        // reply, byte 2 otherwise.
        if (request[1] == 3 && reply.size() > 5 && (reply[1] & 0x80) == 0) {
            reply.resize(reply.size() - 2);
            if (reply.size() > 258) {
                reply[1] = (uint8_t)(param >> 8);
                reply[2] = (uint8_t)param;
            } else {
                reply[2] = (uint8_t)param;
            }
            Devsim_Append_Crc(reply);
        }
        break;
    case FAULT_IDENT:
    // The ident and forget faults act in Devsim_Handle before the reply is made, so here the reply
    // goes out unchanged.
    case FAULT_FORGET:
        break;
    }
    out.chunks.push_back({0, reply});
}

}  // namespace

void Devsim_Append_Crc(std::vector<uint8_t> &frame)
{
    uint16_t crc = crc16(frame.data(), frame.size());
    frame.push_back((uint8_t)(crc & 0xFF));
    frame.push_back((uint8_t)(crc >> 8));
}

void Devsim_Default_State(DevsimState &s)
{
    // Starts from a value-initialised state, so every register and row not set below is zero.
    s = DevsimState{};
    s.ident = 0xE812;
    s.regs[SIM_REG_MODE] = 3;
    s.regs[SIM_REG_DEVICE_ID] = 1;
    s.regs[SIM_REG_TX1_BAUD] = 3;
    s.regs[SIM_REG_TX1_FORMAT] = 0;
    s.regs[SIM_REG_TX2_BAUD] = 3;
    s.regs[SIM_REG_TX2_FORMAT] = 0;
    s.regs[SIM_REG_TX1_TIMEOUT] = 1000;
    s.regs[SIM_REG_TX1_INTERVAL] = 100;
    s.regs[SIM_REG_TX2_TIMEOUT] = 1000;
    s.regs[SIM_REG_TX2_INTERVAL] = 100;
    const uint8_t tx1[][6] = {{1, 3, 0x00, 0x00, 0x00, 0x0A}, {2, 4, 0x00, 0x10, 0x00, 0x04}, {1, 6, 0x00, 0x05, 0x00, 0x01}};
    const uint8_t tx2[][6] = {{5, 3, 0x01, 0x00, 0x00, 0x02}, {6, 0x10, 0x00, 0x20, 0x00, 0x02}};
    for (size_t r = 0; r < 3; ++r)
        for (int i = 0; i < 6; ++i)
            s.tx1[r][i] = tx1[r][i];
    for (size_t r = 0; r < 2; ++r)
        for (int i = 0; i < 6; ++i)
            s.tx2[r][i] = tx2[r][i];
    s.buffer_live = true;
    // The buffer is filled at once for time 0, so it holds values before any request arrives.
    Devsim_Update_Buffer(s, 0);
}

void Devsim_Update_Buffer(DevsimState &s, double now_s)
{
    // With buffer_live false the buffer keeps whatever was stored in it.
    if (!s.buffer_live)
        return;
    // Slow waves, half of each below zero, so polling shows signed life.
    for (int i = 0; i < DEVSIM_BUFFER_WORDS; ++i) {
        // Amplitude 12000 plus up to 600 from i % 7, a period of 6 s in time and of 50 words along
        // the buffer; the int16 cast stores negatives as two's complement words, so -5000 becomes
        // 0xEC78.
        double v = 12000.0 * std::sin(2 * std::numbers::pi * (now_s / 6.0 + i / 50.0)) + (i % 7) * 100;
        s.buffer[i] = (uint16_t)(int16_t)std::lround(v);
    }
}

size_t Devsim_Frame_Length(const uint8_t *bytes, size_t n)
{
    // Gives 0 while too few bytes are in to tell the length; a single write is 8 bytes, or 13 when
    // addressed to either row block.
    if (n < 2)
        return 0;
    if (bytes[1] == 6) {
        if (n < 4)
            return 0;
        int address = bytes[2] * 256 + bytes[3];
        return address == SIM_BLOCK_TX1 || address == SIM_BLOCK_TX2 ? 13 : 8;
    }
    if (bytes[1] == 16) {   // write multiple: its byte count says how long
        if (n < 7)
            return 0;
        // Header of 7 bytes (slave, function, address, count, byte count), the data, then 2 CRC
        // bytes.
        return 9 + (size_t)bytes[6];
    }
    // Every other function is taken as 8 bytes, the length of a read request.
    return 8;
}

DevsimReply Devsim_Handle(Devsim &sim, const uint8_t *frame, size_t length, double now_s)
{
    DevsimReply out;
    // A frame under 4 bytes cannot hold an address, function and CRC; it is dropped just like a
    // damaged one, with no chunks at all.
    if (length < 4 || crc16(frame, length - 2) != (frame[length - 2] | frame[length - 1] << 8))
        return out;   // a slave keeps quiet on a damaged frame
    if (frame[0] != DEVSIM_SLAVE)
        return out;
    // Only frames with a valid CRC for this slave are counted, so the request numbers of a fault
    // (@n) count these alone.
    ++sim.requests;
    const DevsimFault *fault = active_fault(sim);
    // The buffer follows the caller's clock at each request.
    Devsim_Update_Buffer(sim.state, now_s);

    std::vector<uint8_t> reply;
    uint8_t function = frame[1];
    // A read must be exactly 8 bytes; other lengths and other functions get exception 1.
    if (function == 3 && length == 8) {
        bool wrong_ident = fault && fault->kind == FAULT_IDENT;
        reply = handle_read(sim.state, {3, frame[2] * 256 + frame[3], frame[4] * 256 + frame[5]}, wrong_ident);
    } else if (function == 6 && (length == 8 || length == 13)) {
        if (fault && fault->kind == FAULT_FORGET) {
            // The write is applied to a copy that is thrown away, and state_changed stays false,
            // so the reply claims a change the state never takes.
            DevsimState kept = sim.state;   // answered as taken, and forgotten
            bool changed = false;
            reply = handle_write(kept, frame, length, changed);
        } else {
            reply = handle_write(sim.state, frame, length, out.state_changed);
        }
    } else {
        reply = exception_reply(function, 1);
    }
    apply_fault(fault, frame, length, reply, out);
    return out;
}

bool Devsim_Parse_Fault(const std::string &text, DevsimFault &fault, std::string &error)
{
    static const struct { const char *name; DevsimFaultKind kind; } kinds[] = {
        {"none", FAULT_NO_REPLY}, {"crc_lo", FAULT_CRC_LO}, {"crc_hi", FAULT_CRC_HI},
        {"exception", FAULT_EXCEPTION}, {"short", FAULT_SHORT}, {"ident", FAULT_IDENT},
        {"delay", FAULT_DELAY}, {"pieces", FAULT_PIECES}, {"noise", FAULT_NOISE}, {"echo", FAULT_ECHO},
        {"count", FAULT_COUNT}, {"paced", FAULT_PACED}, {"late", FAULT_LATE}, {"twice", FAULT_TWICE},
        {"forget", FAULT_FORGET},
    };
    // Reset first, so fields the text does not name keep their defaults.
    fault = DevsimFault{};
    std::string body = text, when;
    // Everything after @ is the request number; everything after = in the rest is the parameter.
    size_t at = body.find('@');
    if (at != std::string::npos) {
        when = body.substr(at + 1);
        body.resize(at);
    }
    std::string name = body, param;
    if (size_t eq = body.find('='); eq != std::string::npos) {
        name = body.substr(0, eq);
        param = body.substr(eq + 1);
    }
    bool known = false;
    // There is no break, so the last matching name wins; the names in the table are all different.
    for (const auto &k : kinds)
        if (name == k.name) {
            fault.kind = k.kind;
            known = true;
        }
    if (!known) {
        error = "unknown fault '" + name + "'";
        return false;
    }
    char *end = nullptr;
    if (!param.empty()) {
        std::string second;
        bool two = false;
        if (size_t comma = param.find(','); comma != std::string::npos) {
            second = param.substr(comma + 1);
            param.resize(comma);
            two = true;
        }
        // Each number must be decimal from 0 to 600000 with nothing after it; an empty part, as in
        // "delay=" or "paced=9600,", is refused.
        for (std::string *p : {&param, &second}) {
            if (p == &second && !two)
                break;
            long v = p->empty() ? -1 : std::strtol(p->c_str(), &end, 10);
            if (p->empty() || *end || v < 0 || v > 600000) {
                error = "bad fault parameter '" + *p + "'";
                return false;
            }
            (p == &param ? fault.param : fault.param2) = (int)v;
        }
    }
    if (at != std::string::npos) {
        // "@3" limits the fault to the third request alone, "@3+" applies it from the third
        // request onwards.
        bool onwards = !when.empty() && when.back() == '+';
        if (onwards)
            when.pop_back();
        long n = std::strtol(when.c_str(), &end, 10);
        // A request number must be at least 1, since the first counted request is 1.
        if (when.empty() || *end || n < 1) {
            error = "bad request number in '" + text + "'";
            return false;
        }
        fault.first = n;
        fault.last = onwards ? -1 : n;
    }
    return true;
}
