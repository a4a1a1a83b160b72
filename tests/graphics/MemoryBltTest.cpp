// Software drawing into memory images: fills, blends, the three normal paths, additive blits, lines.
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

using namespace Quib;

namespace {

// A memory image of the given pixels, its flags computed from them.
void Fill(MemoryImage& theImage, std::vector<uint32_t> thePixels, int32_t theWidth)
{
    // The height comes from an integer division, so the number of pixels must be a multiple of the
    // width, or the last partial row is dropped.
    theImage.SetBits(thePixels.data(), theWidth, int32_t(thePixels.size()) / theWidth);
}

// Copies the pixels out, so a result can be compared as a whole and later drawing does not alter
// it.
std::vector<uint32_t> Pixels(MemoryImage& theImage)
{
    const uint32_t* aBits = theImage.GetBits();
    return std::vector<uint32_t>(aBits, aBits + theImage.mWidth * theImage.mHeight);
}

class MemoryBlt : public ::testing::Test {
protected:
    // Declared before the images, which receive its address, so it is built first and destroyed
    // last.
    QuibApp mApp;
    MemoryImage mDest{&mApp};
    MemoryImage mSource{&mApp};
};

} // namespace

TEST_F(MemoryBlt, FillBlendsTable)
{
    // The second row worked out: the new alpha is 128, the weight is 128 * 255 / 128 = 255 and
    // blue is (255 * 255) >> 8 = 254, or FE. In the last row alpha stays 1, because 254 * 1 / 255
    // rounds down to 0.
    struct Case {
        uint32_t mDest;
        Color mColor;
        uint32_t mExpected;
    } const kCases[] = {
        // destination      colour                  result
        {0xFFFFFFFF, Color(255, 0, 0, 128), 0xFFFF7F7F}, // opaque stays opaque, w = 128
        {0x00000000, Color(0, 0, 255, 128), 0x800000FE}, // transparent takes alpha a, w = 255
        {0x12345678, Color(1, 2, 3, 255), 0xFF010203},   // alpha 255 writes the packed colour
        {0x12345678, Color(1, 2, 3, 0), 0x12345678},     // alpha 0 changes nothing
        // extremes never carry into the neighbouring channel
        {0xFFFFFFFF, Color(128, 128, 128, 1), 0xFFFEFEFE},
        {0xFFFFFFFF, Color(255, 255, 255, 254), 0xFFFFFFFE},
        {0x01FFFFFF, Color(255, 255, 255, 1), 0x01FFFFFE},
    };
    for (const Case& c : kCases) {
        Fill(mDest, {c.mDest}, 1);
        mDest.FillRect(Rect(0, 0, 1, 1), c.mColor, DRAW_NORMAL);
        EXPECT_EQ(mDest.GetBits()[0], c.mExpected) << std::hex << c.mDest;
    }
}

// Only an opaque fill of the whole image makes a new image known opaque; a blit onto it then
// gives the pixels it gives onto the same pixels whose flags were worked out from them.
TEST_F(MemoryBlt, WholeOpaqueFillMakesTheImageKnownOpaque)
{
    struct Case {
        Rect mRect;
        Color mColor;
        int32_t mMode;
        bool mKnownOpaque;
    } const kCases[] = {
        {Rect(0, 0, 4, 2), Color(10, 20, 30), DRAW_NORMAL, true},
        {Rect(-5, -5, 40, 40), Color(10, 20, 30), DRAW_NORMAL, true}, // cut to the image
        {Rect(0, 0, 4, 1), Color(10, 20, 30), DRAW_NORMAL, false},    // half of it
        {Rect(0, 0, 4, 2), Color(10, 20, 30, 254), DRAW_NORMAL, false},
        {Rect(0, 0, 4, 2), Color(10, 20, 30), DRAW_ADDITIVE, false},
    };
    // Eight pixels of differing alpha, from 0 through 0x01 and 0xFE to 0xFF, so the blit below
    // meets copied, skipped and blended pixels.
    Fill(mSource, {0x80FF0000, 0x00000000, 0xFF00FF00, 0x40102030, 0x01FFFFFF, 0xFE123456, 0x7F7F7F7F, 0xFFFFFFFF},
         4);
    for (const Case& c : kCases) {
        MemoryImage aFresh(&mApp);
        aFresh.Create(4, 2);
        aFresh.FillRect(c.mRect, c.mColor, c.mMode);
        // Known opaque means that neither flag is set. Alpha 254 misses it by one, and an additive
        // fill leaves the clear image's alpha alone, so neither may clear the flags.
        EXPECT_EQ(!aFresh.mHasTransparentPixels && !aFresh.mHasTranslucentPixels, c.mKnownOpaque)
            << c.mRect.mWidth << " " << c.mColor.mAlpha << " " << c.mMode;
        MemoryImage aWorkedOut(&mApp);
        // The same pixels, but with flags computed from them. If the fill had set the flags
        // wrongly, the two images would take different blit paths and their pixels would part.
        Fill(aWorkedOut, Pixels(aFresh), 4);
        aFresh.Blt(&mSource, 0, 0, Rect(0, 0, 4, 2), Color::White, DRAW_NORMAL);
        aWorkedOut.Blt(&mSource, 0, 0, Rect(0, 0, 4, 2), Color::White, DRAW_NORMAL);
        EXPECT_EQ(Pixels(aFresh), Pixels(aWorkedOut));
        // Cleared again, it is known clear: a blit onto it blends as onto any clear image.
        aFresh.Clear();
        // Clear has to take back what the opaque fill established. With the flags still saying
        // opaque, the next blit would treat transparent pixels as a solid background.
        EXPECT_TRUE(aFresh.mHasTransparentPixels);
        Fill(aWorkedOut, std::vector<uint32_t>(8, 0u), 4);
        aFresh.Blt(&mSource, 0, 0, Rect(0, 0, 4, 2), Color::White, DRAW_NORMAL);
        aWorkedOut.Blt(&mSource, 0, 0, Rect(0, 0, 4, 2), Color::White, DRAW_NORMAL);
        EXPECT_EQ(Pixels(aFresh), Pixels(aWorkedOut));
    }
}

