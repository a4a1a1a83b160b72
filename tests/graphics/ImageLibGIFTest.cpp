// The GIF reader: LZW decoding, interlacing, transparency, and damaged files.
#include "framework/graphics/ImageLib.h"
#include "tests/graphics/ImageLibFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace ImageLibFixtures;

namespace {

ImagePtr Decode(const Bytes& theBytes)
{
    // The reader hands back a raw pointer that the caller owns, so it goes straight into an
    // ImagePtr. A refused file comes back as null, which the tests check as false.
    return ImagePtr(ImageLib::DecodeGIFImage(theBytes.data(), theBytes.size()));
}

uint32_t Opaque(uint32_t theRGB)
{
    // Table entries are 0xRRGGBB with a zero top byte, so OR-ing in 0xFF gives the ARGB word the
    // reader stores: 0x102030 becomes 0xFF102030.
    return 0xFF000000 | theRGB;
}

// A GIF of one image with a global table of 16 test colours.
Bytes SimpleGIF(int theWidth, int theHeight, const Bytes& theIndices, bool theInterlaced = false,
                size_t theBlockSize = 255)
{
    // The empty local table makes the image fall back on the global one. Minimum code size 4
    // covers indices 0 to 15, so theIndices must stay below 16, and 0x3B is the trailer that ends
    // the file.
    return Join({GIFHeader(theWidth, theHeight, TestPalette(16)),
                 GIFImage(theWidth, theHeight, {}, theInterlaced, 4, theIndices, theBlockSize),
                 {0x3B}});
}

void ExpectPixels(const ImageLib::Image& theImage, const Bytes& theIndices, const std::vector<uint32_t>& thePalette)
{
    // The size check comes first because the loop reads mBits by theIndices' length. ASSERT needs
    // a void function and leaves only this helper, so the calling test carries on after a failure.
    // Each index must lie within thePalette, since the lookup is unchecked.
    ASSERT_EQ(size_t(theImage.mWidth) * size_t(theImage.mHeight), theIndices.size());
    for (size_t i = 0; i < theIndices.size(); ++i)
        ASSERT_EQ(theImage.mBits[i], Opaque(thePalette[theIndices[i]])) << "pixel " << i;
}

} // namespace

TEST(ImageLibGIF, DecodesAHandWrittenStreamWithARepeatedString)
{
    // Six pixels of index 1 with minimum code size 2: clear (4), 1, then 6 and 7 each name the
    // string being defined (the case where a code arrives before its entry), then end (5), which
    // is read with 4 bits because the table has reached 8 entries.
    Bytes aCodes = PackCodes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}});
    // Low bits first, 4, 1 and the low two bits of 6 fill the first byte: 4 + (1 << 3) + (2 << 6)
    // = 0x8C. The rest of 6, then 7 and the 4-bit 5, give 1 + (7 << 1) + (5 << 4) = 0x5F. Checking
    // this first keeps a packing mistake from looking like a reader mistake.
    ASSERT_EQ(aCodes, (Bytes{0x8C, 0x5F}));
    std::vector<uint32_t> aTable = {0x000000, 0x102030, 0x405060, 0x708090};
    // Code 1 gives one pixel, 6 gives two and 7 gives three, which together fill the 3x2 picture
    // exactly.
    Bytes aFile = Join({GIFHeader(3, 2, aTable), GIFImageRaw(3, 2, {}, false, 2, SubBlocks(aCodes)), {0x3B}});
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    EXPECT_EQ(anImage->mWidth, 3);
    EXPECT_EQ(anImage->mHeight, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(anImage->mBits[i], 0xFF102030u) << i;
}

