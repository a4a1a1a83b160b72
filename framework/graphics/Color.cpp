// Colours: construction from packed words and comparison.
#include "framework/graphics/Color.h"

namespace Quib {

const Color Color::Black(0, 0, 0, 255);
const Color Color::White(255, 255, 255, 255);

// 0x00FF8000 becomes (255, 128, 0, 255). A fully transparent colour therefore cannot be made from
// a packed word; it needs the four-channel constructor.
Color::Color(int32_t thePacked)
{
    uint32_t aPacked = static_cast<uint32_t>(thePacked);
    mRed = static_cast<int32_t>((aPacked >> 16) & 0xFF);
    mGreen = static_cast<int32_t>((aPacked >> 8) & 0xFF);
    mBlue = static_cast<int32_t>(aPacked & 0xFF);
    mAlpha = static_cast<int32_t>(aPacked >> 24);
    if (mAlpha == 0)
        mAlpha = 255;
}

Color::Color(int32_t theRed, int32_t theGreen, int32_t theBlue)
    : mRed(theRed), mGreen(theGreen), mBlue(theBlue), mAlpha(255)
{ }

Color::Color(int32_t theRed, int32_t theGreen, int32_t theBlue, int32_t theAlpha)
    : mRed(theRed), mGreen(theGreen), mBlue(theBlue), mAlpha(theAlpha)
{ }

uint32_t Color::ToPacked() const
{
    // The mask wraps instead of clamping: 256 becomes 0 and -1 becomes 255. It keeps a channel
    // from spilling into its neighbours.
    return ((static_cast<uint32_t>(mAlpha) & 0xFF) << 24) | ((static_cast<uint32_t>(mRed) & 0xFF) << 16) |
           ((static_cast<uint32_t>(mGreen) & 0xFF) << 8) | (static_cast<uint32_t>(mBlue) & 0xFF);
}

bool Color::operator==(const Color& theOther) const
{
    // Compares the stored values, so channels of 255 and 511 differ although both pack to 0xFF.
    return mRed == theOther.mRed && mGreen == theOther.mGreen && mBlue == theOther.mBlue && mAlpha == theOther.mAlpha;
}

bool Color::operator!=(const Color& theOther) const
{
    return !(*this == theOther);
}

} // namespace Quib
