/*
 * Converts text between UTF-16 and UTF-8 by way of single code points, so malformed input never
 * stops a conversion: each bad unit or byte becomes U+FFFD and reading goes on. put_utf8 and
 * put_utf16 each encode one code point; the two public functions decode their input and call them.
 */
#include "platform/text_utf.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void put_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        // Two bytes for U+0080 to U+07FF: U+00E9 gives C3 A9.
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

void put_utf16(std::u16string &out, char32_t c)
{
    if (c < 0x10000) {
        out += (char16_t)c;
    } else {
        // A pair for U+10000 and above: U+1F600 less 0x10000 is 0xF600, which splits into D83D and
        // DE00.
        c -= 0x10000;
        out += (char16_t)(0xD800 | (c >> 10));
        out += (char16_t)(0xDC00 | (c & 0x3FF));
    }
}

bool high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string Utf16_To_Utf8(const std::u16string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate followed by a low one makes a pair; a lone unit of either kind
        // becomes U+FFFD.
        if (high_surrogate(c) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((char32_t)text[i + 1] - 0xDC00);
            ++i;
        } else if (high_surrogate(c) || low_surrogate(c)) {
            c = kReplacement;
        }
        put_utf8(out, c);
    }
    return out;
}

std::u16string Utf8_To_Utf16(const std::string &text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = (unsigned char)text[i];
        // The lead byte fixes how many continuation bytes follow; a stray continuation byte or a
        // byte from F8 up gives -1.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // A sequence cut off by the end of the text is invalid.
        bool valid = extra >= 0 && i + (size_t)extra < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            unsigned char next = (unsigned char)text[i + (size_t)k];
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no text.
        static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (valid && (c < kLeast[extra] || c > 0x10FFFF || high_surrogate(c) || low_surrogate(c)))
            valid = false;
        // An invalid sequence skips only its lead byte, so each byte after it is read again: C0
        // 80, an overlong zero, gives two U+FFFD.
        if (!valid) {
            out += (char16_t)kReplacement;
            ++i;
            continue;
        }
        put_utf16(out, c);
        i += (size_t)extra + 1;
    }
    return out;
}
