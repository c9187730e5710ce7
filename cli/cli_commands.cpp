#include "cli/cli_commands.h"

#include "cli/cli_port.h"
#include "cli/cli_words.h"
#include "config/words.h"
#include "config/config_file.h"
#include "config/configuration.h"
#include "config/register_map.h"
#include "modbus/modbus_api.h"
#include "platform/clock.h"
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

// Config_Read with its failures in words: 0, or the exit code.
int read_device(Session &s, Configuration &c)
{
    int ident = -1;
    int r = Config_Read(s.link, c, nullptr, &ident);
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

bool port_master(int mode, int port) { return port == 1 ? Mode_Tx1_Master(mode) : Mode_Tx2_Master(mode); }

// Loads a configuration file: 0, or CLI_USAGE after saying why not.
int load_file(const std::string &path, Configuration &c)
{
    std::string error;
    std::vector<std::string> warnings;
    if (!Config_Load_File(path, c, error, warnings)) {
        std::fprintf(stderr, "orn-config: %s\n", error.c_str());
        return CLI_USAGE;
    }
    print_warnings(warnings);
    return 0;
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

std::string absolute(const std::string &path)
{
    return Absolute_Path(path);
}

// Writes text to a file whole (through a temporary beside it).
bool save_text(const std::string &path, const std::string &text, std::string &error)
{
    std::string why;
    if (!Text_File_Save(path, text, &why)) {
        error = path + ": cannot be written (" + why + "); a file of that name is as it was";
        return false;
    }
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

// Keeps what a write has done, and stops it when asked to.
struct WriteSteps : ConfigObserver {
    std::vector<WrittenStep> done;
    void written(const Setting &s, int row) override { done.push_back({Setting_Index(s), row}); }
    bool stop() override { return sStop != 0; }
};

// What a stopped write did, and exit code 130.
int stopped_write(const WriteSteps &steps, int total)
{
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
        out = time;
        for (uint16_t w : words)
            out += "," + std::to_string((int16_t)w);
        out += "\n";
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
    std::string out_path = output.empty() ? "" : absolute(output);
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
                if (!port_master(c.mode, port))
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
    bool saved = format == "text" ? save_text(out_path, text, error) : Config_Save_File(out_path, c, error);
    if (!saved) {
        std::fprintf(stderr, "orn-config: %s\n", error.c_str());
        return CLI_USAGE;
    }
    std::fprintf(stderr, "orn-config: the configuration of %s is in %s\n", s.port.label().c_str(), output.c_str());
    return CLI_OK;
}

int Cli_Write(const CliGlobal &g, const std::string &file, bool yes)
{
    Configuration wanted;
    if (int r = load_file(absolute(file), wanted))
        return r;
    if (!Mode_Known(wanted.mode)) {
        std::fprintf(stderr,
                     "orn-config: %s: mode %d is none of 0-3 (0 both ports slave, 1 Tx1 master, 2 Tx2 master, 3 "
                     "both master): nothing was sent\n",
                     file.c_str(), wanted.mode);
        return CLI_USAGE;
    }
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

    int r;
    WriteSteps steps;
    {
        Stoppable stoppable;
        r = Config_Write(s.link, wanted, &steps);
    }
    if (r == ORN_STOPPED)
        return stopped_write(steps, Config_Write_Count(wanted));
    if (r <= 0)
        return device_failure(s, "writing", r);

    // What the converter holds now must be what was written.
    Configuration now;
    if (int rr = read_device(s, now)) {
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
        ".\n");
    return CLI_OK;
}

int Cli_Diff(const CliGlobal &g, const std::string &file)
{
    Configuration wanted;
    if (int r = load_file(absolute(file), wanted))
        return r;
    Session s(g);
    if (int r = open_session(g, s))
        return r;
    Configuration device;
    if (int r = read_device(s, device))
        return r;

    std::string out;
    int count = 0;
    for (const Difference &d : Config_Compare(device, wanted, true)) {
        if (d.from.empty() && d.to.empty()) {
            std::fprintf(stderr,
                         "orn-config: %s not compared: Tx%c is master in the file but slave on the converter, which "
                         "then does not give its table\n",
                         d.key.c_str(), d.key[2]);
            continue;
        }
        out += d.key + ": device " + d.from + ", file " + d.to + "\n";
        ++count;
    }
    if (!put(out))
        return CLI_USAGE;
    return count ? CLI_DEVICE : CLI_OK;
}

int Cli_Buffer(const CliGlobal &g, double watch_s, long count, const std::string &format)
{
    Session s(g);
    if (int r = open_session(g, s))
        return r;
    bool watching = watch_s > 0 || count > 1;
    if (count == 0 && watch_s <= 0)
        count = 1;
    if (format == "csv") {
        std::string header = "time";
        for (int i = 0; i < CONFIG_BUFFER_WORDS; ++i)
            header += ",w" + std::to_string(i);
        if (!put(header + "\n"))
            return CLI_OK;
    }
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
    int ident = 0, current = 0;
    int r = ORN_RW(s.link, 3, REG_IDENT, 1, ORN_RW_DELAY_S, &ident);
    if (r <= 0)
        return device_failure(s, "reading", r);
    if (((ident >> 8) & 0xFF) != IDENT_MARKER_BYTE) {
        std::fprintf(stderr, "orn-config: %s\n", Not_A_Converter_Words(ident, s.port.number, 0).c_str());
        return CLI_DEVICE;
    }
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
