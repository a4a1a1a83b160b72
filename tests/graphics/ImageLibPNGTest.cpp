// The PNG reader and writer: every colour type and depth, interlacing, damage, and an exact round trip.
#include "framework/graphics/ImageLib.h"
#include "tests/graphics/ImageLibFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <random>
#include <sys/resource.h>
#include <zlib.h>

using namespace ImageLibFixtures;

namespace {

// Takes ownership of the raw pointer the reader hands back, so each test frees its picture by
// leaving scope. A refused file arrives as an empty pointer, which is why the tests check the
// result before they dereference it.
ImagePtr Decode(const Bytes& theBytes)
{
    return ImagePtr(ImageLib::DecodePNGImage(theBytes.data(), theBytes.size()));
}

// Copies width times height words with no gap between rows. The casts to size_t come before the
// multiplication, so the product is not formed in int. The caller must already know that the
// picture exists.
std::vector<uint32_t> PixelsOf(const ImageLib::Image& theImage)
{
    return std::vector<uint32_t>(theImage.mBits, theImage.mBits + size_t(theImage.mWidth) * size_t(theImage.mHeight));
}

// An RGBA 8-bit picture of noise (alpha included) and the ARGB words it should read back as.
PNGSpec NoiseRGBA(int theWidth, int theHeight, std::vector<uint32_t>* theExpected, unsigned theSeed = 7)
{
    std::mt19937 aRandom(theSeed);
    // Colour type and bit depth stay at the defaults of PNGSpec, which must therefore mean 8-bit
    // RGBA. The callers change only what they need, such as the interlace switch.
    PNGSpec aSpec;
    aSpec.mWidth = theWidth;
    aSpec.mHeight = theHeight;
    for (int i = 0; i < theWidth * theHeight; ++i) {
        uint32_t aPixel = aRandom();
        // The expected word is appended, never cleared first, so the caller must pass an empty
        // vector. The same word is then split into file order, red, green, blue, alpha: 0x80102030
        // becomes the bytes 10 20 30 80.
        theExpected->push_back(aPixel);
        aSpec.mRows.push_back(uint8_t(aPixel >> 16));
        aSpec.mRows.push_back(uint8_t(aPixel >> 8));
        aSpec.mRows.push_back(uint8_t(aPixel));
        aSpec.mRows.push_back(uint8_t(aPixel >> 24));
    }
    return aSpec;
}

} // namespace

