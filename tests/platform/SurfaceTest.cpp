// Tests of memory surfaces and the display: formats, locking, blits, colour keys, flips, loss, presenting.
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/headless/HeadlessVideo.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <thread>

namespace {

using namespace Platform;

// Reads one pixel of a surface through a lock (for checks only).
uint32_t PixelAt(Surface& theSurface, int32_t theX, int32_t theY)
{
    SurfaceLock aLock;
    EXPECT_EQ(theSurface.Lock(&aLock), SurfaceResult::Ok);
    uint32_t aValue = 0;
    // Rows are found by the pitch, not by width times pixel size, because a row may end in
    // padding.
    const uint8_t* aRow = aLock.mBits + static_cast<size_t>(theY) * aLock.mPitch;
    if (aLock.mFormat.mBitsPerPixel == 16) {
        // memcpy reads the two bytes without assuming anything about the alignment or type of the
        // surface memory.
        uint16_t aShort;
        std::memcpy(&aShort, aRow + 2 * theX, 2);
        aValue = aShort;
    } else {
        std::memcpy(&aValue, aRow + 4 * theX, 4);
    }
    // The lock is given back before returning, since a surface left locked would refuse the next
    // read, blit or fill.
    theSurface.Unlock();
    return aValue;
}

// Gives every pixel a value made from its place, so misplaced copies show.
void FillPattern(Surface& theSurface)
{
    SurfaceLock aLock;
    // ASSERT_EQ returns from this function on failure, which is why it must be void. The calling
    // test goes on.
    ASSERT_EQ(theSurface.Lock(&aLock), SurfaceResult::Ok);
    for (int32_t y = 0; y < aLock.mHeight; ++y) {
        uint8_t* aRow = aLock.mBits + static_cast<size_t>(y) * aLock.mPitch;
        for (int32_t x = 0; x < aLock.mWidth; ++x) {
            // Distinct for each pixel while the surface is at most 256 wide, and never 0 at the
            // sizes used here. Pixel x 3, y 2 gets 2 * 256 + 3 + 1 = 516.
            uint32_t aValue = static_cast<uint32_t>(y * 256 + x + 1);
            if (aLock.mFormat.mBitsPerPixel == 16) {
                uint16_t aShort = static_cast<uint16_t>(aValue);
                std::memcpy(aRow + 2 * x, &aShort, 2);
            } else {
                std::memcpy(aRow + 4 * x, &aValue, 4);
            }
        }
    }
    theSurface.Unlock();
}

TEST(PixelFormat, ChannelsConvertLikeTheFramework)
{
    // Top bits of each channel in, low bits zero out: a 5-bit 31 reads back as 248.
    struct Case {
        const char* mName;
        PixelFormat mFormat;
        uint32_t mArgb;
        uint32_t mValue;
        uint32_t mBack;
    };
    // Traced for "555 mixed": 0x12, 0x34 and 0x56 lose three bits each and become 2, 6 and 10.
    // Packed, 2 << 10 | 6 << 5 | 10 is 0x08CA; shifted back up they read 0x10, 0x30 and 0x50. The
    // alpha put in is dropped, and 0xFF comes back whatever it was.
    const Case kCases[] = {
        // name      format                      argb         value        back
        {"565 white", PixelFormat::Rgb565(), 0xFFFFFFFF, 0xFFFF, 0xFFF8FCF8},
        {"565 red", PixelFormat::Rgb565(), 0xFFFF0000, 0xF800, 0xFFF80000},
        {"565 green", PixelFormat::Rgb565(), 0xFF00FF00, 0x07E0, 0xFF00FC00},
        {"555 green", PixelFormat::Rgb555(), 0xFF00FF00, 0x03E0, 0xFF00F800},
        {"555 mixed", PixelFormat::Rgb555(), 0x00123456, 0x08CA, 0xFF103050},
        {"8888", PixelFormat::Xrgb8888(), 0x80123456, 0x123456, 0xFF123456},
    };
    for (const Case& aCase : kCases) {
        EXPECT_EQ(aCase.mFormat.FromArgb(aCase.mArgb), aCase.mValue) << aCase.mName;
        EXPECT_EQ(aCase.mFormat.ToArgb(aCase.mValue), aCase.mBack) << aCase.mName;
    }
    int32_t aShift = 0;
    int32_t aBits = 0;
    // 0x07E0 is six set bits above five clear ones: the shift is the number of low zeros, the bits
    // the length of the run.
    MaskShiftAndBits(0x07E0, &aShift, &aBits);
    EXPECT_EQ(aShift, 5);
    EXPECT_EQ(aBits, 6);
    // The masks are proper here; the depth of 24 is what makes the format unusable.
    EXPECT_FALSE((PixelFormat{24, 0xFF0000, 0xFF00, 0xFF}.IsUsable()));
    // 0xF800 and 0xFC00 share their top five bits, so writing one channel would change the other.
    EXPECT_FALSE((PixelFormat{16, 0xF800, 0xFC00, 0x1F}.IsUsable())) << "overlapping masks";
}

TEST(Surface, LockGivesPitchAlignedRowsAndRefusesASecondLock)
{
    HeadlessDisplay aDisplay;
    PixelFormat aFormat = PixelFormat::Rgb565();
    // 33 pixels of 2 bytes make 66, which is not a multiple of 4, so this odd width forces
    // padding.
    auto aSurface = aDisplay.CreateSurface(33, 5, SurfaceMemory::System, &aFormat);
    ASSERT_NE(aSurface, nullptr);
    SurfaceLock aLock;
    ASSERT_EQ(aSurface->Lock(&aLock), SurfaceResult::Ok);
    EXPECT_EQ(aLock.mWidth, 33);
    EXPECT_EQ(aLock.mHeight, 5);
    EXPECT_GT(aLock.mPitch, 33 * 2) << "rows are padded: callers must step by the pitch";
    EXPECT_EQ(aLock.mPitch % 4, 0);
    EXPECT_EQ(aLock.mFormat, aFormat);
    SurfaceLock aSecond;
    // A surface has one lock at a time, even for the same thread. The refused attempt leaves the
    // first lock in place and adds nothing to undo: one Unlock frees the surface, and the next
    // reports NotLocked.
    EXPECT_EQ(aSurface->Lock(&aSecond), SurfaceResult::SurfaceBusy);
    EXPECT_EQ(aSurface->Unlock(), SurfaceResult::Ok);
    EXPECT_EQ(aSurface->Unlock(), SurfaceResult::NotLocked);
    // Asked while the surface is unlocked, so the null pointer is the reason for the refusal and
    // not an older lock.
    EXPECT_EQ(aSurface->Lock(nullptr), SurfaceResult::InvalidParams);
}

TEST(Surface, CreateRefusesBadSizesAndFormats)
{
    HeadlessDisplay aDisplay;
    // The result pointer is optional. Where it is given it tells why null came back, and it is set
    // to Ok on success as well.
    SurfaceResult aResult = SurfaceResult::Ok;
    EXPECT_EQ(aDisplay.CreateSurface(0, 10, SurfaceMemory::System, nullptr, &aResult), nullptr);
    EXPECT_EQ(aResult, SurfaceResult::InvalidParams);
    // Sizes have an upper limit as well as a lower one.
    EXPECT_EQ(aDisplay.CreateSurface(20000, 10, SurfaceMemory::System, nullptr, &aResult), nullptr);
    EXPECT_EQ(aResult, SurfaceResult::InvalidParams);
    PixelFormat aBad{8, 0xE0, 0x1C, 0x03};
    EXPECT_EQ(aDisplay.CreateSurface(10, 10, SurfaceMemory::System, &aBad, &aResult), nullptr);
    EXPECT_EQ(aResult, SurfaceResult::InvalidPixelFormat);
    // A null format means the current screen format rather than an error.
    auto aDefault = aDisplay.CreateSurface(10, 10, SurfaceMemory::System, nullptr, &aResult);
    ASSERT_NE(aDefault, nullptr);
    EXPECT_EQ(aResult, SurfaceResult::Ok);
    EXPECT_EQ(aDefault->Format(), PixelFormat::Xrgb8888()) << "the desktop's format before the screen opens";
}

TEST(Surface, BltCopiesSameSizeRectanglesAndFailsOutsideWithoutClipping)
{
    HeadlessDisplay aDisplay;
    PixelFormat aFormat = PixelFormat::Xrgb8888();
    auto aSource = aDisplay.CreateSurface(16, 16, SurfaceMemory::System, &aFormat);
    // Neither dimension matches the source, which the whole-surface blit at the end relies on.
    auto aDest = aDisplay.CreateSurface(20, 10, SurfaceMemory::System, &aFormat);
    FillPattern(*aSource);
    ASSERT_EQ(aDest->Fill(nullptr, 0xABCDEF), SurfaceResult::Ok);

    struct Case {
        const char* mName;
        PixelRect mDest;
        PixelRect mSource;
        SurfaceResult mResult;
    };
    // Rectangles are left, top, right, bottom, with right and bottom exclusive: {16, 0, 20, 2}
    // covers columns 16 to 19 and just fits a width of 20. One column further fails as a whole
    // instead of being clipped. Rectangles of unequal size are Unsupported, since Blt does not
    // stretch.
    const Case kCases[] = {
        // name                      dest               source             result
        {"inside", {2, 3, 6, 5}, {1, 1, 5, 3}, SurfaceResult::Ok},
        {"dest right edge", {16, 0, 20, 2}, {0, 0, 4, 2}, SurfaceResult::Ok},
        {"dest past right", {17, 0, 21, 2}, {0, 0, 4, 2}, SurfaceResult::InvalidRect},
        {"dest above", {0, -1, 4, 1}, {0, 0, 4, 2}, SurfaceResult::InvalidRect},
        {"source past bottom", {0, 0, 4, 2}, {0, 15, 4, 17}, SurfaceResult::InvalidRect},
        {"source left of 0", {0, 0, 4, 2}, {-1, 0, 3, 2}, SurfaceResult::InvalidRect},
        {"empty", {0, 0, 0, 0}, {0, 0, 0, 0}, SurfaceResult::InvalidRect},
        {"inverted", {4, 0, 0, 2}, {4, 0, 0, 2}, SurfaceResult::InvalidRect},
        {"sizes differ", {0, 0, 4, 2}, {0, 0, 4, 3}, SurfaceResult::Unsupported},
    };
    for (const Case& aCase : kCases) {
        // A fresh surface for each row, so that pixels copied by one case cannot hide a mistake in
        // the next.
        auto aCheck = aDisplay.CreateSurface(20, 10, SurfaceMemory::System, &aFormat);
        ASSERT_EQ(aCheck->Fill(nullptr, 0xABCDEF), SurfaceResult::Ok);
        EXPECT_EQ(aCheck->Blt(&aCase.mDest, *aSource, &aCase.mSource), aCase.mResult) << aCase.mName;
        for (int32_t y = 0; y < 10; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                // For a refused blit this is false everywhere, so the whole surface must keep its
                // fill: a failure may not leave a partial copy.
                bool anInside = aCase.mResult == SurfaceResult::Ok && x >= aCase.mDest.mLeft &&
                                x < aCase.mDest.mRight && y >= aCase.mDest.mTop && y < aCase.mDest.mBottom;
                // Maps the place back to the source and repeats the formula of FillPattern. In the
                // first case pixel 2,3 comes from 1,1 and must be 1 * 256 + 1 + 1 = 258.
                uint32_t anExpected = anInside
                                          ? static_cast<uint32_t>((aCase.mSource.mTop + y - aCase.mDest.mTop) * 256 +
                                                                  aCase.mSource.mLeft + x - aCase.mDest.mLeft + 1)
                                          : 0xABCDEFu;
                // Stops at the first wrong pixel instead of printing up to 200 failures.
                ASSERT_EQ(PixelAt(*aCheck, x, y), anExpected) << aCase.mName << " at " << x << "," << y;
            }
        }
    }
    // Null rectangles mean the whole surface, and then the sizes must agree.
    EXPECT_EQ(aDest->Blt(nullptr, *aSource, nullptr), SurfaceResult::Unsupported);
}

