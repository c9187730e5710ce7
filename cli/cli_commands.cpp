#include "cli/cli_commands.h"

#include "cli/cli_port.h"
#include "cli/cli_words.h"
#include "config/buffer_view.h"
#include "config/command_rules.h"
#include "config/words.h"
#include "config/config_file.h"
#include "config/configuration.h"
#include "config/register_map.h"
#include "modbus/modbus_api.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/orn_status.h"
#include "platform/port_map.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/serial.h"
#include "platform/text_file.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// ---- signals ----

volatile sig_atomic_t sStoppable = 0;   // a watch or a write runs: the first signal stops it between exchanges
volatile sig_atomic_t sStop = 0;        // that first signal came

// A stop request: while a watch or a write runs, the first one lets the
// exchange in flight finish and stops before the next; at any other time,
// and the second time, the program lets go of the port and ends at once.
bool on_stop()
{
    if (sStoppable && !sStop) {
        sStop = 1;
        return true;
    }
    return false;
}

bool sShowProgress = false;   // stderr is a terminal and no trace goes there

// Marks a stretch in which a stop request waits for the exchange in flight.
struct Stoppable {
    Stoppable()
    {
        sStop = 0;
        sStoppable = 1;
    }
    ~Stoppable() { sStoppable = 0; }
    Stoppable(const Stoppable &) = delete;
    Stoppable &operator=(const Stoppable &) = delete;
};

// Sleeps until the monotonic time, or until a signal ends the watch.
void sleep_until(double until_s)
{
    for (double now = Monotonic_S(); !sStop && now < until_s; now = Monotonic_S())
        Process_Sleep_Until(until_s);
}

// ---- the session with the converter ----

