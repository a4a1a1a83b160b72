// Surface-backed images: when a surface is made, the colour key, read-back, locking, path choice,
// video memory, and the system-font access to a locked surface.
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/NativeDisplay.h"
#include "tests/graphics/DisplayTestSupport.h"

using namespace Quib;
using DisplayTest::Filled;
using DisplayTest::FormatDisplay;
using DisplayTest::SurfaceImage;
using DisplayTest::SurfaceValue;

// A surface marks transparency by a single key colour, so it can express only drawn or not drawn.
// One pixel of alpha 0x80 is enough to keep the whole image in memory.
TEST(DDImage, TranslucentImagesNeverGetASurface)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    std::vector<uint32_t> aPixels = Filled(4, 4, 0xFFFFFFFF);
    aPixels[5] = 0x80FF0000;
    DDImage anImage(&aDisplay.mDD);
    anImage.SetBits(aPixels.data(), 4, 4);
    EXPECT_FALSE(anImage.GenerateSurface());
    EXPECT_EQ(anImage.mSurface, nullptr);
    EXPECT_FALSE(anImage.mHadSurface);

    // Drawing onto it goes through memory: the pixels change and no surface appears.
    Graphics g(&anImage);
    g.SetColor(Color(0, 0, 255));
    g.FillRect(0, 0, 1, 1);
    EXPECT_EQ(anImage.mSurface, nullptr);
    EXPECT_EQ(anImage.GetBits()[0], 0xFF0000FFu);
}

TEST(DDImage, ColourKeyAvoidsEveryVisibleValue)
{
    // Transparent pixels that are black, and opaque black pixels: the key must be a value no
    // opaque pixel has, so that blitting keeps the opaque black.
    for (const Platform::PixelFormat& aFormat : {Platform::PixelFormat::Rgb565(), Platform::PixelFormat::Xrgb8888()}) {
        FormatDisplay aDisplay(aFormat);
        // In 5-6-5 these opaque pixels occupy the values 0, 0 and 0xFFFF, leaving 1 as the lowest
        // free one. With 8 bits a channel 0xFF000001 keeps its own value 1, so the lowest free one
        // is 2.
        const std::vector<uint32_t> aPixels = {0x00000000, 0xFF000000, 0xFF000001, 0xFFFFFFFF};
        auto anImage = SurfaceImage(aDisplay.mDD, aPixels, 4, 1);
        ASSERT_NE(anImage->mSurface, nullptr);
        uint32_t aKey = 0;
        ASSERT_EQ(anImage->mSurface->GetColorKey(&aKey), Platform::SurfaceResult::Ok);
        // 5-6-5: black and 0xFF000001 both convert to 0, so 1 is the lowest free value.
        EXPECT_EQ(aKey, aFormat.mBitsPerPixel == 16 ? 1u : 2u);

        // Grey 0x808080 survives the trip through 5-6-5 unchanged, as 128 has no bits below the
        // five or six that are kept. The same exact value can thus be expected in both formats.
        auto aCanvas = SurfaceImage(aDisplay.mDD, Filled(4, 1, 0xFF808080), 4, 1);
        aCanvas->Blt(anImage.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, DRAW_NORMAL);
        EXPECT_EQ(aCanvas->GetBits()[0], 0xFF808080u) << "kept under the key";
        EXPECT_EQ(aCanvas->GetBits()[1], 0xFF000000u) << "opaque black drawn";
    }
}

TEST(DDImage, SurfaceDrawFreesMemoryAndReadsBackOpaque)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    auto anImage = SurfaceImage(aDisplay.mDD, Filled(4, 4, 0xFF000000), 4, 4);
    anImage->FillRect(Rect(1, 1, 2, 2), Color(255, 0, 0), DRAW_NORMAL);
    // After a draw on the surface the pixels in memory are out of date, so they are released.
    // GetBits sees the null pointer and builds them anew from the surface.
    EXPECT_EQ(anImage->mBits, nullptr);
    EXPECT_NE(anImage->mSurface, nullptr);
    const uint32_t* aBits = anImage->GetBits();
    ASSERT_NE(aBits, nullptr);
    EXPECT_EQ(aBits[5], 0xFFF80000u) << "a 5-bit red of 31 reads back as 248";
    EXPECT_EQ(aBits[0], 0xFF000000u);
    EXPECT_NE(anImage->mSurface, nullptr) << "read-back keeps the surface";
    EXPECT_FALSE(anImage->mHasTransparentPixels);
}