TEST(ImageLibGIF, RoundTripsEncodedPictures)
{
    struct Case {
        const char* mName;
        int mWidth, mHeight;
        int mColors;
        bool mRandom;
        size_t mBlockSize;
    };
    // Noise makes few repeats, so the table grows by nearly one entry per pixel; stripes exercise
    // longer strings. One-byte blocks force codes of 5 bits and more to straddle block boundaries,
    // so the reader must carry leftover bits from one block to the next.
    const Case kCases[] = {
        {"stripes", 40, 30, 16, false, 255},
        {"noise", 37, 23, 16, true, 255},
        {"noise in one-byte blocks", 19, 7, 16, true, 1},
        {"full tables, cleared", 200, 150, 256, true, 255}, // many table resets at 12 bits
        {"one pixel", 1, 1, 16, false, 255},
    };
    // The standard fixes the sequence mt19937 gives for a seed, so the noise is the same on every
    // run and platform. Taking the remainder directly keeps it so, where a library distribution
    // could differ between implementations.
    std::mt19937 aRandom(1234);
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        Bytes anIndices(size_t(aCase.mWidth) * size_t(aCase.mHeight));
        // Without noise, each index lasts three pixels and the run wraps at mColors: pixels 0 to 2
        // get 0, pixels 45 to 47 get 15, and pixel 48 is back at 0.
        for (size_t i = 0; i < anIndices.size(); ++i)
            anIndices[i] =
                uint8_t(aCase.mRandom ? aRandom() % unsigned(aCase.mColors) : (i / 3) % unsigned(aCase.mColors));
        std::vector<uint32_t> aTable = TestPalette(aCase.mColors);
        // The code size must give as many literals as there are colours: 2^8 = 256 or 2^4 = 16. A
        // new case with another colour count needs this line changed too.
        int aCodeSize = aCase.mColors == 256 ? 8 : 4;
        Bytes aFile = Join({GIFHeader(aCase.mWidth, aCase.mHeight, aTable),
                            GIFImage(aCase.mWidth, aCase.mHeight, {}, false, aCodeSize, anIndices, aCase.mBlockSize),
                            {0x3B}});
        ImagePtr anImage = Decode(aFile);
        ASSERT_TRUE(anImage);
        ExpectPixels(*anImage, anIndices, aTable);
    }
}

TEST(ImageLibGIF, InterlacedRowsArriveInTheFourPasses)
{
    // The passes take rows 0, 8, ... then 4, 12, ... then 2, 6, ... then 1, 3, ... Height 10
    // therefore stores 0 8, 4, 2 6, 1 3 5 7 9. The short heights leave passes empty, which the
    // reader must step over: height 3 has no row 4, so row 2 follows row 0 at once.
    struct Case {
        int mHeight;
        std::vector<int> mRowOrder; // the picture row each stored row lands in
    };
    // clang-format off
    const Case kCases[] = {
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {3, {0, 2, 1}},
        {1, {0}},
        {2, {0, 1}},
        {5, {0, 4, 2, 1, 3}},
    };
    // clang-format on
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mHeight);
        const int aWidth = 2;
        // Stored row r is all index r, so each picture row tells which stored row it got.
        Bytes anIndices;
        for (int r = 0; r < aCase.mHeight; ++r)
            anIndices.insert(anIndices.end(), aWidth, uint8_t(r));
        ImagePtr anImage = Decode(SimpleGIF(aWidth, aCase.mHeight, anIndices, true));
        ASSERT_TRUE(anImage);
        std::vector<uint32_t> aTable = TestPalette(16);
        for (int r = 0; r < aCase.mHeight; ++r) {
            // At height 10, stored row 1 belongs in picture row 8, so pixels 16 and 17 must both
            // show table entry 1. Heights must stay at 16 or less, because the row number doubles
            // as a colour index.
            int aRow = aCase.mRowOrder[size_t(r)];
            EXPECT_EQ(anImage->mBits[aRow * aWidth], Opaque(aTable[size_t(r)])) << "stored row " << r;
            EXPECT_EQ(anImage->mBits[aRow * aWidth + 1], Opaque(aTable[size_t(r)])) << "stored row " << r;
        }
    }
}

TEST(ImageLibGIF, TransparentIndexGivesTransparentBlack)
{
    Bytes anIndices = {5, 1, 5, 2, 3, 5};
    std::vector<uint32_t> aTable = TestPalette(8);
    // The control block names index 5 in both runs and only its flag differs, so the flag alone
    // must decide whether 5 is see-through.
    for (bool aFlag : {true, false}) {
        SCOPED_TRACE(aFlag ? "flag set" : "flag clear");
        Bytes aFile = Join({GIFHeader(3, 2, aTable),
                            GIFComment("made by hand"),
                            GIFGraphicControl(5, aFlag),
                            GIFImage(3, 2, {}, false, 3, anIndices),
                            {0x3B}});
        ImagePtr anImage = Decode(aFile);
        ASSERT_TRUE(anImage);
        for (size_t i = 0; i < anIndices.size(); ++i) {
            // A transparent pixel is expected to be the whole word 0, not the table colour with
            // its alpha removed.
            uint32_t anExpected = (aFlag && anIndices[i] == 5) ? 0u : Opaque(aTable[anIndices[i]]);
            EXPECT_EQ(anImage->mBits[i], anExpected) << i;
        }
    }
}

