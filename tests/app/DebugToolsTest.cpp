// The debug keys, the overlays they show, the memory report and the image dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/DebugTools.h"
#include "framework/app/ModVal.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TextureData.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeTicks.h"
#include "tests/support/TestImages.h"

using namespace AppTest;
namespace Key = Platform::VirtualKey;

namespace {

// Exercises the debug keys, the overlay and report texts and the image dump of an application on
// headless services. Key tests call DebugKeyDown or the function behind a key, then read back
// recorded message boxes, overlay fields, screen pixels or files in a scratch folder. Two clocks
// move separately: gTicks feeds the frame rate and the profiler, while the bed's mClock feeds the
// update time and the demo countdown, so a test must advance the one its feature reads. The text
// and thumbnail functions are called directly with plain values and need no application.
constexpr int kF2 = Key::kF1 + 1, kF3 = Key::kF1 + 2, kF4 = Key::kF1 + 3, kF8 = Key::kF1 + 7, kF9 = Key::kF1 + 8,
              kF11 = Key::kF1 + 10;

using DevtoolsTest::gTicks;

// An application on the headless services whose frame-rate clock moves with the test (ticks of
// one millisecond).
class DebugKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBed.Prepare(mApp);
        // The fixture does not call Init, so the loaded flag is set by hand.
        mApp.mLoaded = true;
    }

    // Captions in the order the boxes were shown, counted from the last Clear of the recorder, so
    // a whole key press can be compared with one expected list.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> aCaptions;
        for (const auto& aShown : mBed.mMessageBoxes.ShownBoxes())
            aCaptions.push_back(aShown.mRequest.mCaption);
        return aCaptions;
    }

    // Members are built in this order and destroyed in reverse: the fake ticks and the bed exist
    // before the application and outlast it.
    DevtoolsTest::ScopedFakeTicks mTicks;
    AppBed mBed;
    TestApp mApp;
};

TEST(DebugOverlayTextTest, Texts)
{
    EXPECT_EQ(Quib::FPSOverlayText(0), "FPS: 0");
    EXPECT_EQ(Quib::FPSOverlayText(100), "FPS: 100");
    EXPECT_EQ(Quib::MouseOverlayText(639, 0), "639,0");
    EXPECT_EQ(Quib::MouseOverlayText(-3, 12), "-3,12");
    // clang-format off
    const struct {
        // Milliseconds per update; the next two fields count updates. The remaining time is
        // (mLength - mUpdate) * mFrameTime, cut down to whole seconds: (12345 - 45) * 10 = 123,000
        // ms, which is 00:02:03. A negative remainder shows as zero.
        int32_t mFrameTime;
        int32_t mLength;
        int32_t mUpdate;
        const char* mText;
    } kDemoCases[] = {
        {10, 600, 100, "00:00:05"},
        {10, 12345, 45, "00:02:03"},
        {10, 100000, 0, "00:16:40"},
        {10, 400000, 40000, "01:00:00"},
        {10, 600, 599, "00:00:00"},    // less than a second left
        {10, 500, 600, "00:00:00"},    // played past its end
        {20, 600, 0, "00:00:12"},
    };
    // clang-format on
    for (const auto& aCase : kDemoCases)
        EXPECT_EQ(Quib::DemoOverlayText(aCase.mFrameTime, aCase.mLength, aCase.mUpdate), aCase.mText)
            << aCase.mLength << " - " << aCase.mUpdate;
}

TEST_F(DebugKeysTest, KeyTable)
{
    const struct {
        int mKey;
        bool mAlt;
        // The expected return value of DebugKeyDown. It does not tell whether the key did
        // anything: F2, F3 and F4 act and still return false, while F8, F9 and F11 return true.
        bool mUsedUp;
        std::vector<std::string> mCaptions;
    } kCases[] = {
        {kF2, false, false, {"Perf Monitoring"}},
        {kF3, false, false, {}},
        {kF4, false, false, {}},
        {kF8, false, true, {"Mode Switch"}},
        {kF9, false, true, {"Memory Usage"}},
        {kF11, false, true, {}},
        {'R', false, false, {}},
        {Key::kF1, false, false, {}},
        {Key::kF10, false, false, {}},
        {'D', false, false, {}},
        {Key::kF1 + 11, false, false, {}}, // F12
    };
    for (const auto& aCase : kCases) {
        // The F11 row writes an image dump below XDG_DATA_HOME, so the variable points into the
        // scratch folder and keeps the files out of the user's own data folder.
        TestSupport::ScopedEnv aDataHome("XDG_DATA_HOME", mBed.mDir.File("xdg").c_str());
        // Without this, the captions of earlier rows would still be in the list compared below.
        mBed.mMessageBoxes.Clear();
        mApp.mWidgetManager->mKeyDown[Key::kAlt] = aCase.mAlt;
        EXPECT_EQ(mApp.DebugKeyDown(aCase.mKey), aCase.mUsedUp) << aCase.mKey;
        EXPECT_EQ(Captions(), aCase.mCaptions) << aCase.mKey;
        // The F2 row leaves the profiler running. Its state is static and not part of mApp, so it
        // would carry over into later tests, where the first F2 press is expected to start it.
        if (Quib::FrameProfiler::IsActive())
            Quib::FrameProfiler::Stop();
    }
}

