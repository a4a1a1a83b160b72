// The vector forms of the memory blits and fills (SSE2, AVX2) against the blend formulas written
// out plainly here: every alpha with every tint alpha, random pixels, every instruction-set level.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

using namespace Quib;

namespace {

constexpr uint32_t kMasks[3] = {0xFF0000u, 0xFF00u, 0xFFu};

// ---- The formulas, each shift where it stands, channels in their places ----

uint32_t RefStandard(uint32_t D, uint32_t S, uint32_t a)
{
    const uint32_t dA = D >> 24;
    const uint32_t rA = dA + (255 - dA) * a / 255;
    const uint32_t w = a * 255 / rA;
    uint32_t aResult = rA << 24;
    for (uint32_t M : kMasks)
        aResult |= ((((D & M) * (256 - w)) >> 8) + (((S & M) * w) >> 8)) & M;
    return aResult;
}

// Path A: opaque source copied, transparent skipped, others by their own alpha, result opaque.
uint32_t RefOpaqueDest(uint32_t D, uint32_t S)
{
    const uint32_t a = S >> 24;
    if (a == 255)
        return S;
    if (a == 0)
        return D;
    uint32_t aResult = 0xFF000000u;
    for (uint32_t M : kMasks)
        aResult |= ((((D & M) * (256 - a)) >> 8) + (((S & M) * a) >> 8)) & M;
    return aResult;
}

// Path B.
uint32_t RefUntinted(uint32_t D, uint32_t S)
{
    const uint32_t a = S >> 24;
    return a == 0 ? D : RefStandard(D, S, a);
}

struct TintValues {
    uint32_t r, g, b, a;
};

// Path C.
uint32_t RefTinted(uint32_t D, uint32_t S, const TintValues& t)
{
    const uint32_t a = (S >> 24) * t.a / 255;
    if (a == 0)
        return D;
    const uint32_t dA = D >> 24;
    const uint32_t rA = dA + (255 - dA) * a / 255;
    const uint32_t w = a * 255 / rA;
    const uint32_t iw = 256 - w;
    const uint32_t aRed = ((((S & 0xFF0000u) * w) >> 8) * t.r) >> 8;
    const uint32_t aGreen = ((S & 0xFF00u) * w * t.g) >> 16;
    const uint32_t aBlue = ((S & 0xFFu) * w * t.b) >> 16;
    return (rA << 24) | (((((D & 0xFF0000u) * iw) >> 8) + aRed) & 0xFF0000u) |
           (((((D & 0xFF00u) * iw) >> 8) + aGreen) & 0xFF00u) | (((((D & 0xFFu) * iw) >> 8) + aBlue) & 0xFFu);
}

// Additive, through a table min(i, 255); a transparent source pixel adds nothing.
uint32_t RefAdditive(uint32_t D, uint32_t S, const TintValues& t, bool theWhite, bool theTranslucent)
{
    const uint32_t a = S >> 24;
    if (a == 0)
        return D;
    const uint32_t aTint[3] = {t.r * t.a / 255, t.g * t.a / 255, t.b * t.a / 255};
    uint32_t aResult = D & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const uint32_t M = kMasks[c];
        const int k = 16 - 8 * c;
        uint32_t aTerm = S & M;
        if (!theWhite)
            aTerm = (aTerm * aTint[c]) >> 8;
        if (theTranslucent)
            aTerm = (aTerm * a) >> 8;
        aResult |= std::min<uint32_t>(((D & M) + aTerm) >> k, 255) << k;
    }
    return aResult;
}

uint32_t RefFill(uint32_t D, uint32_t C, int32_t theMode)
{
    if (theMode == DRAW_ADDITIVE) {
        uint32_t aResult = D & 0xFF000000u;
        for (int k = 0; k <= 16; k += 8)
            aResult |= std::min<uint32_t>(((D >> k) & 0xFF) + ((C >> k) & 0xFF), 255) << k;
        return aResult;
    }
    const uint32_t a = C >> 24;
    return a == 255 ? C : a == 0 ? D : RefStandard(D, C, a);
}

// ---- Test pictures ----

class BlitEquivalence : public ::testing::Test {
protected:
    QuibApp mApp;
    std::mt19937 mRandom{20261217};

    uint32_t Next() { return uint32_t(mRandom()); }

    // Runs theBody once for every instruction-set level this processor has, the level restored.
    void ForEachLevel(const std::function<void()>& theBody)
    {
        const Blend::SimdLevel aWidest = Blend::GetSimdLevel();
        for (int aLevel = 0; aLevel <= int(aWidest); ++aLevel) {
            Blend::SetSimdLevel(Blend::SimdLevel(aLevel));
            SCOPED_TRACE(::testing::Message() << "instruction-set level " << aLevel);
            theBody();
        }
        Blend::SetSimdLevel(aWidest);
    }

