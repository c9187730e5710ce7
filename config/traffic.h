// The traffic monitor's record: the last exchanges of the link (a ring of
// 10,000), each with its frames, meaning, result and duration; the rows a
// monitor shows of them, and those rows as text or CSV.
#pragma once

#include "modbus/recorder.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

inline constexpr size_t TRAFFIC_KEPT = 10000;

enum TrafficFilter {
    TRAFFIC_ALL,
    TRAFFIC_FAILURES,    // failed exchanges only
    TRAFFIC_REGISTERS,   // single registers (not the buffer)
    TRAFFIC_ROWS,        // command rows read and written
    TRAFFIC_BUFFER,      // the data buffer
    TRAFFIC_FILTERS
};
bool Traffic_Shown(const ExchangeRecord &r, TrafficFilter filter);
const char *Traffic_Filter_Name(TrafficFilter filter, int lang);

// The columns: time, meaning, result, duration (ms), sent, received.
inline constexpr int TRAFFIC_COLUMNS = 6;
const char *Traffic_Column_Name(int column, int lang);
// One exchange's cells; wall_offset_s turns its monotonic time into wall time.
std::vector<std::string> Traffic_Cells(const ExchangeRecord &r, double wall_offset_s, int lang);

class TrafficLog : public TraceSink {
public:
    TrafficLog() = default;
    explicit TrafficLog(size_t kept) : kept_(kept) {}
    void frame(double t_s, TraceDirection direction, const unsigned char *bytes, int length) override;
    void exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                  const ExchangeOutcome &outcome) override;
    // An exchange put together elsewhere.
    void add(const ExchangeRecord &r);

    const std::deque<ExchangeRecord> &entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // Told of each exchange as it ends (after it is kept).
    std::function<void(const ExchangeRecord &)> on_exchange;

private:
    size_t kept_ = TRAFFIC_KEPT;
    ExchangeRecorder assembler_;        // puts each exchange's frames together
    std::deque<ExchangeRecord> entries_;
};

// Rows as text (columns separated by two spaces, one row a line) or CSV
// (a header, then one quoted line a row).
std::string Traffic_Text(const std::vector<std::vector<std::string>> &rows);
std::string Traffic_Csv(const std::vector<std::vector<std::string>> &rows, int lang);
