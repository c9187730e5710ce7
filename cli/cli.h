// The command line: orn-config with arguments runs here, without any
// display or Qt.  Returns the process's exit code.
#pragma once

int Cli_Main(int argc, char **argv);
