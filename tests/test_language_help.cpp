// The two languages of the main panel and the help topics, on the real
// panels offscreen.
#include "ui/gui_state.h"
#include "app/shell.h"
#include "discovery/scan_virtual_com_fun.h"
#include "lang/lang_api.h"
#include "platform/serial.h"
#include "platform/ui_help.h"
#include "platform/ui_toolkit.h"
#include "tests/support/ui_fixture.h"
#include "ui/ui_ids.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

// Each test starts the whole application on the offscreen panels; if loading fails, the message
// says why.
class Language : public UiTree {
protected:
    void SetUp() override
    {
        UiTree::SetUp();
        ASSERT_EQ(App_Start(), 0) << Ui_Load_Error();
    }
    std::string label(int id)
    {
        // The buffer starts as "?", so an attribute that was never read shows up as "?" rather
        // than as leftover bytes.
        char text[128] = "?";
        GetCtrlAttribute(gv.panel, id, ATTR_LABEL_TEXT, text, sizeof text);
        return text;
    }
    std::string menu_name(int id, int attribute)
    {
        char text[128] = "?";
        GetMenuBarAttribute(gv.menu, id, attribute, text, sizeof text);
        return text;
    }
    std::string picture(int id)
    {
        char text[128] = "?";
        GetCtrlAttribute(gv.panel, id, ATTR_IMAGE_FILE, text, sizeof text);
        return text;
    }
    std::string value(int panel, int id)
    {
        char text[128] = "?";
        GetCtrlVal(panel, id, text, sizeof text);
        return text;
    }
    int checked(int item)
    {
        int v = -1;
        GetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, &v);
        return v;
    }
    void choose(int item)
    {
        // Events are handled after the menu pick so anything it queued is done before the test
        // checks.
        Ui_Simulate_Menu(gv.menu, item);
        ProcessSystemEvents();
    }
    // What the main panel shows of a language, in one string per target.
    std::vector<std::string> shown()
    {
        // The toggle's on and off texts are attributes, not a label, so they are read here and
        // added to the list.
        char on[64] = "", off[64] = "";
        GetCtrlAttribute(gv.panel, MAIN_READ_BUFFER, ATTR_ON_TEXT, on, sizeof on);
        GetCtrlAttribute(gv.panel, MAIN_READ_BUFFER, ATTR_OFF_TEXT, off, sizeof off);
        return {label(MAIN_READ_ALL),      label(MAIN_WRITE_ALL),       label(MAIN_TX1_BAUD),
                label(MAIN_TX2_FORMAT),    label(MAIN_TX1_COMMANDS),    label(MAIN_DATA_BUFFER),
                label(MAIN_TX2_TIMEOUT),   label(MAIN_TX1_INTERVAL),    value(gv.panel, MAIN_OPERATION_TEXT),
                on,                        off,
                menu_name(MENUBAR_VCOM, ATTR_MENU_NAME), menu_name(MENUBAR_LANG, ATTR_MENU_NAME),
                menu_name(MENUBAR_TX2_LOAD, ATTR_ITEM_NAME), menu_name(MENUBAR_LANG_TCHINESE, ATTR_ITEM_NAME),
                picture(MAIN_TX1_MASTER_PIC), picture(MAIN_TX2_SLAVE_PIC)};
    }
    // Same order as shown(); the last two entries are picture files, and the Chinese set uses the
    // _C names.
    const std::vector<std::string> english = {
        "Read all", "Write all", "Tx1 Baud rate", "Tx2 RTU", "Tx1 Command", "Data Buffer", "Tx2 TimeOut",
        "Tx1 Interval", "Operation", "Reading", "Read buffer", "Virtual Com", "Language", "load",
        "繁體中文", "Tx1_M.png", "Tx2_S.png"};   // each language named in its own script
    const std::vector<std::string> chinese = {
        "讀取全部", "寫入全部", "Tx1 鮑率", "Tx2 位元形態", "Tx1 通訊指令", "內存資料", "Tx2 等待回覆",
        "Tx1 指令間隔", "操作介面", "讀取中", "讀取內存", "虛擬接口", "語言", "讀取", "繁體中文",
        "Tx1_M_C.png", "Tx2_S_C.png"};
};

