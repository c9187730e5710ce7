/*
 * Finds the serial port the command line talks through, and prints the system's port listing.
 * Cli_List_Ports reads the device listing's names and keeps each line that carries a port number.
 * It splits each such line into a name and a node, and, unless told to try converters alone, opens
 * each port once and records the result. Cli_Choose_Port clears the CliPort it fills and then
 * hands the --port argument to one chooser. "auto" or empty picks the one converter that opens. A
 * network address or a path gets a number of this process, which turns own_number off. A COM name
 * is taken as it stands. Each failure is said on stderr and returned as a CliExit code.
 */
#include "cli/cli_port.h"

#include "platform/device_names.h"

#include "cli/cli_words.h"
#include "config/words.h"
#include "discovery/port_names.h"
#include "platform/device_list.h"
#include "platform/net_port.h"
#include "platform/orn_status.h"
#include "platform/port_map.h"
#include "platform/serial.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Splits "NAME - NODE (COMn)" into its name and node; a line that names no
// node ("NAME (COMn)", as Windows names its ports) gives its name, and the
// node the port number reaches (none on Windows).
void split_line(const std::string &line, CliListedPort &p)
{
    // rfind takes the last " (COM", so a name that holds that text itself still splits at the port
    // mark. The dash is searched for only before that mark.
    size_t mark = line.rfind(" (COM");
    size_t dash = mark == std::string::npos ? std::string::npos : line.rfind(" - ", mark);
    // Only a dash followed by "/" starts a node: "A - /x (COM5)" gives name "A" and node "/x",
    // while "USB - Serial (COM3)" keeps "USB - Serial" as its name.
    if (dash != std::string::npos && line.compare(dash + 3, 1, "/") == 0) {
        p.name = line.substr(0, dash);
        p.node = line.substr(dash + 3, mark - dash - 3);
        return;
    }
    p.name = mark == std::string::npos ? line : line.substr(0, mark);
    // The node comes from the port number, so the caller must set p.number before calling.
    p.node = Port_Node_Of(p.number);
}

// Builds the indented list used in error messages: a port that failed to open shows why it failed,
// and any other port shows its label.
std::string list_of(const std::vector<CliListedPort> &ports)
{
    std::string out;
    for (const CliListedPort &p : ports)
        out += "\n  " + (p.open_result < 0 ? Open_Failure_Words(p.number, p.open_result, 0)
                                           : CliPort{p.number, p.node}.label());
    return out;
}

// Counts only the converters that opened during the listing. Exactly one is taken. More than one
// is a usage error that lists them. None is a port error, whose words tell whether no converter
// was listed or none of them opened.
int choose_converter(CliPort &port)
{
    std::vector<CliListedPort> ports, converters, usable;
    // true keeps the listing from opening ports that are not converters.
    if (!Cli_List_Ports(ports, true)) {
        std::fprintf(stderr, "orn-config: the system's list of serial ports cannot be read; name the port with "
                             "--port\n");
        return CLI_PORT;
    }
    for (const CliListedPort &p : ports)
        if (p.converter) {
            converters.push_back(p);
            if (p.open_result >= 0)
                usable.push_back(p);
        }
    if (usable.size() == 1) {
        port.number = usable[0].number;
        port.node = usable[0].node;
        return 0;
    }
    if (usable.size() > 1) {
        std::fprintf(stderr, "orn-config: %zu converters found; choose one with --port:%s\n", usable.size(),
                     list_of(usable).c_str());
        return CLI_USAGE;
    }
    if (converters.empty())
        std::fprintf(stderr, "orn-config: no converter found: no serial port's name holds \"Modbus\"; plug the "
                             "converter in, or name its port with --port\n");
    else
        std::fprintf(stderr, "orn-config: no converter found that opens:%s\n", list_of(converters).c_str());
    return CLI_PORT;
}

// A path: its own number if it has one (a node of the numbered families,
// a run-folder link, or a node that one of those leads to), else one of
// this process's.
int choose_path(const std::string &path, CliPort &port)
{
    std::string real;
    // A negative number means the path reaches no device. A positive one is the port's own number.
    // Zero means the path has no number of its own, so one of this process's is attached to it.
    int n = Port_Number_Of_Path(path, real);
    if (n < 0) {
        std::fprintf(stderr, "orn-config: cannot open %s: no such device\n", path.c_str());
        return CLI_PORT;
    }
    port.node = real;
    if (n) {
        port.number = n;
        return 0;
    }
    // Clearing own_number makes label() show the node alone.
    port.own_number = false;
    port.number = Port_Attach_Node(real);
    // 0 from the attach means no number was free.
    if (!port.number) {
        std::fprintf(stderr, "orn-config: cannot open %s: every port number is taken\n", path.c_str());
        return CLI_PORT;
    }
    return 0;
}

