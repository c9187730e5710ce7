/*
 * Implements CliTrace, the trace sink that prints a link's traffic for --trace and keeps the last
 * reply it saw. frame() records the reply bytes even when there is no stream, so last_reply works
 * without --trace. Printed times are seconds since the start given to the constructor.
 */
#include "cli/cli_words.h"

#include "modbus/modbus_api.h"
#include "platform/orn_status.h"

namespace {

// Any kind outside the four named ones is printed as "exchange".
const char *kind_name(ExchangeKind kind)
{
    switch (kind) {
    case EXCHANGE_REGISTERS: return "registers";
    case EXCHANGE_ROW_READ: return "row read";
    case EXCHANGE_ROW_WRITE: return "row write";
    case EXCHANGE_WORD_READ: return "word read";
    }
    return "exchange";
}

}  // namespace

void CliTrace::frame(double t_s, TraceDirection direction, const unsigned char *bytes, int length)
{
    // A sent frame clears the stored reply, so the reply is empty when no answer comes. This runs
    // before the stream check, so it happens whether or not anything is printed.
    if (direction == TRACE_SENT)
        reply_.clear();
    else if (direction == TRACE_RECEIVED)
        reply_.assign(bytes, bytes + length);
    if (!out_)
        return;
    // 'x' marks any direction other than sent or received.
    const char mark = direction == TRACE_SENT ? '>' : direction == TRACE_RECEIVED ? '<' : 'x';
    std::string line;
    char b[8];
    for (int i = 0; i < length; ++i) {
        std::snprintf(b, sizeof b, " %02X", bytes[i]);
        line += b;
    }
    std::fprintf(out_, "%.6f %c%s\n", t_s - start_s_, mark, line.c_str());
}

void CliTrace::exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                        const ExchangeOutcome &outcome)
{
    if (!out_)
        return;
    (void)result;   // what the exchange function returned; the outcome says what happened
    std::string what = Outcome_Text(outcome);
    // The time printed is when the exchange ended: its start plus its duration, less the program's
    // start.
    std::fprintf(out_, "%.6f = %s: %s, %.6f s\n", start_s + duration_s - start_s_, kind_name(kind), what.c_str(),
                 duration_s);
}
