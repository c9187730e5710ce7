// The two languages of the main panel: English (0) and Traditional
// Chinese (1).  Texts are held as UTF-8.
#pragma once

#include "ui/status_text.h"

#include <string>

#include <cstddef>

inline constexpr int LANG_ENGLISH = 0;
inline constexpr int LANG_TCHINESE = 1;

// The language saved in "Lang_type.txt": 1 when the file holds exactly
// "1" (a line end may follow), 0 otherwise, also when it is missing.
int Lang_Read_Setting();
// The language a setting file's text stands for (the rule above).
int Lang_Setting_Of(const char *text, size_t length);
// A text of each language as Words (english when chinese is null: the
// same in both).
Words Words_Both(const char *english, const char *chinese);

// The label of a main-panel control in a language into text (at most size
// bytes, terminated); text is left as it was for a control without one or
// a language other than 0 and 1.
void language_database(int control, int lang, char *text, size_t size);
// Labels, menu names, toggle texts and pictures of the main panel in lang;
// a language other than 0 and 1 is shown as English.
void language_Trans(int lang);

// The program's own sentences beyond the panel's labels, each in both
// languages; the numbered ones are printf formats with the numbers noted.
enum LangText {
    TEXT_ID_QUESTION_TITLE,   // title of the slave-address question
    TEXT_ID_QUESTION,         // %d the address now, %d the new one
    TEXT_MODE_UNKNOWN,        // %d the mode word the converter reported
    TEXT_REFUSED_ENTRY,       // %1 typed, %2 and %3 the range (the toolkit's form)
    TEXT_CHANGES_ONE,         // the count of changes not written, for one
    TEXT_CHANGES_MANY,        // ... for %d
    TEXT_DISCARD_TITLE,       // the question before edits would be dropped
    TEXT_DISCARD_QUESTION,    // %d changes
    TEXT_WRITE_THEM,          // its buttons
    TEXT_DISCARD,
    TEXT_CANCEL,
    TEXT_OPEN_CONFIG_TITLE,   // file dialogs of whole configurations
    TEXT_SAVE_CONFIG_TITLE,
    TEXT_CONFIG_SAVED,        // %s the file
    TEXT_CONFIG_NOT_SAVED,    // %s why
    TEXT_CONFIG_NO_MODE,      // a configuration without a Master/Slave choice is not saved
    TEXT_CONFIG_OPENED,       // %s the file
    TEXT_CONFIG_NOT_OPENED,   // %s why
    TEXT_CONFIG_REMARKS,      // title of the remarks on an opened file
    TEXT_COMPARE_TITLE,
    TEXT_COMPARE_SAME,
    TEXT_COMPARE_LINE,        // %s setting, %s the converter's, %s the panel's
    TEXT_COMPARE_NOT_READ,    // %s the port whose table the converter does not use
    TEXT_CLOSE,
    TEXT_COPY,
    TEXT_RECONNECTED,         // %s the port
    TEXT_STILL_LOST,          // %s the port
    TEXT_SETTING_CAUSE,       // why Write all gave "Setting Error"
    TEXT_DETAILS_TITLE,
    TEXT_DETAILS_LAST,
    TEXT_DETAILS_FILES,       // %s the folder
    TEXT_DETAILS_NONE,
    TEXT_PORTS_FOUND,         // %d ports listed, %d that open
    TEXT_PORTS_NONE,
    TEXT_TRAFFIC_TITLE,       // the monitor's window and buttons
    TEXT_PAUSE,
    TEXT_CLEAR,
    TEXT_SAVE_AS,
    TEXT_TRAFFIC_COUNT,       // %d kept, %d shown
    TEXT_TRAFFIC_SAVED,       // %s the file
    TEXT_BUFFER_TITLE,        // the data-buffer window and its buttons
    TEXT_PLOT_SELECTED,
    TEXT_EXPORT_CSV,
    TEXT_RECORD_CSV,
    TEXT_EXPORTED,            // %s the file
    TEXT_RECORDING,           // %s the file
    TEXT_NOT_WRITTEN,         // %s the file
    TEXT_PLOT_NONE,           // no value selected
    TEXT_PLOT_TITLE,
    TEXT_SAVE_IMAGE,
    TEXT_TIME_AXIS,
    TEXT_NO_READ_YET,
    TEXT_CLEAR_QUESTION,      // %s the port
    TEXT_CLEARED,             // %s the port
    TEXT_MENU_COPY_ROWS,      // the right-click menu of a command table
    TEXT_MENU_PASTE_ROWS,
    TEXT_MENU_TABLE_HELP,
    TEXT_MENU_COPY_VALUES,    // the right-click menu of the data buffer
    TEXT_MENU_HELP,
    TEXT_ROWS_COPIED,         // %s the port, %d rows
    TEXT_ROWS_PASTED,         // %s the port, %d first row, %d last row
    TEXT_PASTE_REFUSED,       // %d line, %s what stood there, %s what it should be (below)
    TEXT_PASTE_FOUR_FIELDS,
    TEXT_PASTE_SLAVE,
    TEXT_PASTE_FUNCTION,
    TEXT_PASTE_ADDRESS,
    TEXT_PASTE_COUNT,
    TEXT_PASTE_TOO_MANY,      // %d rows held, %d first row, %d rows that fit
    TEXT_PASTE_EMPTY,
    TEXT_VALUES_COPIED,       // %d values
    TEXT_LINE_OF_FILE,        // %d the line: why a command file was refused
    TEXT_FILE_CANNOT_BE_READ,
    TEXT_FILE_ENDS_EARLY,     // %d values read
    TEXT_FILE_MORE_THAN_A_BYTE,   // %s what stood there
    TEXT_FILE_NOT_HEX,        // %s what stood there
    TEXT_COMMAND_FILTER,      // the file dialogs' filter of command tables
    TEXT_POLL_LAST_READ,      // %s the time of the last read of the data buffer
    TEXT_POLL_STOPPED,        // %s why polling stopped
    TEXT_POLL_WAITS,          // polling waits for a lost converter
    TEXT_TABLE_NOT_READ,      // %s the table's label: its table was not read from this converter
    TEXT_NOT_READ_TITLE,      // the question before Write all sends such a table
    TEXT_NOT_READ_QUESTION,   // %s the port
    TEXT_BUSY_CLOSE_TITLE,    // the question before closing while an operation runs
    TEXT_BUSY_CLOSE_QUESTION,
    TEXT_TABLE_READ,          // %s the port: its table was read on switching it to master
    TEXT_CANCEL_TIP,          // the Cancel button's tooltip
    TEXT_POLL_TIP,            // the polling line's tooltip
    TEXT_NOT_SAVED,           // %s the file, %s the system's words: the old file is unchanged
    TEXT_RULE_ROW,            // %d the row, %s the rule it breaks: under its table, in its cells' tooltips
    TEXT_RULE_PORT_ROW,       // %s the port, %d the row, %s the rule
    TEXT_RULE_MORE,           // %s the first finding, %d how many more
    TEXT_RULES_TITLE,         // the question before Write all sends rows that break a rule
    TEXT_RULES_QUESTION,      // %s the rows, one a line
    TEXT_RULES_NOTHING_WRITTEN,
    TEXT_READ_BACK_STOPPED,   // Write all's writes went through; reading them back was stopped
    TEXT_READ_BACK_FAILED,    // %s why reading them back failed
    TEXT_NEW_CONFIG_NAME,     // the title's name of a configuration never saved
    TEXT_OFFLINE_TITLE,       // %s the file's name: the main panel's title while offline
    TEXT_OFFLINE_STATUS,
    TEXT_OFFLINE_NOTE,        // what offline means and how to go on
    TEXT_CONNECT_HINT,        // the scan panel's hint for Connect...
    TEXT_CONNECTED_KEEPS,     // %s the port: the panel kept its values on connecting
    TEXT_UNSAVED_ONE,         // the count of changes while offline
    TEXT_UNSAVED_MANY,        // %d
    TEXT_UNSAVED_TITLE,       // the question before an action drops them
    TEXT_UNSAVED_QUESTION,    // %d
    TEXT_SAVE_THEM,
    TEXT_CHECK_TITLE,         // File > Check command rows: its window
    TEXT_CHECK_NONE,          // no row breaks a rule or has a note
    TEXT_CHECK_SUMMARY,       // %d rows breaking a rule, %d notes
    TEXT_NET_TITLE,           // Add network port...: its window
    TEXT_NET_MESSAGE,         // what it asks for
    TEXT_NET_HOST,            // its fields and choice
    TEXT_NET_PORT,
    TEXT_NET_KIND,
    TEXT_NET_RAW,
    TEXT_NET_RFC2217,
    TEXT_NET_ADD,             // its OK button
    TEXT_NET_BAD_HOST,        // %s what was typed
    TEXT_NET_BAD_PORT,        // %s what was typed
    TEXT_NET_FULL,            // every network port number is taken
    TEXT_NET_LINE,            // %s the address: a network port's line in the port list
    TEXT_NET_REMOVED,         // %s the address
    TEXT_COUNT
};
// The text in lang; English for a language other than 0 and 1.
const char *Lang_Text(LangText text, int lang);
// The heading of a command table's column (1-5: slave, function, address,
// count or value, register number); the address as the protocol address
// while register numbers show beside it.
const char *Lang_Command_Header(int column, bool registers_shown, int lang);
// Why a file the user keeps was not saved (the old one being whole):
// "site.txt was not saved (No space left on device); ...".
// A text of the language tables as Words.
Words Lang_Words(LangText text);
std::string Lang_Not_Saved(const std::string &file, const std::string &why, int lang);
// A text of one %s in lang, with value put in its place.
std::string Lang_Format(LangText text, int lang, const std::string &value);