struct Session {
    explicit Session(const CliGlobal &g) : trace(g.trace ? stderr : nullptr, g.start_s), recorder(&trace) {}
    ~Session()
    {
        if (open)
            Link_Close(link);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    CliPort port;
    ModbusLink link;
    CliTrace trace;            // prints the traffic for --trace
    ExchangeRecorder recorder; // keeps the last exchange, for the words of a failure; passes on to trace
    bool open = false;
};

// The exchanges keep their diagnostic files in the working folder: the
// command line makes that "cli/" in the run folder, not the user's folder
// (file arguments were made absolute before).  Both must be this user's
// alone, or another user could lead the files elsewhere: false, after
// saying so, when they are not.
bool enter_diagnostics_folder()
{
    std::string run = Port_Run_Dir();
    std::string why = Private_Folder(run);
    if (why.empty())
        why = Private_Folder(run + "/cli");
    if (why.empty() && !Enter_Folder(run + "/cli"))
        why = run + "/cli cannot be entered";
    if (!why.empty())
        std::fprintf(stderr, "orn-config: the run folder: %s\n", why.c_str());
    return why.empty();
}

// Chooses and opens the port: 0, or the exit code after saying why not.
int open_session(const CliGlobal &g, Session &s)
{
    if (int r = Cli_Choose_Port(g.port, s.port))
        return r;
    s.link.port = s.port.number;
    s.link.trace = &s.recorder;
    sShowProgress = Stderr_Is_Terminal() && !g.trace;
    int r = Link_Open(s.link);
    if (r < 0) {
        std::fprintf(stderr, "orn-config: cannot open %s: %s\n", s.port.label().c_str(),
                     Open_Failure_Words(s.port.number, r, 0).c_str());
        return CLI_PORT;
    }
    s.open = true;
    // Before the first exchange, which writes its diagnostic file.
    if (!enter_diagnostics_folder())
        return CLI_USAGE;
    return 0;
}

// The setting a request is about, from its frame ("tx1.baud",
// "tx2.commands[7]", "the identification word").
std::string what_of(const std::vector<uint8_t> &request)
{
    if (request.size() < 6)
        return "the request";
    int address = request[2] * 256 + request[3];
    if (address == REG_IDENT)
        return "the identification word";
    if (address == BLOCK_DATA_BUFFER)
        return "the data buffer";
    if (address == BLOCK_TX1_COMMANDS || address == BLOCK_TX2_COMMANDS) {
        int row = request.size() == 13 ? request[4] + 1 : request[4] * 256 + request[5];
        return std::string(address == BLOCK_TX1_COMMANDS ? "tx1" : "tx2") + ".commands[" + std::to_string(row) + "]";
    }
    for (int i = 0; i < kSettingCount; ++i)
        if (kSettings[i].address == address)
            return kSettings[i].name;
    return "register " + std::to_string(address);
}

// Says why an exchange failed, in the words the window uses; CLI_DEVICE.
int device_failure(Session &s, const char *doing, int result)
{
    const ExchangeRecord &last = s.recorder.last();
    std::fprintf(stderr, "orn-config: %s: %s %s failed: %s\n", s.port.label().c_str(), doing,
                 what_of(last.request).c_str(), Failure_Words(result, last.valid ? &last : nullptr, s.port.number, 0).c_str());
    return CLI_DEVICE;
}

// Watches Read all and Write all for the command line: keeps what a write
// did, stops it when asked (between two exchanges), and shows how far it
// got on stderr when a person watches it there.
class Progress : public ConfigObserver {
public:
    // doing: "reading", "writing"; total: the exchanges to come, 0 when
    // not known yet (a read learns it from the mode).
    Progress(const char *doing, int total) : doing_(doing), total_(total), shown_(sShowProgress) {}
    ~Progress() override { clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    void ident(int) override { tick(); }
    void value(const Setting &, int) override { tick(); }
    void mode(int mode) override
    {
        total_ = Config_Read_Count(mode);
        tick();
    }
    void row(int, int, const CommandRow &) override { tick(); }
    void written(const Setting &s, int row) override
    {
        done.push_back({Setting_Index(s), row});
        tick();
    }
    bool stop() override { return sStop != 0; }
    // The line is taken away before anything else is said.
    void clear()
    {
        if (shown_ && count_)
            std::fprintf(stderr, "\r\033[K");
        count_ = 0;
    }
    std::vector<WrittenStep> done;   // the writes the converter took

private:
    void tick()
    {
        ++count_;
        if (!shown_)
            return;
        if (total_ > 0)
            std::fprintf(stderr, "\rorn-config: %s %d of %d", doing_, count_, total_);
        else
            std::fprintf(stderr, "\rorn-config: %s %d", doing_, count_);
        std::fflush(stderr);
    }
    const char *doing_;
    int total_;
    bool shown_;
    int count_ = 0;
};

// Reads the identification word: 0 when a converter answers with it, or
// the exit code after saying why not.
int check_identification(Session &s)
{
    int ident = 0;
    int r = ORN_RW(s.link, 3, REG_IDENT, 1, ORN_RW_DELAY_S, &ident);
    if (r <= 0)
        return device_failure(s, "reading", r);
    if (((ident >> 8) & 0xFF) != IDENT_MARKER_BYTE) {
        std::fprintf(stderr, "orn-config: %s\n", Not_A_Converter_Words(ident, s.port.number, 0).c_str());
        return CLI_DEVICE;
    }
    return 0;
}

// Config_Read with its failures in words: 0, or the exit code.
int read_device(Session &s, Configuration &c)
{
    int ident = -1;
    int r;
    {
        Progress progress("reading", 0);
        r = Config_Read(s.link, c, &progress, &ident);
    }
    if (r > 0)
        return CLI_OK;
    // The same code is also an exception reply: the identification word
    // that arrived tells them apart.
    if (r == CONFIG_NOT_A_CONVERTER && ident >= 0 && ((ident >> 8) & 0xFF) != IDENT_MARKER_BYTE) {
        std::fprintf(stderr, "orn-config: %s\n", Not_A_Converter_Words(ident, s.port.number, 0).c_str());
        return CLI_DEVICE;
    }
    return device_failure(s, "reading", r);
}

void print_warnings(const std::vector<std::string> &warnings)
{
    for (const std::string &w : warnings)
        std::fprintf(stderr, "orn-config: warning: %s\n", w.c_str());
}

// Loads a configuration file, "-" from standard input: 0, or CLI_USAGE
// after saying why not.
int load_file(const std::string &path, Configuration &c)
{
    std::string error;
    std::vector<std::string> warnings;
    bool loaded;
    if (path == "-") {
        std::string text;
        int got = Stdin_Read_All(text, CONFIG_FILE_MAX);
        if (got <= 0)
            error = got < 0 ? "standard input: more than a configuration file holds" : "standard input: cannot be read";
        loaded = got > 0 && Config_From_Json(text, c, error, warnings);
        if (got > 0 && !loaded)
            error = "standard input: " + error;
    } else {
        loaded = Config_Load_File(path, c, error, warnings);
    }
    if (!loaded) {
        std::fprintf(stderr, "orn-config: %s\n", error.c_str());
        return CLI_USAGE;
    }
    print_warnings(warnings);
    return 0;
}

// A file argument as the user meant it: "-" stays standard input or
// output, a path is made absolute (the command line works in its own
// folder).
std::string file_argument(const std::string &path)
{
    return path == "-" ? path : Absolute_Path(path);
}

// Whether a file can be saved at path, asked before the converter is read:
// "" when it can, else why not.
std::string cannot_save(const std::string &path)
{
    if (path.empty() || path == "-")
        return "";
    if (Text_File_Size(path.c_str()) < 0 && !Folder_Writable(Folder_Of(path)))
        return path + ": cannot be written (the folder " + Folder_Of(path) +
               " is not there or may not be written): nothing was read";
    return "";
}

// Asks on the terminal; true only for "y" or "yes".
bool ask(const std::string &question)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer))
        answer.clear();
    std::string a;
    for (char ch : answer)
        if (!std::isspace((unsigned char)ch))
            a += (char)std::tolower((unsigned char)ch);
    return a == "y" || a == "yes";
}

