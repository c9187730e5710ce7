// One device session: the one owner of the link to the converter.  It runs
// every exchange on a thread of its own, so that whoever asks (a window)
// never waits on the wire: requests go in (first contact, Read all, Write
// all, a data-buffer read, the device ID, a command table, reconnect,
// cancel, polling on and off), and what happens comes back as events, in
// order, taken by the asker when it likes.  The engine and the model it
// runs stay synchronous and know nothing of threads.
//
// Its rules, kept here and nowhere else:
// - One operation at a time; a request while one runs or waits is refused.
// - The port opens at the start of an operation and closes at its end,
//   unless polling keeps it open.
// - Polling pauses for every operation and resumes after it; a failed tick
//   stops it (the event says why).
// - A converter whose port goes away (unplugged) is looked for every
//   second; polling that ran before the loss resumes when it is back.
// - Cancel stops the running operation between two exchanges.
// - Write all proves itself: once every write went through, what was
//   written is read back and compared.
#pragma once

#include "config/configuration.h"
#include "modbus/recorder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

enum SessionState {
    SESSION_IDLE,      // nothing running; the port is closed
    SESSION_BUSY,      // an operation runs or waits
    SESSION_POLLING,   // reading the data buffer at intervals, the port open
    SESSION_LOST,      // the converter's port went away; looked for every second
};

enum SessionOp {
    OP_NONE,
    OP_FIRST_CONTACT,   // open the picked port, Read all, one data-buffer read
    OP_READ_ALL,
    OP_WRITE_ALL,
    OP_READ_BUFFER,     // one data-buffer read
    OP_WRITE_ID,        // the device's own slave address
    OP_READ_TABLE,      // one port's 40 command rows
    OP_CHECK_PORT,      // does the converter's port open? (nothing is sent)
    OP_RECONNECT,       // does the converter's port open again?
    OP_POLL,            // a polling tick (never requested: polling makes them)
};

struct SessionRequest {
    SessionOp op = OP_NONE;
    int port = 0;                // OP_FIRST_CONTACT: the port picked
    Configuration config;        // OP_WRITE_ALL: what to write
    unsigned leave_out = 0;      // OP_WRITE_ALL: CONFIG_LEAVE_OUT_TX1 / _TX2
    int device_id = 0;           // OP_WRITE_ID
    int table_port = 0;          // OP_READ_TABLE: 1 Tx1, 2 Tx2
};

enum SessionEventKind {
    EV_STARTED,    // an operation began: op, port, total (the exchanges it expects; 0 when not yet known)
    EV_STEP,       // its progress: done of total steps (first contact: stages 1-3; Read all and
                   // Write all: stages of 15; a table: rows of 40)
    EV_IDENT,      // first contact, Read all: the identification word (value), whatever it is
    EV_SETTING,    // a register as read: setting (index into kSettings), value; op OP_WRITE_ALL when
                   // read back after Write all (what the converter holds, not what to show)
    EV_ROW,        // a command row as read: port, row (1-40), bytes; op as for EV_SETTING
    EV_WRITTEN,    // the converter took a write: setting, row (0 for a register), value or bytes
    EV_BUFFER,     // the data buffer as read: words
    EV_EXCHANGE,   // an exchange ended: record (its frames, result and timing)
    EV_FINISHED,   // the operation ended: op, port, result (1 ok, ORN_STOPPED when cancelled), stage
                   // (first contact: 0 the port did not open, 1 Read all, 2 the data buffer; Write all:
                   // 2 when its writes all went through and it was reading them back), done
                   // (exchanges that went through) of total (Write all: its writes); Write all whose
                   // read back finds other values than written: ORN_NOT_KEPT, and not_kept
    EV_LOST,       // the converter's port went away: result
    EV_FOUND,      // it opens again
    EV_POLLING,    // polling on (value 1) or off (0); off for a reason: result (a failed tick, a loss),
                   // stage (0 when the port did not open), resumes (1 when it starts again once the
                   // converter is back)
    EV_RELEASED,   // the port was let go (release)
};

