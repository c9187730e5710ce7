// The device session on its own, without any window: every operation and
// its events against the simulated converter on a real pty, cancel at every
// stage, a converter lost in the middle and found again, polling paused for
// each operation and resumed after it.  And the model beside it: what counts
// as an edit, and the words of a stopped operation.
#include "config/device_model.h"
#include "config/session.h"
#include "config/words.h"
#include "platform/orn_status.h"
#include "platform/serial.h"
#include "tests/support/test_support.h"

#include <functional>
#include <memory>
#include <sstream>

namespace {

constexpr int kCom = 233;

// Writes: 1 mode, 2-3 Tx1 codes, 4-43 Tx1 rows, 44-45 Tx2 codes, 46-85 Tx2
// rows, 86-89 the time-outs and intervals.
constexpr int kWritesMode3 = 89;
constexpr int kReadsMode3 = 91;

class Session : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        Com_Set_Default_Timeout(0.3);
    }
    void TearDown() override
    {
        // The session is destroyed before the simulator, and both before the scratch directory
        // that holds the simulator's state and log files is removed.
        session_.reset();
        sim_.reset();
        ScratchDir::TearDown();
    }
    void device(std::vector<std::string> args = {}, const std::string &state = "")
    {
        // The state file is rewritten on every call, so a simulator started again in the same test
        // begins from the state given here, not from what the one before it saved there.
        Write_Text_File(path("device.txt"), state);
        // The caller's own arguments, such as --fault, come first; the state and log paths are
        // always appended.
        args.insert(args.end(), {"--state", path("device.txt"), "--log", path("traffic.log")});
        sim_ = std::make_unique<Simulator>(kCom, args);
    }
    DeviceSession &session()
    {
        // Made on first use and given its look interval once, before any request; the tests that
        // lose the converter wait at most 3 s for it to be found.
        if (!session_) {
            session_ = std::make_unique<DeviceSession>();
            session_->set_look_interval(0.2);
        }
        return *session_;
    }
    // Takes events until one satisfies done (true) or the time runs out
    // (false); every event taken is kept in seen_.
    bool until(const std::function<bool(const SessionEvent &)> &done, double seconds = 10)
    {
        double end = Now_S() + seconds;
        bool met = false;
        while (!met && Now_S() < end) {
            // The whole batch is kept, also past the event that ends the wait.
            for (SessionEvent &e : session().take()) {
                seen_.push_back(e);
                // Because of met || done(...), done is not called on the rest of the batch once it
                // has held, so a side effect in done, such as a cancel, happens on that event and
                // on no later one.
                met = met || done(seen_.back());
            }
            // The 5 ms pause comes only while the wait goes on; a satisfied wait returns at once.
            if (!met)
                Delay(0.005);
        }
        return met;
    }
    // Runs an operation to its end: its EV_FINISHED.
    SessionEvent run(const SessionRequest &r)
    {
        // seen_ is cleared first, so count() and last() afterwards cover only this operation.
        seen_.clear();
        // EXPECT rather than ASSERT: a refused request is reported, the wait below then runs out
        // after 10 s, and a default event is returned.
        EXPECT_TRUE(session().request(r));
        SessionEvent end;
        EXPECT_TRUE(until([&](const SessionEvent &e) {
            // Matching the op as well keeps a finish of another operation from ending the wait.
            if (e.kind == EV_FINISHED && e.op == r.op)
                end = e;
            return e.kind == EV_FINISHED && e.op == r.op;
        }));
        return end;
    }
    // The last event of a kind that was seen.
    SessionEvent last(SessionEventKind kind) const
    {
        // Searches from the newest event, so with several of a kind the latest wins; with none it
        // records a failure and returns a default event without stopping the test.
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->kind == kind)
                return *it;
        ADD_FAILURE() << "no event of kind " << kind;
        return {};
    }
    int count(SessionEventKind kind) const
    {
        int n = 0;
        for (const SessionEvent &e : seen_)
            n += e.kind == kind;
        return n;
    }
    // The requests the device received, as hex frames.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        // The whole log is read on every call, so the list holds everything logged so far, first
        // contact included; tests take its size before an operation and subtract. Each "rx " line
        // keeps only what follows its second field: "rx X 01 03 ..." gives "01 03 ...".
        for (const std::string &line : sim_->log_lines(path("traffic.log")))
            if (line.rfind("rx ", 0) == 0)
                out.push_back(line.substr(line.find(' ', 3) + 1));
        return out;
    }
    static bool is_write(const std::string &frame) { return frame.rfind("01 06", 0) == 0; }
    // A prefix match on the hex text, so a frame counts whatever bytes follow the prefix.
    static bool is_buffer_read(const std::string &frame) { return frame.rfind("01 03 00 09 01 F4", 0) == 0; }
    SessionRequest op(SessionOp o)
    {
        // Only op and port are set; every other field keeps its default until a test sets it.
        SessionRequest r;
        r.op = o;
        r.port = kCom;
        return r;
    }
    // The first contact every other operation needs.
    void contact()
    {
        SessionEvent end = run(op(OP_FIRST_CONTACT));
        // Orn_Status_Text puts the status into the failure message as words.
        ASSERT_EQ(end.result, 1) << Orn_Status_Text(end.result);
        // The contact's events are dropped so the test's counts start from its next operation.
        seen_.clear();
    }
    // A configuration unlike the simulator's initial one in every setting.
    static Configuration changed(int mode = 3)
    {
        Configuration c;
        c.mode = mode;
        c.tx1 = {1, 2, 2500, 150, {}};
        c.tx2 = {7, 3, 3000, 250, {}};
        // Row r of Tx1 becomes {r+1, 3, 0, r, 0, 1} and of Tx2 {r+100, 16, 1, r, 0, 2}; for the
        // last row, r = 39, Tx2 gives 139, 16, 1, 39, 0, 2, that is 8B 10 01 27 00 02.
        for (int r = 0; r < CONFIG_ROWS; ++r) {
            c.tx1.commands[(size_t)r] = {(uint8_t)(r + 1), 3, 0, (uint8_t)r, 0, 1};
            c.tx2.commands[(size_t)r] = {(uint8_t)(r + 100), 16, 1, (uint8_t)r, 0, 2};
        }
        return c;
    }

    std::unique_ptr<Simulator> sim_;
    std::unique_ptr<DeviceSession> session_;
    std::vector<SessionEvent> seen_;
};

