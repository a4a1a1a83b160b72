// The display device on the headless platform display: result codes and error texts of every
// set-up step, the screen's format, repeated set-up with surviving images, presenting, a lost
// screen, and the re-entrant display lock.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "tests/graphics/DisplayTestSupport.h"

using namespace Quib;
using Platform::SurfaceResult;

namespace {

// Each test gets its own headless display and a device that opens nothing until Init runs, so a
// test can first inject a failure or change the desktop. The two helpers return Init's code
// unchecked. Calling them one after the other on the same device is how the tests repeat a set-up
// or switch between windowed and full screen.
class DDInterfaceFixture : public ::testing::Test {
protected:
    Platform::HeadlessDisplay mPlatform;
    std::unique_ptr<DDInterface> mDD = std::make_unique<DDInterface>(nullptr);

    // The device goes first, while mPlatform, whose address Init was given, is still alive. Images
    // a test holds as locals are gone before this runs.
    ~DDInterfaceFixture() override { mDD.reset(); }

    // The 16 does not decide a window's format. ScreenFormatsAndAddTables gets 32 bits from this
    // very call, because a window takes the desktop's depth.
    int32_t InitWindowed() { return mDD->Init(&mPlatform, true, 64, 48, 16); }
    // Here the depth is a real request: 16 gives a 5-6-5 screen, and 24 is refused as a mode
    // change.
    int32_t InitFullScreen(int32_t theBits = 16) { return mDD->Init(&mPlatform, false, 64, 48, theBits); }
};

struct StepCase {
    const char* mName;
    bool mWindowed;
    const char* mStep; // injected through FailNextStep; null: through the platform
    // With a null mStep this value also decides which step fails: ExclusiveRefused stops
    // SetCooperativeLevel, ModeRefused stops SetDisplayMode and OutOfMemory stops the full-screen
    // primary surface.
    SurfaceResult mResult;
    int32_t mExpected;
    const char* mText; // expected mErrorString; null: unchanged ("")
};

// In the rows that name a step, the expected text is that name, a colon and the DirectX name of
// the injected result, so renaming a step in the device means changing both strings. A failed
// surface gives RESULT_SURFACE_FAIL, a failed clipper the general RESULT_FAIL.
const StepCase kSteps[] = {
    {"windowed_primary", true, "CreateSurface Windowed Primary", SurfaceResult::OutOfMemory, RESULT_SURFACE_FAIL,
     "CreateSurface Windowed Primary: E_OUTOFMEMORY"},
    {"windowed_draw_surface", true, "CreateSurface Windowed DrawSurface", SurfaceResult::OutOfMemory,
     RESULT_SURFACE_FAIL, "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"},
    {"windowed_clipper", true, "CreateClipper Windowed", SurfaceResult::InvalidParams, RESULT_FAIL,
     "CreateClipper Windowed: DDERR_INVALIDPARAMS"},
    {"old_cursor_area", true, "CreateSurface OldCursorArea", SurfaceResult::OutOfMemory, RESULT_SURFACE_FAIL,
     "CreateSurface OldCursorArea: E_OUTOFMEMORY"},
    {"new_cursor_area", false, "CreateSurface NewCursorArea", SurfaceResult::InvalidParams, RESULT_SURFACE_FAIL,
     "CreateSurface NewCursorArea: DDERR_INVALIDPARAMS"},
    {"full_screen_exclusive", false, nullptr, SurfaceResult::ExclusiveRefused, RESULT_EXCLUSIVE_FAIL,
     "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE"},
    {"full_screen_mode", false, nullptr, SurfaceResult::ModeRefused, RESULT_DISPCHANGE_FAIL,
     "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"},
    {"full_screen_primary", false, nullptr, SurfaceResult::OutOfMemory, RESULT_SURFACE_FAIL,
     "CreateSurface FullScreen Primary: E_OUTOFMEMORY"},
    {"back_buffer", false, "GetAttachedSurface", SurfaceResult::NotOpen, RESULT_SURFACE_FAIL,
     "GetAttachedSurface: DDERR_NOTINITIALIZED"},
    {"full_screen_draw_surface", false, "CreateSurface FullScreen DrawSurface", SurfaceResult::OutOfMemory,
     RESULT_SURFACE_FAIL, "CreateSurface FullScreen DrawSurface: E_OUTOFMEMORY"},
    {"full_screen_clipper", false, "CreateClipper FullScreen", SurfaceResult::Unsupported, RESULT_FAIL,
     "CreateClipper FullScreen: DDERR_UNSUPPORTED"},
    {"windowed_lost_open", true, nullptr, SurfaceResult::SurfaceLost, RESULT_SURFACE_FAIL,
     "CreateSurface Windowed Primary: DDERR_SURFACELOST"},
    {"windowed_bad_depth", true, nullptr, SurfaceResult::InvalidPixelFormat, RESULT_INVALID_COLORDEPTH, nullptr},
};

// Every row runs in a fixture of its own, so an injected failure cannot leak into the next row.
class DDInterfaceStep : public DDInterfaceFixture, public ::testing::WithParamInterface<StepCase> { };

} // namespace