    // Destination pixels: whole rows opaque, rows of random alpha, and opaque rows with a lone
    // pixel of another alpha (so vector groups see every mix).
    std::vector<uint32_t> MakeDest(int32_t theWidth, int32_t theHeight)
    {
        std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
        for (int32_t y = 0; y < theHeight; ++y) {
            for (int32_t x = 0; x < theWidth; ++x) {
                uint32_t p = Next();
                if (y % 3 != 1)
                    p |= 0xFF000000u;
                if (y % 3 == 2 && x == (y * 7) % theWidth)
                    p &= (Next() % 3 == 0) ? 0x00FFFFFFu : 0x7FFFFFFFu;
                aPixels[size_t(y) * size_t(theWidth) + size_t(x)] = p;
            }
        }
        return aPixels;
    }

    // Source pixels with random channels; across each run of 256 pixels every alpha occurs once,
    // starting at a different column in each row.
    std::vector<uint32_t> MakeSource(int32_t theWidth, int32_t theHeight)
    {
        std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
        for (int32_t y = 0; y < theHeight; ++y)
            for (int32_t x = 0; x < theWidth; ++x)
                aPixels[size_t(y) * size_t(theWidth) + size_t(x)] =
                    (uint32_t((x + 37 * y) & 255) << 24) | (Next() & 0xFFFFFFu);
        return aPixels;
    }

    // Source rows of runs: opaque, transparent and translucent stretches of random lengths
    // (some past 255), so the run walker of opaque destinations meets every kind of run.
    std::vector<uint32_t> MakeRunSource(int32_t theWidth, int32_t theHeight)
    {
        std::vector<uint32_t> aPixels(size_t(theWidth) * size_t(theHeight));
        size_t i = 0;
        while (i < aPixels.size()) {
            const uint32_t aKind = Next() % 3;
            const size_t aLength = 1 + Next() % (Next() % 8 == 0 ? 400 : 20);
            for (size_t k = 0; k < aLength && i < aPixels.size(); ++k, ++i) {
                const uint32_t a = aKind == 0 ? 255 : aKind == 1 ? 0 : 1 + Next() % 254;
                aPixels[i] = (a << 24) | (Next() & 0xFFFFFFu);
            }
        }
        return aPixels;
    }
};

// Blits theSource (w x h) onto a copy of theDest at (dx, dy) from (sx, sy) over (bw x bh) and
// compares every destination pixel with theExpected applied where the blit lands.
void CheckBlt(QuibApp& theApp, const std::vector<uint32_t>& theDest, int32_t theDestWidth,
              const std::vector<uint32_t>& theSource, int32_t theSourceWidth, int32_t dx, int32_t dy,
              const Rect& theSrcRect, const Color& theTint, int32_t theMode, bool theOpaqueFlags,
              bool theTranslucentFlag, bool thePalette, const std::function<uint32_t(uint32_t, uint32_t)>& theExpected,
              bool theThroughGraphics = false)
{
    MemoryImage aDest(&theApp), aSource(&theApp);
    const int32_t aDestHeight = int32_t(theDest.size()) / theDestWidth;
    aDest.SetBits(theDest.data(), theDestWidth, aDestHeight);
    aSource.SetBits(theSource.data(), theSourceWidth, int32_t(theSource.size()) / theSourceWidth);
    if (thePalette) {
        ASSERT_TRUE(aSource.ConvertToPalette());
    }
    aDest.ForceTransparencyFlags(!theOpaqueFlags, !theOpaqueFlags);
    aSource.ForceTransparencyFlags(true, theTranslucentFlag);
    if (theThroughGraphics) {
        // The drawing context cuts a blit that reaches past the destination's edges.
        Graphics g(&aDest);
        g.SetDrawMode(theMode);
        g.SetColorizeImages(theTint != Color::White);
        g.SetColor(theTint);
        g.DrawImage(&aSource, dx, dy, theSrcRect);
    } else {
        aDest.Blt(&aSource, dx, dy, theSrcRect, theTint, theMode);
    }
    const uint32_t* aBits = aDest.GetBits();
    int32_t aMismatches = 0;
    for (int32_t y = 0; y < aDestHeight; ++y) {
        for (int32_t x = 0; x < theDestWidth; ++x) {
            const size_t i = size_t(y) * size_t(theDestWidth) + size_t(x);
            uint32_t anExpected = theDest[i];
            const int32_t sx = x - dx + theSrcRect.mX, sy = y - dy + theSrcRect.mY;
            if (x >= dx && y >= dy && x < dx + theSrcRect.mWidth && y < dy + theSrcRect.mHeight)
                anExpected = theExpected(theDest[i], theSource[size_t(sy) * size_t(theSourceWidth) + size_t(sx)]);
            if (aBits[i] != anExpected && ++aMismatches <= 5) {
                ADD_FAILURE() << std::hex << "pixel (" << std::dec << x << ", " << y << std::hex << ") dest "
                              << theDest[i] << " got " << aBits[i] << " expected " << anExpected;
            }
        }
    }
    EXPECT_EQ(aMismatches, 0);
}

} // namespace