TEST_F(Session, EveryOperationTellsWhatItReadOrWroteAndHowItEnded)
{
    device();
    SessionEvent end = run(op(OP_FIRST_CONTACT));
    EXPECT_EQ(end.result, 1);
    EXPECT_EQ(end.value, 0xE812) << "the identification word";
    EXPECT_EQ(count(EV_ROW), 80) << "both tables of a converter in mode 3";
    EXPECT_EQ(count(EV_SETTING), 10);
    EXPECT_EQ(count(EV_BUFFER), 1);
    // First contact makes one exchange more than Read all, and its done equals the exchanges it
    // told as events.
    EXPECT_EQ(count(EV_EXCHANGE), kReadsMode3 + 1);
    EXPECT_EQ(end.done, kReadsMode3 + 1);
    // COM_ERR_BUSY from another process shows this process still holds the port.
    EXPECT_EQ(Open_In_Other_Process(kCom), COM_ERR_BUSY) << "first contact leaves the port open";

    const struct {
        SessionOp op;
        int events;              // of the kind below
        SessionEventKind kind;
        int exchanges;
    } cases[] = {
        {OP_READ_ALL, 80, EV_ROW, kReadsMode3},
        {OP_WRITE_ALL, kWritesMode3, EV_WRITTEN, 2 * kWritesMode3},   // each write, then each read back
        {OP_READ_TABLE, 40, EV_ROW, 40},
        {OP_WRITE_ID, 1, EV_WRITTEN, 1},
        {OP_READ_BUFFER, 1, EV_BUFFER, 1},
    };
    // All cases share one request: config from changed(), table port 2, device ID 44, whichever of
    // them the operation uses.
    for (auto &c : cases) {
        SCOPED_TRACE(c.op);
        SessionRequest r = op(c.op);
        r.config = changed();
        r.table_port = 2;
        r.device_id = 44;
        size_t before = requests().size();
        end = run(r);
        EXPECT_EQ(end.result, 1) << Orn_Status_Text(end.result);
        EXPECT_EQ(count(c.kind), c.events);
        EXPECT_EQ(end.done, c.exchanges);
        // The simulator must have received exactly as many new requests as the session counted as
        // done.
        EXPECT_EQ(requests().size() - before, (size_t)c.exchanges);
        EXPECT_EQ(Open_In_Other_Process(kCom), 0) << "the port is let go after the operation";
        EXPECT_EQ(session().state(), SESSION_IDLE);
    }
    sim_->stop();
    std::string saved = Read_Text_File(path("device.txt"));
    // 3000 is the time-out of changed()'s tx2, written by Write all; 44 is the ID from the
    // request, written by Write ID.
    EXPECT_NE(saved.find("tx2_timeout = 3000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("device_id = 44\n"), std::string::npos) << saved;
    // Row 40 is changed()'s Tx2 row at index 39: 139, 16, 1, 39, 0, 2 in hex.
    EXPECT_NE(saved.find("tx2_row_40 = 8B 10 01 27 00 02\n"), std::string::npos) << saved;
}

TEST_F(Session, ARequestWhileOneRunsIsRefusedAndLeavesNothingBehind)
{
    // With every answer 20 ms late, Read all is still running when the second request comes.
    device({"--fault", "delay=20"});
    contact();
    ASSERT_TRUE(session().request(op(OP_READ_ALL)));
    EXPECT_EQ(session().state(), SESSION_BUSY);
    EXPECT_FALSE(session().request(op(OP_WRITE_ID))) << "one operation at a time";
    EXPECT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_FINISHED; }));
    EXPECT_EQ(last(EV_FINISHED).op, OP_READ_ALL);
    // requests() scans the whole log, first contact included, for the refused frame's prefix.
    for (const std::string &f : requests())
        EXPECT_FALSE(f.rfind("01 06 00 02", 0) == 0) << "the refused write never went out";
}

