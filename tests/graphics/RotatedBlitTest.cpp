// Rotated and sub-pixel blitting into memory images: geometry, exact pixels, golden images and
// the faults the loops guard against.
#include <cmath>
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

constexpr double kPi = 3.14159265358979323846;

uint32_t Channel(uint32_t thePixel, int theShift)
{
    return (thePixel >> theShift) & 0xFF;
}

} // namespace

TEST(FRect, IntersectsIsStrict)
{
    const FRect a(0, 0, 10, 10);
    EXPECT_TRUE(a.Intersects(FRect(9.5, 9.5, 1, 1)));
    EXPECT_FALSE(a.Intersects(FRect(10, 0, 5, 5))); // touching only
    EXPECT_FALSE(a.Intersects(FRect(0, -5, 5, 5)));
    EXPECT_TRUE(a.Intersects(FRect(-1, -1, 20, 20)));
}

TEST(FRect, Intersection)
{
    struct Case {
        FRect mB, mExpected;
    } const kCases[] = {
        {{2.5, 0, 100, 4}, {2.5, 0, 7.5, 4}},
        {{10, 0, 5, 5}, {10, 0, 0, 5}}, // touching: zero width kept with its position
        {{10.5, 0, 5, 5}, {0, 0, 0, 0}},
        {{-1, -1, 1.25, 2}, {0, 0, 0.25, 1}},
    };
    for (const Case& c : kCases) {
        const FRect r = FRect(0, 0, 10, 10).Intersection(c.mB);
        EXPECT_DOUBLE_EQ(r.mX, c.mExpected.mX);
        EXPECT_DOUBLE_EQ(r.mY, c.mExpected.mY);
        EXPECT_DOUBLE_EQ(r.mWidth, c.mExpected.mWidth);
        EXPECT_DOUBLE_EQ(r.mHeight, c.mExpected.mHeight);
    }
}

TEST(RotatedDestRect, QuarterTurnRunsUpward)
{
    FRect r;
    const float x = 100, y = 100;
    ASSERT_TRUE(Quib::GetRotatedDestRect(x, y, Rect(0, 0, 40, 20), Rect(0, 0, 1000, 1000), kPi / 2, &r, 0, 0));
    EXPECT_NEAR(r.mX, 100, 1e-4);
    EXPECT_NEAR(r.mY, 60, 1e-4);
    EXPECT_NEAR(r.mWidth, 20, 1e-4);
    EXPECT_NEAR(r.mHeight, 40, 1e-4);

    // Clipped, and missed entirely.
    ASSERT_TRUE(Quib::GetRotatedDestRect(x, y, Rect(0, 0, 40, 20), Rect(110, 0, 1000, 70), kPi / 2, &r, 0, 0));
    EXPECT_NEAR(r.mX, 110, 1e-4);
    EXPECT_NEAR(r.mHeight, 10, 1e-4);
    EXPECT_FALSE(Quib::GetRotatedDestRect(x, y, Rect(0, 0, 40, 20), Rect(0, 0, 50, 50), kPi / 2, &r, 0, 0));
}

TEST(RotatedDestRect, NonFiniteArgumentsTouchNothing)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kValues[] = {kInf, -kInf, kNaN};
    FRect r;
    for (float v : kValues) {
        EXPECT_FALSE(Quib::GetRotatedDestRect(v, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), 0.0, &r, 0, 0));
        EXPECT_FALSE(Quib::GetRotatedDestRect(0.0f, v, Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), 0.0, &r, 0, 0));
        EXPECT_FALSE(Quib::GetRotatedDestRect(0.0f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), double(v), &r, 0, 0));
    }
}

// At angle 0 and a whole position u and v have no fraction: each opaque pixel gets coverage 254
// and is written opaque with floor(254 c / 256). The span leaves out the first column, the last
// column and the last row of the source rectangle.
TEST(RotatedBlit, WholePositionWritesInnerBlockDarkened)
{
    auto aSource = MakeImage(10, 10, 0xFFFFFFFF);
    uint32_t* aSrc = aSource->GetBits();
    for (int i = 0; i < 100; ++i)
        aSrc[i] = 0xFF000000u | (uint32_t(i * 2) << 16) | (uint32_t(255 - i) << 8) | 255u;
    aSource->NotifyBitsChanged();
    auto aDest = MakeImage(20, 20, 0xFF000000);
    aDest->BltF(aSource.get(), 5.0f, 3.0f, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color::White, 0);

    const std::vector<uint32_t> aPixels = PixelsOf(*aDest);
    int aChanged = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const uint32_t p = aPixels[size_t(y * 20 + x)];
            const bool anInside = x >= 6 && x <= 13 && y >= 3 && y <= 11;
            if (!anInside) {
                EXPECT_EQ(p, 0xFF000000u) << "outside the 8x9 block at " << x << "," << y;
                continue;
            }
            ++aChanged;
            const uint32_t s = aSrc[size_t((y - 3) * 10 + (x - 5))];
            const uint32_t anExpected = 0xFF000000u | ((Channel(s, 16) * 254 / 256) << 16) |
                                        ((Channel(s, 8) * 254 / 256) << 8) | (Channel(s, 0) * 254 / 256);
            EXPECT_EQ(p, anExpected) << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(aChanged, 72);
    EXPECT_EQ(aPixels[size_t(3 * 20 + 6)] & 0xFF, 253u); // blue 255 -> 253
}

