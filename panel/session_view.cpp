#include "panel/session_view.h"

#include "config/register_map.h"
#include "config/words.h"
#include "discovery/scan_virtual_com_fun.h"
#include "lang/lang_api.h"
#include "panel/config_view.h"
#include "panel/edits.h"
#include "panel/failures.h"
#include "panel/offline.h"
#include "panel/orn_panel_fun.h"
#include "panel/panel_words.h"
#include "panel/row_rules.h"
#include "panel/views.h"
#include "platform/clock.h"
#include "platform/orn_status.h"
#include "platform/serial.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/remembered.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kQuietColor = 0x606060;    // the polling line while all is well
constexpr double kPollIntervalS = 0.5;   // when the panel's buffer timer does not tell

// What the window does with the session, declared in one place.
struct View {
    std::unique_ptr<DeviceSession> session;   // made at start-up, ended on the way out
    SessionOp op = OP_NONE;         // the operation asked for and not ended; OP_NONE when none
    bool compare = false;           // the Read all under way is for Compare: the panel stays as it is
    AfterOperation then;            // what to do once it has ended
    std::vector<WrittenStep> written;   // Write all: the writes the converter took so far
    int id_asked = 0;               // the device ID being written
    int table_port = 0;             // the command table being read (1 Tx1, 2 Tx2)
    std::vector<std::function<void()>> when_idle;   // to run once no operation runs
    std::function<void()> after_release;            // to run once the port is let go
    // The command rows the panel showed when the last read of the converter
    // ended: a table still showing them is the converter's (or the empty
    // panel's), not the user's.
    std::array<std::array<CommandRow, CONFIG_ROWS>, 3> rows_after_read{};
    std::array<bool, 3> rows_known{};   // [port]: rows_after_read holds such a read
};
View sView;

const char *text(LangText t) { return Lang_Text(t, gv.lang); }

// A text that names the converter's port.
Words port_note(LangText t)
{
    return [t, port = gv.port](int lang) { return Lang_Format(t, lang, Port_Words(port)); };
}



std::string status_text()
{
    char t[256] = "";
    GetCtrlVal(gv.panel, MAIN_STATUS, t, sizeof t);
    return t;
}

bool status_is_failure()
{
    int color = 0;
    GetCtrlAttribute(gv.panel, MAIN_STATUS, ATTR_TEXT_COLOR, &color);
    return color == VAL_RED;
}

// The status shows polling's own outcome: the user's last action was
// switching polling on.
bool status_is_polling()
{
    std::string t = status_text();
    return t == "Reading buffer" || t == "Read buffer OK";
}

// The polling line beside its toggle: short; the whole of it (a cause) in
// its tooltip.
void set_poll_text(int color, const Words &t, const Words &whole = {})
{
    Show_Words(gv.panel, MAIN_POLL_TEXT, color, t, whole ? whole : Lang_Words(TEXT_POLL_TIP));
}


// ---- while an operation runs ----

// An operation that shows its progress and can be stopped.
bool shows_progress(SessionOp op)
{
    return op == OP_READ_ALL || op == OP_WRITE_ALL || op == OP_READ_TABLE;
}

void show_busy(SessionOp op, bool busy)
{
    if (op == OP_FIRST_CONTACT) {
        SetCtrlAttribute(gv.scan, SCAN_COM_LIST, ATTR_DIMMED, busy);
        SetCtrlAttribute(gv.scan, SCAN_RESCAN, ATTR_DIMMED, busy);
        SetCtrlAttribute(gv.scan, SCAN_CANCEL, ATTR_VISIBLE, busy);
        return;
    }
    Show_Converter_Actions(busy);
    SetCtrlAttribute(gv.panel, MAIN_CANCEL, ATTR_VISIBLE, busy && shows_progress(op));
}

// Asks for an operation; working: its blue status while it runs (null for
// none), which takes the place of the last outcome and its cause.
bool start(const SessionRequest &r, AfterOperation then, const Words &working)
{
    if (sView.op != OP_NONE || !sView.session || gv.offline)
        return false;   // offline, no converter to ask
    if (!sView.session->request(r))
        return false;
    sView.op = r.op;
    sView.then = std::move(then);
    sView.written.clear();
    show_busy(r.op, true);
    if (working) {
        Show_Words(gv.panel, MAIN_STATUS, VAL_BLUE, working);
        Clear_Failure();
    }
    return true;
}

