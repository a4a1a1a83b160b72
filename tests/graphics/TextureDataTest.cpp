// Images as textures: piece sizes, the split into pieces, the format choice, the conversions and
// uploads, the texture coordinates of a piece, and the life of a texture record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TextureData.h"
#include "tests/graphics/FakeDevice3D.h"
#include "tests/support/TestImages.h"

using namespace Quib;
using DisplayTest::FakeDevice3D;

namespace {

// Sets the device limits for one test and puts the defaults back afterwards.
class TextureLimits : public ::testing::Test {
protected:
    // The limits are globals read by the texture code, and each maximum and minimum applies to
    // both width and height. Constructing a D3DInterface resets them, so call this after creating
    // one.
    void SetLimits(int32_t theMax, int32_t theMin, int32_t theAspect, uint32_t theFormats = TEXFMT_8888)
    {
        gTexMaxWidth = gTexMaxHeight = theMax;
        gTexMinWidth = gTexMinHeight = theMin;
        gTexMaxAspect = theAspect;
        gTexFormats = theFormats;
    }
    // Runs even when an ASSERT ends the test early, so changed globals do not reach the next test.
    // The formats and the error text are cleared separately from the size limits.
    void TearDown() override
    {
        ResetTextureLimits();
        gTexFormats = 0;
        gD3DErrorText.clear();
    }
};

// Rows are stepped by mPitch, which may exceed the width in bytes, and memcpy avoids any alignment
// demand on the byte buffer.
uint32_t Texel32(const FakeDevice3D::Texture& theTexture, int32_t x, int32_t y)
{
    uint32_t v;
    std::memcpy(&v, theTexture.mBytes.data() + size_t(y) * theTexture.mPitch + size_t(x) * 4, 4);
    return v;
}

uint16_t Texel16(const FakeDevice3D::Texture& theTexture, int32_t x, int32_t y)
{
    uint16_t v;
    std::memcpy(&v, theTexture.mBytes.data() + size_t(y) * theTexture.mPitch + size_t(x) * 2, 2);
    return v;
}

} // namespace

TEST(TexturePieces, GoodLengthsWasteLittle)
{
    struct Case {
        int32_t mLength, mPiece;
    };
    // The piece length does not grow steadily with the length. 480 takes 512 and wastes 32; 640
    // takes 512 and leaves 128; 700 takes 128, since five pieces cover 640 and leave 60.
    const Case kCases[] = {{0, 1},     {1, 1},     {64, 64},   {65, 128},  {100, 128},   {150, 128},  {200, 256},
                           {300, 256}, {480, 512}, {640, 512}, {700, 128}, {1000, 1024}, {1023, 1024}};
    for (const Case& c : kCases)
        EXPECT_EQ(GoodPieceLength(c.mLength), c.mPiece) << "length " << c.mLength;
    // Every entry either wastes at most 64 or splits into pieces that leave a small or
    // power-of-two remainder.
    for (int32_t aLength = 1; aLength < 1024; ++aLength) {
        const int32_t p = GoodPieceLength(aLength);
        // The remainder is what the last piece has to cover. The test r & (r - 1) is 0 for a power
        // of two: 640 % 512 = 128, and 128 & 127 = 0.
        const int32_t r = aLength % p;
        EXPECT_TRUE((p >= aLength && p - aLength <= 64) || (p < aLength && (r < 64 || (r & (r - 1)) == 0)))
            << "length " << aLength << " piece " << p;
    }
}

