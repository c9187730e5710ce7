// The program's folders point one way: each includes only itself and the
// folders below it, so no two include each other; nothing below the window
// knows of it; Qt and the operating system are reached only through
// platform/.  Read from the sources themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#ifndef ORN_SOURCE_DIR
#error "ORN_SOURCE_DIR must name the source tree"
#endif

namespace fs = std::filesystem;

namespace {

// Lowest first: a folder may include its own headers and those of lower ranks.
const std::map<std::string, int> kRank = {
    {"platform", 0},   // serial ports, files, clocks, the toolkit over Qt
    {"modbus", 1},     // frames and exchanges
    {"tools", 1},      // the simulated converter (over platform/)
    {"config", 2},     // the configuration as data, the device session
    {"ui", 3},         // the panels' ids, the window's shared state
    {"lang", 4},       // the two languages and help
    {"discovery", 5},  // the ports and the scan panel
    {"panel", 6},      // the main panel and the session's outcomes on it
    {"cli", 6},        // the command line
    {"menu", 7},       // the main panel's menus
    {"app", 8},        // start-up, the event loop, the ways out
};

struct Include {
    std::string file;   // relative to the source tree
    std::string header;
};

std::vector<Include> includes_of(const std::string &folder, const std::regex &pattern)
{
    std::vector<Include> out;
    for (const auto &entry : fs::recursive_directory_iterator(std::string(ORN_SOURCE_DIR) + "/" + folder)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, pattern))
                out.push_back({fs::relative(entry.path(), ORN_SOURCE_DIR).string(), m[1]});
        }
    }
    return out;
}

TEST(Layers, EachFolderIncludesOnlyItselfAndTheFoldersBelowIt)
{
    const std::regex own(R"re(^\s*#\s*include\s+"([a-z]+)/)re");
    int checked = 0;
    for (const auto &[folder, rank] : kRank) {
        for (const Include &inc : includes_of(folder, own)) {
            ++checked;
            auto it = kRank.find(inc.header);
            ASSERT_NE(it, kRank.end()) << inc.file << " includes from " << inc.header << "/, a folder of no known layer";
            EXPECT_TRUE(it->second < rank || inc.header == folder)
                << inc.file << " includes " << inc.header << "/: upward or sideways";
        }
    }
    EXPECT_GT(checked, 200) << "the sources were found";
}

TEST(Layers, QtAndTheOperatingSystemOnlyInPlatform)
{
    // Qt's headers, and the system's own (POSIX, Win32), stay behind platform/.
    const std::regex system(R"re(^\s*#\s*include\s+<(Q[A-Za-z]+|qt[a-z]*/|windows\.h|unistd\.h|termios\.h|sys/|fcntl\.h|pthread\.h)[^>]*>)re");
    for (const auto &[folder, rank] : kRank) {
        if (folder == "platform" || folder == "tools")
            continue;   // the simulator's pty shell is Linux's own
        for (const Include &inc : includes_of(folder, system))
            ADD_FAILURE() << inc.file << " includes <" << inc.header << "...>";
    }
}

}  // namespace
