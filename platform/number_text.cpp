/*
 * Classifies typed text as a whole number, as text that may still become one, or as never a
 * number, so a field can judge each keystroke. Spaces and tabs around the text are trimmed. The
 * form is then chosen by a leading minus, a leading "0x", a trailing h, plain decimal, and last
 * bare hex digits, which stay partial while waiting for an h.
 */
#include "platform/number_text.h"

namespace {

int digit_of(char c, int base)
{
    // 99 is above every base used, so any non-digit, or 'a' to 'f' in base 10, gives -1.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < base ? d : -1;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

// digits in base: true with value when all are digits of it.
bool digits(std::string_view t, int base, long long &value)
{
    // The 12-character limit keeps values to 12 decimal or 11 hex digits, far inside long long. An
    // empty t passes with value 0.
    long long v = 0;
    for (char c : t) {
        int d = digit_of(c, base);
        if (d < 0)
            return false;
        v = v * base + d;
    }
    value = v;
    return true;
}

}  // namespace

NumberText Number_Text_Parse(std::string_view text, long long &value)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return NUMBER_PARTIAL;
    if (text.size() > (size_t)NUMBER_TEXT_LONGEST)
        return NUMBER_NONE;
    long long v = 0;
    if (text[0] == '-') {   // decimal only
        if (text.size() == 1)
            return NUMBER_PARTIAL;
        if (!digits(text.substr(1), 10, v))
            return NUMBER_NONE;
        value = -v;
        return NUMBER_WHOLE;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::string_view body = text.substr(2);
        // The digits are checked before the emptiness test, so "0x" alone is partial but "0x1h" is
        // never a number.
        if (!digits(body, 16, v))
            return NUMBER_NONE;
        if (body.empty())
            return NUMBER_PARTIAL;
        value = v;
        return NUMBER_WHOLE;
    }
    if (text.back() == 'h' || text.back() == 'H') {
        std::string_view body = text.substr(0, text.size() - 1);
        // "h" alone is never a number, while "1F00h" gives 7936.
        if (body.empty() || !digits(body, 16, v))
            return NUMBER_NONE;
        value = v;
        return NUMBER_WHOLE;
    }
    if (digits(text, 10, v)) {
        value = v;
        return NUMBER_WHOLE;
    }
    // Hex digits with letters among them: an "h" may follow.
    return digits(text, 16, v) ? NUMBER_PARTIAL : NUMBER_NONE;
}

bool Number_Text_Whole(std::string_view text, long long &value)
{
    long long v = 0;
    if (Number_Text_Parse(text, v) != NUMBER_WHOLE)
        return false;
    value = v;
    return true;
}