TEST_F(TextureLimits, ChooseTextureSizeTable)
{
    struct Case {
        int32_t mMax, mMin, mAspect;
        int32_t mWidth, mHeight;
        bool mEdge;
        uint32_t mFlags;
        int32_t mOutWidth, mOutHeight;
    };
    // Without flags each side is chosen on its own: 300 gives 256 and 50 gives 64. The
    // fewest-pieces flag rounds up instead, so 640 by 480 becomes 1024 by 512. The maximum then
    // caps 2000 at 1024, and an aspect limit of 2 lifts 16 beside 256 to 256 / 2 = 128.
    const Case kCases[] = {
        {1024, 1, 1024, 640, 480, false, 0, 512, 512},
        {1024, 1, 1024, 100, 100, false, 0, 128, 128},
        {1024, 1, 1024, 300, 50, false, 0, 256, 64},
        {1024, 1, 1024, 44, 256, true, 0, 64, 256}, // an edge piece: next power of two
        {1024, 1, 1024, 700, 150, false, 0, 128, 128},
        {1024, 1, 1024, 640, 480, false, TEXFLAG_FEWEST_PIECES, 1024, 512},
        {1024, 1, 1024, 1000, 3, false, TEXFLAG_64_PIECES, 64, 64},
        {1024, 1, 1024, 2000, 10, false, 0, 1024, 16}, // at the maximum
        {1024, 1, 2, 256, 16, true, 0, 256, 128},      // aspect 2 raises the short side
        {1024, 1, 2, 8, 64, true, 0, 32, 64},
        {1024, 64, 1024, 10, 10, false, 0, 64, 64}, // the minimum
        {1024, 1, 1024, 0, 1, true, 0, 1, 1},
        {64, 64, 1, 200, 100, false, 0, 64, 64}, // a device that reports no limits
        {1024, 1, 65536, 1024, 1, false, 0, 1024, 1},
    };
    for (const Case& c : kCases) {
        SetLimits(c.mMax, c.mMin, c.mAspect);
        // ChooseTextureSize replaces its arguments with the result, so it works on copies and the
        // messages can still show the input.
        int32_t w = c.mWidth, h = c.mHeight;
        ChooseTextureSize(w, h, c.mEdge, c.mFlags);
        EXPECT_EQ(w, c.mOutWidth) << c.mWidth << "x" << c.mHeight << (c.mEdge ? " edge" : "");
        EXPECT_EQ(h, c.mOutHeight) << c.mWidth << "x" << c.mHeight << (c.mEdge ? " edge" : "");
    }
}

TEST_F(TextureLimits, SplitIntoPiecesTable)
{
    struct Case {
        int32_t mMax, mMin, mAspect;
        int32_t mWidth, mHeight;
        uint32_t mFlags;
        int32_t mPieceWidth, mPieceHeight, mColumns, mRows;
        std::vector<std::pair<int32_t, int32_t>> mSizes; // row by row
    };
    // The first piece sets the grid, and the last column and row are sized again as edges. 300 is
    // 256 plus 44, and 44 rounds up to 64; 130 is 128 plus 2, which gives the small 2-wide and
    // 2-high pieces. With 64-pixel pieces, 200 needs four columns, and the last stays 64 wide
    // though only 8 pixels are left.
    const Case kCases[] = {
        {1024, 1, 1024, 640, 480, 0, 512, 512, 2, 1, {{512, 512}, {128, 512}}},
        {1024, 1, 1024, 100, 100, 0, 128, 128, 1, 1, {{128, 128}}},
        {1024, 1, 1024, 300, 50, 0, 256, 64, 2, 1, {{256, 64}, {64, 64}}},
        {1024, 1, 1024, 130, 130, 0, 128, 128, 2, 2, {{128, 128}, {2, 128}, {128, 2}, {2, 2}}},
        {1024,
         1,
         1024,
         200,
         100,
         TEXFLAG_64_PIECES,
         64,
         64,
         4,
         2,
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}}},
        // No limits reported: 64-pixel pieces whatever the image.
        {64, 64, 1, 150, 70, 0, 64, 64, 3, 2, {{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}}},
    };
    for (const Case& c : kCases) {
        SetLimits(c.mMax, c.mMin, c.mAspect);
        auto anImage = TestImages::Solid(c.mWidth, c.mHeight, 0xFF000000);
        anImage->mD3DFlags = c.mFlags;
        TextureData aData;
        // Only the grid is computed here, so no device is needed and the pieces have no textures
        // yet.
        aData.SplitIntoPieces(anImage.get());
        EXPECT_EQ(aData.mPieceWidth, c.mPieceWidth) << c.mWidth << "x" << c.mHeight;
        EXPECT_EQ(aData.mPieceHeight, c.mPieceHeight) << c.mWidth << "x" << c.mHeight;
        EXPECT_EQ(aData.mColumns, c.mColumns) << c.mWidth << "x" << c.mHeight;
        EXPECT_EQ(aData.mRows, c.mRows) << c.mWidth << "x" << c.mHeight;
        std::vector<std::pair<int32_t, int32_t>> aSizes;
        for (const TexturePiece& aPiece : aData.mPieces)
            aSizes.emplace_back(aPiece.mWidth, aPiece.mHeight);
        EXPECT_EQ(aSizes, c.mSizes) << c.mWidth << "x" << c.mHeight;
    }
}

