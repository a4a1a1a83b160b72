// Stretched and mirrored blitting into memory images: clipping, nearest-pixel and filtered
// stretches, mirrors, golden images and the faults the loops guard against.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/graphics/BlitFixtures.h"
#include "tests/support/Golden.h"

using Quib::Color;
using Quib::FRect;
using Quib::Graphics;
using Quib::MemoryImage;
using Quib::Rect;
using namespace BlitFixtures;

namespace {

// An opaque source pixel blended onto transparent black: rA = 255, w = 255, each channel c x 255 >> 8.
uint32_t OpaqueOverTransparent(uint32_t s)
{
    return 0xFF000000u | ((((s >> 16) & 0xFF) * 255 >> 8) << 16) | ((((s >> 8) & 0xFF) * 255 >> 8) << 8) |
           ((s & 0xFF) * 255 >> 8);
}

} // namespace

TEST(ClipStretchRects, CutsTheSourceInProportion)
{
    struct Case {
        bool mMirror;
        Rect mSrc, mDest, mClip;
        Rect mDestOut;
        FRect mSrcOut;
    } const kCases[] = {
        // mirror  source            destination        clip                dest out            source out
        {false, {0, 0, 10, 10}, {0, 0, 20, 20}, {5, 0, 20, 20}, {5, 0, 15, 20}, {2.5, 0, 7.5, 10}},
        {true, {0, 0, 10, 10}, {0, 0, 20, 20}, {5, 0, 20, 20}, {5, 0, 15, 20}, {0, 0, 7.5, 10}},
        {true, {4, 2, 10, 10}, {0, 0, 20, 20}, {0, 0, 15, 10}, {0, 0, 15, 10}, {6.5, 2, 7.5, 5}},
        {false, {0, 0, 30, 30}, {10, 10, 10, 10}, {0, 0, 15, 100}, {10, 10, 5, 10}, {0, 0, 15, 30}},
    };
    for (const Case& c : kCases) {
        FRect aSrc;
        Rect aDest;
        const bool anOk = c.mMirror ? Quib::ClipStretchRectsMirror(c.mSrc, c.mClip, c.mDest, &aSrc, &aDest)
                                    : Quib::ClipStretchRects(c.mSrc, c.mClip, c.mDest, &aSrc, &aDest);
        ASSERT_TRUE(anOk);
        EXPECT_EQ(aDest, c.mDestOut);
        EXPECT_DOUBLE_EQ(aSrc.mX, c.mSrcOut.mX) << "mirror " << c.mMirror;
        EXPECT_DOUBLE_EQ(aSrc.mY, c.mSrcOut.mY);
        EXPECT_DOUBLE_EQ(aSrc.mWidth, c.mSrcOut.mWidth);
        EXPECT_DOUBLE_EQ(aSrc.mHeight, c.mSrcOut.mHeight);
    }
}

TEST(ClipStretchRects, EmptyResults)
{
    FRect aSrc;
    Rect aDest;
    EXPECT_FALSE(Quib::ClipStretchRects(Rect(0, 0, 10, 10), Rect(50, 50, 5, 5), Rect(0, 0, 20, 20), &aSrc, &aDest));
    // A destination without size has no scale; it must not divide by zero.
    EXPECT_FALSE(Quib::ClipStretchRects(Rect(0, 0, 10, 10), Rect(0, 0, 50, 50), Rect(0, 0, 0, 20), &aSrc, &aDest));
    EXPECT_FALSE(
        Quib::ClipStretchRectsMirror(Rect(0, 0, 10, 10), Rect(0, 0, 50, 50), Rect(0, 0, 5, -3), &aSrc, &aDest));
}

TEST(FastStretch, DoublesColumnsByNearestPixel)
{
    auto aSource = FromPixels({0xFFFF0000, 0xFF0000FF}, 2, 1);
    auto aDest = MakeImage(6, 2, 0);
    aDest->StretchBlt(aSource.get(), Rect(1, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 6, 2), Color::White, 0, true);
    const std::vector<uint32_t> p = PixelsOf(*aDest);
    const std::vector<uint32_t> aRow = {0, 0xFFFE0000, 0xFFFE0000, 0xFF0000FE, 0xFF0000FE, 0};
    EXPECT_EQ(std::vector<uint32_t>(p.begin(), p.begin() + 6), aRow);
    EXPECT_EQ(std::vector<uint32_t>(p.begin() + 6, p.end()), aRow);
}