TEST(ImageLibPNG, ReadsEveryColourTypeAsARGB)
{
    struct Case {
        const char* mName;
        PNGSpec mSpec;
        std::vector<uint32_t> mExpected;
    };
    std::vector<Case> aCases;
    {
        PNGSpec aSpec;
        aSpec.mWidth = 2;
        aSpec.mColorType = PNG_COLOR_TYPE_RGB;
        aSpec.mRows = {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80};
        aCases.push_back({"RGB is opaque", aSpec, {0xFF102030, 0xFFFF0080}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 2;
        aSpec.mRows = {0x10, 0x20, 0x30, 0x00, 0xFF, 0x00, 0x80, 0x7F};
        // The first pixel has alpha 0 and still has to return its colour, 0x00102030. A reader
        // that multiplied colour by alpha, or blanked clear pixels, would fail here.
        aCases.push_back({"RGBA", aSpec, {0x00102030, 0x7FFF0080}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 3;
        aSpec.mColorType = PNG_COLOR_TYPE_PALETTE;
        aSpec.mPalette = {0x112233, 0x445566, 0x778899};
        // Two alpha values serve three palette entries. Entry 2 has none and must come out opaque,
        // so the row 2, 1, 0 reads as alpha FF, 80, 00.
        aSpec.mTransparency = {0x00, 0x80};
        aSpec.mRows = {2, 1, 0};
        aCases.push_back({"palette with tRNS", aSpec, {0xFF778899, 0x80445566, 0x00112233}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 4;
        aSpec.mColorType = PNG_COLOR_TYPE_PALETTE;
        aSpec.mBitDepth = 2;
        aSpec.mPalette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
        // Four pixels share one byte, the leftmost in the highest bits: 00 01 10 11 gives the
        // indexes 0, 1, 2, 3 and so the palette in order.
        aSpec.mRows = {0b00011011};
        aCases.push_back({"2-bit palette", aSpec, {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 2;
        aSpec.mColorType = PNG_COLOR_TYPE_GRAY;
        aSpec.mRows = {0x00, 0x9A};
        aCases.push_back({"grey", aSpec, {0xFF000000, 0xFF9A9A9A}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 4;
        aSpec.mColorType = PNG_COLOR_TYPE_GRAY;
        aSpec.mBitDepth = 2;
        // The transparent grey is given as a 2-bit sample, before widening. The levels 0 to 3
        // widen by 85 to 00, 55, AA, FF, and the match on sample 1 must clear the alpha of
        // 0x555555 while leaving its colour.
        aSpec.mTransparentGrey = 1;
        aSpec.mRows = {0b00011011};
        aCases.push_back({"2-bit grey with tRNS", aSpec, {0xFF000000, 0x00555555, 0xFFAAAAAA, 0xFFFFFFFF}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 2;
        aSpec.mColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        aSpec.mRows = {0x40, 0x00, 0xC0, 0xFF};
        aCases.push_back({"grey with alpha", aSpec, {0x00404040, 0xFFC0C0C0}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 2;
        aSpec.mBitDepth = 16;
        // Samples are two bytes, high byte first. The low byte 0x99 tells cutting from rounding:
        // 0x1299 scaled to the nearest 8-bit value would be 0x13, while the expected red is 0x12.
        aSpec.mRows = {0x12, 0x99, 0x34, 0x99, 0x56, 0x99, 0xFF, 0xFF, 0xAB, 0x01, 0xCD, 0x02, 0xEF, 0x03, 0x80, 0x04};
        aCases.push_back({"16-bit RGBA keeps the high bytes", aSpec, {0xFF123456, 0x80ABCDEF}});
    }
    {
        PNGSpec aSpec;
        aSpec.mWidth = 1;
        aSpec.mColorType = PNG_COLOR_TYPE_GRAY;
        aSpec.mBitDepth = 16;
        aSpec.mRows = {0xC3, 0x21};
        aCases.push_back({"16-bit grey", aSpec, {0xFFC3C3C3}});
    }
    for (const Case& aCase : aCases) {
        SCOPED_TRACE(aCase.mName);
        ImagePtr anImage = Decode(MakePNG(aCase.mSpec));
        // A fatal check, because the lines below dereference the picture. It ends the whole test,
        // so the cases after a failing one are not run.
        ASSERT_TRUE(anImage);
        EXPECT_EQ(anImage->mWidth, aCase.mSpec.mWidth);
        EXPECT_EQ(anImage->mHeight, aCase.mSpec.mHeight);
        EXPECT_EQ(PixelsOf(*anImage), aCase.mExpected);
    }
}

TEST(ImageLibPNG, InterlacedFilesReadLikePlainOnes)
{
    // Odd sizes leave some of the seven passes empty or partial.
    for (auto [aWidth, aHeight] : {std::pair{13, 11}, {1, 1}, {3, 9}, {9, 2}}) {
        SCOPED_TRACE(testing::Message() << aWidth << "x" << aHeight);
        // Fresh for each size, since NoiseRGBA only appends.
        std::vector<uint32_t> anExpected;
        PNGSpec aSpec = NoiseRGBA(aWidth, aHeight, &anExpected);
        // The samples stay in plain row order and the expected words do not change, so the
        // interlaced file must decode to the picture a plain one would give. At 1x1 only the first
        // pass holds a pixel.
        aSpec.mInterlaced = true;
        ImagePtr anImage = Decode(MakePNG(aSpec));
        ASSERT_TRUE(anImage);
        EXPECT_EQ(PixelsOf(*anImage), anExpected);
    }
    // 16-bit and interlaced at once.
    PNGSpec aSpec;
    aSpec.mWidth = 3;
    aSpec.mHeight = 3;
    aSpec.mBitDepth = 16;
    aSpec.mColorType = PNG_COLOR_TYPE_RGB;
    aSpec.mInterlaced = true;
    std::vector<uint32_t> anExpected;
    for (int i = 0; i < 9; ++i) {
        for (int c = 0; c < 3; ++c) {
            // The high byte carries the value and 0x77 is a low byte that must vanish. The largest
            // value is 8 * 20 + 2 = 162, so it fits a byte; pixel 1 reads back as 0xFF141516.
            aSpec.mRows.push_back(uint8_t(i * 20 + c));
            aSpec.mRows.push_back(0x77);
        }
        anExpected.push_back(0xFF000000 | uint32_t(i * 20) << 16 | uint32_t(i * 20 + 1) << 8 | uint32_t(i * 20 + 2));
    }
    ImagePtr anImage = Decode(MakePNG(aSpec));
    ASSERT_TRUE(anImage);
    EXPECT_EQ(PixelsOf(*anImage), anExpected);
}

// The loop at the end passes the whole buffer with a shorter length, so the reader must go by the
// length it is given. It stops 12 bytes before the end, the size of the closing IEND chunk,
// because cuts inside that chunk come after all the pixel data.
TEST(ImageLibPNG, DamagedFilesGiveNull)
{
    std::vector<uint32_t> anExpected;
    Bytes aGood = MakePNG(NoiseRGBA(16, 16, &anExpected));
    // Shows that the undamaged file decodes, so the refusals below come from the damage and not
    // from the fixture.
    ASSERT_TRUE(Decode(aGood));

    Bytes aBadCrc = aGood;
    // The signature takes 8 bytes, the chunk length and type 4 each and the header fields 13, so
    // the checksum occupies bytes 29 to 32.
    aBadCrc[30] ^= 0x01; // inside the header's checksum
    Bytes aBadData = aGood;
    // Noise hardly compresses, so its 1,024 bytes of samples make up most of the file and the
    // middle falls among them.
    aBadData[aBadData.size() / 2] ^= 0xFF; // inside the compressed pixels
    struct Case {
        const char* mName;
        Bytes mBytes;
    };
    // The size cases patch a good file, so its pixel data is far too short for the claim. 16384 by
    // 1025 stays within the side limit that 16385 breaks, and goes over on the product, 16,793,600
    // pixels.
    const Case kCases[] = {
        {"empty", {}},
        {"signature only", Bytes(aGood.begin(), aGood.begin() + 8)},
        {"header checksum", aBadCrc},
        {"pixel data", aBadData},
        {"cut in the middle", Bytes(aGood.begin(), aGood.begin() + long(aGood.size() / 2))},
        {"not a PNG", Bytes(100, 0x42)},
        {"huge size", PatchPNGSize(aGood, 65535, 65535)},
        {"over the side limit", PatchPNGSize(aGood, 16385, 1)},
        {"over the pixel limit", PatchPNGSize(aGood, 16384, 1025)},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        EXPECT_FALSE(Decode(aCase.mBytes));
    }
    // Every cut of the file ends cleanly.
    for (size_t aLength = 0; aLength + 12 < aGood.size(); aLength += 7)
        EXPECT_FALSE(ImagePtr(ImageLib::DecodePNGImage(aGood.data(), aLength))) << aLength;
}

TEST(ImageLibPNG, WrittenPicturesReadBackExactly)
{
    TestSupport::TempDir aDir;
    std::vector<uint32_t> aPixels;
    PNGSpec aSpec = NoiseRGBA(23, 17, &aPixels, 42);
    const ImagePtr anImage = HandMadeImage(23, 17, aPixels);

    std::string aPath = aDir.File("out.png");
    ASSERT_TRUE(ImageLib::WritePNGImage(aPath, anImage.get()));
    EXPECT_EQ(PixelsOf(*anImage), aPixels) << "the writer leaves the picture as it was";
    ImagePtr aBack(ImageLib::GetPNGImage(aPath));
    ASSERT_TRUE(aBack);
    EXPECT_EQ(aBack->mWidth, 23);
    EXPECT_EQ(aBack->mHeight, 17);
    EXPECT_EQ(PixelsOf(*aBack), aPixels);

    // What is on disk: 8-bit RGBA, not interlaced, significant bits 8 throughout.
    Bytes aFile = ReadBytes(aPath);
    png_image aHeader = {};
    // libpng refuses the structure unless the version is set before the first call.
    aHeader.version = PNG_IMAGE_VERSION;
    // The header is read by libpng's own simplified interface, so this check does not lean on the
    // reader under test.
    ASSERT_TRUE(png_image_begin_read_from_memory(&aHeader, aFile.data(), aFile.size()));
    EXPECT_EQ(aHeader.format, PNG_FORMAT_RGBA);
    // Only the header was wanted, so the read is never finished and its state has to be released
    // by hand. The check above is non-fatal, so this line is reached even when the format is
    // wrong.
    png_image_free(&aHeader);
    // The header fields start at byte 16: width at 16, height at 20, depth at 24, colour type at
    // 25, interlace at 28.
    EXPECT_EQ(aFile[24], 8); // bit depth
    EXPECT_EQ(aFile[25], 6); // colour type RGBA
    EXPECT_EQ(aFile[28], 0); // no interlace
    // The chunk name followed by one value for each of the four channels. The file is searched for
    // it, so its position among the chunks is left open.
    Bytes aSBIT = {'s', 'B', 'I', 'T', 8, 8, 8, 8};
    EXPECT_NE(std::search(aFile.begin(), aFile.end(), aSBIT.begin(), aSBIT.end()), aFile.end());
}

TEST(ImageLibPNG, WriterRefusesWhatItCannotWrite)
{
    TestSupport::TempDir aDir;
    ImageLib::Image anEmpty;
    EXPECT_FALSE(ImageLib::WritePNGImage(aDir.File("empty.png"), &anEmpty));
    EXPECT_FALSE(ImageLib::WritePNGImage(aDir.File("null.png"), nullptr));

    // The parent folders do not exist, and the writer must report that as failure. The temporary
    // picture lives until the end of the full expression, so the raw pointer is valid during the
    // call.
    EXPECT_FALSE(ImageLib::WritePNGImage(aDir.File("no/such/folder/x.png"), HandMadeImage(1, 1, {0xFF00FF00}).get()));
}

TEST(ImageLibPNG, ReadsFromAFile)
{
    TestSupport::TempDir aDir;
    std::vector<uint32_t> anExpected;
    WriteBytes(aDir.File("pic.png"), MakePNG(NoiseRGBA(4, 3, &anExpected)));
    ImagePtr anImage(ImageLib::GetPNGImage(aDir.File("pic.png")));
    ASSERT_TRUE(anImage) << "the installed libpng must accept our reader";
    EXPECT_EQ(PixelsOf(*anImage), anExpected);
    EXPECT_FALSE(ImagePtr(ImageLib::GetPNGImage(aDir.File("missing.png"))));
}

// A 52-byte file whose text-type chunk claims 2 GiB once cost that much memory and seconds before
// the reader gave up; those chunks are now passed over unread.
TEST(ImageLibPNG, AHugeTextChunkCostsNothingBeforeTheFileIsRefused)
{
    for (const char* aType : {"iTXt", "tEXt", "zTXt", "pCAL", "sCAL", "sPLT"}) {
        std::string aPath =
            TestSupport::SourcePath(std::string("tests/graphics/fixtures/huge-") + aType + "-chunk.png");
        Bytes aFile = ReadBytes(aPath);
        // Pins the fixture, so a missing or replaced file cannot pass as a refusal.
        ASSERT_EQ(aFile.size(), 52u) << aPath;
        // The peak is sampled after the file has been read, so only the decoder can raise it.
        struct rusage aBefore { };
        ::getrusage(RUSAGE_SELF, &aBefore);
        EXPECT_FALSE(Decode(aFile)) << aType;
        struct rusage anAfter { };
        ::getrusage(RUSAGE_SELF, &anAfter);
        // The peak figure never falls, so the difference counts only memory above the earlier
        // peak. On Linux it is in kilobytes, which makes the limit 64 MiB, far under the 2 GiB
        // claimed.
        EXPECT_LT(anAfter.ru_maxrss - aBefore.ru_maxrss, 64L * 1024) << aType << ": kilobytes of peak memory taken";
    }
}

// Skipping them costs nothing to a good file that carries text.
TEST(ImageLibPNG, TextChunksOfAGoodFileAreSkipped)
{
    std::vector<uint32_t> anExpected;
    Bytes aFile = MakePNG(NoiseRGBA(3, 2, &anExpected));
    // After the signature (8) and the header chunk (25): a tEXt chunk with its checksum.
    const std::string kText = std::string("Comment") + '\0' + "made by us";
    // The length counts the text alone, 7 + 1 + 10 = 18 bytes, and is stored high byte first, so a
    // short text needs only the last of the four bytes. The zero byte between keyword and text is
    // added as a character because it would end a string literal.
    Bytes aChunk = {0, 0, 0, static_cast<uint8_t>(kText.size()), 't', 'E', 'X', 't'};
    aChunk.insert(aChunk.end(), kText.begin(), kText.end());
    // A chunk's checksum covers its type and data but not its length, hence the skip of four
    // bytes.
    uint32_t aCrc = static_cast<uint32_t>(crc32(0, aChunk.data() + 4, static_cast<uInt>(aChunk.size() - 4)));
    for (int aShift : {24, 16, 8, 0})
        aChunk.push_back(static_cast<uint8_t>(aCrc >> aShift));
    // Offset 33 lies between the header chunk and whatever follows it, so the reader meets the
    // text before the pixels.
    aFile.insert(aFile.begin() + 33, aChunk.begin(), aChunk.end());
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    EXPECT_EQ(PixelsOf(*anImage), anExpected);
}