TEST_F(TextureLimits, FormatChoiceTable)
{
    enum Kind { Opaque, Transparent, Translucent, Palette };
    struct Case {
        const char* mName;
        uint32_t mFormats;
        Kind mKind;
        uint32_t mFlags;
        bool mPaletteFails;
        int32_t mExpected;
    };
    // Only a fully opaque image may drop to 5-6-5, and the keep flag forbids even that. When the
    // device lists neither 8888 nor 4444, the choice still ends at 4444. A palette image whose
    // palette cannot be created falls back to true colour.
    const Case kCases[] = {
        {"opaque takes 5-6-5", TEXFMT_8888 | TEXFMT_565, Opaque, 0, false, TEXFMT_565},
        {"opaque kept at 8888", TEXFMT_8888 | TEXFMT_565, Opaque, TEXFLAG_KEEP_8888, false, TEXFMT_8888},
        {"transparent", TEXFMT_8888 | TEXFMT_565, Transparent, 0, false, TEXFMT_8888},
        {"4444 preferred", TEXFMT_8888 | TEXFMT_4444, Translucent, TEXFLAG_PREFER_4444, false, TEXFMT_4444},
        {"4444 preferred, absent", TEXFMT_8888, Translucent, TEXFLAG_PREFER_4444, false, TEXFMT_8888},
        {"no 8888 nor 4444", TEXFMT_565, Translucent, 0, false, TEXFMT_4444},
        {"no 8888 nor 4444, kept", TEXFMT_565, Opaque, TEXFLAG_KEEP_8888, false, TEXFMT_4444},
        {"palette", TEXFMT_8888 | TEXFMT_PAL8, Palette, 0, false, TEXFMT_PAL8},
        {"palette refused", TEXFMT_8888 | TEXFMT_PAL8, Palette, 0, true, TEXFMT_8888},
    };
    for (const Case& c : kCases) {
        // Set again for each row because a refused palette clears its bit in the global
        // gTexFormats, which would otherwise carry over into later rows.
        SetLimits(1024, 1, 1024, c.mFormats);
        FakeDevice3D aDevice;
        if (c.mPaletteFails)
            aDevice.mFailures["CreatePalette"] = Platform::SurfaceResult::Unsupported;
        const uint32_t aPixel = c.mKind == Translucent ? 0x80FF0000 : 0xFF00FF00;
        auto anImage = TestImages::Solid(8, 8, aPixel);
        // One pixel with alpha 0 is enough to make the image count as transparent.
        if (c.mKind == Transparent)
            anImage->GetBits()[3] = 0;
        if (c.mKind == Palette) {
            ASSERT_TRUE(anImage->ConvertToPalette());
        }
        // Pixels were written directly through GetBits, so the image has to be told before Refresh
        // judges its alpha.
        anImage->NotifyBitsChanged();
        anImage->mD3DFlags = c.mFlags;
        TextureData aData;
        aData.Refresh(anImage.get(), &aDevice);
        EXPECT_EQ(aData.mFormat, c.mExpected) << c.mName;
        // An 8 by 8 image is a single piece. This must hold before begin() is dereferenced below.
        ASSERT_EQ(aDevice.mTextures.size(), 1u) << c.mName;
        Platform::TextureLayout aLayout;
        TexturePixelFormat(c.mExpected, &aLayout);
        EXPECT_EQ(aDevice.mTextures.begin()->second.mLayout, aLayout) << c.mName;
        if (c.mPaletteFails) {
            EXPECT_EQ(gTexFormats & TEXFMT_PAL8, 0u) << "a refused palette ends palette textures";
        }
    }
}

