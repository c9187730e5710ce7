// The helpers for bytes that every test program shares, on every system.
#include "tests/support/test_support.h"

#include <cstdio>
#include <sstream>

// Splits the text on whitespace and reads each token as base 16. A token that is not hex makes
// std::stoul throw, and a value above 255 keeps only its low byte through the cast.
std::vector<uint8_t> Hex(const std::string &text)
{
    std::vector<uint8_t> out;
    std::istringstream in(text);
    for (std::string tok; in >> tok;)
        out.push_back((uint8_t)std::stoul(tok, nullptr, 16));
    return out;
}

std::string To_Hex(const uint8_t *bytes, size_t n)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        // Only bytes after the first get a leading space, so the result has single spaces between
        // bytes and none at either end, e.g. "01 03".
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        s += b;
    }
    return s;
}

std::vector<uint8_t> With_Crc(std::vector<uint8_t> frame)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : frame) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    frame.push_back((uint8_t)(crc & 0xFF));
    frame.push_back((uint8_t)(crc >> 8));
    return frame;
}
