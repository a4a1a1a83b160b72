// Window placement, display set-up results, screen modes, cursors and the clipboard.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/WebAddress.h"
#include "tests/app/AppTestSupport.h"

using namespace AppTest;
using Platform::MakeMessage;
using Quib::AppStatus;
using Quib::QuibApp;
namespace Msg = Platform::MessageId;

namespace {

// Checks how the application places its window, picks a display mode, handles cursors and the
// clipboard, and keeps its 3D choice. A test that needs the whole program builds a test bed,
// prepares an application with it, sets fields that steer the start, and calls Init. Window
// messages then go through WindowProc, and where their effect is deferred, through
// ProcessDeferredMessages. Results are read from the application's fields and from the bed's
// windows, message boxes, clock and registry. The order matters: the bed is declared first so that
// it outlives the application, and settings for the start must be in place before Init.
TEST(WindowTest, PlacementCentresOrKeepsFourPixelsInsideTheWorkArea)
{
    const Platform::DesktopRect kWork{0, 0, 1280, 984};
    struct Case {
        // A preferred position of -1, -1 asks for centring: x = (1280 - 646) / 2 = 317 and y =
        // 0.382 * 479 = 182.978, cut to 182. Otherwise x is held between 4 and 630 and y between 4
        // and 475, so 630 stays and 631 is pulled back to 630.
        int32_t mPreferredX, mPreferredY, mX, mY;
    } const kCases[] = {
        {-1, -1, (1280 - 646) / 2, static_cast<int32_t>(0.382 * (984 - 505))}, // centred, golden section
        {100, 50, 100, 50},
        {-50, -20, 4, 4},                           // pushed in from the top left
        {1000, 900, 1280 - 4 - 646, 984 - 4 - 505}, // and from the bottom right
        {630, 100, 630, 100},                       // x + w = 1276: just clear of the margin
        {631, 100, 1280 - 4 - 646, 100},
    };
    for (const Case& aCase : kCases) {
        int32_t x = 0;
        int32_t y = 0;
        QuibApp::PlaceWindow(aCase.mPreferredX, aCase.mPreferredY, 646, 505, kWork, &x, &y);
        EXPECT_EQ(x, aCase.mX) << aCase.mPreferredX << "," << aCase.mPreferredY;
        EXPECT_EQ(y, aCase.mY) << aCase.mPreferredX << "," << aCase.mPreferredY;
    }
    int32_t x = 0;
    int32_t y = 0;
    // The same size of work area, moved by 100 and 30. The result must move with it, to 417 and
    // 212, which fails if the origin is left out or the right edge is taken for the width.
    QuibApp::PlaceWindow(-1, -1, 646, 505, Platform::DesktopRect{100, 30, 1380, 1014}, &x, &y);
    EXPECT_EQ(x, 100 + (1280 - 646) / 2);
    EXPECT_EQ(y, 30 + static_cast<int32_t>(0.382 * (984 - 505)));
}

// Each case: the mode asked for, the display's answers in turn, what start-up ends with.
TEST(WindowTest, DisplayResultsDecideTheModeOrEndTheProgram)
{
    struct Case {
        const char* mName;
        bool mWindowed;
        bool mForcedWindowed;
        bool m3D;
        // Each attempt to set up the display takes one answer, and an empty list means success. In
        // "depth" the window is refused for its colour depth and the second attempt, in full
        // screen, succeeds. In "full screen refused, then depth" the window is already the
        // fallback, so the depth error is fatal instead of leading back to full screen.
        std::vector<int> mResults;
        AppStatus mStatus;
        // Compared in the cases that end with Ok; a failed start is judged by its exit code,
        // shut-down flag and box.
        bool mEndWindowed;
        const char* mBox; // text of the fatal box, or null
    } const kCases[] = {
        {"ok", true, false, false, {}, AppStatus::Ok, true, nullptr},
        {"depth", true, false, false, {Quib::RESULT_INVALID_COLORDEPTH}, AppStatus::Ok, false, nullptr},
        {"depth after full screen failed",
         true,
         true,
         false,
         {Quib::RESULT_INVALID_COLORDEPTH},
         AppStatus::DisplayFailed,
         true,
         "Please set your desktop color depth to 16 bit."},
        {"exclusive", false, false, false, {Quib::RESULT_EXCLUSIVE_FAIL}, AppStatus::Ok, true, nullptr},
        {"mode change", false, false, false, {Quib::RESULT_DISPCHANGE_FAIL}, AppStatus::Ok, true, nullptr},
        {"full screen refused, then depth",
         false,
         false,
         false,
         {Quib::RESULT_EXCLUSIVE_FAIL, Quib::RESULT_INVALID_COLORDEPTH},
         AppStatus::DisplayFailed,
         true,
         "Please set your desktop color depth to 16 bit."},
        {"surface",
         true,
         false,
         false,
         {3},
         AppStatus::DisplayFailed,
         true,
         "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL (test)"},
        {"surface in 3D", true, false, true, {3}, AppStatus::Ok, true, nullptr},
        {"3D start", true, false, true, {Quib::RESULT_3D_FAIL}, AppStatus::Ok, true, nullptr},
    };
    for (const Case& aCase : kCases) {
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        // Mode, forced flag and answers are set before Init, because the start-up reads them.
        anApp.mIsWindowed = aCase.mWindowed;
        anApp.mForceWindowed = aCase.mForcedWindowed;
        anApp.mInitResults = aCase.mResults;
        // Starting with 3D on lets the check after Init show that a 3D failure falls back to 2D
        // and does not end the program.
        if (aCase.m3D)
            anApp.Set3DAcceleration(true, false);
        AppStatus aStatus = anApp.Init();
        EXPECT_EQ(aStatus, aCase.mStatus) << aCase.mName;
        if (aStatus == AppStatus::Ok) {
            EXPECT_EQ(anApp.mIsWindowed, aCase.mEndWindowed) << aCase.mName;
            EXPECT_FALSE(anApp.Is3DAccelerated()) << aCase.mName;
        } else {
            // A display failure must reach the shell as exit code 1, and mShutdown must be set as
            // well.
            EXPECT_EQ(Quib::ExitCodeOf(aStatus), 1) << aCase.mName;
            EXPECT_TRUE(anApp.mShutdown) << aCase.mName;
        }
        auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
        if (aCase.mBox == nullptr) {
            EXPECT_TRUE(aBoxes.empty()) << aCase.mName;
        } else {
            // ASSERT and not EXPECT, because the lines below read entry 0.
            ASSERT_EQ(aBoxes.size(), 1u) << aCase.mName;
            EXPECT_EQ(aBoxes[0].mRequest.mCaption, "FATAL ERROR");
            EXPECT_EQ(aBoxes[0].mRequest.mText, aCase.mBox) << aCase.mName;
        }
        // A leftover answer means that the application gave up or succeeded after fewer attempts
        // than the case describes.
        EXPECT_TRUE(anApp.mInitResults.empty()) << aCase.mName << ": not every answer was asked for";
    }
}

// The real display interface, failing one of its own steps.
TEST(WindowTest, DisplayStepFailureShowsTheStepAndItsResult)
{
    // Puts the framework's own DisplayInit and DisplayResultText back in place of the scripted
    // ones in TestApp, so that a real step fails and the real message text is built.
    struct FailingApp : TestApp {
        std::string mStep;
        Platform::SurfaceResult mResult = Platform::SurfaceResult::OutOfMemory;
        // The failure is armed in this hook because the display interface may not exist yet when
        // the test sets mStep. An empty mStep arms nothing.
        void DisplayReset() override
        {
            if (mDDInterface != nullptr && !mStep.empty())
                mDDInterface->FailNextStep(mStep, mResult);
        }

    protected:
        int DisplayInit() override { return QuibApp::DisplayInit(); }
        std::string DisplayResultText(int theResult) override { return QuibApp::DisplayResultText(theResult); }
    };
    AppBed aBed;
    FailingApp anApp;
    aBed.Prepare(anApp);
    anApp.mStep = "CreateSurface Windowed DrawSurface";
    EXPECT_EQ(anApp.Init(), AppStatus::DisplayFailed);
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    const std::string& aText = aBoxes[0].mRequest.mText;
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix. The
    // text after the colon describes the result and is left open.
    EXPECT_EQ(
        aText.rfind("Failed to initialize DirectDraw: RESULT_SURFACE_FAIL CreateSurface Windowed DrawSurface: ", 0), 0u)
        << aText;
}

TEST(WindowTest, RealDisplayGivesTheWidgetManagerItsScreen)
{
    AppBed aBed;
    DisplayTestApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    ASSERT_NE(anApp.mDDInterface, nullptr);
    EXPECT_TRUE(anApp.mDDInterface->mInitialized);
    // The widget manager must draw into the very image that the display presents, so the pointers
    // are compared and not the contents.
    EXPECT_EQ(anApp.mWidgetManager->mScreenImage, static_cast<Quib::Image*>(anApp.mDDInterface->GetScreenImage()));
    // Application and display interface have to share one lock; two separate locks would not keep
    // their drawing apart.
    EXPECT_EQ(anApp.GetDisplayLock(), &anApp.mDDInterface->mCritSect);
    // A lost screen: the next present fails and the display is made again.
    aBed.mWindows.GetDisplay().LoseScreen();
    // Read before the redraw, so the check below shows exactly one new set-up and not merely at
    // least one.
    int anInits = anApp.mDDInterface->mInitCount;
    anApp.Redraw(nullptr);
    EXPECT_EQ(anApp.mDDInterface->mInitCount, anInits + 1);
    EXPECT_FALSE(aBed.mWindows.GetDisplay().IsLost());
}

// Nothing once handed the game's icon to the window. A file that cannot be read leaves the
// system's icon and the start goes on.
TEST(WindowTest, TheWindowGetsItsIconFromTheIconFile)
{
    struct Case {
        const char* mName;
        const char* mContent; // null: a 64 x 64 picture; "": no file
        // Expected side of the square icon, used for width and height; 0 means that the window was
        // given none.
        int32_t mWidth;
    } const kCases[] = {
        {"a picture", nullptr, 64},
        {"no file", "", 0},
        {"a damaged file", "\x89PNG\r\n\x1a\n not a picture at all", 0},
    };
    for (const Case& aCase : kCases) {
        SCOPED_TRACE(aCase.mName);
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        anApp.mIconFile = "images/icon.png";
        if (aCase.mContent == nullptr) {
            ImageLib::Image aPicture;
            aPicture.mWidth = 64;
            aPicture.mHeight = 64;
            aPicture.mBits = static_cast<uint32_t*>(std::calloc(64 * 64, sizeof(uint32_t)));
            // Every pixel is opaque and has its own colour, so a shifted or cut copy shows. The
            // largest value, 4095 * 977 = 4000815, fits into 24 bits and leaves the alpha byte
            // alone.
            for (int32_t i = 0; i < 64 * 64; ++i)
                aPicture.mBits[i] = 0xFF000000u | static_cast<uint32_t>(i * 977);
            Platform::MakeDirectories(aBed.mDir.File("images"));
            ASSERT_TRUE(ImageLib::WritePNGImage(aBed.mDir.File("images/icon.png"), &aPicture));
        } else if (aCase.mContent[0] != '\0') {
            // The damaged file begins with the correct PNG signature, so it looks like a PNG and
            // fails on what follows.
            WriteFixture(aBed.mDir.File("images/icon.png"), aCase.mContent);
        }
        // A missing or damaged icon must not stop the start, so Ok is expected in all three cases.
        ASSERT_EQ(anApp.Init(), AppStatus::Ok);
        EXPECT_EQ(aBed.mWindows.IconWidth(), aCase.mWidth);
        EXPECT_EQ(aBed.mWindows.IconHeight(), aCase.mWidth);
        if (aCase.mWidth != 0) {
            // The size is asserted first, since the first and last pixels are read next.
            ASSERT_EQ(aBed.mWindows.IconPixels().size(), 64u * 64u);
            EXPECT_EQ(aBed.mWindows.IconPixels()[0], 0xFF000000u);
            EXPECT_EQ(aBed.mWindows.IconPixels()[64 * 64 - 1], 0xFF000000u | ((64u * 64u - 1u) * 977u & 0xFFFFFFu));
        }
    }
}

TEST(WindowTest, AltEnterTogglesOnlyOnceLoadedAndUnlessAModeWasForced)
{
    struct Case {
        bool mLoaded;
        bool mForcedFull;
        bool mForcedWindowed;
        bool mToggles;
    } const kCases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {true, true, false, false},
        {true, false, true, false},
    };
    for (const Case& aCase : kCases) {
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        ASSERT_EQ(anApp.Init(), AppStatus::Ok);
        anApp.mLoaded = aCase.mLoaded;
        // The forced flags are set after Init, so they act on the key press and not on the mode
        // chosen at the start.
        anApp.mForceWindowed = aCase.mForcedWindowed;
        anApp.mForceFullscreen = aCase.mForcedFull;
        bool aWasWindowed = anApp.mIsWindowed;
        // The key counts as handled, with result 0, even where the mode stays as it was.
        EXPECT_EQ(anApp.WindowProc(MakeMessage(Msg::kSysKeyDown, Platform::VirtualKey::kReturn)), 0);
        // A forced full screen also turns a wish for a window into full screen.
        bool anExpected = aCase.mToggles ? !aWasWindowed : aWasWindowed;
        EXPECT_EQ(anApp.mIsWindowed, anExpected) << aCase.mLoaded << aCase.mForcedFull << aCase.mForcedWindowed;
        EXPECT_EQ(anApp.mDeferredMessages.size(), 1u); // queued all the same
    }
}