TEST(TextureFormats, LayoutsAndCodesAreInverse)
{
    for (int32_t aCode : {TEXFMT_8888, TEXFMT_4444, TEXFMT_565, TEXFMT_PAL8}) {
        Platform::TextureLayout aLayout;
        TexturePixelFormat(aCode, &aLayout);
        EXPECT_EQ(TextureFormatOf(aLayout), aCode);
    }
    // What a renderer lists beside them is no format of ours.
    EXPECT_EQ(TextureFormatOf(Platform::TextureLayout{32, 0xFF000000, 0xFF, 0xFF00, 0xFF0000, false}), 0);
    // Matching the depth is not enough: the layout above has red and blue exchanged, and this one
    // has no alpha mask. Both give 0, the code for no format.
    EXPECT_EQ(TextureFormatOf(Platform::TextureLayout{32, 0, 0xFF0000, 0xFF00, 0xFF, false}), 0);
    Platform::TextureLayout anUnknown;
    // A code that matches no format yields a layout of 0 bits per pixel, which is how a caller can
    // tell.
    TexturePixelFormat(16, &anUnknown);
    EXPECT_EQ(anUnknown.mBitsPerPixel, 0);
}

TEST(TextureFormats, ConversionsOfBoundaryColours)
{
    struct Case {
        uint32_t mArgb;
        uint16_t m4444, m565;
    };
    // Channels are cut, not rounded. 0x80FF8040 keeps the high nibbles 8, F, 8, 4 for 4444. For
    // 5-6-5 alpha is dropped, and 31, 32 and 8 combine to 0xF800 + 0x0400 + 0x08 = 0xFC08. In the
    // last row, 7 and 3 are the largest values that still vanish in 5 and 6 bits.
    const Case kCases[] = {
        {0xFFFFFFFF, 0xFFFF, 0xFFFF}, {0x00000000, 0x0000, 0x0000}, {0x80FF8040, 0x8F84, 0xFC08},
        {0x0F0F0F0F, 0x0000, 0x0861}, {0xF0102030, 0xF123, 0x1106}, {0xFF070307, 0xF000, 0x0000},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ArgbTo4444(c.mArgb), c.m4444) << std::hex << c.mArgb;
        EXPECT_EQ(ArgbTo565(c.mArgb), c.m565) << std::hex << c.mArgb;
    }
}