TEST_F(DebugKeysTest, AltRReadsTheLiveConstantsAgain)
{
    mApp.mWidgetManager->mKeyDown[Key::kAlt] = true;
    // Alt must already be recorded as down in the widget manager, because DebugKeyDown receives
    // just the key code. Without Alt the same key shows no box, as the 'R' row of KeyTable checks.
    EXPECT_FALSE(mApp.DebugKeyDown('R'));
#if TESSELON_LIVE_CONSTANTS
    // Whatever this program registered, the re-reading says how it went in a box.
    std::vector<std::string> aCaptions = Captions();
    // Both outcomes are accepted. When a box was shown, rfind with position 0 can match only at
    // the start, so it tests that the caption begins with MODVAL.
    if (aCaptions.empty())
        SUCCEED() << "a registered file changed";
    else
        EXPECT_EQ(aCaptions[0].rfind("MODVAL", 0), 0u) << aCaptions[0];
#else
    // Built without live constants, the key has nothing to read again and shows no box.
    EXPECT_TRUE(Captions().empty());
#endif
}

TEST_F(DebugKeysTest, F2StartsTheProfilerAndTheSecondPressShowsItsReport)
{
    mBed.mClock.Advance(500);
    // Put well behind the clock, so that the value of 500 expected after the key press can come
    // only from the key handling.
    mApp.mNextUpdateTime = 0;
    EXPECT_FALSE(mApp.DebugKeyDown(kF2));
    EXPECT_TRUE(Quib::FrameProfiler::IsActive());
    EXPECT_EQ(mApp.mNextUpdateTime, 500u); // no catching up the time the box was open
    // The two clocks move by different amounts on purpose: the report must show the 1500 ticks,
    // and the next update time must follow the other clock from 500 to 600.
    gTicks += 1500;
    mBed.mClock.Advance(100);
    EXPECT_FALSE(mApp.DebugKeyDown(kF2));
    EXPECT_FALSE(Quib::FrameProfiler::IsActive());
    auto aBoxes = mBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 2u);
    EXPECT_EQ(aBoxes[0].mRequest.mText, "Perf Monitoring: ON");
    EXPECT_TRUE(aBoxes[0].mRequest.mOwnedByMainWindow);
    EXPECT_EQ(aBoxes[1].mRequest.mCaption, "Perf Results");
    // No profiled section ran between the two presses, so the report is the total line alone.
    EXPECT_EQ(aBoxes[1].mRequest.mText, "Total Time: 1500.00\n");
    EXPECT_EQ(mApp.mNextUpdateTime, 600u);
}

TEST_F(DebugKeysTest, F3ShowsTheRateFromZeroAndItsRoundedValueEachSecond)
{
    EXPECT_FALSE(mApp.DebugKeyDown(kF3));
    EXPECT_TRUE(mApp.mShowDebugOverlay);
    Quib::DebugOverlays* anOverlays = mApp.GetDebugOverlays();
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mOverlayText, "FPS: 0");
    // 59 more draws in the next 999 ms keep the text; the draw at 1001 ms shows 60 / 1.001 s.
    for (int i = 0; i < 59; ++i) {
        // Integer division gives 16 ms a step, so the 59 draws end at 944 ms, still inside the
        // first second, and the text must not change yet.
        gTicks += 999 / 59;
        mApp.DrawApp();
        EXPECT_EQ(anOverlays->mOverlayText, "FPS: 0");
    }
    // Set outright, not added, which relies on the fake ticks starting from 0. Of the 61 draws
    // made by the end of the next call, 60 are counted: 60 / 1.001 = 59.94, shown as 60.
    gTicks = 1001;
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mOverlayText, "FPS: 60");
    gTicks += 2000;
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mOverlayText, "FPS: 1"); // 1 draw in 2 s: 0.5 rounds up
    // Off and on again starts from 0.
    mApp.DebugKeyDown(kF3);
    // The second press hides the overlay. The third must also drop the old rate, or the last text,
    // FPS: 1, would show again.
    EXPECT_FALSE(mApp.mShowDebugOverlay);
    mApp.DebugKeyDown(kF3);
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mOverlayText, "FPS: 0");
}