TEST_F(Session, CancelStopsBetweenTwoExchangesAndSaysHowFarItGot)
{
    // The device answers each request 20 ms late: the cancel comes while an
    // exchange is under way, after the n-th one went through.
    device({"--fault", "delay=20"});
    contact();
    const struct {
        SessionOp op;
        int after;          // exchanges through before the cancel
        int total;
    } cases[] = {
        {OP_WRITE_ALL, 0, kWritesMode3}, {OP_WRITE_ALL, 1, kWritesMode3},  {OP_WRITE_ALL, 3, kWritesMode3},
        {OP_WRITE_ALL, 23, kWritesMode3}, {OP_WRITE_ALL, 88, kWritesMode3}, {OP_WRITE_ALL, 89, kWritesMode3},
        {OP_WRITE_ALL, 120, kWritesMode3}, {OP_READ_ALL, 5, kReadsMode3},
        {OP_READ_ALL, 50, kReadsMode3},   {OP_READ_TABLE, 17, 40},
    };
    // All cases run on one session and one simulator; `before` is taken afresh each time, so the
    // Read buffer that ended the previous case is not counted.
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " after " + std::to_string(c.after));
        SessionRequest r = op(c.op);
        r.config = changed();
        r.table_port = 1;
        size_t before = requests().size();
        seen_.clear();
        ASSERT_TRUE(session().request(r));
        int through = 0;
        // With after 0 the cancel goes out right after the request, before any event is taken.
        if (c.after == 0) {
            session().cancel();
        } else {
            ASSERT_TRUE(until([&](const SessionEvent &e) {
                // Only exchanges with a positive result count as through; cancel is called on the
                // event that brings through to after, and until calls the lambda no more after
                // that, so it is called once.
                through += e.kind == EV_EXCHANGE && e.result > 0;
                if (through == c.after)
                    session().cancel();
                return through == c.after;
            }));
        }
        ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_FINISHED; }));
        const SessionEvent end = last(EV_FINISHED);
        // A cancel during the last exchange comes too late to stop anything
        // (Write all reads back what it wrote after its last write).
        const int exchanges = c.op == OP_WRITE_ALL ? 2 * c.total : c.total;
        // No case here cancels late enough to reach every exchange (at most 121 of 178, 51 of 91,
        // 18 of 40), so each expects ORN_STOPPED.
        EXPECT_EQ(end.result, end.done == exchanges ? 1 : ORN_STOPPED);
        // total is the count of writes or reads, not of exchanges: for Write all it stays 89 while
        // done reaches 120 or 121 in the case cancelled after 120.
        EXPECT_EQ(end.total, c.total);
        // The exchange under way when the cancel came ends; no other starts.
        EXPECT_GE(end.done, c.after);
        EXPECT_LE(end.done, c.after + 1);
        EXPECT_EQ(requests().size() - before, (size_t)end.done);
        if (c.op == OP_WRITE_ALL) {
            // Past the 89th exchange done also counts read-backs, hence the min: cancelled after
            // 120, done is 120 or 121 and all 89 writes are told.
            EXPECT_EQ(count(EV_WRITTEN), std::min(end.done, c.total)) << "every write that went through is told";
            // Cancelled after 88, the stage depends on the exchange under way: done 88 gives stage
            // 1, done 89 gives stage 2.
            EXPECT_EQ(end.stage, end.done >= c.total ? 2 : 1) << "2: stopped while reading back";
        }
        EXPECT_EQ(Open_In_Other_Process(kCom), 0) << "the port is let go";
        // The session takes the next request at once.
        EXPECT_EQ(run(op(OP_READ_BUFFER)).result, 1);
    }
}