TEST(WindowTest, ModeSwitchDuringPlaybackStaysWindowed)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    anApp.mPlayingDemo = true;
    // The wish for full screen is turned down while a demo plays: the flag stays windowed and the
    // last window request does too.
    anApp.SetWindowed(false);
    EXPECT_TRUE(anApp.mIsWindowed);
    EXPECT_FALSE(aBed.mWindows.LastRequest().mFullScreen);
    anApp.mPlayingDemo = false;
    // The same call now succeeds, which shows that the refused one left nothing behind that blocks
    // a later switch.
    anApp.SetWindowed(false);
    EXPECT_FALSE(anApp.mIsWindowed);
    EXPECT_TRUE(aBed.mWindows.LastRequest().mFullScreen);
    EXPECT_TRUE(aBed.mWindows.IsVisible());
}

TEST(WindowTest, PreferredPositionFollowsWindowMoves)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mPreferredX = 200;
    anApp.mPreferredY = 100;
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    // 200, 100 lies inside the work area's margins, so the window is asked for exactly there.
    EXPECT_EQ(aBed.mWindows.LastRequest().mX, 200);
    EXPECT_EQ(aBed.mWindows.LastRequest().mY, 100);
    Platform::WindowPlacement aPlace = aBed.mWindows.Placement();
    // The message is made without coordinates, so the new preferred position has to come from the
    // window's own placement.
    anApp.WindowProc(MakeMessage(Msg::kMove));
    anApp.ProcessDeferredMessages();
    EXPECT_EQ(anApp.mPreferredX, aPlace.mX);
    EXPECT_EQ(anApp.mPreferredY, aPlace.mY);
}