TEST_F(Language, SwitchingChangesEveryTextAndIsSaved)
{
    EXPECT_EQ(shown(), english);
    // A status set by hand shows that a change of language leaves the status text alone.
    SetCtrlVal(gv.panel, MAIN_STATUS, "Read OK");
    choose(MENUBAR_LANG_TCHINESE);
    EXPECT_EQ(shown(), chinese);
    // The choice is saved as a single digit: "1" for Chinese, "0" for English.
    EXPECT_EQ(Read_Text_File(path("bin/Lang_type.txt")), "1");
    EXPECT_EQ(checked(MENUBAR_LANG_TCHINESE), 1);
    EXPECT_EQ(checked(MENUBAR_LANG_ENGLISH), 0);
    EXPECT_EQ(gv.lang, 1);
    EXPECT_EQ(value(gv.panel, MAIN_STATUS), "Read OK") << "the status keeps its text until the next action";
    EXPECT_EQ(label(MAIN_DEVICE_ID), "裝置位址") << "captions outside the settings table follow too";
    EXPECT_EQ(value(gv.scan, SCAN_STATUS), "...") << "the status keeps its text";

    choose(MENUBAR_LANG_ENGLISH);
    EXPECT_EQ(shown(), english);
    EXPECT_EQ(Read_Text_File(path("bin/Lang_type.txt")), "0");
    EXPECT_EQ(checked(MENUBAR_LANG_TCHINESE), 0);
    EXPECT_EQ(checked(MENUBAR_LANG_ENGLISH), 1);
    EXPECT_EQ(gv.lang, 0);
}

TEST_F(Language, ChoosingTheTickedLanguageChangesNothing)
{
    choose(MENUBAR_LANG_ENGLISH);
    // Picking the language already ticked writes no file, and (below) a marker label is not
    // overwritten.
    EXPECT_FALSE(File_Exists(path("bin/Lang_type.txt"))) << "nothing is written";
    SetCtrlAttribute(gv.panel, MAIN_READ_ALL, ATTR_LABEL_TEXT, "marker");
    choose(MENUBAR_LANG_ENGLISH);
    EXPECT_EQ(label(MAIN_READ_ALL), "marker") << "nothing is applied again";
}

TEST_F(Language, SavedChoiceIsRestoredOnReturnToScan)
{
    choose(MENUBAR_LANG_TCHINESE);
    // Applies English to the panel without saving, so the panel and the saved choice now disagree.
    language_Trans(0);   // the panel drifts from the saved choice
    Ui_Simulate_Menu(gv.menu, MENUBAR_VCOM_SCAN);
    ProcessSystemEvents();
    EXPECT_EQ(shown(), chinese);
    // A saved value other than 0 or 1, set up again at the scan form's start, falls back to
    // English.
    Write_Text_File(path("bin/Lang_type.txt"), "7");
    Scan_Form_initial();
    EXPECT_EQ(shown(), english) << "a foreign setting means English";
    EXPECT_EQ(gv.lang, 0);
}

TEST_F(Language, LabelTableLeavesOtherControlsAndLanguagesAlone)
{
    char text[32] = "unchanged";
    // A control missing from the label table (the device ID) and a language number outside 0 and 1
    // both leave the buffer as it was.
    language_database(MAIN_DEVICE_ID, 1, text, sizeof text);
    EXPECT_STREQ(text, "unchanged");
    language_database(MAIN_READ_ALL, 2, text, sizeof text);
    EXPECT_STREQ(text, "unchanged");
    language_database(MAIN_TX2_INTERVAL, 1, text, sizeof text);
    EXPECT_STREQ(text, "Tx2 指令間隔");
    char small[6];
    // A 6-byte buffer holds 5 characters and the terminator, so "Tx2 Interval" is cut to "Tx2 I".
    language_database(MAIN_TX2_INTERVAL, 0, small, sizeof small);
    EXPECT_STREQ(small, "Tx2 I") << "a short buffer is never overrun";
}