// Without --yes the question needs someone to answer it.
bool refuse_unasked(bool yes, const char *what)
{
    if (yes || Stdin_Is_Terminal())
        return false;
    std::fprintf(stderr,
                 "orn-config: %s asks first, and there is no terminal to ask on: nothing was sent; add --yes to "
                 "%s without asking\n",
                 what, what);
    return true;
}

// Puts text on stdout: false when it could not be written (a closed pipe).
bool put(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// ---- what Write all would change ----

struct Change {
    std::string key, from, to;
};

// What writing `file` over `device` (as read) changes: the settings Write
// all sends, the tables of the ports that are master in the file.  A table
// that was not read from the device (its port is slave there) is noted
// apart in `unread`.
std::vector<Change> changes_of(const Configuration &device, const Configuration &file, std::vector<std::string> &unread)
{
    std::vector<Change> out;
    for (const Difference &d : Config_Compare(device, file, false)) {
        if (d.from.empty() && d.to.empty())
            unread.push_back(d.key);
        else
            out.push_back({d.key, d.from, d.to});
    }
    return out;
}

// What a stopped write did, and exit code 130.
int stopped_write(Progress &steps, int total)
{
    steps.clear();
    int n = (int)steps.done.size();
    if (n == 0)
        std::fprintf(stderr, "orn-config: stopped before the first write: nothing was written\n");
    else
        std::fprintf(stderr,
                     "orn-config: stopped after %d of %d writes: %s %s written; the other %d %s not. Run the same "
                     "write again to finish.\n",
                     n, total, Written_Steps_List(steps.done, true, 0).c_str(), n == 1 ? "was" : "were", total - n,
                     total - n == 1 ? "was" : "were");
    return CLI_STOPPED;
}

// ---- the data buffer ----

std::string buffer_record(const std::array<uint16_t, CONFIG_BUFFER_WORDS> &words, const std::string &format,
                          bool watching)
{
    std::string time = Local_Time_Iso(Wall_Clock_S());
    std::string out;
    if (format == "csv") {
        out = Buffer_Csv_Line(time, words);
    } else if (format == "json") {
        nlohmann::json record;
        record["time"] = time;
        nlohmann::json list = nlohmann::json::array();
        for (uint16_t w : words)
            list.push_back((int16_t)w);
        record["words"] = list;
        out = record.dump() + "\n";
    } else {
        if (watching)
            out = "# " + time + "\n";
        char line[32];
        for (size_t i = 0; i < words.size(); ++i) {
            std::snprintf(line, sizeof line, "%3zu %6d\n", i, (int)(int16_t)words[i]);
            out += line;
        }
    }
    return out;
}

}  // namespace

void Cli_Catch_Signals()
{
    Process_On_Stop(on_stop);
}

