/*
 * Runs every exchange with the converter on a worker thread owned by DeviceSession. The asker's
 * calls only set flags or a pending request under mutex_ and notify wake_cv_, and run() picks them
 * up in a fixed priority order, or runs a poll tick or a look when one is due. execute() brackets
 * run_operation() with EV_STARTED and EV_FINISHED and then decides whether the port stays open or
 * counts as lost. Results reach the asker only as SessionEvents queued by emit(): Relay turns the
 * configuration engine's observer calls into events, and Tracer turns each exchange on the link
 * into EV_EXCHANGE and counts the ones that went through.
 */
#include "config/session.h"

#include "platform/orn_status.h"
#include "platform/serial.h"

#include <algorithm>
#include <chrono>

namespace {

// First contact reports EV_STEP 1 before Read all, 2 before the data-buffer read and 3 after it,
// each out of this total.
constexpr int kFirstContactStages = 3;

// A result that means the converter's port is no longer there.
bool port_gone(int result)
{
    // Both codes mean a loss; callers first pass the result through as_line_failure so that an
    // exchange whose outcome was a vanished port also lands here.
    return result == COM_ERR_GONE || result == COM_ERR_NO_DEVICE;
}

}  // namespace

// Watches the link: every exchange goes out as an event, and the ones that
// went through are counted for the operation under way.
struct DeviceSession::Tracer : TraceSink {
    // The session is held by reference; the Tracer is made in the session's constructor, before
    // the thread starts.
    explicit Tracer(DeviceSession &s) : session(s) {}
    void frame(double t_s, TraceDirection d, const unsigned char *bytes, int length) override
    {
        // Frames only feed the recorder, which assembles them into the record read back in
        // exchange(); no event goes out per frame.
        recorder.frame(t_s, d, bytes, length);
    }
    void exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                  const ExchangeOutcome &outcome) override
    {
        recorder.exchange(start_s, duration_s, kind, result, outcome);
        // execute() resets done before each operation and copies it into EV_FINISHED, so ticks
        // between operations do not leak into the count.
        if (result > 0)
            ++done;
        SessionEvent e;
        e.kind = EV_EXCHANGE;
        e.result = result;
        // The last record is copied once into a shared const object, so copies of the event share
        // it.
        e.record = std::make_shared<const ExchangeRecord>(recorder.last());
        session.emit(std::move(e));
    }
    DeviceSession &session;
    ExchangeRecorder recorder;
    int done = 0;   // exchanges that went through since the operation began
};

