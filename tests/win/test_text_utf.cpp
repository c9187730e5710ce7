// UTF-8 and UTF-16, as names and paths pass between the program and
// Windows: valid text unchanged both ways, damaged text never a failure.
#include "platform/text_utf.h"

#include <gtest/gtest.h>

namespace {

TEST(TextUtf, ValidTextGoesBothWaysUnchanged)
{
    const char *texts[] = {
        "",
        "COM7",
        "Serielles USB-Gerät (COM4)",
        "USB 序列裝置 (COM3)",
        "通信ポート (COM1)",
        "Conversor Modbus ñ € \xF0\x9F\x94\x8C (COM9)",   // U+1F50C, a surrogate pair in UTF-16
    };
    for (const char *t : texts) {
        std::u16string wide = Utf8_To_Utf16(t);
        EXPECT_EQ(Utf16_To_Utf8(wide), t);
    }
    EXPECT_EQ(Utf8_To_Utf16("\xF0\x9F\x94\x8C"), (std::u16string{0xD83D, 0xDD0C}));
    EXPECT_EQ(Utf8_To_Utf16("G\xC3\xA4t"), u"Gät");
}

TEST(TextUtf, DamagedTextBecomesReplacementCharacters)
{
    const struct {
        std::u16string wide;
        const char *utf8;
    } from_utf16[] = {
        {{0xD800}, "\xEF\xBF\xBD"},                     // a high surrogate alone
        {{0xDC00, u'A'}, "\xEF\xBF\xBD" "A"},           // a low surrogate first
        {{u'A', 0xD83D}, "A\xEF\xBF\xBD"},               // cut after the high half
        {{0xD83D, 0xD83D, 0xDD0C}, "\xEF\xBF\xBD\xF0\x9F\x94\x8C"},
    };
    for (const auto &c : from_utf16)
        EXPECT_EQ(Utf16_To_Utf8(c.wide), c.utf8);

    const struct {
        const char *utf8;
        std::u16string wide;
    } from_utf8[] = {
        {"\x80" "A", {0xFFFD, u'A'}},                  // a continuation byte alone
        {"\xC3", {0xFFFD}},                            // cut at the end
        {"\xC3" "A", {0xFFFD, u'A'}},                  // cut before a letter
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                // an overlong '/'
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},    // a surrogate in UTF-8
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},   // past U+10FFFF
        {"\xFF\xFE", {0xFFFD, 0xFFFD}},
    };
    for (const auto &c : from_utf8)
        EXPECT_EQ(Utf8_To_Utf16(c.utf8), c.wide) << c.utf8;
}

}  // namespace
