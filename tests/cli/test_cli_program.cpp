// The command line as a user runs it: the built orn-config as a process,
// with no display, against simulated converters registered as ports in a
// private run folder.  What reached the device is read from the
// simulator's traffic log and state file.
#include "config/config_file.h"
#include "platform/orn_status.h"
#include "tests/cli/cli_support.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef ORN_COM_OPEN_PATH
#error "ORN_COM_OPEN_PATH must name the com_open helper"
#endif

namespace {

using nlohmann::json;

std::string label(const Simulator &sim) { return "COM" + std::to_string(sim.com()) + " (" + sim.pty() + ")"; }

// Parses the whole file, lets the caller change the tree in place, and writes it back with
// two-space indentation. A file that is not valid JSON makes nlohmann's parse throw, so the test
// fails there rather than writing anything.
void edit_json(const std::string &file, const std::function<void(json &)> &edit)
{
    json j = json::parse(Read_Text_File(file));
    edit(j);
    Write_Text_File(file, j.dump(2));
}

// Frames come as hex text with one space between bytes, such as "01 06 00 02 00 0C". Characters 3
// and 4 are then the function byte, and 06 marks a single-register write. The size test makes sure
// those two characters exist. Only function 06 is looked for.
bool has_write(const std::vector<std::string> &frames)
{
    for (const std::string &f : frames)
        if (f.size() > 5 && f.substr(3, 2) == "06")
            return true;
    return false;
}

// Splits text on '\n'. A final newline adds no empty last line, and empty text gives an empty
// vector, so line counts match what a user would count.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Joins frame lists in the order given. The expected logs below are built as a read, then writes,
// then read-backs in sequence.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Another program that holds a port open (com_open), until the end of scope.
class Holder {
public:
    // Forks and runs the com_open helper with the port number and "60". The parent blocks until
    // the helper's first line, or until end of file if the exec failed. holds() is then true only
    // if that line was exactly "0".
    explicit Holder(int com)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // The helper's standard output goes into the pipe, so its first line reaches the
            // parent.
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::string port = std::to_string(com);
            execl(ORN_COM_OPEN_PATH, ORN_COM_OPEN_PATH, port.c_str(), "60", (char *)nullptr);
            // execl returns only on failure. _exit keeps the forked child from running the test
            // process's exit handlers and destructors.
            _exit(127);
        }
        // The parent drops its copy of the write end. Otherwise the read below would never see end
        // of file if the child died before printing a newline.
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            said_ += c;
        close(out[0]);
    }
    ~Holder()
    {
        // Killing and then reaping the helper ensures the port is released and no zombie is left
        // before the next step of the test runs.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool holds() const { return said_ == "0"; }
    int pid() const { return (int)pid_; }

private:
    int pid_ = -1;
    std::string said_;
};

// A terminal for the command's standard input: what the test types on it.
class Terminal {
public:
    // openpty gives a master and slave pair. The slave is handed to the command as standard input,
    // so the command sees a real terminal and asks its question. Bytes written to the master
    // arrive as typed input on the slave.
    Terminal()
    {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
    }
    ~Terminal()
    {
        close(master_);
        close(slave_);
    }
    int input() const { return slave_; }
    // The (void)! cast only silences the unused-result warning on write.
    void type(const std::string &text) { (void)!write(master_, text.data(), text.size()); }

private:
    int master_ = -1, slave_ = -1;
};

// "2025-03-01T12:34:56.789+01:00": an ISO-8601 local time to the millisecond.
bool iso_time(const std::string &t)
{
    // In the pattern, 'd' stands for any digit and '+' for either sign of the offset; every other
    // character must match literally. A wrong length, 29 characters being needed, fails before any
    // character is compared.
    const std::string form = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    if (t.size() != form.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        bool ok = form[i] == 'd' ? std::isdigit((unsigned char)t[i]) != 0
                  : form[i] == '+' ? t[i] == '+' || t[i] == '-'
                                   : t[i] == form[i];
        if (!ok)
            return false;
    }
    return true;
}

// A trace line's time ("0.105346", seconds to the microsecond) and the rest.
bool trace_line(const std::string &line, std::string &rest)
{
    // A valid line has only digits before the first space, one dot among them, and exactly six
    // digits between the dot and the space, so space - dot is 7. For "0.105346 > 01 03 ..." the
    // space is at 8 and the dot at 1, and rest becomes "> 01 03 ...". A dot found only after the
    // space is rejected.
    size_t space = line.find(' ');
    size_t dot = line.find('.');
    if (space == std::string::npos || dot == std::string::npos || dot > space || space - dot != 7)
        return false;
    for (size_t i = 0; i < space; ++i)
        if (i != dot && !std::isdigit((unsigned char)line[i]))
            return false;
    rest = line.substr(space + 1);
    return true;
}

// A table line with its columns (two or more blanks apart) joined by " | ".
std::string cells(const std::string &line)
{
    // Only runs of two or more blanks separate columns, so a name like "Acme USB Modbus RTU
    // Converter" stays one cell. For example, "PORT  NODE   OPENS" gives "PORT | NODE | OPENS".
    // Trailing blanks end the loop without adding an empty cell.
    std::string out;
    for (size_t i = 0; i < line.size();) {
        size_t gap = line.find("  ", i);
        out += line.substr(i, gap == std::string::npos ? std::string::npos : gap - i);
        if (gap == std::string::npos)
            break;
        i = line.find_first_not_of(' ', gap);
        if (i == std::string::npos)
            break;
        out += " | ";
    }
    return out;
}

class CliCommands : public CliTest {};

