// A peer that knows nothing of our code: what the command line wrote, mbpoll
// (libmodbus's master) reads back from the simulated converter.
#include "config/config_file.h"
#include "tests/cli/cli_support.h"

#include <cstdio>

namespace {

std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    return out;
}

class CliPeers : public CliTest {};

TEST_F(CliPeers, SingleRegistersWrittenByTheCommandLineReadBackTheSameThroughMbpoll)
{
    Simulator sim(225);
    Configuration c = Initial_Configuration();
    c.mode = 2;
    c.tx1 = {5, 1, 3000, 250, c.tx1.commands};
    c.tx2 = {7, 3, 12, 65535, c.tx2.commands};
    Write_Text_File(path("c.json"), Config_To_Json(c));
    CliRun write = Run_Cli({"write", "c.json", "--yes"});
    ASSERT_EQ(write.code, 0) << write.err;

    // -0: register numbers as the converter counts them (PDU addresses).
    std::string mbpoll = "mbpoll -m rtu -b 9600 -P none -a 1 -0 -1 -o 2 -t 4:hex ";
    std::string out = run(mbpoll + "-r 1 -c 4 " + sim.pty()) + run(mbpoll + "-r 6 -c 2 " + sim.pty()) +
                      run(mbpoll + "-r 10 -c 4 " + sim.pty());
    const struct {
        int address;
        int value;
    } expected[] = {
        {1, 2}, {2, 1}, {3, 5}, {4, 1}, {6, 7}, {7, 3}, {10, 3000}, {11, 250}, {12, 12}, {13, 65535},
    };
    for (auto e : expected) {
        char line[32];
        std::snprintf(line, sizeof line, "[%d]: \t0x%04X", e.address, e.value);
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
}

}  // namespace