void show_buffer(const std::vector<uint16_t> &words)
{
    if (words.size() != (size_t)CONFIG_BUFFER_WORDS)
        return;
    BufferWords w{};
    for (int i = 0; i < CONFIG_BUFFER_WORDS; ++i) {
        w[(size_t)i] = words[(size_t)i];
        SetTableCellVal(gv.panel, MAIN_DATA_BUFFER, MakePoint(1, i + 1), (int16_t)words[(size_t)i]);
    }
    Views_Buffer_Read(w);
}

// What the panel's tables show now, as left by a read of the converter:
// both (port 0) or one.
void note_rows_after_read(int only_port = 0)
{
    Configuration shown = Panel_Take_Configuration();
    for (int port = 1; port <= 2; ++port)
        if (!only_port || port == only_port) {
            sView.rows_after_read[(size_t)port] = Port_Of(shown, port).commands;
            sView.rows_known[(size_t)port] = true;
        }
}

void progress_done(int panel, int control)
{
    int max = 0;
    GetCtrlAttribute(panel, control, ATTR_MAX_VALUE, &max);
    SetCtrlVal(panel, control, max);
    SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
}

// ---- what each operation's end shows ----

// A failed operation: the converter gone (its port did not open), or the
// headline in red with its cause beneath; stopped: what the user stopped.
void show_failed(const SessionEvent &e, const Words &headline, const Words &stopped = {})
{
    if (e.stage == 0) {
        Converter_Lost(e.result);
        return;
    }
    Show_Words(gv.panel, MAIN_STATUS, VAL_RED, headline);
    if (e.result == ORN_STOPPED)
        Show_Cause(stopped);
    else
        Show_Failure(e.result);
}

void contact_finished(const SessionEvent &e)
{
    int scan = gv.scan;
    if (e.stage == 0) {
        // The port did not open: nothing was recorded.
        SetCtrlAttribute(scan, SCAN_PROGRESS, ATTR_VISIBLE, 0);
        Set_Status(scan, SCAN_STATUS, VAL_RED, "Open USB Com Error");
        SetCtrlVal(scan, SCAN_DETAIL, Open_Failure_Words(e.port, e.result, gv.lang).c_str());
        return;
    }
    gv.port = e.port;
    if (e.result <= 0) {
        Set_Status(scan, SCAN_STATUS, VAL_RED, "Read error");
        if (e.result == ORN_STOPPED) {
            gv.headline = Words_Fixed("Read error");
            const int done = e.done;
            gv.cause = [done](int lang) { return Stopped_Contact_Words(done, lang); };
            SetCtrlVal(scan, SCAN_DETAIL, gv.cause(gv.lang).c_str());
        } else {
            Show_Scan_Failure(e.result);
        }
        return;
    }
    Set_Status(scan, SCAN_STATUS, VAL_DK_GREEN, "OK");
    Remember_Port(Port_Line(gv.port));
    Model_Read_All_Done(gv.model);
    gv.lost = false;
    const bool kept = gv.keep_panel;   // Connect...: the panel keeps its values
    gv.keep_panel = false;
    gv.tables_from_file = kept && gv.tables_from_file;
    Offline_End();
    Clear_Failure();
    SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 0);   // what an earlier converter left
    set_poll_text(kQuietColor, Words_Fixed(""));
    SetCtrlVal(gv.panel, MAIN_READ_BUFFER, 0);
    if (kept) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "Read OK");
        Show_Note(port_note(TEXT_CONNECTED_KEEPS));
        sView.rows_known = {false, false, false};   // the rows on the panel are the user's
    } else {
        if (!Show_Mode_Warning())
            Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "Read OK");
        note_rows_after_read();
    }
    Edits_Refresh();   // a new converter: what differs from it is an edit
    SetCtrlAttribute(scan, SCAN_PROGRESS, ATTR_VISIBLE, 0);
    HidePanel(scan);
    Set_Status(scan, SCAN_STATUS, VAL_BLACK, "...");
    // The main panel comes up on top with the keyboard, where it was last
    // time, maximised if asked.
    SetPanelAttribute(gv.panel, ATTR_ACTIVATE_WHEN_DISPLAYED, 1);
    int maximise = 0;
    GetCtrlVal(scan, SCAN_MODE, &maximise);
    Remember_Maximise(maximise);
    Recall_Window(gv.panel);
    if (maximise)
        SetPanelAttribute(gv.panel, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
    DisplayPanel(gv.panel);
}

