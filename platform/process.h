// The running program's dealings with the system outside its ports and
// files: its arguments as text, its terminal, and the requests to stop it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The program's arguments in UTF-8 (on Windows taken from the system's
// UTF-16 command line; elsewhere argv as it is).
std::vector<std::string> Process_Arguments(int argc, char **argv);

// Whether standard input is a terminal someone can answer on.
bool Stdin_Is_Terminal();
// Whether standard error is a terminal a person watches (progress is shown
// there, never into a file or a pipe).
bool Stderr_Is_Terminal();
// Standard input, whole, up to limit bytes: 1; 0 when it cannot be read; -1
// when it holds more (not read further).
int Stdin_Read_All(std::string &text, size_t limit);

// Ctrl+C and the requests to end the program (SIGINT and SIGTERM; on
// Windows also Ctrl+Break, the console closing, log-off and shut-down) call on_stop, from a
// signal handler or from another thread: it may only set a flag.  When it
// returns true the program goes on; when false the program lets go of
// every port and ends as the request means.  A write to a closed pipe
// becomes a failed write, not the end of the program.
void Process_On_Stop(bool (*on_stop)());

// The program has let go of its ports after a stop request that on_stop
// let it survive.  On Windows the console closing, log-off and shut-down
// end the program as soon as it has been told: the telling waits for this
// (4.5 s at most) so that the program ends with its ports closed.
void Process_Let_Go();

// Sleeps until the monotonic time until_s (Monotonic_S), or less: a stop
// request that on_stop let the program survive ends the sleep at once.
void Process_Sleep_Until(double until_s);
