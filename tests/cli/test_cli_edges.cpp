// The command line at the edges a user does not see until they bite: the
// run folder another user could have made, the files the user keeps (a
// full disk, a link, a file of that name already there), Ctrl+C in the
// middle of a write, and "auto" that must leave other ports alone.  The
// built orn-config as a process against the simulated converter on a pty.
#include "config/config_file.h"
#include "platform/text_file.h"
#include "tests/cli/cli_support.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <sys/mount.h>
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
    const int total = Config_Write_Count(wanted);
    EXPECT_LT(sent, total);
    std::string said = "orn-config: stopped after " + std::to_string(sent) + " of " + std::to_string(total) +
                       " writes: mode, tx1.baud, tx1.format, ";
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

}  // namespace