TEST_F(Language, InChineseNoTextOfEitherPanelOrItsMenusIsLeftInEnglish)
{
    // Names, units, keys and codes that read the same in both languages
    // (ser2net reads as "ser" and "net").
    const std::set<std::string> allowed = {"ORN", "Config", "Modbus", "Tx", "COM", "RTU", "ID", "USB", "N", "E", "O",
                                           "ms", "x", "CSV", "Ctrl", "R", "W", "B", "T", "F", "Enter", "English",
                                           "TCP", "RFC", "ser", "net"};
    {
        choose(MENUBAR_LANG_TCHINESE);
        // Starting again after saving Chinese checks the language the next start reads, not just a
        // switch made while running.
        ASSERT_EQ(App_Start(), 0) << "the next start, in Chinese";
        choose(MENUBAR_VIEW_TRAFFIC);
        choose(MENUBAR_VIEW_BUFFER);
        ASSERT_GT(gv.traffic_panel, 0);
        ASSERT_GT(gv.buffer_panel, 0);
        // Each extra window must show its title in Chinese, which also shows the window opened.
        EXPECT_NE(Ui_Visible_Texts(gv.traffic_panel).find(Lang_Text(TEXT_TRAFFIC_TITLE, LANG_TCHINESE)), std::string::npos);
        EXPECT_NE(Ui_Visible_Texts(gv.buffer_panel).find(Lang_Text(TEXT_BUFFER_TITLE, LANG_TCHINESE)), std::string::npos);
        std::string left;
        for (int panel : {gv.scan, gv.panel, gv.traffic_panel, gv.buffer_panel}) {
            std::istringstream lines(Ui_Visible_Texts(panel));
            std::string line;
            while (std::getline(lines, line)) {
                std::string word;
                bool english = false;
                // A space is appended so the last word of the line is judged too.
                for (char c : line + " ") {
                    if (std::isalpha((unsigned char)c)) {
                        word += c;
                        continue;
                    }
                    // A line is kept as English when any run of letters is not in the allowed set;
                    // a single such word is enough.
                    english |= !word.empty() && !allowed.count(word);
                    word.clear();
                }
                if (english)
                    left += line + "\n";
            }
        }
        EXPECT_EQ(left, "") << "English left in the Chinese window";
    }
}

// The three English help pages, each with a _C page that is its Chinese version.
const char *const kBooks[] = {"Scan.html",         "Commands.html",   "ORN Config.html",
                              "ORN Config_C.html", "Scan_C.html",     "Commands_C.html"};

class Help : public Language {
protected:
    // Only the file name of the open topic is compared, whatever folder or help-file prefix it
    // has.
    std::string topic() { return std::filesystem::path(Ui_Help_Topic_File()).filename().string(); }
    void TearDown() override
    {
        // All help windows are closed so no window is left to count in the next test.
        ShowHtmlHelp(nullptr, HH_CLOSE_ALL, 0);
        Language::TearDown();
    }
};

TEST_F(Help, EachTriggerOpensItsTopicInOneWindow)
{
    // F1 pressed twice must leave one help window, not two.
    Ui_Simulate(gv.scan, 0, INPUT_KEY_F1, 0, 0);
    Ui_Simulate(gv.scan, 0, INPUT_KEY_F1, 0, 0);
    EXPECT_EQ(Ui_Help_Window_Count(), 1);
    EXPECT_EQ(topic(), "Scan.html");

    InsertListItem(gv.scan, SCAN_COM_LIST, -1, "Simulated Modbus converter (COM225)", 225);
    ShowHtmlHelp(nullptr, HH_CLOSE_ALL, 0);
    EXPECT_EQ(Ui_Help_Window_Count(), 0);
    Ui_Simulate(gv.scan, SCAN_COM_LIST, INPUT_KEY_F1, 0, 0);
    EXPECT_EQ(topic(), "Scan.html");

    HidePanel(gv.scan);
    DisplayPanel(gv.panel);
    // The scripted answer "3" picks the help item of the table's right-click menu.
    Ui_Script_Answer("3");   // the right-click menu's help item
    Ui_Simulate(gv.panel, MAIN_TX2_COMMANDS, INPUT_RIGHT_CLICK, 5, 1);
    EXPECT_EQ(topic(), "Commands.html");
    Ui_Simulate_Menu(gv.menu, MENUBAR_HELP_CONTENTS);
    EXPECT_EQ(topic(), "ORN Config.html");
    EXPECT_EQ(Ui_Help_Window_Texts(), "ORN Config - Help\nBack\nForward");
    choose(MENUBAR_LANG_TCHINESE);
    Ui_Simulate_Menu(gv.menu, MENUBAR_HELP_CONTENTS);
    EXPECT_EQ(topic(), "ORN Config_C.html");
    EXPECT_EQ(Ui_Help_Window_Count(), 1);
    for (const char *book : kBooks)
        EXPECT_TRUE(File_Exists(path(std::string("help/") + book))) << book << " is installed";

    ShowHtmlHelp(nullptr, HH_CLOSE_ALL, 0);
    Ui_Simulate(gv.panel, 0, INPUT_KEY_F1, 0, 0);
    EXPECT_EQ(Ui_Help_Window_Count(), 1) << "F1 on the main panel opens the contents";
    EXPECT_EQ(topic(), "ORN Config_C.html");
    EXPECT_EQ(Ui_Help_Window_Texts(), "ORN Config - 說明\n上一頁\n下一頁");
    // In Chinese every topic opens in Chinese.
    Ui_Script_Answer("3");
    Ui_Simulate(gv.panel, MAIN_TX1_COMMANDS, INPUT_RIGHT_CLICK, 2, 1);
    EXPECT_EQ(topic(), "Commands_C.html");
    HidePanel(gv.panel);
    DisplayPanel(gv.scan);
    Ui_Simulate(gv.scan, 0, INPUT_KEY_F1, 0, 0);
    EXPECT_EQ(topic(), "Scan_C.html");
    Ui_Simulate(gv.scan, SCAN_COM_LIST, INPUT_KEY_F1, 0, 0);
    EXPECT_EQ(topic(), "Scan_C.html");
    EXPECT_EQ(Ui_Help_Window_Count(), 1);
}

