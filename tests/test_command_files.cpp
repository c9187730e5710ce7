// Command tables in files: the format byte for byte, what loads and what is
// refused, and the Save, load and clear menus on the real panel.
#include "ui/gui_state.h"
#include "app/shell.h"
#include "lang/lang_api.h"
#include "menu/command_files.h"
#include "platform/ui_toolkit.h"
#include "tests/support/ui_fixture.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <filesystem>

#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A table whose every cell differs: slave 0-255, every ring item, and
// addresses and counts across 0-65535.
void full_rows(int rows[40][6])
{
    // Function codes cycle through 0, 3, 4, 5, 6 and 16. Row 1 has address 1601 (bytes 06 41) and
    // count 64538. Row 0 keeps count 0, and row 39 pins address 65535 and slave 255, so both ends
    // of each range appear.
    const int codes[] = {0, 3, 4, 5, 6, 16};
    for (int r = 0; r < 40; ++r) {
        int address = r == 39 ? 65535 : r * 1601, count = r == 0 ? 0 : 65535 - r * 997;
        int slave = r == 39 ? 255 : r * 6;
        int row[6] = {slave, codes[r % 6], address >> 8, address & 0xFF, count >> 8, count & 0xFF};
        std::copy(row, row + 6, rows[r]);
    }
}

std::string program_output_of(const int rows[40][6]) { return Command_File_Text(rows); }

TEST(CommandFile, WorkedExampleAndTheWholeFile)
{
    // Two rows are set and the other 38 stay zero. Each row is six two-digit upper-case hex
    // fields, each followed by a tab, then a newline; 0x10 is written as "10".
    int rows[40][6] = {};
    const int example[6] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    std::copy(example, example + 6, rows[0]);
    const int big[6] = {0x11, 0x10, 0x12, 0x34, 0x00, 0x02};
    std::copy(big, big + 6, rows[1]);
    std::string text = Command_File_Text(rows);
    std::string empty_line = "00\t00\t00\t00\t00\t00\t\n";
    std::string expected = "01\t03\t00\t00\t00\t0A\t\n11\t10\t12\t34\t00\t02\t\n";
    for (int r = 2; r < 40; ++r)
        expected += empty_line;
    EXPECT_EQ(text, expected);
}

TEST(CommandFile, TolerantFormsReadAsTheProgramsOwnAndDamagedOnesAreRefused)
{
    int rows[40][6];
    full_rows(rows);
    const std::string own = program_output_of(rows);
    // Replaces every occurrence, moving past the inserted text so that a replacement containing
    // the search text, such as "\n" to "\r\n", is not replaced again.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string t = own;
        for (size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += to.size())
            t.replace(at, from.size(), to);
        return t;
    };
    std::string lower = own;
    for (char &c : lower)
        c = (char)std::tolower((unsigned char)c);
    // The program's own text is reshaped in ways that must still load, or damaged in ways that
    // must be refused. "39 lines" drops the last row's 19 characters: FF 05 FF FF 68 1C, each with
    // a tab, plus the newline.
    const struct { const char *what; std::string text; bool loads; } cases[] = {
        {"the program's own", own, true},
        {"CR LF line ends", replaced("\n", "\r\n"), true},
        {"single spaces", replaced("\t", " "), true},
        {"all on one line", replaced("\n", ""), true},
        {"lower-case digits", lower, true},
        {"single digits", replaced("\t00\t", "\t0\t"), true},
        {"trailing text after 240 fields", own + "notes\n", true},
        {"39 lines", own.substr(0, own.size() - 19), false},
        {"empty", "", false},
        {"a field that is no hex", "G1" + own.substr(2), false},
        {"a field of three digits", "123\t" + own, false},
        {"a field of a negative number", "-1\t" + own, false},
    };
    for (auto &c : cases) {
        int got[40][6];
        // Every cell is prefilled with -1, so got[0][0] still at -1 shows that a refused parse
        // wrote nothing.
        for (auto &row : got)
            std::fill(row, row + 6, -1);
        EXPECT_EQ(Command_File_Parse(c.text, got), c.loads) << c.what;
        // Cells are compared only for the loaded cases other than "single digits".
        if (c.loads && std::string(c.what) != "single digits") {
            for (int r = 0; r < 40; ++r)
                for (int i = 0; i < 6; ++i)
                    ASSERT_EQ(got[r][i], rows[r][i]) << c.what << " row " << r << " field " << i;
        }
        if (!c.loads) {
            EXPECT_EQ(got[0][0], -1) << c.what << ": nothing is taken from a refused file";
        }
    }
}