TEST(MirroredStretch, EqualSizeReversesColumns)
{
    std::vector<uint32_t> aRow;
    for (uint32_t i = 0; i < 6; ++i)
        aRow.push_back(0xFF000000u | ((i * 40) << 16) | (255 - i * 30));
    auto aSource = FromPixels(aRow, 6, 1);
    for (bool aFast : {true, false}) {
        auto aDest = MakeImage(8, 1, 0);
        aDest->StretchBltMirror(aSource.get(), Rect(2, 0, 4, 1), Rect(1, 0, 4, 1), Rect(0, 0, 8, 1), Color::White, 0,
                                aFast);
        const std::vector<uint32_t> p = PixelsOf(*aDest);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p[size_t(2 + k)], OpaqueOverTransparent(aRow[size_t(1 + 4 - 1 - k)])) << "column " << k;
        EXPECT_EQ(p[1], 0u);
        EXPECT_EQ(p[6], 0u);
    }
}

TEST(MirroredBlit, WritesRowRightToLeft)
{
    const uint32_t A = 0xFF204060, B = 0xFF80A0C0, C = 0xFFE0F000;
    auto aSource = FromPixels({A, B, C}, 3, 1);
    auto aDest = MakeImage(16, 1, 0);
    aDest->BltMirror(aSource.get(), 10, 0, Rect(0, 0, 3, 1), Color::White, 0);
    const std::vector<uint32_t> p = PixelsOf(*aDest);
    EXPECT_EQ(p[10], OpaqueOverTransparent(C));
    EXPECT_EQ(p[11], OpaqueOverTransparent(B));
    EXPECT_EQ(p[12], OpaqueOverTransparent(A));
    EXPECT_EQ(p[9], 0u);
    EXPECT_EQ(p[13], 0u);

    // Cut at the right edge: the source's left part goes; at the left edge its right part.
    auto aRight = MakeImage(12, 1, 0);
    aRight->BltMirror(aSource.get(), 10, 0, Rect(0, 0, 3, 1), Color::White, 0);
    EXPECT_EQ(PixelsOf(*aRight)[10], OpaqueOverTransparent(C));
    EXPECT_EQ(PixelsOf(*aRight)[11], OpaqueOverTransparent(B));
    auto aLeft = MakeImage(4, 1, 0);
    aLeft->BltMirror(aSource.get(), -1, 0, Rect(0, 0, 3, 1), Color::White, 0);
    EXPECT_EQ(PixelsOf(*aLeft)[0], OpaqueOverTransparent(B));
    EXPECT_EQ(PixelsOf(*aLeft)[1], OpaqueOverTransparent(A));
    EXPECT_EQ(PixelsOf(*aLeft)[2], 0u);

    // Far-off positions cut everything away without overflowing.
    auto aFar = MakeImage(16, 1, 0);
    aFar->BltMirror(aSource.get(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                    Rect(0, 0, 3, 1), Color::White, 0);
    aFar->BltMirror(aSource.get(), std::numeric_limits<int32_t>::max(), 0, Rect(0, 0, 3, 1), Color::White, 0);
    EXPECT_EQ(PixelsOf(*aFar), std::vector<uint32_t>(16, 0u));

    auto anUnknownMode = MakeImage(16, 1, 0);
    anUnknownMode->BltMirror(aSource.get(), 10, 0, Rect(0, 0, 3, 1), Color::White, 2);
    EXPECT_EQ(PixelsOf(*anUnknownMode), std::vector<uint32_t>(16, 0u));
}

// At scale 1 a fast stretch is a plain blit: the same pixels as Blt for every mode and tint,
// tinted and additive ones included (the memory stretch once wrote nothing for a tint and
// blended additive draws normally). The destination has transparent pixels, so Blt takes its
// general paths, and the mirror of a mirror is the plain blit again.
TEST(FastStretch, AtScaleOneEqualsBlt)
{
    // clang-format off
    struct Case {
        Color mTint;
        int32_t mMode;
    } const kCases[] = {
        {Color::White, 0},
        {Color(255, 255, 255, 128), 0},
        {Color(200, 90, 30, 230), 0},
        {Color::White, 1},
        {Color(255, 128, 64, 200), 1},
    };
    // clang-format on
    auto aSprite = MakeSprite(20, 14);
    for (const Case& c : kCases) {
        auto aByBlt = MakeBackground(40, 30);
        auto aByStretch = MakeBackground(40, 30);
        auto aByMirror = MakeBackground(40, 30);
        aByBlt->Blt(aSprite.get(), 7, 5, Rect(0, 0, 20, 14), c.mTint, c.mMode);
        aByStretch->StretchBlt(aSprite.get(), Rect(7, 5, 20, 14), Rect(0, 0, 20, 14), Rect(0, 0, 40, 30), c.mTint,
                               c.mMode, true);
        EXPECT_EQ(PixelsOf(*aByBlt), PixelsOf(*aByStretch)) << "mode " << c.mMode << " tint alpha " << c.mTint.mAlpha;

        auto aFlipped = std::make_unique<MemoryImage>(*aSprite);
        uint32_t* aBits = aFlipped->GetBits();
        for (int y = 0; y < 14; ++y)
            std::reverse(aBits + y * 20, aBits + y * 20 + 20);
        aFlipped->NotifyBitsChanged();
        aFlipped->UpdateTransparencyFlags();
        aByMirror->BltMirror(aFlipped.get(), 7, 5, Rect(0, 0, 20, 14), c.mTint, c.mMode);
        EXPECT_EQ(PixelsOf(*aByBlt), PixelsOf(*aByMirror)) << "mirror, mode " << c.mMode;
    }
}

// At scale 1 a filtered sample equals its source pixel, so a tinted or additive slow stretch of a
// source with translucent pixels equals the plain blit (which applies tint and mode as the screen
// does after its stretch).
TEST(SlowStretch, TintAndModeAtScaleOneEqualBlt)
{
    const struct {
        Color mTint;
        int32_t mMode;
    } kCases[] = {{Color(200, 90, 30, 230), 0}, {Color::White, 1}, {Color(255, 128, 64, 200), 1}};
    auto aSprite = MakeSprite(20, 14);
    ASSERT_TRUE(aSprite->mHasTranslucentPixels);
    for (const auto& c : kCases) {
        auto aByBlt = MakeBackground(40, 30);
        auto aByStretch = MakeBackground(40, 30);
        aByBlt->Blt(aSprite.get(), 7, 5, Rect(0, 0, 20, 14), c.mTint, c.mMode);
        aByStretch->StretchBlt(aSprite.get(), Rect(7, 5, 20, 14), Rect(0, 0, 20, 14), Rect(0, 0, 40, 30), c.mTint,
                               c.mMode, false);
        EXPECT_EQ(PixelsOf(*aByBlt), PixelsOf(*aByStretch)) << "mode " << c.mMode;
    }
}

TEST(SlowStretch, UniformColourLevels)
{
    // Half size of opaque white onto transparent: weight 255 of 256 gives 254.
    auto aWhite = MakeImage(8, 8, 0xFFFFFFFF);
    auto aHalf = MakeImage(4, 4, 0);
    aHalf->StretchBlt(aWhite.get(), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Color::White, 0, false);
    for (uint32_t p : PixelsOf(*aHalf))
        EXPECT_EQ(p, 0xFFFEFEFEu);

    // Equal size of an opaque image onto an opaque one: floor(255 c / 256), whatever was there.
    std::vector<uint32_t> aPixels;
    for (uint32_t i = 0; i < 16; ++i)
        aPixels.push_back(0xFF000000u | ((i * 17) << 16) | ((255 - i * 13) << 8) | (i * 9));
    auto aSource = FromPixels(aPixels, 4, 4);
    auto anEqual = MakeImage(4, 4, 0xFF39C6A5);
    anEqual->StretchBlt(aSource.get(), Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Color::White, 0, false);
    const std::vector<uint32_t> p = PixelsOf(*anEqual);
    for (size_t i = 0; i < 16; ++i) {
        const uint32_t s = aPixels[i];
        const uint32_t anExpected = 0xFF000000u | ((((s >> 16) & 0xFF) * 255 / 256) << 16) |
                                    ((((s >> 8) & 0xFF) * 255 / 256) << 8) | ((s & 0xFF) * 255 / 256);
        EXPECT_EQ(p[i], anExpected) << i;
    }

    // A third: every weight truncated, opaque 255 comes out as 253, alpha included.
    auto aThird = MakeImage(3, 3, 0);
    aThird->StretchBlt(MakeImage(9, 9, 0xFFFFFFFF).get(), Rect(0, 0, 3, 3), Rect(0, 0, 9, 9), Rect(0, 0, 3, 3),
                       Color::White, 0, false);
    for (uint32_t p3 : PixelsOf(*aThird))
        EXPECT_EQ(p3 >> 24, 253u);
}

// Enlarging reads the right neighbour of every sample, also of the last column, where its weight
// is 0: at the bottom-right of a palette image that neighbour lies past the index bytes (the
// sanitizer build catches such a read). The footprint's last column stands in for it.
TEST(SlowStretch, EnlargingStaysInsideTheSource)
{
    auto aSource = FromPixels({0xFFFF0000, 0xFF0000FF}, 2, 1);
    ASSERT_TRUE(aSource->ConvertToPalette());
    auto aDest = MakeImage(4, 1, 0);
    aDest->StretchBlt(aSource.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0, false);
    const std::vector<uint32_t> p = PixelsOf(*aDest);
    EXPECT_EQ(p[0], 0xFFFE0000u);
    EXPECT_EQ(p[3], 0xFF0000FEu);
    // (255 x 171 x 256) >> 16 = 170 red and (255 x 86 x 256) >> 16 = 85 blue, then x 255 / 256.
    EXPECT_EQ(p[1], 0xFFA90054u);
    EXPECT_NE(aSource->mColorIndices, nullptr); // the slow stretch keeps the palette form
}

// A destination extent of 1 after clipping with a source extent below 1 has no step (it divided
// by zero into a NaN position); it samples at the source position instead.
TEST(SlowStretch, SinglePixelAfterClippingSamplesTheSource)
{
    auto aSource = MakeImage(1, 1, 0xFFFFFFFF);
    auto aDest = MakeImage(3, 3, 0);
    aDest->StretchBlt(aSource.get(), Rect(0, 0, 3, 3), Rect(0, 0, 1, 1), Rect(1, 1, 1, 1), Color::White, 0, false);
    const std::vector<uint32_t> p = PixelsOf(*aDest);
    EXPECT_EQ(p[4], 0xFFFEFEFEu);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[8], 0u);
}