TEST(Surface, BltRefusesLockedMixedFormatAndForeignSurfaces)
{
    HeadlessDisplay aDisplay;
    HeadlessDisplay anOther;
    PixelFormat a565 = PixelFormat::Rgb565();
    PixelFormat a555 = PixelFormat::Rgb555();
    auto aSource = aDisplay.CreateSurface(8, 8, SurfaceMemory::System, &a565);
    auto aDest = aDisplay.CreateSurface(8, 8, SurfaceMemory::System, &a565);
    auto aMixed = aDisplay.CreateSurface(8, 8, SurfaceMemory::System, &a555);
    auto aForeign = anOther.CreateSurface(8, 8, SurfaceMemory::System, &a565);
    // Both surfaces have 16 bits, but their green masks differ. Blt copies raw values without
    // converting them, so an equal depth is not enough.
    EXPECT_EQ(aDest->Blt(nullptr, *aMixed, nullptr), SurfaceResult::InvalidPixelFormat);
    // Size and format match here, which leaves the other display as the reason.
    EXPECT_EQ(aDest->Blt(nullptr, *aForeign, nullptr), SurfaceResult::InvalidParams);
    EXPECT_EQ(aDest->Blt(nullptr, *aSource, nullptr, 0x80), SurfaceResult::InvalidParams) << "unknown flag";
    SurfaceLock aLock;
    ASSERT_EQ(aSource->Lock(&aLock), SurfaceResult::Ok);
    // Locking the source is enough to stop the blit, although it would just be read.
    EXPECT_EQ(aDest->Blt(nullptr, *aSource, nullptr), SurfaceResult::SurfaceBusy);
    EXPECT_EQ(aSource->Fill(nullptr, 1), SurfaceResult::SurfaceBusy);
    aSource->Unlock();
    // The same call works once the lock is gone, so the lock alone caused the refusal.
    EXPECT_EQ(aDest->Blt(nullptr, *aSource, nullptr), SurfaceResult::Ok);
}

