// What came of one exchange, named once, from its bytes: what was sent,
// what came back and what the line said.  Every reader of an exchange (the
// words for people, the trace, the details window, the traffic monitor,
// the settling of the line) goes by this, not by the numbers the exchange
// functions return, which keep their established meanings for callers.
#pragma once

#include <string>

// The kinds of exchange, for whoever watches the traffic.
enum ExchangeKind {
    EXCHANGE_REGISTERS,   // ORN_RW: registers read or one written
    EXCHANGE_ROW_READ,    // ORN_Read_Array
    EXCHANGE_ROW_WRITE,   // ORN_Write_Para
    EXCHANGE_WORD_READ,   // ORN_Read_Para
};

enum OutcomeKind {
    OUTCOME_OK,              // the reply is what the request asks for
    OUTCOME_EXCEPTION,       // an exception reply: error bit, its code, a good checksum (detail: the code)
    OUTCOME_NO_REPLY,        // nothing came before the deadline
    OUTCOME_SHORT_REPLY,     // fewer bytes came than the reply needs (detail: how many)
    OUTCOME_CHECKSUM,        // whole by length, checksum wrong (detail: CHECKSUM_LOW | CHECKSUM_HIGH)
    OUTCOME_BYTE_COUNT,      // a read reply announcing other data than asked for (detail: the count it announced)
    OUTCOME_ECHO_DIFFERS,    // a write's echo, checksum good, with other content
    OUTCOME_PORT_GONE,       // the port went away (unplugged) during the exchange
    OUTCOME_LINE_FAILED,     // the system refused a read or write (detail: the COM_ERR_ code)
    OUTCOME_NOT_SENT,        // the request could not be sent whole (detail: bytes sent)
};
inline constexpr int CHECKSUM_LOW = 1;    // the checksum's first (low) byte is wrong
inline constexpr int CHECKSUM_HIGH = 2;   // its second (high) byte is wrong

struct ExchangeOutcome {
    OutcomeKind kind = OUTCOME_OK;
    int detail = 0;     // see each kind
    int expected = 0;   // the reply's full length for this request
    int dropped = 0;    // late bytes dropped from the line before the request went
    bool operator==(const ExchangeOutcome &) const = default;
};

// Whether the bytes received are a whole exception reply: 5 bytes where
// another length was expected, the error bit in the function byte, and a
// good checksum.  A read ends as soon as one has come.
bool Is_Exception_Reply(const unsigned char *reply, int got, int expected);

// The data byte count a read reply announces: byte 2, or bytes 1-2 for the
// 500-word data buffer (1,000 does not fit a byte).  -1 when the reply is
// too short to hold it.
int Reply_Byte_Count(const unsigned char *request, const unsigned char *reply, int length);

// Names the outcome of an exchange of `kind`: request as sent (sent: what
// the line took of it, or its failure), reply as received (got: its
// length, or the line's failure), expected: the reply's full length.
ExchangeOutcome Outcome_Of(ExchangeKind kind, const unsigned char *request, int request_length, int sent,
                           const unsigned char *reply, int got, int expected);

// True for the outcomes after which the converter may still be answering:
// the next request must wait for a quiet line.
bool Outcome_Unsettles_Line(const ExchangeOutcome &o);

// Short English words for logs and --trace ("checksum wrong (high byte)",
// "exception 2", "short reply (3 of 11 bytes)"), with the late bytes noted.
std::string Outcome_Text(const ExchangeOutcome &o);