int Cli_Read(const CliGlobal &g, const std::string &output, const std::string &format)
{
    std::string out_path = output.empty() || output == "-" ? "" : file_argument(output);
    if (std::string why = cannot_save(out_path); !why.empty()) {
        std::fprintf(stderr, "orn-config: %s\n", why.c_str());
        return CLI_USAGE;
    }
    Session s(g);
    if (int r = open_session(g, s))
        return r;
    Configuration c;
    if (int r = read_device(s, c))
        return r;
    Link_Close(s.link);
    s.open = false;

    std::vector<std::string> warnings;
    std::string text = format == "text" ? Config_To_Text(c) : Config_To_Json(c, &warnings);
    print_warnings(warnings);
    if (format != "text") {
        if (!Mode_Known(c.mode))
            std::fprintf(stderr,
                         "orn-config: the converter reports mode %d, which this program does not know: no command "
                         "table was read, and write refuses a file with this mode\n",
                         c.mode);
        else
            for (int port = 1; port <= 2; ++port)
                if (!Mode_Port_Master(c.mode, port))
                    std::fprintf(stderr,
                                 "orn-config: Tx%d is slave: its command table is not read (the file holds 40 empty "
                                 "rows for it)\n",
                                 port);
    }
    if (out_path.empty()) {
        if (!put(text)) {
            std::fprintf(stderr, "orn-config: the configuration could not be written to standard output\n");
            return CLI_USAGE;
        }
        return CLI_OK;
    }
    std::string error;
    bool saved = format == "text" ? Config_Save_Text(out_path, text, error) : Config_Save_File(out_path, c, error);
    if (!saved) {
        std::fprintf(stderr, "orn-config: %s\n", error.c_str());
        return CLI_USAGE;
    }
    std::fprintf(stderr, "orn-config: the configuration of %s is in %s\n", s.port.label().c_str(), output.c_str());
    return CLI_OK;
}

int Cli_Write(const CliGlobal &g, const std::string &file, bool yes, bool all)
{
    Configuration wanted;
    if (int r = load_file(file_argument(file), wanted))
        return r;
    if (!Mode_Known(wanted.mode)) {
        std::fprintf(stderr,
                     "orn-config: %s: mode %d is none of 0-3 (0 both ports slave, 1 Tx1 master, 2 Tx2 master, 3 "
                     "both master): nothing was sent\n",
                     file.c_str(), wanted.mode);
        return CLI_USAGE;
    }
    // Rows the field bus's slaves would refuse, said before anything else.
    for (const RowFinding &f : Config_Row_Findings(wanted))
        std::fprintf(stderr, "orn-config: %s\n", Row_Finding_Line(f, wanted, 0).c_str());
    if (refuse_unasked(yes, "write"))
        return CLI_USAGE;

    Session s(g);
    if (int r = open_session(g, s))
        return r;
    Configuration device;
    if (int r = read_device(s, device))
        return r;

    std::vector<std::string> unread;
    std::vector<Change> changes = changes_of(device, wanted, unread);
    if (device.device_id != wanted.device_id)
        std::fprintf(stderr,
                     "orn-config: device_id is %d on the converter and %d in %s: write leaves it alone (set-id "
                     "changes it)\n",
                     device.device_id, wanted.device_id, file.c_str());
    if (changes.empty() && unread.empty()) {
        put("Nothing to change: the converter on " + s.port.label() + " already holds what " + file +
            " would write.\n");
        return CLI_OK;
    }
    std::string list = "Changes to write to the converter on " + s.port.label() + ":\n";
    for (const Change &c : changes)
        list += "  " + c.key + ": " + c.from + " -> " + c.to + "\n";
    for (const std::string &name : unread)
        list += "  " + name + ": not read from the converter (Tx" + name.substr(2, 1) +
                " is slave there); all 40 rows are written\n";
    put(list);

    if (!yes && !ask("Write these changes to the converter on " + s.port.label() + "?")) {
        std::fprintf(stderr, "orn-config: nothing was written\n");
        return CLI_OK;
    }

    // What differs, in Write all's order; --all sends everything.
    DifferencesOnly differences(device, wanted);
    const WriteChoice *only = all ? nullptr : &differences;
    const int total = Config_Write_Count(wanted, 0, only);
    int r;
    std::vector<WrittenStep> written;
    {
        Progress progress("writing", total);
        {
            Stoppable stoppable;
            r = Config_Write(s.link, wanted, &progress, 0, only);
        }
        if (r == ORN_STOPPED)
            return stopped_write(progress, total);
        written = progress.done;
    }
    if (r <= 0)
        return device_failure(s, "writing", r);

    // What the converter holds now must be what was written: what was
    // written is read back (everything, when the mode changed or all was
    // sent).
    Configuration now = device;
    bool mode_written = false;
    for (const WrittenStep &w : written)
        mode_written |= std::string(kSettings[w.setting].name) == "mode";
    int rr = 0;
    if (all || mode_written) {
        rr = read_device(s, now);
    } else {
        for (const WrittenStep &w : written) {
            const Setting &setting = kSettings[w.setting];
            int got = w.row ? Config_Read_Row(s.link, setting, w.row, Port_Of(now, setting.port).commands[(size_t)w.row - 1])
                            : Config_Read_Register(s.link, setting, Setting_Value(now, setting));
            if (got <= 0) {
                rr = device_failure(s, "reading back", got);
                break;
            }
        }
    }
    if (rr) {
        std::fprintf(stderr, "orn-config: the write went through, but reading it back failed\n");
        return rr;
    }
    std::vector<std::string> unread_after;
    std::vector<Change> left = changes_of(now, wanted, unread_after);
    if (!left.empty() || !unread_after.empty()) {
        for (const Change &c : left)
            std::fprintf(stderr, "orn-config: verify: %s: written %s, the converter holds %s\n", c.key.c_str(),
                         c.to.c_str(), c.from.c_str());
        for (const std::string &name : unread_after)
            std::fprintf(stderr, "orn-config: verify: %s: written, but its port is not master on the converter\n",
                         name.c_str());
        return CLI_DEVICE;
    }
    put("Written and verified: " + std::to_string(changes.size() + unread.size() * CONFIG_ROWS) +
        (changes.size() + unread.size() * CONFIG_ROWS == 1 ? " change" : " changes") + " on " + s.port.label() +
        (all ? " (" + std::to_string(total) + " writes)" : std::string()) + ".\n");
    return CLI_OK;
}

