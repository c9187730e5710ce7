// The cross-built Windows program under Wine: its unit tests, its Win32
// serial backend's exchanges and its command line, against the simulated
// converter on a real pty that the Wine prefix maps as a COM port (a link
// dosdevices/comN).  Skipped when there is no cross build or no Wine.
#include "config/config_file.h"
#include "platform/orn_status.h"
#include "tests/cli/cli_support.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ORN_WINE_PATH
#error "ORN_WINE_PATH must name Wine"
#endif
#ifndef ORN_WIN_BUILD_DIR
#error "ORN_WIN_BUILD_DIR must name the cross build"
#endif

namespace fs = std::filesystem;

namespace {

// The cross build: $ORN_WIN_BUILD when set (empty: none), else the default.
std::string win_build()
{
    // Reads the environment on every call, so a variable that is set but empty yields an empty
    // string rather than the compiled-in default; win_program and win_command_line both treat that
    // as no cross build at all.
    const char *dir = std::getenv("ORN_WIN_BUILD");
    return dir ? dir : ORN_WIN_BUILD_DIR;
}

// Looks for the program first at the top of the cross build, then in its tests/win folder, and
// returns the first path that exists; no build or no match gives an empty string, which callers
// take as absent.
std::string win_program(const std::string &name)
{
    for (const char *folder : {"", "tests/win/"}) {
        std::string p = win_build() + "/" + folder + name;
        // Without the emptiness check an empty build would probe the file system root, since the
        // path would become "/" followed by the name.
        if (!win_build().empty() && fs::exists(p))
            return p;
    }
    return "";
}

// The command line: orn-config.com of the program's installed tree (the
// window's build), or orn-config.exe of a build of the command line alone.
std::string win_command_line()
{
    // An empty or missing build gives no command line, which is what makes SetUp skip every test
    // of the fixture.
    if (win_build().empty() || !fs::is_directory(win_build()))
        return "";
    // The first entry whose name starts with orn-config- (rfind at position 0 is a prefix test)
    // and holds bin/orn-config.com wins; directory_iterator's order is unspecified, so with
    // several such trees the one chosen is not fixed.
    for (const auto &entry : fs::directory_iterator(win_build())) {
        std::string name = entry.path().filename().string();
        if (name.rfind("orn-config-", 0) == 0 && fs::exists(entry.path() / "bin" / "orn-config.com"))
            return (entry.path() / "bin" / "orn-config.com").string();
    }
    // Falls back to a standalone orn-config.exe found by win_program, which may itself be empty.
    return win_program("orn-config.exe");
}

// The Wine prefix sits inside the cross build, so the COM links made under its dosdevices folder
// belong to that build.
std::string prefix() { return win_build() + "/wine-prefix"; }

std::string without_cr(std::string s)
{
    // Windows programs end lines with CR LF; removing every CR lets expectations use plain \n,
    // though a CR anywhere else in the text is dropped too.
    std::erase(s, '\r');
    return s;
}

// A Windows program under Wine, its output in files (Wine's own helper
// processes may keep a pipe open long after the program ended).
CliRun Run_Wine(const std::vector<std::string> &args, const std::string &scratch, double seconds = 60)
{
    // Fixed names in the scratch folder, truncated by each run, so output is read back only after
    // the program has ended and two runs sharing a scratch folder would overwrite each other.
    std::string out = scratch + "/wine-out.txt", err = scratch + "/wine-err.txt";
    std::vector<std::string> argv_s = {ORN_WINE_PATH};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // execv needs a null-terminated array of mutable char pointers; they point into argv_s, which
    // stays alive in the child until the exec replaces it.
    std::vector<char *> argv_p;
    for (std::string &a : argv_s)
        argv_p.push_back(a.data());
    argv_p.push_back(nullptr);
    double start = Now_S();
    pid_t pid = fork();
    if (pid == 0) {
        // Child only: the prefix selects the Wine configuration holding the COM links, and
        // WINEDEBUG -all keeps Wine's own diagnostics out of the err file.
        setenv("WINEPREFIX", prefix().c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("LC_ALL", "C.UTF-8", 1);   // arguments beyond ASCII reach Windows as they are
        // Without a display variable Wine has no graphical session to reach.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Input from /dev/null so the program can never wait on a terminal; output and errors go
        // to the files read back after the wait.
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execv(argv_p[0], argv_p.data());
        // Reports a failed exec as code 127 without running the parent's exit handlers in the
        // child.
        _exit(127);
    }
    CliRun run;
    int status = 0;
    // Polls every 5 ms instead of blocking so the deadline can be enforced; on time-out the
    // process is killed and reaped, giving code 128 + 9 = 137.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Now_S() - start > seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    run.seconds = Now_S() - start;
    // Shell convention: a normal exit gives its status, death by a signal gives 128 plus the
    // signal number.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = without_cr(Read_Text_File(out));
    run.err = without_cr(Read_Text_File(err));
    return run;
}

class UnderWine : public ScratchDir {
protected:
    void SetUp() override
    {
        // Skips rather than fails when either the cross build or Wine is absent.
        if (win_command_line().empty() || !fs::exists(ORN_WINE_PATH))
            GTEST_SKIP() << "no cross build in \"" << win_build() << "\" or no Wine (" << ORN_WINE_PATH
                         << "): scripts/test builds one when the MinGW-w64 compiler is there";
        // The prefix with its registry must already exist; this fixture does not create it and
        // fails, rather than skips, when it is missing.
        ASSERT_TRUE(fs::exists(prefix() + "/system.reg")) << "the Wine prefix is made by the wine.prefix test";
        // The scratch folder is made only after the skip and the assertion, so a skipped test has
        // none; TearDown checks dir_ for that reason.
        ScratchDir::SetUp();
    }
    void TearDown() override
    {
        // Links are removed before the simulator is destroyed, so no COM link is left pointing at
        // a pty that has gone.
        for (const std::string &link : links_)
            std::remove(link.c_str());
        sim_.reset();
        if (!dir_.empty())
            ScratchDir::TearDown();
    }
    // The simulated converter as COM `com` of the Wine prefix.
    Simulator &start(int com, std::vector<std::string> args)
    {
        // Replaces any running simulator; the old link of that number is removed first because
        // symlink fails on a name that exists, and each link is recorded for TearDown.
        sim_ = std::make_unique<Simulator>(com, args);
        std::string link = prefix() + "/dosdevices/com" + std::to_string(com);
        std::remove(link.c_str());
        EXPECT_EQ(symlink(sim_->pty().c_str(), link.c_str()), 0) << link;
        links_.push_back(link);
        return *sim_;
    }
    CliRun config(const std::vector<std::string> &args)
    {
        // sim_ is dereferenced, so start must have been called before any command-line run; every
        // run is pointed at the current simulator's COM name.
        std::vector<std::string> all = {win_command_line(), "--port", "COM" + std::to_string(sim_->com())};
        all.insert(all.end(), args.begin(), args.end());
        return Run_Wine(all, dir_);
    }
    std::unique_ptr<Simulator> sim_;
    std::vector<std::string> links_;
};

// Turns spaced hex into the hex text of the whole frame with its CRC, the form Log_Frames returns,
// so expected requests compare byte for byte.
std::string frame(const char *hex) { return To_Hex(With_Crc(Hex(hex))); }

// "result=R took=S value=V" of win_exchange.
struct Outcome {
    // Defaults that no real run prints (result 99, took -1), so a failed parse also fails the
    // numeric expectations.
    int result = 99;
    double took = -1;
    int value = 0;
};
Outcome outcome_of(const CliRun &run)
{
    Outcome o;
    // All three fields must parse; fewer means win_exchange printed something else, such as its
    // usage line or an unknown kind.
    if (std::sscanf(run.out.c_str(), "result=%d took=%lf value=%d", &o.result, &o.took, &o.value) != 3)
        ADD_FAILURE() << "win_exchange said: " << run.out << run.err;
    return o;
}

TEST_F(UnderWine, TheCrossBuiltUnitTestsPass)
{
    // The cross-built unit tests get 120 s instead of the default 60; --gtest_brief=1 keeps the
    // output to failures.
    CliRun run = Run_Wine({win_program("orn_win_tests.exe"), "--gtest_brief=1"}, dir_, 120);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
}

TEST_F(UnderWine, EachOutcomeOfAnExchangeThroughTheWin32Line)
{
    const struct {
        const char *what;
        std::vector<std::string> faults;
        const char *kind;
        int result;
        const char *request;   // the frame the device must have heard
        const char *diag;      // "R_OC_Error.txt" afterwards (nullptr: not looked at)
        double shortest_s, longest_s;   // the exchange's whole time
    } cases[] = {
        // With a reply allowance of 1 s the deadline of a one-register
        // reply is 1.107 s after the request: a reply is taken long before.
        {"success", {}, "register", 1, "01 03 1F 00 00 01", "", 0.1, 0.5},
        {"the data buffer, 1,005 bytes", {}, "buffer", 1, "01 03 00 09 01 F4", "", 0.1, 0.6},
        // the last of three pieces comes 120 ms after the request
        {"a reply in three pieces", {"--fault", "pieces=60"}, "register", 1, "01 03 1F 00 00 01", "", 0.115, 0.6},
        {"a row read", {}, "row_read", 1, "01 03 00 05 00 01", nullptr, 0.01, 0.5},
        {"a row write", {}, "row_write", 1, "01 06 00 08 27 11 10 12 34 00 02", nullptr, 0.01, 0.5},
        {"an exception", {"--fault", "exception=2"}, "register", ORN_EXCEPTION, "01 03 1F 00 00 01",
         "Error Number: 83\nCommand error : error Addr\n", 0.1, 0.5},
        {"no reply: the time-out", {"--fault", "none"}, "register", ORN_TIMEOUT, "01 03 1F 00 00 01",
         "Read 0 Time-Out\n", 1.1, 1.7},
        {"a short reply", {"--fault", "short"}, "register", ORN_SHORT_REPLY, "01 03 1F 00 00 01",
         "ComRd error CRstat=6\n", 1.1, 1.7},
        {"a wrong CRC", {"--fault", "crc_lo"}, "register", ORN_BAD_CRC, "01 03 1F 00 00 01",
         "Verify CRC error vc=-1\n1\n3\n2\ne8\n12\n2c\n49\n", 0.1, 0.5},
    };
    // Every case reuses COM241: start replaces the previous link and simulator, and the end of
    // each pass resets the simulator and deletes the log, so each log holds only its own case's
    // requests.
    int com = 241;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--static-buffer", "--log", path("log.txt")};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        start(com, args);
        // The allowance of 1 s goes to win_exchange, which passes it to SetComTime; the time
        // bounds in the table rest on it.
        Outcome o = outcome_of(Run_Wine({win_program("win_exchange.exe"), std::to_string(com), c.kind, "1"}, dir_));
        EXPECT_EQ(o.result, c.result);
        EXPECT_GE(o.took, c.shortest_s) << "the wait, or the deadline";
        EXPECT_LT(o.took, c.longest_s);
        // Only a successful register read has a known value: the identification word 0xE812 that
        // Devsim_Default_State gives the simulator.
        if (c.result == 1 && std::string(c.kind) == "register") {
            EXPECT_EQ(o.value, 0xE812);
        }
        std::vector<std::string> heard = Log_Frames(path("log.txt"));
        // Exactly one frame is expected, so a retry or any second request fails here.
        EXPECT_EQ(heard, std::vector<std::string>{frame(c.request)}) << "the one request, byte for byte";
        // nullptr leaves the error file unchecked; an empty string requires it to read back as
        // empty text.
        if (c.diag) {
            EXPECT_EQ(Read_Text_File(path("R_OC_Error.txt")), c.diag);
        }
        sim_.reset();
        std::remove(path("log.txt").c_str());
    }
}

TEST_F(UnderWine, AConverterUnpluggedInTheMiddleOfAReadIsGoneAtOnce)
{
    // The device takes 3 s to answer, with a reply allowance of 5 s; it is
    // unplugged while the read waits.
    start(243, {"--log", path("log.txt"), "--fault", "delay=3000"});
    // The 5 s allowance is longer than the 3 s delay, so only the unplugging can end the read this
    // early.
    std::vector<std::string> args = {ORN_WINE_PATH, win_program("win_exchange.exe"), "243", "register", "5"};
    std::string out = path("wine-out.txt");
    // Forked by hand instead of through Run_Wine, which blocks until the program ends; here the
    // parent must act while the read is still waiting.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("WINEPREFIX", prefix().c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        std::vector<char *> argv_p;
        for (std::string &a : args)
            argv_p.push_back(a.data());
        argv_p.push_back(nullptr);
        execv(argv_p[0], argv_p.data());
        _exit(127);
    }
    // Waits up to 20 s for the request to appear in the simulator's log, the sign that the program
    // has written and is now reading.
    double until = Now_S() + 20;
    while (Log_Frames(path("log.txt")).empty() && Now_S() < until)
        usleep(10000);
    ASSERT_FALSE(Log_Frames(path("log.txt")).empty()) << "the request never came";
    // A further 300 ms so that stopping lands inside the wait, not before the read has begun.
    usleep(300000);   // the read is waiting now
    sim_->stop();
    int status = 0;
    // Waits without a limit, so the whole test waits as long as the program does.
    waitpid(pid, &status, 0);
    CliRun run;
    run.out = without_cr(Read_Text_File(out));
    Outcome o = outcome_of(run);
    EXPECT_EQ(o.result, COM_ERR_GONE) << Orn_Status_Text(o.result);
    EXPECT_LT(o.took, 2.0) << "not when the reply was due (3 s) nor at the deadline (5 s)";
}