TEST_F(CliCommands, ReadThenWriteOfTheSameFileSendsNoWriteAtAll)
{
    Simulator sim(225, {"--log", path("log.txt")});
    // With -o the configuration goes to the file and nothing goes to standard output.
    CliRun read = Run_Cli({"read", "-o", "c.json"});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out, "");
    Configuration c;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Config_Load_File(path("c.json"), c, error, warnings)) << error;
    EXPECT_EQ(c, Initial_Configuration());

    CliRun write = Run_Cli({"write", "c.json", "--yes"});
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(write.out, "Nothing to change: the converter on " + label(sim) + " already holds what c.json would write.\n");
    std::vector<std::string> frames = Log_Frames(path("log.txt"));
    // Two full reads appear in the log: the read command's own, and the one the write makes to
    // compare the device with the file before deciding nothing differs.
    EXPECT_EQ(frames, concat({Read_All_Frames(3), Read_All_Frames(3)})) << "reads, and nothing else";
    EXPECT_FALSE(has_write(frames));
    // Diagnostic files must land under cli/ and not beside the user's file. Both checks together
    // pin where they are kept.
    EXPECT_FALSE(File_Exists(path("R_OC_Error.txt"))) << "no diagnostic files in the user's folder";
    EXPECT_TRUE(File_Exists(path("cli/R_OC_Error.txt"))) << "they are kept in the run folder";
}

TEST_F(CliCommands, WriteOfAnEditedFileChangesExactlyTheEditedSettings)
{
    Simulator sim(225, {"--log", path("log.txt"), "--state", path("state.txt")});
    ASSERT_EQ(Run_Cli({"read", "-o", "c.json"}).code, 0);
    edit_json(path("c.json"), [](json &j) {
        j["tx1"]["timeout"] = 2500;
        j["tx2"]["format"] = 2;
        // JSON rows are [slave, function, address, count]. The device row holds each 16-bit value
        // as two bytes, so 256 becomes 01 00 and 2 becomes 00 02, which gives the {9, 4, 1, 0, 0,
        // 2} expected below.
        j["tx1"]["commands"][4] = {9, 4, 256, 2};
        j["tx2"]["commands"][39] = {3, 16, 1, 1};
    });
    CliRun write = Run_Cli({"write", "--yes", "c.json"});
    ASSERT_EQ(write.code, 0) << write.err;
    // Rows are numbered from 1 in messages, so JSON index 4 is commands[5]. The changes are listed
    // in the order the write sends them, not in the order they were edited.
    EXPECT_EQ(write.out, "Changes to write to the converter on " + label(sim) +
                             ":\n"
                             "  tx1.commands[5]: [0, 0, 0, 0] -> [9, 4, 256, 2]\n"
                             "  tx2.format: 0 -> 2\n"
                             "  tx2.commands[40]: [0, 0, 0, 0] -> [3, 16, 1, 1]\n"
                             "  tx1.timeout: 1000 -> 2500\n"
                             "Written and verified: 4 changes on " +
                             label(sim) + ".\n");
    // Stopping the simulator first lets it write its state file before that file is loaded.
    sim.stop();

    Configuration expected = Initial_Configuration();
    expected.tx1.timeout = 2500;
    expected.tx2.format = 2;
    expected.tx1.commands[4] = {9, 4, 1, 0, 0, 2};
    expected.tx2.commands[39] = {3, 16, 0, 1, 0, 1};
    EXPECT_EQ(From_Sim_State(Load_Sim_State(path("state.txt"))), expected);
    // The first read, the write's own read, then of what Write all sends
    // only the four writes that differ, in its order, and reads of just
    // those four that verify them.
    std::vector<std::string> all = Write_All_Frames(expected), before = Write_All_Frames(Initial_Configuration());
    // Write_All_Frames gives one frame per setting in a fixed order. Comparing the new and old
    // lists position by position keeps that order and picks the frames of just the changed
    // settings.
    std::vector<std::string> changed;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] != before[i])
            changed.push_back(all[i]);
    ASSERT_EQ(changed.size(), 4u);
    // Builds the exact bytes with their CRC, so the verifying reads are compared byte for byte
    // with the log.
    auto frame = [](const char *hex) { return To_Hex(With_Crc(Hex(hex))); };
    const std::vector<std::string> read_back = {frame("01 03 00 05 00 05"), frame("01 03 00 07 00 01"),
                                                frame("01 03 00 08 00 28"), frame("01 03 00 0A 00 01")};
    EXPECT_EQ(Log_Frames(path("log.txt")), concat({Read_All_Frames(3), Read_All_Frames(3), changed, read_back}));

    // --all sends everything, and reads it all back.
    Simulator again(226, {"--log", path("log226.txt")});
    // --port may stand before the command. On a fresh simulator, --all sends every frame even
    // though only four settings differ, and then reads everything back.
    ASSERT_EQ(Run_Cli({"--port", "COM226", "write", "--yes", "--all", "c.json"}).code, 0);
    EXPECT_EQ(Log_Frames(path("log226.txt")),
              concat({Read_All_Frames(3), Write_All_Frames(expected), Read_All_Frames(3)}));
}