// At x = 10.5 each pixel blends two horizontal neighbours with factors 0x7FFE and 0x8001:
// weights ((0x7FFE x 0xFFFE) >> 16) x 255 >> 16 = 127 and ((0x8001 x 0xFFFE) >> 16) x 255 >> 16 = 127.
TEST(RotatedBlit, HalfPixelBlendsNeighboursEqually)
{
    auto aSource = MakeImage(4, 3, 0xFFFF0000);
    uint32_t* aSrc = aSource->GetBits();
    for (int y = 0; y < 3; ++y)
        aSrc[y * 4 + 1] = aSrc[y * 4 + 3] = 0xFF0000FF;
    aSource->NotifyBitsChanged();
    auto aDest = MakeImage(20, 4, 0xFF000000);
    aDest->BltF(aSource.get(), 10.5f, 0.0f, Rect(0, 0, 4, 3), Rect(0, 0, 20, 4), Color::White, 0);
    const std::vector<uint32_t> aPixels = PixelsOf(*aDest);
    // Column 10 reads u = -0.5 (outside), 11 reads 0.5 (red|blue), 12 reads 1.5 (blue|red).
    EXPECT_EQ(aPixels[10], 0xFF000000u);
    EXPECT_EQ(aPixels[11], 0xFF7E007Eu);
    EXPECT_EQ(aPixels[12], 0xFF7E007Eu);
    EXPECT_EQ(aPixels[13], 0xFF7E007Eu);
    EXPECT_EQ(aPixels[14], 0xFF000000u);
}

TEST(RotatedBlit, ReadsItsOwnSourceRectangle)
{
    auto aSource = MakeImage(64, 32, 0xFF0000FF);
    uint32_t* aSrc = aSource->GetBits();
    for (int y = 16; y < 32; ++y)
        for (int x = 32; x < 64; ++x)
            aSrc[y * 64 + x] = 0xFF00FF00;
    aSource->NotifyBitsChanged();
    auto aDest = MakeImage(40, 40, 0xFF000000);
    aDest->BltRotated(aSource.get(), 4.0f, 4.0f, Rect(32, 16, 32, 16), Rect(0, 0, 40, 40), Color::White, 0, 0.3, 16, 8);
    int aGreen = 0;
    for (uint32_t p : PixelsOf(*aDest)) {
        EXPECT_EQ(p & 0x00FF00FFu, 0u) << std::hex << p;
        aGreen += (p & 0xFF00) != 0;
    }
    EXPECT_GT(aGreen, 300);
}

TEST(RotatedBlit, ClipMissLeavesDestinationUntouchedAndUnnotified)
{
    auto aSource = MakeSprite(10, 10);
    auto aDest = MakeImage(50, 50, 0xFF102030);
    EXPECT_TRUE(DrawsNothing(*aDest, [&] {
        aDest->BltRotated(aSource.get(), 0.0f, 0.0f, Rect(0, 0, 10, 10), Rect(30, 30, 10, 10), Color::White, 0, 0.5, 5,
                          5);
    }));
}

TEST(RotatedBlit, NonMemorySourceDrawsNothing)
{
    Quib::Image aPlain;
    aPlain.mWidth = aPlain.mHeight = 10;
    auto aDest = MakeImage(20, 20, 0xFF102030);
    EXPECT_TRUE(DrawsNothing(*aDest, [&] {
        aDest->BltRotated(&aPlain, 2.0f, 2.0f, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color::White, 0, 0.5, 5, 5);
    }));
}