TEST_F(Session, WriteAllReadsBackWhatItWroteAndNamesWhatTheConverterDidNotKeep)
{
    // Every write answered as taken, nothing kept: the simulator's initial
    // configuration stays (mode 3, Tx1 time-out 1000, its own rows).
    device({"--fault", "forget"});
    contact();
    SessionRequest r = op(OP_WRITE_ALL);
    r.config = changed();
    // Taken after first contact, so frames[before] is the first write of this Write all.
    size_t before = requests().size();
    SessionEvent end = run(r);
    EXPECT_EQ(end.result, ORN_NOT_KEPT);
    EXPECT_EQ(end.stage, 2);
    auto frames = requests();
    ASSERT_EQ(frames.size() - before, 2u * kWritesMode3);
    // With_Crc adds the CRC to the bytes; frames[before + 89] is the first frame after the 89
    // writes.
    EXPECT_EQ(frames[before + kWritesMode3], To_Hex(With_Crc(Hex("01 03 00 01 00 01")))) << "the mode is read back first";
    // What the converter holds, told as read (not to be shown as the user's).
    int read_back = 0;
    // Each value read back comes as a setting or row event of Write all; their count equals the 89
    // writes, one read per write.
    for (const SessionEvent &e : seen_)
        read_back += (e.kind == EV_SETTING || e.kind == EV_ROW) && e.op == OP_WRITE_ALL;
    EXPECT_EQ(read_back, kWritesMode3);
    std::vector<std::string> keys;
    for (const Difference &d : end.not_kept)
        keys.push_back(d.key + ": " + d.from + " -> " + d.to);
    // from is the value read back and to the one written, as tx1.timeout 1000 -> 2500 shows
    // against changed()'s 2500; changed() writes mode 3, which the converter already holds, so
    // mode is not among them.
    ASSERT_GE(keys.size(), 8u);
    EXPECT_EQ(keys[0], "tx1.baud: 3 -> 1");
    EXPECT_NE(std::find(keys.begin(), keys.end(), "tx1.timeout: 1000 -> 2500"), keys.end());
    // Row 1 here is changed()'s first Tx1 row {1, 3, 0, 0, 0, 1}, shown as four cells: the two
    // address bytes 0 and 0 make one, the last two bytes another, giving [1, 3, 0, 1].
    EXPECT_NE(std::find(keys.begin(), keys.end(), "tx1.commands[1]: [1, 3, 0, 10] -> [1, 3, 0, 1]"), keys.end());
    // The words name the first difference and count the rest: with n differences, n - 1 more.
    EXPECT_EQ(Not_Kept_Words(end.not_kept, 0),
              "The converter answered every write but keeps other values: Tx1 Baud rate is 3, written 1; " +
                  std::to_string(keys.size() - 1) + " more. Compare with device lists them all.");

    // A mode the converter did not keep: the rows of a port that is not
    // master there cannot be read back, and say so once a table.
    session_.reset();
    sim_.reset();
    // r is unchanged, so it writes mode 3 again to a converter that keeps mode 0.
    device({"--fault", "forget"}, "mode = 0\n");   // both ports slaves
    contact();
    before = requests().size();
    end = run(r);
    EXPECT_EQ(end.result, ORN_NOT_KEPT);
    keys.clear();
    for (const Difference &d : end.not_kept)
        keys.push_back(d.key + " " + std::to_string(d.row));
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "mode 0");
    // Each slave port's table gives one difference with row -1, not one per row.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "tx1.commands -1"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "tx2.commands -1"), 1);
    // 89 + 9 = 98 requests in all.
    EXPECT_EQ(requests().size() - before, kWritesMode3 + 9u) << "the 9 registers read back, no row of a slave port";

    // A converter that keeps what it is sent: nothing to name.
    sim_.reset();
    // A simulator without the fault and a new session for it; r is run unchanged.
    device();
    session_.reset();
    contact();
    end = run(r);
    EXPECT_EQ(end.result, 1);
    EXPECT_TRUE(end.not_kept.empty());
}

