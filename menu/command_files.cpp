/*
 * Moves the Tx1 and Tx2 command tables between the panel and text files of 240 hex bytes. Saving
 * takes each of the 40 rows from the panel, turns them into text with Command_File_Text and hands
 * that to Text_File_Save. Loading reads the file, parses all of it with Command_File_Parse, and
 * only then shows the rows, so a refused file leaves the table as it was. A refusal carries a
 * kind, a line and a word, which Command_File_Refusal_Words puts into words in the panel's
 * language.
 */
#include "menu/command_files.h"

#include "platform/text_file.h"

#include "lang/lang_api.h"
#include "ui/gui_state.h"
#include "panel/command_row.h"
#include "platform/ui_toolkit.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Loading reads at most this many bytes plus one; text past that is never read.
constexpr size_t kLargestSensibleFile = 64 * 1024;   // a table file is under 1 KiB

int table_of(int selector)
{
    // Any selector other than 0 picks the Tx2 table.
    return selector == 0 ? MAIN_TX1_COMMANDS : MAIN_TX2_COMMANDS;
}

// The value of one hex digit in either case; -1 for any other character, which the parser reports
// as NOT_HEX.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Only '\n' among these advances the parser's line count, so a lone CR does not start a new line.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string Command_File_Text(const int rows[COMMAND_FILE_ROWS][6])
{
    std::string text;
    char field[8];
    for (int r = 0; r < COMMAND_FILE_ROWS; ++r) {
        for (int i = 0; i < 6; ++i) {
            // The mask keeps each field at two digits: 0x1234 is written "34" and -1 is written
            // "FF".
            std::snprintf(field, sizeof field, "%02X\t", rows[r][i] & 0xFF);
            text += field;
        }
        // Each field, the sixth too, ends in a TAB, so every line is 18 characters and then "\n".
        text += "\n";
    }
    return text;
}

std::string Command_File_Refusal_Words(const CommandFileRefusal &refusal, int lang)
{
    char out[256];
    switch (refusal.kind) {
    case CommandFileRefusal::CANNOT_READ:
        return Lang_Text(TEXT_FILE_CANNOT_BE_READ, lang);
    case CommandFileRefusal::ENDS_EARLY:
        // CANNOT_READ has no line, so it returns without the line prefix; NONE or an unknown kind
        // gives "".
        std::snprintf(out, sizeof out, Lang_Text(TEXT_FILE_ENDS_EARLY, lang), refusal.values);
        break;
    case CommandFileRefusal::TOO_LONG:
        std::snprintf(out, sizeof out, Lang_Text(TEXT_FILE_MORE_THAN_A_BYTE, lang), refusal.word.c_str());
        break;
    case CommandFileRefusal::NOT_HEX:
        std::snprintf(out, sizeof out, Lang_Text(TEXT_FILE_NOT_HEX, lang), refusal.word.c_str());
        break;
    default:
        return "";
    }
    char line[64];
    std::snprintf(line, sizeof line, Lang_Text(TEXT_LINE_OF_FILE, lang), refusal.line);
    return std::string(line) + out;
}

bool Command_File_Parse(const std::string &text, int rows[COMMAND_FILE_ROWS][6], CommandFileRefusal *why)
{
    // Fields go into this local array, so rows is written only once all 240 have parsed.
    int fields[COMMAND_FILE_ROWS * 6];
    size_t at = 0;
    int line = 1, read = 0;
    auto refuse = [&](CommandFileRefusal::Kind kind, const std::string &word) {
        if (why) {
            why->kind = kind;
            why->line = line;
            why->values = read;
            // A word longer than 12 characters is cut to 12 and "..." is added.
            why->word = word.size() > 12 ? word.substr(0, 12) + "..." : word;
        }
        return false;
    };
    for (int &field : fields) {
        while (at < text.size() && is_space(text[at]))
            line += text[at++] == '\n';
        size_t start = at;
        int value = 0;
        while (at < text.size() && !is_space(text[at]))
            ++at;
        // Only white space, or nothing, is left, so values holds the fields read so far: a file of
        // 39 whole lines gives 234.
        if (at == start)
            return refuse(CommandFileRefusal::ENDS_EARLY, "");
        std::string word = text.substr(start, at - start);
        // Length is checked before the digits, so "123" is TOO_LONG although it is hex; one digit
        // is allowed: "A" gives 10.
        if (word.size() > 2)
            return refuse(CommandFileRefusal::TOO_LONG, word);
        for (char c : word) {
            int d = hex_digit(c);
            if (d < 0)
                return refuse(CommandFileRefusal::NOT_HEX, word);
            // With at most two digits the value is 0..255; "0A" gives 0*16+10 = 10.
            value = value * 16 + d;
        }
        field = value;
        ++read;
    }
    // Field k goes to row k/6, column k%6.
    for (int r = 0; r < COMMAND_FILE_ROWS; ++r)
        for (int i = 0; i < 6; ++i)
            rows[r][i] = fields[r * 6 + i];
    return true;
}

int Save_Commands(int selector, const char *path, std::string *why)
{
    int rows[COMMAND_FILE_ROWS][6];
    for (int r = 0; r < COMMAND_FILE_ROWS; ++r)
        Command_Row_Take(gv.panel, table_of(selector), r + 1, rows[r]);
    // A null path is passed on as ""; the bool result becomes 1 or 0.
    return Text_File_Save(path ? path : "", Command_File_Text(rows), why) ? 1 : 0;
}

int load_Commands(int selector, const char *path, CommandFileRefusal *why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why)
            *why = CommandFileRefusal{CommandFileRefusal::CANNOT_READ, 0, 0, ""};
        return 0;
    }
    std::string text(kLargestSensibleFile + 1, '\0');
    in.read(text.data(), (std::streamsize)text.size());
    // The string is cut to the bytes actually read.
    text.resize((size_t)in.gcount());
    int rows[COMMAND_FILE_ROWS][6];
    // On refusal nothing is shown, and why was already filled in by the parser.
    if (!Command_File_Parse(text, rows, why))
        return 0;
    for (int r = 0; r < COMMAND_FILE_ROWS; ++r)
        Command_Row_Show(gv.panel, table_of(selector), r + 1, rows[r]);
    return 1;
}