// ---- Cursors ------------------------------------------------------------------------------------------

TEST(CursorTest, FrameworkCursorsHaveTheirHotSpotsAndPixels)
{
    Platform::MonochromeCursor aHand = QuibApp::MakeHandCursor();
    Platform::MonochromeCursor aDrag = QuibApp::MakeDraggingCursor();
    EXPECT_EQ(aHand.mHotX, 11);
    EXPECT_EQ(aHand.mHotY, 4);
    EXPECT_EQ(aDrag.mHotX, 15);
    EXPECT_EQ(aDrag.mHotY, 10);
    // Decodes one pixel of a 32-pixel-wide cursor: 4 bytes a row, the highest bit leftmost. A set
    // AND bit keeps the screen ('.'), or inverts it if XOR is set too ('?'); a clear AND bit
    // paints black ('#') or, with XOR, white ('o'). For x = 11, y = 4 the byte is 4 * 4 + 1 = 17
    // and the bit 0x10; 0xE7 has it clear and XOR is 0, so the pixel is '#'.
    auto Pixel = [](const Platform::MonochromeCursor& theCursor, int x, int y) {
        uint8_t aBit = static_cast<uint8_t>(0x80 >> (x & 7));
        bool anAnd = (theCursor.mAndMask[y * 4 + x / 8] & aBit) != 0;
        bool anXor = (theCursor.mXorMask[y * 4 + x / 8] & aBit) != 0;
        return anAnd ? (anXor ? '?' : '.') : (anXor ? 'o' : '#');
    };
    // Row 4 of the hand: two black pixels at 11 and 12; row 5: #oo# from 10.
    EXPECT_EQ(Pixel(aHand, 10, 4), '.');
    EXPECT_EQ(Pixel(aHand, 11, 4), '#');
    EXPECT_EQ(Pixel(aHand, 12, 4), '#');
    EXPECT_EQ(Pixel(aHand, 11, 5), 'o');
    EXPECT_EQ(Pixel(aHand, 13, 5), '#');
    EXPECT_EQ(Pixel(aHand, 21, 25), '.');
    EXPECT_EQ(Pixel(aHand, 20, 25), '#');
    EXPECT_EQ(Pixel(aDrag, 15, 4), '#');
    EXPECT_EQ(Pixel(aDrag, 16, 5), 'o');
    // Rows outside 4..25 are transparent throughout.
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(Pixel(aHand, x, 3), '.');
        EXPECT_EQ(Pixel(aDrag, x, 26), '.');
    }
    // The whole masks, as bytes: the first row with pixels of the hand.
    EXPECT_EQ(aHand.mAndMask[4 * 4 + 1], 0xE7); // ...##... in columns 8-15
    EXPECT_EQ(aHand.mXorMask[4 * 4 + 1], 0x00);
    // 0xC3 clears the AND bits of columns 10 to 13, and 0x18 in the XOR mask turns 11 and 12
    // white, which leaves a black pixel on each side.
    EXPECT_EQ(aHand.mAndMask[5 * 4 + 1], 0xC3); // ..#oo#..
    EXPECT_EQ(aHand.mXorMask[5 * 4 + 1], 0x18);
}