TEST(RotatedBlit, AdditiveBlackChangesNothing)
{
    auto aSource = MakeImage(12, 12, 0xFF000000);
    auto aDest = MakeBackground(30, 30);
    const std::vector<uint32_t> aBefore = PixelsOf(*aDest);
    aDest->BltRotated(aSource.get(), 9.3f, 8.7f, Rect(0, 0, 12, 12), Rect(0, 0, 30, 30), Color::White, 1, 0.7, 6, 6);
    aDest->BltRotated(aSource.get(), 9.3f, 8.7f, Rect(0, 0, 12, 12), Rect(0, 0, 30, 30), Color(200, 100, 50, 128), 1,
                      0.7, 6, 6);
    EXPECT_EQ(PixelsOf(*aDest), aBefore);
}

// Tinted normal drawing (which the loops once left undrawn on memory images) follows the
// screen's tinted loop: weights ((0xFFFF x 0xFFFF) >> 16) x 255 x tA >> 24, channels S (t + 1).
// Source (200, 100, 50) at a whole position, tint (255, 255, 255, 128), transparent destination:
// A = 65534 x 255 x 128 >> 24 = 127; red (200 x 127 x 256) >> 16 = 99, green 49, blue
// ((50 x 127) >> 8) x 256 >> 8 = 24; n = 256 - (256 x 129 >> 8) = 127, alpha 126,
// channels 256 x 99 / 127 = 199, 256 x 49 / 127 = 98, 256 x 24 / 127 = 48.
TEST(RotatedBlit, TintedNormalWritesTintedPixels)
{
    auto aSource = MakeImage(6, 6, 0xFFC86432);
    auto aDest = MakeImage(10, 10, 0);
    aDest->BltF(aSource.get(), 2.0f, 2.0f, Rect(0, 0, 6, 6), Rect(0, 0, 10, 10), Color(255, 255, 255, 128), 0);
    const std::vector<uint32_t> aPixels = PixelsOf(*aDest);
    EXPECT_EQ(aPixels[size_t(3 * 10 + 4)], 0x7EC76230u);

    // Opaque red tint on an opaque destination keeps only red: A = 253 > 250, red (200 x 253 x 256) >> 16.
    auto anOpaque = MakeImage(10, 10, 0xFF0000FF);
    anOpaque->BltF(aSource.get(), 2.0f, 2.0f, Rect(0, 0, 6, 6), Rect(0, 0, 10, 10), Color(255, 0, 0, 255), 0);
    EXPECT_EQ(PixelsOf(*anOpaque)[size_t(3 * 10 + 4)], 0xFF000000u | ((200u * 253 * 256 >> 16) << 16));
}

// Additive: channel + floor(S / 256); with a tint, red + floor(floor(S/256) t / 256) and the others
// + floor(S t / 65536), t = tint x tA / 255. Whole position: S = 254 c.
TEST(RotatedBlit, AdditiveAddsCoverageWeightedColour)
{
    auto aSource = MakeImage(6, 6, 0xFF804020);
    auto aDest = MakeImage(10, 10, 0x80101010);
    aDest->BltF(aSource.get(), 2.0f, 2.0f, Rect(0, 0, 6, 6), Rect(0, 0, 10, 10), Color::White, 1);
    EXPECT_EQ(PixelsOf(*aDest)[size_t(3 * 10 + 4)], 0x80000000u | ((0x10u + 0x80 * 254 / 256) << 16) |
                                                        ((0x10u + 0x40 * 254 / 256) << 8) | (0x10u + 0x20 * 254 / 256));

    auto aTinted = MakeImage(10, 10, 0x80F01010);
    aTinted->BltF(aSource.get(), 2.0f, 2.0f, Rect(0, 0, 6, 6), Rect(0, 0, 10, 10), Color(255, 128, 64, 128), 1);
    const uint32_t tR = 255 * 128 / 255, tG = 128 * 128 / 255, tB = 64 * 128 / 255;
    const uint32_t r = std::min(255u, 0xF0 + (0x80 * 254 / 256) * tR / 256);
    const uint32_t g = 0x10 + 0x40 * 254 * tG / 65536;
    const uint32_t b = 0x10 + 0x20 * 254 * tB / 65536;
    EXPECT_EQ(PixelsOf(*aTinted)[size_t(3 * 10 + 4)], 0x80000000u | (r << 16) | (g << 8) | b);
}