TEST_F(TextureLimits, UploadConvertsAndZeroesTexelsOutsideTheImage)
{
    SetLimits(1024, 1, 1024, TEXFMT_8888 | TEXFMT_4444 | TEXFMT_565);
    for (int32_t aFormat : {TEXFMT_8888, TEXFMT_4444, TEXFMT_565}) {
        FakeDevice3D aDevice;
        auto anImage = TestImages::Solid(100, 100, 0x80FF8040);
        // The bottom right pixel gets its own colour, so reading it back at (99, 99) shows that
        // the copy reaches the image's last row and column, right beside the texels that must be
        // zero.
        anImage->GetBits()[99 * 100 + 99] = 0xFFFFFFFF;
        const Platform::TextureHandle aTexture = CreateTextureSurface(&aDevice, 128, 128, aFormat);
        ASSERT_NE(aTexture, 0u);
        FillTexturePiece(&aDevice, aTexture, anImage.get(), 0, 0, 128, 128, aFormat);
        const FakeDevice3D::Texture& t = aDevice.mTextures[aTexture];
        EXPECT_EQ(t.mUploads, 1);
        if (aFormat == TEXFMT_8888) {
            EXPECT_EQ(Texel32(t, 0, 0), 0x80FF8040u);
            EXPECT_EQ(Texel32(t, 99, 99), 0xFFFFFFFFu);
            EXPECT_EQ(Texel32(t, 100, 5), 0u) << "outside the image: transparent black";
            EXPECT_EQ(Texel32(t, 5, 127), 0u);
        } else {
            const uint16_t anExpected = aFormat == TEXFMT_4444 ? 0x8F84 : 0xFC08;
            EXPECT_EQ(Texel16(t, 0, 0), anExpected);
            EXPECT_EQ(Texel16(t, 99, 99), 0xFFFF);
            EXPECT_EQ(Texel16(t, 127, 0), 0);
            EXPECT_EQ(Texel16(t, 0, 100), 0);
        }
        // The padding of a row is never written past: the texture's own width bounds the copy.
        EXPECT_EQ(t.mBytes[size_t(t.mPitch) - 1], 0) << "zeroed whole, padding included";
    }
}

TEST_F(TextureLimits, UploadOfAPaletteImageWritesIndicesOrColours)
{
    SetLimits(1024, 1, 1024, TEXFMT_8888 | TEXFMT_PAL8);
    FakeDevice3D aDevice;
    auto anImage = TestImages::Solid(4, 2, 0xFF102030);
    // A second, translucent colour gives the palette two entries, so the two indices can differ.
    // It has to be written before ConvertToPalette derives the indices from the pixels.
    anImage->GetBits()[1] = 0x80A0B0C0;
    ASSERT_TRUE(anImage->ConvertToPalette());
    const Platform::TextureHandle aPal = CreateTextureSurface(&aDevice, 4, 2, TEXFMT_PAL8);
    FillTexturePiece(&aDevice, aPal, anImage.get(), 0, 0, 4, 2, TEXFMT_PAL8);
    const FakeDevice3D::Texture& p = aDevice.mTextures[aPal];
    EXPECT_EQ(p.mBytes[0], anImage->mColorIndices[0]);
    EXPECT_EQ(p.mBytes[1], anImage->mColorIndices[1]);
    EXPECT_NE(p.mBytes[0], p.mBytes[1]);
    const Platform::TextureHandle aTrue = CreateTextureSurface(&aDevice, 4, 2, TEXFMT_8888);
    FillTexturePiece(&aDevice, aTrue, anImage.get(), 0, 0, 4, 2, TEXFMT_8888);
    // The same image in a true colour texture is looked up through its colour table, with alpha
    // kept.
    EXPECT_EQ(Texel32(aDevice.mTextures[aTrue], 0, 0), 0xFF102030u);
    EXPECT_EQ(Texel32(aDevice.mTextures[aTrue], 1, 0), 0x80A0B0C0u);
}

