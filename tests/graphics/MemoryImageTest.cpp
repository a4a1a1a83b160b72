// Memory images: pixel forms, guard word, flags, run-length tables, native cache and palettes.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"

using namespace Quib;

namespace {

// Widens each byte to int so that vectors compare with plain number lists and a failure prints
// numbers, not characters. The caller must pass a pointer to at least theCount bytes.
std::vector<int> Bytes(const uint8_t* theBytes, size_t theCount)
{
    return std::vector<int>(theBytes, theBytes + theCount);
}

// Masks, widths and shifts must agree with each other: red has 5 bits at shift 11, so its mask is
// 31 << 11 = 0xF800; green has 6 bits at shift 5, so 63 << 5 = 0x07E0.
NativeDisplay Display565()
{
    NativeDisplay d;
    d.mRGBBits = 16;
    d.mRedMask = 0xF800;
    d.mGreenMask = 0x07E0;
    d.mBlueMask = 0x001F;
    d.mRedBits = 5;
    d.mGreenBits = 6;
    d.mBlueBits = 5;
    d.mRedShift = 11;
    d.mGreenShift = 5;
    d.mBlueShift = 0;
    return d;
}

} // namespace

TEST(MemoryImage, CreateGivesZeroedPixelsWithGuardAndPessimisticFlags)
{
    QuibApp anApp;
    MemoryImage anImage(&anApp);
    anImage.Create(10, 10);
    EXPECT_TRUE(anImage.mHasTransparentPixels);
    EXPECT_TRUE(anImage.mHasTranslucentPixels);
    // Create stores no pixels; the buffer appears at the first GetBits. Until then both flags stay
    // true, so nothing may rely on the image being opaque.
    EXPECT_EQ(anImage.mBits, nullptr);
    const uint32_t* aBits = anImage.GetBits();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(aBits[i], 0u) << i;
    // The buffer holds width * height + 1 words: pixels 0 to 99, then the guard at index 100.
    EXPECT_EQ(aBits[100], kMemoryImageGuard);
    // The update replaces the cautious flags with what the pixels show. Alpha 0 counts as
    // transparent only, so the translucent flag drops although no pixel is opaque.
    anImage.UpdateTransparencyFlags();
    EXPECT_TRUE(anImage.mHasTransparentPixels);
    EXPECT_FALSE(anImage.mHasTranslucentPixels);
}

TEST(MemoryImage, SetBitsComputesFlags)
{
    // The two flags are independent: alpha 255 sets neither, 0x80 sets only translucent and 0 sets
    // only transparent.
    struct Case {
        uint32_t mOdd; // one pixel among opaque ones
        bool mTransparent, mTranslucent;
    } const kCases[] = {
        {0xFF123456, false, false},
        {0x80123456, false, true},
        {0x00123456, true, false},
    };
    for (const Case& c : kCases) {
        MemoryImage anImage(nullptr);
        const uint32_t aPixels[4] = {0xFF000000, c.mOdd, 0xFFFFFFFF, 0xFF00FF00};
        // The flags are read straight after this call, so SetBits has to compute them itself,
        // without a call to UpdateTransparencyFlags.
        anImage.SetBits(aPixels, 2, 2);
        EXPECT_EQ(anImage.mHasTransparentPixels, c.mTransparent) << std::hex << c.mOdd;
        EXPECT_EQ(anImage.mHasTranslucentPixels, c.mTranslucent) << std::hex << c.mOdd;
        EXPECT_EQ(anImage.mBits[4], kMemoryImageGuard);
    }
}

TEST(MemoryImage, ForcedFlagsStayAndKeepDirty)
{
    MemoryImage anImage(nullptr);
    const uint32_t aPixels[1] = {0x80FFFFFF};
    anImage.SetBits(aPixels, 1, 1);
    anImage.ForceTransparencyFlags(false, false);
    // Without the forcing, this notice and the update after it would find alpha 0x80 and turn the
    // translucent flag on. A forced image skips that and leaves its dirty mark set.
    anImage.NotifyBitsChanged();
    anImage.UpdateTransparencyFlags();
    EXPECT_FALSE(anImage.mHasTranslucentPixels);
    EXPECT_TRUE(anImage.mFlagsDirty);
}