int Cli_Check(const std::string &file)
{
    Configuration c;
    if (int r = load_file(file_argument(file), c))
        return r;
    std::vector<RowFinding> findings = Config_Row_Findings(c);
    std::string out;
    int broken = 0;
    for (const RowFinding &f : findings) {
        out += Row_Finding_Line(f, c, 0) + "\n";
        broken += f.broken;
    }
    if (!put(out))
        return CLI_USAGE;
    int notes = (int)findings.size() - broken;
    std::fprintf(stderr, "orn-config: %s: %s, %d note%s (the tables of the ports that are master)\n", file.c_str(),
                 broken ? (std::to_string(broken) + (broken == 1 ? " rule broken" : " rules broken")).c_str()
                        : "every command row keeps the Modbus rules",
                 notes, notes == 1 ? "" : "s");
    return broken ? CLI_DEVICE : CLI_OK;
}

int Cli_Diff(const CliGlobal &g, const std::string &file, const std::string &format)
{
    Configuration wanted;
    if (int r = load_file(file_argument(file), wanted))
        return r;
    Session s(g);
    if (int r = open_session(g, s))
        return r;
    Configuration device;
    if (int r = read_device(s, device))
        return r;

    std::string out;
    nlohmann::json list = nlohmann::json::array(), unread = nlohmann::json::array();
    int count = 0;
    for (const Difference &d : Config_Compare(device, wanted, true)) {
        if (d.row < 0) {
            std::fprintf(stderr,
                         "orn-config: %s not compared: Tx%c is master in the file but slave on the converter, which "
                         "then does not give its table\n",
                         d.key.c_str(), d.key[2]);
            unread.push_back(d.key);
            continue;
        }
        out += d.key + ": device " + d.from + ", file " + d.to + "\n";
        list.push_back({{"key", d.key}, {"device", nlohmann::json::parse(d.from)}, {"file", nlohmann::json::parse(d.to)}});
        ++count;
    }
    if (format == "json")
        out = nlohmann::json{{"port", s.port.label()}, {"differences", list}, {"not_compared", unread}}.dump(2) + "\n";
    if (!put(out))
        return CLI_USAGE;
    return count ? CLI_DEVICE : CLI_OK;
}