TEST(CursorTest, SoftwareCursorOnlyInsideForACustomImageThatIsWanted)
{
    struct Case {
        bool mInside;
        bool mHidden;
        bool mCustomImage;
        bool mEnabled;
        bool mPlaying;
        // True when the window system draws the pointer. It becomes false when the pointer is
        // inside, the window is not hidden, an image is set for the cursor, and either custom
        // cursors are enabled or a demo is playing. The fifth case shows playback overriding the
        // disabled setting.
        bool mSysCursor;
    } const kCases[] = {
        {false, false, true, true, false, true}, {true, true, true, true, false, true},
        {true, false, true, true, false, false}, {true, false, true, false, false, true},
        {true, false, true, false, true, false}, {true, false, false, true, false, true},
    };
    for (const Case& aCase : kCases) {
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        ASSERT_EQ(anApp.Init(), AppStatus::Ok);
        Quib::MemoryImage anImage(&anApp);
        anImage.Create(8, 8);
        anApp.mMouseIn = aCase.mInside;
        anApp.mWindowHidden = aCase.mHidden;
        anApp.mPlayingDemo = aCase.mPlaying;
        anApp.mCustomCursorsEnabled = aCase.mEnabled;
        // Null stands for a cursor kind without an image of its own, which has to fall back to the
        // system's cursor.
        anApp.SetCursorImage(Quib::CURSOR_HAND, aCase.mCustomImage ? &anImage : nullptr);
        anApp.SetCursor(Quib::CURSOR_HAND);
        EXPECT_EQ(anApp.mSysCursor, aCase.mSysCursor)
            << aCase.mInside << aCase.mHidden << aCase.mCustomImage << aCase.mEnabled << aCase.mPlaying;
        if (!aCase.mSysCursor) {
            // The system cursor is switched off while the display draws the image; otherwise two
            // pointers would show.
            EXPECT_EQ(aBed.mWindows.CurrentCursor(), Platform::kNoCursor);
            EXPECT_EQ(anApp.mDDInterface->mCursorImage, &anImage);
        } else {
            EXPECT_NE(aBed.mWindows.CurrentCursor(), Platform::kNoCursor);
            EXPECT_EQ(anApp.mDDInterface->mCursorImage, nullptr);
        }
        // anImage is destroyed before anApp, so the application must let go of the pointer first.
        anApp.SetCursorImage(Quib::CURSOR_HAND, nullptr);
        anApp.mPlayingDemo = false;
    }
}

