#include "platform/device_names.h"

#include "platform/text_utf.h"

namespace {

bool space(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string &s)
{
    size_t from = 0, to = s.size();
    while (from < to && space(s[from]))
        ++from;
    while (to > from && space(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

// Control characters (C0, DEL) out, every other character kept.
std::string printable(const std::string &s)
{
    std::string out;
    for (char c : s) {
        unsigned char b = (unsigned char)c;
        if (b >= 0x20 && b != 0x7F)
            out += c;
        else if (b == '\t')
            out += ' ';
    }
    return out;
}

// "NAME (COM...)" -> "NAME": a trailing mark that names a COM port, however
// it is written ("(COM3)", "(COM10->COM11)").
std::string without_mark(const std::string &name)
{
    if (name.empty() || name.back() != ')')
        return name;
    size_t open = name.rfind('(');
    if (open == std::string::npos || name.compare(open, 4, "(COM") != 0)
        return name;
    return trimmed(name.substr(0, open));
}

// Whether '(' is followed, anywhere later, by 'C', 'O' and 'M' in that
// order: a reader of the listing that looks for the mark "(COM" letter by
// letter would start there.
bool reads_as_mark_start(const std::string &name)
{
    static const char kLetters[] = "(COM";
    int matched = 0;
    for (char c : name)
        if (matched < 4 && c == kLetters[matched])
            ++matched;
    return matched == 4;
}

}  // namespace

int Port_Number_Of_Name(const std::string &name)
{
    std::string rest = name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
    if (rest.size() < 4 || rest.size() > 12)
        return 0;
    for (int i = 0; i < 3; ++i)
        if ((rest[(size_t)i] & ~0x20) != "COM"[i])
            return 0;
    long n = 0;
    for (size_t i = 3; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        n = n * 10 + (rest[i] - '0');
    }
    // Windows names its ports without leading zeros: "COM07" opens nothing.
    return rest[3] != '0' && n >= 1 && n <= 256 ? (int)n : -1;
}

int Com_Port_Number(const std::u16string &port_name)
{
    int n = Port_Number_Of_Name(trimmed(printable(Utf16_To_Utf8(port_name))));
    return n > 0 ? n : 0;
}

std::string Com_Port_Line(const std::u16string &friendly_name, const std::u16string &port_name)
{
    int n = Com_Port_Number(port_name);
    if (!n)
        return "";
    std::string name = without_mark(trimmed(printable(Utf16_To_Utf8(friendly_name))));
    if (reads_as_mark_start(name))
        for (char &c : name)
            c = c == '(' ? '[' : c == ')' ? ']' : c;
    if (name.empty())
        name = "Serial port";
    return name + " (COM" + std::to_string(n) + ")";
}