TEST_F(MemoryBlt, FillAdditiveAddsAndKeepsAlpha)
{
    Fill(mDest, {0x80C81020, 0xFF000000}, 2);
    // Red is 200 + 100 = 300, held at 255. The fill's alpha of 0x10 neither weakens the added
    // colour nor reaches the destination: black becomes 0xFF6405FF, the full 100, 5, 255.
    mDest.FillRect(Rect(0, 0, 2, 1), Color(100, 5, 255, 0x10), DRAW_ADDITIVE);
    EXPECT_EQ(Pixels(mDest), (std::vector<uint32_t>{0x80FF15FF, 0xFF6405FF}));
}

TEST_F(MemoryBlt, UnknownModesDrawNothing)
{
    Fill(mDest, {0xFF000000}, 1);
    // White on black, so even a single stray write by any of the three calls would show.
    Fill(mSource, {0xFFFFFFFF}, 1);
    mDest.FillRect(Rect(0, 0, 1, 1), Color::White, 2);
    mDest.Blt(&mSource, 0, 0, Rect(0, 0, 1, 1), Color::White, 2);
    mDest.DrawLine(0, 0, 0, 0, Color::White, 7);
    EXPECT_EQ(mDest.GetBits()[0], 0xFF000000u);
}

TEST_F(MemoryBlt, PathAOnOpaqueDestinationCopiesSkipsAndBlends)
{
    // All pixels are opaque, so the computed flags send the blit down path A.
    Fill(mDest, std::vector<uint32_t>(5, 0xFF000000), 5);
    Fill(mSource, {0xFF112233, 0xFF445566, 0x00FFFFFF, 0x00FFFFFF, 0x80FFFFFF}, 5);
    mDest.Blt(&mSource, 0, 0, Rect(0, 0, 5, 1), Color::White, DRAW_NORMAL);
    // The copied pixels arrive unchanged, unlike on path B, where even an opaque source loses one
    // step. The last pixel is white at alpha 128 over black: (255 * 128) >> 8 = 127, or 7F.
    EXPECT_EQ(Pixels(mDest), (std::vector<uint32_t>{0xFF112233, 0xFF445566, 0xFF000000, 0xFF000000, 0xFF7F7F7F}));
}

TEST_F(MemoryBlt, PathBOnTransparentDestination)
{
    // Clear pixels set the destination's flags, which rules out the plain copy of path A.
    Fill(mDest, {0, 0}, 2);
    Fill(mSource, {0xFFFFFFFF, 0x00FFFFFF}, 2);
    mDest.Blt(&mSource, 0, 0, Rect(0, 0, 2, 1), Color::White, DRAW_NORMAL);
    // Source alpha taken, colour weighted 255/256: 255 -> 254. Alpha 0 skipped.
    EXPECT_EQ(Pixels(mDest), (std::vector<uint32_t>{0xFFFEFEFE, 0}));
}

