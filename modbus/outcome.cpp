/*
 * Names what came of one exchange from its bytes alone. The checks run in a fixed order: the send,
 * a line failure on reading, no reply or a short one, the checksum, an exception, and finally the
 * announced byte count for reads or the echo for writes. The first failing check decides the kind.
 * The file also tells which outcomes leave the line unsettled and turns an outcome into words.
 */
#include "modbus/outcome.h"

#include "modbus/modbus_api.h"
#include "platform/orn_status.h"

#include <cstdio>
#include <cstring>

namespace {

bool reads(ExchangeKind kind, const unsigned char *request, int request_length)
{
    // Row and word reads always read. A register exchange reads only for functions 3 and 4, told
    // from the request's function byte.
    if (kind == EXCHANGE_ROW_READ || kind == EXCHANGE_WORD_READ)
        return true;
    return kind == EXCHANGE_REGISTERS && request_length >= 2 && (request[1] == 3 || request[1] == 4);
}

}  // namespace

bool Is_Exception_Reply(const unsigned char *reply, int got, int expected)
{
    // When exactly 5 bytes are expected (a read of zero registers), an exception cannot be told
    // from the reply by its length, so the whole reply is awaited instead.
    return got == 5 && expected != 5 && (reply[1] & 0x80) && Verify_CRC_16(reply, 5) == 1;
}

int Reply_Byte_Count(const unsigned char *request, const unsigned char *reply, int length)
{
    if (length < 3)
        return -1;
    // The request must hold at least four bytes. Only function 3 at ORN_BUFFER_ADDRESS takes a
    // 16-bit count; for example, bytes 1 and 2 of 0x03 0xE8 give 1000.
    int address = request[2] * 256 + request[3];
    bool buffer = request[1] == 3 && address == ORN_BUFFER_ADDRESS;
    return buffer ? reply[1] * 256 + reply[2] : reply[2];
}

ExchangeOutcome Outcome_Of(ExchangeKind kind, const unsigned char *request, int request_length, int sent,
                           const unsigned char *reply, int got, int expected)
{
    ExchangeOutcome o;
    o.expected = expected;
    auto line = [&](int failure) {
        // Only these two codes mean the port itself went away; any other negative code is a line
        // failure.
        bool gone = failure == COM_ERR_GONE || failure == COM_ERR_NO_DEVICE;
        o.kind = gone ? OUTCOME_PORT_GONE : OUTCOME_LINE_FAILED;
        o.detail = failure;
        return o;
    };
    // A send failure comes first because no reply is read after one.
    if (sent < 0)
        return line(sent);
    if (sent != request_length) {
        o.kind = OUTCOME_NOT_SENT;
        o.detail = sent;
        return o;
    }
    if (got < 0)
        return line(got);
    if (got == 0) {
        o.kind = OUTCOME_NO_REPLY;
        return o;
    }
    // An exception reply is whole at 5 bytes, whatever the request wanted
    // (one with a wrong checksum is named as such, below).
    bool exception = got == 5 && expected != 5 && (reply[1] & 0x80);
    // A 5-byte exception reply skips the short-reply check, so its checksum is still examined
    // below.
    if (got < expected && !exception) {
        o.kind = OUTCOME_SHORT_REPLY;
        o.detail = got;
        return o;
    }
    // The CRC covers everything but the last two bytes. The low and high bytes are compared
    // separately, so both wrong gives 3.
    int crc = Cal_CRC_16(reply, got - 2);
    int wrong = (reply[got - 2] != (crc & 0xFF) ? CHECKSUM_LOW : 0) | (reply[got - 1] != (crc >> 8) ? CHECKSUM_HIGH : 0);
    if (wrong) {
        o.kind = OUTCOME_CHECKSUM;
        o.detail = wrong;
        return o;
    }
    // The checksum is good here, so only the length and the error bit decide.
    if (Is_Exception_Reply(reply, got, expected)) {
        o.kind = OUTCOME_EXCEPTION;
        o.detail = reply[2];
        return o;
    }
    if (reads(kind, request, request_length)) {
        int count = Reply_Byte_Count(request, reply, got);
        // For example, a read of 3 registers expects 11 bytes and therefore a count of 6. When the
        // count matches, the kind stays OUTCOME_OK.
        if (count != expected - 5) {
            o.kind = OUTCOME_BYTE_COUNT;
            o.detail = count;
        }
        return o;
    }
    // A write is answered with its own request.
    if (got != request_length || std::memcmp(reply, request, (size_t)got) != 0)
        o.kind = OUTCOME_ECHO_DIFFERS;
    return o;
}

bool Outcome_Unsettles_Line(const ExchangeOutcome &o)
{
    // An exception reply is a whole answer, so the device is done. Every other failure, checksum
    // errors included, makes the next request settle the line first.
    return o.kind != OUTCOME_OK && o.kind != OUTCOME_EXCEPTION;
}

std::string Outcome_Text(const ExchangeOutcome &o)
{
    char text[96];
    switch (o.kind) {
    case OUTCOME_OK: std::snprintf(text, sizeof text, "ok"); break;
    case OUTCOME_EXCEPTION: std::snprintf(text, sizeof text, "exception %d", o.detail); break;
    case OUTCOME_NO_REPLY: std::snprintf(text, sizeof text, "no reply"); break;
    case OUTCOME_SHORT_REPLY:
        std::snprintf(text, sizeof text, "short reply (%d of %d bytes)", o.detail, o.expected);
        break;
    case OUTCOME_CHECKSUM:
        // A detail of 3 means both bytes, 2 means the high byte, and anything else is reported as
        // the low byte.
        std::snprintf(text, sizeof text, "checksum wrong (%s)",
                      o.detail == (CHECKSUM_LOW | CHECKSUM_HIGH) ? "both bytes"
                      : o.detail == CHECKSUM_HIGH               ? "high byte"
                                                                : "low byte");
        break;
    case OUTCOME_BYTE_COUNT:
        std::snprintf(text, sizeof text, "byte count wrong (%d, %d asked for)", o.detail, o.expected - 5);
        break;
    case OUTCOME_ECHO_DIFFERS: std::snprintf(text, sizeof text, "echo differs"); break;
    case OUTCOME_PORT_GONE: std::snprintf(text, sizeof text, "port gone"); break;
    case OUTCOME_LINE_FAILED: std::snprintf(text, sizeof text, "line failed (%s)", Orn_Status_Text(o.detail)); break;
    case OUTCOME_NOT_SENT: std::snprintf(text, sizeof text, "not sent whole (%d bytes)", o.detail); break;
    }
    std::string out = text;
    if (o.dropped > 0)
        out += "; " + std::to_string(o.dropped) + " late byte" + (o.dropped == 1 ? "" : "s") + " dropped before it";
    return out;
}