TEST(CursorTest, KindsOutsideTheRangeAreIgnored)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    Quib::MemoryImage anImage(&anApp);
    // Kinds below and above the range. Without a check in SetCursorImage, these values would index
    // outside mCustomCursors.
    for (int aKind : {-1, 6, 100})
        anApp.SetCursorImage(aKind, &anImage);
    for (Quib::Image* anEntry : anApp.mCustomCursors)
        EXPECT_EQ(anEntry, nullptr);
}

TEST(CursorTest, LoadingProgress)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    EXPECT_EQ(anApp.GetLoadingThreadProgress(), 0.0); // not started
    anApp.mLoadingThreadStarted = true;
    EXPECT_EQ(anApp.GetLoadingThreadProgress(), 0.0); // no tasks
    anApp.mNumLoadingThreadTasks = 4;
    anApp.mCompletedLoadingThreadTasks = 1;
    // Progress is completed tasks over all tasks, here 1 / 4. With no tasks the answer is 0 and
    // nothing is divided.
    EXPECT_EQ(anApp.GetLoadingThreadProgress(), 0.25);
    anApp.mNumLoadingThreadTasks = 2;
    anApp.mCompletedLoadingThreadTasks = 3;
    // 3 of 2 tasks would be 1.5; the value is capped, so a progress bar cannot run past its end.
    EXPECT_EQ(anApp.GetLoadingThreadProgress(), 1.0);
    anApp.mCompletedLoadingThreadTasks = 0;
    anApp.mLoaded = true;
    // Once mLoaded is set the answer is 1.0, although the counters still say 0 of 2.
    EXPECT_EQ(anApp.GetLoadingThreadProgress(), 1.0);
    // The test set this flag by hand and no thread is running, so it is taken back before the
    // application is destroyed.
    anApp.mLoadingThreadStarted = false;
}