TEST_F(MemoryBlt, PathChoiceUsesTheDestinationFlagsAsTheyStand)
{
    // Create leaves both flags true: path B even though the pixels were then made opaque.
    mDest.Create(1, 1);
    // Writing through the pointer does not work the flags out again, so the image is still treated
    // as having transparent pixels.
    mDest.GetBits()[0] = 0xFF000000;
    Fill(mSource, {0xFFFFFFFF}, 1);
    mDest.Blt(&mSource, 0, 0, Rect(0, 0, 1, 1), Color::White, DRAW_NORMAL);
    // FE is the mark of path B; path A would have copied FF. Code that changes pixels directly
    // therefore also settles, by the flags it leaves, how the next blit rounds.
    EXPECT_EQ(mDest.GetBits()[0], 0xFFFEFEFEu);
}

TEST_F(MemoryBlt, TintedPath)
{
    // The first row loses two steps in each channel: weight 255 takes 255 to 254, then tint 255,
    // applied as 255 / 256, takes it to 253, or FD. A tint of 255 is thus not neutral on this
    // path.
    struct Case {
        uint32_t mDest, mSrc;
        Color mTint;
        uint32_t mExpected;
    } const kCases[] = {
        // tint alpha 128 halves the source alpha: 255 -> 128
        {0x00000000, 0xFFFFFFFF, Color(255, 255, 255, 128), 0x80FDFDFD},
        // channels scaled by tint / 256 (w = 255): red ((255*255>>8)*128)>>8 = 127
        {0x00000000, 0xFFFFFFFF, Color(128, 0, 255, 255), 0xFF7F00FD},
        {0xFF000000, 0xFF808080, Color(255, 255, 255, 0), 0xFF000000}, // effective alpha 0: skipped
        // out-of-range tint channels are held to 0..255 instead of wrapping into other channels
        {0x00000000, 0xFFFFFFFF, Color(-40, 300, 255, 255), 0xFF00FDFD},
    };
    for (const Case& c : kCases) {
        Fill(mDest, {c.mDest}, 1);
        Fill(mSource, {c.mSrc}, 1);
        mDest.Blt(&mSource, 0, 0, Rect(0, 0, 1, 1), c.mTint, DRAW_NORMAL);
        EXPECT_EQ(mDest.GetBits()[0], c.mExpected) << std::hex << c.mSrc << " tint " << std::dec << c.mTint.mRed << ","
                                                   << c.mTint.mGreen << "," << c.mTint.mBlue << "," << c.mTint.mAlpha;
    }
}

TEST_F(MemoryBlt, AdditiveTable)
{
    // In the row that is both tinted and translucent, the tint's alpha of 128 scales the colour
    // first and the pixel's own alpha of 128 scales it again, so green goes 0x80, 0x40, 0x20. The
    // destination's alpha is kept throughout.
    struct Case {
        uint32_t mDest;
        std::vector<uint32_t> mSrc; // first pixel drawn; the rest set the source's translucency flag
        Color mTint;
        uint32_t mExpected;
    } const kCases[] = {
        {0x40C80000, {0xFF640000}, Color::White, 0x40FF0000},                          // 200 + 100 -> 255, alpha kept
        {0xFF000000, {0xFF102030}, Color::White, 0xFF102030},                          // opaque source adds its colour
        {0xFF000000, {0x80FF8040, 0xFF000000}, Color::White, 0xFF7F4020},              // translucent: x a >> 8
        {0xFF000000, {0xFFFF8040}, Color(128, 255, 0, 255), 0xFF7F7F00},               // tinted
        {0xFF000000, {0x80FF8040, 0xFF000000}, Color(255, 255, 255, 128), 0xFF3F2010}, // tinted and translucent
        {0xFF010203, {0x00FFFFFF}, Color::White, 0xFF010203},                          // transparent adds nothing
    };
    for (const Case& c : kCases) {
        Fill(mDest, {c.mDest}, 1);
        Fill(mSource, c.mSrc, int32_t(c.mSrc.size()));
        // The rectangle is one pixel wide, so the extra source pixels affect the image's flags but
        // are never drawn.
        mDest.Blt(&mSource, 0, 0, Rect(0, 0, 1, 1), c.mTint, DRAW_ADDITIVE);
        EXPECT_EQ(mDest.GetBits()[0], c.mExpected) << std::hex << c.mSrc[0];
    }
}