namespace {

// ---- one setting ----

// What get and set name: a register setting, or command row 1-40 of a
// table ("tx2.commands.5" or "tx2.commands[5]").
struct Key {
    const Setting *setting = nullptr;
    int row = 0;   // 0 for a register
    std::string name() const
    {
        return row ? std::string(setting->name) + "[" + std::to_string(row) + "]" : setting->name;
    }
};

// A whole number, decimal or hex (0x1F00, 1F00h), not negative; false
// when it is none.
bool whole_number(const std::string &text, long &value)
{
    long long v = 0;
    if (!Number_Text_Whole(text, v) || v < 0 || text.find('-') != std::string::npos)
        return false;
    value = (long)v;
    return true;
}

bool parse_key(const std::string &text, Key &key)
{
    std::string name = text;
    std::string index;
    if (size_t dot = name.find(".commands"); dot != std::string::npos) {
        std::string rest = name.substr(dot + 9);
        name = name.substr(0, dot + 9);
        if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']')
            index = rest.substr(1, rest.size() - 2);
        else if (rest.size() > 1 && rest.front() == '.')
            index = rest.substr(1);
        else
            return false;
    }
    key.setting = Setting_Named(name.c_str());
    if (!key.setting || (key.setting->kind == SETTING_TABLE) != !index.empty())
        return false;
    long row = 0;
    if (!index.empty() && (!whole_number(index, row) || row < 1 || row > CONFIG_ROWS))
        return false;
    key.row = (int)row;
    return true;
}

const char *const kBaudNames[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
const char *const kFormatNames[] = {"8N1", "8E1", "8O1", "8N2"};

// A register's value: its number, or for a baud rate or a character format
// the name the panel shows for its code ("19200", "8E1").
bool parse_register_value(const Setting &s, const std::string &text, int &value, std::string &why)
{
    std::string name = s.name;
    bool baud = name.size() > 5 && name.compare(name.size() - 5, 5, ".baud") == 0;
    bool format = name.size() > 7 && name.compare(name.size() - 7, 7, ".format") == 0;
    std::string upper;
    for (char c : text)
        upper += (char)std::toupper((unsigned char)c);
    if (baud)
        for (int code = 0; code < 8; ++code)
            if (upper == kBaudNames[code]) {
                value = code;
                return true;
            }
    if (format)
        for (int code = 0; code < 4; ++code)
            if (upper == kFormatNames[code]) {
                value = code;
                return true;
            }
    // A code the panel has no name for is no doubt a slip: the file still
    // takes one, set does not.
    long v = 0;
    int hi = name == "mode" ? 3 : baud ? 7 : format ? 3 : s.hi;
    if (!whole_number(text, v) || v < s.lo || v > hi) {
        why = "\"" + text + "\" is not " +
              (baud     ? "a baud rate (1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200) nor its code 0-7"
               : format ? "a format (8N1, 8E1, 8O1, 8N2) nor its code 0-3"
                        : "a number from " + std::to_string(s.lo) + " to " + std::to_string(hi));
        return false;
    }
    value = (int)v;
    return true;
}

// A command row: "slave,function,address,count", with spaces or brackets
// as the file writes it ("[1, 3, 0, 10]"); the file's rules.
bool parse_row_value(const std::string &text, CommandRow &row, std::string &why)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!parts.back().empty())
                parts.emplace_back();
        } else if (c != '[' && c != ']') {
            parts.back() += c;
        }
    }
    if (parts.back().empty())
        parts.pop_back();
    if (parts.size() != 4) {
        why = "\"" + text + "\" is not a row \"slave,function,address,count\"";
        return false;
    }
    const char *names[] = {"slave", "function", "address", "count"};
    long v[4];
    for (int i = 0; i < 4; ++i) {
        long hi = i == 0 ? 255 : 65535;
        if (!whole_number(parts[(size_t)i], v[i]) || v[i] > hi) {
            why = std::string(names[i]) + ": \"" + parts[(size_t)i] + "\" is not a number from 0 to " + std::to_string(hi);
            return false;
        }
    }
    if (Config_Function_Code((int)v[1]) != v[1]) {
        why = "function: " + std::to_string(v[1]) + " is not 0, 3, 4, 5, 6 or 16";
        return false;
    }
    row = {(uint8_t)v[0], (uint8_t)v[1], (uint8_t)(v[2] >> 8), (uint8_t)v[2], (uint8_t)(v[3] >> 8), (uint8_t)v[3]};
    return true;
}