namespace {

// Tells the session's events what Read all, Write all and a table read do,
// and stops them when asked.
class Relay : public ConfigObserver {
public:
    // half: 0 the operation's whole progress; 1 or 2 its first or second
    // half (Write all's writes, then their read back).
    Relay(std::function<void(SessionEvent)> emit, const std::atomic<bool> &cancel, const Configuration *writing,
          bool steps, int half = 0, SessionOp op = OP_NONE)
        : emit_(std::move(emit)), cancel_(cancel), writing_(writing), steps_(steps), half_(half), op_(op)
    {
    }
    // After Write all's writes, this list is handed to Config_Read_Back and Config_Not_Kept, so
    // only the writes the converter took are read back and compared.
    std::vector<WrittenStep> taken;   // the writes the converter took, in order
    void started(int steps) override
    {
        // A new total restarts the count, and step 0 goes out at once so the asker sees 0 of total
        // before the first exchange.
        total_ = steps;
        done_ = 0;
        send_step();
    }
    void step() override
    {
        ++done_;
        send_step();
    }
    void ident(int low_byte) override
    {
        SessionEvent e;
        e.kind = EV_IDENT;
        e.value = low_byte;
        emit_(std::move(e));
    }
    void value(const Setting &s, int v) override { setting(s, v); }
    // The mode is reported like any other register, as EV_SETTING for the setting named "mode".
    void mode(int m) override { setting(*Setting_Named("mode"), m); }
    void row(int port, int r, const CommandRow &bytes) override
    {
        SessionEvent e;
        e.kind = EV_ROW;
        e.op = op_;
        e.port = port;
        e.row = r;
        e.bytes = bytes;
        emit_(std::move(e));
    }
    void written(const Setting &s, int r) override
    {
        SessionEvent e;
        e.kind = EV_WRITTEN;
        e.setting = Setting_Index(s);
        // r is 0 for a register and 1 to 40 for a command row.
        taken.push_back({e.setting, r});
        e.port = s.port;
        e.row = r;
        // writing_ is set only for Write all's writes; the event then carries what was written: a
        // row's bytes (rows count from 1, so row 1 is commands[0]) or the register's value.
        if (writing_) {
            if (r > 0)
                e.bytes = Port_Of(*writing_, s.port).commands[(size_t)r - 1];
            else
                e.value = Setting_Value(*writing_, s);
        }
        emit_(std::move(e));
    }
    // The engine asks this between exchanges; cancel_ is the session's atomic flag, so cancel()
    // from another thread is seen here.
    bool stop() override { return cancel_.load(); }

private:
    void setting(const Setting &s, int v)
    {
        SessionEvent e;
        e.kind = EV_SETTING;
        e.op = op_;
        e.setting = Setting_Index(s);
        e.value = v;
        emit_(std::move(e));
    }
    void send_step()
    {
        if (!steps_)
            return;
        SessionEvent e;
        e.kind = EV_STEP;
        // Write all's two halves share one bar: with total_ 15 and done_ 3, half 1 gives 3 of 30,
        // half 2 gives 18 of 30, and half 0 gives 3 of 15.
        e.done = half_ == 2 ? total_ + done_ : done_;
        e.total = half_ ? 2 * total_ : total_;
        emit_(std::move(e));
    }
    std::function<void(SessionEvent)> emit_;
    const std::atomic<bool> &cancel_;
    const Configuration *writing_;
    bool steps_;
    int half_;
    SessionOp op_;
    int done_ = 0, total_ = 0;
};

}  // namespace

DeviceSession::DeviceSession(const SerialBackend *line)
{
    // With no line given, the link keeps its own default line.
    if (line)
        link_.line = line;
    link_.slave = 1;
    // The tracer must exist and be hooked into the link before the thread starts, because run()
    // may start exchanges at once.
    tracer_ = std::make_unique<Tracer>(*this);
    link_.trace = tracer_.get();
    thread_ = std::thread([this] { run(); });
}

DeviceSession::~DeviceSession()
{
    {
        // quit_ and cancel_ are set under the lock so run()'s wait cannot miss them; cancel_ also
        // lets a running operation stop at its next exchange.
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        cancel_ = true;
    }
    wake_cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // The port is closed only after the join, once no other thread can touch link_.
    close_port();
}

void DeviceSession::set_wake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

bool DeviceSession::request(const SessionRequest &r)
{
    // Poll ticks and reconnects are made by the session itself and cannot be requested.
    if (r.op == OP_NONE || r.op == OP_POLL || r.op == OP_RECONNECT)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // pending_op_ stays true until execute() ends, so a request is refused both while one
        // waits and while one runs.
        if (pending_ || pending_op_.load() || quit_)
            return false;
        pending_ = std::make_unique<SessionRequest>(r);
        pending_op_ = true;
        // An earlier cancel is forgotten here, so it cannot stop this request.
        cancel_ = false;
        state_ = SESSION_BUSY;   // at once, for whoever asks next
    }
    wake_cv_.notify_all();
    return true;
}

void DeviceSession::cancel()
{
    // There is no lock: the flag is atomic, and it also stops a request still waiting, since
    // run_operation checks it before its first exchange.
    cancel_ = true;
    wake_cv_.notify_all();
}

