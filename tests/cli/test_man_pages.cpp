// The manual pages and the --help texts name the same commands and
// options: each one either tells of appears in the other.
#include "cli/cli.h"
#include "tests/cli/cli_support.h"
#include "tools/devsim/devsim_serve.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#ifndef ORN_SOURCE_DIR
#error "ORN_SOURCE_DIR must name the source tree"
#endif

namespace {

std::string output_of(const std::string &command)
{
    std::string out;
    // Stderr is merged into the pipe, so error output is captured too. If popen fails, the result
    // is an empty string.
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    char buf[4096];
    while (p && !feof(p)) {
        size_t n = fread(buf, 1, sizeof buf, p);
        out.append(buf, n);
    }
    if (p)
        pclose(p);
    return out;
}

void replace_all(std::string &s, const std::string &from, const std::string &to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` cannot
    // loop.
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
}

// The page as text: comments dropped, font changes and \- resolved.
std::string man_text(const std::string &page)
{
    std::string text;
    std::istringstream in(Read_Text_File(std::string(ORN_SOURCE_DIR) + "/docs/" + page));
    for (std::string line; std::getline(in, line);) {
        // Lines starting with .\" are troff comments and are dropped.
        if (line.rfind(".\\\"", 0) == 0)
            continue;
        for (const char *font : {"\\fB", "\\fI", "\\fR", "\\fP"})
            replace_all(line, font, "");
        replace_all(line, "\\-", "-");
        // \(em (an em dash) becomes a space, so an option just before it still counts as standing
        // apart.
        replace_all(line, "\\(em", " ");
        text += line + "\n";
    }
    return text;
}

// Every option named in a text: "--port", "-o" (single letters only),
// standing apart from what is around them.
std::set<std::string> options_in(const std::string &text)
{
    // An option must start at the text's start, after whitespace, or after one of [ ( , |. It must
    // end at the text's end, at whitespace, or at one of , ] = | ). So "[--port=N]" yields
    // "--port", while "-ab" and "--Port" yield nothing.
    auto before = [](char c) { return std::isspace((unsigned char)c) || std::strchr("[(,|", c); };
    auto after = [](char c) { return c == 0 || std::isspace((unsigned char)c) || std::strchr(",]=|)", c); };
    std::set<std::string> out;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && !before(text[i - 1])))
            continue;
        size_t end = i + 1;
        // A long option is "--" followed by a lowercase letter, then lowercase letters, digits and
        // hyphens. A short option is "-" followed by exactly one letter.
        if (text[end] == '-' && end + 1 < text.size() && std::islower((unsigned char)text[end + 1])) {
            for (end += 1; end < text.size() && (std::islower((unsigned char)text[end]) ||
                                                 std::isdigit((unsigned char)text[end]) || text[end] == '-');)
                ++end;
        } else if (std::isalpha((unsigned char)text[end])) {
            ++end;
        } else {
            continue;
        }
        if (after(end < text.size() ? text[end] : 0))
            out.insert(text.substr(i, end - i));
        // Scanning resumes at the option's last character. The loop's ++i then steps past it, so
        // "--port" is not seen again as "-port".
        i = end - 1;
    }
    return out;
}

// The commands listed under "Commands:" in the program's --help.
std::set<std::string> commands_in_help(const std::string &help)
{
    std::set<std::string> out;
    // The 10 skipped characters are "Commands:\n" itself. Each command line is indented two
    // spaces, and the name runs to the next space. The list ends at the first empty line.
    std::istringstream in(help.substr(help.find("Commands:\n") + 10));
    for (std::string line; std::getline(in, line) && !line.empty();)
        out.insert(line.substr(2, line.find(' ', 2) - 2));
    return out;
}

// The commands a page describes: its .SS headings.
std::set<std::string> commands_in_page(const std::string &text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(".SS ", 0) == 0) {
            std::string name = line.substr(4);
            // Quotes are stripped from the heading, and its first word is taken as the command
            // name.
            name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
            out.insert(name.substr(0, name.find(' ')));
        }
    return out;
}

TEST(ManPages, OrnConfigPageAndHelpNameTheSameCommandsAndOptions)
{
    std::string help = output_of(std::string(ORN_CONFIG_PATH) + " --help");
    std::set<std::string> commands = commands_in_help(help);
    ASSERT_EQ(commands, (std::set<std::string>{"ports", "read", "write", "diff", "check", "get", "set", "buffer", "set-id"}));
    std::string all_help = help;
    // Options are gathered from each command's own --help as well as the top-level one, since the
    // page documents all of them.
    for (const std::string &c : commands)
        all_help += output_of(std::string(ORN_CONFIG_PATH) + " " + c + " --help");
    std::string page = man_text("orn-config.1");
    EXPECT_EQ(commands_in_page(page), commands);
    EXPECT_EQ(options_in(page), options_in(all_help));
    // Without this, two empty sets would pass the equality check above.
    EXPECT_TRUE(options_in(all_help).count("--watch")) << "the options are found at all";
}

TEST(ManPages, OrnDevsimPageAndHelpNameTheSameOptions)
{
    std::string help = output_of(std::string(ORN_DEVSIM_PATH) + " --help");
    std::set<std::string> options = options_in(help);
    EXPECT_TRUE(options.count("--fault") && options.count("--help")) << help;
    // The page up to its WINDOWS section tells of this build's program;
    // that section of the Windows one, whose help is its own.
    const std::string page = man_text("orn-devsim.1");
    // The WINDOWS section runs from ".SH WINDOWS" to the next ".SH", or to the end of the page if
    // there is none.
    const size_t windows = page.find(".SH WINDOWS"), after = page.find(".SH", windows + 1);
    ASSERT_NE(windows, std::string::npos);
    std::string rest = page.substr(0, windows) + (after == std::string::npos ? "" : page.substr(after));
    EXPECT_EQ(options_in(rest), options);
    char *text = nullptr;
    size_t size = 0;
    // open_memstream captures what Devsim_Usage prints with true; that text is taken as the
    // Windows simulator's help. The caller frees the buffer after fclose.
    FILE *usage = open_memstream(&text, &size);
    Devsim_Usage(usage, true);
    std::fclose(usage);
    const std::set<std::string> on_windows = options_in(std::string(text, size));
    std::free(text);
    // Only one direction is checked here: every option in the WINDOWS section must be one the
    // Windows simulator accepts.
    for (const std::string &option : options_in(page.substr(windows, after - windows)))
        EXPECT_TRUE(on_windows.count(option)) << option << " is not an option of the Windows simulator";
    EXPECT_TRUE(on_windows.count("--port") && !on_windows.count("--com"));
}

}  // namespace

// This test program links no Qt library: the command line's code runs in it.
TEST(CommandLineCode, RunsInAProgramWithoutQt)
{
    // Cli_Main runs in-process with a writable argv, and its stdout is captured to check the
    // version line.
    char name[] = "orn-config", version[] = "--version";
    char *argv[] = {name, version, nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(Cli_Main(2, argv), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "orn-config 1.0\n");
}
