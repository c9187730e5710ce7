// Help topics in a help window of the program.  A help path names a book
// and a topic in it as "..\help\BOOK.chm::/Topic.html"; the topic is the
// HTML file of that name in the book's folder.
#pragma once

#include <string>

inline constexpr int HH_DISPLAY_TOPIC = 0;   // show the path's topic
inline constexpr int HH_CLOSE_ALL = 18;      // close every help window

// Shows a topic (HH_DISPLAY_TOPIC) or closes the help window (HH_CLOSE_ALL,
// no path).  A topic that is missing is shown as such in the window.
int ShowHtmlHelp(const char *path, int command, unsigned long data);

// The help window's own words in the program's language: its title, its
// two buttons, and the page for a topic that is missing (%1 the topic, %2
// the book, %3 the file looked for; HTML).  English until set.
struct HelpWindowTexts {
    const char *title, *back, *forward, *missing;
};
void Ui_Set_Help_Texts(const HelpWindowTexts &texts);

// For tests: how many help windows are open, and the file the open one shows
// ("" when none).
int Ui_Help_Window_Count();
const char *Ui_Help_Topic_File();
// For tests: Escape pressed in the open help window (-1 when none is open).
int Ui_Simulate_Help_Escape();
// For tests: the title and button texts of the open help window, one per
// line ("" when none is open).
std::string Ui_Help_Window_Texts();
// For tests: the open help window made WIDTH pixels wide and its page laid
// out; whether the page then shows a scroll bar across.
bool Ui_Help_Scrolls_Across(int width);
