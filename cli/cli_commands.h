// The commands of the command line that talk to the converter.  Each
// returns the process's exit code (CliExit) and says what went wrong on
// stderr; results go to stdout.
#pragma once

#include <string>

// What every command is given.
struct CliGlobal {
    std::string port = "auto";   // --port
    bool trace = false;          // --trace: every frame on stderr
    double start_s = 0;          // the program's start on the monotonic clock
};

// output and file: "-" is standard output and input.
int Cli_Read(const CliGlobal &g, const std::string &output, const std::string &format);
// all: every write of Write all, not only what differs.
int Cli_Write(const CliGlobal &g, const std::string &file, bool yes, bool all);
// The Modbus rules on the command rows a file would send (no converter
// needed): a line per finding, exit 1 when a rule is broken.
int Cli_Check(const std::string &file);
// format: "text" or "json".
int Cli_Diff(const CliGlobal &g, const std::string &file, const std::string &format);
// One setting or command row ("tx1.baud", "tx2.commands.5"): read it, or
// write it alone (reading it back).
int Cli_Get(const CliGlobal &g, const std::string &key);
int Cli_Set(const CliGlobal &g, const std::string &key, const std::string &value, bool yes);
// watch_s 0: one read after another; count 0: until Ctrl+C (or one read
// when not watching).
int Cli_Buffer(const CliGlobal &g, double watch_s, long count, const std::string &format);
int Cli_Set_Id(const CliGlobal &g, int id, bool yes);

// Ctrl+C and SIGTERM.  While a watch runs they end it after the read in
// progress; at any other time the port is released at once and the
// program ends by the signal.
void Cli_Catch_Signals();