TEST_F(CliCommands, WriteOfAFileThatMakesASlavePortMasterWritesItsWholeTable)
{
    // The simulator starts in mode 1, where Tx2 is slave, so the first read leaves Tx2's table
    // unread. A write that makes Tx2 master cannot compare rows, so it sends all 40 of them.
    Simulator sim(225, {"--mode", "1", "--state", path("state.txt")});
    ASSERT_EQ(Run_Cli({"read", "-o", "c.json"}).code, 0);
    edit_json(path("c.json"), [](json &j) {
        j["mode"] = 3;
        j["tx2"]["commands"][0] = {7, 3, 0, 1};
    });
    CliRun write = Run_Cli({"write", "c.json", "--yes"});
    ASSERT_EQ(write.code, 0) << write.err;
    EXPECT_NE(write.out.find("  mode: 1 -> 3\n"), std::string::npos) << write.out;
    EXPECT_NE(write.out.find("  tx2.commands: not read from the converter (Tx2 is slave there); all 40 rows are "
                             "written\n"),
              std::string::npos)
        << write.out;
    sim.stop();
    DevsimState s = Load_Sim_State(path("state.txt"));
    EXPECT_EQ(s.regs[SIM_REG_MODE], 3);
    EXPECT_EQ(To_Hex(s.tx2[0], 6), "07 03 00 00 00 01");
    // Row 1 was not edited. It is written as the file has it, empty, over whatever the device
    // held.
    EXPECT_EQ(To_Hex(s.tx2[1], 6), "00 00 00 00 00 00") << "the file's (empty) rows replace the device's";
}

TEST_F(CliCommands, ReadPrintsJsonOrTextAndWarnsOfFunctionBytesTheTableDoesNotKnow)
{
    // Row 2 of Tx1 is preset with function byte 7, which the read must report and replace.
    Write_Text_File(path("state.txt"), "mode = 1\ntx1_row_2 = 01 07 00 00 00 01\n");
    Simulator sim(225, {"--state", path("state.txt")});
    CliRun json_run = Run_Cli({"read"});
    ASSERT_EQ(json_run.code, 0) << json_run.err;
    json j = json::parse(json_run.out);
    // JSON index 1 is row 2. Its function 7 is shown as 0 while slave, address and count stay 1, 0
    // and 1.
    EXPECT_EQ(j["tx1"]["commands"][1], json::parse("[1, 0, 0, 1]"));
    EXPECT_NE(json_run.err.find("orn-config: warning: tx1.commands[2]: function byte 7 is no command the converter "
                                "knows; kept as 0"),
              std::string::npos)
        << json_run.err;
    EXPECT_NE(json_run.err.find("Tx2 is slave: its command table is not read"), std::string::npos);

    CliRun text = Run_Cli({"read", "--format", "text", "-o", "c.txt"});
    ASSERT_EQ(text.code, 0) << text.err;
    std::string written = Read_Text_File(path("c.txt"));
    // rfind at position 0 is a prefix check: the text form must open with these three lines.
    EXPECT_EQ(written.rfind("ident = 0x12\nmode = 1 (Tx1 master, Tx2 slave)\ndevice_id = 1\n", 0), 0u) << written;
    EXPECT_NE(written.find("tx1.commands[2] = [1, 7, 0, 1]\n"), std::string::npos) << "shown as it is";
    // In mode 1, Tx2's rows are not read, so the text form lists none of them.
    EXPECT_EQ(written.find("tx2.commands["), std::string::npos);
    CliRun nowhere = Run_Cli({"read", "-o", "no/such/folder/c.json"});
    // An output file that cannot be created is a usage-class failure, exit code 2, not a device
    // failure.
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_NE(nowhere.err.find("cannot be written"), std::string::npos) << nowhere.err;
}

TEST_F(CliCommands, DiffTellsEachDifferenceOfWhatBothSidesKnow)
{
    Simulator sim(225, {"--mode", "1"});
    CliRun read = Run_Cli({"read", "-o", "c.json"});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_NE(read.err.find("Tx2 is slave: its command table is not read"), std::string::npos) << read.err;

    // Exit code 0 with empty output means the file and the device agree on everything compared.
    CliRun same = Run_Cli({"diff", "c.json"});
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.out, "");

    edit_json(path("c.json"), [](json &j) {
        j["device_id"] = 17;
        j["mode"] = 3;
        j["tx1"]["baud"] = 5;
        j["tx1"]["commands"][1] = {2, 4, 16, 5};
        j["tx2"]["commands"][0] = {1, 3, 0, 1};   // Tx2 is slave on the device: not known there
        j["ident"] = 0x13;                         // the device's own, not a setting
    });
    CliRun diff = Run_Cli({"diff", "c.json"});
    EXPECT_EQ(diff.code, 1) << diff.err;
    // Only settings both sides know are listed, one line each, with device values first. The ident
    // change and the unread Tx2 rows do not appear here; the Tx2 rows are reported on standard
    // error instead.
    EXPECT_EQ(diff.out,
              "device_id: device 1, file 17\n"
              "mode: device 1, file 3\n"
              "tx1.baud: device 3, file 5\n"
              "tx1.commands[2]: device [2, 4, 16, 4], file [2, 4, 16, 5]\n");
    EXPECT_NE(diff.err.find("tx2.commands not compared: Tx2 is master in the file but slave on the converter"),
              std::string::npos)
        << diff.err;

    // A file that is missing or not valid JSON gives exit code 2, the same as a usage error.
    EXPECT_EQ(Run_Cli({"diff", "missing.json"}).code, 2);
    Write_Text_File(path("bad.json"), "{");
    CliRun bad = Run_Cli({"diff", "bad.json"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("not valid JSON"), std::string::npos) << bad.err;
}