TEST_F(DebugKeysTest, F4SwitchesTheOverlayOnThenAlternatesItsKind)
{
    mApp.mWidgetManager->mMouseX = 123;
    mApp.mWidgetManager->mMouseY = 45;
    // State after successive presses. The first press only makes the overlay visible and leaves
    // the kind at 0 (frame rate); later ones keep it visible and flip the kind between 0 and 1
    // (mouse position).
    const struct {
        bool mShown;
        int32_t mKind;
        const char* mText;
    } kAfterPress[] = {
        {true, 0, "FPS: 0"},
        {true, 1, "123,45"},
        {true, 0, "123,45"}, // the shared image keeps its text until the next second
        {true, 1, "123,45"},
    };
    for (const auto& anAfter : kAfterPress) {
        EXPECT_FALSE(mApp.DebugKeyDown(kF4));
        EXPECT_EQ(mApp.mShowDebugOverlay, anAfter.mShown);
        EXPECT_EQ(mApp.mDebugOverlayKind, anAfter.mKind);
        mApp.DrawApp();
        EXPECT_EQ(mApp.GetDebugOverlays()->mOverlayText, anAfter.mText);
    }
    // The fifth press returns to the frame rate. The ticks have stood still until now, so the 1000
    // added next complete the first second, with the draws after presses one and three counted.
    mApp.DebugKeyDown(kF4);
    gTicks += 1000;
    mApp.DrawApp();
    EXPECT_EQ(mApp.GetDebugOverlays()->mOverlayText, "FPS: 2"); // two draws in frame-rate mode in that second
}

TEST_F(DebugKeysTest, DemoOverlayCountsDownOncePerSecondOfPlayback)
{
    mApp.mPlayingDemo = true;
    mApp.mDemoLength = 1000;
    // 900 updates are left, which at 10 ms each gives the 9 seconds expected below.
    mApp.mUpdateCount = 100;
    mApp.DebugKeyDown(kF3);
    Quib::DebugOverlays* anOverlays = mApp.GetDebugOverlays();
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mDemoText, "00:00:09");
    // 750 updates left would read 7.5 seconds, cut to 00:00:07, but the text may not follow until
    // a full second has passed on the clock. The draw at 999 ms therefore still shows 9, and the
    // one at 1000 ms shows 7.
    mApp.mUpdateCount = 250;
    mBed.mClock.Advance(999);
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mDemoText, "00:00:09");
    mBed.mClock.Advance(1);
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mDemoText, "00:00:07");
    // At double speed it follows every half second.
    mApp.mUpdateSpeed = 2.0;
    mApp.mUpdateCount = 400;
    // Half a second at speed 2.0 is one second of playback, enough for a refresh: 600 updates left
    // make 6 seconds.
    mBed.mClock.Advance(500);
    mApp.DrawApp();
    EXPECT_EQ(anOverlays->mDemoText, "00:00:06");
}

TEST_F(DebugKeysTest, F8ReportsThe3DStateAfterTheSwitch)
{
    const struct {
        std::vector<int> mInitResults; // what the display's set-up answers
        const char* mText;
    } kCases[] = {
        {{}, "3D-Mode: ON"},
        {{Quib::RESULT_3D_FAIL}, "3D-Mode: OFF"}, // 3D cannot start: back to software
    };
    for (const auto& aCase : kCases) {
        // A fresh application for each row, so the mode one switch ends in cannot influence the
        // next. An empty list of init results stands for a set-up that succeeds.
        TestApp anApp;
        mBed.Prepare(anApp);
        anApp.mInitResults = aCase.mInitResults;
        mBed.mMessageBoxes.Clear();
        EXPECT_TRUE(anApp.DebugKeyDown(kF8));
        auto aBoxes = mBed.mMessageBoxes.ShownBoxes();
        ASSERT_FALSE(aBoxes.empty());
        EXPECT_EQ(aBoxes[0].mRequest.mCaption, "Mode Switch");
        EXPECT_EQ(aBoxes[0].mRequest.mText, aCase.mText);
        // Queued before anApp goes out of scope at the end of this pass, so the answer is already
        // waiting when the question comes.
        mBed.mMessageBoxes.QueueAnswer(Platform::MessageBoxAnswer::No); // the closing question about 3D
    }
}

