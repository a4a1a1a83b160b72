// The TGA reader: uncompressed 32-bit files with rows from the top, and what it refuses.
#include "framework/graphics/ImageLib.h"
#include "tests/graphics/ImageLibFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ImageLibFixtures;

namespace {

ImagePtr Decode(const Bytes& theBytes)
{
    return ImagePtr(ImageLib::DecodeTGAImage(theBytes.data(), theBytes.size()));
}

// Two rows of three. The four bytes of the first pixel all differ, so any swapped channel shows,
// and alpha runs from 0x00 through 0x01 and 0xFE to 0xFF to catch a reader that alters it.
const std::vector<uint32_t> kPixels = {0x80112233, 0xFF445566, 0x00778899, 0x01AABBCC, 0xFEDDEEFF, 0xFF000000};

} // namespace

TEST(ImageLibTGA, ReadsPixelsAsARGBWordsRowsFromTheTop)
{
    Bytes aFile = MakeTGA(3, 2, kPixels);
    // The bytes on disk are blue, green, red, alpha.
    EXPECT_EQ(aFile[18], 0x33);
    // The header is 18 bytes long, so the first pixel, 0x80112233, lies at 18 to 21 as 33 22 11
    // 80.
    EXPECT_EQ(aFile[21], 0x80);
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    EXPECT_EQ(anImage->GetWidth(), 3);
    EXPECT_EQ(anImage->GetHeight(), 2);
    EXPECT_EQ(std::vector<uint32_t>(anImage->GetBits(), anImage->GetBits() + 6), kPixels);
}

TEST(ImageLibTGA, BytesAfterThePixelsAreIgnored)
{
    Bytes aFile = MakeTGA(3, 2, kPixels);
    aFile.insert(aFile.end(), 26, 0x55); // a TGA 2.0 footer, say
    ImagePtr anImage = Decode(aFile);
    ASSERT_TRUE(anImage);
    // The last pixel is the one that would suffer if the extra bytes were taken for picture data.
    EXPECT_EQ(anImage->mBits[5], kPixels[5]);
}

TEST(ImageLibTGA, RefusesOtherLayoutsAndShortOrHugeFiles)
{
    Bytes aGood = MakeTGA(3, 2, kPixels);
    struct Case {
        const char* mName;
        Bytes mBytes;
    };
    // The 24-bit case keeps descriptor 0x28, whose 0x20 bit puts the first row at the top, so its
    // depth is what differs. The good file is 18 + 24 = 42 bytes, and one byte fewer must be
    // refused. At 65535 by 65535 the pixel bytes come to 17,179,344,900, more than 32 bits can
    // hold.
    const Case kCases[] = {
        {"rows from the bottom (descriptor 0x08)", MakeTGA(3, 2, kPixels, 32, 0x08)},
        {"24-bit", MakeTGA(3, 2, kPixels, 24, 0x28)},
        {"empty file", {}},
        {"header cut short", Bytes(aGood.begin(), aGood.begin() + 17)},
        {"header only", Bytes(aGood.begin(), aGood.begin() + 18)},
        {"last pixel cut short", Bytes(aGood.begin(), aGood.end() - 1)},
        {"huge size, few bytes", MakeTGA(65535, 65535, kPixels)},
        {"over the side limit", MakeTGA(16385, 1, kPixels)},
        {"zero width", MakeTGA(0, 2, {})},
        {"zero height", MakeTGA(3, 0, {})},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        EXPECT_FALSE(Decode(aCase.mBytes));
    }
}

TEST(ImageLibTGA, ReadsFromAFile)
{
    TestSupport::TempDir aDir;
    WriteBytes(aDir.File("pic.tga"), MakeTGA(3, 2, kPixels));
    ImagePtr anImage(ImageLib::GetTGAImage(aDir.File("pic.tga")));
    ASSERT_TRUE(anImage);
    EXPECT_EQ(anImage->mBits[0], kPixels[0]);
    // A file that cannot be opened gives null, just like one that cannot be decoded.
    EXPECT_FALSE(ImagePtr(ImageLib::GetTGAImage(aDir.File("missing.tga"))));
}