TEST_F(BlitEquivalence, OpaqueDestinationPathMatchesFormula)
{
    const int32_t w = 263, h = 24;
    const std::vector<uint32_t> aSource = MakeRunSource(w, h), aMixed = MakeSource(w, 256);
    ForEachLevel([&] {
        for (int32_t anOffset : {0, 1, 3, 5}) {
            const std::vector<uint32_t> aDest = MakeDest(w + 7, h + 2);
            CheckBlt(mApp, aDest, w + 7, aSource, w, anOffset, 1, Rect(anOffset, 0, w - anOffset, h), Color::White,
                     DRAW_NORMAL, true, true, false, RefOpaqueDest);
        }
        const std::vector<uint32_t> aDest = MakeDest(w, 256);
        CheckBlt(mApp, aDest, w, aMixed, w, 0, 0, Rect(0, 0, w, 256), Color::White, DRAW_NORMAL, true, true, false,
                 RefOpaqueDest);
        // The runs again with whole rows, walked as one long row (opaque runs cross row ends).
        CheckBlt(mApp, MakeDest(w, h), w, aSource, w, 0, 0, Rect(0, 0, w, h), Color::White, DRAW_NORMAL, true, true,
                 false, RefOpaqueDest);
        // Rows as narrow as a tile's, at every alignment of the destination.
        for (int32_t aWidth : {15, 16, 22, 31}) {
            for (int32_t anOffset = 0; anOffset < 8; ++anOffset) {
                CheckBlt(mApp, MakeDest(40, h), 40, aSource, w, anOffset, 0, Rect(0, 0, aWidth, h), Color::White,
                         DRAW_NORMAL, true, true, false, RefOpaqueDest);
            }
        }
    });
}