TEST(RotatedBlit, PaletteSourceDrawsAsItsColoursAndStaysPalette)
{
    auto anArgb = MakeSprite(16, 12);
    auto aPalette = std::make_unique<MemoryImage>(*anArgb);
    // Few colours, so the conversion succeeds.
    uint32_t* aBits = aPalette->GetBits();
    for (int i = 0; i < 16 * 12; ++i)
        aBits[i] &= 0xFFC0C0C0u;
    aPalette->NotifyBitsChanged();
    auto aSame = std::make_unique<MemoryImage>(*aPalette);
    ASSERT_TRUE(aPalette->ConvertToPalette());

    auto aDestA = MakeBackground(40, 40);
    auto aDestB = MakeBackground(40, 40);
    aDestA->BltRotated(aSame.get(), 12.25f, 9.5f, Rect(0, 0, 16, 12), Rect(0, 0, 40, 40), Color::White, 0, 1.1, 8, 6);
    aDestB->BltRotated(aPalette.get(), 12.25f, 9.5f, Rect(0, 0, 16, 12), Rect(0, 0, 40, 40), Color::White, 0, 1.1, 8,
                       6);
    EXPECT_EQ(PixelsOf(*aDestA), PixelsOf(*aDestB));
    EXPECT_NE(aPalette->mColorIndices, nullptr);
    EXPECT_EQ(aPalette->mBits, nullptr);
}

// Where a truncating span limit has a negative numerator it rounds up to column 0, and that
// column's 2x2 neighbourhood reaches past the source rectangle. Here the left cell of a
// two-cell sheet is drawn at x = -0.5 and clipped to start at column 9: u = 9.5 would blend in
// half of the neighbouring red cell. The column stays undrawn instead.
TEST(RotatedBlit, NeverSamplesOutsideTheSourceRectangle)
{
    auto aSheet = MakeImage(20, 10, 0xFF00FF00);
    uint32_t* aBits = aSheet->GetBits();
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            aBits[y * 20 + x] = 0xFFFF0000;
    aSheet->NotifyBitsChanged();
    auto aDest = MakeImage(20, 10, 0xFF000000);
    aDest->BltF(aSheet.get(), -0.5f, 0.0f, Rect(0, 0, 10, 10), Rect(9, 0, 5, 10), Color::White, 0);
    for (uint32_t p : PixelsOf(*aDest))
        EXPECT_EQ(p & 0x00FF0000u, 0u) << std::hex << p;

    // The same at other angles and positions over the whole destination: never any red.
    for (int k = 0; k < 24; ++k) {
        auto aWide = MakeImage(40, 40, 0xFF000000);
        aWide->BltRotated(aSheet.get(), 14.5f + 0.37f * k, 12.25f - 0.21f * k, Rect(0, 0, 10, 10), Rect(0, 0, 40, 40),
                          Color::White, 0, k * kPi / 12, 5, 5);
        for (uint32_t p : PixelsOf(*aWide))
            ASSERT_EQ(p & 0x00FF0000u, 0u) << "angle step " << k;
    }
}

// A source one pixel wide or high has no 2x2 neighbourhood: nothing is drawn (the truncating
// limits alone would read the column or row after it).
TEST(RotatedBlit, OnePixelWideSourceDrawsNothing)
{
    auto aSource = MakeImage(1, 8, 0xFFFFFFFF);
    auto aDest = MakeImage(16, 16, 0xFF000000);
    aDest->BltF(aSource.get(), 4.0f, 4.0f, Rect(0, 0, 1, 8), Rect(0, 0, 16, 16), Color::White, 0);
    aDest->BltRotated(aSource.get(), 4.0f, 4.0f, Rect(0, 0, 1, 8), Rect(0, 0, 16, 16), Color::White, 1, 0.4, 0, 4);
    for (uint32_t p : PixelsOf(*aDest))
        ASSERT_EQ(p, 0xFF000000u);
}

// Source rectangles reaching outside the source image (a negative position among them) would
// read outside its pixels: such a draw does nothing.
TEST(RotatedBlit, SourceRectangleOutsideTheImageDrawsNothing)
{
    auto aSource = MakeSprite(10, 10);
    const Rect kBad[] = {{-2, 0, 10, 10}, {0, -1, 5, 5},  {5, 0, 6, 10},
                         {0, 5, 10, 6},   {0, 0, -4, 10}, {std::numeric_limits<int32_t>::max(), 0, 10, 10}};
    for (const Rect& aRect : kBad) {
        auto aDest = MakeImage(30, 30, 0xFF000000);
        EXPECT_TRUE(DrawsNothing(*aDest,
                                 [&] {
                                     aDest->BltRotated(aSource.get(), 5.0f, 5.0f, aRect, Rect(0, 0, 30, 30),
                                                       Color::White, 0, 0.3, 2, 2);
                                 }))
            << aRect.mX << "," << aRect.mY;
    }
}