TEST(Surface, ColourKeyedBltLeavesKeyPixelsOut)
{
    HeadlessDisplay aDisplay;
    // Run for 2-byte and 4-byte pixels, as key values are compared at the size of the format.
    for (PixelFormat aFormat : {PixelFormat::Rgb565(), PixelFormat::Xrgb8888()}) {
        auto aSource = aDisplay.CreateSurface(4, 1, SurfaceMemory::System, &aFormat);
        auto aDest = aDisplay.CreateSurface(4, 1, SurfaceMemory::System, &aFormat);
        // Colours and key must be in the format of the surface: this green is 0x07E0 in 565 and
        // 0x00FF00 in 8888.
        uint32_t aKey = aFormat.FromArgb(0xFF00FF00);
        uint32_t aRed = aFormat.FromArgb(0xFFFF0000);
        uint32_t aBlue = aFormat.FromArgb(0xFF0000FF);
        aDest->Fill(nullptr, aBlue);
        aSource->Fill(nullptr, aKey);
        // Columns 2 and 3 become red, while 0 and 1 keep the key colour.
        PixelRect aRight{2, 0, 4, 1};
        aSource->Fill(&aRight, aRed);
        // Asking for the key without having set one is an error, not a plain copy. The destination
        // stays blue for the checks below.
        EXPECT_EQ(aDest->Blt(nullptr, *aSource, nullptr, BltFlag::kSourceColorKey), SurfaceResult::NoColorKey)
            << "a keyed blit needs a key";
        uint32_t aRead = 0;
        EXPECT_EQ(aSource->GetColorKey(&aRead), SurfaceResult::NoColorKey);
        aSource->SetColorKey(aKey);
        EXPECT_EQ(aSource->GetColorKey(&aRead), SurfaceResult::Ok);
        EXPECT_EQ(aRead, aKey);
        ASSERT_EQ(aDest->Blt(nullptr, *aSource, nullptr, BltFlag::kSourceColorKey), SurfaceResult::Ok);
        EXPECT_EQ(PixelAt(*aDest, 0, 0), aBlue) << aFormat.mBitsPerPixel;
        EXPECT_EQ(PixelAt(*aDest, 1, 0), aBlue);
        EXPECT_EQ(PixelAt(*aDest, 2, 0), aRed);
        EXPECT_EQ(PixelAt(*aDest, 3, 0), aRed);
        // The key is still set, but counts for nothing without the flag, so the key pixels now
        // replace the blue.
        ASSERT_EQ(aDest->Blt(nullptr, *aSource, nullptr), SurfaceResult::Ok) << "unkeyed copies all";
        EXPECT_EQ(PixelAt(*aDest, 0, 0), aKey);
        aSource->ClearColorKey();
        EXPECT_EQ(aSource->GetColorKey(nullptr), SurfaceResult::NoColorKey);
    }
}