void DeviceSession::set_polling(bool on, double interval_s)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        polling_asked_ = on;
        polling_change_ = true;
        // A non-positive interval keeps the one set before (0.5 s at first).
        if (interval_s > 0)
            poll_interval_s_ = interval_s;
    }
    wake_cv_.notify_all();
}

void DeviceSession::reconnect()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reconnect_asked_ = true;
    }
    wake_cv_.notify_all();
}

void DeviceSession::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        release_asked_ = true;
        // Pending polling changes and reconnects are dropped so they cannot reopen or look for the
        // port after the release; a pending operation still runs.
        polling_change_ = false;
        reconnect_asked_ = false;
    }
    wake_cv_.notify_all();
}

std::vector<SessionEvent> DeviceSession::take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Events are moved out and the queue cleared under one lock, so none is lost or handed out
    // twice.
    std::vector<SessionEvent> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    return out;
}

bool DeviceSession::events_waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !events_.empty();
}

void DeviceSession::emit(SessionEvent e)
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(e));
        // wake_ is copied under the lock and called outside it, so the callback can call take() or
        // events_waiting() without deadlocking on the non-recursive mutex.
        wake = wake_;
    }
    if (wake)
        wake();
}

void DeviceSession::emit_kind(SessionEventKind kind)
{
    SessionEvent e;
    e.kind = kind;
    emit(std::move(e));
}

void DeviceSession::emit_polling(bool on, int result, int stage, bool resumes)
{
    SessionEvent e;
    e.kind = EV_POLLING;
    e.value = on ? 1 : 0;
    e.result = result;
    e.stage = stage;
    e.resumes = resumes ? 1 : 0;
    emit(std::move(e));
}

void DeviceSession::emit_buffer(const std::array<uint16_t, CONFIG_BUFFER_WORDS> &words, SessionOp op)
{
    SessionEvent e;
    e.kind = EV_BUFFER;
    e.op = op;
    e.words.assign(words.begin(), words.end());
    emit(std::move(e));
}

void DeviceSession::update_state()
{
    // A loss outranks a running operation, which outranks polling; only the session thread calls
    // this, except that request() sets BUSY directly.
    state_ = lost_ ? SESSION_LOST : pending_op_.load() ? SESSION_BUSY : polling_ ? SESSION_POLLING : SESSION_IDLE;
}

bool DeviceSession::open_port(int &result)
{
    // An open port is opened again as a check: a non-negative result means it is still there;
    // otherwise the stale handle is closed and a fresh Link_Open is tried.
    if (open_) {
        // Still there?  The line tells a port that hung up (unplugged).
        result = link_.line->open(link_.port);
        open_ = result >= 0;
        if (open_)
            return true;
        link_.line->close(link_.port);
    }
    result = Link_Open(link_);
    open_ = result >= 0;
    return open_;
}

void DeviceSession::close_port()
{
    if (open_)
        Link_Close(link_);
    open_ = false;
}

int DeviceSession::as_line_failure(int result) const
{
    const ExchangeRecord &last = tracer_->recorder.last();
    // Only a failure matching the last recorded exchange, with a port-gone outcome, is rewritten;
    // any other result passes through unchanged.
    if (result <= 0 && last.valid && last.result == result && last.outcome.kind == OUTCOME_PORT_GONE)
        return COM_ERR_GONE;
    return result;
}

void DeviceSession::lose(int result)
{
    close_port();
    bool was_polling = polling_;
    polling_ = false;
    // Only the first loss records whether polling ran; a later loss while already lost finds
    // polling_ false and must not clear the flag.
    if (!lost_)
        resume_polling_ = was_polling;
    lost_ = true;
    // The first look comes one interval after the loss, not at once.
    next_look_s_ = Monotonic_S() + look_interval_s_.load();
    if (was_polling)
        emit_polling(false, result, 1, true);
    SessionEvent e;
    e.kind = EV_LOST;
    e.result = result;
    emit(std::move(e));
}

