/*
 * Builds exchange records from the trace callbacks. Frame calls fill the record in progress, and
 * the exchange call completes it, copies it to the last record (and to the last failed one when
 * the result is not positive), then starts a fresh record. Every call is passed on to the next
 * sink. It relies on an exchange's frames arriving before its exchange call.
 */
#include "modbus/recorder.h"

int Expected_Reply_Length(ExchangeKind kind, const std::vector<uint8_t> &request)
{
    if (request.size() < 8)
        return 0;
    switch (kind) {
    case EXCHANGE_REGISTERS:
        if (request[1] == 3 || request[1] == 4)
            return 2 * (request[4] * 256 + request[5]) + 5;
        return 8;
    case EXCHANGE_ROW_READ:
        return 11;
    case EXCHANGE_ROW_WRITE:
        // A row write expects its echo, as long as the request.
        return (int)request.size();
    default:
        // Word reads, among others, give 0 here.
        return 0;
    }
}

void ExchangeRecorder::frame(double t_s, TraceDirection direction, const unsigned char *bytes, int length)
{
    switch (direction) {
    case TRACE_DROPPED:
        // Dropped bytes are appended because settling the line can report several chunks.
        current_.dropped.insert(current_.dropped.end(), bytes, bytes + length);
        break;
    case TRACE_SENT:
        current_.request.assign(bytes, bytes + length);
        current_.sent_s = t_s;
        break;
    case TRACE_RECEIVED:
        current_.reply.assign(bytes, bytes + length);
        current_.received_s = t_s;
        break;
    }
    if (next_)
        next_->frame(t_s, direction, bytes, length);
}

void ExchangeRecorder::exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                                const ExchangeOutcome &outcome)
{
    current_.valid = true;
    current_.kind = kind;
    current_.result = result;
    current_.outcome = outcome;
    current_.start_s = start_s;
    current_.duration_s = duration_s;
    // No reply frame was traced (a failed send or nothing received), so the end of the exchange
    // stands in as the receive time.
    if (current_.received_s == 0)
        current_.received_s = start_s + duration_s;
    last_ = current_;
    // A result of zero or below counts as a failure.
    if (result <= 0)
        last_failed_ = current_;
    current_ = ExchangeRecord{};
    if (next_)
        next_->exchange(start_s, duration_s, kind, result, outcome);
}