// Row back_buffer, for example, arms GetAttachedSurface with NotOpen. InitFullScreen then returns
// RESULT_SURFACE_FAIL and leaves "GetAttachedSurface: DDERR_NOTINITIALIZED" in mErrorString.
TEST_P(DDInterfaceStep, FailingStepGivesItsCodeAndText)
{
    const StepCase& c = GetParam();
    if (c.mStep != nullptr)
        mDD->FailNextStep(c.mStep, c.mResult);
    else
        mPlatform.FailNextOpen(c.mResult);
    const int32_t aResult = c.mWindowed ? InitWindowed() : InitFullScreen();
    EXPECT_EQ(aResult, c.mExpected) << DDInterface::ResultToString(aResult);
    EXPECT_EQ(mDD->mErrorString, c.mText != nullptr ? c.mText : "");
    // A set-up that stopped half way must not look usable: the flag stays down and Redraw refuses,
    // although some surfaces may already have been made.
    EXPECT_FALSE(mDD->mInitialized);
    EXPECT_FALSE(mDD->Redraw(nullptr));
    // The failure was one run's: the next set-up succeeds and releases what the failed one left.
    EXPECT_EQ(c.mWindowed ? InitWindowed() : InitFullScreen(), RESULT_OK);
    EXPECT_TRUE(mDD->Redraw(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Steps, DDInterfaceStep, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& theInfo) {
                             // The row's name becomes the end of the test's name. GoogleTest
                             // accepts only letters, digits and underscores there and needs each
                             // name to be unique, which a new row has to respect.
                             return std::string(theInfo.param.mName);
                         });

// One unsupported depth gives two different answers. A window must live with the desktop's 24 bits
// and fails on the colour depth, while full screen asks for a mode of its own and fails on the
// mode change.
TEST_F(DDInterfaceFixture, DepthsTheScreenCannotHave)
{
    // Reading the desktop, changing one field and writing it back keeps its size and refresh rate
    // as they were.
    Platform::DisplayMode aDesktop = mPlatform.Desktop();
    aDesktop.mBitsPerPixel = 24;
    mPlatform.SetDesktop(aDesktop);
    // A text set beforehand tells "left alone" from "cleared", which an empty string could not.
    mDD->mErrorString = "earlier";
    EXPECT_EQ(InitWindowed(), RESULT_INVALID_COLORDEPTH);
    EXPECT_EQ(mDD->mErrorString, "earlier") << "the colour-depth answer leaves the text alone";
    EXPECT_EQ(InitFullScreen(24), RESULT_DISPCHANGE_FAIL);
    EXPECT_EQ(mDD->mErrorString, "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE");
    // Without a platform the set-up fails with the create code, whatever mode is asked for.
    EXPECT_EQ(mDD->Init(nullptr, true, 64, 48, 16), RESULT_DD_CREATE_FAIL);
    EXPECT_EQ(mDD->mErrorString, "DirectDrawCreate: DDERR_INVALIDPARAMS");
}

TEST(DDInterface, ResultNames)
{
    // The position in this list is the numeric value of the code, so the order must follow the
    // RESULT_ constants.
    const char* kNames[] = {"RESULT_OK",
                            "RESULT_FAIL",
                            "RESULT_DD_CREATE_FAIL",
                            "RESULT_SURFACE_FAIL",
                            "RESULT_EXCLUSIVE_FAIL",
                            "RESULT_DISPCHANGE_FAIL",
                            "RESULT_INVALID_COLORDEPTH"};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(DDInterface::ResultToString(i), kNames[i]);
    // 7 is the first value without a name, yet Init can return it: ThreeDAskedForCannotStart gets
    // it when 3D cannot start.
    EXPECT_EQ(DDInterface::ResultToString(7), "RESULT_UNKNOWN");
    EXPECT_EQ(DDInterface::ResultToString(-1), "RESULT_UNKNOWN");

    EXPECT_EQ(DirectXErrorName(DisplayResultCode(SurfaceResult::SurfaceLost)), "DDERR_SURFACELOST");
    EXPECT_EQ(DirectXErrorName(DisplayResultCode(SurfaceResult::InvalidPixelFormat)), "DDERR_INVALIDPIXELFORMAT");
    // The number is printed as an unsigned 32-bit value: 2^32 - 1000 is 0xFFFFFC18. Small values
    // are not padded, so 0x1a below gives just two digits.
    EXPECT_EQ(DirectXErrorName(-1000), "fffffc18") << "a code not in the table, as eight hex digits";
    EXPECT_EQ(DirectXErrorName(0x1a), "1a");

    DDInterface aDD(nullptr);
    // CheckResult answers true when there is an error. Zero means success and leaves the text as
    // it was. No set-up is needed for either call.
    EXPECT_FALSE(aDD.CheckResult(0, "Anything"));
    EXPECT_EQ(aDD.mErrorString, "");
    EXPECT_TRUE(aDD.CheckResult(DisplayResultCode(SurfaceResult::SurfaceBusy), "Lock"));
    EXPECT_EQ(aDD.mErrorString, "Lock: DDERR_SURFACEBUSY");
}

TEST_F(DDInterfaceFixture, ScreenFormatsAndAddTables)
{
    ASSERT_EQ(InitFullScreen(16), RESULT_OK);
    EXPECT_EQ(mDD->mRGBBits, 16);
    EXPECT_EQ(mDD->mRedShift, 11);
    EXPECT_EQ(mDD->mGreenShift, 5);
    EXPECT_EQ(mDD->mBlueShift, 0);
    EXPECT_EQ(mDD->mRedBits, 5);
    EXPECT_EQ(mDD->mGreenBits, 6);
    EXPECT_EQ(mDD->mBlueBits, 5);
    // An add table is indexed by the sum of two channel values. Two 5-bit values add up to at most
    // 31 + 31 = 62, hence 63 entries; 6 bits need 127 and 8 bits 511.
    ASSERT_EQ(mDD->mRedAddTable.size(), 63u);
    ASSERT_EQ(mDD->mGreenAddTable.size(), 127u);
    EXPECT_EQ(mDD->mRedAddTable[30], 30);
    // Up to the channel's maximum an entry equals its index; above it the entry stays at the
    // maximum, so adding colours saturates and does not spill into the next channel.
    EXPECT_EQ(mDD->mRedAddTable[31], 31);
    EXPECT_EQ(mDD->mRedAddTable[62], 31);
    EXPECT_EQ(mDD->mGreenAddTable[126], 63);
    EXPECT_NE(mDD->mSecondarySurface, nullptr) << "the back buffer";

    // This second set-up runs on the same device with no teardown between, and all the format
    // fields must now describe the 32-bit desktop.
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    EXPECT_EQ(mDD->mRGBBits, 32);
    EXPECT_EQ(mDD->mRedMask, 0xFF0000u);
    EXPECT_EQ(mDD->mRedShift, 16);
    EXPECT_EQ(mDD->mGreenShift, 8);
    EXPECT_EQ(mDD->mRedBits, 8);
    EXPECT_EQ(mDD->mBlueAddTable.size(), 511u);
    EXPECT_EQ(mDD->mInitCount, 2);
    ASSERT_NE(mDD->GetScreenImage(), nullptr);
    EXPECT_EQ(mDD->GetScreenImage()->mWidth, 64);
    // The screen image wraps the draw surface and is no copy of it, so what is painted on the
    // image is what Redraw presents.
    EXPECT_EQ(mDD->GetScreenImage()->mSurface, mDD->mDrawSurface);
}

TEST_F(DDInterfaceFixture, RefreshRates)
{
    const struct {
        int32_t mHz;
        // Rates of 0 and 59 both come out as 60, while 75 and 100 are kept.
        uint32_t mRate;
        // Whole milliseconds, rounded down: 1000 / 60 = 16.7 gives 16 and 1000 / 75 = 13.3 gives
        // 13.
        uint32_t mMs;
    } kCases[] = {{0, 60, 16}, {59, 60, 16}, {75, 75, 13}, {100, 100, 10}};
    for (const auto& c : kCases) {
        Platform::DisplayMode aDesktop = mPlatform.Desktop();
        aDesktop.mRefreshRate = c.mHz;
        // The rate is taken from the desktop at set-up, so the desktop has to change before
        // InitWindowed.
        mPlatform.SetDesktop(aDesktop);
        ASSERT_EQ(InitWindowed(), RESULT_OK);
        EXPECT_EQ(mDD->mRefreshRate, c.mRate) << c.mHz << " Hz";
        EXPECT_EQ(mDD->mMillisecondsPerFrame, c.mMs) << c.mHz << " Hz";
    }
}

// Three kinds of image go through repeated set-ups: one with memory pixels and a surface, one
// whose pixels live only on its surface, and one that never had a surface. Each must come out in
// the same state, with its surface, if it has one, in the new screen's format.
TEST_F(DDInterfaceFixture, ImagesSurviveRepeatedSetUp)
{
    ASSERT_EQ(InitFullScreen(16), RESULT_OK);
    const std::vector<uint32_t> aPixels = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    auto aPlain = DisplayTest::SurfaceImage(*mDD, aPixels, 2, 2);
    auto aSurfaceOnly = DisplayTest::SurfaceImage(*mDD, aPixels, 2, 2);
    aSurfaceOnly->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0), DRAW_NORMAL); // drawn on the surface only
    // From here the surface holds the only copy of the pixels, so a set-up has to carry them over
    // from the old surface before replacing it.
    aSurfaceOnly->ConvertToSurfaceOnly();
    auto aMemoryOnly = std::make_unique<DDImage>(mDD.get());
    aMemoryOnly->SetBits(aPixels.data(), 2, 2);
    ASSERT_EQ(aSurfaceOnly->mBits, nullptr);
    DDImage* anOldScreen = mDD->GetScreenImage();
    (void)anOldScreen;

    for (int aRound = 0; aRound < 3; ++aRound) {
        // The start was 16-bit full screen and the rounds go windowed, full screen, windowed, so
        // the format changes between 16 and 32 bits each time.
        ASSERT_EQ(aRound % 2 ? InitFullScreen(16) : InitWindowed(), RESULT_OK);
        ASSERT_NE(aPlain->mSurface, nullptr) << "round " << aRound;
        EXPECT_EQ(aPlain->mSurface->Format().mBitsPerPixel, mDD->mRGBBits);
        ASSERT_NE(aSurfaceOnly->mSurface, nullptr);
        EXPECT_TRUE(aSurfaceOnly->mSurfaceOnly);
        EXPECT_EQ(aSurfaceOnly->mBits, nullptr) << "surface-only again after the reset";
        EXPECT_EQ(aMemoryOnly->mSurface, nullptr) << "never had one, gets none";
        // GetBits hands out memory pixels although mBits was null a moment ago. The
        // ConvertToSurfaceOnly at the end of the round restores the surface-only state that the
        // next round tests.
        const uint32_t* aBits = aSurfaceOnly->GetBits();
        ASSERT_NE(aBits, nullptr);
        // Full red is 31 in five bits and comes back as 31 * 8 = 0xF8.
        EXPECT_EQ(aBits[0], 0xFFF80000u) << "the surface-only drawing survived";
        // 0xAA keeps its top five bits (0xA8), 0xBB its top six (0xB8) and 0xCC its top five
        // (0xC8). The loss happens once: the dropped bits are zero now, so later trips through 16
        // bits change nothing.
        EXPECT_EQ(aBits[3], 0xFFA8B8C8u) << "16-bit rounding of 0xAABBCC, kept since";
        aSurfaceOnly->ConvertToSurfaceOnly();
    }
    EXPECT_EQ(aPlain->GetBits()[1], 0xFF445566u) << "memory pixels were kept all along";
    // After four set-ups the count would be higher if replaced screen or cursor images stayed
    // registered.
    EXPECT_EQ(mDD->mDDImageSet.size(), 6u) << "three images, the screen and the two cursor areas";
}

