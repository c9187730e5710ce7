// One Modbus link to a converter, owned by whoever talks to it: the line it
// runs on, the slave address of its requests, its own frame buffer for the
// block transfers, how long a reply may take, what it remembers between
// exchanges, and an optional watcher of its traffic.
#pragma once

#include "modbus/outcome.h"
#include "platform/serial_backend.h"

inline constexpr int ORN_FRAME_MAX = 128;   // size of the block request buffer

// After a failed exchange the device may still be answering: the next
// request waits until the line has been quiet this long, dropping what
// comes, but never longer in all than the bound.
inline constexpr double LINK_QUIET_AFTER_FAILURE_S = 0.2;
inline constexpr double LINK_DRAIN_BOUND_S = 2.0;

enum TraceDirection {
    TRACE_SENT,       // a request as written to the line
    TRACE_RECEIVED,   // what was read as the reply (possibly short or empty)
    TRACE_DROPPED,    // bytes the line carried between exchanges, thrown away
};

// Watches a link: every frame, and every exchange's result (the number its
// function returns) and outcome (what came of it).  Called on the thread
// that runs the exchange; the link works the same with none.
struct TraceSink {
    virtual ~TraceSink() = default;
    // t_s on the monotonic clock (Monotonic_S).
    virtual void frame(double t_s, TraceDirection direction, const unsigned char *bytes, int length) = 0;
    virtual void exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                          const ExchangeOutcome &outcome) = 0;
};

struct ModbusLink {
    int port = 0;                               // the line's port number (COM n); 0 until one is chosen
    int slave = 1;                              // slave address put into every request
    unsigned char frame[ORN_FRAME_MAX] = {};    // request frame of the block transfers, built by the caller
    const SerialBackend *line = System_Line();  // how bytes move
    TraceSink *trace = nullptr;                 // who watches the traffic, if anyone
    double quiet_after_failure_s = LINK_QUIET_AFTER_FAILURE_S;   // see above

    // Between exchanges:
    bool unsettled = false;        // the last exchange failed: its reply may still come
    double settle_from_s = 0;      // when the line was last heard (or the failure ended)
};

// How long after the wait a reply of `expected` bytes may take: the line's
// allowance for the device to start answering, plus the reply's own time
// on the wire at the line's speed (10 bits a byte at 8N1).
double Link_Reply_Time(const ModbusLink &link, int expected);

// Opens and closes the link's port.
int Link_Open(ModbusLink &link);
void Link_Close(ModbusLink &link);