class CommandMenus : public UiTree {
protected:
    void SetUp() override
    {
        // Starts the real application, then hides the scan panel and shows the main panel, so the
        // menus act on the command tables without a device.
        UiTree::SetUp();
        ASSERT_EQ(App_Start(), 0) << Ui_Load_Error();
        HidePanel(gv.scan);
        DisplayPanel(gv.panel);
    }
    void show_rows(int table, const int rows[40][6])
    {
        for (int r = 0; r < 40; ++r) {
            // Function 0 shows as "N", and any other code as two hex digits, so 16 shows as "10".
            char ring[4] = "N";   // the ring shows a function code as two hex digits
            if (rows[r][1])
                std::snprintf(ring, sizeof ring, "%02X", rows[r][1]);
            SetTableCellVal(gv.panel, table, MakePoint(1, r + 1), rows[r][0]);
            SetTableCellVal(gv.panel, table, MakePoint(2, r + 1), ring);
            // Address and count are rebuilt from their high and low bytes, e.g. 06 and 41 give
            // 1601.
            SetTableCellVal(gv.panel, table, MakePoint(3, r + 1), rows[r][2] * 256 + rows[r][3]);
            SetTableCellVal(gv.panel, table, MakePoint(4, r + 1), rows[r][4] * 256 + rows[r][5]);
        }
    }
    std::string cells(int table)
    {
        std::string out;
        for (int r = 1; r <= 40; ++r)
            for (int c = 1; c <= 4; ++c) {
                char t[16];
                // Every cell, including the ring, is read back as text, so the whole table
                // compares as one string.
                GetTableCellVal(gv.panel, table, MakePoint(c, r), t, sizeof t);
                out += std::string(t) + (c == 4 ? "\n" : " ");
            }
        return out;
    }
    std::string status()
    {
        char t[256];
        int color = 0;
        GetCtrlVal(gv.panel, MAIN_STATUS, t, sizeof t);
        GetCtrlAttribute(gv.panel, MAIN_STATUS, ATTR_TEXT_COLOR, &color);
        char hex[12];
        // The colour is appended as " #RRGGBB", so one string compare checks both the text and its
        // colour.
        std::snprintf(hex, sizeof hex, " #%06X", color);
        return t + std::string(hex);
    }
    std::string detail()
    {
        char why[512] = "?";
        GetCtrlVal(gv.panel, MAIN_DETAIL, why, sizeof why);
        return why;
    }
    void menu(int item, const char *answer)
    {
        // The scripted answer is set before the menu fires, so the dialog the item opens takes it
        // instead of waiting for a person.
        Ui_Script_Answer(answer);
        Ui_Simulate_Menu(gv.menu, item);
    }
};

TEST_F(CommandMenus, SaveThenLoadGivesBackEveryCell)
{
    int rows[40][6];
    full_rows(rows);
    show_rows(MAIN_TX2_COMMANDS, rows);
    std::string before = cells(MAIN_TX2_COMMANDS);
    // The answer "tx2" becomes Commands/tx2.txt under the scratch folder.
    menu(MENUBAR_TX2_SAVE, "tx2");   // ".txt" is added
    EXPECT_EQ(status(), "Save Tx2 Commands OK #008000");
    EXPECT_EQ(fs::current_path(), fs::path(bin_)) << "back in bin after the dialog";
    EXPECT_EQ(Read_Text_File(path("Commands/tx2.txt")), Command_File_Text(rows)) << "saved in the Commands folder";
    EXPECT_STREQ(Ui_Popup_Log(), "Save Tx2 Commands to File|*.txt|Command tables (*.txt);;All files (*)\n");

    // Loading the Tx2 file through the Tx1 menu shows that a file is not tied to the table it came
    // from.
    menu(MENUBAR_TX1_LOAD, "tx2.txt");
    EXPECT_EQ(status(), "load Commands OK #008000");
    EXPECT_EQ(cells(MAIN_TX1_COMMANDS), before) << "the Tx2 file fills the Tx1 table";
    EXPECT_EQ(fs::current_path(), fs::path(bin_));
}

