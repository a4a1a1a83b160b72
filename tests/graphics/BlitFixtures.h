// Memory images the blit tests draw from and onto: plain fills, a sprite and a background whose
// pixels exercise every compositing branch.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/MemoryImage.h"
#include "tests/support/TestImages.h"

namespace BlitFixtures {

using TestImages::FromPixels;
// A plain fill: MakeImage(width, height, colour).
inline constexpr auto& MakeImage = TestImages::Solid;

// A sprite with colour gradients, an opaque core, a translucent band and transparent corners.
inline std::unique_ptr<Quib::MemoryImage> MakeSprite(int32_t theWidth, int32_t theHeight)
{
    std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
    for (int32_t y = 0; y < theHeight; ++y) {
        for (int32_t x = 0; x < theWidth; ++x) {
            uint32_t a = 255;
            if (y >= theHeight * 3 / 4)
                a = 96 + uint32_t(x * 150 / theWidth);
            if ((x < 2 || x >= theWidth - 2) && (y < 2 || y >= theHeight - 2))
                a = 0;
            const uint32_t r = uint32_t(40 + x * 215 / std::max(1, theWidth - 1));
            const uint32_t g = uint32_t(y * 255 / std::max(1, theHeight - 1));
            const uint32_t b = uint32_t((x ^ y) & 1 ? 220 : 30);
            aPixels[size_t(y) * size_t(theWidth) + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return FromPixels(aPixels, theWidth, theHeight);
}

// A background of opaque, translucent and transparent tiles, so every compositing branch shows.
inline std::unique_ptr<Quib::MemoryImage> MakeBackground(int32_t theWidth, int32_t theHeight)
{
    std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
    for (int32_t y = 0; y < theHeight; ++y) {
        for (int32_t x = 0; x < theWidth; ++x) {
            const int32_t aTile = (x / 8 + y / 8) % 3;
            const uint32_t a = aTile == 0 ? 255 : aTile == 1 ? 128 : 0;
            const uint32_t c = uint32_t(x * 4) & 0xFF;
            aPixels[size_t(y) * size_t(theWidth) + size_t(x)] =
                a == 0 ? 0 : (a << 24) | (c << 16) | (0x50 << 8) | (255 - c);
        }
    }
    return FromPixels(aPixels, theWidth, theHeight);
}

// The golden scenes' backdrop: an opaque checker of 4-pixel squares in two greys, so blends show
// against both.
inline uint32_t CheckerAt(int x, int y)
{
    return ((x / 4 + y / 4) % 2) ? 0xFF606060 : 0xFFA0A0A0;
}

// The golden scenes' kDiscSize x kDiscSize sprite: a disc with a soft edge (alpha falls off),
// coloured by position, on transparent pixels.
inline constexpr int32_t kDiscSize = 12;
inline uint32_t SoftDiscAt(int x, int y)
{
    const double d = std::hypot(x - 5.5, y - 5.5);
    const int a = d < 3.5 ? 255 : d < 6.0 ? int((6.0 - d) / 2.5 * 255) : 0;
    const uint32_t r = 40 + x * 18, g = 200 - y * 12, b = 90 + (x + y) * 6;
    return a == 0 ? 0 : (uint32_t(a) << 24) | (r << 16) | (g << 8) | b;
}

inline std::vector<uint32_t> PixelsOf(Quib::MemoryImage& theImage)
{
    const uint32_t* aBits = theImage.GetBits();
    return std::vector<uint32_t>(aBits, aBits + size_t(theImage.mWidth) * size_t(theImage.mHeight));
}

// Whether theDraw left theDest's pixels and its change count as they were: a blit that must draw
// nothing (and so must not make textures of the image renew).
template <typename Draw>
::testing::AssertionResult DrawsNothing(Quib::MemoryImage& theDest, Draw theDraw)
{
    const std::vector<uint32_t> aBefore = PixelsOf(theDest);
    const int32_t aCount = theDest.mBitsChangedCount;
    theDraw();
    if (theDest.mBitsChangedCount != aCount)
        return ::testing::AssertionFailure() << "the change count moved by " << theDest.mBitsChangedCount - aCount;
    if (PixelsOf(theDest) != aBefore)
        return ::testing::AssertionFailure() << "pixels changed";
    return ::testing::AssertionSuccess();
}

} // namespace BlitFixtures