TEST(MemoryImage, AlphaRunLengths)
{
    MemoryImage anImage(nullptr);
    // Each table entry tells how many pixels of the same alpha class follow from there, itself
    // included. Only alpha matters: the three opaque pixels differ in colour yet count 3, 2, 1,
    // and the 0x80 pixel starts a run of its own.
    const uint32_t aRow[6] = {0, 0, 0xFF000000, 0xFF111111, 0xFFFFFFFF, 0x80000000};
    anImage.SetBits(aRow, 6, 1);
    EXPECT_EQ(Bytes(anImage.GetAlphaRunLengths(), 6), (std::vector<int>{2, 1, 3, 2, 1, 1}));

    // 300 opaque pixels: 46 bytes of 255, then 254 down to 1. Runs never cross rows.
    std::vector<uint32_t> aLong(600, 0xFF000000);
    // An entry is one byte, so longer runs are capped at 255: pixel 45 has exactly 255 left and
    // pixel 46 has 254. Pixel 299 must give 1 although pixel 300, the start of the next row, is
    // opaque too. The table of the earlier 6 by 1 image must not survive this call.
    anImage.SetBits(aLong.data(), 300, 2);
    const uint8_t* aRuns = anImage.GetAlphaRunLengths();
    for (int aRowStart : {0, 300}) {
        for (int i = 0; i < 46; ++i)
            ASSERT_EQ(aRuns[aRowStart + i], 255) << i;
        for (int i = 46; i < 300; ++i)
            ASSERT_EQ(aRuns[aRowStart + i], 300 - i) << i;
    }
}

TEST(MemoryImage, OnePixelWideImageRunsAreAllOnes)
{
    MemoryImage anImage(nullptr);
    // The first two pixels share a class but lie in different rows, so even they must not join
    // into a run of 2.
    const uint32_t aColumn[4] = {0xFF000000, 0xFF000000, 0, 0x12345678};
    anImage.SetBits(aColumn, 1, 4);
    EXPECT_EQ(Bytes(anImage.GetAlphaRunLengths(), 4), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Bytes(anImage.GetAdditiveRunLengths(nullptr), 4), (std::vector<int>{1, 1, 1, 1}));
}

TEST(MemoryImage, NativeCacheIsPremultipliedInTheDisplayFormat)
{
    MemoryImage anImage(nullptr);
    const uint32_t aPixels[3] = {0xFFFFFFFF, 0x00FFFFFF, 0x80FF8040};
    anImage.SetBits(aPixels, 3, 1);
    const NativeDisplay a565 = Display565();
    const uint32_t* aNative = anImage.GetPremultipliedNativeBits(&a565);
    // Alpha stays in the top byte and the 565 colour fills the low 16 bits. Channels are scaled by
    // alpha + 1, so at alpha 255 the factor is 256 and 255 stays 255; at alpha 0 it is 1 and (255
    // * 1) >> 8 gives 0.
    EXPECT_EQ(aNative[0], 0xFF00FFFFu);
    EXPECT_EQ(aNative[1], 0x00000000u);
    // red (255*129)>>8 = 128 -> top 5 bits 16; green (128*129)>>8 = 64 -> 16; blue (64*129)>>8 = 32 -> 4
    EXPECT_EQ(aNative[2], 0x80000000u | (16u << 11) | (16u << 5) | 4u);

    // The cached words are in the format of the display they were built for, so they are dropped
    // before another display is used. aNative pointed into them and has to be fetched again.
    anImage.FreeNativeCaches();
    const NativeDisplay a32;
    aNative = anImage.GetPremultipliedNativeBits(&a32);
    EXPECT_EQ(aNative[0], 0xFFFFFFFFu);
    EXPECT_EQ(aNative[2], 0x80804020u);
    // Transparent pixel adds nothing: additive class 0.
    EXPECT_EQ(Bytes(anImage.GetAdditiveRunLengths(&a32), 3), (std::vector<int>{1, 1, 1}));
}