TEST_F(DDInterfaceFixture, RedrawPresentsTheDrawSurface)
{
    EXPECT_FALSE(mDD->Redraw(nullptr)) << "before any set-up";
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    Graphics g(mDD->GetScreenImage());
    g.SetColor(Color(0, 0, 255));
    g.FillRect(0, 0, 64, 48);
    ASSERT_TRUE(mDD->Redraw(nullptr));
    // Redraw copies the draw surface to the screen; the platform's Present then produces the frame
    // that LastFrame shows.
    ASSERT_TRUE(mPlatform.Present());
    EXPECT_EQ(mPlatform.LastFrame().At(63, 47), 0xFF0000FFu);

    g.SetColor(Color(255, 0, 0));
    g.FillRect(0, 0, 64, 48);
    // The rectangle is x, y, width, height, so it covers columns 10 to 39 and rows 20 to 29. The
    // points below sit on its corners and just outside them, where the blue of the first frame
    // must remain.
    const Rect aClip(10, 20, 30, 10);
    ASSERT_TRUE(mDD->Redraw(&aClip));
    ASSERT_TRUE(mPlatform.Present());
    EXPECT_EQ(mPlatform.LastFrame().At(10, 20), 0xFFFF0000u);
    EXPECT_EQ(mPlatform.LastFrame().At(39, 29), 0xFFFF0000u);
    EXPECT_EQ(mPlatform.LastFrame().At(9, 20), 0xFF0000FFu) << "outside the clip";
    EXPECT_EQ(mPlatform.LastFrame().At(40, 29), 0xFF0000FFu);

    ASSERT_EQ(InitFullScreen(16), RESULT_OK);
    // g was built on the screen image of the earlier set-up, so drawing now goes through a
    // Graphics on the image GetScreenImage returns after Init.
    Graphics g2(mDD->GetScreenImage());
    g2.SetColor(Color(0, 255, 0));
    g2.FillRect(0, 0, 64, 48);
    ASSERT_TRUE(mDD->Redraw(nullptr)) << "blit to the back buffer and flip";
    ASSERT_TRUE(mPlatform.Present());
    // Full green is 63 in six bits and comes back as 63 * 4 = 0xFC.
    EXPECT_EQ(mPlatform.LastFrame().At(5, 5), 0xFF00FC00u);
}

