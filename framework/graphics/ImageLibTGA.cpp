// TGA reader: uncompressed 32-bit true colour with the first row at the top, nothing else.
#include "framework/graphics/ImageLib.h"

namespace ImageLib {

namespace {
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kDepth = 32;
constexpr uint8_t kDescriptor = 0x28; // 8 alpha bits, first row at the top
} // namespace

Image* DecodeTGAImage(const uint8_t* theData, size_t theSize)
{
    if (theData == nullptr || theSize < kHeaderSize)
        return nullptr;

    // ID length, colour map and image type are not looked at: a file with any of them is not
    // one this reader takes, and depth and descriptor are what it checks.
    int32_t aWidth = theData[12] | (theData[13] << 8);
    int32_t aHeight = theData[14] | (theData[15] << 8);
    if (theData[16] != kDepth || theData[17] != kDescriptor)
        return nullptr;
    if (!Detail::SizeAllowed(aWidth, aHeight))
        return nullptr;

    size_t aCount = size_t(aWidth) * size_t(aHeight);
    if (theSize - kHeaderSize < aCount * 4)
        return nullptr; // pixels cut short

    uint32_t* aBits = Detail::AllocatePixels(aWidth, aHeight);
    if (aBits == nullptr)
        return nullptr;
    const uint8_t* aPixel = theData + kHeaderSize;
    for (size_t i = 0; i < aCount; ++i, aPixel += 4) // blue, green, red, alpha
        aBits[i] = uint32_t(aPixel[0]) | (uint32_t(aPixel[1]) << 8) | (uint32_t(aPixel[2]) << 16) |
                   (uint32_t(aPixel[3]) << 24);
    return Detail::MakeImage(aWidth, aHeight, aBits);
}

} // namespace ImageLib