TEST_F(TextureLimits, PieceAtGivesThePartAndItsCoordinates)
{
    SetLimits(1024, 1, 1024);
    auto anImage = TestImages::Solid(640, 480, 0xFF000000);
    TextureData aData;
    aData.SplitIntoPieces(anImage.get());
    struct Case {
        int32_t x, y, w, h;
        int32_t mWidth, mHeight;
        float u1, v1, u2, v2;
    };
    // The width and height go in as the wanted part and come back cut to one piece and to the
    // image. From x = 500 only 512 - 500 = 12 columns remain. Coordinates are relative to the
    // piece and divided by its own size: x = 600 is 88 into the second column, which is 128 wide,
    // so u1 = 88 / 128.
    const Case kCases[] = {
        {0, 0, 640, 480, 512, 480, 0.0f, 0.0f, 1.0f, 480.0f / 512},
        {500, 10, 140, 5, 12, 5, 500.0f / 512, 10.0f / 512, 1.0f, 15.0f / 512},
        {512, 0, 128, 480, 128, 480, 0.0f, 0.0f, 1.0f, 480.0f / 512},
        {600, 100, 10, 10, 10, 10, 88.0f / 128, 100.0f / 512, 98.0f / 128, 110.0f / 512},
    };
    for (const Case& c : kCases) {
        int32_t w = c.w, h = c.h;
        float u1, v1, u2, v2;
        const Platform::TextureHandle aTexture = aData.PieceAt(c.x, c.y, w, h, u1, v1, u2, v2);
        EXPECT_EQ(aTexture, 0u) << "no textures made yet";
        EXPECT_EQ(w, c.mWidth) << c.x << "," << c.y;
        EXPECT_EQ(h, c.mHeight) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(u1, c.u1);
        EXPECT_FLOAT_EQ(v1, c.v1);
        EXPECT_FLOAT_EQ(u2, c.u2);
        EXPECT_FLOAT_EQ(v2, c.v2);
    }
    int32_t w = 10, h = 10;
    float u1, v1, u2, v2;
    // 640 is one past the last image column. A returned width of 0 tells the caller there is
    // nothing to draw; the height is not examined.
    aData.PieceAt(640, 0, w, h, u1, v1, u2, v2);
    EXPECT_EQ(w, 0) << "outside the grid: nothing";
}

TEST_F(TextureLimits, PiecesAreUploadedAgainOnlyWhenTheImageChanged)
{
    // The order of declaration matters: the renderer keeps a plain pointer to the device, and the
    // image's textures are released through the renderer. Destruction runs backwards, so the image
    // goes first and the device last.
    FakeDevice3D aDevice;
    D3DInterface aRenderer; // resets the limits: set them after
    aRenderer.mDevice = &aDevice;
    SetLimits(1024, 1, 1024, TEXFMT_8888);
    auto anImage = TestImages::Solid(640, 480, 0xFF336699);
    ASSERT_TRUE(aRenderer.PrepareTexture(anImage.get()));
    ASSERT_NE(anImage->mTextureData, nullptr);
    EXPECT_EQ(aDevice.mTexturesCreated, 2);
    // The padded texture sizes are counted, not the image's: 1048576 bytes for the 512 by 512
    // piece plus 262144 for the 128 by 512 one.
    EXPECT_EQ(anImage->mTextureData->mMemoryBytes, int64_t(512 * 512 * 4 + 128 * 512 * 4));
    // Sums over the textures that exist now, and released ones drop out. Two totals can therefore
    // be compared only while the same textures live.
    auto anUploads = [&] {
        int32_t n = 0;
        for (auto& anEntry : aDevice.mTextures)
            n += anEntry.second.mUploads;
        return n;
    };
    EXPECT_EQ(anUploads(), 2);
    ASSERT_TRUE(aRenderer.PrepareTexture(anImage.get()));
    EXPECT_EQ(anUploads(), 2) << "unchanged: nothing uploaded";

    // One changed pixel uploads both pieces again, since changes are tracked for the whole image
    // and not by piece. That takes the total from 2 to 4.
    anImage->GetBits()[0] = 0xFFFFFFFF;
    anImage->NotifyBitsChanged();
    ASSERT_TRUE(aRenderer.PrepareTexture(anImage.get()));
    EXPECT_EQ(anUploads(), 4) << "new pixels go into the same textures";
    EXPECT_EQ(aDevice.mTexturesCreated, 2);
    EXPECT_EQ(Texel32(aDevice.mTextures.begin()->second, 0, 0), 0xFFFFFFFFu);

    // No pixel change is announced here: a difference in the flags alone must rebuild the grid.
    // 640 / 64 is 10 columns, and 480 / 64 = 7.5 rounds up to 8 rows.
    anImage->mD3DFlags = TEXFLAG_64_PIECES;
    ASSERT_TRUE(aRenderer.PrepareTexture(anImage.get()));
    EXPECT_EQ(aDevice.mTextures.size(), size_t(10 * 8)) << "new flags: new pieces, the old ones released";

    aRenderer.RemoveTextureData(anImage.get());
    EXPECT_TRUE(aDevice.mTextures.empty());
    EXPECT_EQ(anImage->mTextureData, nullptr);
    EXPECT_TRUE(aRenderer.mImageSet.empty());
}

