// The Windows backends where no serial line is needed: files and folders
// with names beyond ASCII, the port numbers, ports that do not open, the
// clocks and waits, and the port listing.  Run under Wine by the test
// command, or on Windows.
#include "config/config_file.h"
#include "discovery/port_names.h"
#include "platform/clock.h"
#include "platform/device_list.h"
#include "platform/orn_status.h"
#include "platform/port_map.h"
#include "platform/program_folder.h"
#include "platform/serial.h"
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace {

// Builds the path from the bytes as UTF-8 through u8string, so names beyond ASCII do not go
// through the system code page; text_of converts back the same way.
fs::path u8(const std::string &s) { return fs::path(std::u8string(s.begin(), s.end())); }
std::string text_of(const fs::path &p)
{
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// A fresh folder whose name holds letters of three scripts, made the
// working folder for the test.
class WinFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        // The process id and test name keep folders of concurrent runs and tests apart; the folder
        // is cleared first in case an earlier run left it behind.
        dir_ = fs::temp_directory_path() / u8("orn-配置-Müller-" + std::to_string(GetCurrentProcessId()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        ASSERT_TRUE(fs::create_directories(dir_));
        fs::current_path(dir_);
        // Run in both SetUp and TearDown, after the working folder changes, so every test starts
        // from the same data-folder state.
        Data_Folder_Reset();
    }
    void TearDown() override
    {
        // The old working folder is restored before removal, since Windows refuses to remove a
        // process's current folder; the error_code overload keeps a failed removal from throwing.
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        Data_Folder_Reset();
    }
    // Joined with a backslash as the Windows backends expect; the result is UTF-8 text.
    std::string path(const std::string &name) const { return text_of(dir_) + "\\" + name; }
    fs::path old_, dir_;
};

TEST_F(WinFolder, TextFilesWithNamesBeyondAsciiAreWrittenAndReadWhole)
{
    std::string name = path("Data_buf ÄÖÜ 數據.txt");
    EXPECT_TRUE(Text_File_Replace(name.c_str(), "first text, longer\n"));
    // The second text is shorter than the first, so reading back exactly "second\n" plus the
    // appended line proves nothing of the longer text is left.
    EXPECT_TRUE(Text_File_Replace(name.c_str(), "second\n"));
    EXPECT_TRUE(Text_File_Append(name.c_str(), "added\n"));
    std::string text;
    // Text_File_Read gives 1 on success, 0 for a missing file and -1 for a file larger than the
    // limit, as the checks below show.
    EXPECT_EQ(Text_File_Read(name, text, 1000), 1);
    EXPECT_EQ(text, "second\nadded\n") << "replaced whole, the rest cut off, then appended";
    EXPECT_TRUE(fs::exists(u8(name))) << "the name on disk is the one given";

    EXPECT_TRUE(Text_File_Replace(name.c_str(), ""));
    EXPECT_EQ(Text_File_Read(name, text, 1000), 1);
    EXPECT_EQ(text, "");

    EXPECT_EQ(Text_File_Read(path("missing.txt"), text, 1000), 0);
    EXPECT_TRUE(Text_File_Replace(name.c_str(), std::string(2000, 'x')));
    EXPECT_EQ(Text_File_Read(name, text, 1000), -1) << "larger than the limit";
    EXPECT_EQ(Text_File_Size(name.c_str()), 2000) << "the size of a file with a name beyond ASCII";
    EXPECT_EQ(Text_File_Size(path("missing.txt").c_str()), -1);
    // Replacing a file in a folder that does not exist fails rather than creating the folder.
    EXPECT_FALSE(Text_File_Replace(path("no such folder\\file.txt").c_str(), "x"));
}

TEST_F(WinFolder, SavingTakesThePlaceOfAnOldFileAndLeavesNoTemporary)
{
    std::string name = path("Konfiguration für Halle 3.json");
    Configuration c;
    c.mode = 2;
    c.tx1.timeout = 2500;
    std::string error;
    ASSERT_TRUE(Config_Save_File(name, c, error)) << error;
    c.tx1.timeout = 3000;   // a second save over the first: rename alone would refuse
    ASSERT_TRUE(Config_Save_File(name, c, error)) << error;
    Configuration back;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Config_Load_File(name, back, error, warnings)) << error;
    EXPECT_EQ(back.mode, 2);
    EXPECT_EQ(back.tx1.timeout, 3000);
    EXPECT_FALSE(fs::exists(u8(name + ".tmp")));

    EXPECT_FALSE(Config_Save_File(path("no such folder\\x.json"), c, error));
    // A failed save leaves no folder behind either.
    EXPECT_FALSE(fs::exists(u8(path("no such folder"))));
}

TEST_F(WinFolder, FoldersAreMadeEnteredAndNamed)
{
    std::string nested = path("下層\\Ebene zwei\\three");
    ASSERT_TRUE(Make_Folders(nested));
    // Making folders that already exist counts as success.
    EXPECT_TRUE(Make_Folders(nested)) << "folders that are there already";
    EXPECT_TRUE(fs::is_directory(u8(nested)));
    ASSERT_TRUE(Enter_Folder(nested));
    EXPECT_EQ(Current_Folder(), nested);
    EXPECT_EQ(Absolute_Path("Lang_type.txt"), nested + "\\Lang_type.txt");
    EXPECT_EQ(Folder_Of("Lang_type.txt"), nested);
    EXPECT_EQ(Folder_Of(nested + "\\x.json"), nested);
    // A drive root keeps its trailing backslash.
    EXPECT_EQ(Folder_Of("C:\\x.json"), "C:\\");
    EXPECT_TRUE(Folder_Writable(nested));
    EXPECT_FALSE(Folder_Writable(path("absent")));
    EXPECT_FALSE(Folder_Writable(""));
    EXPECT_EQ(Data_File("R_OC_Error.txt"), "R_OC_Error.txt") << "a folder it may write in is its own";
    EXPECT_FALSE(Enter_Folder(path("absent")));
}

TEST(WinPorts, NumbersAreTheSystemsOwn)
{
    const struct {
        const char *name;
        int port;
    } cases[] = {
        {"\\\\.\\COM1", 1}, {"\\\\.\\COM7", 7}, {"COM7", 7}, {"com12", 12}, {"\\\\.\\COM256", 256},
        {"\\\\.\\COM257", 0}, {"COM0", 0}, {"COM07", 0}, {"COM", 0}, {"LPT1", 0}, {"/dev/ttyACM0", 0}, {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Port_Number_Of_Node(c.name), c.port) << c.name;
    EXPECT_EQ(Port_Device_Path(7), "\\\\.\\COM7");
    EXPECT_EQ(Port_Device_Path(0), "");
    EXPECT_EQ(Port_Device_Path(257), "");
    EXPECT_EQ(Port_Node_Of(7), "") << "a COM number is all there is to say of a Windows port";
    std::string node = "x";
    EXPECT_EQ(Port_Number_Of_Path("\\\\.\\COM9", node), 9);
    // A path that is no port gives -1, unlike the 0 of Port_Number_Of_Node.
    EXPECT_EQ(Port_Number_Of_Path("C:\\not a port", node), -1);
}

TEST(WinPorts, PortsThatCannotBeOpenedSayWhy)
{
    const struct {
        int port;
        int result;
    } cases[] = {
        {0, COM_ERR_BAD_PORT},
        {257, COM_ERR_BAD_PORT},
        {-3, COM_ERR_BAD_PORT},
        {199, COM_ERR_NO_DEVICE},   // no such port on this system
    };
    // Numbers outside 1..256 are refused as bad ports before any opening; COM199 is expected to be
    // absent from the system.
    for (auto c : cases)
        EXPECT_EQ(OpenCom(c.port, ""), c.result) << "COM" << c.port;
    uint8_t b = 0;
    // Every operation on a port that was never opened reports COM_ERR_NOT_OPEN instead of touching
    // the system.
    EXPECT_EQ(CloseCom(199), COM_ERR_NOT_OPEN);
    EXPECT_EQ(ComWrt(199, &b, 1), COM_ERR_NOT_OPEN);
    EXPECT_EQ(ComRd(199, &b, 1), COM_ERR_NOT_OPEN);
    EXPECT_EQ(FlushInQ(199), COM_ERR_NOT_OPEN);
    std::string program = "x";
    // No holder is found for an absent port: 0, and the program name is cleared.
    EXPECT_EQ(Com_Holder(199, program), 0);
    EXPECT_EQ(program, "");
}

TEST(WinClock, DelayEndsOnTimeAndTheClocksMove)
{
    // Five delays each of 10 ms and 100 ms, sorted: the shortest must not end early, and the
    // median (took[2]) may overshoot by less than 2 ms.
    for (double s : {0.01, 0.1}) {
        std::vector<double> took;
        for (int i = 0; i < 5; ++i) {
            double t0 = Monotonic_S();
            Delay(s);
            took.push_back(Monotonic_S() - t0);
        }
        std::sort(took.begin(), took.end());
        EXPECT_GE(took.front(), s) << s;
        EXPECT_LT(took[2] - s, 0.002) << s << ": median overshoot";
    }
    double t0 = Monotonic_S();
    Sleep_S(0.05);
    // Sleep_S may end up to 5 ms early, unlike Delay.
    EXPECT_GE(Monotonic_S() - t0, 0.045);

    double wall = Wall_Clock_S();
    // 1.7e9 seconds after 1970 lies in 2023, so a clock counting from another epoch fails here.
    EXPECT_GT(wall, 1.7e9) << "seconds since 1970";
    std::string iso = Local_Time_Iso(wall);
    EXPECT_TRUE(std::regex_match(iso, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)"))) << iso;
    EXPECT_TRUE(std::regex_match(Local_Time_Text(wall), std::regex(R"(\d\d:\d\d:\d\d\.\d{3})")));
}

TEST(WinDevices, EveryListedLineCarriesThePortMark)
{
    std::vector<std::string> lines;
    Device_List_Friendly_Names(lines);   // what this system has: often nothing under Wine
    // Every listed name must contain a COM number greater than 0; an empty list passes.
    for (const std::string &line : lines)
        EXPECT_GT(find_COMx(line.c_str()), 0) << line;
}

}  // namespace