// A serial server over the network: a number of this process for its address.
int choose_network(const std::string &argument, CliPort &port)
{
    NetAddress address;
    std::string why;
    // A bad address is the argument's fault, so it gives CLI_USAGE; a failed attach gives
    // CLI_PORT.
    if (!Net_Address_Parse(argument, address, why)) {
        std::fprintf(stderr, "orn-config: --port %s: %s\n", argument.c_str(), why.c_str());
        return CLI_USAGE;
    }
    port.own_number = false;
    port.node = address.text();
    port.number = Net_Port_Attach(address);
    if (!port.number) {
        std::fprintf(stderr, "orn-config: cannot open %s: every network port number is taken\n", argument.c_str());
        return CLI_PORT;
    }
    return 0;
}

}  // namespace

// With its own number the label is "COM5 (/dev/ttyUSB0)", or "COM5" with no node. Otherwise it is
// the node alone, because the number means nothing outside this process.
std::string CliPort::label() const
{
    if (!own_number)
        return node;
    return "COM" + std::to_string(number) + (node.empty() ? "" : " (" + node + ")");
}

bool Cli_List_Ports(std::vector<CliListedPort> &ports, bool converters_only)
{
    // Cleared first, so a listing that cannot be read leaves the vector empty.
    ports.clear();
    std::vector<std::string> lines;
    if (!Device_List_Friendly_Names(lines))
        return false;
    for (const std::string &line : lines) {
        CliListedPort p;
        p.number = find_COMx(line.c_str());
        if (!p.number)
            continue;
        split_line(line, p);
        p.converter = find_COMx_ORN(line.c_str()) == 1;
        // Ports that are skipped are still listed, with open_result 0 because they were never
        // tried.
        if (converters_only && !p.converter) {
            ports.push_back(p);
            continue;
        }
        // A non-negative result means the port opened. It is stored as 0 and the port is closed
        // again at once. A negative result is kept as the code that Open_Failure_Words explains.
        p.open_result = OpenCom(p.number, "");
        if (p.open_result >= 0) {
            p.open_result = 0;
            CloseCom(p.number);
        }
        ports.push_back(p);
    }
    return true;
}

int Cli_Choose_Port(const std::string &argument, CliPort &port)
{
    // The reset leaves own_number true and drops anything left from an earlier choice.
    port = CliPort{};
    if (argument.empty() || argument == "auto")
        return choose_converter(port);
    if (Net_Address_Named(argument))
        return choose_network(argument, port);
    // A negative number is a COM name out of range. Zero means the argument is not a COM name at
    // all, so it is tried as a path.
    int n = Port_Number_Of_Name(argument);
    if (n < 0) {
        std::fprintf(stderr, "orn-config: --port %s: port numbers run from COM1 to COM256\n", argument.c_str());
        return CLI_USAGE;
    }
    if (n > 0) {
        port.number = n;
        port.node = Port_Node_Of(n);
        return 0;
    }
    return choose_path(argument, port);
}

int Cli_Ports_Command(const std::string &format)
{
    std::vector<CliListedPort> ports;
    // The full listing is used here, so every listed port is opened once.
    if (!Cli_List_Ports(ports)) {
        std::fprintf(stderr, "orn-config: the system's list of serial ports cannot be read\n");
        return CLI_PORT;
    }
    if (format == "json") {
        nlohmann::json list = nlohmann::json::array();
        for (CliListedPort &p : ports) {
            if (p.node.empty())
                p.node = Port_Device_Path(p.number);
            nlohmann::json entry = {{"port", "COM" + std::to_string(p.number)}, {"node", p.node},
                                    {"converter", p.converter}, {"name", p.name}, {"opens", p.open_result >= 0}};
            if (p.open_result < 0)
                entry["why"] = Open_Failure_Words(p.number, p.open_result, 0);
            list.push_back(entry);
        }
        std::printf("%s\n", list.dump(2).c_str());
        return CLI_OK;
    }
    // A system with no serial ports is not an error: the words go to stderr, and the exit is
    // CLI_OK.
    if (ports.empty()) {
        std::fprintf(stderr, "orn-config: no serial ports found\n");
        return CLI_OK;
    }
    // Each width starts at 4, the width of the header words. The port column needs 3 + digits:
    // COM12 is 5 wide. The CONVERTER column is fixed at 9, its header's length.
    size_t w_port = 4, w_node = 4, w_name = 4;
    for (CliListedPort &p : ports) {
        if (p.node.empty())
            p.node = Port_Device_Path(p.number);   // Windows: \\.\COMn
        w_port = std::max(w_port, 3 + std::to_string(p.number).size());
        w_node = std::max(w_node, p.node.size());
        w_name = std::max(w_name, p.name.size());
    }
    std::printf("%-*s  %-*s  %-9s  %-*s  %s\n", (int)w_port, "PORT", (int)w_node, "NODE", "CONVERTER", (int)w_name,
                "NAME", "OPENS");
    for (const CliListedPort &p : ports) {
        std::string com = "COM" + std::to_string(p.number);
        std::string opens = p.open_result >= 0 ? "yes" : "no: " + Open_Failure_Words(p.number, p.open_result, 0);
        std::printf("%-*s  %-*s  %-9s  %-*s  %s\n", (int)w_port, com.c_str(), (int)w_node, p.node.c_str(),
                    p.converter ? "yes" : "no", (int)w_name, p.name.c_str(), opens.c_str());
    }
    return CLI_OK;
}