void DeviceSession::run()
{
    // The mutex is held only while waiting and reading flags; each branch unlocks before working,
    // so the asker can request, cancel and take events while the wire is busy.
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        auto due = [&] {
            double now = Monotonic_S();
            // A waiting request holds back poll ticks and looks, so operations pause polling.
            return (polling_ && !pending_ && now >= next_poll_s_) || (lost_ && !pending_ && now >= next_look_s_);
        };
        auto news = [&] { return quit_ || pending_ || release_asked_ || reconnect_asked_ || polling_change_ || due(); };
        while (!news()) {
            double until = 1e300;
            if (polling_)
                until = std::min(until, next_poll_s_);
            if (lost_)
                until = std::min(until, next_look_s_);
            // 1e300 means no deadline (neither polling nor lost), so the thread sleeps until
            // notified.
            if (until > 1e299) {
                wake_cv_.wait(lock);
            } else {
                double wait_s = std::max(0.0, until - Monotonic_S());
                wake_cv_.wait_for(lock, std::chrono::duration<double>(wait_s));
            }
        }
        if (quit_)
            break;
        if (release_asked_) {
            release_asked_ = false;
            lock.unlock();
            bool was_polling = polling_;
            close_port();
            // Release also ends the search for a lost port and forgets that polling should resume.
            polling_ = lost_ = resume_polling_ = false;
            if (was_polling)
                emit_polling(false);
            emit_kind(EV_RELEASED);
            update_state();
            lock.lock();
            continue;
        }
        if (polling_change_) {
            polling_change_ = false;
            bool on = polling_asked_;
            lock.unlock();
            if (on && !polling_) {
                polling_ = true;
                resume_polling_ = false;
                // The first tick is due at once; turning polling on also cancels a resume that was
                // waiting for a lost converter.
                next_poll_s_ = Monotonic_S();
                emit_polling(true);
            } else if (!on && (polling_ || resume_polling_)) {
                // Switching polling off leaves the port as it is.
                bool was = polling_;
                polling_ = resume_polling_ = false;
                if (was)
                    emit_polling(false);
            }
            update_state();
            lock.lock();
            continue;
        }
        if (pending_) {
            // The request is copied and the slot cleared, but pending_op_ stays true, so request()
            // keeps refusing until execute() ends.
            SessionRequest r = *pending_;
            pending_.reset();
            lock.unlock();
            execute(r);
            lock.lock();
            continue;
        }
        if (reconnect_asked_) {
            reconnect_asked_ = false;
            lock.unlock();
            look(true);
            lock.lock();
            continue;
        }
        double now = Monotonic_S();
        if (lost_ && now >= next_look_s_) {
            lock.unlock();
            look(false);
            lock.lock();
            continue;
        }
        if (polling_ && now >= next_poll_s_) {
            lock.unlock();
            poll_tick();
            lock.lock();
            continue;
        }
    }
}

void DeviceSession::execute(const SessionRequest &r)
{
    // pending_op_ is still true here, so the state shows BUSY for the whole operation.
    update_state();
    SessionEvent start;
    start.kind = EV_STARTED;
    start.op = r.op;
    start.port = r.op == OP_FIRST_CONTACT ? r.port : link_.port;
    // Read all and first contact start at 0 because their count depends on the mode read during
    // the operation; read_all() fills it into EV_FINISHED.
    start.total = r.op == OP_WRITE_ALL    ? Config_Write_Count(r.config, r.leave_out)
                  : r.op == OP_READ_TABLE ? CONFIG_ROWS
                  : r.op == OP_READ_BUFFER || r.op == OP_WRITE_ID ? 1
                                                                  : 0;
    emit(start);
    tracer_->done = 0;

    SessionEvent end;
    end.kind = EV_FINISHED;
    end.op = r.op;
    end.total = start.total;
    int result = run_operation(r, end);
    end.result = result;
    end.port = r.op == OP_FIRST_CONTACT ? r.port : link_.port;
    end.done = tracer_->done;

    // Stage 0 means open_port failed inside run_operation; for example Read all on an unplugged
    // converter ends here and counts as gone.
    bool opened_and_failed = end.stage == 0 && result < 0 && !open_;
    // A failed first contact is never a loss: it ends with EV_FINISHED alone.
    bool gone = r.op != OP_FIRST_CONTACT && (port_gone(as_line_failure(result)) || opened_and_failed);
    // First contact leaves the port open; every other operation closes it,
    // unless polling goes on with it.
    bool keep_open = polling_ || (r.op == OP_FIRST_CONTACT && result > 0);
    // close_port is harmless when lose() later closes again, because it checks open_.
    if (!keep_open || gone)
        close_port();
    // Cleared before EV_FINISHED goes out, so an asker reacting to that event can request at once;
    // EV_LOST, if any, follows it.
    pending_op_ = false;
    emit(std::move(end));
    if (gone)
        lose(as_line_failure(result));
    update_state();
}

