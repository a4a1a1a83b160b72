// Pixel arithmetic shared by the memory-image blitters: blends, tints, the additive clamp table,
// reading a source in either form, and safe float-to-int conversion. Internal to the graphics code.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "framework/graphics/Color.h"
#include "framework/graphics/MemoryImage.h"

namespace Quib::Blend {

// All arithmetic is on uint32_t: the products run close to 2^32 (0xFF0000 x 255, 0xFF00 x 255 x 255),
// which would overflow a signed int.
inline constexpr uint32_t kRed = 0xFF0000;
inline constexpr uint32_t kGreen = 0xFF00;
inline constexpr uint32_t kBlue = 0xFF;

// A Color channel clamped to 0..255: Color does not clamp, and an out-of-range tint channel
// (negative colour sums of font layers, for one) would otherwise wrap in unsigned arithmetic.
inline uint32_t ClampChannel(int32_t theValue)
{
    return theValue < 0 ? 0u : theValue > 255 ? 255u : static_cast<uint32_t>(theValue);
}

// x / 255, truncated, for 0 <= x <= 65534 (every product of two channel values), without a division.
inline uint32_t Div255(uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

// x / n for 1 <= n <= 256 and x < 2^24 as a multiplication by m = floor(2^32 / n) + 1: m exceeds
// 2^32 / n by at most 1, so x m / 2^32 exceeds x / n by at most x / 2^32 < 1 / 256 <= 1 / n, and the
// fraction of x / n is at most (n - 1) / n: the floor stays floor(x / n). Entry 0 is unused.
inline constexpr std::array<uint64_t, 257> kReciprocals = [] {
    std::array<uint64_t, 257> aTable{};
    for (uint64_t n = 1; n <= 256; ++n)
        aTable[n] = (uint64_t(1) << 32) / n + 1;
    return aTable;
}();

inline uint32_t DivideSmall(uint32_t theValue, uint32_t theDivisor)
{
    return static_cast<uint32_t>((uint64_t(theValue) * kReciprocals[theDivisor]) >> 32);
}

// A tint read once per blit: channels clamped, and whether it is White (no tint) as given.
struct Tint {
    uint32_t mRed, mGreen, mBlue, mAlpha;
    bool mIsWhite;

    explicit Tint(const Color& theTint)
        : mRed(ClampChannel(theTint.mRed)), mGreen(ClampChannel(theTint.mGreen)), mBlue(ClampChannel(theTint.mBlue)),
          mAlpha(ClampChannel(theTint.mAlpha)), mIsWhite(theTint == Color::White)
    { }
    // Channels scaled by the tint's alpha (tint_c x tA / 255), as the additive blits use them.
    uint32_t ScaledRed() const { return mRed * mAlpha / 255; }
    uint32_t ScaledGreen() const { return mGreen * mAlpha / 255; }
    uint32_t ScaledBlue() const { return mBlue * mAlpha / 255; }
};

// The packed 0xAARRGGBB word of a colour, channels clamped.
inline uint32_t PackColor(const Color& theColor)
{
    return (ClampChannel(theColor.mAlpha) << 24) | (ClampChannel(theColor.mRed) << 16) |
           (ClampChannel(theColor.mGreen) << 8) | ClampChannel(theColor.mBlue);
}

// Standard blend of S with effective alpha a (1..255) over D: result alpha rA = dA + (255-dA)a/255,
// source weight w = a x 255 / rA, each channel ((D&M)(256-w) >> 8) + ((S&M) w >> 8), masked.
// The two terms of a channel never sum past its mask (floor(x) + floor(y) <= floor(x + y)).
inline uint32_t OpaqueBlend(uint32_t theDest, uint32_t theSrc, uint32_t theAlpha);

inline uint32_t StandardBlend(uint32_t theDest, uint32_t theSrc, uint32_t theAlpha)
{
    const uint32_t dA = theDest >> 24;
    if (dA == 255) // rA = 255 and w = a: the same numbers without the two divisions
        return OpaqueBlend(theDest, theSrc, theAlpha);
    // Over a clear pixel rA = Div255(255 a) = a and w = a x 255 / a = 255 exactly: no division.
    const uint32_t rA = dA == 0 ? theAlpha : dA + Div255((255 - dA) * theAlpha);
    const uint32_t w = dA == 0 ? 255 : theAlpha * 255 / rA;
    const uint32_t iw = 256 - w;
    return (rA << 24) | (((((theDest & kRed) * iw) >> 8) + (((theSrc & kRed) * w) >> 8)) & kRed) |
           (((((theDest & kGreen) * iw) >> 8) + (((theSrc & kGreen) * w) >> 8)) & kGreen) |
           (((((theDest & kBlue) * iw) >> 8) + (((theSrc & kBlue) * w) >> 8)) & kBlue);
}

// Blend onto an opaque destination with weights a / 256 - a; the result is opaque.
inline uint32_t OpaqueBlend(uint32_t theDest, uint32_t theSrc, uint32_t theAlpha)
{
    const uint32_t ia = 256 - theAlpha;
    return 0xFF000000u | (((((theDest & kRed) * ia) >> 8) + (((theSrc & kRed) * theAlpha) >> 8)) & kRed) |
           (((((theDest & kGreen) * ia) >> 8) + (((theSrc & kGreen) * theAlpha) >> 8)) & kGreen) |
           (((((theDest & kBlue) * ia) >> 8) + (((theSrc & kBlue) * theAlpha) >> 8)) & kBlue);
}

// Tinted standard blend: effective alpha a' = a x tA / 255 (caller skips a' = 0); the source
// channels are multiplied by tint / 256 (tint channels 0..255).
inline uint32_t TintedBlend(uint32_t theDest, uint32_t theSrc, uint32_t theEffAlpha, const Tint& theTint)
{
    const uint32_t dA = theDest >> 24;
    // Over an opaque pixel rA = 255 and w = a' exactly, over a clear one rA = Div255(255 a') = a'
    // and w = 255 exactly; skip the divisions.
    const uint32_t rA = dA == 255 ? 255 : dA == 0 ? theEffAlpha : dA + Div255((255 - dA) * theEffAlpha);
    const uint32_t w = dA == 255 ? theEffAlpha : dA == 0 ? 255 : theEffAlpha * 255 / rA;
    const uint32_t iw = 256 - w;
    const uint32_t aRed = (((((theSrc & kRed) * w) >> 8) * theTint.mRed) >> 8);
    const uint32_t aGreen = ((theSrc & kGreen) * w * theTint.mGreen) >> 16;
    const uint32_t aBlue = ((theSrc & kBlue) * w * theTint.mBlue) >> 16;
    return (rA << 24) | (((((theDest & kRed) * iw) >> 8) + aRed) & kRed) |
           (((((theDest & kGreen) * iw) >> 8) + aGreen) & kGreen) | (((((theDest & kBlue) * iw) >> 8) + aBlue) & kBlue);
}

// Saturating add of three channel terms (already in channel units, 0..255 each) onto D through the
// clamp table; D's alpha byte is kept.
inline uint32_t AddChannels(uint32_t theDest, uint32_t theRed, uint32_t theGreen, uint32_t theBlue,
                            const uint8_t* theTable)
{
    return (theDest & 0xFF000000u) | (uint32_t(theTable[((theDest >> 16) & 0xFF) + theRed]) << 16) |
           (uint32_t(theTable[((theDest >> 8) & 0xFF) + theGreen]) << 8) |
           uint32_t(theTable[(theDest & 0xFF) + theBlue]);
}

// The instruction sets the memory blitters and fills may use, narrowest first. Every level gives
// the same pixels; the widest the processor has is used unless lowered (tests compare the levels).
enum class SimdLevel { Scalar, Sse2, Avx2 };

SimdLevel GetSimdLevel();
// Allows at most theLevel (capped at what the processor has); returns the level allowed before.
SimdLevel SetSimdLevel(SimdLevel theLevel);

// theCount words of theSource written to theDest (the two do not overlap), by the quickest copy
// the processor has for the size.
void CopyWords(uint32_t* theDest, const uint32_t* theSource, size_t theCount);
// theCount words of theDest set to theValue, with the row loops of the level allowed now.
void FillWords(uint32_t* theDest, uint32_t theValue, int32_t theCount);

// The additive clamp table of the image's host (entry i = min(i, 255)); images made without a
// host use the default host's, with the same contents.
const uint8_t* AdditiveClampTable(const MemoryImage& theImage);

// Reads the packed pixels of a memory-image source in its current form without changing it: a
// palette source through its indices and colour table, any other through GetBits.
class SourceReader {
public:
    explicit SourceReader(MemoryImage& theSource) : mWidth(theSource.mWidth)
    {
        if (theSource.mColorTable != nullptr && theSource.mColorIndices != nullptr) {
            mTable = theSource.mColorTable;
            mIndices = theSource.mColorIndices;
        } else {
            mBits = theSource.GetBits();
        }
    }
    bool IsValid() const { return mBits != nullptr || mIndices != nullptr; }
    bool IsPalette() const { return mIndices != nullptr; }
    // Pixel (x, y) of the source image; the caller keeps (x, y) inside it.
    uint32_t At(int32_t theX, int32_t theY) const
    {
        const size_t anOffset = size_t(theY) * size_t(mWidth) + size_t(theX);
        return mIndices != nullptr ? mTable[mIndices[anOffset]] : mBits[anOffset];
    }

private:
    int32_t mWidth;
    const uint32_t* mBits = nullptr;
    const uint32_t* mTable = nullptr;
    const uint8_t* mIndices = nullptr;
};

// Truncation toward zero of a double into int32, saturating out-of-range values and mapping NaN to
// 0: a plain conversion of such values is undefined behaviour.
inline int32_t TruncateToInt32(double theValue)
{
    if (!(theValue == theValue))
        return 0;
    if (theValue >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (theValue <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(theValue);
}

} // namespace Quib::Blend