TEST(CursorTest, ClipboardKeepsEightBitText)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    // The bytes 0xE9 and 0x80 do not form valid UTF-8 here, so they come back unchanged only if
    // the text is passed on byte for byte.
    anApp.CopyToClipboard(std::string("caf\xE9 \x80", 6));
    EXPECT_EQ(anApp.GetClipboard(), std::string("caf\xE9 \x80", 6));
    // The explicit length puts the zero byte into the string; the clipboard text ends there, and
    // "cd" is dropped.
    anApp.CopyToClipboard(std::string("ab\0cd", 5));
    EXPECT_EQ(anApp.GetClipboard(), "ab");
}

// ---- The 3D choice kept at the end -------------------------------------------------------------------

TEST(WindowTest, ThreeDChoiceIsStoredOrAskedAboutAtTheEnd)
{
    // clang-format off
    struct Case {
        bool mStored;        // "Is3D" was in the registry
        bool m3DAtEnd;
        Platform::MessageBoxAnswer mAnswer;
        int mBoxes;
        // A stored setting is updated without a question, so 0 becomes 1 in the second case. With
        // nothing stored, the user is asked if 3D is on at the end, and No leaves the registry
        // without a value. Ending with 3D off neither asks nor stores.
        int mStoredAfter;    // -1: absent
    } const kCases[] = {
        {true, false, Platform::MessageBoxAnswer::Yes, 0, 0},
        {true, true, Platform::MessageBoxAnswer::Yes, 0, 1},
        {false, true, Platform::MessageBoxAnswer::Yes, 1, 1},
        {false, true, Platform::MessageBoxAnswer::No, 1, -1},
        {false, false, Platform::MessageBoxAnswer::Yes, 0, -1},
    };
    // clang-format on
    for (const Case& aCase : kCases) {
        // The bed stands outside the inner block because the question and the writing happen when
        // the application is destroyed at the end of that block, and both are checked afterwards.
        AppBed aBed;
        {
            TestApp anApp;
            aBed.Prepare(anApp);
            anApp.mRegKey = "Venmoor\\Tesselon";
            // The stored value is false in both cases, so what counts is that the entry exists and
            // not what it says.
            if (aCase.mStored)
                anApp.RegistryWriteBoolean("Is3D", false);
            // Sets the opposite first, so that the second call is a real change whatever the
            // initial value was; mIs3DSettingChanged has to be set for the end to act.
            anApp.Set3DAcceleration(!aCase.m3DAtEnd, false);
            anApp.Set3DAcceleration(aCase.m3DAtEnd, false);
            ASSERT_TRUE(anApp.mIs3DSettingChanged);
            aBed.mMessageBoxes.QueueAnswer(aCase.mAnswer);
        }
        auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
        // The answer queued for a case that shows no box simply stays unused.
        ASSERT_EQ(static_cast<int>(aBoxes.size()), aCase.mBoxes);
        if (aCase.mBoxes == 1) {
            EXPECT_EQ(aBoxes[0].mRequest.mCaption, "Venmoor Hardware Acceleration Confirmation");
            EXPECT_EQ(aBoxes[0].mRequest.mButtons, Platform::MessageBoxButtons::YesNo);
        }
        uint32_t aValue = 0;
        // The application's key is relative; the full path in the registry has SOFTWARE in front.
        Platform::RegistryResult aResult = aBed.mRegistry.ReadNumber("SOFTWARE\\Venmoor\\Tesselon", "Is3D", &aValue);
        if (aCase.mStoredAfter < 0) {
            EXPECT_EQ(aResult, Platform::RegistryResult::Absent);
        } else {
            EXPECT_EQ(aResult, Platform::RegistryResult::Ok);
            EXPECT_EQ(static_cast<int>(aValue), aCase.mStoredAfter);
        }
    }
}

} // namespace