TEST_F(MemoryBlt, NonMemorySourceDrawsNothingAndDoesNotNotify)
{
    // A plain Image, not a MemoryImage. It is given a size of 1x1, so an empty size cannot be the
    // reason that nothing is drawn.
    Image aPlain;
    aPlain.mWidth = aPlain.mHeight = 1;
    Fill(mDest, {0xFF000000}, 1);
    // Taken after Fill, so whatever the set-up added to the count is left out.
    const int32_t aCount = mDest.mBitsChangedCount;
    mDest.Blt(&aPlain, 0, 0, Rect(0, 0, 1, 1), Color::White, DRAW_NORMAL);
    mDest.Blt(&aPlain, 0, 0, Rect(0, 0, 1, 1), Color::White, DRAW_ADDITIVE);
    EXPECT_EQ(mDest.mBitsChangedCount, aCount);
    mDest.Blt(&mSource, 0, 0, Rect(0, 0, 0, 0), Color::White, DRAW_NORMAL);
    EXPECT_EQ(mDest.mBitsChangedCount, aCount + 1); // a memory source notifies even when nothing is drawn
}

TEST_F(MemoryBlt, PaletteSourceIsReadThroughItsTableAndKeepsItsForm)
{
    Fill(mDest, {0, 0, 0, 0}, 4);
    Fill(mSource, {0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000}, 4);
    // Must succeed, or the blit would read ordinary pixels and prove nothing about the table.
    ASSERT_TRUE(mSource.ConvertToPalette());
    mDest.Blt(&mSource, 1, 0, Rect(1, 0, 3, 1), Color::White, DRAW_NORMAL);
    // The indexes are still there after the blit, so reading the source did not turn it back into
    // plain pixels.
    EXPECT_NE(mSource.mColorIndices, nullptr);
    // Destination column 0 is outside the blit and stays clear. The others took path B, so a full
    // 255 arrives as FE.
    EXPECT_EQ(Pixels(mDest), (std::vector<uint32_t>{0, 0xFF00FE00, 0xFF0000FE, 0xFFFE0000}));
}

TEST_F(MemoryBlt, SourceRectangleRowsAdvanceByImageWidths)
{
    std::vector<uint32_t> aSource(4 * 3);
    for (uint32_t i = 0; i < aSource.size(); ++i)
        aSource[i] = 0xFF000000u | i;
    // Each source pixel carries its own index as its colour, so the result shows which one was
    // read.
    Fill(mSource, aSource, 4);
    Fill(mDest, std::vector<uint32_t>(5 * 4, 0xFF000000), 5);
    // The source is 4 wide and the destination 5. Source pixels 5, 6, 9 and 10 must land at 7, 8,
    // 12 and 13; stepping both images by the same width would put the second row wrong.
    mDest.Blt(&mSource, 2, 1, Rect(1, 1, 2, 2), Color::White, DRAW_NORMAL);
    const std::vector<uint32_t> aResult = Pixels(mDest);
    EXPECT_EQ(aResult[1 * 5 + 2], 0xFF000005u);
    EXPECT_EQ(aResult[1 * 5 + 3], 0xFF000006u);
    EXPECT_EQ(aResult[2 * 5 + 2], 0xFF000009u);
    EXPECT_EQ(aResult[2 * 5 + 3], 0xFF00000Au);
    EXPECT_EQ(aResult[0], 0xFF000000u);
}