// Source rectangles reaching outside the source image (a negative position among them) would
// read outside its pixels: every stretch and mirror refuses them and changes nothing.
TEST(StretchAndMirror, SourceOutsideTheImageDrawsNothing)
{
    auto aSource = MakeSprite(10, 10);
    const Rect kBad[] = {{-5, 0, 10, 10}, {0, -1, 10, 10}, {3, 0, 8, 10}, {0, 0, 10, 11}, {0x7FFFFFF0, 0, 20, 10}};
    for (const Rect& aRect : kBad) {
        auto aDest = MakeImage(30, 30, 0xFF000000);
        EXPECT_TRUE(DrawsNothing(
            *aDest,
            [&] {
                aDest->StretchBlt(aSource.get(), Rect(0, 0, 30, 30), aRect, Rect(0, 0, 30, 30), Color::White, 0, true);
                aDest->StretchBlt(aSource.get(), Rect(0, 0, 30, 30), aRect, Rect(0, 0, 30, 30), Color::White, 0, false);
                aDest->StretchBltMirror(aSource.get(), Rect(0, 0, 30, 30), aRect, Rect(0, 0, 30, 30), Color::White, 0,
                                        true);
                aDest->BltMirror(aSource.get(), 2, 2, aRect, Color::White, 0);
            }))
            << aRect.mX << "," << aRect.mY;
    }
}