namespace {

TEST(WindowTest, FrameTimerNoticesThePointerEnteringAndLeaving)
{
    // Records where the pointer left and then passes the call on, so the normal handling still
    // takes place.
    struct ExitApp : TestApp {
        std::vector<std::pair<int, int>> mExits;
        void WidgetsMouseExit(int x, int y) override
        {
            mExits.emplace_back(x, y);
            TestApp::WidgetsMouseExit(x, y);
        }
    };
    AppBed aBed;
    ExitApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    // The frame timer does its work only while this is set, as the last part of the test shows.
    anApp.mRunning = true;
    aBed.mWindows.SetPointer(10, 20, true);
    anApp.WindowProc(MakeMessage(Msg::kTimer, 100));
    anApp.ProcessDeferredMessages();
    EXPECT_TRUE(anApp.mMouseIn);
    // The position lies outside the window, and the exit must report it as it is, not clamped to
    // the edge.
    aBed.mWindows.SetPointer(-5, 30, false);
    // 700 ms without a timer message counts as a pause, so mTimerResumeTime is expected to jump to
    // the present.
    aBed.mClock.Advance(700);
    anApp.WindowProc(MakeMessage(Msg::kTimer, 100));
    anApp.ProcessDeferredMessages();
    EXPECT_FALSE(anApp.mMouseIn);
    EXPECT_EQ(anApp.mExits, (std::vector<std::pair<int, int>>{{-5, 30}}));
    // A pause of more than 500 ms restarts the timer's resume time.
    EXPECT_EQ(anApp.mTimerResumeTime, aBed.mClock.Milliseconds());
    EXPECT_EQ(anApp.mLastTimerTime, aBed.mClock.Milliseconds());
    // Timer messages while the loop does not run are left alone.
    anApp.mRunning = false;
    // The pointer is inside again, but with mRunning off the message must not change mMouseIn.
    aBed.mWindows.SetPointer(10, 20, true);
    anApp.WindowProc(MakeMessage(Msg::kTimer, 100));
    anApp.ProcessDeferredMessages();
    EXPECT_FALSE(anApp.mMouseIn);
}

TEST(WindowTest, OnlySafeWebAddressesAreOpened)
{
    AppBed aBed;
    Platform::RecordingWebBrowser aBrowser;
    Platform::WebBrowser* aPrevious = Platform::InstallWebBrowser(&aBrowser);
    TestApp anApp;
    aBed.Prepare(anApp);
    EXPECT_FALSE(anApp.OpenURL("file:///etc/passwd"));
    // The quote and the semicolon could end the address and begin a command if it reached a shell,
    // so an http scheme alone is not enough.
    EXPECT_FALSE(anApp.OpenURL("http://x\" ; rm -rf ~"));
    EXPECT_FALSE(anApp.mUrlOpenPending);
    EXPECT_TRUE(anApp.OpenURL("https://example.com/update", true));
    EXPECT_TRUE(anApp.mUrlOpenPending);
    EXPECT_EQ(aBrowser.Opened(), std::vector<std::string>({"https://example.com/update"}));
    // The browser came up (the program lost the focus): the wished shut-down follows.
    anApp.URLOpenSucceeded(anApp.mOpenedUrl);
    EXPECT_TRUE(anApp.mShutdown);
    EXPECT_TRUE(anApp.mQuitForUrl);
    // aBrowser is a local object, so the previous browser must be put back before it goes. The
    // checks above are EXPECT and not ASSERT, so a failed one does not skip this line.
    Platform::InstallWebBrowser(aPrevious);
}

TEST(WindowTest, HideWindowSilencesAndHides)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    // Shown first, so that the invisible window below is the work of HideWindow and not merely its
    // initial state.
    aBed.mWindows.Show(Platform::ShowMode::Normal);
    anApp.HideWindow();
    EXPECT_TRUE(anApp.mWindowHidden);
    EXPECT_FALSE(aBed.mWindows.IsVisible());
    EXPECT_EQ(anApp.mMusicVolume, 0.0);
    // A hidden window goes back to the system cursor, by the same rule as in the software cursor
    // test.
    EXPECT_TRUE(anApp.mSysCursor);
}

} // namespace
