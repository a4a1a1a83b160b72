// Code page 1252 <-> UTF-8.
#include "platform/TextCodec.h"

namespace Platform {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are the longest form needed: the largest code point this file passes in is 0x2122,
// from kHighControls. The two-byte form carries 5 + 6 bits and the three-byte form 4 + 6 + 6. For
// example 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& theOut, uint32_t theCodePoint)
{
    if (theCodePoint < 0x80) {
        theOut += static_cast<char>(theCodePoint);
    } else if (theCodePoint < 0x800) {
        theOut += static_cast<char>(0xC0 | (theCodePoint >> 6));
        theOut += static_cast<char>(0x80 | (theCodePoint & 0x3F));
    } else {
        theOut += static_cast<char>(0xE0 | (theCodePoint >> 12));
        theOut += static_cast<char>(0x80 | ((theCodePoint >> 6) & 0x3F));
        theOut += static_cast<char>(0x80 | (theCodePoint & 0x3F));
    }
}

} // namespace

uint32_t CodePointFromCp1252(uint8_t theByte)
{
    if (theByte >= 0x80 && theByte < 0xA0)
        return kHighControls[theByte - 0x80];
    return theByte;
}

int32_t Cp1252FromCodePoint(uint32_t theCodePoint)
{
    // Code points 0x80 to 0x9F must not pass straight through, because those byte values mostly
    // stand for other characters. They go to the table: 0x81 is found at index 1 and gives byte
    // 0x81, while 0x85 is not in it and gives -1.
    if (theCodePoint < 0x80 || (theCodePoint >= 0xA0 && theCodePoint <= 0xFF))
        return static_cast<int32_t>(theCodePoint);
    for (int32_t i = 0; i < 32; ++i) {
        if (kHighControls[i] == theCodePoint)
            return 0x80 + i;
    }
    return -1;
}

std::string Cp1252ToUtf8(const std::string& theText)
{
    std::string anOut;
    // A lower bound only: bytes from 0x80 up grow to two or three bytes, and the string then
    // reallocates.
    anOut.reserve(theText.size());
    for (char aChar : theText) {
        if (aChar == '\0')
            break;
        AppendUtf8(anOut, CodePointFromCp1252(static_cast<uint8_t>(aChar)));
    }
    return anOut;
}

std::string Utf8ToCp1252(const std::string& theText)
{
    std::string anOut;
    size_t i = 0;
    const size_t aSize = theText.size();
    while (i < aSize) {
        uint8_t aLead = static_cast<uint8_t>(theText[i]);
        uint32_t aCodePoint = 0;
        size_t aLength = 0;
        if (aLead < 0x80) {
            aCodePoint = aLead;
            // Leads 0xC0 and 0xC1 are left out above because they could only start over-long
            // forms, so the check after the loop needs no case for two bytes.
            aLength = 1;
        } else if (aLead >= 0xC2 && aLead < 0xE0) {
            aCodePoint = aLead & 0x1F;
            aLength = 2;
        } else if (aLead >= 0xE0 && aLead < 0xF0) {
            aCodePoint = aLead & 0x0F;
            aLength = 3;
        } else if (aLead >= 0xF0 && aLead < 0xF5) {
            aCodePoint = aLead & 0x07;
            aLength = 4;
        } else {
            ++i; // a stray continuation byte or an invalid lead: skip it
            continue;
        }
        // Tested before any continuation byte is read, so a sequence cut off by the end of the
        // text is broken rather than read past the end.
        bool aValid = i + aLength <= aSize;
        for (size_t k = 1; aValid && k < aLength; ++k) {
            uint8_t aNext = static_cast<uint8_t>(theText[i + k]);
            if ((aNext & 0xC0) != 0x80)
                aValid = false;
            else
                aCodePoint = (aCodePoint << 6) | (aNext & 0x3F);
        }
        // Over-long forms and surrogates are broken sequences, not characters.
        if (aValid && ((aLength == 3 && (aCodePoint < 0x800 || (aCodePoint >= 0xD800 && aCodePoint < 0xE000))) ||
                       (aLength == 4 && (aCodePoint < 0x10000 || aCodePoint > 0x10FFFF))))
            aValid = false;
        if (!aValid) {
            // Only the lead is skipped, so a good character right after a broken sequence
            // survives: E2 41 loses E2 and keeps "A". Continuation bytes left behind are then
            // dropped one at a time as strays.
            ++i;
            continue;
        }
        i += aLength;
        if (aCodePoint == 0)
            break;
        // Traced for E2 82 AC: the lead gives 0x02, the next byte makes it 0x82, the last 0x20AC,
        // which the table holds at index 0, so byte 0x80 is appended.
        int32_t aByte = Cp1252FromCodePoint(aCodePoint);
        if (aByte >= 0)
            anOut += static_cast<char>(aByte);
    }
    return anOut;
}

} // namespace Platform