TEST(MemoryImage, CacheLifetimes)
{
    MemoryImage anImage(nullptr);
    const uint32_t aPixels[2] = {0xFF000000, 0};
    anImage.SetBits(aPixels, 2, 1);
    anImage.GetAlphaRunLengths();
    anImage.GetAdditiveRunLengths(nullptr);
    // Alpha runs depend on the pixels alone and outlive a change of display format; native words
    // and additive runs do not.
    anImage.FreeNativeCaches();
    EXPECT_NE(anImage.mAlphaRunLengths, nullptr);
    EXPECT_EQ(anImage.mNativeBits, nullptr);
    EXPECT_EQ(anImage.mAdditiveRunLengths, nullptr);
    // Builds the additive table again so that FreeSoftwareCaches has something to drop besides the
    // alpha runs, which are still there.
    anImage.GetAdditiveRunLengths(nullptr);
    anImage.FreeSoftwareCaches();
    EXPECT_EQ(anImage.mAlphaRunLengths, nullptr);
    EXPECT_EQ(anImage.mNativeBits, nullptr);
    EXPECT_EQ(anImage.mAdditiveRunLengths, nullptr);
    // Only the difference counts, since SetBits may already have moved the counter.
    const int32_t aCount = anImage.mBitsChangedCount;
    anImage.Clear();
    EXPECT_EQ(anImage.mBitsChangedCount, aCount + 1);
    EXPECT_EQ(anImage.mBits[0], 0u);
}

TEST(MemoryImage, PaletteOf256ConvertsAnd257DoesNot)
{
    std::vector<uint32_t> aPixels(257);
    // 256 * 7919 = 2027264 still fits in 24 bits, so the alpha byte stays 0xFF and all 257 values
    // differ.
    for (uint32_t i = 0; i < 257; ++i)
        aPixels[i] = 0xFF000000u | (i * 7919u);
    MemoryImage aFits(nullptr);
    aFits.SetBits(aPixels.data(), 256, 1);
    ASSERT_TRUE(aFits.ConvertToPalette());
    // A converted image keeps only table and indices, so code that reads mBits directly must go
    // through GetBits first.
    EXPECT_EQ(aFits.mBits, nullptr);
    EXPECT_EQ(aFits.mColorTable[0], aPixels[0]); // indices by first appearance
    EXPECT_EQ(aFits.mColorIndices[255], 255);

    MemoryImage aTooMany(nullptr);
    aTooMany.SetBits(aPixels.data(), 257, 1);
    // Indices are single bytes, so colour 257 has no number left. A failed conversion must leave
    // the pixels whole and no half-built table behind.
    EXPECT_FALSE(aTooMany.ConvertToPalette());
    ASSERT_NE(aTooMany.mBits, nullptr);
    EXPECT_EQ(aTooMany.mColorTable, nullptr);
    EXPECT_EQ(aTooMany.mBits[256], aPixels[256]);
}

