/*
 * Builds the folder layout the program expects and starts the toolkit for each test: bin/ becomes
 * the working folder and holds a link to each picture, help/ is linked beside it, the platform is
 * offscreen, window settings go to a per-test config home, and scripts run unattended. run_for
 * pumps the event queue in 10 ms steps until its deadline.
 */
#include "tests/support/ui_fixture.h"

#include "platform/serial.h"
#include "platform/ui_toolkit.h"

#include <cstdlib>
#include <filesystem>

#ifndef ORN_SOURCE_DIR
#error "ORN_SOURCE_DIR must name the source tree"
#endif
#ifndef ORN_BINARY_DIR
#error "ORN_BINARY_DIR must name the build tree"
#endif

namespace fs = std::filesystem;

void UiTree::SetUp()
{
    ScratchDir::SetUp();
    bin_ = dir_ + "/bin";
    fs::create_directory(bin_);
    fs::create_directory_symlink(std::string(ORN_SOURCE_DIR) + "/help", dir_ + "/help");
    for (const auto &picture : fs::directory_iterator(std::string(ORN_SOURCE_DIR) + "/pictures"))
        fs::create_symlink(picture.path(), bin_ + "/" + picture.path().filename().string());
    fs::current_path(bin_);
    // Set before Ui_Init so the toolkit picks the offscreen platform when it starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // What the window remembers goes to this test's own folder.
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    // Static so argc and argv outlive SetUp for as long as the toolkit holds them.
    static int argc = 1;
    static char name[] = "orn-tests";
    static char *argv[] = {name, nullptr};
    Ui_Init(argc, argv);
    Ui_Script_Unattended(1);
}

void UiTree::run_for(double seconds)
{
    double until = Now_S() + seconds;
    // A do-while, so at least one turn of the queue runs even for zero seconds.
    do {
        ProcessSystemEvents();
        Delay(0.01);
    } while (Now_S() < until);
}

std::string Screens_Dir()
{
    std::string dir = std::string(ORN_BINARY_DIR) + "/screens";
    fs::create_directories(dir);
    return dir;
}
