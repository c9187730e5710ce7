/*
 * Turns recorded exchanges into rows for a traffic view and into exported text. Filters decide
 * which records show, Traffic_Cells renders one record as six cells, and Traffic_Text and
 * Traffic_Csv join rows into plain text or CSV with a header in the chosen language. TrafficLog is
 * a trace sink: frames go to an assembler, and each finished exchange is appended to a bounded
 * history and handed to on_exchange.
 */
#include "config/traffic.h"

#include "config/decode.h"
#include "config/words.h"
#include "config/register_map.h"
#include "platform/clock.h"
#include "platform/orn_status.h"

#include <cstdio>

namespace {

// lang 1 picks the second column of the name tables; any other value picks the first.
bool zh(int lang) { return lang == 1; }

bool reads_buffer(const ExchangeRecord &r)
{
    // A data-buffer read is function code 3 or 4 whose start address, taken from request bytes 2
    // and 3 high byte first, is BLOCK_DATA_BUFFER; the size check keeps those reads in range.
    return r.request.size() >= 4 && r.kind == EXCHANGE_REGISTERS && r.request[2] * 256 + r.request[3] == BLOCK_DATA_BUFFER &&
           (r.request[1] == 3 || r.request[1] == 4);
}

std::string quoted(const std::string &cell)
{
    // Every cell is wrapped in quotes and embedded quotes are doubled: a"b becomes "a""b".
    std::string out = "\"";
    for (char c : cell)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

bool Traffic_Shown(const ExchangeRecord &r, TrafficFilter filter)
{
    switch (filter) {
    // A record with an OK outcome still counts as a failure when its result is 0 or negative.
    case TRAFFIC_FAILURES: return r.outcome.kind != OUTCOME_OK || r.result <= 0;
    // Buffer reads are left out, so the register and buffer filters never show the same record.
    case TRAFFIC_REGISTERS: return r.kind == EXCHANGE_REGISTERS && !reads_buffer(r);
    case TRAFFIC_ROWS: return r.kind == EXCHANGE_ROW_READ || r.kind == EXCHANGE_ROW_WRITE;
    case TRAFFIC_BUFFER: return reads_buffer(r);
    default: return true;
    }
}

const char *Traffic_Filter_Name(TrafficFilter filter, int lang)
{
    static const char *const names[TRAFFIC_FILTERS][2] = {
        {"All exchanges", "全部交換"},  {"Failures only", "只看失敗"},     {"Single registers", "單一暫存器"},
        {"Command rows", "指令列"},      {"Data buffer", "內存資料"},
    };
    // An out-of-range filter gives an empty name.
    return filter >= 0 && filter < TRAFFIC_FILTERS ? names[filter][zh(lang)] : "";
}

const char *Traffic_Column_Name(int column, int lang)
{
    static const char *const names[TRAFFIC_COLUMNS][2] = {
        {"Time", "時間"}, {"Meaning", "意義"}, {"Result", "結果"}, {"ms", "毫秒"}, {"Sent", "送出"}, {"Received", "收到"},
    };
    return column >= 0 && column < TRAFFIC_COLUMNS ? names[column][zh(lang)] : "";
}

std::vector<std::string> Traffic_Cells(const ExchangeRecord &r, double wall_offset_s, int lang)
{
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", r.duration_s * 1000);
    // With an OK outcome but a non-positive result, the status code's text is shown; otherwise the
    // outcome's words are.
    std::string result = r.outcome.kind == OUTCOME_OK && r.result <= 0 ? Orn_Status_Text(r.result)
                                                                       : Outcome_Words(r.outcome, lang);
    // Start times are monotonic seconds; adding wall_offset_s turns them into local clock time.
    return {Local_Time_Text(r.start_s + wall_offset_s), Exchange_Meaning(r, lang), result, ms, Hex_Bytes(r.request), Hex_Bytes(r.reply)};
}

void TrafficLog::frame(double t_s, TraceDirection direction, const unsigned char *bytes, int length)
{
    assembler_.frame(t_s, direction, bytes, length);
}

void TrafficLog::exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                          const ExchangeOutcome &outcome)
{
    assembler_.exchange(start_s, duration_s, kind, result, outcome);
    add(assembler_.last());
}

void TrafficLog::add(const ExchangeRecord &r)
{
    entries_.push_back(r);
    // The history keeps at most kept_ records, dropping the oldest first.
    while (entries_.size() > kept_)
        entries_.pop_front();
    if (on_exchange)
        on_exchange(entries_.back());
}

std::string Traffic_Text(const std::vector<std::vector<std::string>> &rows)
{
    std::string out;
    for (const auto &row : rows) {
        std::string line;
        for (const std::string &cell : row)
            line += (line.empty() ? "" : "  ") + cell;
        out += line + "\n";
    }
    return out;
}

std::string Traffic_Csv(const std::vector<std::vector<std::string>> &rows, int lang)
{
    std::string out;
    // The header always has TRAFFIC_COLUMNS cells; each cell, header or row, is quoted.
    for (int c = 0; c < TRAFFIC_COLUMNS; ++c)
        out += (c ? "," : "") + quoted(Traffic_Column_Name(c, lang));
    out += "\n";
    for (const auto &row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c)
            line += (c ? "," : "") + quoted(row[c]);
        out += line + "\n";
    }
    return out;
}