TEST(MemoryUsageTextTest, Lines)
{
    Quib::MemoryUsage aUsage;
    EXPECT_EQ(Quib::MemoryUsageText(aUsage), "3D-Mode Off (3D is Unsupported on this system)\r\n\r\n"
                                             "Video Memory: 0/0 KB\r\n\r\n"
                                             "Texture Memory: 0 KB\r\n"
                                             "A8R8G8B8: 0 - 0 KB\r\n"
                                             "A4R4G4B4: 0 - 0 KB\r\n"
                                             "R5G6B5: 0 - 0 KB\r\n"
                                             "Palette8: 0 - 0 KB\r\n");
    aUsage.mIs3D = true;
    aUsage.mVerdict = "Recommended";
    aUsage.mVideoTotal = 256 * 1024 * 1024;
    // Used memory is total minus free: 200 MB less 1023 bytes, which is 204,799 KB and one byte.
    // The odd byte is dropped, so the report says 204,799 and not 204,800.
    aUsage.mVideoFree = 56 * 1024 * 1024 + 1023; // whole kilobytes of what is used
    aUsage.mTextureTotal = 5 * 1024 * 1024;
    // A pair of texture count and bytes. The index follows the order of the report's lines, so 0
    // is A8R8G8B8 and 3 is Palette8.
    aUsage.mFormats[0] = {3, 4 * 1024 * 1024};
    aUsage.mFormats[3] = {1, 1024 * 1024};
    EXPECT_EQ(Quib::MemoryUsageText(aUsage), "3D-Mode On (3D is Recommended on this system)\r\n\r\n"
                                             "Video Memory: 204,799/262,144 KB\r\n\r\n"
                                             "Texture Memory: 5,120 KB\r\n"
                                             "A8R8G8B8: 3 - 4,096 KB\r\n"
                                             "A4R4G4B4: 0 - 0 KB\r\n"
                                             "R5G6B5: 0 - 0 KB\r\n"
                                             "Palette8: 1 - 1,024 KB\r\n");
}

TEST_F(DebugKeysTest, MemoryReportSumsTheTexturesByFormat)
{
    // The constructor argument is the only link made here between the images and the application.
    // aPlain gets no texture and must add nothing to the counts.
    Quib::MemoryImage aFirst(&mApp), aSecond(&mApp), aThird(&mApp), aPlain(&mApp);
    Quib::TextureData aTextures[3];
    const int32_t kFormats[3] = {Quib::TEXFMT_8888, Quib::TEXFMT_565, Quib::TEXFMT_8888};
    Quib::MemoryImage* anImages[3] = {&aFirst, &aSecond, &aThird};
    for (int i = 0; i < 3; ++i) {
        aTextures[i].mFormat = kFormats[i];
        // 64, 128 and 192 KB. The two 8888 textures add up to 256 KB, the 565 one is 128 KB, and
        // the total is 384 KB.
        aTextures[i].mMemoryBytes = (i + 1) * 64 * 1024;
        anImages[i]->mTextureData = &aTextures[i];
    }
    mApp.ShowMemoryUsage();
    // The textures are locals declared after the images and so are destroyed before them. Clearing
    // the pointers keeps the image destructors from meeting textures that no longer exist.
    for (Quib::MemoryImage* anImage : anImages)
        anImage->mTextureData = nullptr;
    auto aBoxes = mBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "Memory Usage");
    EXPECT_EQ(aBoxes[0].mRequest.mText, "3D-Mode Off (3D is Unsupported on this system)\r\n\r\n"
                                        "Video Memory: 0/0 KB\r\n\r\n"
                                        "Texture Memory: 384 KB\r\n"
                                        "A8R8G8B8: 2 - 256 KB\r\n"
                                        "A4R4G4B4: 0 - 0 KB\r\n"
                                        "R5G6B5: 1 - 128 KB\r\n"
                                        "Palette8: 0 - 0 KB\r\n");
}

// ---- Image dump ----------------------------------------------------------------------------------

