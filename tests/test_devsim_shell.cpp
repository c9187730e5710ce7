// orn-devsim as a process: how it makes itself known, and how it ends.
#include "platform/port_map.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test works in a scratch directory, so links and state files made with path() belong to that
// test alone.
class DevsimShell : public ScratchDir {};

TEST_F(DevsimShell, EndsCleanlyOnEitherSignalRemovingItsLinksAndSavingItsState)
{
    // With both SIGTERM and SIGINT, the process must exit with status 0 and remove its own link,
    // the port's link and the port's .pid file. It must also write the state file, which must show
    // the mode it was given.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Simulator sim(232, {"--link", path("sim-link"), "--state", path("s.txt"), "--mode", "1"});
        EXPECT_EQ(readlink_of(path("sim-link")), sim.pty());
        EXPECT_EQ(readlink_of(Port_Device_Path(232)), sim.pty());
        EXPECT_TRUE(File_Exists(Port_Device_Path(232) + ".pid"));
        int status = sim.stop(sig);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(File_Exists(path("sim-link")));
        EXPECT_FALSE(File_Exists(Port_Device_Path(232)));
        EXPECT_FALSE(File_Exists(Port_Device_Path(232) + ".pid"));
        EXPECT_NE(Read_Text_File(path("s.txt")).find("mode = 1\n"), std::string::npos);
    }
}

TEST_F(DevsimShell, TakesOverAPortNumberThatAKilledSimulatorLeftBehind)
{
    {
        // The simulator is killed with SIGKILL inside its own scope. The next one on port 233
        // starts while the dead one's .pid file is still there.
        Simulator first(233);
        first.kill_hard();
    }
    EXPECT_TRUE(File_Exists(Port_Device_Path(233) + ".pid")) << "SIGKILL leaves its claim behind";
    Simulator second(233);
    EXPECT_EQ(readlink_of(Port_Device_Path(233)), second.pty());
}

TEST_F(DevsimShell, RefusesAPortNumberALiveSimulatorHolds)
{
    Simulator first(234);
    // Starting a second simulator on a port a live one holds throws, and the port's link still
    // points to the first one's pty.
    EXPECT_THROW(Simulator second(234), std::runtime_error);
    EXPECT_EQ(readlink_of(Port_Device_Path(234)), first.pty());
}

// What orn-devsim says on its error output and its exit status for
// --com ARG (and other arguments after it).
static std::pair<std::string, int> refusal_of(const std::string &arg, const std::string &more = "")
{
    // The order "2>&1 >/dev/null" sends stderr into the pipe and then throws stdout away, so only
    // the error text is read.
    std::string cmd = "'" + std::string(ORN_DEVSIM_PATH) + "' --com " + arg + " " + more + " 2>&1 >/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    std::string said;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p))
        said += buf;
    // If popen failed, or the process did not exit normally, the status returned is -1.
    int status = p ? pclose(p) : -1;
    return {said, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(DevsimShell, SaysWhyItCannotTakeAPortNumber)
{
    // A live holder on 236 makes "--com 236" the taken case, unlike the out-of-range and
    // non-numeric cases.
    Simulator holder(236);
    const struct {
        const char *arg, *said;
    } cases[] = {
        {"5", "orn-devsim: --com 5: the number must be 225..256, or auto\n"},
        {"257", "orn-devsim: --com 257: the number must be 225..256, or auto\n"},
        {"x", "orn-devsim: --com x: the number must be 225..256, or auto\n"},
        {"236", "orn-devsim: COM236 is taken by another simulator; pick another number or auto\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        auto [said, status] = refusal_of(c.arg);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(status, 1);
    }
    // A simulator refused leaves no link of its own behind.
    EXPECT_EQ(refusal_of("236", "--link '" + path("sim-link") + "'").second, 1);
    EXPECT_FALSE(std::filesystem::is_symlink(path("sim-link")));
}

TEST_F(DevsimShell, RefusesAStateFileItCannotRead)
{
    Write_Text_File(path("bad.txt"), "mode = three\n");
    // "three" is not a number, so the start fails. The bad file must be left as it was and not
    // replaced by a saved state.
    EXPECT_THROW(Simulator sim(235, {"--state", path("bad.txt")}), std::runtime_error);
    EXPECT_EQ(Read_Text_File(path("bad.txt")), "mode = three\n") << "a refused file is not overwritten";
}

}  // namespace