TEST(ImageLibGIF, AnimationGivesItsFirstFrameOnly)
{
    std::vector<uint32_t> aTable = TestPalette(4);
    // The two frames differ in every pixel but the last, so drawing the second over the first
    // would show. The first also uses index 0, which the control block names with its flag clear,
    // so it must stay opaque.
    Bytes aFirst = {0, 1, 2, 3};
    Bytes aSecond = {3, 3, 3, 3};
    Bytes aFile = Join({GIFHeader(2, 2, aTable),
                        GIFNetscapeLoop(),
                        GIFGraphicControl(0, false),
                        GIFImage(2, 2, {}, false, 2, aFirst),
                        GIFGraphicControl(0, false),
                        GIFImage(2, 2, {}, false, 2, aSecond),
                        {0x3B}});
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    ExpectPixels(*anImage, aFirst, aTable);
}

TEST(ImageLibGIF, LocalTableReplacesTheGlobalOne)
{
    std::vector<uint32_t> aGlobal = TestPalette(4);
    // Four entries match minimum code size 2. The indices run backwards, so the first pixel must
    // be 0x123456 and the last 0xAA0000.
    std::vector<uint32_t> aLocal = {0xAA0000, 0x00BB00, 0x0000CC, 0x123456};
    Bytes anIndices = {3, 2, 1, 0};
    Bytes aFile = Join({GIFHeader(2, 2, aGlobal), GIFImage(2, 2, aLocal, false, 2, anIndices), {0x3B}});
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    ExpectPixels(*anImage, anIndices, aLocal);
}

TEST(ImageLibGIF, IndicesOutsideTheTableAreTransparentBlack)
{
    // A table of 2 entries read with 3-bit indices, and a file with no table at all.
    std::vector<uint32_t> aTable = {0x112233, 0x445566};
    // Indices 2 and 7 are valid 3-bit literals, 7 being the highest below the clear code 8, but
    // neither has an entry in a table of two. They decode normally and merely lack a colour, so
    // they do not stop the picture.
    Bytes anIndices = {0, 1, 2, 7};
    ImagePtr aSmall = Decode(Join({GIFHeader(2, 2, aTable), GIFImage(2, 2, {}, false, 3, anIndices), {0x3B}}));
    ASSERT_TRUE(aSmall);
    EXPECT_EQ(aSmall->mBits[0], 0xFF112233u);
    EXPECT_EQ(aSmall->mBits[1], 0xFF445566u);
    EXPECT_EQ(aSmall->mBits[2], 0u);
    EXPECT_EQ(aSmall->mBits[3], 0u);

    // With neither a global nor a local table, even index 0 has no colour, yet the reader still
    // returns a picture of the right size.
    ImagePtr aBare = Decode(Join({GIFHeader(2, 2, {}), GIFImage(2, 2, {}, false, 3, anIndices), {0x3B}}));
    ASSERT_TRUE(aBare);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(aBare->mBits[i], 0u);
}

