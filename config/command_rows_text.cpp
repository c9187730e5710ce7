/*
 * Turns command rows into tab-separated text and parses text pasted from a spreadsheet back into
 * rows. The parser splits the text into lines and each line into fields, then checks slave,
 * function, address and count in that order. It stops at the first bad field and puts its line,
 * field and text in RowsTextError. Each row holds address and count as high and low bytes, and the
 * text shows them whole, as hi*256+lo.
 */
#include "config/command_rows_text.h"

#include "config/configuration.h"
#include "platform/number_text.h"

#include <cctype>
#include <cstdlib>

namespace {

const char *function_text(int code)
{
    // A code with no function entry is shown as "N".
    const CommandFunction *f = Command_Function(code);
    return f ? f->shown : "N";
}

std::string trimmed(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a]))
        ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::vector<std::string> fields_of(const std::string &line)
{
    char separator = 0;
    // The separator is picked by priority: a tab if the line has one, else a comma, else a
    // semicolon. A line holding both tabs and commas splits only on tabs, so commas stay inside
    // its fields.
    for (char c : {'\t', ',', ';'})
        if (line.find(c) != std::string::npos) {
            separator = c;
            break;
        }
    std::vector<std::string> fields;
    if (separator) {
        size_t at = 0;
        for (;;) {
            size_t next = line.find(separator, at);
            fields.push_back(trimmed(line.substr(at, next == std::string::npos ? std::string::npos : next - at)));
            if (next == std::string::npos)
                break;
            at = next + 1;
        }
        // A spreadsheet may end each line with one more separator.
        if (fields.size() == 5 && fields.back().empty())
            fields.pop_back();
    } else {
        std::string field;
        // The extra space ends the last field. Runs of whitespace make no empty fields, whereas
        // "1,,3" with a separator gives an empty middle field.
        for (char c : line + " ") {
            if (std::isspace((unsigned char)c)) {
                if (!field.empty())
                    fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
    }
    return fields;
}

// A whole number in 0..max, decimal or hex (0x1F00, 1F00h), else -1.
long number_of(const std::string &text, long max)
{
    long long value = 0;
    // Text that does not parse, or a value outside 0..max, gives -1, which no valid value can be.
    if (!Number_Text_Whole(text, value) || value < 0 || value > max)
        return -1;
    return (long)value;
}

int function_of(const std::string &field)
{
    // The code is the text before the first space, tab or '(': "03 Read holding registers" gives
    // "03".
    std::string code = field.substr(0, field.find_first_of(" \t("));
    // "N（無指令）": the code before the full-width bracket too.
    size_t wide = code.find("\xEF\xBC\x88");
    if (wide != std::string::npos)
        code = code.substr(0, wide);
    if (code == "N" || code == "n" || code == "0" || code == "00")
        return 0;
    // "10" is the function 16 as the table shows it. It is matched here, because number_of would
    // read it as decimal ten and refuse it.
    if (code == "10" || code == "16" || code == "0x10")
        return 16;
    // The limit 6 together with n >= 3 accepts only the codes 3 to 6.
    long n = number_of(code, 6);
    return n >= 3 ? (int)n : -1;
}

}  // namespace

std::string Command_Rows_Text(const std::vector<CommandRowBytes> &rows)
{
    std::string text;
    // The address is rebuilt from its bytes: bytes 1 and 44 give 1*256+44 = 300.
    for (const CommandRowBytes &r : rows)
        text += std::to_string(r[0]) + "\t" + function_text(r[1]) + "\t" + std::to_string(r[2] * 256 + r[3]) + "\t" +
                std::to_string(r[4] * 256 + r[5]) + "\n";
    return text;
}

bool Command_Rows_Parse(const std::string &text, std::vector<CommandRowBytes> &rows, RowsTextError &error)
{
    std::vector<CommandRowBytes> out;
    int line_number = 0;
    size_t at = 0;
    // "<=" lets the last line be read when it has no newline; setting at to size()+1 ends the
    // loop. Empty text gives one blank line, so it parses to no rows.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() + 1 : end + 1;
        ++line_number;
        if (trimmed(line).empty())
            continue;
        std::vector<std::string> fields = fields_of(line);
        // Records the line, counted from 1, and the field, and cuts the text to 40 characters
        // followed by "...".
        auto refuse = [&](int field, const std::string &what) {
            error.line = line_number;
            error.field = field;
            error.text = what.size() > 40 ? what.substr(0, 40) + "..." : what;
            return false;
        };
        // A line without exactly four fields is refused as field 0, with the whole trimmed line as
        // its text.
        if (fields.size() != 4)
            return refuse(0, trimmed(line));
        long slave = number_of(fields[0], 255);
        if (slave < 0)
            return refuse(1, fields[0]);
        int function = function_of(fields[1]);
        if (function < 0)
            return refuse(2, fields[1]);
        long address = number_of(fields[2], 65535);
        if (address < 0)
            return refuse(3, fields[2]);
        long count = number_of(fields[3], 65535);
        if (count < 0)
            return refuse(4, fields[3]);
        // Address 300 is stored as the bytes 1 and 44; the count is split the same way.
        out.push_back({(int)slave, function, (int)(address >> 8), (int)(address & 0xFF), (int)(count >> 8),
                       (int)(count & 0xFF)});
    }
    // rows is replaced only after every line has passed, so a refusal leaves it as it was.
    rows = out;
    return true;
}