TEST_F(DDInterfaceFixture, LostScreenFailsRedrawUntilSetUpAgain)
{
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    auto anImage = DisplayTest::SurfaceImage(*mDD, DisplayTest::Filled(2, 2, 0xFF336699), 2, 2);
    anImage->ConvertToSurfaceOnly();
    Graphics g(mDD->GetScreenImage());
    g.SetColor(Color(0, 0, 255));
    g.FillRect(0, 0, 64, 48);

    mPlatform.LoseScreen();
    // Redraw only reports the loss. Getting the screen back is the caller's job, by running Init
    // again.
    EXPECT_FALSE(mDD->Redraw(nullptr));
    EXPECT_EQ(mDD->mErrorString, "Redraw Windowed: DDERR_SURFACELOST");
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    // Both set-ups are 32-bit, so the colour must match exactly, without the rounding seen on a
    // 16-bit screen.
    EXPECT_EQ(anImage->GetBits()[0], 0xFF336699u) << "system-memory images are not lost";
    Graphics g2(mDD->GetScreenImage());
    g2.SetColor(Color(0, 0, 255));
    g2.FillRect(0, 0, 64, 48);
    EXPECT_TRUE(mDD->Redraw(nullptr));
    EXPECT_TRUE(mPlatform.Present());
}