void read_finished(const SessionEvent &e)
{
    if (e.result > 0) {
        Model_Read_All_Done(gv.model);
        progress_done(gv.panel, MAIN_PROGRESS);
        Clear_Failure();
        if (sView.compare || !Show_Mode_Warning())
            Show_Words(gv.panel, MAIN_STATUS, VAL_DK_GREEN, Words_Both("Read OK", "讀取成功"));
        if (!sView.compare) {
            note_rows_after_read();
            gv.tables_from_file = false;   // the converter's own tables are on the panel now
        }
    } else {
        const int done = e.done, total = e.total;
        show_failed(e, Words_Both("Read Error", "讀取錯誤"),
                    [done, total](int lang) { return Stopped_Read_Words(done, total, lang); });
    }
}

void write_finished(const SessionEvent &e)
{
    if (e.stage == 0 && e.result < 0) {
        Converter_Lost(e.result);
        return;
    }
    const bool reading_back = e.stage == 2;   // every write went through
    if (e.result == ORN_STOPPED && reading_back) {
        // Written, not proven: what the converter holds is not known.
        progress_done(gv.panel, MAIN_PROGRESS);
        Show_Write_Outcome(1);
        Show_Note(Lang_Words(TEXT_READ_BACK_STOPPED));
        return;
    }
    Show_Write_Outcome(e.result);
    if (e.result > 0 || e.result == ORN_NOT_KEPT)
        progress_done(gv.panel, MAIN_PROGRESS);
    if (e.result == ORN_NOT_KEPT) {
        Show_Cause([not_kept = e.not_kept](int lang) { return Not_Kept_Words(not_kept, lang); });
    } else if (e.result == ORN_STOPPED) {
        Show_Cause([written = sView.written, total = e.total](int lang) {
            return Stopped_Write_Words(written, total, lang);
        });
    } else if (reading_back && e.result <= 0) {
        Words failure = Last_Failure_Words(e.result);
        Show_Cause([failure](int lang) { return Lang_Format(TEXT_READ_BACK_FAILED, lang, failure(lang)); });
    } else {
        Show_Failure(e.result, true);
    }
}

void id_finished(const SessionEvent &e)
{
    if (e.result > 0) {
        gv.model.held.device_id = sView.id_asked;
        Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "Write OK");
        Clear_Failure();
        return;
    }
    // The field shows what the converter still has.
    SetCtrlVal(gv.panel, MAIN_DEVICE_ID, gv.model.held.device_id);
    show_failed(e, Words_Fixed("Write Error"));
}

void table_finished(const SessionEvent &e)
{
    int port = sView.table_port;
    if (e.result > 0) {
        Model_Table_Read(gv.model, port);
        progress_done(gv.panel, MAIN_PROGRESS);
        Show_Words(gv.panel, MAIN_STATUS, VAL_DK_GREEN, Words_Both("Read OK", "讀取成功"));
        Show_Note([port](int lang) { return Lang_Format(TEXT_TABLE_READ, lang, port == 2 ? "Tx2" : "Tx1"); });
        note_rows_after_read(port);
    } else {
        show_failed(e, Words_Both("Read Error", "讀取錯誤"),
                    [port, done = e.done](int lang) { return Stopped_Table_Words(port, done, lang); });
    }
}

void buffer_finished(const SessionEvent &e)
{
    if (e.result > 0) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "Read buffer OK");
        Clear_Failure();
    } else {
        show_failed(e, Words_Fixed("Read buffer Error"));
    }
}

