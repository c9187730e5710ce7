// The data buffer's 500 words as people read them: in the format they
// choose, with their addresses, and as CSV lines (the command line's
// "buffer --format csv" writes the same).
#pragma once

#include "config/configuration.h"

#include <array>
#include <cstdint>
#include <string>

using BufferWords = std::array<uint16_t, CONFIG_BUFFER_WORDS>;

enum BufferFormat {
    BUF_SIGNED,      // 16-bit signed decimal
    BUF_UNSIGNED,    // 16-bit unsigned decimal
    BUF_HEX,         // 4 hexadecimal digits
    BUF_BINARY,      // 16 bits in groups of four
    BUF_INT32_HL,    // 32-bit signed over two words, the first word high
    BUF_INT32_LH,    // ... the first word low
    BUF_FLOAT_HL,    // IEEE 754 single over two words, the first word high
    BUF_FLOAT_LH,    // ... the first word low
    BUF_FORMATS
};

// How many values a format makes of the 500 words (500, or 250 for 32 bits).
int Buffer_Value_Count(BufferFormat f);
// The first word of value i.
int Buffer_Value_Word(BufferFormat f, int value);
// Value i as text.
std::string Buffer_Value_Text(const BufferWords &words, BufferFormat f, int value);
// The value as a number (for plots): the same conversions.
double Buffer_Value_Number(const BufferWords &words, BufferFormat f, int value);
// The format's name for its ring, in English (0) or Traditional Chinese (1).
const char *Buffer_Format_Name(BufferFormat f, int lang);
// Where a word lies: "word 12, register 21" (the buffer starts at address 9).
std::string Buffer_Word_Address(int word, int lang);

// CSV: a header line "time,w0,...,w499", and one line a read: the time as
// given, then the 500 words as signed decimals.
std::string Buffer_Csv_Header();
std::string Buffer_Csv_Line(const std::string &time, const BufferWords &words);
