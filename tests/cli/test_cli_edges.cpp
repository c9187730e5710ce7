// The command line at the edges a user does not see until they bite: the
// run folder another user could have made, the files the user keeps (a
// full disk, a link, a file of that name already there), Ctrl+C in the
// middle of a write, "auto" that must leave other ports alone; and the
// forms a shell user reaches for: "-" for standard input and output,
// --timeout, JSON from ports and diff, one setting read or written alone,
// progress on a terminal.  The built orn-config as a process (no display)
// against the simulated converter on a pty.
#include "config/config_file.h"
#include "platform/text_file.h"
#include "tests/cli/cli_support.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class CliEdges : public CliTest {
protected:
    void TearDown() override
    {
        if (!disk_.empty())
            umount2(disk_.c_str(), MNT_DETACH);
        CliTest::TearDown();
    }
    // A small file system of its own (root only): its folder, or "" when
    // it cannot be had.
    std::string small_disk(const char *size)
    {
        std::string d = path("disk");
        fs::create_directories(d);
        if (getuid() != 0 || mount("tmpfs", d.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
            return "";
        disk_ = d;
        return d;
    }
    // Fills a file system until nothing more fits.
    static void fill(const std::string &folder)
    {
        FILE *f = std::fopen((folder + "/filler").c_str(), "w");
        std::string block(4096, 'x');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        if (f)
            std::fclose(f);
    }
    std::vector<std::string> names_in(const std::string &folder)
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string disk_;
    std::string victim() const { return path("notes.txt"); }
    void plant_victim() { Write_Text_File(victim(), "my notes\n"); }
    int mode_of(const std::string &p) const
    {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
    }
};

// Whoever made the run folder decides where the diagnostic files go: the
// program uses it only when it is the user's alone, and never writes
// through a link put in place of its own files.
TEST_F(CliEdges, TheRunFolderMustBeTheUsersAloneAndItsFilesAreNotReachedThroughLinks)
{
    Simulator sim(225, {"--log", path("log.txt")});
    struct Case {
        const char *name;
        std::function<std::string()> make;   // the run folder to use, made as the case wants
        bool needs_root;
        int code;
        const char *said;
    };
    const Case cases[] = {
        {"planted by another user, with a link to the user's notes",
         [&] {
             std::string d = path("planted");
             fs::create_directories(d + "/cli");
             fs::create_symlink(victim(), d + "/cli/R_OC_Error.txt");
             chmod(d.c_str(), 0777);
             chown(d.c_str(), 65534, 65534);
             return d;
         },
         true, 2, "belongs to another user (uid 65534)"},
        {"the user's own, open to others",
         [&] {
             std::string d = path("open");
             fs::create_directories(d);
             chmod(d.c_str(), 0755);
             return d;
         },
         false, 2, "lets other users in (mode 0755)"},
        {"a link to a private folder",
         [&] {
             fs::create_directories(path("private"));
             chmod(path("private").c_str(), 0700);
             fs::create_directory_symlink(path("private"), path("linked"));
             return path("linked");
         },
         false, 2, "is a link"},
        {"the user's own and private, with a link in place of a diagnostic file",
         [&] {
             std::string d = path("own");
             fs::create_directories(d + "/cli");
             chmod(d.c_str(), 0700);
             chmod((d + "/cli").c_str(), 0700);
             fs::create_symlink(victim(), d + "/cli/R_OC_Error.txt");
             return d;
         },
         false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && getuid() != 0)
            continue;
        plant_victim();
        std::string run_dir = c.make();
        size_t before = Log_Frames(path("log.txt")).size();
        CliRun run = Run_Cli({"--port", sim.pty(), "read"}, {"ORN_RUN_DIR=" + run_dir});
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(Read_Text_File(victim()), "my notes\n") << "the user's file was written through a link";
        if (c.code != 0) {
            EXPECT_EQ(Log_Frames(path("log.txt")).size(), before) << "nothing is sent before the folder is known safe";
        }
    }
}

// Without a runtime folder (su, cron, containers) the run folder is the
// user's state folder, made private, never a shared /tmp.
TEST_F(CliEdges, WithoutARuntimeFolderTheRunFolderIsTheUsersStateFolder)
{
    Simulator sim(225);
    std::string home = path("home");
    fs::create_directories(home);
    CliRun run = Run_Cli({"--port", sim.pty(), "read"},
                         {"ORN_RUN_DIR=", "XDG_RUNTIME_DIR=", "XDG_STATE_HOME=", "HOME=" + home});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string state = home + "/.local/state/orn-config";
    EXPECT_EQ(mode_of(state), 0700);
    EXPECT_EQ(mode_of(state + "/cli"), 0700);
    EXPECT_TRUE(File_Exists(state + "/cli/R_OC_Error.txt"));
}

// Every file the user keeps is saved whole or not at all: the old file
// stays as it was when the new one cannot be written, a link keeps leading
// to the file it named, and the file keeps its mode.
TEST_F(CliEdges, SavingAFileReplacesItWholeOrLeavesItAsItWas)
{
    umask(022);
    struct Case {
        const char *name;
        std::function<std::string()> make;   // the path to save to, made as the case wants
        bool saved;
        const char *why;                     // the system's words, when not saved
        int mode;                            // the file's mode afterwards
    };
    const Case cases[] = {
        {"a new file", [&] { return path("new.txt"); }, true, "", 0644},
        {"a file of 0600 kept private",
         [&] {
             Write_Text_File(path("private.txt"), "old\n");
             chmod(path("private.txt").c_str(), 0600);
             return path("private.txt");
         },
         true, "", 0600},
        {"a link to a file elsewhere",
         [&] {
             fs::create_directories(path("elsewhere"));
             Write_Text_File(path("elsewhere/kept.txt"), "old\n");
             chmod(path("elsewhere/kept.txt").c_str(), 0640);
             fs::create_symlink("elsewhere/kept.txt", path("link.txt"));
             return path("link.txt");
         },
         true, "", 0640},
        {"a folder that is not there", [&] { return path("nowhere/x.txt"); }, false, "No such file or directory", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = c.make();
        std::string why;
        EXPECT_EQ(Text_File_Save(target, "new\n", &why), c.saved);
        EXPECT_EQ(why, c.why);
        if (c.saved) {
            EXPECT_EQ(Read_Text_File(target), "new\n");
            EXPECT_EQ(mode_of(fs::canonical(target).string()), c.mode);
        }
    }
    EXPECT_TRUE(fs::is_symlink(path("link.txt"))) << "the link stays a link";
    EXPECT_EQ(Read_Text_File(path("elsewhere/kept.txt")), "new\n");
    for (const char *folder : {"", "elsewhere"})
        for (const std::string &name : names_in(path(folder)))
            EXPECT_EQ(name.find(".XXXXXX"), std::string::npos) << name;
    EXPECT_EQ(names_in(path("elsewhere")), std::vector<std::string>{"kept.txt"}) << "no temporary file left behind";

    std::string disk = small_disk("64k");
    if (disk.empty())
        GTEST_SKIP() << "needs root to mount a small file system";
    Write_Text_File(disk + "/old.txt", "the old file, whole\n");
    fill(disk);
    std::string why;
    EXPECT_FALSE(Text_File_Save(disk + "/old.txt", std::string(100000, 'n'), &why));
    EXPECT_EQ(why, "No space left on device");
    EXPECT_EQ(Read_Text_File(disk + "/old.txt"), "the old file, whole\n");
    EXPECT_EQ(names_in(disk), (std::vector<std::string>{"filler", "old.txt"}));
}

// read -o on a full disk: the configuration saved before is whole, and the
// words say why and that it is.
TEST_F(CliEdges, ReadToAFullDiskLeavesTheOldFileAndSaysWhy)
{
    Simulator sim(225);
    std::string disk = small_disk("64k");
    if (disk.empty())
        GTEST_SKIP() << "needs root to mount a small file system";
    ASSERT_EQ(Run_Cli({"read", "-o", disk + "/site4.json"}).code, 0);
    std::string before = Read_Text_File(disk + "/site4.json");
    fill(disk);
    CliRun run = Run_Cli({"read", "-o", disk + "/site4.json"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("site4.json: cannot be written (No space left on device); a file of that name is as it was"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Read_Text_File(disk + "/site4.json"), before);
    EXPECT_EQ(names_in(disk), (std::vector<std::string>{"filler", "site4.json"}));
}

// Ctrl+C in the middle of a write lets the exchange in flight finish,
// stops before the next, and says what the converter now holds: the words
// match the simulator's state, and every request sent has its reply.
TEST_F(CliEdges, CtrlCDuringAWriteStopsBetweenExchangesAndSaysWhatWasWritten)
{
    Simulator sim(225, {"--log", path("log.txt"), "--state", path("state.txt"), "--fault", "delay=40"});
    Configuration wanted = Initial_Configuration();
    wanted.mode = 3;
    for (PortConfig *p : {&wanted.tx1, &wanted.tx2}) {
        p->baud += 1;
        p->format = 2;
        p->timeout = 2345;
        p->interval = 77;
        for (int r = 0; r < CONFIG_ROWS; ++r)
            p->commands[(size_t)r] = {(uint8_t)(r + 1), 3, 0, (uint8_t)r, 0, 1};
    }
    std::string error;
    ASSERT_TRUE(Config_Save_File(path("all.json"), wanted, error)) << error;
    auto writes = [&](const char *direction) {
        int n = 0;
        for (const std::string &f : Log_Frames(path("log.txt"), direction))
            n += f.size() > 5 && f.substr(3, 2) == "06";
        return n;
    };
    CliProcess write({"write", "--yes", "all.json"}, {"ORN_REPLY_ALLOWANCE_S=2"});
    for (int i = 0; i < 300 && writes("rx") < 20; ++i)
        usleep(20000);
    ASSERT_GE(writes("rx"), 20) << "the write did not get going";
    write.signal(SIGINT);
    CliRun run = write.finish(20);
    EXPECT_EQ(run.code, 130) << run.err;
    EXPECT_EQ(Open_In_Other_Process(225), 0) << "the port was let go";
    sim.stop();

    int sent = writes("rx");
    EXPECT_EQ(writes("tx"), sent) << "the last request has its reply";
    DifferencesOnly differences(Initial_Configuration(), wanted);   // the mode is the same
    const int total = Config_Write_Count(wanted, 0, &differences);
    EXPECT_LT(sent, total);
    std::string said = "orn-config: stopped after " + std::to_string(sent) + " of " + std::to_string(total) +
                       " writes: tx1.baud, tx1.format, tx1.commands[1-";
    EXPECT_EQ(run.err.rfind(said, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" were written; the other " + std::to_string(total - sent) +
                           " were not. Run the same write again to finish.\n"),
              std::string::npos)
        << run.err;
    // What differs between the converter and the file now is exactly what
    // was not written.
    Configuration now = From_Sim_State(Load_Sim_State(path("state.txt")));
    int left = 0;
    for (const Difference &d : Config_Differences(now, wanted))
        left += d.key.find("commands[") != std::string::npos || d.key.find(".commands") == std::string::npos;
    EXPECT_EQ(left, total - sent);
}

// A second Ctrl+C does not wait for a slow reply.
TEST_F(CliEdges, ASecondCtrlCEndsAWriteAtOnce)
{
    // Slow from the tenth write on: after the read, the write's own read
    // and nine writes.
    const int slow_from = 2 * Config_Read_Count(3) + 10;
    Simulator sim(225, {"--mode", "3", "--fault", "delay=3000@" + std::to_string(slow_from) + "+"});
    ASSERT_EQ(Run_Cli({"read", "-o", "c.json"}).code, 0);
    Configuration c;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Config_Load_File(path("c.json"), c, error, warnings)) << error;
    c.tx1.timeout += 1;
    for (int r = 0; r < CONFIG_ROWS; ++r)
        c.tx2.commands[(size_t)r] = {9, 3, 0, (uint8_t)r, 0, 1};
    ASSERT_TRUE(Config_Save_File(path("c.json"), c, error)) << error;
    CliProcess write({"write", "--yes", "c.json"}, {"ORN_REPLY_ALLOWANCE_S=5"});
    ASSERT_TRUE(write.wait_for("Changes to write", 10));
    usleep(300000);
    write.signal(SIGINT);
    usleep(100000);
    write.signal(SIGINT);
    CliRun run = write.finish(10);
    EXPECT_EQ(run.code, 128 + SIGINT);
    EXPECT_LT(run.seconds, 3.0) << "it waited for the slow reply";
    EXPECT_EQ(Open_In_Other_Process(225), 0) << "the port was let go";
}

// "auto" opens the candidates only: a port whose name does not hold
// "Modbus" is never opened, claimed or set (closing a port may drop DTR,
// which resets some boards).  Watched under strace.
TEST_F(CliEdges, AutoOpensOnlyTheCandidates)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "needs strace";
    // A UART the listing names, on a node of this machine or not.
    fs::create_directories(sys_ + "/class/tty/ttyS0/device");
    Write_Text_File(sys_ + "/class/tty/ttyS0/type", "4\n");
    Simulator sim(225);
    CliRun listing = Run_Cli({"ports"});
    ASSERT_NE(listing.out.find("COM1 "), std::string::npos) << "the UART is listed: " << listing.out;
    std::string trace = path("strace.txt");
    // (LeakSanitizer cannot work under ptrace.)
    CliProcess read({"read"}, {"ASAN_OPTIONS=detect_leaks=0"}, -1, "", {"/usr/bin/strace", "-f", "-qq", "-e", "trace=openat,open", "-o", trace});
    CliRun run = read.finish(30);
    ASSERT_EQ(run.code, 0) << run.err;
    std::string opened = Read_Text_File(trace);
    EXPECT_EQ(opened.find("/dev/ttyS0"), std::string::npos) << opened;
    EXPECT_NE(opened.find(sim.pty()), std::string::npos) << "the converter was opened: " << opened;
}

// One setting or one row, read and written alone: what reaches the
// converter is that one write and its read-back.
TEST_F(CliEdges, GetAndSetReadAndWriteOneSettingOrRowAlone)
{
    Simulator sim(225, {"--log", path("log.txt"), "--state", path("state.txt")});
    const struct {
        std::vector<std::string> args;
        int code;
        const char *out;    // standard output, exactly ("" for none)
        const char *err;    // found in standard error ("" for anything)
        int writes;         // write requests the converter got for it
    } cases[] = {
        {{"get", "tx1.baud"}, 0, "3\n", "", 0},
        {{"get", "tx2.commands.2"}, 0, "[6, 16, 32, 2]\n", "", 0},
        {{"get", "tx2.commands[2]"}, 0, "[6, 16, 32, 2]\n", "", 0},
        {{"set", "tx1.baud", "19200", "--yes"}, 0, "tx1.baud: 3 -> 4, written and verified on COM225", "", 1},
        {{"get", "tx1.baud"}, 0, "4\n", "", 0},
        {{"set", "tx2.format", "8e1", "--yes"}, 0, "tx2.format: 0 -> 1, written and verified", "", 1},
        {{"set", "tx1.timeout", "0x1F40", "--yes"}, 0, "tx1.timeout: 1000 -> 8000, written and verified", "", 1},
        {{"set", "tx1.commands.5", "9,3,256,2", "--yes"}, 0,
         "tx1.commands[5]: [0, 0, 0, 0] -> [9, 3, 256, 2], written and verified", "", 1},
        {{"set", "tx1.commands.5", "[9, 3, 256, 2]", "--yes"}, 0,
         "tx1.commands[5] is [9, 3, 256, 2] on the converter on COM225", "", 0},
        {{"set", "mode", "1", "--yes"}, 0, "mode: 3 -> 1, written and verified", "", 1},
        {{"get", "tx2.commands.1"}, 1, "", "Tx2 is slave on the converter on COM225", 0},
        {{"set", "tx2.commands.1", "1,3,0,1", "--yes"}, 1, "", "make Tx2 master first (orn-config set mode 3)", 0},
        {{"set", "mode", "7", "--yes"}, 2, "", "set mode: \"7\" is not a number from 0 to 3: nothing was sent", 0},
        {{"set", "tx1.baud", "14400", "--yes"}, 2, "", "\"14400\" is not a baud rate (1200, 2400, 4800, 9600, "
                                                        "19200, 38400, 57600, 115200) nor its code 0-7", 0},
        {{"set", "tx1.format", "4", "--yes"}, 2, "", "is not a format (8N1, 8E1, 8O1, 8N2) nor its code 0-3", 0},
        {{"set", "tx1.commands.5", "1,7,0,1", "--yes"}, 2, "", "function: 7 is not 0, 3, 4, 5, 6 or 16", 0},
        {{"set", "tx1.commands.41", "1,3,0,1", "--yes"}, 2, "", "no such setting", 0},
        {{"set", "device_id", "3", "--yes"}, 2, "", "changed with set-id", 0},
        {{"set", "tx1.baud", "9600"}, 2, "", "set asks first, and there is no terminal to ask on", 0},
        {{"get", "nothing"}, 2, "", "get nothing: no such setting", 0},
    };
    auto writes = [&] {
        int n = 0;
        for (const std::string &f : Log_Frames(path("log.txt")))
            n += f.size() > 5 && f.substr(3, 2) == "06";
        return n;
    };
    for (const auto &c : cases) {
        std::string line;
        for (const std::string &a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        int before = writes();
        CliRun run = Run_Cli(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        if (!*c.out) {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(writes() - before, c.writes);
    }
    sim.stop();
    Configuration now = From_Sim_State(Load_Sim_State(path("state.txt")));
    EXPECT_EQ(now.tx1.baud, 4);
    EXPECT_EQ(now.tx2.format, 1);
    EXPECT_EQ(now.tx1.timeout, 8000);
    EXPECT_EQ(Command_Row_Text(now.tx1.commands[4]), "[9, 3, 256, 2]");
    EXPECT_EQ(now.mode, 1);
}

// "-" is standard output for read and standard input for write and diff;
// ports and diff speak JSON; --timeout sets how long a reply may take; an
// output file that cannot be written is found before the converter is read.
TEST_F(CliEdges, TheCommandLineFitsTheShell)
{
    Simulator sim(225, {"--log", path("log.txt")});
    CliRun read = Run_Cli({"read", "-o", "-"});
    ASSERT_EQ(read.code, 0) << read.err;
    nlohmann::json file = nlohmann::json::parse(read.out);
    EXPECT_EQ(file["tx1"]["timeout"], 1000);

    file["tx1"]["timeout"] = 2500;
    Write_Text_File(path("edited.json"), file.dump(2));
    int in = open(path("edited.json").c_str(), O_RDONLY);
    CliRun diff = CliProcess({"diff", "-", "--format", "json"}, {}, in).finish();
    close(in);
    EXPECT_EQ(diff.code, 1) << diff.err;
    nlohmann::json d = nlohmann::json::parse(diff.out);
    EXPECT_EQ(d["differences"].size(), 1u);
    EXPECT_EQ(d["differences"][0]["key"], "tx1.timeout");
    EXPECT_EQ(d["differences"][0]["device"], 1000);
    EXPECT_EQ(d["differences"][0]["file"], 2500);
    EXPECT_EQ(d["not_compared"].size(), 0u);

    in = open(path("edited.json").c_str(), O_RDONLY);
    CliRun write = CliProcess({"write", "-", "--yes"}, {}, in).finish();
    close(in);
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_NE(write.out.find("Written and verified: 1 change on "), std::string::npos) << write.out;
    in = open(path("edited.json").c_str(), O_RDONLY);
    EXPECT_EQ(CliProcess({"diff", "-"}, {}, in).finish().code, 0) << "now the same";
    close(in);

    CliRun ports = Run_Cli({"ports", "--format", "json"});
    ASSERT_EQ(ports.code, 0) << ports.err;
    nlohmann::json p = nlohmann::json::parse(ports.out);
    ASSERT_EQ(p.size(), 1u) << ports.out;
    EXPECT_EQ(p[0]["port"], "COM225");
    EXPECT_EQ(p[0]["node"], sim.pty());
    EXPECT_EQ(p[0]["converter"], true);
    EXPECT_EQ(p[0]["opens"], true);

    size_t heard = Log_Frames(path("log.txt")).size();
    CliRun nowhere = Run_Cli({"read", "-o", path("no/such/folder/c.json")});
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_NE(nowhere.err.find("is not there or may not be written): nothing was read"), std::string::npos)
        << nowhere.err;
    EXPECT_EQ(Log_Frames(path("log.txt")).size(), heard) << "the converter was not read";

    // A converter that answers after 0.5 s: too slow for --timeout 0.2,
    // in time for --timeout 2 (the environment's allowance is overruled).
    Simulator slow(226, {"--fault", "delay=500"});
    CliRun quick = Run_Cli({"--port", "COM226", "--timeout", "0.2", "get", "mode"}, {"ORN_REPLY_ALLOWANCE_S=5"});
    EXPECT_EQ(quick.code, 1);
    EXPECT_NE(quick.err.find("No reply within"), std::string::npos) << quick.err;
    // (A fresh one: the first still owes the late reply to the request the
    // quick one gave up on.)
    Simulator slow_too(227, {"--fault", "delay=500"});
    CliRun patient = Run_Cli({"--port", "COM227", "get", "mode", "--timeout", "2"});
    EXPECT_EQ(patient.code, 0) << patient.err;
    EXPECT_EQ(patient.out, "3\n");
}

// On a terminal, standard error shows how far a read has got, and the
// line is gone before anything else is said; into a pipe, nothing of it.
TEST_F(CliEdges, ProgressShowsOnATerminalOnly)
{
    Simulator sim(225);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("DISPLAY", "", 1);
        execl(ORN_CONFIG_PATH, ORN_CONFIG_PATH, "read", "-o", path("c.json").c_str(), (char *)nullptr);
        _exit(127);
    }
    std::string seen;
    char chunk[4096];
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;)
        seen.append(chunk, (size_t)n);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
    EXPECT_NE(seen.find("\rorn-config: reading 91 of 91"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\033[Korn-config: the configuration of COM225"), std::string::npos) << seen;
    CliRun piped = Run_Cli({"read", "-o", "c.json"});
    EXPECT_EQ(piped.err.find("reading"), std::string::npos) << piped.err;
}

}  // namespace