TEST_F(Session, CancelDuringFirstContactLeavesThePortClosed)
{
    // With each answer 30 ms late, the operation is still under way when the 4th exchange event is
    // taken.
    device({"--fault", "delay=30"});
    ASSERT_TRUE(session().request(op(OP_FIRST_CONTACT)));
    int through = 0;
    ASSERT_TRUE(until([&](const SessionEvent &e) {
        // Every exchange counts here, not only those with a positive result.
        through += e.kind == EV_EXCHANGE;
        if (through == 4)
            session().cancel();
        return e.kind == EV_FINISHED;
    }));
    EXPECT_EQ(last(EV_FINISHED).result, ORN_STOPPED);
    EXPECT_EQ(last(EV_FINISHED).stage, 1) << "stopped in Read all";
    EXPECT_EQ(Open_In_Other_Process(kCom), 0);
    EXPECT_EQ(session().state(), SESSION_IDLE) << "a first contact that failed loses nothing";
}

TEST_F(Session, AConverterLostInTheMiddleIsLookedForAndFoundAgain)
{
    device({"--fault", "delay=10"});
    contact();
    ASSERT_TRUE(session().request(op(OP_READ_ALL)));
    int through = 0;
    ASSERT_TRUE(until([&](const SessionEvent &e) {
        through += e.kind == EV_EXCHANGE;
        // The test expects Read all's EV_FINISHED among the events taken by the time EV_LOST
        // comes.
        if (through == 20)
            sim_->kill_hard();
        return e.kind == EV_LOST;
    }));
    SessionEvent end = last(EV_FINISHED);
    EXPECT_EQ(end.result, COM_ERR_GONE) << Orn_Status_Text(end.result);
    EXPECT_EQ(session().state(), SESSION_LOST);
    // CloseCom from this process finds the port not open: the session closed it.
    EXPECT_EQ(CloseCom(kCom), COM_ERR_NOT_OPEN) << "the session let go of the port";

    // An operation meanwhile finds the port still gone.
    SessionEvent refused = run(op(OP_WRITE_ID));
    EXPECT_LT(refused.result, 0);
    EXPECT_EQ(refused.stage, 0) << "the port did not open";

    sim_.reset();
    device();
    seen_.clear();
    // seen_ was cleared, so only events after the new simulator started are searched; the wait is
    // 3 s against the look interval of 0.2 s set in session().
    EXPECT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_FOUND; }, 3)) << "looked for and found";
    EXPECT_EQ(session().state(), SESSION_IDLE);
    EXPECT_TRUE(requests().empty()) << "nothing is read or written until asked";
    EXPECT_EQ(Open_In_Other_Process(kCom), 0) << "found, and let go again";
    EXPECT_EQ(run(op(OP_READ_ALL)).result, 1);
}