TEST_F(DDInterfaceFixture, LoadingThreadMakesImagesWhileTheDisplayIsReset)
{
    // Init holds the re-entrant lock and re-enters it through CreateSurface and GenerateSurface;
    // a loading thread making images at the same time must neither deadlock nor lose pixels.
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    std::vector<std::unique_ptr<DDImage>> aMade;
    std::atomic<bool> aDone{false};
    std::thread aLoader([&] {
        for (int i = 0; i < 24; ++i) {
            auto anImage = std::make_unique<DDImage>(mDD.get());
            const std::vector<uint32_t> aPixels = DisplayTest::Filled(8, 8, 0xFF000000u | uint32_t(i) << 16);
            anImage->SetBits(aPixels.data(), 8, 8);
            // Drawn on the surface path while the main thread keeps resetting the display: every
            // operation holds the display lock, so no reset pulls a surface from under the loop.
            Graphics g(anImage.get());
            g.SetColor(Color(0, 0, 255));
            g.FillRect(0, 0, 2, 2);
            // With the memory copy gone, a reset that mishandles the surface would show up as
            // wrong pixels at the end.
            anImage->ConvertToSurfaceOnly();
            // Only the loader touches the list while it runs; the main thread reads it after join,
            // so it needs no lock.
            aMade.push_back(std::move(anImage));
        }
        aDone = true;
    });
    int aResets = 0;
    // At least three resets happen even if the loader finishes first, so both modes are used.
    while (!aDone || aResets < 3) {
        // Full screen runs at 32 bits so the final comparison can be exact. In 16 bits image 23's
        // red value of 23 would come back as 16.
        ASSERT_EQ(aResets % 2 ? InitWindowed() : InitFullScreen(32), RESULT_OK);
        ++aResets;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    aLoader.join();
    for (size_t i = 0; i < aMade.size(); ++i) {
        const uint32_t* aBits = aMade[i]->GetBits();
        ASSERT_NE(aBits, nullptr);
        // Index 63 is the last pixel of the 8 by 8 image, outside the 2 by 2 blue fill; index 0
        // lies inside it.
        EXPECT_EQ(aBits[63], 0xFF000000u | uint32_t(i) << 16) << "image " << i;
        EXPECT_EQ(aBits[0], 0xFF0000FFu) << "image " << i;
    }
}

TEST_F(DDInterfaceFixture, ThreeDAskedForCannotStart)
{
    // The headless display has no 3D device: a set-up with 3D on answers 7 with the reason, and the
    // caller switches 3D off.
    mDD->mIs3D = true;
    EXPECT_EQ(InitWindowed(), 7);
    EXPECT_EQ(DDInterface::ResultToString(7), "RESULT_UNKNOWN");
    EXPECT_EQ(mDD->mErrorString, "3D init error: QueryInterface IID_IDirect3D7: DDERR_UNSUPPORTED (the headless "
                                 "display has no 3D device: everything is drawn in software)");
    EXPECT_FALSE(mDD->mInitialized);
    mDD->mIs3D = false;
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    mDD->mIs3D = true;
    // The flag was raised by hand after a set-up without 3D. This one Redraw fails and clears it,
    // and the next succeeds in software with no new set-up.
    EXPECT_FALSE(mDD->Redraw(nullptr)) << "a 3D frame without a started renderer is a failure";
    EXPECT_FALSE(mDD->mIs3D) << "and turns 3D off";
    EXPECT_TRUE(mDD->Redraw(nullptr));
}

TEST_F(DDInterfaceFixture, ClipOutsideTheFrameIsCut)
{
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    Graphics g(mDD->GetScreenImage());
    g.SetColor(Color(255, 0, 0));
    g.FillRect(0, 0, 64, 48);
    // The clip would reach to 150, 140. Cut to the 64 by 48 frame it leaves columns 50 to 63 and
    // rows 40 to 47, so (49, 39) keeps its black.
    const Rect aPartly(50, 40, 100, 100);
    EXPECT_TRUE(mDD->Redraw(&aPartly)) << "a partly outside clip must not count as a lost screen";
    ASSERT_TRUE(mPlatform.Present());
    EXPECT_EQ(mPlatform.LastFrame().At(63, 47), 0xFFFF0000u);
    EXPECT_EQ(mPlatform.LastFrame().At(49, 39), 0xFF000000u);
    const Rect anOutside(100, 100, 5, 5);
    // Nothing is left of this clip after cutting, and that still counts as success.
    EXPECT_TRUE(mDD->Redraw(&anOutside));
}

TEST_F(DDInterfaceFixture, FormatChangeDropsNativeCaches)
{
    ASSERT_EQ(InitFullScreen(16), RESULT_OK);
    auto anImage = std::make_unique<DDImage>(mDD.get());
    const std::vector<uint32_t> aPixels = DisplayTest::Filled(2, 2, 0xFFFFFFFF);
    anImage->SetBits(aPixels.data(), 2, 2);
    // White in 5-6-5 is 0xFFFF; the mask leaves out the top byte. This call also fills the cache,
    // without which the check after the format change would prove nothing.
    EXPECT_EQ(anImage->GetPremultipliedNativeBits(mDD.get())[0] & 0xFFFFFF, 0xFFFFu);
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    // A cache kept across the set-up would still hold the 16-bit 0xFFFF.
    EXPECT_EQ(anImage->GetPremultipliedNativeBits(mDD.get())[0] & 0xFFFFFF, 0xFFFFFFu);
}