int DeviceSession::read_all(SessionEvent &end, bool steps)
{
    // Half 0 and no written configuration: Read all's steps are reported as is, and with steps
    // false (first contact) not at all.
    Relay relay([this](SessionEvent e) { emit(std::move(e)); }, cancel_, nullptr, steps);
    Configuration c;
    int ident = 0;
    // c is discarded afterwards: values reach the asker only through the relay's events.
    int result = Config_Read(link_, c, &relay, &ident);
    end.value = ident;
    end.total = Config_Read_Count(c.mode);
    return result;
}

int DeviceSession::run_operation(const SessionRequest &r, SessionEvent &end)
{
    auto emitter = [this](SessionEvent e) { emit(std::move(e)); };
    int result = 0;
    // end.stage tells how far it got: 0 the port did not open, 1 it opened, 2 a later stage.
    end.stage = 0;
    if (r.op == OP_FIRST_CONTACT) {
        // First contact drops the previous port and all polling and lost state before switching to
        // the picked port.
        close_port();
        polling_ = lost_ = resume_polling_ = false;
        link_.port = r.port;
    }
    if (!open_port(result))
        return result;
    lost_ = false;   // the port is there
    end.stage = 1;
    // Stopped before its first exchange: nothing goes out.
    if (cancel_.load() && r.op != OP_CHECK_PORT)
        return ORN_STOPPED;
    switch (r.op) {
    case OP_CHECK_PORT:
        return 1;
    case OP_FIRST_CONTACT: {
        auto stage = [&](int n) {
            SessionEvent e;
            e.kind = EV_STEP;
            e.done = n;
            e.total = kFirstContactStages;
            emit(std::move(e));
        };
        stage(1);
        result = read_all(end, false);
        end.total += 1;   // and the data buffer
        if (result <= 0)
            return result;
        stage(2);
        end.stage = 2;
        // Cancel is checked again between Read all and the buffer read.
        if (cancel_.load())
            return ORN_STOPPED;
        std::array<uint16_t, CONFIG_BUFFER_WORDS> words{};
        result = Config_Read_Buffer(link_, words);
        if (result <= 0)
            return result;
        emit_buffer(words, OP_FIRST_CONTACT);
        stage(3);
        return 1;
    }
    case OP_READ_ALL:
        return read_all(end, true);
    case OP_WRITE_ALL: {
        Relay relay(emitter, cancel_, &r.config, true, 1);
        result = Config_Write(link_, r.config, &relay, r.leave_out);
        if (result <= 0)
            return result;
        // Every write was answered: what the converter keeps now is read
        // back, and must be what was written.
        end.stage = 2;
        // op OP_WRITE_ALL marks the read-back EV_SETTING and EV_ROW events as what the converter
        // holds.
        Relay back(emitter, cancel_, nullptr, true, 2, OP_WRITE_ALL);
        // now starts as a copy of what was written, and Config_Not_Kept compares it with r.config
        // over the writes in taken.
        Configuration now = r.config;
        result = Config_Read_Back(link_, relay.taken, now, &back);
        if (result <= 0)
            return result;
        end.not_kept = Config_Not_Kept(r.config, now, relay.taken);
        return end.not_kept.empty() ? 1 : ORN_NOT_KEPT;
    }
    case OP_READ_TABLE: {
        Relay relay(emitter, cancel_, nullptr, true);
        PortConfig table;
        // The table is read into a local and discarded; its rows reach the asker as EV_ROW through
        // the relay.
        return Config_Read_Table(link_, r.table_port, table, &relay);
    }
    case OP_WRITE_ID: {
        // No relay is used here, so the EV_WRITTEN for the device ID is emitted by hand with the
        // requested value.
        result = Config_Write_Device_Id(link_, r.device_id);
        if (result > 0) {
            SessionEvent e;
            e.kind = EV_WRITTEN;
            e.setting = Setting_Index(*Setting_Named("device_id"));
            e.value = r.device_id;
            emit(std::move(e));
        }
        return result;
    }
    case OP_READ_BUFFER: {
        std::array<uint16_t, CONFIG_BUFFER_WORDS> words{};
        result = Config_Read_Buffer(link_, words);
        if (result > 0)
            emit_buffer(words, OP_READ_BUFFER);
        return result;
    }
    default:
        // The other ops are refused by request(), so only an unknown value gets here.
        return ORN_BAD_ARGUMENT;
    }
}

