// Uuid: the 16-byte identifier of a puzzle, its text form and the order every keyed file uses.
#include "puzzle/Uuid.h"

#include <cstring>
#include <random>

#include "platform/TextCodec.h"
#include "puzzle/Exception.h"

namespace {

int64_t ReadSigned64(const uint8_t* theBytes)
{
    uint64_t aValue = 0;
    for (int i = 7; i >= 0; --i)
        aValue = (aValue << 8) | theBytes[i];
    return static_cast<int64_t>(aValue);
}

// Where each byte's two hex digits stand in the text, in byte order. Data1..Data3 are numbers
// written most significant digit first, so their little-endian bytes appear reversed.
constexpr int kDigitPos[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};

} // namespace

uint32_t Uuid::Data1() const
{
    return uint32_t(mBytes[0]) | uint32_t(mBytes[1]) << 8 | uint32_t(mBytes[2]) << 16 | uint32_t(mBytes[3]) << 24;
}

uint16_t Uuid::Data2() const
{
    return uint16_t(mBytes[4] | mBytes[5] << 8);
}

uint16_t Uuid::Data3() const
{
    return uint16_t(mBytes[6] | mBytes[7] << 8);
}

bool Uuid::IsNil() const
{
    for (uint8_t aByte : mBytes)
        if (aByte != 0)
            return false;
    return true;
}

std::string Uuid::Uuid2String(const Uuid& theUuid)
{
    static const char kHex[] = "0123456789abcdef";
    std::string aText(36, '-');
    for (int i = 0; i < 16; ++i) {
        aText[kDigitPos[i]] = kHex[theUuid.mBytes[i] >> 4];
        aText[kDigitPos[i] + 1] = kHex[theUuid.mBytes[i] & 15];
    }
    // Kept for the message's sake: a formatter of our own cannot fail.
    if (aText.size() != 36)
        throw Utility::Exception("Uuid::Uuid2String() : couldn't convert the UUID to a string");
    return aText;
}

bool Uuid::TryParse(const std::string& theText, Uuid* theUuid)
{
    if (theText.size() != 36)
        return false;
    if (theText[8] != '-' || theText[13] != '-' || theText[18] != '-' || theText[23] != '-')
        return false;
    Uuid aUuid;
    for (int i = 0; i < 16; ++i) {
        int aHigh = Platform::HexDigitValue(theText[kDigitPos[i]]);
        int aLow = Platform::HexDigitValue(theText[kDigitPos[i] + 1]);
        if (aHigh < 0 || aLow < 0)
            return false;
        aUuid.mBytes[i] = uint8_t(aHigh << 4 | aLow);
    }
    if (theUuid != nullptr)
        *theUuid = aUuid;
    return true;
}

Uuid Uuid::String2Uuid(const char* theText)
{
    Uuid aUuid;
    if (theText == nullptr || !TryParse(std::string(theText), &aUuid))
        throw Utility::Exception("Uuid::String2Uuid() : couldn't convert the string to a uuid");
    return aUuid;
}

Uuid Uuid::CreateUuid()
{
    std::random_device aDevice;
    Uuid aUuid;
    for (int i = 0; i < 16; i += 4) {
        uint32_t aWord = aDevice();
        std::memcpy(&aUuid.mBytes[i], &aWord, 4);
    }
    // Version 4 lives in the top nibble of Data3 (byte 7); the variant in byte 8.
    aUuid.mBytes[7] = uint8_t((aUuid.mBytes[7] & 0x0F) | 0x40);
    aUuid.mBytes[8] = uint8_t((aUuid.mBytes[8] & 0x3F) | 0x80);
    return aUuid;
}

bool operator==(const Uuid& a, const Uuid& b)
{
    return std::memcmp(a.mBytes, b.mBytes, 16) == 0;
}

bool operator<(const Uuid& a, const Uuid& b)
{
    int64_t aFirst = ReadSigned64(a.mBytes), bFirst = ReadSigned64(b.mBytes);
    if (aFirst != bFirst)
        return aFirst < bFirst;
    return ReadSigned64(a.mBytes + 8) < ReadSigned64(b.mBytes + 8);
}
