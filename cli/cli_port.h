// Which port the command line talks through: the serial ports the system
// lists, and the one that --port names (a COM number, a path, or the one
// converter found).
#pragma once

#include <string>
#include <vector>

// One serial port of the system's device listing.
struct CliListedPort {
    std::string name;        // what the listing calls it ("ORN simulated Modbus converter")
    std::string node;        // its device node
    int number = 0;          // its port number (COM n)
    bool converter = false;  // its name holds "Modbus"
    int open_result = 0;     // what opening it gives now (0, or a COM_ERR_ code); 0 when not tried
};

// Every port of the listing that carries a port mark, each tried once; with
// converters_only, only the converters are tried (opening a port claims it,
// sets its line and, closing it, may drop DTR, which resets some boards).
// False when the system's device listing cannot be read.
bool Cli_List_Ports(std::vector<CliListedPort> &ports, bool converters_only = false);

// A port chosen for talking to the converter.
struct CliPort {
    int number = 0;          // the number this process opens it by
    std::string node;        // the device node it reaches
    bool own_number = true;  // false: a number of this process alone (a path without one)
    std::string label() const;   // "COM225 (/dev/pts/3)", or "/dev/pts/5"
};

// Finds the port that the --port argument names: "auto", "COMn" or a path.
// 0, or the exit code after saying on stderr why none could be chosen.
int Cli_Choose_Port(const std::string &argument, CliPort &port);

// The "ports" command: prints the listing with what opening each gives.
int Cli_Ports_Command(const std::string &format = "text");