TEST(Surface, OverlappingBltWithinOneSurfaceMovesPixelsIntact)
{
    HeadlessDisplay aDisplay;
    PixelFormat aFormat = PixelFormat::Xrgb8888();
    // Both directions are needed, because a copying order that suits one spoils the other. With a
    // shift of 3, going from the top down would overwrite row 7 with row 4 before row 7 had been
    // read.
    for (int32_t aShift : {-3, 3}) {
        auto aSurface = aDisplay.CreateSurface(16, 16, SurfaceMemory::System, &aFormat);
        FillPattern(*aSurface);
        PixelRect aSource{4, 4, 12, 12};
        // The shifts give {1, 1, 9, 9} and {7, 7, 15, 15}: both lie inside the surface and overlap
        // the source.
        PixelRect aDest{4 + aShift, 4 + aShift, 12 + aShift, 12 + aShift};
        ASSERT_EQ(aSurface->Blt(&aDest, *aSurface, &aSource), SurfaceResult::Ok);
        for (int32_t y = 0; y < 8; ++y) {
            // Compares with the pattern as it was before the blit: the first pixel moved came from
            // 4,4 and must be 4 * 256 + 4 + 1 = 1029.
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(PixelAt(*aSurface, aDest.mLeft + x, aDest.mTop + y),
                          static_cast<uint32_t>((4 + y) * 256 + 4 + x + 1))
                    << "shift " << aShift << " at " << x << "," << y;
        }
    }
}