TEST(ImageDumpTest, PageListsTheImagesWithTheirStorage)
{
    Quib::DumpedImage aBig;
    aBig.mWidth = 40;
    aBig.mHeight = 25;
    // 40 x 25 pixels at 4 bytes. The row's size is the sum of its storage fields, 4,000 + 4,000 +
    // 2,048 = 10,048, and with the 2,816 of the second image the page total is 12,864.
    aBig.mStorage.mBits = 4000;
    aBig.mStorage.mSurface = 4000;
    aBig.mStorage.mTexture = 2048;
    aBig.mVolatile = true;
    aBig.mHasTrans = true;
    Quib::DumpedImage aSmall;
    aSmall.mWidth = 16;
    aSmall.mHeight = 16;
    // 256 one-byte indices plus a palette of 256 four-byte entries.
    aSmall.mStorage.mPalette = 1280;
    aSmall.mStorage.mNativeAlpha = 1024;
    aSmall.mStorage.mRLAlpha = 256;
    aSmall.mStorage.mRLAdditive = 256;
    aSmall.mForced = true;
    aSmall.mHasAlpha = true;
    // The time text goes in unchanged, including its line feed, which is how ctime ends its
    // strings. Images are numbered in the order given, and storage of zero or an unset flag
    // becomes a blank cell, so the columns stay aligned.
    EXPECT_EQ(Quib::ImageDumpHtml({aBig, aSmall}, "Fri Jan  1 00:00:00 2010\n"),
              "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Fri Jan  1 00:00:00 2010\n</B></FONT><BR>\n"
              "Total Image Allocation: 12,864 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TR>\n"
              "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
              "<TD ALIGN=RIGHT>40 x 25<BR>10,048 bytes</TD>\n"
              "<TD>mBits<BR>4,000</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>DDSurface<BR>4,000</TD>\n"
              "<TD>Texture<BR>2,048</TD>\n"
              "<TD>Volatile</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>HasTrans</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "</TR>\n"
              "<TR>\n"
              "<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
              "<TD ALIGN=RIGHT>16 x 16<BR>2,816 bytes</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>Palletized<BR>1,280</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>Forced</TD>\n"
              "<TD>HasAlpha</TD>\n"
              "<TD>&nbsp;</TD>\n"
              "<TD>NativeAlpha<BR>1,024</TD>\n"
              "<TD>RLAlpha<BR>256</TD>\n"
              "<TD>RLAdditive<BR>256</TD>\n"
              "</TR>\n"
              "<TD>Totals</TD>\n"
              "<TD>12,864</TD>\n<TD>4,000</TD>\n<TD>1,280</TD>\n<TD>4,000</TD>\n<TD>2,048</TD>\n"
              "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
              "<TD>1,024</TD>\n<TD>256</TD>\n<TD>256</TD>\n"
              "</TABLE></CENTER></BODY></HTML>\n");
}

TEST(ImageDumpTest, StorageOfEachKind)
{
    Quib::MemoryImage anImage(nullptr);
    std::vector<uint32_t> aPixels(10 * 4, 0xFF102030);
    anImage.SetBits(aPixels.data(), 10, 4);
    EXPECT_EQ(Quib::MeasureImageStorage(&anImage).mBits, 160);
    EXPECT_EQ(Quib::MeasureImageStorage(&anImage).Total(), 160);
    // Called for its side effect: the run lengths are built on request and then held by the image,
    // one byte per pixel, so they count from here on.
    anImage.GetAlphaRunLengths();
    EXPECT_EQ(Quib::MeasureImageStorage(&anImage).mRLAlpha, 40);
    ASSERT_TRUE(anImage.ConvertToPalette());
    Quib::ImageStorage aStorage = Quib::MeasureImageStorage(&anImage);
    // 40 one-byte indices plus 256 palette entries of 4 bytes. A plain MemoryImage has no surface,
    // hence the 0 below.
    EXPECT_EQ(aStorage.mPalette, 40 + 1024);
    EXPECT_EQ(aStorage.mSurface, 0);
}

TEST(ImageDumpTest, ThumbnailsTakeTheNearestPixel)
{
    // One pixel wide: every column of the thumbnail comes from column 0.
    const uint32_t kColumn[3] = {0xFF000001, 0xFF000002, 0xFF000003};
    std::vector<uint32_t> aThumb = Quib::DumpThumbnail(kColumn, 1, 3);
    ASSERT_EQ(aThumb.size(), 64u * 64u);
    for (int y = 0; y < 64; ++y) {
        // The cast applies before the division, so this is an integer division by 64. Rows 0 to 20
        // take source row 0, rows 21 to 42 take row 1 (21.5 * 3 = 64.5, cut to 64), and rows 43 to
        // 63 take row 2.
        uint32_t anExpected = kColumn[static_cast<int>((y + 0.5) * 3) / 64];
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(aThumb[size_t(y) * 64 + x], anExpected) << x << "," << y;
    }
    EXPECT_EQ(aThumb[0], 0xFF000001u);
    EXPECT_EQ(aThumb[63 * 64], 0xFF000003u);
    // A wide row: 128 columns, thumbnail pixel x from column (int)((x + 0.5) * 128) / 64 = 2x + 1.
    std::vector<uint32_t> aRow(128);
    // Each column carries its own index as its colour, so a wrong pick shows which column was
    // read. The last thumbnail pixel takes column 127, just inside the row.
    for (int x = 0; x < 128; ++x)
        aRow[x] = 0xFF000000u + x;
    aThumb = Quib::DumpThumbnail(aRow.data(), 128, 1);
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(aThumb[x], 0xFF000000u + 2 * x + 1) << x;
    // No pixels: an empty (black) picture.
    aThumb = Quib::DumpThumbnail(nullptr, 0, 0);
    // The result keeps its full 64 x 64 size even without a source, so a caller can write it like
    // any other thumbnail.
    EXPECT_EQ(aThumb, std::vector<uint32_t>(64 * 64, 0));
}