TEST_F(CommandMenus, RefusedOrCancelledLoadsLeaveTheTable)
{
    int rows[40][6];
    full_rows(rows);
    show_rows(MAIN_TX1_COMMANDS, rows);
    std::string before = cells(MAIN_TX1_COMMANDS);
    // short.txt stops halfway through, gz.txt has a non-hex field a quarter of the way in, and
    // long.txt opens with a four-digit field.
    fs::create_directories(path("Commands"));
    std::string own = Command_File_Text(rows);
    Write_Text_File(path("Commands/short.txt"), own.substr(0, own.size() / 2));
    Write_Text_File(path("Commands/gz.txt"), own.substr(0, own.size() / 4) + "GZ\t" + own);
    Write_Text_File(path("Commands/long.txt"), "01\t03\t0000\t" + own);
    const struct {
        int lang;
        const char *answer, *why;
    } cases[] = {
        {LANG_ENGLISH, "short.txt", "short.txt, line 21: the table ends after 120 of its 240 values (40 rows of 6)"},
        {LANG_ENGLISH, "gz.txt", "gz.txt, line 11: 'GZ' is not a hex byte"},
        {LANG_ENGLISH, "long.txt", "long.txt, line 1: '0000' is more than a byte"},
        {LANG_ENGLISH, "missing.txt", "missing.txt, it cannot be read"},
        {LANG_ENGLISH, "", ""},
        {LANG_TCHINESE, "short.txt", "short.txt，第 21 行：指令表只有 120 個數值就結束了（應有 240 個：40 列，每列 6 個）"},
        {LANG_TCHINESE, "gz.txt", "gz.txt，第 11 行：「GZ」不是十六進位的位元組"},
        {LANG_TCHINESE, "long.txt", "long.txt，第 1 行：「0000」超過一個位元組"},
        {LANG_TCHINESE, "missing.txt", "missing.txt，無法讀取此檔案"},
    };
    // This call empties the popup log, so each case below reads only its own dialog.
    Ui_Popup_Log();
    for (const auto &c : cases) {
        gv.lang = c.lang;
        // The status is reset before each case, so a message left from the previous case cannot
        // satisfy the check.
        SetCtrlVal(gv.panel, MAIN_STATUS, "---");
        menu(MENUBAR_TX1_LOAD, c.answer);
        EXPECT_EQ(status(), "No Commands loaded #FF0000") << "'" << c.answer << "'";
        char why[256] = "?";
        GetCtrlVal(gv.panel, MAIN_DETAIL, why, sizeof why);
        EXPECT_EQ(std::string(why), c.why);
        EXPECT_EQ(cells(MAIN_TX1_COMMANDS), before) << "'" << c.answer << "'";
        // The dialog's own words that are the program's follow the language.
        std::string dialog = Ui_Popup_Log();
        EXPECT_EQ(dialog.substr(dialog.find("*.txt|")), c.lang == LANG_ENGLISH
                                                            ? "*.txt|Command tables (*.txt);;All files (*)\n"
                                                            : "*.txt|通訊指令表 (*.txt);;所有檔案 (*)\n");
    }
}

TEST_F(CommandMenus, SaveThatCannotBeWrittenSaysSo)
{
    // A folder with the target's name makes writing the file fail with "Is a directory".
    fs::create_directories(path("Commands/folder.txt"));   // a folder where the file must go
    menu(MENUBAR_TX1_SAVE, "folder.txt");
    EXPECT_EQ(status(), "Save Tx1 Commands Error #FF0000");
    EXPECT_EQ(detail(), "folder.txt was not saved (Is a directory); a file of that name is as it was");
    SetCtrlVal(gv.panel, MAIN_STATUS, "---");
    menu(MENUBAR_TX1_SAVE, "");
    // A cancelled save leaves the text as set, and the colour stays red from the failed save
    // before it.
    EXPECT_EQ(status(), "--- #FF0000") << "a cancelled save changes nothing";

    // A full disk: the table saved before stays whole.
    if (getuid() != 0 || mount("tmpfs", path("Commands").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    // The destructor detaches the mount even when an assertion ends the test early.
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{path("Commands")};
    int rows[40][6];
    full_rows(rows);
    show_rows(MAIN_TX1_COMMANDS, rows);
    menu(MENUBAR_TX1_SAVE, "site.txt");
    ASSERT_EQ(status(), "Save Tx1 Commands OK #008000");
    std::string saved = Read_Text_File(path("Commands/site.txt"));
    // Writes one byte at a time, flushing after each, until the file system refuses, so the next
    // save finds no space.
    if (FILE *filler = std::fopen(path("Commands/filler").c_str(), "w")) {   // until nothing more fits
        while (std::fputc('x', filler) != EOF && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    // One cell is changed so that a complete new save would differ from the saved text; the file
    // must still equal the earlier save.
    rows[0][0] = 9;
    show_rows(MAIN_TX1_COMMANDS, rows);
    gv.lang = LANG_TCHINESE;
    menu(MENUBAR_TX1_SAVE, "site.txt");
    EXPECT_EQ(status(), "Save Tx1 Commands Error #FF0000");
    EXPECT_EQ(detail(), "site.txt 未存檔（No space left on device）；原有的同名檔案維持原狀");
    EXPECT_EQ(Read_Text_File(path("Commands/site.txt")), saved);
}

TEST_F(CommandMenus, ClearAsksFirst)
{
    int rows[40][6];
    full_rows(rows);
    show_rows(MAIN_TX2_COMMANDS, rows);
    std::string before = cells(MAIN_TX2_COMMANDS);
    // The answer "0" declines the clear: the table stays as it was, and the confirmation text is
    // checked.
    menu(MENUBAR_TX2_CLEAR, "0");
    EXPECT_EQ(cells(MAIN_TX2_COMMANDS), before);
    EXPECT_STREQ(Ui_Popup_Log(), "Clear Tx2 Commands Table|Clear all 40 rows of the Tx2 command table? Save them "
                                 "first if you need them.\n");
    // The answer "1" confirms, and every row then reads slave 0, N, address 0, count 0.
    menu(MENUBAR_TX2_CLEAR, "1");
    std::string cleared;
    for (int r = 0; r < 40; ++r)
        cleared += "0 N 0 0\n";
    EXPECT_EQ(cells(MAIN_TX2_COMMANDS), cleared);
    // The status is shown in black (#000000).
    EXPECT_EQ(status(), "The Tx2 command table is cleared (40 empty rows); nothing is written before Write all. "
                        "#000000") << "not an earlier save's text";
}

}  // namespace
