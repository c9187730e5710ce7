// The one exchange of the Modbus master: settle the line, flush, write the
// request, wait, read the reply as it comes, judge it, and tell the link's
// watcher.  ORN_RW and the block transfers differ only in their frames,
// their judges and what they report for a request not sent whole.
#pragma once

#include "modbus/link.h"

#include <functional>
#include <string>

struct ExchangePlan {
    ExchangeKind kind;
    const unsigned char *request;
    int request_length;
    int reply_length;          // the reply expected in full
    double delay_s;            // the wait between sending and reading
    bool short_send_fails_as_exception;   // a row write not sent whole reports ORN_EXCEPTION
};

// judge(reply, r): the result for r bytes received (r < 0: the line's failure).
using ExchangeJudge = std::function<int(const unsigned char *reply, int r)>;

// Runs one exchange; diag collects its diagnostic lines (flush warnings,
// a failed send, and what the judge writes).  Returns the judge's result,
// or the send's failure.
int Exchange_Run(ModbusLink &link, const ExchangePlan &plan, std::string &diag, const ExchangeJudge &judge);

// Reads a reply of up to `expected` bytes as it arrives, until it is whole,
// a complete exception reply (error bit and valid CRC, 5 bytes) has come
// instead, or the deadline passes: the number of bytes read, or a
// negative code of the line.
int Exchange_Read_Reply(ModbusLink &link, unsigned char *reply, int expected, double deadline_s);

// Writes an exchange's diagnostic text to its file in the working folder,
// opened with mode ("w" empties it, "a" appends) and closed again.  A file
// that cannot be opened costs the diagnostics, never the exchange.
void Diag_Save(const char *file_name, const char *mode, const std::string &text);
