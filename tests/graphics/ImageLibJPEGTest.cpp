// The JPEG reader and writer: colour and grey files, refused CMYK, damage, and what the writer puts on disk.
#include "framework/graphics/ImageLib.h"
#include "tests/graphics/ImageLibFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include <jpeglib.h>

using namespace ImageLibFixtures;

namespace {

ImagePtr Decode(const Bytes& theBytes)
{
    // As with GIF, the returned raw pointer is owned from here on, and null stands for a file that
    // was refused.
    return ImagePtr(ImageLib::DecodeJPEGImage(theBytes.data(), theBytes.size()));
}

// Flat colour blocks survive lossy coding nearly unchanged away from their edges.
bool Near(uint32_t thePixel, uint32_t theExpected, int theTolerance = 6)
{
    // Alpha must match exactly, because JPEG stores none and the reader supplies it; only the
    // colour channels get a tolerance.
    if ((thePixel >> 24) != (theExpected >> 24))
        return false;
    for (int aShift = 0; aShift < 24; aShift += 8) {
        // Both channels become int before the subtraction, since an unsigned difference would wrap
        // below zero. At tolerance 6, an expected 200 accepts 194 to 206.
        int aDiff = int((thePixel >> aShift) & 0xFF) - int((theExpected >> aShift) & 0xFF);
        if (aDiff > theTolerance || aDiff < -theTolerance)
            return false;
    }
    return true;
}

// 32x16: left half one colour, right half another.
Bytes TwoBlocks(int theComponents, const uint8_t* theLeft, const uint8_t* theRight)
{
    // Samples are interleaved per pixel, so both colour arrays must hold theComponents bytes. The
    // edge at column 16 falls on a boundary of the 8x8 coding blocks, and also of the 16x16 units
    // used when chroma is halved, so no block mixes the two colours.
    Bytes aSamples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < theComponents; ++c)
                aSamples.push_back(x < 16 ? theLeft[c] : theRight[c]);
    return aSamples;
}

} // namespace

TEST(ImageLibJPEG, ReadsColourFilesAsOpaqueARGB)
{
    const uint8_t kLeft[] = {200, 40, 90};
    const uint8_t kRight[] = {20, 220, 160};
    ImagePtr anImage = Decode(MakeJPEG(32, 16, 3, TwoBlocks(3, kLeft, kRight)));
    ASSERT_TRUE(anImage);
    EXPECT_EQ(anImage->mWidth, 32);
    EXPECT_EQ(anImage->mHeight, 16);
    // The points are row 4, column 4 and row 12, column 27, well away from the edge at column 16,
    // where chroma may bleed. 0xC8285A is 200, 40, 90, so swapped red and blue would fail.
    EXPECT_TRUE(Near(anImage->mBits[4 * 32 + 4], 0xFFC8285A)) << std::hex << anImage->mBits[4 * 32 + 4];
    EXPECT_TRUE(Near(anImage->mBits[12 * 32 + 27], 0xFF14DCA0)) << std::hex << anImage->mBits[12 * 32 + 27];
    for (int i = 0; i < 32 * 16; ++i)
        ASSERT_EQ(anImage->mBits[i] >> 24, 0xFFu) << i;
}

TEST(ImageLibJPEG, GreyFilesBecomeGreyRGB)
{
    const uint8_t kLeft[] = {30};
    const uint8_t kRight[] = {210};
    ImagePtr anImage = Decode(MakeJPEG(32, 16, 1, TwoBlocks(1, kLeft, kRight)));
    ASSERT_TRUE(anImage);
    EXPECT_TRUE(Near(anImage->mBits[4 * 32 + 4], 0xFF1E1E1E)) << std::hex << anImage->mBits[4 * 32 + 4];
    EXPECT_TRUE(Near(anImage->mBits[8 * 32 + 28], 0xFFD2D2D2)) << std::hex << anImage->mBits[8 * 32 + 28];
    // The three channels must be exactly equal, with no tolerance, since they all come from one
    // stored grey sample.
    for (int i = 0; i < 32 * 16; ++i) {
        uint32_t aPixel = anImage->mBits[i];
        ASSERT_EQ((aPixel >> 16) & 0xFF, aPixel & 0xFF) << i;
        ASSERT_EQ((aPixel >> 8) & 0xFF, aPixel & 0xFF) << i;
    }
}

TEST(ImageLibJPEG, CMYKFilesAreRefused)
{
    const uint8_t kLeft[] = {10, 20, 30, 40};
    const uint8_t kRight[] = {200, 100, 50, 0};
    Bytes aFile = MakeJPEG(32, 16, 4, TwoBlocks(4, kLeft, kRight));
    const JPEGFacts aFacts = ReadJPEGFacts(aFile);
    // Confirming four components first shows that libjpeg can read the header, so the null below
    // is a refusal of the colour type and not of a broken fixture.
    ASSERT_EQ(aFacts.mComponents, 4);
    EXPECT_FALSE(Decode(aFile));
}