TEST(Display, OpenScreenMakesThePrimaryForTheMode)
{
    HeadlessDisplay aDisplay;
    ScreenRequest aWindowed;
    ASSERT_EQ(aDisplay.OpenScreen(aWindowed), SurfaceResult::Ok);
    // This handle is kept past the next OpenScreen, to see what becomes of a primary whose screen
    // was replaced.
    auto aPrimary = aDisplay.Primary();
    ASSERT_NE(aPrimary, nullptr);
    EXPECT_TRUE(aPrimary->IsPrimary());
    EXPECT_EQ(aPrimary->Width(), 640);
    EXPECT_EQ(aPrimary->Height(), 480);
    EXPECT_EQ(aPrimary->Format(), PixelFormat::Xrgb8888()) << "windowed: the desktop's 32 bits";
    EXPECT_EQ(aDisplay.BackBuffer(), nullptr);
    EXPECT_EQ(aPrimary->Flip(), SurfaceResult::Unsupported) << "no back buffer in a window";

    ScreenRequest aFull;
    aFull.mFullScreen = true;
    // An open screen need not be closed first: opening again replaces it.
    ASSERT_EQ(aDisplay.OpenScreen(aFull), SurfaceResult::Ok);
    EXPECT_TRUE(aPrimary->IsLost()) << "the old primary is no longer the screen";
    auto aFront = aDisplay.Primary();
    auto aBack = aDisplay.BackBuffer();
    ASSERT_NE(aBack, nullptr);
    EXPECT_EQ(aFront->Format(), PixelFormat::Rgb565()) << "full screen at the asked 16 bits";
    EXPECT_EQ(aFront->BackBuffer(), aBack);
    aFront->Fill(nullptr, 0x1111);
    aBack->Fill(nullptr, 0x2222);
    // Flip exchanges the pixels, not the objects: aFront is still the screen afterwards and aBack
    // still the back buffer, so callers can keep both handles.
    ASSERT_EQ(aFront->Flip(), SurfaceResult::Ok);
    EXPECT_EQ(PixelAt(*aFront, 5, 5), 0x2222u);
    EXPECT_EQ(PixelAt(*aBack, 5, 5), 0x1111u);
    EXPECT_EQ(aDisplay.ScreenFormat(), PixelFormat::Rgb565());

    aFull.mFullScreenBits = 24;
    // A refused mode leaves no screen open: the one from before is not kept.
    EXPECT_EQ(aDisplay.OpenScreen(aFull), SurfaceResult::ModeRefused);
    EXPECT_FALSE(aDisplay.IsOpen());
}

TEST(Display, FullScreenDepthFallsBackToTheDesktopsWhereTheDisplayHasNoSuchMode)
{
    struct Case {
        const char* mName;
        int32_t mAsked;
        std::vector<int32_t> mModes;
        int32_t mDesktop;
        int32_t mShown;
    };
    // A missing 16 or 32 gives way to the desktop depth. 24 is passed on unchanged even where the
    // desktop has 32, which leaves it to OpenScreen to refuse it.
    const Case kCases[] = {
        {"today's display: no 16-bit mode", 16, {32}, 32, 32},       {"a display that has it", 16, {16, 32}, 32, 16},
        {"32 asked on a 16-bit-only display", 32, {16}, 16, 16},     {"32 asked and had", 32, {32}, 32, 32},
        {"a depth no display has stays as asked", 24, {32}, 32, 24},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(FullScreenDepth(aCase.mAsked, aCase.mModes, aCase.mDesktop), aCase.mShown) << aCase.mName;

    HeadlessDisplay aDisplay;
    // The third number is the depth. With 32 as the one full-screen depth, the 16 asked for below
    // has to fall back.
    aDisplay.SetDesktop({1920, 1080, 32, 60});
    aDisplay.SetFullScreenDepths({32});
    ScreenRequest aFull;
    aFull.mFullScreen = true;
    aFull.mFullScreenBits = 16;
    ASSERT_EQ(aDisplay.OpenScreen(aFull), SurfaceResult::Ok);
    EXPECT_EQ(aDisplay.Primary()->Format(), PixelFormat::Xrgb8888()) << "shown at the desktop's depth, not emulated";
    EXPECT_EQ(aDisplay.BackBuffer()->Format(), PixelFormat::Xrgb8888());
    // A default request means a window, which takes its format from the desktop.
    ASSERT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    EXPECT_EQ(aDisplay.Primary()->Format(), PixelFormat::Xrgb8888()) << "the same as in a window";
}

TEST(Display, WindowedOnAnUnusableDesktopDepthIsRefused)
{
    HeadlessDisplay aDisplay;
    // The primary of a window takes the desktop depth, and 24 bits is not a usable format.
    aDisplay.SetDesktop({1024, 768, 24, 60});
    EXPECT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::InvalidPixelFormat);
    ScreenRequest aFull;
    aFull.mFullScreen = true;
    EXPECT_EQ(aDisplay.OpenScreen(aFull), SurfaceResult::Ok) << "full screen does not depend on the desktop";
    // With a depth of 16 the same request succeeds, and the primary gets the 565 layout.
    aDisplay.SetDesktop({1024, 768, 16, 60});
    ASSERT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    EXPECT_EQ(aDisplay.Primary()->Format(), PixelFormat::Rgb565());
    aDisplay.FailNextOpen(SurfaceResult::ExclusiveRefused);
    EXPECT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::ExclusiveRefused);
    EXPECT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok) << "a planned failure happens once";
}