// Pictures the size of a tile or an icon go onto opaque destinations by the short rows' form,
// which draws whole vectors from each row's start, the last one reaching back from the row's end
// over pixels already drawn, and skips or copies vectors all clear or all opaque. Every width from
// 1 past the widest short row, from several source columns and at every alignment of the
// destination, over rows of every make-up (vectors all one kind, a lone other pixel at either end,
// runs across vector edges), and cut by the destination's edges: each pixel as the formula says,
// none drawn twice, none past the area.
TEST_F(BlitEquivalence, ShortRowsOntoOpaqueDestinationsMatchFormula)
{
    const int32_t w = 160, h = 9;
    const std::vector<uint32_t> aRuns = MakeRunSource(w, h);
    // Row by row: all opaque; all clear; all translucent; clear with a lone translucent pixel now
    // and then; opaque with one now and then; blocks of four of each kind; blocks across vector
    // edges; runs of random lengths.
    auto anAlpha = [&](int32_t x, int32_t y) -> uint32_t {
        const uint32_t aTranslucent = 1 + Next() % 254;
        const uint32_t aKinds[3] = {255, 0, aTranslucent};
        switch (y) {
        case 0:
            return 255;
        case 1:
            return 0;
        case 2:
            return aTranslucent;
        case 3:
            return x % 37 == 36 ? aTranslucent : 0;
        case 4:
            return x % 29 == 0 ? aTranslucent : 255;
        case 5:
            return aKinds[(x / 4) % 3];
        case 6:
            return aKinds[(x / 8 + x / 3) % 3];
        default:
            return aRuns[size_t(y) * size_t(w) + size_t(x)] >> 24;
        }
    };
    std::vector<uint32_t> aSource(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            aSource[size_t(y) * size_t(w) + size_t(x)] = (anAlpha(x, y) << 24) | (Next() & 0xFFFFFFu);
    std::vector<int32_t> aWidths;
    for (int32_t aWidth = 1; aWidth <= 40; ++aWidth)
        aWidths.push_back(aWidth);
    for (int32_t aWidth : {63, 64, 65, 100, 126, 127, 128, 129, 150})
        aWidths.push_back(aWidth);
    ForEachLevel([&] {
        for (int32_t aWidth : aWidths) {
            for (int32_t aColumn : {0, 1, 7}) {
                if (aColumn + aWidth > w)
                    continue;
                for (int32_t anOffset = 0; anOffset < 8; ++anOffset) {
                    SCOPED_TRACE(::testing::Message()
                                 << "width " << aWidth << " from column " << aColumn << " at " << anOffset);
                    CheckBlt(mApp, MakeDest(w + 9, h + 2), w + 9, aSource, w, anOffset, 1, Rect(aColumn, 0, aWidth, h),
                             Color::White, DRAW_NORMAL, true, true, false, RefOpaqueDest);
                    if (HasFailure())
                        return;
                }
            }
        }
        // Cut at each edge of the destination by the drawing context.
        const int32_t kPlaces[][2] = {{-5, 0}, {-13, -3}, {20, 2}, {27, -4}, {3, 6}, {-1, 7}};
        for (int32_t aWidth : {6, 12, 22, 30}) {
            for (const auto& aPlace : kPlaces) {
                SCOPED_TRACE(::testing::Message()
                             << "width " << aWidth << " cut at " << aPlace[0] << ", " << aPlace[1]);
                CheckBlt(mApp, MakeDest(33, 11), 33, aSource, w, aPlace[0], aPlace[1], Rect(3, 0, aWidth, h),
                         Color::White, DRAW_NORMAL, true, true, false, RefOpaqueDest, true);
                if (HasFailure())
                    return;
            }
        }
    });
}

// An opaque source whose flags were counted from its pixels is copied row by row (as one row
// where the rows lie end to end, large blocks by a string move), leaving what the run walk
// leaves. A source whose pixels changed (and were counted again), or whose flags are forced to
// opaque over translucent pixels, is drawn by its pixels all the same.
TEST_F(BlitEquivalence, OpaqueSourcesAreCopiedAsTheRunWalkDrawsThem)
{
    struct Case {
        const char* mWhat;
        int32_t mDestWidth, mDestHeight, mSourceWidth, mSourceHeight, mX, mY;
        Rect mSrc;
    };
    const Case kCases[] = {
        {"whole rows, one block past 64 KB", 320, 240, 320, 240, 0, 0, Rect(0, 0, 320, 240)},
        {"whole rows, a small block", 37, 5, 37, 5, 0, 0, Rect(0, 0, 37, 5)},
        {"rows into a wider picture at an odd column", 333, 50, 261, 40, 7, 3, Rect(0, 0, 261, 40)},
        {"a part from an odd column", 300, 40, 290, 40, 0, 1, Rect(5, 2, 211, 30)},
        {"one row past 64 KB", 20011, 1, 20000, 1, 3, 0, Rect(0, 0, 20000, 1)},
    };
    enum class Source { Counted, ChangedSince, ForcedOpaque };
    for (const Case& c : kCases) {
        std::vector<uint32_t> aDestPixels(size_t(c.mDestWidth) * size_t(c.mDestHeight));
        for (uint32_t& p : aDestPixels)
            p = Next() | 0xFF000000u;
        std::vector<uint32_t> anOpaque(size_t(c.mSourceWidth) * size_t(c.mSourceHeight));
        for (uint32_t& p : anOpaque)
            p = Next() | 0xFF000000u;
        // The same picture with a translucent pixel in each row the blit reads.
        std::vector<uint32_t> aMarked = anOpaque;
        for (int32_t y = c.mSrc.mY; y < c.mSrc.mY + c.mSrc.mHeight; ++y)
            aMarked[size_t(y) * size_t(c.mSourceWidth) + size_t(c.mSrc.mX + (y * 13) % c.mSrc.mWidth)] &= 0x80FFFFFFu;
        for (Source aKind : {Source::Counted, Source::ChangedSince, Source::ForcedOpaque}) {
            SCOPED_TRACE(::testing::Message() << c.mWhat << ", source kind " << int(aKind));
            const std::vector<uint32_t>& anExpectedSource = aKind == Source::Counted ? anOpaque : aMarked;
            ForEachLevel([&] {
                MemoryImage aDest(&mApp), aSource(&mApp);
                aDest.SetBits(aDestPixels.data(), c.mDestWidth, c.mDestHeight);
                aSource.SetBits(anOpaque.data(), c.mSourceWidth, c.mSourceHeight);
                if (aKind == Source::ChangedSince) {
                    aDest.Blt(&aSource, c.mX, c.mY, c.mSrc, Color::White, DRAW_NORMAL); // counted while opaque
                    aDest.SetBits(aDestPixels.data(), c.mDestWidth, c.mDestHeight);
                    std::copy(aMarked.begin(), aMarked.end(), aSource.GetBits());
                    aSource.NotifyBitsChanged();
                } else if (aKind == Source::ForcedOpaque) {
                    aSource.SetBits(aMarked.data(), c.mSourceWidth, c.mSourceHeight); // counted: translucent
                    aSource.ForceTransparencyFlags(false, false);
                }
                aDest.Blt(&aSource, c.mX, c.mY, c.mSrc, Color::White, DRAW_NORMAL);
                const uint32_t* aBits = aDest.GetBits();
                int32_t aMismatches = 0;
                for (int32_t y = 0; y < c.mDestHeight; ++y) {
                    for (int32_t x = 0; x < c.mDestWidth; ++x) {
                        const size_t i = size_t(y) * size_t(c.mDestWidth) + size_t(x);
                        uint32_t anExpected = aDestPixels[i];
                        if (x >= c.mX && y >= c.mY && x < c.mX + c.mSrc.mWidth && y < c.mY + c.mSrc.mHeight) {
                            const size_t j =
                                size_t(y - c.mY + c.mSrc.mY) * size_t(c.mSourceWidth) + size_t(x - c.mX + c.mSrc.mX);
                            anExpected = RefOpaqueDest(aDestPixels[i], anExpectedSource[j]);
                        }
                        if (aBits[i] != anExpected && ++aMismatches <= 3)
                            ADD_FAILURE() << std::hex << "at (" << std::dec << x << ", " << y << std::hex << ") got "
                                          << aBits[i] << " expected " << anExpected;
                    }
                }
                EXPECT_EQ(aMismatches, 0);
            });
        }
    }
}

TEST_F(BlitEquivalence, UntintedPathMatchesFormulaForEveryAlpha)
{
    const int32_t w = 263, h = 256;
    const std::vector<uint32_t> aSource = MakeSource(w, h);
    ForEachLevel([&] {
        const std::vector<uint32_t> aDest = MakeDest(w + 5, h);
        CheckBlt(mApp, aDest, w + 5, aSource, w, 3, 0, Rect(0, 0, w, h), Color::White, DRAW_NORMAL, false, true, false,
                 RefUntinted);
        CheckBlt(mApp, aDest, w + 5, aSource, w, 0, 0, Rect(2, 0, w - 2, h), Color::White, DRAW_NORMAL, false, true,
                 false, RefUntinted);
    });
}

TEST_F(BlitEquivalence, TintedPathMatchesFormulaForEveryAlphaAndTintAlpha)
{
    const int32_t w = 261, h = 3;
    ForEachLevel([&] {
        for (uint32_t tA = 0; tA < 256; ++tA) {
            const TintValues t{Next() & 255, Next() & 255, Next() & 255, tA};
            const std::vector<uint32_t> aSource = MakeSource(w, h), aDest = MakeDest(w, h);
            const Color aTint(int32_t(t.r), int32_t(t.g), int32_t(t.b), int32_t(tA));
            if (aTint == Color::White)
                continue;
            CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, h), aTint, DRAW_NORMAL, tA % 2 == 0, true, false,
                     [&](uint32_t D, uint32_t S) { return RefTinted(D, S, t); });
            if (HasFailure())
                return;
        }
        // Extreme tints: full channels, empty channels.
        for (const TintValues& t : {TintValues{255, 255, 255, 254}, TintValues{0, 0, 0, 255},
                                    TintValues{255, 0, 255, 255}, TintValues{0, 255, 0, 1}}) {
            const std::vector<uint32_t> aSource = MakeSource(w, 256), aDest = MakeDest(w, 256);
            CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, 256),
                     Color(int32_t(t.r), int32_t(t.g), int32_t(t.b), int32_t(t.a)), DRAW_NORMAL, false, true, false,
                     [&](uint32_t D, uint32_t S) { return RefTinted(D, S, t); });
        }
    });
}

