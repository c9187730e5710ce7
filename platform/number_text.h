// A whole number as an engineer writes it: decimal ("7936"), or hex with
// "0x" before it or "h" after it ("0x1F00", "1F00h"), the letters in either
// case, spaces around it ignored; a minus sign before decimal digits only.  No I/O and no toolkit: the number
// fields, the command rows pasted or loaded and the command line read
// numbers through it alike.
#pragma once

#include <string_view>

enum NumberText {
    NUMBER_WHOLE,     // a whole number, value set
    NUMBER_PARTIAL,   // not yet one, but more typing may make it one ("", "0x", "1F" on the way to "1F00h")
    NUMBER_NONE,      // never one ("12g", "0x1h", too long)
};

// Longer digit strings are refused: no field holds such a number.
inline constexpr int NUMBER_TEXT_LONGEST = 12;

NumberText Number_Text_Parse(std::string_view text, long long &value);

// The same, for text that must be a whole number now: true and value set,
// or false.
bool Number_Text_Whole(std::string_view text, long long &value);