TEST(Display, LostScreenLosesPrimaryAndVideoSurfacesUntilReopened)
{
    HeadlessDisplay aDisplay;
    ASSERT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    auto aPrimary = aDisplay.Primary();
    // With no format given, both surfaces take that of the screen, so the blits between them and
    // the primary are not refused for mixed formats.
    auto aVideo = aDisplay.CreateSurface(64, 64, SurfaceMemory::Video);
    auto aSystem = aDisplay.CreateSurface(64, 64, SurfaceMemory::System);
    PixelRect aCorner{0, 0, 64, 64};
    // The blit works before the loss, so the failures that follow come from the loss alone.
    ASSERT_EQ(aPrimary->Blt(&aCorner, *aSystem, nullptr), SurfaceResult::Ok);

    aDisplay.LoseScreen();
    EXPECT_TRUE(aDisplay.IsLost());
    EXPECT_EQ(aPrimary->Blt(&aCorner, *aSystem, nullptr), SurfaceResult::SurfaceLost);
    EXPECT_EQ(aVideo->Blt(nullptr, *aSystem, nullptr), SurfaceResult::SurfaceLost);
    EXPECT_EQ(aSystem->Fill(nullptr, 7), SurfaceResult::Ok) << "system memory survives";
    SurfaceLock aLock;
    EXPECT_EQ(aVideo->Lock(&aLock), SurfaceResult::SurfaceLost);
    // Restoring has an order: the screen must be opened again first, then each video surface
    // restored before use.
    EXPECT_EQ(aVideo->Restore(), SurfaceResult::SurfaceLost) << "nothing comes back before the screen";
    // Even a forced Present shows nothing while the screen is lost.
    EXPECT_FALSE(aDisplay.Present(true));

    ASSERT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    EXPECT_FALSE(aDisplay.IsLost());
    // Reopening made a new primary. Code must fetch it with Primary() instead of keeping the old
    // handle.
    EXPECT_EQ(aPrimary->Restore(), SurfaceResult::SurfaceLost) << "an old primary never returns";
    // Reopening alone does not bring a video surface back into use; this call does. What its
    // pixels hold afterwards is not checked, so draw them again.
    EXPECT_EQ(aVideo->Restore(), SurfaceResult::Ok);
    EXPECT_EQ(aVideo->Blt(nullptr, *aSystem, nullptr), SurfaceResult::Ok);
    EXPECT_EQ(aDisplay.Primary()->Blt(&aCorner, *aSystem, nullptr), SurfaceResult::Ok);
}