TEST_F(MemoryBlt, DirectCallsOutsideTheImagesAreCutToThem)
{
    Fill(mDest, std::vector<uint32_t>(4, 0xFF000000), 2);
    Fill(mSource, std::vector<uint32_t>(4, 0xFFFFFFFF), 2);
    // Source column -1 pairs with destination column -1, and both are cut together. Source column
    // 0 therefore still lands on destination column 0, and the bottom row turns white.
    mDest.Blt(&mSource, -1, 1, Rect(-1, 0, 4, 4), Color::White, DRAW_NORMAL);
    // Covers rows -3 to 0 and the columns from 1 on, so only the top right pixel is left after
    // cutting.
    mDest.FillRect(Rect(1, -3, 10, 4), Color(1, 1, 1), DRAW_NORMAL);
    // Lies wholly outside the image and must change nothing.
    mDest.ClearRect(Rect(-5, -5, 2, 2));
    EXPECT_EQ(Pixels(mDest), (std::vector<uint32_t>{0xFF000000, 0xFF010101, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST_F(MemoryBlt, ClearRectAndBaseHelpers)
{
    Fill(mDest, std::vector<uint32_t>(9, 0xFFFFFFFF), 3);
    mDest.ClearRect(Rect(1, 1, 2, 2));
    // The second span covers the bottom right pixel, which ClearRect has just emptied. It ends as
    // opaque black, 0xFF000000, while the other cleared pixels stay 0.
    const ScanLineSpan aSpans[2] = {{0, 0, 2}, {2, 2, 1}};
    mDest.FillScanLines(aSpans, 2, Color(0, 0, 0), DRAW_NORMAL);
    EXPECT_EQ(Pixels(mDest),
              (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0, 0xFF000000}));
    // With no vertices and no texture the call must answer false, and the test relies on nothing
    // more.
    EXPECT_FALSE(mDest.PolyFill3D(nullptr, 0, nullptr, Color::White, 0, 0, 0));
}

TEST_F(MemoryBlt, LinesFollowTheScreenWalk)
{
    // Both end points are drawn, and 1.2 to 5.7 covers columns 1 to 5. The line from 3,3 to 0,0
    // lights the same pixels as its reverse. From 0,0 to 6,2 the row rises by a third per column
    // and is rounded to the nearest: 0.67 at column 2 gives row 1, and 1.67 at column 5 gives row
    // 2.
    struct Case {
        double x1, y1, x2, y2;
        std::vector<std::pair<int, int>> mPixels;
    } const kCases[] = {
        {1.2, 1.0, 5.7, 1.0, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
    };
    for (const Case& c : kCases) {
        Fill(mDest, std::vector<uint32_t>(8 * 8, 0xFF000000), 8);
        mDest.DrawLine(c.x1, c.y1, c.x2, c.y2, Color::White, DRAW_NORMAL);
        std::vector<std::pair<int, int>> aLit;
        const uint32_t* aBits = mDest.GetBits();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (aBits[y * 8 + x] != 0xFF000000)
                    aLit.push_back({x, y});
        // Both lists are sorted by row and then column, so the test fixes which pixels are lit and
        // not the order in which they are listed.
        std::sort(aLit.begin(), aLit.end(),
                  [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        auto anExpected = c.mPixels;
        std::sort(anExpected.begin(), anExpected.end(),
                  [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(aLit, anExpected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(MemoryBlt, LinePixelOperations)
{
    Fill(mDest, {0xFF000000, 0xFFFFFFFF, 0x10102030}, 3);
    mDest.DrawLine(0, 0, 0, 0, Color(1, 2, 3), DRAW_NORMAL);
    mDest.DrawLine(1, 0, 1, 0, Color(255, 0, 0, 128), DRAW_NORMAL);
    // Additive lines ignore alpha just as additive fills do: with alpha 0 the colour is still
    // added in full, red is held at FF, and the pixel's alpha of 0x10 stays.
    mDest.DrawLine(2, 0, 2, 0, Color(255, 1, 1, 0), DRAW_ADDITIVE);
    EXPECT_EQ(Pixels(mDest), (std::vector<uint32_t>{0xFF010203, 0xFFFF7F7F, 0x10FF2131}));
}

TEST_F(MemoryBlt, LinesThroughGraphicsLandInsideTheClip)
{
    Fill(mDest, std::vector<uint32_t>(10 * 10, 0xFF000000), 10);
    Graphics g(&mDest);
    g.SetColor(Color::White);
    // Columns and rows 2 to 5 remain. The line starts and ends far outside the image, so it has to
    // be cut, and the cut must leave it exactly on the diagonal.
    g.ClipRect(2, 2, 4, 4);
    g.DrawLine(-100, -100, 100, 100);
    const uint32_t* aBits = mDest.GetBits();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(aBits[y * 10 + x], (x == y && x >= 2 && x <= 5) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

TEST_F(MemoryBlt, PaletteAndArgbSourcesDrawAlikeOnEveryPath)
{
    // The loops are compiled once per source form; both forms must give the same pixels.
    std::vector<uint32_t> aSourcePixels(20 * 6);
    const uint32_t kValues[] = {0, 0xFFFFFFFF, 0x80FF8040, 0xFF102030, 0x01FFFFFF, 0xFE00FF00, 0x00FFFFFF};
    // Stepping by 5 through seven values visits each of them once in every run of seven pixels,
    // and i / 7 changes the starting point from run to run. All the alpha classes therefore turn
    // up in varying neighbourhoods.
    for (size_t i = 0; i < aSourcePixels.size(); ++i)
        aSourcePixels[i] = kValues[(i * 5 + i / 7) % 7];
    struct Case {
        const char* mName;
        uint32_t mDestFill; // 0xFF...: opaque destination (path A when untinted)
        Color mTint;
        int32_t mMode;
    } const kCases[] = {
        {"path A", 0xFF405060, Color::White, DRAW_NORMAL},
        {"path B", 0x80405060, Color::White, DRAW_NORMAL},
        {"path C", 0x80405060, Color(200, 100, 50, 180), DRAW_NORMAL},
        {"additive", 0x80405060, Color::White, DRAW_ADDITIVE},
        {"additive tinted", 0xFF405060, Color(200, 100, 50, 180), DRAW_ADDITIVE},
    };
    for (const Case& c : kCases) {
        MemoryImage anArgb(&mApp), aPalette(&mApp), aDestA(&mApp), aDestB(&mApp);
        Fill(anArgb, aSourcePixels, 20);
        Fill(aPalette, aSourcePixels, 20);
        // Only this copy changes form. Without success here the two blits would read the same kind
        // of source and agree trivially.
        ASSERT_TRUE(aPalette.ConvertToPalette());
        Fill(aDestA, std::vector<uint32_t>(24 * 8, c.mDestFill), 24);
        Fill(aDestB, std::vector<uint32_t>(24 * 8, c.mDestFill), 24);
        // The offsets differ between source and destination, and 17 pixels a row is four groups of
        // four and one over, so a loop that works in groups also meets a remainder.
        aDestA.Blt(&anArgb, 3, 1, Rect(2, 1, 17, 5), c.mTint, c.mMode);
        aDestB.Blt(&aPalette, 3, 1, Rect(2, 1, 17, 5), c.mTint, c.mMode);
        EXPECT_EQ(Pixels(aDestA), Pixels(aDestB)) << c.mName;
        // Guards against both forms agreeing because neither drew anything.
        EXPECT_NE(Pixels(aDestA), std::vector<uint32_t>(24 * 8, c.mDestFill)) << c.mName;
    }
}

namespace {

// The blend written out as the formulas read, divisions and all, to hold the shortcuts against.
uint32_t ReferenceBlend(uint32_t D, uint32_t S, uint32_t a, uint32_t tR, uint32_t tG, uint32_t tB, bool theTinted)
{
    const uint32_t dA = D >> 24;
    // The alpha a must be at least 1: with a transparent destination and a = 0 this would be 0,
    // and the next line would divide by it.
    const uint32_t rA = dA + (255 - dA) * a / 255;
    // rA is never below a, so w is at most 255 and the destination keeps a weight of at least 1 in
    // 256. That is why an opaque source still loses a step here.
    const uint32_t w = a * 255 / rA;
    uint32_t r = ((S & 0xFF0000) * w) >> 8, g = ((S & 0xFF00) * w) >> 8, b = ((S & 0xFF) * w) >> 8;
    if (theTinted) {
        // Red is shifted down between its two products because 0xFF0000 * 255 * 255 does not fit
        // 32 bits. Green and blue fit, as 0xFF00 * 255 * 255 is 4,244,832,000, so they shift once
        // at the end. Doing all three alike would change the rounding or overflow.
        r = (r * tR) >> 8;
        g = ((S & 0xFF00) * w * tG) >> 16;
        b = ((S & 0xFF) * w * tB) >> 16;
    }
    // Red and green keep their fractions until after the sum, while blue has already lost its own.
    // Blending 255 with 255 at weight 128 gives 7F8000 + 7F8000 = FF0000 for red but 7F + 7F = FE
    // for blue. The shortcuts have to reproduce this difference.
    return (rA << 24) | (((((D & 0xFF0000) * (256 - w)) >> 8) + r) & 0xFF0000) |
           (((((D & 0xFF00) * (256 - w)) >> 8) + g) & 0xFF00) | (((((D & 0xFF) * (256 - w)) >> 8) + b) & 0xFF);
}

} // namespace

TEST(BlendHelpers, ShortcutsMatchTheFormulasForEveryAlphaPair)
{
    const uint32_t kColours[][2] = {{0x00FFFFFF, 0x00FFFFFF},
                                    {0x00000000, 0x00FFFFFF},
                                    {0x00FF8001, 0x007F00FE},
                                    {0x00123456, 0x00FEDCBA}};
    // Its three colours must be the same numbers that are passed to ReferenceBlend below. The
    // alpha of 255 is not used for weighting there, since the effective alpha is handed over
    // separately.
    const Blend::Tint aTint(Color(201, 77, 255, 255));
    for (uint32_t dA = 0; dA < 256; ++dA)
        for (uint32_t a = 1; a < 256; ++a)
            for (const auto& c : kColours) {
                // The source word has no alpha of its own; the blends must take it from the
                // argument a. That argument starts at 1, because alpha 0 is left to the callers to
                // skip.
                const uint32_t D = (dA << 24) | c[0], S = c[1];
                ASSERT_EQ(Blend::StandardBlend(D, S, a), ReferenceBlend(D, S, a, 0, 0, 0, false)) << dA << " " << a;
                ASSERT_EQ(Blend::TintedBlend(D, S, a, aTint), ReferenceBlend(D, S, a, 201, 77, 255, true))
                    << dA << " " << a;
            }
    // 255 * 255 = 65,025 is the largest product of two bytes, so the whole range such products can
    // take is tried.
    for (uint32_t x = 0; x <= 255 * 255; ++x)
        ASSERT_EQ(Blend::Div255(x), x / 255) << x;
}

// The reciprocal division goes wrong first just below a multiple of n, and for the largest x.
TEST(BlendHelpers, DivideSmallIsExactBelowTwoToThe24)
{
    constexpr uint32_t kLimit = 1u << 24;
    for (uint32_t n = 1; n <= 256; ++n) {
        // Gives each divisor about 4,096 quotients: the step is 4,096 for n = 1 and 16 for n =
        // 256. For each quotient both ends of its range are tried, the multiple itself and the
        // value just below the next one.
        const uint32_t aStep = std::max(1u, kLimit / n / 4096);
        for (uint32_t q = 0; q * n < kLimit; q += aStep)
            for (const uint32_t x : {q * n, std::min(q * n + n - 1, kLimit - 1)})
                ASSERT_EQ(Blend::DivideSmall(x, n), x / n) << x << " / " << n;
        const uint32_t aTop = kLimit / n * n - 1; // the largest x that is one short of a multiple
        ASSERT_EQ(Blend::DivideSmall(aTop, n), aTop / n) << aTop << " / " << n;
        // The largest value allowed, which the stepping above may jump over.
        ASSERT_EQ(Blend::DivideSmall(kLimit - 1, n), (kLimit - 1) / n) << n;
    }
}

namespace {

// The additive formula as it reads, each term in its channel's place.
uint32_t ReferenceAdd(uint32_t D, uint32_t S, bool theTinted, bool theTranslucent, uint32_t tR, uint32_t tG,
                      uint32_t tB)
{
    const uint32_t a = S >> 24;
    // Checked first because alpha 0 must add nothing even when the source is not treated as
    // translucent, a case in which alpha is not otherwise used.
    if (a == 0)
        return D;
    uint32_t aResult = D & 0xFF000000u;
    const uint32_t kMasks[3] = {0xFF0000, 0xFF00, 0xFF}, kShifts[3] = {16, 8, 0}, kTints[3] = {tR, tG, tB};
    for (int c = 0; c < 3; ++c) {
        // The term stays in its channel's place, so the products keep fractions below it until the
        // last shift. Tint is applied before alpha, each with its own shift, so every product fits
        // 32 bits.
        uint32_t aTerm = S & kMasks[c];
        if (theTinted)
            aTerm = (aTerm * kTints[c]) >> 8;
        if (theTranslucent)
            aTerm = (aTerm * a) >> 8;
        // The sum is limited after it is shifted down, channel by channel: 200 + 100 = 300 becomes
        // 255 and cannot carry into its neighbour.
        aResult |= std::min<uint32_t>(((D & kMasks[c]) + aTerm) >> kShifts[c], 255) << kShifts[c];
    }
    return aResult;
}

} // namespace

TEST_F(MemoryBlt, EveryPathMatchesItsPixelFormulaOnRandomPixels)
{
    // Rows of odd widths so the four-pixel groups of the fast loops meet their tails, runs of
    // every class, and destinations mixing opaque groups with others.
    std::mt19937 aRandom(20261217);
    auto aNext = [&]() { return uint32_t(aRandom()); };
    // With theMostlyOpaque, six kinds in eight are opaque and the other two take a random alpha.
    // Without it, one kind is clear, one is opaque and six are random. Alpha 0 and 255 thus come
    // up far more often than chance would give.
    auto aPixel = [&](bool theMostlyOpaque) -> uint32_t {
        const uint32_t aColour = aNext() & 0xFFFFFF;
        const uint32_t aKind = aNext() % 8;
        if (theMostlyOpaque && aKind < 6)
            return 0xFF000000u | aColour;
        return aKind == 0 ? aColour : aKind == 1 ? 0xFF000000u | aColour : ((aNext() % 256) << 24) | aColour;
    };
    // 37 is nine groups of four and one pixel over.
    const int32_t W = 37, H = 5;
    for (int aRound = 0; aRound < 20; ++aRound) {
        std::vector<uint32_t> aSrc(W * H), aDst(W * H);
        for (uint32_t& p : aSrc)
            p = aPixel(false);
        const bool anOpaqueRows = aRound % 2 == 0;
        for (uint32_t& p : aDst)
            p = aPixel(anOpaqueRows);
        const Color aTint(int32_t(aNext() % 256), int32_t(aNext() % 256), int32_t(aNext() % 256),
                          int32_t(aNext() % 256));
        const Blend::Tint t(aTint);
        Fill(mSource, aSrc, W);
        // Read from the image after Fill, since the additive blit goes by this flag and the
        // formula must follow the same choice.
        const bool aTranslucent = mSource.mHasTranslucentPixels;
        struct Case {
            const char* mName;
            int32_t mMode;
            bool mTinted, mForceOpaque;
        } const kCases[] = {{"path A", DRAW_NORMAL, false, true},
                            {"path B", DRAW_NORMAL, false, false},
                            {"path C", DRAW_NORMAL, true, false},
                            {"additive", DRAW_ADDITIVE, false, false},
                            {"additive tinted", DRAW_ADDITIVE, true, false}};
        for (const Case& c : kCases) {
            Fill(mDest, aDst, W);
            // The flags are set by hand, so the case decides which path runs, whatever the random
            // pixels hold. This must follow Fill, which works the flags out again.
            if (c.mForceOpaque)
                mDest.ForceTransparencyFlags(false, false);
            else
                mDest.ForceTransparencyFlags(true, true);
            mDest.Blt(&mSource, 0, 0, Rect(0, 0, W, H), c.mTinted ? aTint : Color::White, c.mMode);
            const std::vector<uint32_t> aGot = Pixels(mDest);
            for (int32_t i = 0; i < W * H; ++i) {
                const uint32_t S = aSrc[i], D = aDst[i], a = S >> 24;
                uint32_t anExpected = D;
                if (c.mMode == DRAW_ADDITIVE) {
                    // Additive drawing has no blend weight to carry the tint's alpha, so the
                    // channels passed here are already scaled by it. Path C below passes the plain
                    // channels, because there the alpha goes into anEff.
                    anExpected =
                        ReferenceAdd(D, S, c.mTinted, aTranslucent, t.ScaledRed(), t.ScaledGreen(), t.ScaledBlue());
                } else if (c.mForceOpaque) {
                    // Opaque source pixels are expected as exact copies here, while the path B
                    // branch sends them through the blend.
                    anExpected = a == 255 ? S : a == 0 ? D : Blend::OpaqueBlend(D, S, a);
                } else if (!c.mTinted) {
                    anExpected = a == 0 ? D : ReferenceBlend(D, S, a, 0, 0, 0, false);
                } else {
                    // The product is rounded down, so a faint pixel under a faint tint can vanish:
                    // 1 * 128 / 255 is 0, and the destination must then stay as it was.
                    const uint32_t anEff = a * t.mAlpha / 255;
                    anExpected = anEff == 0 ? D : ReferenceBlend(D, S, anEff, t.mRed, t.mGreen, t.mBlue, true);
                }
                ASSERT_EQ(aGot[i], anExpected)
                    << c.mName << " round " << aRound << " pixel " << i << std::hex << " src " << S << " dest " << D;
            }
        }
    }
}

TEST_F(MemoryBlt, TranslucentFillMatchesTheStandardBlendOnRandomPixels)
{
    std::mt19937 aRandom(7);
    std::vector<uint32_t> aDst(37 * 3);
    // Every ninth pixel gets a random alpha and the rest are opaque, so runs of opaque pixels are
    // broken at shifting positions in the rows.
    for (size_t i = 0; i < aDst.size(); ++i)
        aDst[i] = (i % 9 == 4 ? uint32_t(aRandom()) : 0xFF000000u | uint32_t(aRandom()));
    // 1 and 254 are the ends of the translucent range, since 0 draws nothing and 255 writes the
    // colour outright.
    for (int32_t anAlpha : {1, 77, 128, 254}) {
        const Color aColor(int32_t(aRandom() % 256), int32_t(aRandom() % 256), int32_t(aRandom() % 256), anAlpha);
        Fill(mDest, aDst, 37);
        // Starts at column 1, so the first pixel of each row, where i % 37 is 0, must keep its old
        // value.
        mDest.FillRect(Rect(1, 0, 36, 3), aColor, DRAW_NORMAL);
        const std::vector<uint32_t> aGot = Pixels(mDest);
        for (size_t i = 0; i < aDst.size(); ++i) {
            const uint32_t anExpected =
                i % 37 == 0 ? aDst[i] : ReferenceBlend(aDst[i], aColor.ToPacked(), uint32_t(anAlpha), 0, 0, 0, false);
            ASSERT_EQ(aGot[i], anExpected) << "alpha " << anAlpha << " pixel " << i;
        }
    }
}