TEST(ImageLibGIF, DecodingThatStopsEarlyLeavesTheRestTransparentBlack)
{
    std::vector<uint32_t> aTable = TestPalette(16);
    // After 3 and 4 the table holds entry 18, so the next free code is 19; that one could still be
    // legal as the string being defined, but 25 cannot. Just after a clear there is no previous
    // string, so 18 has no meaning. The cut-off bytes 0x70 0x10 unpack to 16, 3, 4, while their
    // block claims three bytes and has two.
    struct Case {
        const char* mName;
        Bytes mData;  // what follows the code size byte (4)
        int mDecoded; // pixels expected before the stop
    };
    // Clear is 16, end 17, first free 18, 5-bit codes.
    const Case kCases[] = {
        {"end code", SubBlocks(PackCodes({{16, 5}, {3, 5}, {4, 5}, {17, 5}, {5, 5}})), 2},
        {"code beyond the first free one", SubBlocks(PackCodes({{16, 5}, {3, 5}, {4, 5}, {25, 5}, {5, 5}})), 2},
        {"a table code first after a clear", SubBlocks(PackCodes({{16, 5}, {18, 5}, {4, 5}})), 0},
        {"the end code first after a clear", SubBlocks(PackCodes({{16, 5}, {17, 5}, {4, 5}})), 0},
        {"data cut off without a terminator", Bytes{3, 0x70, 0x10}, 2},
        {"no data at all", Bytes{}, 0},
        {"empty data", Bytes{0}, 0},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        // No trailer is added, so the file ends right after mData. The cut-off case depends on
        // this: a trailing 0x3B would be taken as its missing third byte.
        Bytes aFile = Join({GIFHeader(3, 2, aTable), GIFImageRaw(3, 2, {}, false, 4, aCase.mData)});
        ImagePtr anImage = Decode(aFile);
        ASSERT_TRUE(anImage);
        const uint32_t kExpected[] = {Opaque(aTable[3]), Opaque(aTable[4])};
        // The bound on mDecoded also guards kExpected, which has two entries; a case that decodes
        // more pixels needs more entries there.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(anImage->mBits[i], i < aCase.mDecoded ? kExpected[i] : 0u) << i;
    }
}

TEST(ImageLibGIF, AFullTableWithoutAClearEndsDecoding)
{
    // Noise fills the table quickly; an encoder that keeps going without a clear code produces
    // codes that the reader does not follow. What came before the stop is exact, the rest 0.
    std::mt19937 aRandom(99);
    const int aWidth = 128, aHeight = 128;
    Bytes anIndices(size_t(aWidth) * aHeight);
    for (uint8_t& anIndex : anIndices)
        anIndex = uint8_t(aRandom() & 0xFF);
    std::vector<uint32_t> aTable = TestPalette(256);
    Bytes aFile = Join({GIFHeader(aWidth, aHeight, aTable),
                        GIFImageRaw(aWidth, aHeight, {}, false, 8, SubBlocks(EncodeLZW(anIndices, 8, false))),
                        {0x3B}});
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    // The stop is measured as the first pixel that differs from the input. An undecoded pixel is 0
    // and an expected one has alpha 0xFF, so the two cannot be confused.
    size_t aStop = 0;
    while (aStop < anIndices.size() && anImage->mBits[aStop] == Opaque(aTable[anIndices[aStop]]))
        ++aStop;
    // With 8-bit indices the first free code is 258, leaving 4096 - 258 = 3838 entries before the
    // table is full. Each data code gives at least one pixel, so well over 3000 must be right.
    // Staying below the total of 16384 shows that decoding did stop.
    EXPECT_GT(aStop, 3000u);
    EXPECT_LT(aStop, anIndices.size());
    for (size_t i = aStop; i < anIndices.size(); ++i)
        ASSERT_EQ(anImage->mBits[i], 0u) << i;
}

TEST(ImageLibGIF, BytesPastTheLastPixelAreIgnored)
{
    // Ten indices are stored for four pixels. At height 2 the interlaced order is also 0, 1, so
    // both runs expect the same corners, and a surplus index that wrapped round would overwrite
    // them.
    Bytes anIndices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<uint32_t> aTable = TestPalette(16);
    for (bool anInterlaced : {false, true}) {
        ImagePtr anImage =
            Decode(Join({GIFHeader(2, 2, aTable), GIFImage(2, 2, {}, anInterlaced, 4, anIndices), {0x3B}}));
        ASSERT_TRUE(anImage);
        EXPECT_EQ(anImage->mBits[0], Opaque(aTable[1]));
        EXPECT_EQ(anImage->mBits[3], Opaque(aTable[4]));
    }
}

TEST(ImageLibGIF, MinimumCodeSizeOutsideTheTableYieldsABlankPicture)
{
    // GIF codes are at most 12 bits wide, so literals run up to 4095 at the most. A minimum size
    // of 12 would put the clear code at 4096, outside that range. The expected answer is a zeroed
    // picture, not null.
    Bytes aFile = Join(
        {GIFHeader(2, 1, TestPalette(4)), GIFImageRaw(2, 1, {}, false, 12, SubBlocks({0xFF, 0xFF, 0xFF})), {0x3B}});
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    EXPECT_EQ(anImage->mBits[0], 0u);
    EXPECT_EQ(anImage->mBits[1], 0u);
}