TEST_F(TextureLimits, ATextureThatCannotBeMadeLeavesTheImageUndrawnAndIsTriedAgain)
{
    FakeDevice3D aDevice;
    D3DInterface aRenderer; // resets the limits: set them after
    aRenderer.mDevice = &aDevice;
    SetLimits(1024, 1, 1024, TEXFMT_8888);
    auto anImage = TestImages::Solid(32, 32, 0xFF336699);
    aDevice.mFailures["CreateTexture"] = Platform::SurfaceResult::OutOfMemory;
    EXPECT_FALSE(aRenderer.PrepareTexture(anImage.get()));
    // The record stays attached to the image after the failure, and format 0 marks it as unusable.
    // That is why the next call tries again although the image reports no change.
    EXPECT_EQ(anImage->mTextureData->mFormat, 0);
    aDevice.mFailures.clear();
    EXPECT_TRUE(aRenderer.PrepareTexture(anImage.get()));
    EXPECT_EQ(aDevice.mTextures.size(), 1u);
}

// A palette image whose colours change keeps one palette, the new one, on every piece: no piece
// keeps stale colours and the old palette is not left behind.
TEST_F(TextureLimits, ANewPaletteReplacesTheOldOneEverywhere)
{
    FakeDevice3D aDevice;
    D3DInterface aRenderer;
    aRenderer.mDevice = &aDevice;
    // With 64-pixel pieces, 100 by 70 becomes two columns and two rows, so four textures share the
    // one palette.
    SetLimits(64, 64, 1, TEXFMT_8888 | TEXFMT_PAL8);
    auto anImage = TestImages::Solid(100, 70, 0xFF0000FF);
    ASSERT_TRUE(anImage->ConvertToPalette());
    ASSERT_TRUE(aRenderer.PrepareTexture(anImage.get()));
    ASSERT_EQ(anImage->mTextureData->mFormat, TEXFMT_PAL8);
    ASSERT_EQ(aDevice.mPalettes.size(), 1u);
    // Each texel is a one-byte index, so the four pieces take 16384 bytes. The palette adds 256
    // entries of 4 bytes, counted once and not for each piece.
    EXPECT_EQ(anImage->mTextureData->mMemoryBytes, int64_t(4 * 64 * 64 + 1024));

    // Only the colour behind the index changes; the indices themselves stay the same.
    // NotifyBitsChanged is what makes the next PrepareTexture notice.
    anImage->mColorTable[anImage->mColorIndices[0]] = 0xFFFF0000;
    anImage->NotifyBitsChanged();
    ASSERT_TRUE(aRenderer.PrepareTexture(anImage.get()));
    ASSERT_EQ(aDevice.mPalettes.size(), 1u) << "the old palette was released";
    const Platform::PaletteHandle aPalette = aDevice.mPalettes.begin()->first;
    EXPECT_EQ(aDevice.mPalettes[aPalette][anImage->mColorIndices[0]], 0xFFFF0000u);
    for (const auto& anEntry : aDevice.mTextures)
        EXPECT_EQ(anEntry.second.mPalette, aPalette) << "every piece shows the new colours";
    // The total must not grow by another 1024: the replaced palette's bytes are taken off again.
    EXPECT_EQ(anImage->mTextureData->mMemoryBytes, int64_t(4 * 64 * 64 + 1024));

    // Destroying the image must release its record through the renderer, so the renderer and the
    // device have to be alive at this point.
    anImage.reset();
    EXPECT_TRUE(aDevice.mPalettes.empty()) << "the image went, and its palette with it";
    EXPECT_TRUE(aDevice.mTextures.empty());
    EXPECT_TRUE(aRenderer.mImageSet.empty());
}
