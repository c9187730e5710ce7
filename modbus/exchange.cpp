#include "modbus/exchange.h"
#include "platform/program_folder.h"

#include "modbus/modbus_api.h"
#include "modbus/reply_judge.h"
#include "platform/orn_status.h"
#include "platform/serial.h"
#include "platform/text_file.h"

#include <cstring>

namespace {

constexpr int kBitsPerByte = 10;            // 8N1: start, eight data bits, stop
constexpr double kFrameGapBytes = 3.5;      // Modbus RTU: the silence between two frames
constexpr double kShortestGapS = 0.002;     // ... never taken shorter than this

void trace_frame(ModbusLink &link, TraceDirection direction, const unsigned char *bytes, int length)
{
    if (link.trace && length > 0)
        link.trace->frame(Monotonic_S(), direction, bytes, length);
}

// Drops what the line brings until it has been quiet for `quiet_s` since
// `heard_s`, but no longer than the bound: how many bytes it dropped.
int drop_until_quiet(ModbusLink &link, double heard_s, double quiet_s)
{
    int dropped = 0;
    unsigned char junk[256];
    double bound = Monotonic_S() + LINK_DRAIN_BOUND_S;
    for (;;) {
        double now = Monotonic_S();
        double until = std::min(heard_s + quiet_s, bound);
        int n = link.line->read_some(link.port, junk, (int)sizeof junk, until > now ? until : now);
        if (n <= 0)
            break;
        trace_frame(link, TRACE_DROPPED, junk, n);
        dropped += n;
        heard_s = Monotonic_S();
        if (heard_s >= bound)
            break;
    }
    return dropped;
}

// Before a request: a reply that came late, or twice, must not be taken for
// the answer to this one.  How many bytes were dropped.
int settle_line(ModbusLink &link)
{
    int bps = link.line->bits_per_second(link.port);
    double gap = std::max(kShortestGapS, kFrameGapBytes * kBitsPerByte / (bps > 0 ? bps : 9600));
    if (link.unsettled) {
        link.unsettled = false;
        return drop_until_quiet(link, link.settle_from_s, link.quiet_after_failure_s);
    }
    // A clean line costs one look.
    unsigned char junk[256];
    int n = link.line->read_some(link.port, junk, (int)sizeof junk, 0);
    if (n <= 0)
        return 0;
    trace_frame(link, TRACE_DROPPED, junk, n);
    return n + drop_until_quiet(link, Monotonic_S(), gap);
}

}  // namespace

double Link_Reply_Time(const ModbusLink &link, int expected)
{
    int bps = link.line->bits_per_second(link.port);
    return link.line->reply_allowance(link.port) + (double)expected * kBitsPerByte / (bps > 0 ? bps : 9600);
}

int Link_Open(ModbusLink &link)
{
    link.unsettled = false;
    return link.line->open(link.port);
}

void Link_Close(ModbusLink &link)
{
    link.line->close(link.port);
}

int Exchange_Read_Reply(ModbusLink &link, unsigned char *reply, int expected, double deadline_s)
{
    int got = 0;
    while (got < expected) {
        int n = link.line->read_some(link.port, reply + got, expected - got, deadline_s);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        got += n;
        if (Is_Exception_Reply(reply, got, expected))
            break;   // nothing more is coming: judged at once, not at the deadline
    }
    return got;
}

int Exchange_Run(ModbusLink &link, const ExchangePlan &plan, std::string &diag, const ExchangeJudge &judge)
{
    double start = Monotonic_S();
    int dropped = settle_line(link);
    int r = link.line->flush_out(link.port);
    if (r < 0)
        Diag_Line(diag, "FlushOutQ error r=%d\n", r);
    r = link.line->flush_in(link.port);
    if (r < 0)
        Diag_Line(diag, "FlushInQ error r=%d\n", r);

    int result;
    std::vector<unsigned char> reply((size_t)plan.reply_length);
    int got = 0;
    int sent = link.line->write(link.port, plan.request, plan.request_length);
    trace_frame(link, TRACE_SENT, plan.request, sent);
    if (sent != plan.request_length) {
        Diag_Line(diag, "ComWrt error CWstat=%d\n", sent);
        result = plan.short_send_fails_as_exception ? ORN_EXCEPTION : sent < 0 ? sent : ORN_SHORT_WRITE;
    } else {
        link.line->wait(plan.delay_s);
        double deadline = Monotonic_S() + Link_Reply_Time(link, plan.reply_length);
        got = Exchange_Read_Reply(link, reply.data(), plan.reply_length, deadline);
        trace_frame(link, TRACE_RECEIVED, reply.data(), got);
        result = judge(reply.data(), got);
    }
    ExchangeOutcome outcome =
        Outcome_Of(plan.kind, plan.request, plan.request_length, sent, reply.data(), got, plan.reply_length);
    outcome.dropped = dropped;

    double end = Monotonic_S();
    // After anything but a whole reply the device may still be answering:
    // the next request settles the line first.
    link.unsettled = Outcome_Unsettles_Line(outcome);
    link.settle_from_s = end;
    if (link.trace)
        link.trace->exchange(start, end - start, plan.kind, result, outcome);
    return result;
}

void Diag_Save(const char *file_name, const char *mode, const std::string &text)
{
    std::string path = Data_File(file_name);
    if (std::strcmp(mode, "a") == 0)
        Text_File_Append(path.c_str(), text);
    else
        Text_File_Replace(path.c_str(), text);
}