TEST(MemoryImage, PaletteRoundTripAndRepeatedValues)
{
    const uint32_t aPixels[6] = {0xFF0000FF, 0x80FF0000, 0xFF0000FF, 0, 0x80FF0000, 0xFF0000FF};
    MemoryImage anImage(nullptr);
    anImage.SetBits(aPixels, 3, 2);
    ASSERT_TRUE(anImage.ConvertToPalette());
    // A new colour takes the next free index and a repeated one reuses its own: blue 0, red 1,
    // blue 0, zero 2, red 1, blue 0. Three table entries are therefore in use.
    EXPECT_EQ(Bytes(anImage.mColorIndices, 6), (std::vector<int>{0, 1, 0, 2, 1, 0}));
    EXPECT_EQ(anImage.mColorTableUsed, 3);
    // Runs of a palette image come from its table.
    EXPECT_EQ(Bytes(anImage.GetAlphaRunLengths(), 6), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    // GetBits turns the image back into plain pixels, guard included, and drops table and indices;
    // pointers to those are invalid afterwards.
    const uint32_t* aBits = anImage.GetBits();
    EXPECT_EQ(std::vector<uint32_t>(aBits, aBits + 6), std::vector<uint32_t>(aPixels, aPixels + 6));
    EXPECT_EQ(aBits[6], kMemoryImageGuard);
    EXPECT_EQ(anImage.mColorTable, nullptr);
    EXPECT_EQ(anImage.mColorIndices, nullptr);
}

TEST(MemoryImage, PaletteFlagsAreJudgedByTheUsedEntries)
{
    // Only opaque colours in use: the unused table entries must not make the image transparent.
    const uint32_t aPixels[2] = {0xFF102030, 0xFF405060};
    MemoryImage anImage(nullptr);
    anImage.SetBits(aPixels, 2, 1);
    ASSERT_TRUE(anImage.ConvertToPalette());
    // Marks the flags as stale so that the update judges the palette itself. Otherwise the answer
    // could simply be the one SetBits worked out from the full pixels.
    anImage.NotifyBitsChanged();
    anImage.UpdateTransparencyFlags();
    EXPECT_FALSE(anImage.mHasTransparentPixels);
    EXPECT_FALSE(anImage.mHasTranslucentPixels);
}

TEST(MemoryImage, NewSizeDropsAnOldPalette)
{
    // A palette of the old (small) size must not shadow the new pixels nor be expanded past its end.
    const uint32_t aSmall[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    MemoryImage anImage(nullptr);
    anImage.SetBits(aSmall, 2, 2);
    ASSERT_TRUE(anImage.ConvertToPalette());
    std::vector<uint32_t> aLarge(64 * 64, 0xFFABCDEF);
    anImage.SetBits(aLarge.data(), 64, 64);
    EXPECT_EQ(anImage.mColorTable, nullptr);
    EXPECT_EQ(anImage.GetBits()[64 * 64 - 1], 0xFFABCDEFu);

    // All 4096 pixels share one colour, so this conversion fits easily. It sets up the second way
    // to change size: Create, which brings no pixels of its own.
    ASSERT_TRUE(anImage.ConvertToPalette());
    anImage.Create(100, 100);
    EXPECT_EQ(anImage.mColorIndices, nullptr);
    // Must give 10000 fresh zero pixels, not an expansion of the 4096 old indices.
    const uint32_t* aBits = anImage.GetBits();
    EXPECT_EQ(aBits[100 * 100 - 1], 0u);
    EXPECT_EQ(aBits[100 * 100], kMemoryImageGuard);
}

TEST(MemoryImage, CopyKeepsPixelsPaletteAndCaches)
{
    QuibApp anApp;
    const uint32_t aPixels[3] = {0xFF0000FF, 0x80FF0000, 0};
    MemoryImage anImage(&anApp);
    anImage.SetBits(aPixels, 3, 1);
    anImage.mNumCols = 3;
    // Built before the copy is made, so that there is a table to duplicate.
    anImage.GetAlphaRunLengths();
    {
        MemoryImage aCopy(anImage);
        EXPECT_EQ(anApp.mMemoryImageSet.count(&aCopy), 1u);
        EXPECT_EQ(aCopy.mNumCols, 3);
        EXPECT_EQ(aCopy.mBits[3], kMemoryImageGuard);
        EXPECT_EQ(std::memcmp(aCopy.mBits, aPixels, sizeof(aPixels)), 0);
        // The copy needs its own table: if both shared one, freeing the caches of one image would
        // leave the other with a dangling pointer.
        EXPECT_NE(aCopy.mAlphaRunLengths, anImage.mAlphaRunLengths);
        EXPECT_EQ(Bytes(aCopy.mAlphaRunLengths, 3), Bytes(anImage.mAlphaRunLengths, 3));
        EXPECT_TRUE(aCopy.mHasTranslucentPixels);
    }
    // The destroyed copy has left the set; a stale entry would make FreeAllImageCaches touch a
    // dead object.
    EXPECT_EQ(anApp.mMemoryImageSet.size(), 1u);

    ASSERT_TRUE(anImage.ConvertToPalette());
    MemoryImage aPaletteCopy(anImage);
    // Copying a palette image does not expand it; the copy does that by itself at its first
    // GetBits.
    EXPECT_EQ(aPaletteCopy.mBits, nullptr);
    EXPECT_EQ(aPaletteCopy.GetBits()[1], 0x80FF0000u);
}

TEST(MemoryImage, RegistersWithTheApplication)
{
    QuibApp anApp;
    EXPECT_EQ(gQuibApp, &anApp);
    EXPECT_EQ(anApp.mAdditiveClampTable[0], 0);
    EXPECT_EQ(anApp.mAdditiveClampTable[254], 254);
    EXPECT_EQ(anApp.mAdditiveClampTable[255], 255);
    // The entries follow min(index, 255). Two byte channels add up to at most 510, so an index up
    // to 511 covers any such sum.
    EXPECT_EQ(anApp.mAdditiveClampTable[511], 255);
    {
        MemoryImage anImage(&anApp);
        EXPECT_EQ(anApp.mMemoryImageSet.count(&anImage), 1u);
        anImage.GetAlphaRunLengths();
        // Reaches the image only through the set it joined on construction.
        anApp.FreeAllImageCaches();
        EXPECT_EQ(anImage.mAlphaRunLengths, nullptr);
    }
    EXPECT_TRUE(anApp.mMemoryImageSet.empty());
}