void finished(const SessionEvent &e)
{
    if (e.op == OP_RECONNECT) {
        // Looked for at the user's asking, and still not there.
        Set_Status(gv.panel, MAIN_STATUS, VAL_BLACK, "check USB Virtual COM");
        if (e.result == COM_ERR_NO_DEVICE || e.result == COM_ERR_GONE)
            Show_Cause(port_note(TEXT_STILL_LOST));
        else
            Show_Cause([port = gv.port, result = e.result](int lang) { return Open_Failure_Words(port, result, lang); });
        return;
    }
    if (e.op != sView.op)
        return;
    SessionOp op = sView.op;
    show_busy(op, false);
    if (op == OP_FIRST_CONTACT || op == OP_READ_ALL)
        gv.model.ident_word = e.value;   // the identification word, whatever it was
    switch (op) {
    case OP_FIRST_CONTACT: contact_finished(e); break;
    case OP_READ_ALL: read_finished(e); break;
    case OP_WRITE_ALL: write_finished(e); break;
    case OP_WRITE_ID: id_finished(e); break;
    case OP_READ_TABLE: table_finished(e); break;
    case OP_READ_BUFFER: buffer_finished(e); break;
    case OP_CHECK_PORT:
        if (e.result <= 0)
            Converter_Lost(e.result);
        break;
    default: break;
    }
    // What the converter holds may have changed: the edits are measured again.
    if (op == OP_READ_ALL || op == OP_WRITE_ALL || op == OP_WRITE_ID || op == OP_READ_TABLE)
        Edits_Refresh();
    AfterOperation then = std::move(sView.then);
    sView.then = nullptr;
    sView.op = OP_NONE;
    sView.compare = false;
    if (then && (op != OP_CHECK_PORT || e.result > 0))
        then(e.result);
    // What waited for the operation to end (the next may have begun).
    while (sView.op == OP_NONE && !sView.when_idle.empty()) {
        std::function<void()> fn = std::move(sView.when_idle.front());
        sView.when_idle.erase(sView.when_idle.begin());
        fn();
    }
}

void polling_changed(const SessionEvent &e)
{
    if (e.value) {
        SetCtrlVal(gv.panel, MAIN_READ_BUFFER, 1);
        set_poll_text(kQuietColor, Words_Fixed(""));
        return;
    }
    SetCtrlVal(gv.panel, MAIN_READ_BUFFER, 0);
    if (e.result == 0) {
        set_poll_text(kQuietColor, Words_Fixed(""));
        return;
    }
    // A tick failed: polling is off, and says why beside its toggle; the
    // status says it too unless it shows a failure already.
    Words cause = Last_Failure_Words(e.result);
    if (e.resumes) {
        set_poll_text(VAL_RED, Lang_Words(TEXT_POLL_WAITS), cause);
    } else {
        set_poll_text(VAL_RED, [result = e.result, last = gv.last_exchange](int lang) {
            return Lang_Format(TEXT_POLL_STOPPED, lang, Failure_Short_Words(result, last.valid ? &last : nullptr, lang));
        }, cause);
    }
    if (!status_is_failure())
        show_failed(e, Words_Fixed("Read buffer Error"));
}

void polled(const SessionEvent &e)
{
    show_buffer(e.words);
    std::string now = Local_Time_Text(Wall_Clock_S());   // "14:05:09.123": to the second is enough here
    set_poll_text(kQuietColor, [time = now.substr(0, now.find('.'))](int lang) {
        return Lang_Format(TEXT_POLL_LAST_READ, lang, time);
    });
    if (status_is_polling()) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "Read buffer OK");
        Clear_Failure();
    }
}