TEST_F(CliCommands, WriteRefusesWhatItMustNotSendAndSendsNothing)
{
    Simulator sim(225, {"--log", path("log.txt")});
    Write_Text_File(path("good.json"), Config_To_Json(Initial_Configuration()));
    // Each spoiled file starts from a valid configuration with one edit, so the only reason to
    // refuse it is the one named in its case.
    auto spoiled = [&](const char *name, const std::function<void(json &)> &edit) {
        Write_Text_File(path(name), Config_To_Json(Initial_Configuration()));
        edit_json(path(name), edit);
        return std::string(name);
    };
    {
        std::ofstream big(path("big.json"));
        // 10 << 20 is 10 MiB of blanks. It tests the size limit, which must be checked before any
        // parsing.
        big << std::string(10 << 20, ' ');
    }
    Write_Text_File(path("broken.json"), "{\"format\": \"orn-config/1\",");
    const struct {
        std::vector<std::string> args;
        const char *said;
    } cases[] = {
        {{"write", "good.json"}, "write asks first, and there is no terminal to ask on: nothing was sent"},
        {{"write", spoiled("mode5.json", [](json &j) { j["mode"] = 5; }), "--yes"}, "mode 5 is none of 0-3"},
        {{"write", spoiled("rows39.json", [](json &j) { j["tx1"]["commands"].erase(0); }), "--yes"},
         "tx1.commands: 39 rows, not 40"},
        {{"write", spoiled("f7.json", [](json &j) { j["tx2"]["commands"][3][1] = 7; }), "--yes"},
         "tx2.commands[4] function: 7 is not 0, 3, 4, 5, 6 or 16"},
        {{"write", spoiled("id.json", [](json &j) { j["device_id"] = 65536; }), "--yes"},
         "device_id: 65536 is outside 0-65535"},
        {{"write", spoiled("nobaud.json", [](json &j) { j["tx2"].erase("baud"); }), "--yes"}, "tx2.baud: missing"},
        {{"write", "broken.json", "--yes"}, "not valid JSON"},
        {{"write", "big.json", "--yes"}, "larger than a configuration can be"},
        {{"write", "missing.json", "--yes"}, "missing.json: cannot be read"},
        {{"set-id", "12"}, "set-id asks first, and there is no terminal to ask on: nothing was sent"},
    };
    for (const auto &c : cases) {
        // Every case has at least two arguments, so args[1] exists.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        CliRun run = Run_Cli(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The log is shared by all cases. An empty log proves every refusal happened before any frame
    // was sent.
    EXPECT_TRUE(Log_Frames(path("log.txt")).empty()) << "the converter heard nothing";
}

TEST_F(CliCommands, WriteAndSetIdAskOnATerminalAndNoMeansNothingIsSent)
{
    Simulator sim(225, {"--mode", "2", "--log", path("log.txt"), "--state", path("state.txt")});
    Write_Text_File(path("c.json"), Config_To_Json(Initial_Configuration()));
    edit_json(path("c.json"), [](json &j) {
        j["mode"] = 2;
        j["tx2"]["baud"] = 7;
    });
    // The log keeps growing across answers. "n" and a bare Enter, the default of [y/N], must leave
    // it without writes, and "yes" comes last, so has_write turns true only after it.
    for (const char *answer : {"n\n", "\n", "yes\n"}) {
        SCOPED_TRACE(answer);
        // A fresh terminal for each answer keeps leftover input from one run out of the next.
        Terminal terminal;
        CliProcess write({"write", "c.json"}, {}, terminal.input());
        std::string question = "Write these changes to the converter on " + label(sim) + "? [y/N] ";
        ASSERT_TRUE(write.wait_for(question, 20, true));
        terminal.type(answer);
        CliRun run = write.finish();
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("  tx2.baud: 3 -> 7\n"), std::string::npos) << run.out;
        // Only an answer starting with 'y' is expected to count as yes.
        bool yes = answer[0] == 'y';
        EXPECT_EQ(has_write(Log_Frames(path("log.txt"))), yes);
        EXPECT_EQ(run.out.find("Written and verified") != std::string::npos, yes) << run.out;
    }

    Terminal terminal;
    CliProcess set_id({"set-id", "12"}, {}, terminal.input());
    ASSERT_TRUE(set_id.wait_for("Change the converter's slave address from 1 to 12?", 20, true));
    EXPECT_TRUE(set_id.wait_for("[y/N] ", 1, true));
    terminal.type("y\n");
    CliRun run = set_id.finish();
    EXPECT_EQ(run.code, 0) << run.err;
    sim.stop();
    DevsimState s = Load_Sim_State(path("state.txt"));
    // Both the baud written by the "yes" round and the new address from set-id must be in the
    // state.
    EXPECT_EQ(s.regs[SIM_REG_TX2_BAUD], 7);
    EXPECT_EQ(s.regs[SIM_REG_DEVICE_ID], 12);
}

