// Tests of the code page 1252 <-> UTF-8 conversion used by the clipboard and typed text.
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace Platform;

// Each row is checked in both directions, so a row may only hold text that survives the round
// trip. Input that loses characters belongs in the next test.
TEST(TextCodec, ConvertsBothWays)
{
    struct Case {
        const char* mName;
        std::string mEightBit;
        std::string mUtf8;
    };
    // clang-format off
    const Case kCases[] = {
        // name            8-bit                          UTF-8
        {"ascii", "Tile 42\r\n", "Tile 42\r\n"},
        {"latin-1", "Caf\xE9 \xFC\xDF", "Caf\xC3\xA9 \xC3\xBC\xC3\x9F"},
        {"euro", "\x80", "\xE2\x82\xAC"},
        {"quotes", "\x93hi\x94", "\xE2\x80\x9Chi\xE2\x80\x9D"},
        {"unassigned 0x81", "\x81", "\xC2\x81"},
        {"y diaeresis", "\x9F\xFF", "\xC5\xB8\xC3\xBF"},
    };
    // clang-format on
    for (const Case& aCase : kCases) {
        EXPECT_EQ(Cp1252ToUtf8(aCase.mEightBit), aCase.mUtf8) << aCase.mName;
        EXPECT_EQ(Utf8ToCp1252(aCase.mUtf8), aCase.mEightBit) << aCase.mName;
    }
    // Starts at 1 because a zero byte ends the text, so it could not come back. The loop also
    // covers bytes without an assigned character, such as 0x81, which must return unchanged.
    for (int32_t aByte = 1; aByte < 256; ++aByte) {
        std::string aText(1, static_cast<char>(aByte));
        ASSERT_EQ(Utf8ToCp1252(Cp1252ToUtf8(aText)), aText) << "byte " << aByte;
    }
}

TEST(TextCodec, DropsWhatTheCodePageLacksAndBrokenSequences)
{
    struct Case {
        const char* mName;
        std::string mUtf8;
        std::string mEightBit;
    };
    // A hex escape takes in every hex digit after it, so the literals are split before letters
    // such as "b"; "\xA5b" would be one escape too large for a char.
    const Case kCases[] = {
        // name                  UTF-8                              8-bit
        {"cjk",
         "a\xE6\x97\xA5"
         "b",
         "ab"},
        {"emoji", "x\xF0\x9F\x98\x80y", "xy"},
        {"stray continuation",
         "a\x80"
         "b",
         "ab"},
        {"truncated", "a\xC3", "a"},
        {"overlong slash",
         "\xC0\xAF"
         "z",
         "z"},
        {"surrogate",
         "\xED\xA0\x80"
         "q",
         "q"},
        {"zero ends", std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Utf8ToCp1252(aCase.mUtf8), aCase.mEightBit) << aCase.mName;
    // The explicit length 5 puts the zero inside the string; built from the bare literal, it would
    // already end at "ab".
    EXPECT_EQ(Cp1252ToUtf8(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(Cp1252FromCodePoint(0x20AC), 0x80);
    EXPECT_EQ(Cp1252FromCodePoint(0x3000), -1);
    EXPECT_EQ(CodePointFromCp1252(0x8A), 0x160u);
}

TEST(TextCodec, HexDigitsInEitherCase)
{
    // The failing rows include the direct neighbours of the digit ranges, such as '/' and ':'
    // around '0' to '9'. '\xE9' is negative where char is signed.
    const std::pair<char, int> kCases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1},
        {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {'\xE9', -1},
    };
    for (const auto& [aChar, aValue] : kCases)
        EXPECT_EQ(HexDigitValue(aChar), aValue) << "'" << aChar << "'";
}

} // namespace