void DeviceSession::poll_tick()
{
    double start = Monotonic_S();
    next_poll_s_ = start + poll_interval_s_;
    int result = 0;
    bool had_port = open_;   // the ticks before found the converter there
    bool opened = open_port(result);
    // A port that was open on the last tick and now fails to open is treated as unplugged,
    // whatever code the open gave.
    if (!opened && had_port)
        result = COM_ERR_GONE;   // it was there a moment ago: unplugged
    if (opened) {
        std::array<uint16_t, CONFIG_BUFFER_WORDS> words{};
        result = Config_Read_Buffer(link_, words);
        if (result > 0) {
            emit_buffer(words, OP_POLL);
            next_poll_s_ = std::max(next_poll_s_, Monotonic_S());
            return;
        }
    }
    // A tick that failed stops polling; a port that went away is looked for,
    // and polling resumes once it is back.
    result = as_line_failure(result);
    if (!opened || port_gone(result)) {
        // If the port never opened (for example on the first tick after polling was switched on),
        // polling stops for good with stage 0; otherwise lose() reports it off with resumes set.
        bool resumes = opened || had_port;   // polling ran until the loss
        polling_ = resumes;      // lose() notes whether it ran
        if (!resumes)
            emit_polling(false, result, 0);   // the port did not open
        lose(result);
    } else {
        // The port is there but the read failed: polling stops without resuming, and the port is
        // closed.
        polling_ = false;
        close_port();
        emit_polling(false, result);
    }
    update_state();
}

void DeviceSession::look(bool asked)
{
    // The next look is scheduled first, so a failed look simply waits one interval.
    next_look_s_ = Monotonic_S() + look_interval_s_.load();
    int result = 0;
    bool was_open = open_;
    if (open_port(result)) {
        bool resume = lost_ && resume_polling_;
        lost_ = resume_polling_ = false;
        if (resume) {
            polling_ = true;
            next_poll_s_ = Monotonic_S();
        } else if (!was_open && !polling_ && !pending_op_.load()) {
            close_port();
        }
        emit_kind(EV_FOUND);
        if (resume)
            emit_polling(true);
    } else if (asked) {
        SessionEvent e;
        e.kind = EV_FINISHED;
        e.op = OP_RECONNECT;
        e.result = result;
        emit(std::move(e));
        if (!lost_) {
            lost_ = true;
            next_look_s_ = Monotonic_S() + look_interval_s_.load();
        }
    }
    update_state();
}