// Checks that the converter answers as one (its identification word), and
// for a row that its port is master (a slave port's table is not read
// nor used): 0, or the exit code after saying why not.
int check_converter(Session &s, const Key &key)
{
    if (int r = check_identification(s))
        return r;
    if (!key.row)
        return 0;
    int mode = 0;
    int r;
    if ((r = Config_Read_Register(s.link, *Setting_Named("mode"), mode)) <= 0)
        return device_failure(s, "reading", r);
    if (!Mode_Port_Master(mode, key.setting->port)) {
        std::fprintf(stderr,
                     "orn-config: Tx%d is slave on the converter on %s (mode %d): its command table is neither read "
                     "nor used; make Tx%d master first (orn-config set mode %d)\n",
                     key.setting->port, s.port.label().c_str(), mode, key.setting->port,
                     Mode_Known(mode) ? mode | key.setting->port : key.setting->port);
        return CLI_DEVICE;
    }
    return 0;
}

// The key's value on the converter, as text ("3", "[1, 3, 0, 10]"): 0, or
// the exit code after saying why not.
int read_key(Session &s, const Key &key, std::string &text)
{
    int r;
    if (key.row) {
        CommandRow row{};
        if ((r = Config_Read_Row(s.link, *key.setting, key.row, row)) <= 0)
            return device_failure(s, "reading", r);
        text = Command_Row_Text(row);
    } else {
        int value = 0;
        if ((r = Config_Read_Register(s.link, *key.setting, value)) <= 0)
            return device_failure(s, "reading", r);
        text = std::to_string(value);
    }
    return 0;
}

}  // namespace

namespace {

// The key a command names: 0, or CLI_USAGE after saying which keys there are.
int key_of(const char *command, const std::string &name, Key &key)
{
    if (parse_key(name, key))
        return 0;
    std::fprintf(stderr, "orn-config: %s %s: no such setting; the keys are those of a configuration file (mode, "
                         "device_id, tx1.baud, tx2.timeout, ...) and tx1.commands.N for row N (1-40)\n",
                 command, name.c_str());
    return CLI_USAGE;
}

// Opens the converter's port, checks that a converter answers there, and
// reads the key's value: 0, or the exit code after saying why not.
int open_and_read(const CliGlobal &g, Session &s, const Key &key, std::string &text)
{
    if (int r = open_session(g, s))
        return r;
    if (int r = check_converter(s, key))
        return r;
    return read_key(s, key, text);
}

}  // namespace

int Cli_Get(const CliGlobal &g, const std::string &name)
{
    Key key;
    if (int r = key_of("get", name, key))
        return r;
    Session s(g);
    std::string text;
    if (int r = open_and_read(g, s, key, text))
        return r;
    return put(text + "\n") ? CLI_OK : CLI_USAGE;
}

int Cli_Set(const CliGlobal &g, const std::string &name, const std::string &value_text, bool yes)
{
    Key key;
    if (int r = key_of("set", name, key))
        return r;
    if (std::string(key.setting->name) == "device_id") {
        std::fprintf(stderr, "orn-config: the slave address is changed with set-id, which says what it means for "
                             "the field bus: orn-config set-id %s\n",
                     value_text.c_str());
        return CLI_USAGE;
    }
    int value = 0;
    CommandRow row{};
    std::string why;
    if (key.row ? !parse_row_value(value_text, row, why) : !parse_register_value(*key.setting, value_text, value, why)) {
        std::fprintf(stderr, "orn-config: set %s: %s: nothing was sent\n", key.name().c_str(), why.c_str());
        return CLI_USAGE;
    }
    const std::string wanted = key.row ? Command_Row_Text(row) : std::to_string(value);
    if (refuse_unasked(yes, "set"))
        return CLI_USAGE;
    Session s(g);
    std::string before;
    if (int r = open_and_read(g, s, key, before))
        return r;
    if (before == wanted) {
        put(key.name() + " is " + wanted + " on the converter on " + s.port.label() + " already: nothing to change.\n");
        return CLI_OK;
    }
    if (!yes && !ask("Write " + key.name() + ": " + before + " -> " + wanted + " to the converter on " +
                     s.port.label() + "?")) {
        std::fprintf(stderr, "orn-config: nothing was written\n");
        return CLI_OK;
    }
    int r;
    {
        Stoppable stoppable;   // the one write goes through once begun
        r = key.row ? Config_Write_Row(s.link, *key.setting, key.row, row)
                    : Config_Write_Register(s.link, *key.setting, value);
    }
    if (r <= 0)
        return device_failure(s, "writing", r);
    if (sStop) {
        std::fprintf(stderr, "orn-config: stopped after the write: %s was written (%s, it was %s); it was not read "
                             "back\n",
                     key.name().c_str(), wanted.c_str(), before.c_str());
        return CLI_STOPPED;
    }
    std::string now;
    if (int rr = read_key(s, key, now)) {
        std::fprintf(stderr, "orn-config: the write went through, but reading it back failed\n");
        return rr;
    }
    if (now != wanted) {
        std::fprintf(stderr, "orn-config: verify: %s: written %s, the converter holds %s\n", key.name().c_str(),
                     wanted.c_str(), now.c_str());
        return CLI_DEVICE;
    }
    put(key.name() + ": " + before + " -> " + wanted + ", written and verified on " + s.port.label() + ".\n");
    return CLI_OK;
}

