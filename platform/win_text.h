// Windows backends only: the program's UTF-8 strings as the wide strings
// the system's W functions take, and back.
#pragma once

#include "platform/text_utf.h"

#include <string>

inline std::wstring Win_Wide(const std::string &utf8)
{
    std::u16string u = Utf8_To_Utf16(utf8);
    return std::wstring(u.begin(), u.end());
}

// A wide string of `length` characters, or up to its terminating zero when
// length is negative; the system's strings are taken as they come.
inline std::string Win_Utf8(const wchar_t *wide, long length = -1)
{
    std::u16string u;
    for (long i = 0; wide && (length < 0 ? wide[i] != 0 : i < length); ++i)
        u += (char16_t)wide[i];
    return Utf16_To_Utf8(u);
}
