// The application's image services: loading an image file into a registered memory image.
#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/Golden.h"
#include "tests/support/TestSupport.h"

using namespace Quib;

// Writes small PNGs into a temporary directory and checks that loading one through the application
// returns its exact pixels and registers the image until deletion, that a missing file registers
// nothing, and that the PNG helpers lose no bits.
TEST(AppImages, LoadImageFileTakesThePixels)
{
    QuibApp anApp;
    TestSupport::TempDir aDir;
    // Alpha is the top byte; 0x80FFFFFF and 0x01020304 are the partly transparent pixels behind
    // the translucency check below.
    const uint32_t aPixels[6] = {0xFF102030, 0x80FFFFFF, 0, 0xFF000000, 0xFFFFFFFF, 0x01020304};
    ASSERT_TRUE(TestSupport::WritePngArgb(aDir.File("pic.png"), aPixels, 3, 2));
    // The name goes in without its extension, so the loader must find pic.png itself.
    MemoryImage* anImage = anApp.LoadImageFile(aDir.File("pic"));
    ASSERT_NE(anImage, nullptr);
    EXPECT_EQ(anImage->mWidth, 3);
    EXPECT_EQ(anImage->mHeight, 2);
    EXPECT_EQ(std::vector<uint32_t>(anImage->GetBits(), anImage->GetBits() + 6),
              std::vector<uint32_t>(aPixels, aPixels + 6));
    EXPECT_TRUE(anImage->mHasTranslucentPixels);
    EXPECT_EQ(anApp.mMemoryImageSet.count(anImage), 1u);
    // The caller owns the returned image, and deleting it must also take it out of the set.
    delete anImage;
    EXPECT_TRUE(anApp.mMemoryImageSet.empty());
}

TEST(AppImages, MissingFileGivesNullAndNoImage)
{
    QuibApp anApp;
    TestSupport::TempDir aDir;
    EXPECT_EQ(anApp.LoadImageFile(aDir.File("absent")), nullptr);
    EXPECT_TRUE(anApp.mMemoryImageSet.empty());
}

TEST(AppImages, GoldenHelpersRoundTripExactly)
{
    TestSupport::TempDir aDir;
    std::vector<uint32_t> aPixels(256);
    // Each channel takes all 256 values once, since 3 and 7 are odd: i = 100 gives 0x649B2CBC.
    // Pixel 0 is 0x00FF0000, so colour under zero alpha must survive too.
    for (uint32_t i = 0; i < 256; ++i)
        aPixels[i] = (i << 24) | ((255 - i) << 16) | (i * 3 % 256) << 8 | (i * 7 % 256);
    ASSERT_TRUE(TestSupport::WritePngArgb(aDir.File("r.png"), aPixels.data(), 16, 16));
    std::vector<uint32_t> aBack;
    int w = 0, h = 0;
    ASSERT_TRUE(TestSupport::ReadPngArgb(aDir.File("r.png"), &aBack, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(aBack, aPixels);
}