TEST_F(Session, PollingPausesForEachOperationAndResumesAfterIt)
{
    device();
    contact();
    // A tick every 0.05 s; each tick shows up as an EV_BUFFER event.
    session().set_polling(true, 0.05);
    ASSERT_TRUE(until([&](const SessionEvent &) { return count(EV_BUFFER) >= 3; }));
    EXPECT_EQ(session().state(), SESSION_POLLING);
    for (SessionOp o : {OP_READ_ALL, OP_WRITE_ALL, OP_WRITE_ID}) {
        SCOPED_TRACE(o);
        SessionRequest r = op(o);
        r.config = changed();
        r.device_id = 9;
        size_t before = requests().size();
        SessionEvent end = run(r);
        EXPECT_EQ(end.result, 1);
        // Between the operation's start and end no tick went out.
        std::vector<std::string> frames = requests();
        size_t first = before;
        while (first < frames.size() && is_buffer_read(frames[first]))
            ++first;   // a tick under way when the request came
        // The next end.done frames are the operation's own; with polling paused none of them may
        // be a buffer read.
        for (size_t i = first; i < first + (size_t)end.done && i < frames.size(); ++i)
            EXPECT_FALSE(is_buffer_read(frames[i])) << "request " << i << " within the operation";
        // Clearing seen_ makes count(EV_BUFFER) count only ticks after the operation.
        seen_.clear();
        EXPECT_TRUE(until([&](const SessionEvent &) { return count(EV_BUFFER) >= 2; })) << "polling resumes";
        EXPECT_EQ(Open_In_Other_Process(kCom), COM_ERR_BUSY) << "polling keeps the port open";
    }
    session().set_polling(false, 0);
    // EV_POLLING with value 0 tells that polling is off.
    ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_POLLING && e.value == 0; }));
    // Two 0.2 s waits: the first lets anything under way finish, the second must add no request.
    Delay(0.2);
    size_t n = requests().size();
    Delay(0.2);
    EXPECT_EQ(requests().size(), n) << "no tick after polling was switched off";
    EXPECT_EQ(session().state(), SESSION_IDLE);
}

TEST_F(Session, AFailedTickStopsPollingAndSaysWhy)
{
    // First contact makes 92 requests; the third tick gets no reply.
    device({"--fault", "none@95"});
    contact();
    session().set_polling(true, 0.05);
    ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_POLLING && e.value == 0; }));
    // The EV_POLLING that turned polling off carries the tick's ORN_TIMEOUT, and resumes 0:
    // polling stays off.
    EXPECT_EQ(last(EV_POLLING).result, ORN_TIMEOUT);
    EXPECT_EQ(last(EV_POLLING).resumes, 0);
    // The ticks at requests 93 and 94 were answered; the one at 95 got no reply.
    EXPECT_EQ(count(EV_BUFFER), 2);
    EXPECT_EQ(session().state(), SESSION_IDLE);
    EXPECT_EQ(Open_In_Other_Process(kCom), 0);
}

TEST_F(Session, PollingThatRanBeforeALossResumesWhenTheConverterIsBack)
{
    device();
    contact();
    session().set_polling(true, 0.05);
    ASSERT_TRUE(until([&](const SessionEvent &) { return count(EV_BUFFER) >= 2; }));
    sim_->kill_hard();
    ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_LOST; }));
    bool told = false;
    for (const SessionEvent &e : seen_)
        told |= e.kind == EV_POLLING && e.value == 0 && e.resumes == 1;
    EXPECT_TRUE(told) << "polling is off for now, and says it comes back";
    sim_.reset();
    device();
    seen_.clear();
    // value 1: polling is on again; EV_FOUND should come before it, once.
    ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_POLLING && e.value == 1; }, 3));
    EXPECT_EQ(count(EV_FOUND), 1);
    ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_BUFFER; }));
    EXPECT_EQ(session().state(), SESSION_POLLING);
}

TEST_F(Session, ReleaseStopsPollingAndLetsGoOfThePort)
{
    device();
    contact();
    session().set_polling(true, 0.05);
    ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_BUFFER; }));
    // The checks wait for EV_RELEASED, then find the port free and no request in the next 0.2 s.
    session().release();
    ASSERT_TRUE(until([](const SessionEvent &e) { return e.kind == EV_RELEASED; }));
    EXPECT_EQ(Open_In_Other_Process(kCom), 0);
    EXPECT_EQ(session().state(), SESSION_IDLE);
    size_t n = requests().size();
    Delay(0.2);
    EXPECT_EQ(requests().size(), n);
}