TEST_F(UnderWine, TheCommandLineReadsWritesComparesAndReadsTheBuffer)
{
    std::string log = path("log.txt"), state = path("state.txt");
    start(242, {"--log", log, "--state", state, "--static-buffer"});
    // Named relative in every command and loaded through path(file) below, so both must resolve to
    // the scratch folder.
    const std::string file = "Anlage 4 配置.json";   // a name beyond ASCII, relative to the working folder

    CliRun read = config({"read", "-o", file});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.err, "orn-config: the configuration of COM242 is in " + file + "\n");
    Configuration c;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Config_Load_File(path(file), c, error, warnings)) << error;
    EXPECT_EQ(c, Initial_Configuration());
    // A read sends exactly the frames of Read_All_Frames(3) and nothing else.
    EXPECT_EQ(Log_Frames(log), Read_All_Frames(3));

    // Writing back what was just read must change nothing: the log gains exactly one more full
    // read and no write.
    CliRun same = config({"write", file, "--yes"});
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.out, "Nothing to change: the converter on COM242 already holds what " + file + " would write.\n");
    const std::vector<std::string> read_all = Read_All_Frames(3);
    std::vector<std::string> expected = read_all;
    expected.insert(expected.end(), read_all.begin(), read_all.end());
    EXPECT_EQ(Log_Frames(log), expected) << "reads, and nothing else";

    nlohmann::json j = nlohmann::json::parse(Read_Text_File(path(file)));
    // Two fields differ from the defaults of Devsim_Default_State (tx1.timeout 1000 -> 2500,
    // tx2.interval 100 -> 7), mirrored in wanted, so the diff, the write and the stored state can
    // each be checked against these two changes.
    j["tx1"]["timeout"] = 2500;
    j["tx2"]["interval"] = 7;
    Write_Text_File(path(file), j.dump(2));
    Configuration wanted = c;
    wanted.tx1.timeout = 2500;
    wanted.tx2.interval = 7;

    CliRun diff = config({"diff", file});
    // diff exits 1 when device and file differ and 0 when they match, as the diff after the write
    // shows.
    EXPECT_EQ(diff.code, 1) << diff.err;
    EXPECT_EQ(diff.out, "tx1.timeout: device 1000, file 2500\ntx2.interval: device 100, file 7\n");

    CliRun write = config({"write", file, "--yes"});
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(write.out, "Changes to write to the converter on COM242:\n  tx1.timeout: 1000 -> 2500\n"
                         "  tx2.interval: 100 -> 7\nWritten and verified: 2 changes on COM242.\n");
    // Of Write all's writes only the two that differ, then reads of those two.
    std::vector<std::string> changed;
    // Compares the full write lists of the new and the old configuration position by position; the
    // frames that differ are the two writes expected on the wire, which assumes both lists share
    // length and order.
    const std::vector<std::string> all = Write_All_Frames(wanted), before = Write_All_Frames(c);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] != before[i])
            changed.push_back(all[i]);
    const std::vector<std::string> read_back = {To_Hex(With_Crc(Hex("01 03 00 0A 00 01"))),
                                                To_Hex(With_Crc(Hex("01 03 00 0D 00 01")))};
    // expected already holds the two reads of read and the first write; diff adds one read, write
    // another, then the two writes and their two reads back.
    for (const std::vector<std::string> &part : {read_all, read_all, changed, read_back})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(Log_Frames(log), expected) << "diff's read, then write's read, the two writes and their read back";
    sim_->stop();
    // The state file is read only after stop, once the simulator has ended.
    EXPECT_EQ(From_Sim_State(Load_Sim_State(state)), wanted) << "what the converter keeps";

    // A fresh simulator on the same state file starts from what was stored, so a diff against the
    // file finds nothing.
    start(242, {"--log", log, "--state", state, "--static-buffer"});
    CliRun after = config({"diff", file});
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(after.out, "");

    CliRun buffer = config({"buffer", "--format", "csv"});
    EXPECT_EQ(buffer.code, 0) << buffer.err;
    // One read of the data buffer gives a header and one record, each with 500 commas: a time
    // column and 500 word columns.
    std::istringstream lines(buffer.out);
    std::string header, record, more;
    std::getline(lines, header);
    std::getline(lines, record);
    EXPECT_FALSE(std::getline(lines, more)) << "one read";
    EXPECT_EQ(header.substr(0, 13), "time,w0,w1,w2");
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 500);
    EXPECT_EQ(std::count(record.begin(), record.end(), ','), 500);
    // The last request is the buffer read of 500 words (0x01F4) from address 9.
    EXPECT_EQ(Log_Frames(log).back(), frame("01 03 00 09 01 F4"));
}