TEST(ImageDumpTest, OnlyTheDumpsOwnFilesAreItsOwn)
{
    // A dump deletes files by this test, so a near miss must count as the user's own. The prefix,
    // the digits and the extension must fit together: png goes with img and jpg with thumb, case
    // matters, and more than four digits are allowed.
    const struct {
        const char* mName;
        bool mOwn;
    } kCases[] = {
        {"imagelist.html", true}, {"img0000.png", true},  {"img12345.png", true},   {"thumb0042.jpg", true},
        {"img.png", false},       {"imgx000.png", false}, {"img0000.jpg", false},   {"thumb0000.png", false},
        {"notes.txt", false},     {"Img0000.png", false}, {"imagelist.htm", false}, {"img0000.png~", false},
    };
    for (const auto& aCase : kCases)
        EXPECT_EQ(Quib::IsImageDumpFile(aCase.mName), aCase.mOwn) << aCase.mName;
}

// Dumps into XDG_DATA_HOME of a scratch folder, at a fixed time.
class ImageDumpAppTest : public DebugKeysTest {
protected:
    // The base class is built first, so mBed can already supply the scratch path. TZ is set by
    // mZone before the body calls tzset, which makes the C library take it over; the date on the
    // page then does not depend on the machine's zone.
    ImageDumpAppTest()
        : mDataHome("XDG_DATA_HOME", mBed.mDir.File("xdg").c_str()), mZone("TZ", "UTC0"),
          mFolder(mBed.mDir.File("xdg/tesselon/_dump"))
    {
        ::tzset();
    }
    ~ImageDumpAppTest() override { ::tzset(); }

    // A memory image of the application holding w x h pixels of theColor.
    Quib::MemoryImage* AddImage(int32_t theWidth, int32_t theHeight, uint32_t theColor)
    {
        mImages.push_back(TestImages::ImageOf<Quib::MemoryImage>(
            &mApp, std::vector<uint32_t>(size_t(theWidth) * theHeight, theColor), theWidth, theHeight));
        // mImages keeps ownership; the pointer is good until that entry is removed.
        return mImages.back().get();
    }

    std::unique_ptr<ImageLib::Image> ReadPicture(const std::string& theName)
    {
        return std::unique_ptr<ImageLib::Image>(ImageLib::GetImage(mFolder + "/" + theName, false));
    }

    TestSupport::ScopedEnv mDataHome;
    TestSupport::ScopedEnv mZone;
    std::string mFolder;
    // Belongs to the derived class, so the images are destroyed before the application in the base
    // that they were created with.
    std::vector<std::unique_ptr<Quib::MemoryImage>> mImages;
};