TEST_F(BlitEquivalence, AdditiveMatchesFormulaForEveryCaseAlphaAndTintAlpha)
{
    const int32_t w = 259, h = 2;
    ForEachLevel([&] {
        for (bool aTranslucent : {false, true}) {
            {
                const std::vector<uint32_t> aSource = MakeSource(w, 256), aDest = MakeDest(w, 256);
                CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, 256), Color::White, DRAW_ADDITIVE, false,
                         aTranslucent, false, [&](uint32_t D, uint32_t S) {
                             return RefAdditive(D, S, {255, 255, 255, 255}, true, aTranslucent);
                         });
            }
            for (uint32_t tA = 0; tA < 256; ++tA) {
                const TintValues t{Next() & 255, Next() & 255, Next() & 255, tA};
                const Color aTint(int32_t(t.r), int32_t(t.g), int32_t(t.b), int32_t(tA));
                if (aTint == Color::White)
                    continue;
                const std::vector<uint32_t> aSource = MakeSource(w, h), aDest = MakeDest(w, h);
                CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, h), aTint, DRAW_ADDITIVE, false, aTranslucent,
                         false, [&](uint32_t D, uint32_t S) { return RefAdditive(D, S, t, false, aTranslucent); });
                if (HasFailure())
                    return;
            }
        }
    });
}

// Rows as short as a tile's, at every alignment of the destination: a row of a few pixels and
// the pixels past its end must come out as the formula says. Short rows of a vector or more go
// a vector at a time, the last one reaching back from the row's end over pixels already added
// to (every width from 1 to 40 and about the widest short row, tinted or not, the source's
// translucency flag set or not): none may be added to twice.
TEST_F(BlitEquivalence, ShortAdditiveRowsMatchFormulaAtEveryOffset)
{
    const int32_t h = 3;
    const TintValues t{255, 255, 128, 40};
    const Color aTint(255, 255, 128, 40);
    std::vector<int32_t> aWidths;
    for (int32_t w = 1; w <= 40; ++w)
        aWidths.push_back(w);
    for (int32_t w : {127, 128, 129})
        aWidths.push_back(w);
    ForEachLevel([&] {
        for (int32_t w : aWidths) {
            const int32_t aDestWidth = w + 17;
            const std::vector<uint32_t> aSource = MakeSource(w, h);
            for (bool aTinted : {true, false}) {
                for (bool aTranslucent : {false, true}) {
                    for (int32_t x = 0; x < 8; ++x) {
                        SCOPED_TRACE(::testing::Message() << "width " << w << " at " << x << (aTinted ? ", tinted" : "")
                                                          << (aTranslucent ? ", translucent" : ""));
                        const std::vector<uint32_t> aDest = MakeDest(aDestWidth, h);
                        CheckBlt(mApp, aDest, aDestWidth, aSource, w, x, 0, Rect(0, 0, w, h),
                                 aTinted ? aTint : Color::White, DRAW_ADDITIVE, false, aTranslucent, false,
                                 [&](uint32_t D, uint32_t S) {
                                     return aTinted ? RefAdditive(D, S, t, false, aTranslucent)
                                                    : RefAdditive(D, S, {255, 255, 255, 255}, true, aTranslucent);
                                 });
                        if (HasFailure())
                            return;
                    }
                }
            }
        }
    });
}