TEST(Display, VideoMemoryBudgetRunsOutAndComesBack)
{
    HeadlessDisplay aDisplay;
    PixelFormat aFormat = PixelFormat::Xrgb8888();
    // One surface takes 64 * 64 * 4 = 16384 bytes and the limit is 32768. Two fit exactly, so even
    // a few bytes counted for padding would make the second fail.
    aDisplay.SetVideoMemoryLimit(64 * 64 * 4 * 2);
    auto aFirst = aDisplay.CreateSurface(64, 64, SurfaceMemory::Video, &aFormat);
    auto aSecond = aDisplay.CreateSurface(64, 64, SurfaceMemory::Video, &aFormat);
    ASSERT_NE(aFirst, nullptr);
    ASSERT_NE(aSecond, nullptr);
    SurfaceResult aResult = SurfaceResult::Ok;
    EXPECT_EQ(aDisplay.CreateSurface(64, 64, SurfaceMemory::Video, &aFormat, &aResult), nullptr);
    EXPECT_EQ(aResult, SurfaceResult::OutOfMemory);
    EXPECT_NE(aDisplay.CreateSurface(64, 64, SurfaceMemory::System, &aFormat), nullptr)
        << "system memory is not budgeted";
    // Dropping the handle gives its bytes back to the budget, which makes room for one more
    // surface.
    aFirst.reset();
    EXPECT_NE(aDisplay.CreateSurface(64, 64, SurfaceMemory::Video, &aFormat), nullptr);
}

TEST(Display, PresentShowsThePrimaryOnlyWhenItChanged)
{
    HeadlessDisplay aDisplay;
    EXPECT_FALSE(aDisplay.Present()) << "nothing to show before the screen opens";
    ASSERT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    auto aPrimary = aDisplay.Primary();
    EXPECT_TRUE(aDisplay.Present()) << "the first frame is shown";
    EXPECT_FALSE(aDisplay.Present());
    PixelRect aDot{10, 20, 11, 21};
    // Fill marks the primary as changed. The top byte is unused in this format and comes out as
    // 0xFF in the presented frame.
    aPrimary->Fill(&aDot, 0x00FF8040);
    SurfaceLock aLock;
    aPrimary->Lock(&aLock);
    // The change is held over, not lost: the first Present after the unlock shows it.
    EXPECT_FALSE(aDisplay.Present()) << "a locked primary is not shown";
    aPrimary->Unlock();
    EXPECT_TRUE(aDisplay.Present());
    EXPECT_FALSE(aDisplay.Present());
    EXPECT_TRUE(aDisplay.Present(true));
    // The three are the first frame, the dot and the forced one. Calls that returned false are not
    // counted.
    EXPECT_EQ(aDisplay.PresentCount(), 3u);
    PresentedFrame aFrame = aDisplay.LastFrame();
    ASSERT_EQ(aFrame.mWidth, 640);
    EXPECT_EQ(aFrame.At(10, 20), 0xFFFF8040u);
    // The right edge of the dot is exclusive, so column 11 still has the black the primary started
    // with.
    EXPECT_EQ(aFrame.At(11, 20), 0xFF000000u);
    EXPECT_EQ(aFrame.mNumber, 3u);
}

// A changing frame once reached the window a hundred times a second, more than any screen shows,
// at the cost of scaling and handing over each: now at most once per refresh interval.
TEST(Display, ChangedFramesAreShownAtMostOncePerInterval)
{
    // The display measures the interval with the installed clock, so the test sets the times
    // exactly and does not wait.
    Platform::VirtualClock aClock(1000);
    Platform::ScopedClock aScopedClock(&aClock);
    HeadlessDisplay aDisplay;
    aDisplay.SetMinPresentInterval(16);
    ASSERT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    auto aPrimary = aDisplay.Primary();
    // One filled pixel is enough to count as a change.
    auto aChange = [&](uint32_t theColour) {
        PixelRect aDot{0, 0, 1, 1};
        aPrimary->Fill(&aDot, theColour);
    };
    EXPECT_TRUE(aDisplay.Present()) << "the first frame is shown at once";
    aChange(0x00112233);
    aClock.Advance(10);
    EXPECT_FALSE(aDisplay.Present()) << "10 ms after the last frame: held back";
    // Changed again before the first change was shown: the two merge into one frame, and
    // 0x00112233 never appears.
    aChange(0x00445566);
    aClock.Advance(5);
    EXPECT_FALSE(aDisplay.Present());
    // Now at tick 1016, exactly 16 ms after the frame shown at 1000, so the limit itself is
    // enough. The refused calls at 1010 and 1015 did not start the interval anew.
    aClock.Advance(1);
    EXPECT_TRUE(aDisplay.Present()) << "the held-back change is shown once the interval has passed";
    EXPECT_EQ(aDisplay.LastFrame().At(0, 0), 0xFF445566u) << "the latest frame";
    aClock.Advance(100);
    EXPECT_FALSE(aDisplay.Present()) << "nothing changed: nothing shown however long it has been";
    aChange(0x00778899);
    EXPECT_TRUE(aDisplay.Present(true)) << "a forced showing (the window was uncovered) does not wait";
    // Frames were shown at ticks 1000, 1016 and 1116.
    EXPECT_EQ(aDisplay.PresentCount(), 3u);
    // The clock has not moved since the forced frame, so an interval above 0 would hold the next
    // change back.
    aDisplay.SetMinPresentInterval(0);
    aChange(0x00AABBCC);
    EXPECT_TRUE(aDisplay.Present()) << "no limit";
}