// Each page is tried at 26 widths, from 600 to 1100 pixels in steps of 20.
TEST_F(Help, PagesWrapToTheWindowWithoutAScrollBarAcross)
{
    for (const char *book : kBooks) {
        ShowHtmlHelp((std::string("..\\help\\ORN.chm::/") + book).c_str(), HH_DISPLAY_TOPIC, 0);
        ASSERT_EQ(topic(), book);
        for (int width = 600; width <= 1100; width += 20)
            EXPECT_FALSE(Ui_Help_Scrolls_Across(width)) << book << " at " << width << " pixels";
    }
}

// The words of a help page a reader sees, less what the page marks as
// shown by the program in English (lang="en") and code, keys and
// examples (<code>, <kbd>, <pre>); and the local links it holds.
struct HelpPage {
    // Letter runs outside skipped elements, in page order, with duplicates kept.
    std::vector<std::string> words;
    std::vector<std::string> links;   // "File.html" or "File.html#id", %20 decoded
    // Every id attribute on the page, even inside skipped elements, so anchors into code or
    // English parts still resolve.
    std::set<std::string> ids;
};

// Reads the page in one pass: a tag is handled between '<' and '>', an entity between '&' and ';'
// is dropped, and all other characters make up words as runs of letters.
HelpPage read_help_page(const std::string &html)
{
    HelpPage page;
    std::string word;
    // A stack of skipped element names: a closing tag leaves the skipped part only when it matches
    // the top.
    std::vector<std::string> skipping;   // the elements being skipped, innermost last
    // Finds ` name="` and returns the text up to the next quote; for `a href="x.html"` the value
    // starts at 1 + 4 + 3 = 8, at "x".
    auto attribute = [](const std::string &tag, const std::string &name) -> std::string {
        size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos)
            return "";
        at += name.size() + 3;
        return tag.substr(at, tag.find('"', at) - at);
    };
    for (size_t at = 0; at < html.size(); ++at) {
        char c = html[at];
        // A tag or entity ends the current word, so "a&amp;b" gives the words "a" and "b".
        if (c == '<' || c == '&') {
            if (!word.empty() && skipping.empty())
                page.words.push_back(word);
            word.clear();
            size_t end = html.find(c == '<' ? '>' : ';', at);
            // An unclosed '<' or '&' ends the reading, and the word cut off there is lost.
            if (end == std::string::npos)
                break;
            if (c == '&') {
                at = end;
                continue;
            }
            std::string tag = html.substr(at + 1, end - at - 1);
            at = end;
            bool closing = !tag.empty() && tag[0] == '/';
            // The name runs to the first space, '/' or '>': "br/" gives "br" and "/p" gives "p".
            std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" />", closing ? 1 : 0) - (closing ? 1 : 0));
            if (closing) {
                // Closing tags of elements that are not being skipped do nothing.
                if (!skipping.empty() && skipping.back() == name)
                    skipping.pop_back();
                continue;
            }
            if (std::string id = attribute(tag, "id"); !id.empty())
                page.ids.insert(id);
            // Links containing "://" are external and left out; in local links each %20 becomes a
            // space.
            if (std::string href = attribute(tag, "href"); !href.empty() && href.find("://") == std::string::npos) {
                for (size_t sp; (sp = href.find("%20")) != std::string::npos;)
                    href.replace(sp, 3, " ");
                page.links.push_back(href);
            }
            // Inside a skipped element every opening tag is pushed too, so each nested closing tag
            // pops its own entry and the outer element ends where it should.
            bool skip = name == "head" || name == "code" || name == "kbd" || name == "pre" || name == "style" ||
                        attribute(tag, "lang") == "en" || !skipping.empty();
            // Void elements have no closing tag; if one were pushed it would stay on the stack and
            // skip the rest of the page.
            const bool empty = tag.back() == '/' || name == "meta" || name == "br" || name == "hr" ||
                               name == "img" || name == "link" || name == "wbr" || name == "!DOCTYPE";
            if (skip && !empty)
                skipping.push_back(name);
            continue;
        }
        if (std::isalpha((unsigned char)c)) {
            word += c;
        } else {
            if (!word.empty() && skipping.empty())
                page.words.push_back(word);
            word.clear();
        }
    }
    return page;
}