TEST_F(UnderWine, NetworkPortsThroughWinsock)
{
    // ser2net on loopback serves the converter; the Windows command line
    // reaches it over Winsock, raw and RFC 2217, FF bytes and all.
    std::string log = path("log.txt"), state = path("state.txt");
    // The simulator's pty is also linked as COM243, but in this test it is reached only through
    // the serial server.
    Simulator &sim = start(243, {"--log", log, "--state", state});
    for (bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "raw");
        // A new server for each pass while the simulator and its state persist, so the second pass
        // starts from what the first wrote.
        SerialServer server(sim.pty(), rfc2217);
        const std::string address = server.address();
        // Frames are counted first so only this run's requests are compared.
        size_t before = Log_Frames(log).size();
        CliRun read = Run_Wine({win_command_line(), "--port", address, "read"}, dir_);
        ASSERT_EQ(read.code, 0) << read.err;
        std::vector<std::string> frames = Log_Frames(log);
        EXPECT_EQ(std::vector<std::string>(frames.begin() + (long)before, frames.end()), Read_All_Frames(3));

        Configuration c;
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(Config_From_Json(read.out, c, error, warnings)) << error;
        // 65280 is 0xFF00 and 65535 is 0xFFFF, and the row holds three FF bytes; RFC 2217 doubles
        // FF in data, so these values check that both transports carry FF unaltered.
        c.tx2.timeout = rfc2217 ? 65535 : 65280;
        c.tx1.commands[0] = {255, 5, 0x00, 0xFF, 0xFF, 0x00};
        Write_Text_File(path("c.json"), Config_To_Json(c));
        CliRun write = Run_Wine({win_command_line(), "--port", address, "write", "c.json", "--yes"}, dir_);
        EXPECT_EQ(write.code, 0) << write.err;
        // The row went with the first pass; the second changes the time-out alone.
        std::string changes = rfc2217 ? "1 change" : "2 changes";
        EXPECT_NE(write.out.find("Written and verified: " + changes + " on " + address + "."), std::string::npos)
            << write.out << write.err;
    }
    sim_->stop();
    Configuration kept = From_Sim_State(Load_Sim_State(state));
    EXPECT_EQ(kept.tx2.timeout, 65535);
    EXPECT_EQ(kept.tx1.commands[0], (CommandRow{255, 5, 0x00, 0xFF, 0xFF, 0x00}));

    // A free port with nothing listening: the command line must exit with 3 and say that no serial
    // server answers.
    CliRun refused = Run_Wine({win_command_line(), "--port", "tcp://127.0.0.1:" + std::to_string(Free_Tcp_Port()),
                               "read"}, dir_);
    EXPECT_EQ(refused.code, 3);
    EXPECT_NE(refused.err.find("does not answer: no serial server listens on that port"), std::string::npos)
        << refused.err;
}

}  // namespace