void apply(const SessionEvent &e)
{
    // Values read for Compare, or read back after Write all, are what the
    // converter holds: the panel keeps showing the user's.
    bool on_panel = !sView.compare && e.op != OP_WRITE_ALL && !(sView.op == OP_FIRST_CONTACT && gv.keep_panel);
    switch (e.kind) {
    case EV_STARTED:
        if (sView.op == OP_NONE) {
            // Asked for from the scan panel, straight from the session.
            sView.op = e.op;
            show_busy(e.op, true);
        }
        if (shows_progress(e.op)) {
            SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 1);
            SetCtrlVal(gv.panel, MAIN_PROGRESS, 0);
        }
        if (e.op == OP_FIRST_CONTACT)
            Model_Forget(gv.model);   // a converter met now: nothing of it is known
        break;
    case EV_STEP:
        if (sView.op == OP_FIRST_CONTACT) {
            SetCtrlAttribute(gv.scan, SCAN_PROGRESS, ATTR_MAX_VALUE, e.total);
            SetCtrlVal(gv.scan, SCAN_PROGRESS, e.done);
        } else if (shows_progress(sView.op)) {
            SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_MAX_VALUE, e.total);
            SetCtrlVal(gv.panel, MAIN_PROGRESS, e.done);
        }
        break;
    case EV_IDENT:
        gv.model.held.ident = e.value;
        if (!sView.compare)
            Panel_Show_Ident(e.value);   // the converter's own, whatever the panel keeps
        break;
    case EV_SETTING: {
        if (e.setting < 0 || e.setting >= kSettingCount)
            break;
        const Setting &s = kSettings[e.setting];
        Model_Register(gv.model, s, e.value);
        if (!on_panel)
            break;
        if (s.address == REG_MODE)
            Panel_Show_Mode(e.value);
        else
            Panel_Show_Setting(s, e.value);
        break;
    }
    case EV_ROW:
        Model_Row(gv.model, e.port, e.row, e.bytes);
        if (on_panel)
            Panel_Show_Row(e.port, e.row, e.bytes);
        break;
    case EV_WRITTEN: {
        if (e.setting < 0 || e.setting >= kSettingCount)
            break;
        const Setting &s = kSettings[e.setting];
        if (e.row > 0) {
            Model_Row(gv.model, s.port, e.row, e.bytes);
            if (e.row == CONFIG_ROWS)
                Model_Table_Read(gv.model, s.port);   // the whole table is what was written
        } else {
            Model_Register(gv.model, s, e.value);
        }
        if (sView.op == OP_WRITE_ALL)
            sView.written.push_back({e.setting, e.row});
        break;
    }
    case EV_BUFFER:
        if (e.op == OP_POLL)
            polled(e);
        else
            show_buffer(e.words);
        break;
    case EV_EXCHANGE:
        if (!e.record)
            break;
        gv.last_exchange = *e.record;
        if (e.record->result <= 0)
            gv.last_failed = *e.record;
        gv.traffic.add(*e.record);
        break;
    case EV_FINISHED:
        finished(e);
        break;
    case EV_LOST:
        gv.lost = true;
        break;
    case EV_FOUND:
        gv.lost = false;
        Show_Words(gv.panel, MAIN_STATUS, VAL_DK_GREEN, Words_Both("Connected again", "已重新連線"));
        Show_Note(port_note(TEXT_RECONNECTED));
        break;
    case EV_POLLING:
        polling_changed(e);
        break;
    case EV_RELEASED:
        if (sView.after_release) {
            std::function<void()> fn = std::move(sView.after_release);
            sView.after_release = nullptr;
            fn();
        }
        break;
    }
}

double poll_interval_s()
{
    int ms = 0;
    if (GetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_INTERVAL, &ms) == 0 && ms > 0)
        return ms / 1000.0;
    return kPollIntervalS;
}

SessionRequest request_of(SessionOp op)
{
    SessionRequest r;
    r.op = op;
    return r;
}

}  // namespace

void Session_View_Start()
{
    sView.session = std::make_unique<DeviceSession>();
    sView.session->set_wake(Ui_Wake);   // its news end the event loop's pause
    gv.session = sView.session.get();
    gv.traffic_wall_s = Wall_Clock_S() - Monotonic_S();
    Ui_Set_Turn_Hook(Session_Apply_Events);
}

void Session_View_End()
{
    Ui_Set_Turn_Hook(nullptr);
    if (sView.session)
        sView.session->cancel();
    sView.session.reset();   // waits for the exchange under way, then lets go of the port
    gv.session = nullptr;
    sView = View{};
}

void Session_Apply_Events()
{
    if (!sView.session)
        return;
    for (const SessionEvent &e : sView.session->take())
        apply(e);
}

bool Session_Busy()
{
    return sView.op != OP_NONE;
}

bool Session_Settled()
{
    return sView.op == OP_NONE && (!sView.session || (!sView.session->events_waiting() &&
                                                      !sView.session->operation_pending())) &&
           !sView.after_release;
}

void Session_When_Idle(std::function<void()> fn)
{
    if (sView.op == OP_NONE)
        fn();
    else
        sView.when_idle.push_back(std::move(fn));
}

