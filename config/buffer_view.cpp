/*
 * Turns the data buffer's 500 words into values in a chosen format, as text or as numbers for
 * plots, and gives the formats' names, the words' addresses and CSV lines. The 32-bit formats join
 * value i from words 2i and 2i+1, so they make half as many values. Their HL or LH order decides
 * which of the two words is the high one. Text and number share the count check and the word
 * pairing, so both give the same value for the same words.
 */
#include "config/buffer_view.h"

#include "config/register_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// This depends on the enum's order: every format from BUF_INT32_HL on is 32-bit.
bool thirty_two(BufferFormat f) { return f >= BUF_INT32_HL; }
bool high_first(BufferFormat f) { return f == BUF_INT32_HL || f == BUF_FLOAT_HL; }

uint32_t pair(const BufferWords &w, BufferFormat f, int value)
{
    uint32_t a = w[(size_t)(2 * value)], b = w[(size_t)(2 * value + 1)];
    // For words 0x0001 and 0x0002, high first gives 0x00010002 (65538), and low first gives
    // 0x00020001.
    return high_first(f) ? (a << 16 | b) : (b << 16 | a);
}

float as_float(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

int Buffer_Value_Count(BufferFormat f) { return thirty_two(f) ? CONFIG_BUFFER_WORDS / 2 : CONFIG_BUFFER_WORDS; }

int Buffer_Value_Word(BufferFormat f, int value) { return thirty_two(f) ? 2 * value : value; }

std::string Buffer_Value_Text(const BufferWords &words, BufferFormat f, int value)
{
    // A value index out of range gives empty text.
    if (value < 0 || value >= Buffer_Value_Count(f))
        return "";
    char out[48];
    uint16_t w = words[(size_t)Buffer_Value_Word(f, value)];
    switch (f) {
    case BUF_SIGNED: std::snprintf(out, sizeof out, "%d", (int)(int16_t)w); break;
    case BUF_UNSIGNED: std::snprintf(out, sizeof out, "%u", (unsigned)w); break;
    case BUF_HEX: std::snprintf(out, sizeof out, "%04X", (unsigned)w); break;
    case BUF_BINARY: {
        std::string bits;
        for (int b = 15; b >= 0; --b) {
            bits += (w >> b) & 1 ? '1' : '0';
            // A space follows each group of four except the last: 0x0012 gives "0000 0000 0001
            // 0010".
            if (b && b % 4 == 0)
                bits += ' ';
        }
        return bits;
    }
    case BUF_INT32_HL: case BUF_INT32_LH:
        std::snprintf(out, sizeof out, "%d", (int)(int32_t)pair(words, f, value));
        break;
    // The two float formats land here. NaN and the infinities are given fixed words. Other values
    // use %.7g, up to seven significant digits, so 3.14159274 prints as "3.141593".
    default: {
        float v = as_float(pair(words, f, value));
        if (std::isnan(v))
            return "NaN";
        if (std::isinf(v))
            return v > 0 ? "inf" : "-inf";
        std::snprintf(out, sizeof out, "%.7g", (double)v);
        break;
    }
    }
    return out;
}

double Buffer_Value_Number(const BufferWords &words, BufferFormat f, int value)
{
    // An index out of range gives 0.
    if (value < 0 || value >= Buffer_Value_Count(f))
        return 0;
    uint16_t w = words[(size_t)Buffer_Value_Word(f, value)];
    switch (f) {
    case BUF_SIGNED: return (int16_t)w;
    case BUF_UNSIGNED: case BUF_HEX: case BUF_BINARY: return w;
    case BUF_INT32_HL: case BUF_INT32_LH: return (int32_t)pair(words, f, value);
    default: return as_float(pair(words, f, value));
    }
}

const char *Buffer_Format_Name(BufferFormat f, int lang)
{
    static const char *const names[BUF_FORMATS][2] = {
        {"Signed", "有號"},
        {"Unsigned", "無號"},
        {"Hexadecimal", "十六進位"},
        {"Binary", "二進位"},
        {"32-bit integer, high word first", "32 位元整數，高位字在前"},
        {"32-bit integer, low word first", "32 位元整數，低位字在前"},
        {"32-bit float, high word first", "32 位元浮點數，高位字在前"},
        {"32-bit float, low word first", "32 位元浮點數，低位字在前"},
    };
    // Any lang other than 1 gives English. A format outside the enum gives "".
    return f >= 0 && f < BUF_FORMATS ? names[f][lang == 1 ? 1 : 0] : "";
}

std::string Buffer_Word_Address(int word, int lang)
{
    char out[64];
    // The register is BLOCK_DATA_BUFFER plus the word index.
    std::snprintf(out, sizeof out, lang == 1 ? "字 %d，暫存器 %d" : "word %d, register %d", word, BLOCK_DATA_BUFFER + word);
    return out;
}

std::string Buffer_Csv_Header()
{
    std::string header = "time";
    for (int i = 0; i < CONFIG_BUFFER_WORDS; ++i)
        header += ",w" + std::to_string(i);
    return header + "\n";
}

std::string Buffer_Csv_Line(const std::string &time, const BufferWords &words)
{
    std::string line = time;
    for (uint16_t w : words)
        line += "," + std::to_string((int)(int16_t)w);
    return line + "\n";
}