TEST(StretchAndMirror, NonMemorySource)
{
    Quib::Image aPlain;
    aPlain.mWidth = aPlain.mHeight = 10;
    auto aDest = MakeImage(20, 20, 0xFF102030);
    EXPECT_TRUE(DrawsNothing(*aDest, [&] {
        aDest->StretchBlt(&aPlain, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color::White, 0, false);
        aDest->StretchBltMirror(&aPlain, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color::White, 0,
                                true);
        aDest->BltMirror(&aPlain, 0, 0, Rect(0, 0, 10, 10), Color::White, 0);
    }));
    // The fast stretch only notifies.
    const int32_t aCount = aDest->mBitsChangedCount;
    aDest->StretchBlt(&aPlain, Rect(0, 0, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color::White, 0, true);
    EXPECT_EQ(aDest->mBitsChangedCount, aCount + 1);
    for (uint32_t p : PixelsOf(*aDest))
        ASSERT_EQ(p, 0xFF102030u);
}

TEST(StretchedBlitGolden, Cases)
{
    struct Case {
        const char* mName;
        bool mFast;
        Color mTint;
        int32_t mMode;
    } const kCases[] = {
        {"stretched_fast", true, Color::White, 0},
        {"stretched_slow", false, Color::White, 0},
        {"stretched_fast_tinted", true, Color(255, 160, 60, 170), 0},
        {"stretched_fast_additive", true, Color(120, 255, 200, 220), 1},
        {"stretched_slow_tinted_additive", false, Color(255, 200, 90, 200), 1},
    };
    for (const Case& c : kCases) {
        auto aSprite = MakeSprite(24, 16);
        auto aDest = MakeBackground(128, 80);
        Graphics g(aDest.get());
        g.SetColor(c.mTint);
        g.SetColorizeImages(!(c.mTint == Color::White));
        g.SetDrawMode(c.mMode);
        g.SetFastStretch(c.mFast);
        g.DrawImageStretched(aSprite.get(), Rect(2, 2, 60, 40), Rect(0, 0, 24, 16));   // 2.5x
        g.DrawImageStretched(aSprite.get(), Rect(66, 3, 10, 7), Rect(0, 0, 24, 16));   // 0.42x
        g.DrawImageStretched(aSprite.get(), Rect(80, 2, 8, 5), Rect(0, 0, 24, 15));    // 1/3
        g.DrawImageStretched(aSprite.get(), Rect(92, 2, 33, 20), Rect(3, 2, 18, 11));  // part, 1.8x
        g.DrawImageStretched(aSprite.get(), Rect(66, 26, 29, 53), Rect(0, 0, 24, 16)); // uneven
        Graphics aClipped(g);
        aClipped.ClipRect(5, 47, 41, 30);
        aClipped.DrawImageStretched(aSprite.get(), Rect(-3, 44, 57, 37), Rect(0, 0, 24, 16)); // clipped, fractional cut
        aDest->StretchBltMirror(aSprite.get(), Rect(98, 30, 28, 22), Rect(0, 0, 24, 16), Rect(100, 0, 28, 80),
                                g.mColorizeImages ? c.mTint : Color::White, c.mMode, c.mFast);
        aDest->BltMirror(aSprite.get(), 100, 58, Rect(0, 0, 24, 16), g.mColorizeImages ? c.mTint : Color::White,
                         c.mMode);
        EXPECT_TRUE(TestSupport::MatchesGolden(std::string("tests/graphics/golden/") + c.mName + ".png",
                                               aDest->GetBits(), aDest->mWidth, aDest->mHeight))
            << c.mName;
    }
}

// The two workers are public; handed a destination rectangle outside the image (or a source
// rectangle of NaNs), they draw nothing rather than write outside the pixels.
TEST(StretchAndMirror, WorkersKeepInsideTheDestination)
{
    auto aSource = MakeSprite(10, 10);
    auto aDest = MakeImage(20, 20, 0xFF000000);
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    aDest->FastStretchBlt(aSource.get(), Rect(15, 15, 10, 10), FRect(0, 0, 10, 10), Color::White, 0);
    aDest->SlowStretchBlt(aSource.get(), Rect(-5, 0, 10, 10), FRect(0, 0, 10, 10), Color::White, 0);
    aDest->FastStretchBlt(aSource.get(), Rect(0, 0, 10, 10), FRect(kNaN, kNaN, kNaN, kNaN), Color::White, 0);
    aDest->SlowStretchBlt(aSource.get(), Rect(0, 0, 10, 10), FRect(kNaN, 0, 10, kNaN), Color::White, 0);
    const std::vector<uint32_t> p = PixelsOf(*aDest);
    for (size_t i = 0; i < p.size(); ++i) {
        if (i % 20 >= 10 || i / 20 >= 10) {
            ASSERT_EQ(p[i], 0xFF000000u) << i;
        }
    }
    EXPECT_EQ(aDest->GetBits()[400], Quib::kMemoryImageGuard);
}
