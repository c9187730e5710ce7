// Text between UTF-8, in which the program keeps every name and path, and
// UTF-16, in which Windows gives and takes them.  Pure functions: nothing
// the system hands over can make them fail; what is not valid text becomes
// U+FFFD, the replacement character.
#pragma once

#include <string>

// An unpaired surrogate becomes U+FFFD; everything else is kept.
std::string Utf16_To_Utf8(const std::u16string &text);

// A byte that begins no valid UTF-8 sequence (a stray continuation byte, a
// cut or overlong sequence, an encoded surrogate, a value past U+10FFFF)
// becomes U+FFFD; the bytes after it are read afresh.
std::u16string Utf8_To_Utf16(const std::string &text);