TEST_F(CliCommands, SetIdChangesTheSlaveAddressAndNothingElse)
{
    Simulator sim(225, {"--log", path("log.txt"), "--state", path("state.txt")});
    CliRun run = Run_Cli({"set-id", "12", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "The converter's slave address is now 12 (it was 1).\n");
    std::vector<std::string> asked = Log_Frames(path("log.txt"));
    // There are four frames: a read of register 0x1F00, a read of register 2, a write of 12 (00
    // 0C) to register 2, and a read of register 2 that verifies it.
    EXPECT_EQ(asked, (std::vector<std::string>{To_Hex(With_Crc({1, 3, 0x1F, 0, 0, 1})),
                                               To_Hex(With_Crc({1, 3, 0, 2, 0, 1})),
                                               To_Hex(With_Crc({1, 6, 0, 2, 0, 12})),
                                               To_Hex(With_Crc({1, 3, 0, 2, 0, 1}))}));

    run = Run_Cli({"set-id", "12", "--yes"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "The converter's slave address is 12 already: nothing to change.\n");
    // The empty string is among the refused values. Each of them is rejected with exit code 2
    // before any frame is sent.
    for (const char *bad : {"70000", "-1", "twelve", "1.5", ""}) {
        CliRun refused = Run_Cli({"set-id", bad, "--yes"});
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_NE(refused.err.find("orn-config: "), std::string::npos) << refused.err;
    }
    // The second set-id reads the identification and the address, finds 12, and stops there. That
    // adds two frames; the refused values add none.
    EXPECT_EQ(Log_Frames(path("log.txt")).size(), asked.size() + 2) << "two reads for \"already\", then nothing";
    sim.stop();
    Configuration expected = Initial_Configuration();
    expected.device_id = 12;
    EXPECT_EQ(From_Sim_State(Load_Sim_State(path("state.txt"))), expected);
}

TEST_F(CliCommands, BufferIsPrintedAsCsvTextOrJson)
{
    Simulator sim(225);
    CliRun csv = Run_Cli({"buffer", "--count", "3", "--format", "csv"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    std::vector<std::string> lines = lines_of(csv.out);
    // A header and one line per word set: --count 3 gives 4 lines, each with a time and 500 words,
    // so 501 fields.
    ASSERT_EQ(lines.size(), 4u) << csv.out;
    std::string header = "time";
    for (int i = 0; i < 500; ++i)
        header += ",w" + std::to_string(i);
    EXPECT_EQ(lines[0], header);
    bool negative = false;
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> fields;
        std::istringstream in(lines[l]);
        for (std::string f; std::getline(in, f, ',');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 501u);
        EXPECT_TRUE(iso_time(fields[0])) << fields[0];
        for (size_t i = 1; i < fields.size(); ++i) {
            long v = std::stol(fields[i]);
            EXPECT_TRUE(v >= -32768 && v <= 32767) << v;
            // The simulator's data must hold at least one negative word. Otherwise signed printing
            // would go untested.
            negative |= v < 0;
        }
    }
    EXPECT_TRUE(negative) << "words are signed";

    CliRun text = Run_Cli({"buffer"});
    ASSERT_EQ(text.code, 0) << text.err;
    lines = lines_of(text.out);
    ASSERT_EQ(lines.size(), 500u);
    int address = -1, value = 0;
    char tail = 0;
    // A return of 2 shows nothing follows the value: "%c" would have matched and returned 3 if any
    // character were left.
    EXPECT_EQ(std::sscanf(lines[499].c_str(), "%d %d%c", &address, &value, &tail), 2) << lines[499];
    EXPECT_EQ(address, 499);

    CliRun one = Run_Cli({"buffer", "--format", "json"});
    ASSERT_EQ(one.code, 0) << one.err;
    json j = json::parse(one.out);
    EXPECT_EQ(j["words"].size(), 500u);
    EXPECT_TRUE(iso_time(j["time"].get<std::string>()));

    CliRun watched = Run_Cli({"buffer", "--watch", "0.3", "--count", "3", "--format", "json"});
    ASSERT_EQ(watched.code, 0) << watched.err;
    EXPECT_EQ(lines_of(watched.out).size(), 3u);
    // Three reads have two intervals of 0.3 s between them, hence at least 0.6 s.
    EXPECT_GE(watched.seconds, 0.6) << "three reads 0.3 s apart";
}

TEST_F(CliCommands, CtrlCEndsAWatchCleanlyAndEveryWayOutLetsGoOfThePort)
{
    Simulator sim(225);
    CliProcess watch({"buffer", "--watch", "0.2", "--format", "csv"});
    ASSERT_TRUE(watch.wait_for("time,w0", 10));
    // The first data line starts with its time, whose first digit is 2. Seeing it proves the line
    // was flushed while the watch still ran.
    ASSERT_TRUE(watch.wait_for("\n2", 10)) << "a first line of words, flushed as it was written";
    watch.signal(SIGINT);
    CliRun run = watch.finish(10);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.back(), '\n') << "whole lines only";
    // A return of 0 from the other process means it could open the port, so the port was released.
    EXPECT_EQ(Open_In_Other_Process(225), 0) << "the port was let go";

    // In the middle of a read that waits for its reply, SIGTERM ends the
    // program at once, and the port is let go all the same.
    Simulator slow(226, {"--fault", "delay=1500@2"});
    // Request 2 is delayed 1.5 s, and the five-second reply allowance keeps a timeout from ending
    // the read first. Only the signal can cut it short.
    CliProcess read({"--port", "COM226", "read"}, {"ORN_REPLY_ALLOWANCE_S=5"});
    usleep(500000);
    read.signal(SIGTERM);
    run = read.finish(10);
    // 128 + SIGTERM is the usual shell code for death by that signal, 143 on Linux.
    EXPECT_EQ(run.code, 128 + SIGTERM);
    EXPECT_LT(run.seconds, 1.4) << "it did not wait for the reply";
    EXPECT_EQ(Open_In_Other_Process(226), 0);
}

TEST_F(CliCommands, DeviceFailuresAreNamedInPlainWordsWithExitCodeOne)
{
    Write_Text_File(path("c.json"), Config_To_Json(Initial_Configuration()));
    edit_json(path("c.json"), [](json &j) { j["tx1"]["baud"] = 4; });
    // Requests of a read in mode 3: 1 identification, 2 device ID, 3 mode,
    // 4-5 Tx1 codes, 6-45 Tx1 rows, ..., 91 the last interval; a write of
    // the file's one change then sends it as request 92.
    const struct {
        const char *fault;
        std::vector<std::string> args;
        const char *said;
    } cases[] = {
        {"none", {"read"}, "reading the identification word failed: No reply within 0."},
        {"crc_lo@1", {"read"}, "reading the identification word failed: The reply's checksum was wrong: the line is disturbed."},
        {"exception=2@3", {"read"}, "reading mode failed: The converter refused the request: exception 2, illegal data address."},
        {"exception=4@6", {"read"},
         "reading tx1.commands[1] failed: The converter refused the request: exception 4, slave device failure."},
        {"crc_lo@7", {"read"}, "reading tx1.commands[2] failed: The reply's checksum was wrong"},
        // Misnamed once: a row reply with a wrong checksum high byte as "no
        // reply", a 5-byte reply without the error bit as an exception.
        {"crc_hi@8", {"read"}, "reading tx1.commands[3] failed: The reply's checksum was wrong"},
        {"short=5@2", {"read"}, "reading device_id failed: The reply was cut short: 5 of 7 bytes came."},
        {"short=5@9", {"read"}, "reading tx1.commands[4] failed: The reply was cut short: 5 of 11 bytes came."},
        {"exception=1@1", {"buffer"}, "reading the data buffer failed: The converter refused the request: exception 1, illegal function."},
        {"ident", {"read"}, "answered with the identification word 0x12"},
        {"count=4@2", {"read"}, "reading device_id failed: The reply announced 4 data bytes where 2 were asked for."},
        {"short=3@1", {"read"}, "The reply was cut short: 3 of 7 bytes came."},
        {"exception=3@92", {"write", "c.json", "--yes"},
         "writing tx1.baud failed: The converter refused the request: exception 3, illegal data value."},
        {"echo@92", {"write", "c.json", "--yes"}, "writing tx1.baud failed: The converter answered the write with other content"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        // A new simulator each time frees COM225 at the end of each case, so no fault carries over
        // into the next one.
        Simulator sim(225, {"--fault", c.fault});
        CliRun run = Run_Cli(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Every device failure must say which port it happened on, given in label's form.
        EXPECT_NE(run.err.find(label(sim)), std::string::npos) << "names the port: " << run.err;
    }
}

TEST_F(CliCommands, AnUnpluggedConverterIsNamedAsSuch)
{
    // A heap simulator can be killed while the read is still waiting. Request 2 is held 3 s, so at
    // 0.7 s the read is mid-exchange, and the 5 s allowance keeps a timeout from firing first.
    auto sim = std::make_unique<Simulator>(225, std::vector<std::string>{"--fault", "delay=3000@2"});
    CliProcess read({"read"}, {"ORN_REPLY_ALLOWANCE_S=5"});
    usleep(700000);
    sim->kill_hard();
    CliRun run = read.finish(10);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(") was unplugged. Plug it in again"), std::string::npos) << run.err;
}

TEST_F(CliCommands, ExitCodesOfUsageAndPortFailures)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int code;
        const char *said;
    } cases[] = {
        {{"bogus"}, {}, 2, "bogus"},
        {{"--port"}, {}, 2, "orn-config: "},
        {{"read", "--format", "xml"}, {}, 2, "xml"},
        {{"diff"}, {}, 2, "FILE"},
        {{"buffer", "--watch", "0"}, {}, 2, "not a number from 0.001 to 86400"},
        {{"buffer", "--count", "0"}, {}, 2, "not a number from 1 to"},
        {{"--port", "COM0", "read"}, {}, 2, "port numbers run from COM1 to COM256"},
        {{"--port", "COM257", "read"}, {}, 2, "port numbers run from COM1 to COM256"},
        {{"read"}, {"ORN_REPLY_ALLOWANCE_S=soon"}, 2, "ORN_REPLY_ALLOWANCE_S=soon: not a number of seconds"},
        {{"--port", "COM250", "read"}, {}, 3, "cannot open COM250"},
        {{"--port", "/nowhere/tty", "read"}, {}, 3, "cannot open /nowhere/tty: "},
        {{"read"}, {}, 3, "no converter found"},
        {{"--version"}, {}, 0, ""},
    };
    for (const auto &c : cases) {
        // Some cases have a single argument, so args[1] is used only when it exists.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        CliRun run = Run_Cli(c.args, c.env);
        EXPECT_EQ(run.code, c.code) << run.err;
        // The --version case expects an empty string, which find always locates at 0, so only its
        // exit code is checked here. Its output is checked right after the loop.
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    EXPECT_EQ(Run_Cli({"--version"}).out, "orn-config 1.0\n");
    Write_Text_File(path("plain"), "not a line");
    // A regular file given as a port opens but is refused as not a serial line, with exit code 3.
    CliRun plain = Run_Cli({"--port", "plain", "buffer"});
    EXPECT_EQ(plain.code, 3);
    EXPECT_NE(plain.err.find("not a serial line"), std::string::npos) << plain.err;
}

TEST_F(CliCommands, TraceShowsEveryFrameWithItsTimeAndEachExchange)
{
    // The first reply is sent twice. Its copy must show up in the trace as dropped bytes before
    // the next exchange.
    Simulator sim(225, {"--fault", "twice=20@1"});
    CliRun run = Run_Cli({"--trace", "set-id", "1", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> lines = lines_of(run.err);
    ASSERT_GE(lines.size(), 6u) << run.err;
    std::string rest[4];
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(trace_line(lines[(size_t)i], rest[i])) << lines[(size_t)i];
    EXPECT_EQ(rest[0], "> " + To_Hex(With_Crc({1, 3, 0x1F, 0, 0, 1})));
    EXPECT_EQ(rest[1].substr(0, 17), "< 01 03 02 E8 12 ") << rest[1];
    // "< " plus seven bytes at three characters each, less the last space, makes 22 characters:
    // the whole 7-byte reply.
    EXPECT_EQ(rest[1].size(), 2 + 7 * 3 - 1);
    EXPECT_EQ(rest[2].substr(0, 20), "= registers: ok, 0.1") << rest[2];
    // A fixed length of 27 pins the number of digits in the duration.
    EXPECT_EQ(rest[2].size(), 27u) << "the duration to the microsecond: " << rest[2];
    EXPECT_EQ(rest[3].substr(0, 16), "x 01 03 02 E8 12") << "the reply sent twice is dropped before the next request";
    double last = -1;
    for (const std::string &l : lines) {
        // std::stod reads the leading time of each line. It throws if a line has none, so every
        // line of standard error must be a trace line.
        double t = std::stod(l);
        EXPECT_GE(t, last) << l;
        last = t;
    }
    // The second exchange comes after the dropped copy, and says so.
    ASSERT_GE(lines.size(), 7u) << run.err;
    EXPECT_TRUE(trace_line(lines[6], rest[0])) << lines[6];
    EXPECT_EQ(rest[0].substr(0, 51), "= registers: ok; 7 late bytes dropped before it, 0.") << rest[0];
}

// What came of each exchange, as the trace names it.
TEST_F(CliCommands, TraceNamesWhatCameOfEachExchange)
{
    const struct {
        const char *fault;
        const char *named;
    } cases[] = {
        {"crc_hi@8", "= row read: checksum wrong (high byte), "},
        {"crc_lo@2", "= registers: checksum wrong (low byte), "},
        {"short=5@2", "= registers: short reply (5 of 7 bytes), "},
        {"exception=2@3", "= registers: exception 2, "},
        {"count=4@2", "= registers: byte count wrong (4, 2 asked for), "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        Simulator sim(225, {"--fault", c.fault});
        CliRun run = Run_Cli({"--trace", "read"});
        // Each fault still ends the read with exit code 1. The trace must name what went wrong in
        // its summary line.
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

TEST_F(CliCommands, HelpOfEveryCommandNeedsNoDisplay)
{
    CliRun help = Run_Cli({"--help"});
    EXPECT_EQ(help.code, 0) << help.err;
    // The overall help must list the exit codes and the reply-allowance variable.
    for (const char *piece : {"Exit codes:", "3  the port could not be found or opened", "ORN_REPLY_ALLOWANCE_S"})
        EXPECT_NE(help.out.find(piece), std::string::npos) << piece;
    for (const char *command : {"ports", "read", "write", "diff", "buffer", "set-id"}) {
        CliRun sub = Run_Cli({command, "--help"});
        EXPECT_EQ(sub.code, 0) << command << sub.err;
        EXPECT_NE(sub.out.find(std::string("Usage: orn-config ") + command), std::string::npos) << sub.out;
    }
}

// ---- which port ----

class CliPorts : public CliTest {
protected:
    // A USB converter the listing names, whose node is not on this machine.
    void absent_usb_converter()
    {
        // Builds a USB device with its strings, and a tty entry that links to its interface,
        // inside the fake sys_ tree. No device node exists for ttyACM63, so the listing must
        // report that converter as not there.
        std::string usb = sys_ + "/bus/usb/devices/1-1";
        std::filesystem::create_directories(usb + "/1-1:1.0");
        Write_Text_File(usb + "/idVendor", "1234\n");
        Write_Text_File(usb + "/idProduct", "5678\n");
        Write_Text_File(usb + "/manufacturer", "Acme\n");
        Write_Text_File(usb + "/product", "USB Modbus RTU Converter\n");
        std::filesystem::create_directories(sys_ + "/class/tty/ttyACM63");
        std::filesystem::create_directory_symlink(usb + "/1-1:1.0", sys_ + "/class/tty/ttyACM63/device");
    }
    std::string line_of(const std::string &out, const std::string &port)
    {
        // The trailing blank stops "COM22" from matching a "COM225" line. An empty result makes
        // the cells() comparisons fail in a visible way.
        for (const std::string &l : lines_of(out))
            if (l.rfind(port + " ", 0) == 0)
                return l;
        return "";
    }
};

TEST_F(CliPorts, PortsListsEachPortWithWhyItDoesNotOpen)
{
    absent_usb_converter();
    Simulator free_sim(225), held_sim(226);
    Holder holder(226);
    ASSERT_TRUE(holder.holds());
    CliRun run = Run_Cli({"ports"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> lines = lines_of(run.out);
    // The listing has a header plus three ports: the absent USB one, the free simulator and the
    // held simulator.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(cells(lines[0]), "PORT | NODE | CONVERTER | NAME | OPENS");
    EXPECT_EQ(cells(line_of(run.out, "COM160")),
              "COM160 | /dev/ttyACM63 | yes | Acme USB Modbus RTU Converter | no: COM160 (/dev/ttyACM63) is not there. "
              "Plug the converter in.");
    EXPECT_EQ(cells(line_of(run.out, "COM225")), "COM225 | " + free_sim.pty() + " | yes | ORN simulated Modbus converter | yes");
    std::string held = cells(line_of(run.out, "COM226"));
    // A prefix check: the held line must name the helper's PID and program, and may go on after
    // that.
    EXPECT_EQ(held.rfind("COM226 | " + held_sim.pty() + " | yes | ORN simulated Modbus converter | no: COM226 (" +
                             held_sim.pty() + ") is in use by another program (PID " + std::to_string(holder.pid()) +
                             ", com_open). Close that program and try again.",
                         0),
              0u)
        << held;
}

TEST_F(CliPorts, APortTheUserMayNotOpenSaysHowToGetAccess)
{
    // Switching to another user needs root, so the test skips itself without it.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user";
    Simulator sim(225);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);   // the run folder and the device tree: readable by all
    // Mode 0 on the pty makes open fail for any non-root user, which exercises the permission
    // message.
    ASSERT_EQ(chmod(sim.pty().c_str(), 0), 0);
    CliRun ports = CliProcess({"ports"}, {}, -1, "nobody").finish();
    // A port that cannot be opened does not make the listing fail. The reason shows up only in the
    // OPENS column.
    ASSERT_EQ(ports.code, 0) << ports.err;
    EXPECT_NE(line_of(ports.out, "COM225")
                  .find("no: permission denied to open " + sim.pty() +
                        ". Add yourself to the group dialout (sudo usermod -aG dialout $USER) and log in again."),
              std::string::npos)
        << ports.out;
    CliRun read = CliProcess({"--port", "COM225", "read"}, {}, -1, "nobody").finish();
    EXPECT_EQ(read.code, 3);
    EXPECT_NE(read.err.find("cannot open " + label(sim) + ": permission denied to open"), std::string::npos) << read.err;
}

TEST_F(CliPorts, AutoTakesTheOneConverterThatOpens)
{
    // Without any simulator, auto-selection finds no port whose name matches and gives exit code
    // 3.
    CliRun none = Run_Cli({"buffer"});
    EXPECT_EQ(none.code, 3);
    EXPECT_NE(none.err.find("no converter found: no serial port's name holds \"Modbus\""), std::string::npos)
        << none.err;

    auto one = std::make_unique<Simulator>(225, std::vector<std::string>{"--log", path("log225.txt")});
    CliRun found = Run_Cli({"buffer", "--format", "json"});
    EXPECT_EQ(found.code, 0) << found.err;

    Simulator two(226, {"--log", path("log226.txt")});
    // With two candidates, the command refuses to guess and gives exit code 2 with a list. It
    // sends nothing, as the frame counts at the end show.
    CliRun several = Run_Cli({"buffer"});
    EXPECT_EQ(several.code, 2);
    EXPECT_NE(several.err.find("2 converters found; choose one with --port:\n  COM225 (" + one->pty() +
                               ")\n  COM226 (" + two.pty() + ")"),
              std::string::npos)
        << several.err;
    {
        Holder holder(225);
        ASSERT_TRUE(holder.holds());
        CliRun other = Run_Cli({"buffer"});
        EXPECT_EQ(other.code, 0) << "the one that opens: " << other.err;
        // A buffer read is one request, so the single frame shows that the unheld converter was
        // the one chosen.
        EXPECT_EQ(Log_Frames(path("log226.txt")).size(), 1u);
    }
    // Removing the first simulator leaves only COM226, and the holder then makes it unopenable.
    one.reset();
    {
        Holder holder(226);
        CliRun busy = Run_Cli({"buffer"});
        EXPECT_EQ(busy.code, 3);
        EXPECT_NE(busy.err.find("no converter found that opens:\n  COM226 (" + two.pty() +
                                ") is in use by another program (PID "),
                  std::string::npos)
            << busy.err;
    }
    // Of all the auto-selection runs, only the one with COM225 alone sent a frame to it.
    EXPECT_EQ(Log_Frames(path("log225.txt")).size(), 1u) << "only the one read that found it alone";
}

TEST_F(CliPorts, APortIsNamedByNumberNodeOrLinkEvenWithoutANumberOfItsOwn)
{
    // Mode 0 gives the plain-text "mode = 0" line that is checked after the link is removed.
    Simulator sim(225, {"--mode", "0"});
    // Every form of naming the port must resolve to the same numbered label.
    std::string mine = "COM225 (" + sim.pty() + ")";
    ASSERT_EQ(symlink(sim.pty().c_str(), path("converter").c_str()), 0);
    const struct {
        std::string port;
        std::string label;
    } cases[] = {
        {"COM225", mine},
        {"com225", mine},
        {path("COM225"), mine},   // the run-folder link
        {sim.pty(), mine},        // the node a numbered link leads to
    };
    // Each case rewrites c.json from the same device, so the write later in the test still finds
    // nothing to change.
    for (const auto &c : cases) {
        CliRun run = Run_Cli({"--port", c.port, "read", "-o", "c.json"});
        EXPECT_EQ(run.code, 0) << c.port << ": " << run.err;
        EXPECT_NE(run.err.find("the configuration of " + c.label + " is in c.json"), std::string::npos) << run.err;
    }
    // Without its run-folder link the pty has no number: by path it still opens.
    ASSERT_EQ(unlink(path("COM225").c_str()), 0);
    for (const std::string &port : {sim.pty(), path("converter")}) {
        CliRun run = Run_Cli({"--port", port, "read", "--format", "text"});
        EXPECT_EQ(run.code, 0) << port << ": " << run.err;
        EXPECT_NE(run.out.find("mode = 0 (Tx1 slave, Tx2 slave)\n"), std::string::npos) << run.out;
        CliRun write = Run_Cli({"--port", port, "write", "c.json", "--yes"});
        EXPECT_EQ(write.code, 0) << write.err;
        // The port is named by its pty path alone, with no "COMn (...)" form, because it has no
        // number any more.
        EXPECT_EQ(write.out, "Nothing to change: the converter on " + sim.pty() + " already holds what c.json would write.\n");
    }
}

}  // namespace