TEST(DDImage, SurfaceOnlyTransparentImageReadsBackTransparent)
{
    // Regression: keyed pixels used to come back opaque in the key colour, so a surface-only
    // sprite drawn through the memory path showed a solid box where it was transparent.
    FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
    // Two transparent pixels with different colours and an opaque black one. Both transparent ones
    // become the key on the surface, so their colours are lost and only their alpha is checked
    // after the read-back.
    const std::vector<uint32_t> aPixels = {0x00000000, 0xFF102030, 0x00FFFFFF, 0xFF000000};
    auto anImage = SurfaceImage(aDisplay.mDD, aPixels, 2, 2);
    // From here the surface is the only copy, so the GetBits below has to turn key-coloured pixels
    // back into alpha 0 by itself.
    anImage->ConvertToSurfaceOnly();
    EXPECT_TRUE(anImage->mSurfaceOnly);
    EXPECT_EQ(anImage->mBits, nullptr);
    const uint32_t* aBits = anImage->GetBits();
    ASSERT_NE(aBits, nullptr);
    EXPECT_EQ(aBits[0] >> 24, 0u);
    EXPECT_EQ(aBits[1], 0xFF102030u);
    EXPECT_EQ(aBits[2] >> 24, 0u);
    EXPECT_EQ(aBits[3], 0xFF000000u);

    MemoryImage aCanvas(nullptr);
    const std::vector<uint32_t> aGrey = Filled(2, 2, 0xFF808080);
    aCanvas.SetBits(aGrey.data(), 2, 2);
    aCanvas.Blt(anImage.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAW_NORMAL);
    EXPECT_EQ(aCanvas.GetBits()[0], 0xFF808080u);
    EXPECT_EQ(aCanvas.GetBits()[3], 0xFF000000u);
}

// Locks are counted: the first one locks the surface, later ones only raise the count, and the
// surface is released when the count returns to 0. Each LockSurface needs its own UnlockSurface,
// and one more than that returns false.
TEST(DDImage, NestedLocksLockTheSurfaceOnce)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    auto anImage = SurfaceImage(aDisplay.mDD, Filled(2, 2, 0xFFFFFFFF), 2, 2);
    ASSERT_TRUE(anImage->LockSurface());
    ASSERT_TRUE(anImage->LockSurface());
    EXPECT_EQ(anImage->mLockCount, 2);
    EXPECT_TRUE(anImage->mSurface->IsLocked());
    EXPECT_TRUE(anImage->UnlockSurface());
    EXPECT_TRUE(anImage->mSurface->IsLocked());
    EXPECT_TRUE(anImage->UnlockSurface());
    EXPECT_FALSE(anImage->mSurface->IsLocked());
    EXPECT_FALSE(anImage->UnlockSurface()) << "an unlock too many";
}

TEST(DDImage, LinesOnSurfaceImages)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
    auto anOpaque = SurfaceImage(aDisplay.mDD, Filled(8, 6, 0xFF000000), 8, 6);
    // The end points are cut to whole pixels, 5.7 to 5, 1.2 to 1 and 3.2 to 3. The line runs from
    // right to left and includes both ends, so columns 1 to 5 of row 3 turn white.
    anOpaque->DrawLine(5.7, 3.2, 1.2, 3.2, Color::White, DRAW_NORMAL);
    const uint32_t* aBits = anOpaque->GetBits();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(aBits[3 * 8 + x], x >= 1 && x <= 5 ? 0xFFFFFFFFu : 0xFF000000u) << "x " << x;
    anOpaque->DrawLine(2, 1, 2, 1, Color(255, 0, 0), DRAW_NORMAL);
    EXPECT_EQ(anOpaque->GetBits()[1 * 8 + 2], 0xFFFF0000u) << "coinciding end points fill one pixel";

    std::vector<uint32_t> aHoles = Filled(8, 6, 0xFF000000);
    // One transparent pixel gives the whole image a colour key. The check below starts at index 1
    // because this pixel is the one that is not opaque black.
    aHoles[0] = 0;
    auto aTransparent = SurfaceImage(aDisplay.mDD, aHoles, 8, 6);
    aTransparent->DrawLine(0, 0, 7, 5, Color::White, DRAW_NORMAL);
    const uint32_t* aAfter = aTransparent->GetBits();
    for (int i = 1; i < 48; ++i)
        ASSERT_EQ(aAfter[i], 0xFF000000u) << "a sloped line on a transparent image draws nothing";
}