TEST_F(ImageDumpAppTest, F11WritesTheLargestImageFirstAndReplacesOnlyAnEarlierDump)
{
    AddImage(5, 5, 0xFF0000FF);   // 100 bytes
    AddImage(40, 25, 0xFF00FF00); // 4,000 bytes
    AddImage(5, 5, 0xFFFF0000);   // 100 bytes
    Platform::MakeDirectories(mFolder + "/keep");
    TestSupport::WriteFileText(mFolder + "/notes.txt", "mine");
    // Three images produce numbers 0 to 2, so nothing overwrites number 7. If it is missing
    // afterwards, the dump has deleted it.
    TestSupport::WriteFileText(mFolder + "/img0007.png", "an earlier dump's");
    // Named like a dump file but one level down: the clean-up must not go into subfolders.
    TestSupport::WriteFileText(mFolder + "/keep/img0000.png", "in a folder of mine");

    EXPECT_TRUE(mApp.DebugKeyDown(kF11));

    std::vector<Platform::DirEntry> anEntries;
    ASSERT_TRUE(Platform::ListDirectory(mFolder, &anEntries));
    std::vector<std::string> aNames;
    for (const auto& anEntry : anEntries)
        aNames.push_back(anEntry.mName);
    // The stale img0007.png is gone, while the note and the folder remain. The names are compared
    // in the order ListDirectory returns them, which has to be sorted.
    EXPECT_EQ(aNames, std::vector<std::string>({"imagelist.html", "img0000.png", "img0001.png", "img0002.png", "keep",
                                                "notes.txt", "thumb0000.jpg", "thumb0001.jpg", "thumb0002.jpg"}));
    EXPECT_EQ(TestSupport::ReadFileText(mFolder + "/notes.txt"), "mine");
    EXPECT_EQ(TestSupport::ReadFileText(mFolder + "/keep/img0000.png"), "in a folder of mine");

    auto aLargest = ReadPicture("img0000.png");
    ASSERT_NE(aLargest, nullptr);
    EXPECT_EQ(aLargest->mWidth, 40);
    EXPECT_EQ(aLargest->mHeight, 25);
    EXPECT_EQ(aLargest->mBits[0], 0xFF00FF00u);
    // The two small images are equal in size, so either may come first; just the width they share
    // is checked.
    for (const char* aName : {"img0001.png", "img0002.png"}) {
        auto aSmall = ReadPicture(aName);
        ASSERT_NE(aSmall, nullptr) << aName;
        EXPECT_EQ(aSmall->mWidth, 5);
    }
    auto aThumb = ReadPicture("thumb0000.jpg");
    ASSERT_NE(aThumb, nullptr);
    EXPECT_EQ(aThumb->mWidth, 64);
    EXPECT_EQ(aThumb->mHeight, 64);
    // The green channel of the middle pixel. JPEG is lossy, so the test asks for a strong green
    // and not for exactly 255.
    uint32_t aGreen = (aThumb->mBits[64 * 32 + 32] >> 8) & 0xFF;
    EXPECT_GT(aGreen, 200u);

    // The page in text-mode line ends, dated by the clock.
    std::string aPage = TestSupport::ReadFileText(mFolder + "/imagelist.html");
    EXPECT_EQ(aPage.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Fri Jan  1 00:00:00 2010\r\n</B></FONT>"
                          "<BR>\r\nTotal Image Allocation: 4,200 bytes<BR>",
                          0),
              0u)
        << aPage.substr(0, 200);
    EXPECT_NE(aPage.find("<TD ALIGN=RIGHT>40 x 25<BR>4,000 bytes</TD>\r\n"), std::string::npos);
    // Checks that each line feed follows a carriage return. The page starts with a tag, as checked
    // above, so i - 1 stays in range.
    for (size_t i = aPage.find('\n'); i != std::string::npos; i = aPage.find('\n', i + 1))
        ASSERT_EQ(aPage[i - 1], '\r') << "a bare line feed at " << i;
    const std::string kEnd = "</TABLE></CENTER></BODY></HTML>\r\n";
    EXPECT_EQ(aPage.substr(aPage.size() - kEnd.size()), kEnd);

    // A second dump of fewer images leaves no file of the first behind.
    mImages.pop_back();
    // Destroying two of the three images takes them out of the next dump. The blue 5 x 5 one is
    // left and moves up to number 0.
    mImages.pop_back();
    mApp.DumpImages();
    anEntries.clear();
    ASSERT_TRUE(Platform::ListDirectory(mFolder, &anEntries));
    aNames.clear();
    for (const auto& anEntry : anEntries)
        aNames.push_back(anEntry.mName);
    EXPECT_EQ(aNames,
              std::vector<std::string>({"imagelist.html", "img0000.png", "keep", "notes.txt", "thumb0000.jpg"}));
}

TEST_F(ImageDumpAppTest, SurfaceOnlyImagesAreReadBackAndStaySurfaceOnly)
{
    AppBed& aBed = mBed;
    DisplayTestApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), Quib::AppStatus::Ok);
    Quib::DDImage anImage(anApp.mDDInterface);
    std::vector<uint32_t> aPixels(8 * 8, 0xFF336699);
    anImage.SetBits(aPixels.data(), 8, 8);
    // Drops the pixels in memory and leaves the surface as their one copy, so the dump has to read
    // them back. The two assertions make sure that this is really the starting point.
    anImage.ConvertToSurfaceOnly();
    ASSERT_TRUE(anImage.mSurfaceOnly);
    ASSERT_EQ(anImage.mBits, nullptr);
    anApp.DumpImages();
    EXPECT_EQ(anImage.mBits, nullptr); // still only on its surface
    EXPECT_TRUE(anImage.mSurfaceOnly);
    // The screen is the largest image; the 8 x 8 one is found by its size.
    std::string aPage = TestSupport::ReadFileText(mFolder + "/imagelist.html");
    size_t aRow = aPage.find("<TD ALIGN=RIGHT>8 x 8<BR>256 bytes</TD>");
    ASSERT_NE(aRow, std::string::npos) << aPage;
    // Searches backwards from the size cell, so it finds the link of the same table row. The 8
    // characters skipped next are "<A HREF=", and 11 is the length of a name such as img0001.png.
    size_t aLink = aPage.rfind("<A HREF=img", aRow);
    std::string aName = aPage.substr(aLink + 8, 11);
    auto aPicture = ReadPicture(aName);
    ASSERT_NE(aPicture, nullptr) << aName;
    EXPECT_EQ(aPicture->mBits[0], 0xFF336699u);
}