TEST_F(BlitEquivalence, PaletteSourcesMatchFormulaInEveryPath)
{
    const int32_t w = 67, h = 20;
    std::vector<uint32_t> aColours(200);
    for (uint32_t& c : aColours)
        c = Next();
    aColours[0] = 0xFF102030u;
    aColours[1] = 0x00405060u;
    std::vector<uint32_t> aSource(size_t(w) * size_t(h));
    for (uint32_t& p : aSource)
        p = aColours[Next() % aColours.size()];
    const TintValues t{200, 100, 50, 150};
    const Color aTint(200, 100, 50, 150);
    ForEachLevel([&] {
        const std::vector<uint32_t> aDest = MakeDest(w, h);
        CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, h), Color::White, DRAW_NORMAL, true, true, true,
                 RefOpaqueDest);
        CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, h), Color::White, DRAW_NORMAL, false, true, true,
                 RefUntinted);
        CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, h), aTint, DRAW_NORMAL, false, true, true,
                 [&](uint32_t D, uint32_t S) { return RefTinted(D, S, t); });
        CheckBlt(mApp, aDest, w, aSource, w, 0, 0, Rect(0, 0, w, h), aTint, DRAW_ADDITIVE, false, true, true,
                 [&](uint32_t D, uint32_t S) { return RefAdditive(D, S, t, false, true); });
    });
}

TEST_F(BlitEquivalence, FillsMatchFormulaForEveryAlpha)
{
    const int32_t w = 45, h = 6;
    ForEachLevel([&] {
        for (int32_t aMode : {DRAW_NORMAL, DRAW_ADDITIVE}) {
            for (uint32_t a = 0; a < 256; ++a) {
                const uint32_t aColor = (a << 24) | (Next() & 0xFFFFFFu);
                const std::vector<uint32_t> aDest = MakeDest(w, h);
                const Rect aRect(int32_t(a % 5), 1, w - 1 - int32_t(a % 7), h - 2);
                MemoryImage anImage(&mApp);
                anImage.SetBits(aDest.data(), w, h);
                anImage.FillRect(aRect,
                                 Color(int32_t((aColor >> 16) & 255), int32_t((aColor >> 8) & 255),
                                       int32_t(aColor & 255), int32_t(a)),
                                 aMode);
                const uint32_t* aBits = anImage.GetBits();
                for (int32_t y = 0; y < h; ++y) {
                    for (int32_t x = 0; x < w; ++x) {
                        const size_t i = size_t(y) * size_t(w) + size_t(x);
                        const bool anInside = x >= aRect.mX && y >= aRect.mY && x < aRect.mX + aRect.mWidth &&
                                              y < aRect.mY + aRect.mHeight;
                        const uint32_t anExpected = anInside ? RefFill(aDest[i], aColor, aMode) : aDest[i];
                        ASSERT_EQ(aBits[i], anExpected)
                            << "mode " << aMode << " alpha " << a << " at " << x << "," << y;
                    }
                }
            }
        }
    });
}

// Blits that reach past every edge of the destination (the drawing context cuts them) and start at
// odd columns of both images, in every mode: the vector groups meet rows that begin and end
// anywhere.
// Opaque fills of 16K words and more go out as one string store: whole pictures, one long row from
// an odd column, and rows just short of it or past it, at every level; nothing is written past
// the area (the guard word after the pixels holds).
TEST_F(BlitEquivalence, LargeOpaqueFillsSetEveryWordOfTheAreaAndNoOther)
{
    struct Case {
        int32_t mWidth, mHeight;
        Rect mRect;
    };
    const Case kCases[] = {{256, 64, Rect(0, 0, 256, 64)},
                           {256, 66, Rect(0, 1, 256, 64)},
                           {20011, 3, Rect(5, 1, 20003, 1)},
                           {16384, 2, Rect(0, 0, 16384, 1)},
                           {16390, 2, Rect(7, 1, 16383, 1)}};
    ForEachLevel([&] {
        for (const Case& c : kCases) {
            const std::vector<uint32_t> aDest = MakeDest(c.mWidth, c.mHeight);
            const uint32_t aColor = Next() | 0xFF000000u;
            MemoryImage anImage(&mApp);
            anImage.SetBits(aDest.data(), c.mWidth, c.mHeight);
            anImage.FillRect(c.mRect,
                             Color(int32_t((aColor >> 16) & 255), int32_t((aColor >> 8) & 255), int32_t(aColor & 255)),
                             DRAW_NORMAL);
            const uint32_t* aBits = anImage.GetBits();
            int32_t aMismatches = 0;
            for (int32_t y = 0; y < c.mHeight; ++y) {
                for (int32_t x = 0; x < c.mWidth; ++x) {
                    const size_t i = size_t(y) * size_t(c.mWidth) + size_t(x);
                    const bool anInside = x >= c.mRect.mX && y >= c.mRect.mY && x < c.mRect.mX + c.mRect.mWidth &&
                                          y < c.mRect.mY + c.mRect.mHeight;
                    if (aBits[i] != (anInside ? aColor : aDest[i]) && ++aMismatches <= 3)
                        ADD_FAILURE() << c.mWidth << "x" << c.mHeight << ": wrong word at " << x << "," << y;
                }
            }
            EXPECT_EQ(aMismatches, 0);
            EXPECT_EQ(aBits[size_t(c.mWidth) * size_t(c.mHeight)], kMemoryImageGuard);
        }
    });
}