TEST(DDImage, VideoMemoryThatRunsOutDrawsNothingAndKeepsThePixels)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    // The limit is too small for an 8 by 8 surface, so the request for video memory made below
    // must fail and the fill finds nothing to draw on.
    aDisplay.mPlatform.SetVideoMemoryLimit(16);
    DDImage anImage(&aDisplay.mDD);
    const std::vector<uint32_t> aPixels = Filled(8, 8, 0xFF00FF00);
    anImage.SetBits(aPixels.data(), 8, 8);
    anImage.SetWantVideoMemory(true);
    anImage.FillRect(Rect(0, 0, 8, 8), Color(255, 0, 0), DRAW_NORMAL);
    EXPECT_EQ(anImage.mSurface, nullptr);
    // Regression: the surface path freed the memory pixels even when no surface took the draw.
    ASSERT_NE(anImage.mBits, nullptr);
    // Still the green from SetBits: the fill is lost as a whole, and the image remains usable with
    // its earlier content.
    EXPECT_EQ(anImage.GetBits()[0], 0xFF00FF00u);

    // Zero lifts the limit. The same fill now gets its surface, which shows that the failed
    // attempt did not bar the image from asking again.
    aDisplay.mPlatform.SetVideoMemoryLimit(0);
    anImage.FillRect(Rect(0, 0, 8, 8), Color(255, 0, 0), DRAW_NORMAL);
    ASSERT_NE(anImage.mSurface, nullptr);
    EXPECT_EQ(anImage.mSurface->Memory(), Platform::SurfaceMemory::Video);
    EXPECT_EQ(anImage.GetBits()[0], 0xFFF80000u);
}

TEST(DDImage, ChangingThePixelsDropsTheSurface)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
    auto anImage = SurfaceImage(aDisplay.mDD, Filled(2, 2, 0xFFFFFFFF), 2, 2);
    ASSERT_NE(anImage->mSurface, nullptr);
    // Writing through the pointer from GetBits is not noticed by the image. NotifyBitsChanged must
    // follow, or the surface would keep the old picture; it drops the surface and leaves
    // mHadSurface set as a record that there was one.
    anImage->GetBits()[0] = 0xFF000000;
    anImage->NotifyBitsChanged();
    EXPECT_EQ(anImage->mSurface, nullptr);
    EXPECT_TRUE(anImage->mHadSurface);
    anImage->Create(3, 3);
    EXPECT_EQ(anImage->mWidth, 3);
    anImage->UpdateTransparencyFlags();
    EXPECT_TRUE(anImage->mHasTransparentPixels) << "an image without pixels counts as transparent";
}

TEST(DDImage, PaletteConversionDropsTheSurface)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Xrgb8888());
    auto anImage = SurfaceImage(aDisplay.mDD, {0xFF112233, 0xFF445566, 0xFF112233, 0xFF778899}, 2, 2);
    // The conversion must now fetch its colours from the surface before dropping it. In the
    // opposite order the picture would be gone.
    anImage->FreeMemoryPixels(); // surface only
    EXPECT_TRUE(anImage->ConvertToPalette());
    EXPECT_TRUE(anImage->mWantPalette);
    EXPECT_EQ(anImage->mSurface, nullptr);
    EXPECT_EQ(anImage->GetBits()[3], 0xFF778899u);
}

// BeginText lends out the locked surface as a plain buffer with size, pitch and channel masks, and
// EndText must follow to release the lock. An image that cannot have a surface, being in memory
// only or translucent, is refused with false.
TEST(DDImage, SystemFontsGetTheLockedSurface)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    DDImageTextAccess anAccess;
    auto anImage = SurfaceImage(aDisplay.mDD, Filled(10, 4, 0xFF000000), 10, 4);
    SysFontTarget aTarget;
    ASSERT_TRUE(anAccess.BeginText(anImage.get(), &aTarget));
    EXPECT_EQ(aTarget.mWidth, 10);
    EXPECT_EQ(aTarget.mHeight, 4);
    EXPECT_EQ(aTarget.mPitch, anImage->mLockDesc.mPitch);
    EXPECT_EQ(aTarget.mFormat->mRGBBits, 16);
    EXPECT_EQ(aTarget.mFormat->mGreenMask, 0x07E0u);
    // Writes red straight into the fourth pixel of the first row, bypassing the image's own
    // drawing methods. EndText must therefore discard the pixels in memory so that the next
    // GetBits reads this one back.
    static_cast<uint16_t*>(aTarget.mBits)[3] = 0xF800;
    anAccess.EndText(anImage.get());
    EXPECT_EQ(anImage->mLockCount, 0);
    EXPECT_EQ(anImage->mBits, nullptr) << "the surface holds the only current copy";
    EXPECT_EQ(anImage->GetBits()[3], 0xFFF80000u);

    MemoryImage aMemory(nullptr);
    EXPECT_FALSE(anAccess.BeginText(&aMemory, &aTarget));
    DDImage aTranslucent(&aDisplay.mDD);
    const std::vector<uint32_t> aHalf = Filled(2, 2, 0x80FFFFFF);
    aTranslucent.SetBits(aHalf.data(), 2, 2);
    EXPECT_FALSE(anAccess.BeginText(&aTranslucent, &aTarget));
}

