// Keeps the link's recent exchanges as a trace sink: the one in progress,
// the last one, and the last one that failed, each with its request, what
// came back, what was dropped before it, and its timing.  Whatever it is
// told it passes on to the next sink, if any.
#pragma once

#include "modbus/link.h"

#include <cstdint>
#include <vector>

struct ExchangeRecord {
    bool valid = false;               // it holds an exchange
    ExchangeKind kind = EXCHANGE_REGISTERS;
    std::vector<uint8_t> request;     // as sent
    std::vector<uint8_t> reply;       // as received (possibly short or empty)
    std::vector<uint8_t> dropped;     // bytes the line carried before it, thrown away
    int result = 0;                   // the number the exchange function returned
    ExchangeOutcome outcome;          // what came of it
    double start_s = 0;               // monotonic clock
    double duration_s = 0;
    double sent_s = 0, received_s = 0;   // when the request went and the reply was read
};

// The reply length an exchange of this kind expects for this request (0
// when it cannot be told).
int Expected_Reply_Length(ExchangeKind kind, const std::vector<uint8_t> &request);

class ExchangeRecorder : public TraceSink {
public:
    explicit ExchangeRecorder(TraceSink *next = nullptr) : next_(next) {}
    void set_next(TraceSink *next) { next_ = next; }
    void frame(double t_s, TraceDirection direction, const unsigned char *bytes, int length) override;
    void exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                  const ExchangeOutcome &outcome) override;

    const ExchangeRecord &last() const { return last_; }
    const ExchangeRecord &last_failed() const { return last_failed_; }
    void forget() { last_ = last_failed_ = current_ = ExchangeRecord{}; }

private:
    TraceSink *next_;
    ExchangeRecord current_, last_, last_failed_;
};