TEST_F(BlitEquivalence, ClippedBlitsAtOddColumnsMatchFormulas)
{
    const int32_t w = 53, h = 19;
    const TintValues t{210, 90, 40, 170};
    const Color aTint(210, 90, 40, 170);
    const int32_t kPlaces[][2] = {{-7, 3}, {5, -4}, {33, 2}, {3, 11}, {1, 1}, {-13, -5}, {11, 0}};
    ForEachLevel([&] {
        const std::vector<uint32_t> aSource = MakeSource(w, h), aRuns = MakeRunSource(w, h);
        for (const auto& aPlace : kPlaces) {
            SCOPED_TRACE(::testing::Message() << "blit at " << aPlace[0] << ", " << aPlace[1]);
            const Rect aPart(3, 1, w - 5, h - 2); // from an odd column of the source
            const std::vector<uint32_t> aDest = MakeDest(47, 21);
            CheckBlt(mApp, aDest, 47, aRuns, w, aPlace[0], aPlace[1], aPart, Color::White, DRAW_NORMAL, true, true,
                     false, RefOpaqueDest, true);
            CheckBlt(mApp, aDest, 47, aSource, w, aPlace[0], aPlace[1], aPart, Color::White, DRAW_NORMAL, false, true,
                     false, RefUntinted, true);
            CheckBlt(
                mApp, aDest, 47, aSource, w, aPlace[0], aPlace[1], aPart, aTint, DRAW_NORMAL, false, true, false,
                [&](uint32_t D, uint32_t S) { return RefTinted(D, S, t); }, true);
            CheckBlt(
                mApp, aDest, 47, aSource, w, aPlace[0], aPlace[1], aPart, Color::White, DRAW_ADDITIVE, false, true,
                false,
                [&](uint32_t D, uint32_t S) {
                    return RefAdditive(D, S, {255, 255, 255, 255}, true, true);
                },
                true);
            CheckBlt(
                mApp, aDest, 47, aSource, w, aPlace[0], aPlace[1], aPart, aTint, DRAW_ADDITIVE, false, true, false,
                [&](uint32_t D, uint32_t S) { return RefAdditive(D, S, t, false, true); }, true);
            if (HasFailure())
                return;
        }
    });
}

// The stretched and rotated loops: every level must draw what the scalar level draws (the
// nearest stretch has a vector form for opaque destinations; the others have one form, held here
// so that a vector form added later must agree).
TEST_F(BlitEquivalence, StretchedAndRotatedBlitsAgreeAtEveryLevel)
{
    const int32_t w = 37, h = 23;
    const std::vector<uint32_t> aSourcePixels = MakeSource(w, h);
    const std::vector<uint32_t> aDestPixels = MakeDest(71, 43);
    auto aDraw = [&](Blend::SimdLevel theLevel, bool theOpaqueDest) {
        const Blend::SimdLevel aBefore = Blend::SetSimdLevel(theLevel);
        MemoryImage aDest(&mApp), aSource(&mApp);
        std::vector<uint32_t> aStart = aDestPixels;
        if (theOpaqueDest)
            for (uint32_t& p : aStart)
                p |= 0xFF000000u;
        aDest.SetBits(aStart.data(), 71, 43);
        aSource.SetBits(aSourcePixels.data(), w, h);
        Graphics g(&aDest);
        g.SetFastStretch(true);
        g.DrawImageStretched(&aSource, Rect(-5, 3, 61, 30), Rect(1, 0, w - 2, h));
        g.DrawImageStretched(&aSource, Rect(40, 20, 29, 17), Rect(0, 3, 20, 11));
        g.SetDrawMode(DRAW_ADDITIVE);
        g.DrawImageStretched(&aSource, Rect(3, 25, 33, 21), Rect(0, 0, w, h));
        g.SetDrawMode(DRAW_NORMAL);
        g.SetColorizeImages(true);
        g.SetColor(Color(100, 200, 255, 140));
        g.DrawImageStretched(&aSource, Rect(50, -4, 25, 19), Rect(2, 2, 30, 18));
        g.SetFastStretch(false);
        g.DrawImageStretched(&aSource, Rect(7, 7, 45, 28), Rect(0, 0, w, h));
        g.SetColorizeImages(false);
        // Filtered enlargements untinted, over part of the tinted one, and one of odd widths.
        g.DrawImageStretched(&aSource, Rect(2, 1, 66, 40), Rect(3, 2, 30, 19));
        g.DrawImageStretched(&aSource, Rect(31, 5, 39, 37), Rect(0, 0, 5, 7));
        g.SetDrawMode(DRAW_ADDITIVE);
        g.DrawImageStretched(&aSource, Rect(9, 12, 43, 29), Rect(4, 1, 25, 20));
        g.SetDrawMode(DRAW_NORMAL);
        g.DrawImageRotatedF(&aSource, 12.0f, 9.0f, 0.7);
        g.SetDrawMode(DRAW_ADDITIVE);
        g.DrawImageRotatedF(&aSource, 40.0f, 15.0f, -2.2);
        const uint32_t* aBits = aDest.GetBits();
        std::vector<uint32_t> aResult(aBits, aBits + 71 * 43);
        Blend::SetSimdLevel(aBefore);
        return aResult;
    };
    for (bool anOpaque : {true, false}) {
        const std::vector<uint32_t> aScalar = aDraw(Blend::SimdLevel::Scalar, anOpaque);
        ForEachLevel([&] {
            const std::vector<uint32_t> aResult = aDraw(Blend::GetSimdLevel(), anOpaque);
            int aMismatches = 0;
            for (size_t i = 0; i < aScalar.size(); ++i)
                if (aResult[i] != aScalar[i] && ++aMismatches <= 3)
                    ADD_FAILURE() << std::hex << "pixel " << std::dec << i % 71 << "," << i / 71 << std::hex << " got "
                                  << aResult[i] << " where the scalar level gives " << aScalar[i];
            EXPECT_EQ(aMismatches, 0) << (anOpaque ? "opaque" : "translucent") << " destination";
        });
    }
}