TEST(HelpPages, ChinesePagesAreChineseAndEveryLinkLeadsSomewhere)
{
    // Names, units, keys and systems that read the same in both languages
    // (ser2net reads as "ser" and "net").
    const std::set<std::string> allowed = {"ORN", "Config", "Modbus", "Tx", "COM", "RTU", "ID", "USB", "N", "E",
                                           "O", "ms", "x", "CSV", "Ctrl", "R", "W", "B", "T", "F", "Enter",
                                           "English", "Linux", "Windows", "PID", "TCP", "RFC", "IP", "ser", "net"};
    // The pages are read from the source tree, not the installed copy checked in the trigger test.
    const std::filesystem::path folder = std::filesystem::path(ORN_SOURCE_DIR) / "help";
    std::map<std::string, HelpPage> pages;
    for (const char *book : kBooks)
        pages[book] = read_help_page(Read_Text_File((folder / book).string()));
    for (const auto &[book, page] : pages) {
        // Only the Chinese pages are checked for English words; every page is checked for links.
        if (book.find("_C.html") != std::string::npos) {
            std::set<std::string> english;
            for (const std::string &w : page.words)
                if (!allowed.count(w))
                    english.insert(w);
            std::string list;
            for (const std::string &w : english)
                list += w + " ";
            EXPECT_EQ(list, "") << book << " has English words outside the texts the program shows in English";
        }
        EXPECT_FALSE(page.links.empty()) << book;
        for (const std::string &link : page.links) {
            // Splits "File.html#id" into the file and the anchor; a link of only "#id" leaves file
            // empty.
            std::string file = link.substr(0, link.find('#')), id;
            if (link.find('#') != std::string::npos)
                id = link.substr(link.find('#') + 1);
            // A stylesheet link only needs the file to exist next to the pages.
            if (std::filesystem::path(file).extension() == ".css") {
                EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << book << " links " << link;
                continue;
            }
            // An empty file means an anchor on the same page; an unknown file gets an empty page
            // from operator[], so its anchor check fails as well.
            const HelpPage &target = file.empty() ? page : pages[file];
            EXPECT_TRUE(file.empty() || pages.count(file)) << book << " links " << link << ", which is no help page";
            if (!id.empty()) {
                EXPECT_TRUE(target.ids.count(id)) << book << " links " << link << ", whose anchor is missing";
            }
        }
    }
    // Checks the reader itself: "Read OK" is inside lang="en", "ls" inside code, and the link is
    // local; the result expects only "Status", so the Chinese text adds no words.
    HelpPage sample = read_help_page("<p>Status <b lang=\"en\">Read OK</b> <code>ls</code> 狀態 <a href=\"Scan_C.html#list\">清單</a></p>");
    EXPECT_EQ(sample.words, std::vector<std::string>{"Status"}) << "the reader itself";
    EXPECT_EQ(sample.links, std::vector<std::string>{"Scan_C.html#list"});
}

TEST_F(Help, MissingTopicIsShownAsMissing)
{
    // A topic that does not exist still opens one window, named after that topic, and the call
    // returns 0.
    EXPECT_EQ(ShowHtmlHelp("..\\help\\ORN.chm::/Nowhere.html", HH_DISPLAY_TOPIC, 0), 0);
    EXPECT_EQ(Ui_Help_Window_Count(), 1) << "the window opens and says the topic is missing";
    EXPECT_EQ(topic(), "Nowhere.html");
    // With no topic given, HH_DISPLAY_TOPIC fails and returns -1.
    EXPECT_EQ(ShowHtmlHelp(nullptr, HH_DISPLAY_TOPIC, 0), -1);
}

}  // namespace
