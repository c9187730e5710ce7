// The command line's arguments (CLI11), and the command they name.
#include "cli/cli.h"

#include "cli/cli_commands.h"
#include "cli/cli_port.h"
#include "cli/cli_words.h"
#include "platform/process.h"
#include "platform/serial.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef ORN_VERSION
// A build that does not define ORN_VERSION still compiles; --version then prints "unknown".
#define ORN_VERSION "unknown"
#endif

namespace {

constexpr char kDescription[] =
    "orn-config configures the two-port serial protocol converter over its USB virtual COM port, as Modbus RTU\n"
    "master of the converter (slave 1). Without arguments it opens its window; with a command it runs without\n"
    "any display.";

constexpr char kFooter[] =
    "The port (--port P):\n"
    "  auto           the one converter found: a listed serial port whose name holds \"Modbus\" and that opens\n"
    "                 (the default; an error lists the candidates when there are none or several); no other\n"
    "                 port is opened\n"
    "  COMn           port number n, 1 to 256 (COM97 is /dev/ttyACM0; see orn-config ports)\n"
    "  tcp://HOST:PORT\n"
    "                 a serial server on another machine that passes the bytes as they are (ser2net's tcp)\n"
    "  rfc2217://HOST:PORT\n"
    "                 a serial server that speaks RFC 2217 (ser2net's telnet(rfc2217)); it is told 9600 8N1\n"
    "  PATH           a device node or a link to one, e.g. /dev/ttyACM0 or /dev/pts/5\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  the device refused or did not answer; diff: device and file differ; write: verify failed;\n"
    "     check: a command row breaks a Modbus rule\n"
    "  2  usage or file error, several converters found, or a write not confirmed on a terminal\n"
    "  3  the port could not be found or opened\n"
    "  130  Ctrl+C or SIGTERM stopped a write or set-id after the exchange in flight (a second one ends at once)\n"
    "\n"
    "Environment:\n"
    "  ORN_RUN_DIR             folder of the simulated converters' port links (COM225-COM256)\n"
    "  ORN_SYS_ROOT            device tree the port listing reads instead of /sys\n"
    "  ORN_REPLY_ALLOWANCE_S   seconds a reply may take to start (default 1; --timeout wins)\n"
    "\n"
    "Run 'orn-config COMMAND --help' for a command's options; see also orn-config(1).";

// ORN_REPLY_ALLOWANCE_S: false when it is set and no number of seconds.
bool take_reply_allowance()
{
    // Unset or empty leaves the built-in default timeout in place and is not an error.
    const char *text = std::getenv("ORN_REPLY_ALLOWANCE_S");
    if (!text || !*text)
        return true;
    char *end = nullptr;
    double s = std::strtod(text, &end);
    // *end must be the terminating zero, so trailing text is refused: "2s" fails, "0.5" passes.
    // The range excludes 0 and includes 60.
    if (*end || !std::isfinite(s) || s <= 0 || s > 60) {
        std::fprintf(stderr, "orn-config: ORN_REPLY_ALLOWANCE_S=%s: not a number of seconds from 0 to 60\n", text);
        return false;
    }
    // This is set before --timeout is read, so the command-line value, when given, replaces it.
    Com_Set_Default_Timeout(s);
    return true;
}

// A number from lo to hi (the help names only the value's name).
CLI::Validator within(double lo, double hi, const std::string &name)
{
    // CLI11 treats an empty string from the check as success and any other string as the error
    // message. For example, --timeout 0 gives: not a number from 0.001 to 60: "0".
    return CLI::Validator(
        [lo, hi](std::string &text) -> std::string {
            char *end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end || !std::isfinite(v) || v < lo || v > hi) {
                char range[64];
                std::snprintf(range, sizeof range, "%g to %g", lo, hi);
                return "not a number from " + std::string(range) + ": \"" + text + "\"";
            }
            return {};
        },
        "", name);
}

}  // namespace