// The untinted rotated blit in normal mode has an eight-pixel form: at many angles (steps of
// either sign, a quarter turn, near-straight), sub-pixel places and parts of the source, over
// destinations of every mix (opaque rows, translucent rows, lone pixels of another alpha) and
// sources with opaque, clear and translucent areas, it must draw what the scalar level draws.
TEST_F(BlitEquivalence, RotatedNormalBlitsAgreeAtEveryLevelOverEveryDestination)
{
    const int32_t w = 53, h = 41, dw = 97, dh = 89;
    std::vector<uint32_t> aSourcePixels = MakeSource(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = aSourcePixels[size_t(y) * size_t(w) + size_t(x)];
            if ((x / 6 + y / 5) % 4 == 0)
                p |= 0xFF000000u; // opaque areas: full coverage inside, partial at their edges
            else if ((x / 6 + y / 5) % 4 == 1)
                p &= 0x00FFFFFFu; // clear areas: nothing drawn inside
        }
    const std::vector<uint32_t> aDestPixels = MakeDest(dw, dh);
    const double kAngles[] = {0.0, 0.05, 0.7, 1.5707963267948966, 2.3, -0.3, -2.9, 3.14159, 5.5};
    auto aDraw = [&](Blend::SimdLevel theLevel) {
        const Blend::SimdLevel aBefore = Blend::SetSimdLevel(theLevel);
        MemoryImage aDest(&mApp), aSource(&mApp);
        aDest.SetBits(aDestPixels.data(), dw, dh);
        aSource.SetBits(aSourcePixels.data(), w, h);
        Graphics g(&aDest);
        for (size_t k = 0; k < std::size(kAngles); ++k) {
            const float x = -9.0f + 13.37f * float(k), y = -7.0f + 9.61f * float(k % 5);
            g.DrawImageRotatedF(&aSource, x, y, kAngles[k]);
            const Rect aPart(3, 2, 31, 27);
            g.DrawImageRotatedF(&aSource, x + 20.5f, y + 3.25f, kAngles[k] + 0.01, 4, 30, &aPart);
        }
        const uint32_t* aBits = aDest.GetBits();
        std::vector<uint32_t> aResult(aBits, aBits + size_t(dw) * size_t(dh));
        Blend::SetSimdLevel(aBefore);
        return aResult;
    };
    const std::vector<uint32_t> aScalar = aDraw(Blend::SimdLevel::Scalar);
    EXPECT_NE(aScalar, aDestPixels);
    ForEachLevel([&] {
        const std::vector<uint32_t> aResult = aDraw(Blend::GetSimdLevel());
        int aMismatches = 0;
        for (size_t i = 0; i < aScalar.size(); ++i)
            if (aResult[i] != aScalar[i] && ++aMismatches <= 3)
                ADD_FAILURE() << std::hex << "pixel " << std::dec << i % dw << "," << i / dw << std::hex << " got "
                              << aResult[i] << " where the scalar level gives " << aScalar[i];
        EXPECT_EQ(aMismatches, 0);
    });
}

TEST_F(BlitEquivalence, LevelIsCappedAtWhatTheProcessorHas)
{
    const Blend::SimdLevel aWidest = Blend::GetSimdLevel();
    EXPECT_EQ(Blend::SetSimdLevel(Blend::SimdLevel::Scalar), aWidest);
    EXPECT_EQ(Blend::GetSimdLevel(), Blend::SimdLevel::Scalar);
    Blend::SetSimdLevel(Blend::SimdLevel::Avx2);
    EXPECT_EQ(Blend::GetSimdLevel(), aWidest);
}