struct SessionEvent {
    SessionEventKind kind = EV_STARTED;
    SessionOp op = OP_NONE;
    int result = 0;
    int value = 0;
    int setting = -1;
    int port = 0;
    int row = 0;
    int stage = 0;
    int done = 0, total = 0;
    int resumes = 0;
    CommandRow bytes{};
    std::vector<uint16_t> words;       // EV_BUFFER
    std::shared_ptr<const ExchangeRecord> record;   // EV_EXCHANGE
    std::vector<Difference> not_kept;  // EV_FINISHED of Write all: what the converter keeps otherwise
};

class DeviceSession {
public:
    // line: how bytes move (the system's serial ports when null).
    explicit DeviceSession(const SerialBackend *line = nullptr);
    // Stops what runs (between two exchanges), lets go of the port.
    ~DeviceSession();
    DeviceSession(const DeviceSession &) = delete;
    DeviceSession &operator=(const DeviceSession &) = delete;

    // Called on the session's thread each time events are waiting (may be
    // empty): a window's event loop can be woken by it.
    void set_wake(std::function<void()> wake);

    // Starts an operation: false (and nothing happens) while another runs
    // or waits.
    bool request(const SessionRequest &r);
    // Stops the running (or waiting) operation between two exchanges.
    void cancel();
    // Polling of the data buffer, every interval_s from the start of one
    // read to the next (or straight after a read that took longer).
    void set_polling(bool on, double interval_s);
    // Looks for the converter's port at once (OP_RECONNECT's events).
    void reconnect();
    // Stops polling, stops looking, closes the port: EV_RELEASED when done.
    void release();

    // The events since the last take, oldest first.
    std::vector<SessionEvent> take();
    SessionState state() const { return state_.load(); }
    // An operation runs or waits (polling ticks do not count).
    bool operation_pending() const { return pending_op_.load(); }
    // Events are waiting to be taken.
    bool events_waiting() const;
    // How long a lost converter waits between two looks (tests shorten it).
    void set_look_interval(double seconds) { look_interval_s_ = seconds; }

private:
    struct Tracer;
    void run();
    void execute(const SessionRequest &r);
    int run_operation(const SessionRequest &r, SessionEvent &end);
    int read_all(SessionEvent &end, bool steps);   // Read all's reads, told as they come
    void poll_tick();
    void look(bool asked);
    bool open_port(int &result);
    void close_port();
    void lose(int result);
    // The failure as the line's: COM_ERR_GONE when the failed exchange's
    // outcome is a port that went away, whatever number its function gave.
    int as_line_failure(int result) const;
    void emit(SessionEvent e);
    void emit_kind(SessionEventKind kind);   // an event that carries nothing more
    // Polling on or off; off for a reason: the result, whether the port
    // opened (stage), whether it starts again once the converter is back.
    void emit_polling(bool on, int result = 0, int stage = 1, bool resumes = false);
    void emit_buffer(const std::array<uint16_t, CONFIG_BUFFER_WORDS> &words, SessionOp op);
    void update_state();

    // Shared with the asker's thread (under mutex_).
    mutable std::mutex mutex_;
    std::condition_variable wake_cv_;
    std::deque<SessionEvent> events_;
    std::function<void()> wake_;
    std::unique_ptr<SessionRequest> pending_;   // the operation asked for, not yet started
    bool quit_ = false;
    bool release_asked_ = false;
    bool reconnect_asked_ = false;
    bool polling_change_ = false;       // polling_asked_ is news
    bool polling_asked_ = false;
    double poll_interval_s_ = 0.5;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> pending_op_{false};
    std::atomic<SessionState> state_{SESSION_IDLE};
    std::atomic<double> look_interval_s_{1.0};

    // The session's thread alone.
    ModbusLink link_;
    bool open_ = false;            // the port is open
    bool polling_ = false;         // polling runs (wanted and not lost)
    bool lost_ = false;            // the port went away: looking for it
    bool resume_polling_ = false;  // polling ran when the converter was lost
    double next_poll_s_ = 0;
    double next_look_s_ = 0;
    std::unique_ptr<Tracer> tracer_;

    std::thread thread_;           // last: started once everything above is ready
};