TEST(DDImage, RotatedBlitOntoASurfaceLeavesUntouchedPixelsExact)
{
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    std::vector<uint32_t> aPixels(32 * 32);
    // Gives the pixels varied colours, so that a shifted or blended one would show. The mask keeps
    // just the 5, 6 and 5 upper bits that the surface can store, which lets untouched pixels be
    // compared exactly after the read-back.
    for (size_t i = 0; i < aPixels.size(); ++i)
        aPixels[i] = 0xFF000000u | (uint32_t(i * 2654435761u) & 0x00F8FCF8u);
    auto aCanvas = SurfaceImage(aDisplay.mDD, aPixels, 32, 32);
    MemoryImage aSprite(nullptr);
    const std::vector<uint32_t> aWhite = Filled(6, 6, 0xFFFFFFFF);
    aSprite.SetBits(aWhite.data(), 6, 6);
    Graphics g(aCanvas.get());
    g.DrawImageRotatedF(&aSprite, 10.0f, 10.0f, 0.5);
    const uint32_t* aBits = aCanvas->GetBits();
    EXPECT_EQ(aBits[0], aPixels[0]);
    EXPECT_EQ(aBits[31 * 32 + 31], aPixels[31 * 32 + 31]);
    // The sprite covers 10 to 16 before turning, so its centre at 13 stays in place. Only the four
    // upper bits of red are tested, which allows slight differences from smoothing and from the
    // 16-bit format.
    EXPECT_EQ(aBits[13 * 32 + 13] & 0x00F00000u, 0x00F00000u) << "the middle of the turned sprite is light";
}

TEST(DDImage, SystemFontTextLandsOnTheSurface)
{
    if (SysFontFilePath("SansSerif", false, false).empty())
        GTEST_SKIP() << "no installed font file for SansSerif";
    FormatDisplay aDisplay(Platform::PixelFormat::Rgb565());
    auto anImage = SurfaceImage(aDisplay.mDD, Filled(60, 20, 0xFF000000), 60, 20);
    SysFont aFont(nullptr, "SansSerif", 12);
    Graphics g(anImage.get());
    g.SetFont(&aFont);
    g.SetColor(Color(255, 255, 255));
    g.DrawString("Hello", 2, 15);
    const uint32_t* aBits = anImage->GetBits();
    int aLit = 0;
    for (int i = 0; i < 60 * 20; ++i)
        aLit += aBits[i] != 0xFF000000u;
    // Glyph shapes depend on the font installed, so the test asks only that more than 20 of the
    // 1200 pixels are no longer black.
    EXPECT_GT(aLit, 20);
}

// The display is held by a pointer so that it can be destroyed first. Its end must clear the
// image's pointer to it, while the surface stays with the image and can still be read.
TEST(DDImage, ImageOutlivingItsDisplayStaysUsable)
{
    auto aDisplay = std::make_unique<FormatDisplay>(Platform::PixelFormat::Xrgb8888());
    auto anImage = SurfaceImage(aDisplay->mDD, Filled(2, 2, 0xFF445566), 2, 2);
    anImage->ConvertToSurfaceOnly();
    aDisplay.reset();
    EXPECT_EQ(anImage->mDDInterface, nullptr);
    EXPECT_EQ(anImage->GetBits()[3], 0xFF445566u) << "read back from the surface it still holds";
    anImage->FillRect(Rect(0, 0, 1, 1), Color(1, 2, 3), DRAW_NORMAL); // no display: nothing to draw with
    // Destroying the image last, with its display already gone, is part of the test: releasing the
    // surface must not reach for the old display.
    anImage.reset();
}