int Cli_Main(int argc, char **argv)
{
    // The start time is the zero from which --trace measures the times of frames.
    CliGlobal g;
    g.start_s = Monotonic_S();

    CLI::App app{kDescription, "orn-config"};
    app.set_version_flag("--version", "orn-config " ORN_VERSION, "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Exactly one command: none, or an unknown word, ends in the parse error rewritten below.
    app.require_subcommand(1);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    // Lets the options of the main command, --port, --trace and --timeout, also appear after a
    // command's name.
    app.fallthrough();   // --port and --trace also after the command
    app.add_option("--port", g.port, "The converter's port: auto (the default), COMn, a path, tcp://HOST:PORT or rfc2217://HOST:PORT")
        ->type_name("P");
    app.add_flag("--trace", g.trace, "Print every frame sent (>), received (<) and dropped (x) on stderr, with times");
    // 0 stands for "not given": the check only accepts values from 0.001 upwards.
    double timeout_s = 0;
    app.add_option("--timeout", timeout_s, "Seconds a reply may take to start (default 1)")
        ->type_name("S")
        ->check(within(0.001, 60, "S"));

    std::string list_format = "text";
    auto *ports = app.add_subcommand("ports", "List every serial port: name, node, COM number, whether it opens");
    ports->add_option("--format", list_format, "text (the default) or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "json"}));

    // Several commands bind the same variables (file, yes, key). Only one command is parsed in a
    // run, so they never hold values from two commands.
    std::string output, format = "json";
    auto *read = app.add_subcommand("read", "Read the converter's whole configuration");
    read->add_option("-o,--output", output, "Write it to FILE (- or none: standard output); the folder is checked first")
        ->type_name("FILE");
    read->add_option("--format", format, "json (the file format, the default) or text")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"json", "text"}));

    std::string file;
    bool yes = false, all = false;
    auto *write = app.add_subcommand(
        "write", "Write a configuration file to the converter: shows what changes, asks, writes it, reads back");
    write->add_option("FILE", file, "The configuration file (JSON, as read writes it; - for standard input)")
        ->required();
    write->add_flag("-y,--yes", yes, "Write without asking");
    write->add_flag("--all", all, "Send every setting and row, not only those that differ");

    std::string diff_format = "text";
    auto *diff = app.add_subcommand("diff", "Compare the converter with a configuration file (exit 1 when they differ)");
    diff->add_option("FILE", file, "The configuration file (- for standard input)")->required();
    diff->add_option("--format", diff_format, "text (the default) or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "json"}));

    auto *check = app.add_subcommand(
        "check", "Check a configuration file's command rows against the Modbus rules (exit 1 when one is broken)");
    check->add_option("FILE", file, "The configuration file (- for standard input)")->required();

    std::string key, value;
    auto *get = app.add_subcommand("get", "Read one setting or command row (tx1.baud, tx2.commands.5)");
    get->add_option("KEY", key, "A key of the configuration file, or txN.commands.ROW")->required();
    auto *set = app.add_subcommand("set", "Write one setting or command row alone, and read it back");
    set->add_option("KEY", key, "A key of the configuration file, or txN.commands.ROW")->required();
    set->add_option("VALUE", value,
                    "A number; a baud rate (19200) or format (8E1) for those; a row as slave,function,address,count")
        ->required();
    set->add_flag("-y,--yes", yes, "Write without asking");

    double watch_s = 0;
    // 0 means no count was given. Cli_Buffer then reads once, unless --watch is set, in which case
    // it reads until stopped.
    long count = 0;
    std::string buffer_format = "text";
    auto *buffer = app.add_subcommand("buffer", "Read the 500-word data buffer, once or repeatedly");
    buffer->add_option("--watch", watch_s, "Read again every SECONDS (e.g. 0.5) until Ctrl+C")
        ->type_name("SECONDS")
        ->check(within(0.001, 86400, "SECONDS"));
    buffer->add_option("--count", count, "Stop after N reads")->type_name("N")->check(within(1, 1e9, "N"));
    buffer->add_option("--format", buffer_format, "text (the default), csv or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "csv", "json"}));

    int id = 0;
    auto *set_id = app.add_subcommand("set-id", "Change the converter's own slave address on its field ports");
    set_id->add_option("N", id, "The new slave address, 0 to 65535")->required()->check(within(0, 65535, "N"));
    set_id->add_flag("-y,--yes", yes, "Change it without asking");

    // Every command gets the same help flag and is listed under "Commands" in the help.
    for (CLI::App *sub : {ports, read, write, diff, check, get, set, buffer, set_id})
    {
        sub->set_help_flag("-h,--help", "Print this help and exit");
        sub->group("Commands");
    }
    app.footer(kFooter);

    // The arguments in UTF-8 whatever the system's own encoding (file names).
    std::vector<std::string> args = Process_Arguments(argc, argv);
    // These pointers point into args, which stays alive until the parse is done.
    std::vector<const char *> arg_p;
    for (const std::string &a : args)
        arg_p.push_back(a.c_str());
    try {
        app.parse((int)arg_p.size(), arg_p.data());
    } catch (const CLI::ParseError &e) {
        // CLI11 reports --help and --version as parse errors with exit code 0; app.exit prints
        // them.
        if (e.get_exit_code() == 0)
            return app.exit(e);   // --help, --version
        std::string what = e.what();
        // CLI11's message for a missing command is replaced by one that names what was typed, for
        // example "foo" is no command: ports, read, ....
        if (what.find("subcommand is required") != std::string::npos) {
            std::vector<std::string> rest = app.remaining();
            what = rest.empty() ? "a command is needed" : "\"" + rest.front() + "\" is no command";
            what += ": ports, read, write, diff, check, get, set, buffer or set-id";
        }
        std::fprintf(stderr, "orn-config: %s\nRun 'orn-config --help' for the commands and their options.\n",
                     what.c_str());
        return CLI_USAGE;
    }
    // The environment is checked only after a successful parse, so --help still works with a bad
    // ORN_REPLY_ALLOWANCE_S.
    if (!take_reply_allowance())
        return CLI_USAGE;
    // The environment's value is applied first, so this call makes --timeout take precedence over
    // it.
    if (timeout_s > 0)
        Com_Set_Default_Timeout(timeout_s);   // over the environment's
    // Stop requests are caught before any command opens a port, so each command meets them with
    // its own handling.
    Cli_Catch_Signals();

    // Exactly one of these commands has parsed: the first match runs and its result is the exit
    // code.
    if (ports->parsed())
        return Cli_Ports_Command(list_format);
    if (read->parsed())
        return Cli_Read(g, output, format);
    if (write->parsed())
        return Cli_Write(g, file, yes, all);
    if (diff->parsed())
        return Cli_Diff(g, file, diff_format);
    if (check->parsed())
        return Cli_Check(file);
    if (get->parsed())
        return Cli_Get(g, key);
    if (set->parsed())
        return Cli_Set(g, key, value, yes);
    if (buffer->parsed())
        return Cli_Buffer(g, watch_s, count, buffer_format);
    if (set_id->parsed())
        return Cli_Set_Id(g, id, yes);
    // Covers the case where no command above was parsed, ending with the usage exit code.
    return CLI_USAGE;
}