TEST_F(Session, WriteAllLeavesOutTheTablesItIsToldTo)
{
    device();
    contact();
    SessionRequest r = op(OP_WRITE_ALL);
    r.config = changed();
    // Leaving out Tx1 drops 40 writes, the count of Tx1 rows, so total is 89 - 40 = 49.
    r.leave_out = CONFIG_LEAVE_OUT_TX1;
    size_t before = requests().size();
    SessionEvent end = run(r);
    EXPECT_EQ(end.result, 1);
    EXPECT_EQ(end.total, kWritesMode3 - 40);
    std::vector<std::string> frames = requests();
    for (size_t i = before; i < frames.size(); ++i)
        EXPECT_NE(frames[i].rfind("01 06 00 05", 0), 0u) << "a Tx1 row went out: " << frames[i];
}

}  // namespace

// ---- the model's view of edits, and the words of a stopped operation ----

namespace {

// Row r gives {1, 3, 0, r, 0, 1} on Tx1 and {2, 4, 0, r, 0, 2} on Tx2; every setting but the mode
// is fixed, so two calls differ only in mode.
Configuration some_configuration(int mode)
{
    Configuration c;
    c.mode = mode;
    c.tx1 = {3, 0, 1000, 100, {}};
    c.tx2 = {5, 1, 2000, 200, {}};
    for (int r = 0; r < CONFIG_ROWS; ++r) {
        c.tx1.commands[(size_t)r] = {1, 3, 0, (uint8_t)r, 0, 1};
        c.tx2.commands[(size_t)r] = {2, 4, 0, (uint8_t)r, 0, 2};
    }
    return c;
}

TEST(DeviceModel, EditsAreWhatThePanelShowsAgainstWhatTheConverterHolds)
{
    DeviceModel m;
    Configuration held = some_configuration(1);   // Tx1 master, Tx2 slave
    m.held = held;
    // Index 0 is unused; 1 and 2 are Tx1 and Tx2, as mode 1 leaves them.
    const std::array<PortRole, 3> as_held{ROLE_NONE, ROLE_MASTER, ROLE_SLAVE};
    // Mode 2 would differ from the held mode 1, yet nothing counts while known is false.
    EXPECT_EQ(Model_Edits(m, some_configuration(2), as_held).count, 0) << "nothing counts before a whole Read all";
    m.known = true;
    // Only table 1 is marked read; table 2 stays unread for the cases below.
    m.table_read[1] = true;   // as Read all leaves a converter in mode 1

    struct Case {
        const char *what;
        std::function<void(Configuration &, std::array<PortRole, 3> &)> change;
        int count;
    };
    const Case cases[] = {
        {"the same", [](Configuration &, std::array<PortRole, 3> &) {}, 0},
        {"a register", [](Configuration &c, std::array<PortRole, 3> &) { c.tx1.timeout = 4321; }, 1},
        {"a register of a slave port counts too", [](Configuration &c, std::array<PortRole, 3> &) { c.tx2.interval = 1; }, 1},
        {"a cell of a master port's table", [](Configuration &c, std::array<PortRole, 3> &) { c.tx1.commands[4][0] = 9; }, 1},
        {"address high and low are one cell",
         [](Configuration &c, std::array<PortRole, 3> &) { c.tx1.commands[4][2] = 1, c.tx1.commands[4][3] = 1; }, 1},
        {"a slave port's table is not sent: no change",
         [](Configuration &c, std::array<PortRole, 3> &) { c.tx2.commands[0][0] = 99; }, 0},
        {"a port switched to master whose table was never read: its role and the table as one",
         [](Configuration &c, std::array<PortRole, 3> &r) { c.mode = 3, r[2] = ROLE_MASTER; }, 2},
        {"no choice for a port", [](Configuration &c, std::array<PortRole, 3> &r) { c.mode = -1, r[1] = ROLE_NONE; }, 1},
        {"the device ID has a write of its own", [](Configuration &c, std::array<PortRole, 3> &) { c.device_id = 77; }, 0},
    };
    // Each case starts from the held configuration and roles, so no change carries over to the
    // next.
    for (const Case &k : cases) {
        Configuration shown = held;
        std::array<PortRole, 3> roles = as_held;
        k.change(shown, roles);
        Edits e = Model_Edits(m, shown, roles);
        EXPECT_EQ(e.count, k.count) << k.what;
    }
    // The one change of an unread table is said as such.
    Configuration shown = held;
    // Only Tx2's role differs; its unread table is flagged as a whole instead of cell by cell.
    Edits e = Model_Edits(m, shown, {ROLE_NONE, ROLE_MASTER, ROLE_MASTER});
    EXPECT_TRUE(e.table_not_read[2]);
    EXPECT_TRUE(e.role[2]);
    EXPECT_FALSE(e.table_not_read[1]);
    // Once the converter's table is known, its cells are compared one by one.
    Model_Table_Read(m, 2);
    shown.tx2.commands[7][4] = 1;
    // Element 4 of the row at index 7 is compared as cell 3, since elements 2 and 3 share one
    // cell; count 2 is Tx2's role and that cell.
    e = Model_Edits(m, shown, {ROLE_NONE, ROLE_MASTER, ROLE_MASTER});
    EXPECT_FALSE(e.table_not_read[2]);
    EXPECT_TRUE(e.cell[2][7][3]);
    EXPECT_EQ(e.count, 2);
    // What the converter took is what it holds.
    Model_Row(m, 2, 8, shown.tx2.commands[7]);
    Model_Register(m, *Setting_Named("mode"), 3);
    EXPECT_EQ(Model_Edits(m, shown, {ROLE_NONE, ROLE_MASTER, ROLE_MASTER}).count, 0);
}

TEST(StoppedWords, AStoppedWriteAllSaysWhatTheConverterGot)
{
    // Setting_Named is dereferenced, so every name passed to idx must name a setting.
    auto idx = [](const char *name) { return Setting_Index(*Setting_Named(name)); };
    // Three registers with row 0, then Tx1 rows 1 to 20: 23 steps in all.
    std::vector<WrittenStep> steps = {{idx("mode"), 0}, {idx("tx1.baud"), 0}, {idx("tx1.format"), 0}};
    for (int r = 1; r <= 20; ++r)
        steps.push_back({idx("tx1.commands"), r});
    const struct {
        size_t take;
        const char *english;
    } cases[] = {
        {0, "Stopped before the first write: nothing was written."},
        {1, "Stopped after 1 of 89 writes: mode was written; the rest were not. Write all again to finish."},
        {4, "Stopped after 4 of 89 writes: mode, Tx1 Baud rate, Tx1 RTU, Tx1 row 1 were written; the rest were not. "
            "Write all again to finish."},
        {23, "Stopped after 23 of 89 writes: mode, Tx1 Baud rate, Tx1 RTU, Tx1 rows 1-20 were written; the rest were "
             "not. Write all again to finish."},
    };
    for (auto &c : cases) {
        // The first take steps are what the converter got; 89 is passed as the total, not counted
        // from the steps.
        std::vector<WrittenStep> some(steps.begin(), steps.begin() + (long)c.take);
        // The last argument 0 gives the English words.
        EXPECT_EQ(Stopped_Write_Words(some, 89, 0), c.english);
    }
    // Language 1 on all 23 steps gives the same message in the other language.
    EXPECT_EQ(Stopped_Write_Words(steps, 89, 1),
              "在 89 筆寫入中完成 23 筆後停止：已寫入主從模式、Tx1 鮑率、Tx1 位元形態、Tx1 第 1-20 列；其餘尚未寫入。"
              "請再按一次「寫入全部」完成。");
    // Rows of two tables, and a gap, are told apart.
    std::vector<WrittenStep> two = {{idx("tx1.commands"), 39}, {idx("tx1.commands"), 40}, {idx("tx2.baud"), 0},
                                    {idx("tx2.commands"), 1}, {idx("tx2.commands"), 3}};
    // Tx1 rows 39 and 40 join into a range; Tx2 rows 1 and 3 stay apart because row 2 is missing,
    // and the register between the tables breaks the run.
    EXPECT_EQ(Stopped_Write_Words(two, 89, 0),
              "Stopped after 5 of 89 writes: Tx1 rows 39-40, Tx2 Baud rate, Tx2 row 1, Tx2 row 3 were written; the rest "
              "were not. Write all again to finish.");
}

}  // namespace