TEST(Display, CursorThreadDrawsOnThePrimaryUnderTheLockWhileTheMainThreadPresents)
{
    HeadlessDisplay aDisplay;
    ASSERT_EQ(aDisplay.OpenScreen(ScreenRequest{}), SurfaceResult::Ok);
    auto aPrimary = aDisplay.Primary();
    auto aCursor = aDisplay.CreateSurface(64, 64, SurfaceMemory::System);
    aCursor->Fill(nullptr, 0x00FFFFFF);
    std::thread aCursorThread([&] {
        for (int32_t i = 0; i < 200; ++i) {
            // The mutex is recursive, so a thread may hold it around calls that take it again.
            // Holding it keeps Present from reading a half-drawn cursor.
            std::lock_guard<std::recursive_mutex> aLock(aDisplay.Lock());
            // The last place is 199 to 263 both ways, inside 640 by 480, so no blit runs over an
            // edge and gets refused.
            PixelRect aPlace{i, i, i + 64, i + 64};
            ASSERT_EQ(aPrimary->Blt(&aPlace, *aCursor, nullptr), SurfaceResult::Ok);
        }
    });
    // The results are not checked: whether a frame has changed depends on how the two threads
    // happen to run.
    for (int32_t i = 0; i < 50; ++i)
        aDisplay.Present();
    // After the join no drawing is left, so the last Present either shows the final cursor or
    // finds it already shown.
    aCursorThread.join();
    aDisplay.Present();
    // 199 + 63 = 262 is the last row and column covered by the final blit.
    EXPECT_EQ(aDisplay.LastFrame().At(199 + 63, 199 + 63), 0xFFFFFFFFu);
}

TEST(Display, HeadlessFrameIsWrittenAsPng)
{
    TestSupport::TempDir aDir;
    HeadlessDisplay aDisplay;
    ScreenRequest aRequest;
    aRequest.mWidth = 4;
    aRequest.mHeight = 3;
    aRequest.mFullScreen = true; // 16-bit frame: written as the 8-bit channels it reads back as
    ASSERT_EQ(aDisplay.OpenScreen(aRequest), SurfaceResult::Ok);
    PixelRect aPixel{1, 2, 2, 3};
    aDisplay.Primary()->Fill(&aPixel, PixelFormat::Rgb565().FromArgb(0xFFFF0000));
    // Set before Present, which then writes each shown frame to this folder under its number.
    // WriteLastFramePng writes the same frame again where the caller wants it.
    aDisplay.SetFrameFolder(aDir.Path());
    ASSERT_TRUE(aDisplay.Present());
    std::string aPath = aDir.File("last.png");
    std::string anError;
    ASSERT_TRUE(aDisplay.WriteLastFramePng(aPath, &anError)) << anError;

    for (const std::string& aFile : {aPath, aDir.File("frame-000001.png")}) {
        png_image anImage{};
        // libpng needs the version set, and the rest of the struct zeroed, before the read begins.
        anImage.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&anImage, aFile.c_str())) << aFile;
        // Chosen between begin and finish, which converts to it. Bytes in the order B, G, R, A
        // read as 0xAARRGGBB from a little-endian uint32_t.
        anImage.format = PNG_FORMAT_BGRA;
        std::vector<uint32_t> aPixels(anImage.width * anImage.height);
        // A row stride of 0 means rows without padding, so a pixel is found at y * width + x.
        ASSERT_TRUE(png_image_finish_read(&anImage, nullptr, aPixels.data(), 0, nullptr));
        ASSERT_EQ(anImage.width, 4u);
        ASSERT_EQ(anImage.height, 3u);
        // Row 2, column 1 of a frame 4 wide. The red put in as 0xFF kept its top five bits in the
        // 16-bit frame and reads back as 0xF8.
        EXPECT_EQ(aPixels[2 * 4 + 1], 0xFFF80000u) << aFile;
        EXPECT_EQ(aPixels[0], 0xFF000000u) << aFile;
    }
    HeadlessDisplay anEmpty;
    EXPECT_FALSE(anEmpty.WriteLastFramePng(aDir.File("none.png"), &anError)) << "no frame shown yet";
}

} // namespace
