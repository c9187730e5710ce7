// Command tables in text files: 40 lines, one per command row, each the six
// row bytes as two upper-case hex digits and a TAB ("01\t03\t00\t00\t00\t0A\t").
#pragma once

#include <string>

inline constexpr int COMMAND_FILE_ROWS = 40;

// The file's text for 40 rows of six bytes.
std::string Command_File_Text(const int rows[COMMAND_FILE_ROWS][6]);
// Why a command file was refused, and where.
struct CommandFileRefusal {
    enum Kind {
        NONE,          // not refused
        CANNOT_READ,   // the file cannot be opened or read
        ENDS_EARLY,    // fewer than 240 values: values, how many it holds
        TOO_LONG,      // a field longer than two digits: word
        NOT_HEX,       // a field that is no hex byte: word
    } kind = NONE;
    int line = 0;       // from 1; 0 for CANNOT_READ
    int values = 0;     // ENDS_EARLY: the values read
    std::string word;   // TOO_LONG, NOT_HEX: what stood there (cut at 12 characters)
};
// The refusal in words, in lang (0 English, 1 Traditional Chinese):
// "line 12: 'GZ' is not a hex byte".
std::string Command_File_Refusal_Words(const CommandFileRefusal &refusal, int lang);

// Reads 240 fields of one or two hex digits, separated by any white space
// (TABs or spaces, LF or CR LF, one line or many); what follows them is
// not read.  False, with rows untouched, when the text does not hold 240
// such fields; why, when given, receives the reason and its line.
bool Command_File_Parse(const std::string &text, int rows[COMMAND_FILE_ROWS][6], CommandFileRefusal *why = nullptr);

// Table selector: 0 the Tx1 table, 1 the Tx2 table.
// 1 when the table was saved to path (a file the user keeps: the old one
// stays whole when this fails); 0, with the system's words in why when
// given, when it was not.
int Save_Commands(int selector, const char *path, std::string *why = nullptr);
// 1 when the table was filled from path; 0 when the file cannot be read or
// does not hold a whole table (the table is then unchanged; why, when
// given, says why).
int load_Commands(int selector, const char *path, CommandFileRefusal *why = nullptr);