TEST(ImageLibGIF, RefusesFilesWithoutAUsableImage)
{
    Bytes aGood = SimpleGIF(2, 2, {1, 2, 3, 4});
    // The unchanged file must decode first; otherwise the refusals below could come from a faulty
    // fixture.
    ASSERT_TRUE(Decode(aGood));
    Bytes aGIF87 = aGood;
    aGIF87[4] = '7';
    EXPECT_TRUE(Decode(aGIF87)) << "GIF87a is read too";

    // The header stays 2x2 throughout, so the size in the image descriptor is what gets judged.
    // 65535 x 65535 is 4294836225, too much for a signed 32-bit product. 16384 x 1025 is one row
    // past 2^24 pixels with moderate sides, while 32768 x 1 has a small area and must fail on its
    // width alone.
    struct Case {
        const char* mName;
        Bytes mBytes;
    };
    Bytes aWrongSignature = aGood;
    aWrongSignature[4] = '8';
    const Case kCases[] = {
        {"wrong signature", aWrongSignature},
        {"empty file", {}},
        {"trailer before an image",
         Join({GIFHeader(2, 2, TestPalette(4)), {0x3B}, GIFImage(2, 2, {}, false, 2, {1, 2, 3, 0})})},
        {"no image at all", Join({GIFHeader(2, 2, TestPalette(4)), GIFComment("nothing here")})},
        {"zero width", Join({GIFHeader(2, 2, TestPalette(4)), GIFImage(0, 2, {}, false, 2, {1, 2}), {0x3B}})},
        {"zero height", Join({GIFHeader(2, 2, TestPalette(4)), GIFImage(2, 0, {}, false, 2, {1, 2}), {0x3B}})},
        {"huge size", Join({GIFHeader(2, 2, TestPalette(4)), GIFImage(65535, 65535, {}, false, 2, {1, 2}), {0x3B}})},
        {"over the pixel limit",
         Join({GIFHeader(2, 2, TestPalette(4)), GIFImage(16384, 1025, {}, false, 2, {1, 2}), {0x3B}})},
        {"over the side limit",
         Join({GIFHeader(2, 2, TestPalette(4)), GIFImage(32768, 1, {}, false, 2, {1, 2}), {0x3B}})},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        EXPECT_FALSE(Decode(aCase.mBytes));
    }
}

TEST(ImageLibGIF, EveryTruncationEndsCleanly)
{
    // Cut a small file at every length: either no picture or a picture of the stated size.
    Bytes aFile = Join({GIFHeader(5, 4, TestPalette(8)),
                        GIFComment("x"),
                        GIFGraphicControl(2),
                        GIFImage(5, 4, TestPalette(4), true, 3, Bytes(20, 1), 3),
                        {0x3B}});
    // The limit is inclusive, so the complete file is tried too. The file has comment, control
    // block, local table, interlacing and 3-byte blocks, so cuts fall inside each kind of
    // structure.
    for (size_t aLength = 0; aLength <= aFile.size(); ++aLength) {
        ImagePtr anImage(ImageLib::DecodeGIFImage(aFile.data(), aLength));
        if (anImage) {
            EXPECT_EQ(anImage->mWidth, 5);
            EXPECT_EQ(anImage->mHeight, 4);
        }
    }
}

TEST(ImageLibGIF, ReadsFromAFile)
{
    TestSupport::TempDir aDir;
    Bytes anIndices = {1, 2, 3, 4, 5, 6};
    WriteBytes(aDir.File("pic.gif"), SimpleGIF(3, 2, anIndices));
    ImagePtr anImage(ImageLib::GetGIFImage(aDir.File("pic.gif")));
    ASSERT_TRUE(anImage);
    ExpectPixels(*anImage, anIndices, TestPalette(16));
    // Wrapping the result in an ImagePtr frees the picture even if the reader unexpectedly returns
    // one.
    EXPECT_FALSE(ImagePtr(ImageLib::GetGIFImage(aDir.File("missing.gif"))));
}