int Cli_Buffer(const CliGlobal &g, double watch_s, long count, const std::string &format)
{
    Session s(g);
    if (int r = open_session(g, s))
        return r;
    bool watching = watch_s > 0 || count > 1;
    if (count == 0 && watch_s <= 0)
        count = 1;
    if (format == "csv" && !put(Buffer_Csv_Header()))
        return CLI_OK;
    Stoppable stoppable;
    int result = CLI_OK;
    double next = Monotonic_S();
    for (long done = 0; !sStop && (count == 0 || done < count); ++done) {
        if (done > 0) {
            next += watch_s;
            if (next < Monotonic_S())
                next = Monotonic_S();   // a read that took longer than the period: no catching up
            sleep_until(next);
            if (sStop)
                break;
        }
        std::array<uint16_t, CONFIG_BUFFER_WORDS> words{};
        int r = Config_Read_Buffer(s.link, words);
        if (r <= 0) {
            result = device_failure(s, "reading", r);
            break;
        }
        if (!put(buffer_record(words, format, watching)))
            break;   // nobody reads any more (a closed pipe): the end of the watch
    }
    return result;
}

int Cli_Set_Id(const CliGlobal &g, int id, bool yes)
{
    if (refuse_unasked(yes, "set-id"))
        return CLI_USAGE;
    Session s(g);
    if (int r = open_session(g, s))
        return r;
    if (int r = check_identification(s))
        return r;
    int current = 0, r;
    if ((r = ORN_RW(s.link, 3, REG_DEVICE_ID, 1, ORN_RW_DELAY_S, &current)) <= 0)
        return device_failure(s, "reading", r);
    if (current == id) {
        put("The converter's slave address is " + std::to_string(id) + " already: nothing to change.\n");
        return CLI_OK;
    }
    if (!yes && !ask("Change the converter's slave address from " + std::to_string(current) + " to " +
                     std::to_string(id) + "? Its field ports then answer to " + std::to_string(id) +
                     ", no longer to " + std::to_string(current) + ".")) {
        std::fprintf(stderr, "orn-config: nothing was written; the slave address stays %d\n", current);
        return CLI_OK;
    }
    {
        Stoppable stoppable;   // the one write goes through once begun
        r = Config_Write_Device_Id(s.link, id);
    }
    if (r <= 0)
        return device_failure(s, "writing", r);
    if (sStop) {
        std::fprintf(stderr,
                     "orn-config: stopped after the write: the slave address %d was written (it was %d); it was not "
                     "read back\n",
                     id, current);
        return CLI_STOPPED;
    }
    int now = -1;
    if ((r = ORN_RW(s.link, 3, REG_DEVICE_ID, 1, ORN_RW_DELAY_S, &now)) <= 0)
        return device_failure(s, "reading back", r);
    if (now != id) {
        std::fprintf(stderr, "orn-config: verify: device_id: written %d, the converter holds %d\n", id, now);
        return CLI_DEVICE;
    }
    put("The converter's slave address is now " + std::to_string(id) + " (it was " + std::to_string(current) +
        ").\n");
    return CLI_OK;
}