TEST_F(ImageDumpAppTest, ADumpFolderThatIsALinkOrAFileIsLeftAlone)
{
    AddImage(4, 4, 0xFFFFFFFF);
    const std::string aParent = mBed.mDir.File("xdg/tesselon");
    const std::string anElsewhere = mBed.mDir.File("elsewhere");
    // Only the parent is created, so that the name of the dump folder is still free for the link.
    Platform::MakeDirectories(aParent);
    Platform::MakeDirectories(anElsewhere);
    // Has the name of a dump file: a dump that followed the link would delete or overwrite it.
    TestSupport::WriteFileText(anElsewhere + "/img0000.png", "precious");
    ASSERT_EQ(::symlink(anElsewhere.c_str(), mFolder.c_str()), 0);
    mApp.DumpImages();
    EXPECT_EQ(TestSupport::ReadFileText(anElsewhere + "/img0000.png"), "precious");
    EXPECT_FALSE(Platform::FileExists(anElsewhere + "/imagelist.html"));

    // Removing the link frees the name for the second case, a plain file where the folder should
    // be. The dump must neither replace nor change it.
    ASSERT_TRUE(Platform::RemoveFile(mFolder));
    TestSupport::WriteFileText(mFolder, "a file named _dump");
    mApp.DumpImages();
    EXPECT_EQ(TestSupport::ReadFileText(mFolder), "a file named _dump");
}

// ---- On the screen ------------------------------------------------------------------------------

TEST_F(DebugKeysTest, TheOverlayIsDrawnInTheBottomRightCorner)
{
    DisplayTestApp anApp;
    mBed.Prepare(anApp);
    anApp.mLoaded = true;
    ASSERT_EQ(anApp.Init(), Quib::AppStatus::Ok);
    Quib::DDImage* aScreen = anApp.mDDInterface->GetScreenImage();
    {
        Quib::Graphics g(aScreen);
        // A blue ground counts as neither dark nor light in the tests below, so the pixels found
        // there belong to the overlay.
        g.SetColor(Quib::Color(0, 0, 255));
        g.FillRect(0, 0, 640, 480);
    }
    anApp.DebugKeyDown(kF3);
    anApp.DrawApp();
    // The overlay: 50 pixels wide, black with white text, 10 pixels from the corner.
    const uint32_t* aBits = aScreen->GetBits();
    ASSERT_NE(aBits, nullptr);
    int32_t aLeft = 640 - 50 - 10;
    // Masks off the top byte, so that just the colour is compared.
    auto At = [&](int x, int y) { return aBits[size_t(y) * 640 + x] & 0xFFFFFF; };
    // Colours as the screen's surface keeps them: near black, near white.
    auto IsDark = [](uint32_t v) { return (v & 0xF0F0F0) == 0; };
    // Light means at least 224 in each channel; dark allows at most 15. The gap leaves room for
    // rounding in the surface format.
    auto IsLight = [](uint32_t v) { return (v & 0xE0E0E0) == 0xE0E0E0; };
    // The overlay covers columns 580 to 629 and its last row is 469. These checks look at both
    // sides of the left, right and bottom edges.
    EXPECT_EQ(At(aLeft - 1, 465), 0x0000FFu);
    EXPECT_TRUE(IsDark(At(aLeft, 469)));
    EXPECT_TRUE(IsDark(At(639 - 10, 469)));
    EXPECT_EQ(At(639 - 9, 469), 0x0000FFu);
    EXPECT_EQ(At(aLeft, 470), 0x0000FFu);
    int aLight = 0;
    // Starts at the screen height, so if no dark pixel turns up the final comparison fails. The
    // scan begins at row 300, well above where the overlay is expected to start.
    int aTop = 480;
    for (int y = 300; y < 470; ++y) {
        for (int x = aLeft; x < aLeft + 50; ++x) {
            if (IsLight(At(x, y)))
                ++aLight;
            if (IsDark(At(x, y)) && y < aTop)
                aTop = y;
        }
    }
    // A loose lower bound, because the number of lit pixels depends on the font's glyphs.
    EXPECT_GT(aLight, 10) << "the text FPS: 0";
    // As high as the font plus 4.
    EXPECT_EQ(aTop, 470 - (anApp.GetDebugOverlays()->OverlayHeight()));
}

} // namespace