TEST(ImageLibJPEG, DamagedFilesEndCleanly)
{
    const uint8_t kLeft[] = {200, 40, 90};
    const uint8_t kRight[] = {20, 220, 160};
    Bytes aGood = MakeJPEG(32, 16, 3, TwoBlocks(3, kLeft, kRight));
    EXPECT_FALSE(Decode({}));
    EXPECT_FALSE(Decode(Bytes(64, 0x42)));
    EXPECT_FALSE(Decode(Bytes(aGood.begin(), aGood.begin() + 2))) << "start marker only";
    // A file cut inside its pixel data may still give a (partly grey) picture; a file cut before
    // the pixel data gives none. Either way nothing is read or written out of bounds.
    for (size_t aLength = 0; aLength < aGood.size(); aLength += 5) {
        ImagePtr anImage(ImageLib::DecodeJPEGImage(aGood.data(), aLength));
        if (anImage) {
            EXPECT_EQ(anImage->mWidth, 32);
            EXPECT_EQ(anImage->mHeight, 16);
        }
    }
    // Flipped bytes throughout.
    for (size_t aPos = 2; aPos < aGood.size(); aPos += 3) {
        Bytes aBad = aGood;
        aBad[aPos] ^= 0x5A;
        ImagePtr anImage = Decode(aBad);
        if (anImage) {
            EXPECT_GT(anImage->mWidth, 0);
            EXPECT_GT(anImage->mHeight, 0);
        }
    }
}

TEST(ImageLibJPEG, WriterMakesAnRGBBaselineFileOfQuality80)
{
    TestSupport::TempDir aDir;
    // The colour edge at column 20 falls inside a coding block, so the read-back below samples
    // columns 5 and 35, whose blocks hold a single colour.
    const ImagePtr anImage = HandMadeImage(40, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            anImage->mBits[y * 40 + x] = x < 20 ? 0x40C8285A : 0x0014DCA0; // alpha is dropped

    std::string aPath = aDir.File("out.jpg");
    ASSERT_TRUE(ImageLib::WriteJPEGImage(aPath, anImage.get()));
    // The header is read with libjpeg directly and not through ImageLib, so a mistake shared by
    // its writer and reader cannot hide. For the quantiser, libjpeg turns quality 80 into 200 - 2
    // * 80 = 40 percent, and (16 * 40 + 50) / 100 is 6 in whole numbers.
    const JPEGFacts aFacts = ReadJPEGFacts(ReadBytes(aPath));
    ASSERT_TRUE(aFacts.mRead);
    EXPECT_EQ(aFacts.mWidth, 40);
    EXPECT_EQ(aFacts.mHeight, 24);
    EXPECT_EQ(aFacts.mComponents, 3);
    EXPECT_EQ(aFacts.mColorSpace, JCS_YCbCr);
    EXPECT_FALSE(aFacts.mProgressive);
    EXPECT_FALSE(aFacts.mArithmetic);
    // The standard luminance table's first entry, 16, scaled to 40 % for quality 80.
    EXPECT_EQ(aFacts.mFirstLumaQuant, 6);

    ImagePtr aBack(ImageLib::GetJPEGImage(aPath));
    ASSERT_TRUE(aBack);
    // The source alphas were 0x40 and 0x00, yet both pixels must come back with 0xFF.
    EXPECT_TRUE(Near(aBack->mBits[10 * 40 + 5], 0xFFC8285A)) << std::hex << aBack->mBits[10 * 40 + 5];
    EXPECT_TRUE(Near(aBack->mBits[10 * 40 + 35], 0xFF14DCA0)) << std::hex << aBack->mBits[10 * 40 + 35];
}

TEST(ImageLibJPEG, WriterRefusesWhatItCannotWrite)
{
    TestSupport::TempDir aDir;
    ImageLib::Image anEmpty;
    EXPECT_FALSE(ImageLib::WriteJPEGImage(aDir.File("empty.jpg"), &anEmpty));
    EXPECT_FALSE(ImageLib::WriteJPEGImage(aDir.File("null.jpg"), nullptr));

    // JPEG keeps width and height in 16-bit fields, so 70000 cannot be stored. One row is enough
    // to trigger the refusal while keeping the picture small.
    const ImagePtr aWide = HandMadeImage(70000, 1); // wider than the format allows
    EXPECT_FALSE(ImageLib::WriteJPEGImage(aDir.File("wide.jpg"), aWide.get()));
    EXPECT_FALSE(std::ifstream(aDir.File("wide.jpg")).good()) << "a failed write leaves no file";

    // The writer is not expected to create missing folders. The temporary picture lives until the
    // end of the full expression, so the pointer from get() stays valid during the call.
    EXPECT_FALSE(ImageLib::WriteJPEGImage(aDir.File("no/such/folder/x.jpg"), HandMadeImage(1, 1, {0xFF00FF00}).get()));
}

TEST(ImageLibJPEG, ReadsFromAFile)
{
    TestSupport::TempDir aDir;
    const uint8_t kLeft[] = {1, 2, 3};
    // Both halves get the same colour, so there is no edge and even the corner pixel can be
    // compared.
    WriteBytes(aDir.File("pic.jpg"), MakeJPEG(32, 16, 3, TwoBlocks(3, kLeft, kLeft)));
    ImagePtr anImage(ImageLib::GetJPEGImage(aDir.File("pic.jpg")));
    ASSERT_TRUE(anImage);
    EXPECT_TRUE(Near(anImage->mBits[0], 0xFF010203));
    EXPECT_FALSE(ImagePtr(ImageLib::GetJPEGImage(aDir.File("missing.jpg"))));
}
