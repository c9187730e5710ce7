// What both shells of orn-devsim share: the options, the state file, the
// traffic log and the loop that answers requests on a line.  The pty shell
// (devsim_main.cpp, Linux) and the COM-port shell (devsim_port_main.cpp,
// Windows) give the loop their line as two functions.
#pragma once

#include "tools/devsim/devsim.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct DevsimOptions {
    std::string state_file;   // loaded at start, saved on every change
    std::string log_file;     // traffic log
    std::string link;         // pty shell: an extra symlink to the pty
    std::string com = "auto"; // pty shell: "auto", a number 225..256, or "" (--no-com)
    std::string port;         // COM-port shell: the port to serve ("COM8")
    int mode = -1;            // start in this mode when >= 0
    bool static_buffer = false;
};

// The line the loop answers on.  read_some: what has arrived, at most
// count bytes, waiting until the monotonic time deadline_s for the first
// (0: none, negative: the line failed).  write: every byte, in order.
struct DevsimLine {
    std::function<int(uint8_t *bytes, int count, double deadline_s)> read_some;
    std::function<void(const uint8_t *bytes, size_t count)> write;
};

// The options of the command line into o and sim.faults; false (with the
// reason on stderr) for one that is wrong.  --help prints the usage and
// ends the program.  for_port: the COM-port shell's options, else the pty
// shell's.
bool Devsim_Parse_Args(int argc, char **argv, DevsimOptions &o, std::vector<DevsimFault> &faults, bool for_port);
void Devsim_Usage(FILE *to, bool for_port);

// Makes the starting state (the state file's, --mode, --static-buffer) and
// opens the traffic log: 0, or the program's exit code with the reason on
// stderr.
int Devsim_Start(Devsim &sim, const DevsimOptions &o);

// Answers the requests that arrive on line until stop is set or the line
// fails; saves the state file on every change and at the end, and closes
// the log.
void Devsim_Serve(Devsim &sim, const DevsimOptions &o, const DevsimLine &line, const std::atomic<bool> &stop);
