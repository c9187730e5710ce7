// What the command-line tests share: orn-config run as a real process the
// way a user runs it (no display, no Qt platform), the frames Read all and
// Write all send written out from the converter's register map, and the
// simulator's traffic log and state file read back.
#pragma once

#include "config/configuration.h"
#include "tests/support/test_support.h"
#include "tools/devsim/devsim.h"

#include <string>
#include <vector>

struct CliRun {
    int code = -1;        // exit code; 128 + n when ended by signal n
    std::string out, err;
    double seconds = 0;   // how long it ran
};

// orn-config as a child process: DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM unset, the environment otherwise this process's plus
// `env` ("NAME=value"), standard input from stdin_fd (default /dev/null),
// run as `user` when one is named (setpriv; the caller is root), under
// `wrapper` when given (a command that runs it: strace ...).
class CliProcess {
public:
    CliProcess(const std::vector<std::string> &args, const std::vector<std::string> &env = {}, int stdin_fd = -1,
               const std::string &user = "", const std::vector<std::string> &wrapper = {});
    ~CliProcess();
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;

    // Reads what the process prints until `text` has appeared on stdout
    // (or stderr, when err is true) or the seconds are over: whether it did.
    bool wait_for(const std::string &text, double seconds, bool err = false);
    void signal(int signal_number);
    // Waits for the end (killing it after the seconds): its run.
    CliRun finish(double seconds = 60);

private:
    void pump(double until_s);
    int pid_ = -1;
    int out_ = -1, err_ = -1;
    double start_s_ = 0;
    CliRun run_;
};

CliRun Run_Cli(const std::vector<std::string> &args, const std::vector<std::string> &env = {});

// The request frames of Read all for a device in `mode`, and of Write all
// of c, as "01 03 1F 00 00 01 C2 F6" each.
std::vector<std::string> Read_All_Frames(int mode);
std::vector<std::string> Write_All_Frames(const Configuration &c);

// The frames of a simulator's traffic log, "rx" (requests) or "tx".
std::vector<std::string> Log_Frames(const std::string &log_path, const char *direction = "rx");

// The simulator's state file, read by the simulator's own parser.
DevsimState Load_Sim_State(const std::string &path);

// What a simulator's state holds, as a configuration.
Configuration From_Sim_State(const DevsimState &s);

// A configuration as the simulator starts (its documented initial one).
Configuration Initial_Configuration();

// A scratch folder with a device tree of no serial ports (ORN_SYS_ROOT), so
// that only the simulated converters of the run folder are listed, and a
// short reply allowance for the command line.
class CliTest : public ScratchDir {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string sys_;
};
