// Conversion between the program's 8-bit text (Windows code page 1252) and UTF-8; hex digits.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Every byte becomes its character; the five bytes that code page 1252 leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, so the conversion
// back gives the same bytes. Conversion stops at the first zero byte.
std::string Cp1252ToUtf8(const std::string& theText);

// Every character that code page 1252 has becomes its byte; characters it lacks and broken UTF-8
// sequences are dropped. Conversion stops at the first zero character.
std::string Utf8ToCp1252(const std::string& theText);

// The byte of one character (code point), or -1 when code page 1252 lacks it.
int32_t Cp1252FromCodePoint(uint32_t theCodePoint);

// The code point of one byte.
uint32_t CodePointFromCp1252(uint8_t theByte);

// The value of a hex digit (either case), or -1 for any other character.
constexpr int HexDigitValue(char theChar)
{
    if (theChar >= '0' && theChar <= '9')
        return theChar - '0';
    if (theChar >= 'a' && theChar <= 'f')
        return theChar - 'a' + 10;
    if (theChar >= 'A' && theChar <= 'F')
        return theChar - 'A' + 10;
    return -1;
}

} // namespace Platform