bool Ask_Read_All(AfterOperation then)
{
    return start(request_of(OP_READ_ALL), std::move(then), Words_Both("Reading", "讀取中"));
}

bool Ask_Compare_Read(AfterOperation then)
{
    if (!start(request_of(OP_READ_ALL), std::move(then), Words_Both("Reading", "讀取中")))
        return false;
    sView.compare = true;
    return true;
}

bool Ask_Check_Port(AfterOperation then)
{
    return start(request_of(OP_CHECK_PORT), std::move(then), {});
}

int Ask_Write_All(AfterOperation then)
{
    if (Session_Busy())
        return -1;
    SessionRequest r = request_of(OP_WRITE_ALL);
    r.config = Panel_Take_Configuration();
    if (!Mode_Known(r.config.mode)) {
        // No Master/Slave choice: nothing is sent, and the status says why.
        Show_Write_Outcome(0);
        Show_Failure(0, true);
        SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 1);
        SetCtrlVal(gv.panel, MAIN_PROGRESS, 0);
        return 0;
    }
    // A table the converter never showed us is sent only when the user says so.
    for (int port = 1; port <= 2; ++port) {
        if (Mode_Role(r.config.mode, port) != ROLE_MASTER || !gv.model.known || gv.model.table_read[(size_t)port] ||
            gv.tables_from_file)
            continue;
        char question[1024];
        std::snprintf(question, sizeof question, text(TEXT_NOT_READ_QUESTION), port == 2 ? "Tx2" : "Tx1");
        if (!ConfirmPopup(text(TEXT_NOT_READ_TITLE), question))
            r.leave_out |= port == 2 ? CONFIG_LEAVE_OUT_TX2 : CONFIG_LEAVE_OUT_TX1;
    }
    // Rows that break a Modbus rule are sent only when the user says so.
    if (!Row_Rules_Allow_Write(r.config, r.leave_out))
        return 0;
    return start(r, std::move(then), Words_Both("Writing", "寫入中")) ? 1 : -1;
}

bool Ask_Write_Id(int id)
{
    SessionRequest r = request_of(OP_WRITE_ID);
    r.device_id = id;
    if (!start(r, {}, Words_Fixed("Writing")))
        return false;
    sView.id_asked = id;
    return true;
}

bool Ask_Read_Table(int port)
{
    SessionRequest r = request_of(OP_READ_TABLE);
    r.table_port = port;
    if (!start(r, {}, Words_Both("Reading", "讀取中")))
        return false;
    sView.table_port = port;
    return true;
}

bool Ask_Read_Buffer()
{
    return start(request_of(OP_READ_BUFFER), {}, Words_Fixed("Reading buffer"));
}

void Ask_Polling(bool on)
{
    if (!sView.session)
        return;
    if (on) {
        // Switching polling on is the user's action: its outcome shows.
        Set_Status(gv.panel, MAIN_STATUS, VAL_BLUE, "Reading buffer");
        Clear_Failure();
    } else if (status_is_polling()) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_BLACK, "---");
    }
    set_poll_text(kQuietColor, Words_Fixed(""));
    sView.session->set_polling(on, poll_interval_s());
}

void Ask_Reconnect()
{
    if (sView.session)
        sView.session->reconnect();
}

void Ask_Release(std::function<void()> then)
{
    if (!sView.session) {
        then();
        return;
    }
    sView.after_release = std::move(then);
    sView.session->release();
}

void Ask_Cancel()
{
    if (sView.session && sView.op != OP_NONE)
        sView.session->cancel();
}

void Session_Port_Became_Master(int port)
{
    if (port != 1 && port != 2)
        return;
    // Once what runs has ended, and only while it is still wanted.
    Session_When_Idle([port] {
        if (!gv.model.known || gv.model.table_read[(size_t)port] || Panel_Role_Of_Toggles(port) != ROLE_MASTER)
            return;
        // Rows the user put there (a file, a paste) are the user's: nothing
        // is read over them.
        Configuration shown = Panel_Take_Configuration();
        if (!sView.rows_known[(size_t)port] || Port_Of(shown, port).commands != sView.rows_after_read[(size_t)port])
            return;
        Ask_Read_Table(port);
    });
}

int Cancel_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        Ask_Cancel();
    return 0;
}