// Far-off and non-finite positions, angles and centres convert to nothing out of range (the
// sanitizer build checks the conversions) and draw nothing here.
TEST(RotatedBlit, ExtremeArgumentsAreHarmless)
{
    auto aSource = MakeSprite(10, 10);
    auto aDest = MakeImage(30, 30, 0xFF000000);
    const float kFloats[] = {
        1e30f, -1e30f, 3e9f, -3e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float v : kFloats) {
        aDest->BltRotated(aSource.get(), v, 5.0f, Rect(0, 0, 10, 10), Rect(0, 0, 30, 30), Color::White, 0, 0.3, 5, 5);
        aDest->BltRotated(aSource.get(), 5.0f, v, Rect(0, 0, 10, 10), Rect(0, 0, 30, 30), Color::White, 1, 0.3, 5, 5);
    }
    // A huge or non-finite angle is still a call to survive (a finite one draws, somewhere).
    auto aTurned = MakeImage(30, 30, 0xFF000000);
    for (float v : kFloats)
        aTurned->BltRotated(aSource.get(), 5.0f, 5.0f, Rect(0, 0, 10, 10), Rect(0, 0, 30, 30), Color::White, 0,
                            double(v), 5, 5);
    const int32_t kCentres[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    for (int32_t c : kCentres) {
        aDest->BltRotated(aSource.get(), 5.0f, 5.0f, Rect(0, 0, 10, 10), Rect(0, 0, 30, 30), Color::White, 0, 0.3, c,
                          5);
        aDest->BltRotated(aSource.get(), 5.0f, 5.0f, Rect(0, 0, 10, 10), Rect(0, 0, 30, 30), Color::White, 0, 0.3, 5,
                          c);
    }
    for (uint32_t p : PixelsOf(*aDest))
        ASSERT_EQ(p, 0xFF000000u);

    // A clip reaching outside the destination is kept to the destination.
    auto aSmall = MakeImage(8, 8, 0xFF000000);
    aSmall->BltRotated(aSource.get(), -3.0f, -3.0f, Rect(0, 0, 10, 10), Rect(-100, -100, 1000, 1000), Color::White, 0,
                       0.5, 5, 5);
    EXPECT_EQ(aSmall->GetBits()[64], Quib::kMemoryImageGuard);
}

// Golden images: each case draws the sprite several times onto a mixed background.
TEST(RotatedBlitGolden, Cases)
{
    struct Case {
        const char* mName;
        Color mTint;
        int32_t mMode;
        bool mPalette;
    } const kCases[] = {
        {"rotated_normal", Color::White, 0, false},
        {"rotated_additive", Color::White, 1, false},
        {"rotated_tinted", Color(255, 160, 60, 170), 0, false},
        {"rotated_tinted_additive", Color(90, 255, 200, 200), 1, false},
        {"rotated_palette", Color::White, 0, true},
    };
    for (const Case& c : kCases) {
        auto aSprite = MakeSprite(24, 16);
        if (c.mPalette) {
            uint32_t* aBits = aSprite->GetBits();
            for (int i = 0; i < 24 * 16; ++i)
                aBits[i] &= 0xFFE0E0E0u;
            aSprite->NotifyBitsChanged();
            ASSERT_TRUE(aSprite->ConvertToPalette());
        }
        auto aDest = MakeBackground(96, 64);
        Graphics g(aDest.get());
        g.SetColor(c.mTint);
        g.SetColorizeImages(!(c.mTint == Color::White));
        g.SetDrawMode(c.mMode);
        g.DrawImageF(aSprite.get(), 2.5f, 3.25f);
        g.DrawImageRotatedF(aSprite.get(), 40.0f, 10.0f, kPi / 6);
        g.DrawImageRotatedF(aSprite.get(), 66.7f, 20.3f, -2.2, 3, 14, nullptr);
        const Rect aPart(4, 2, 16, 12);
        g.DrawImageRotated(aSprite.get(), 10, 36, kPi / 2, &aPart);
        g.DrawImageRotatedF(aSprite.get(), 50.5f, 40.5f, 4.0);
        g.ClipRect(60, 44, 30, 14);
        g.DrawImageRotatedF(aSprite.get(), 64.0f, 40.0f, 0.9);
        EXPECT_TRUE(TestSupport::MatchesGolden(std::string("tests/graphics/golden/") + c.mName + ".png",
                                               aDest->GetBits(), aDest->mWidth, aDest->mHeight))
            << c.mName;
    }
}
