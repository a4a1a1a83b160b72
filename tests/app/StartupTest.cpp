// Start-up order and statuses, the run of Start, shut-down once, threads and the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <unistd.h>

#include "platform/DebugOutput.h"
#include "platform/SingleInstance.h"
#include "tests/app/AppTestSupport.h"

using namespace AppTest;
using Quib::AppStatus;

namespace {

TEST(StartupTest, InitRunsItsStepsInOrder)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.SetCommandLine("program -record");
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    EXPECT_TRUE(anApp.mInitialized);
    const std::vector<std::string> kOrder = {"ChangeDirHook",  "ParseCommandLine", "ReadFromRegistry",
                                             "PreDisplayHook", "SetScreenSize",    "MakeWindow",
                                             "DisplayReset",   "DisplayInit",      "CreateSoundManager",
                                             "CreateMusicInterface"};
    int aLast = -1;
    for (const std::string& aStep : kOrder) {
        int anIndex = anApp.IndexOf(aStep);
        EXPECT_GT(anIndex, aLast) << aStep << " out of order";
        aLast = anIndex;
    }
    EXPECT_TRUE(anApp.mRecordingDemo);
    EXPECT_EQ(anApp.mTimesExecuted, 1);
    EXPECT_EQ(anApp.mHWnd, Platform::kMainWindow);
    EXPECT_EQ(anApp.mInvisHWnd, Platform::kInvisibleWindow);
    // The two framework cursors were made for the window system.
    ASSERT_EQ(aBed.mWindows.MonochromeCursors().size(), 2u);
    EXPECT_EQ(aBed.mWindows.MonochromeCursors()[0].mHotX, 11);
    EXPECT_EQ(aBed.mWindows.MonochromeCursors()[1].mHotY, 10);
    anApp.mRecordingDemo = false;
}

TEST(StartupTest, ProgramNameIsSkippedBeforeParsing)
{
    struct Case {
        const char* mLine;
        std::vector<std::string> mParams;   // name|value as handed over
    } const kCases[] = {
        {"\"C:/Program Files/game\"", {}},                 // quoted name, no blank: nothing parsed
        {"\"C:/Program Files/game\" -play", {"-play|"}},
        {"game", {}},
        {"game -demofile=\"my demo.dmo\"", {"-demofile|my demo.dmo"}},
        {"game  -play", {"|", "-play|"}},                  // two blanks pass an empty name
    };
    for (const Case& aCase : kCases) {
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        anApp.SetCommandLine(aCase.mLine);
        bool aPlays = std::find(aCase.mParams.begin(), aCase.mParams.end(), "-play|") != aCase.mParams.end();
        // "-play" asks for a demo this build cannot read: start-up stops after parsing.
        ASSERT_EQ(anApp.Init(), aPlays ? AppStatus::BadDemoFile : AppStatus::Ok) << aCase.mLine;
        EXPECT_EQ(anApp.mParams, aCase.mParams) << aCase.mLine;
    }
}

TEST(StartupTest, CommandLineIsRebuiltFromArguments)
{
    const char* const kArgs[] = {"/opt/my game/tesselon", "-demofile=a b.dmo", "-play"};
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.SetCommandLine(3, kArgs);
    EXPECT_EQ(anApp.GetCommandLine(), "\"/opt/my game/tesselon\" \"-demofile=a b.dmo\" -play");
    anApp.ParseCommandLine(anApp.GetCommandLine().substr(anApp.GetCommandLine().find("\" ") + 2));
    EXPECT_EQ(anApp.mDemoFileName, "a b.dmo");
    EXPECT_TRUE(anApp.mPlayingDemo);
    anApp.mPlayingDemo = false;
}

TEST(StartupTest, UnreadableDemoEndsStartUpWithItsText)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.SetCommandLine("game -play");
    EXPECT_EQ(anApp.Init(), AppStatus::BadDemoFile);
    EXPECT_EQ(Quib::ExitCodeOf(AppStatus::BadDemoFile), 0);
    EXPECT_FALSE(anApp.mPlayingDemo);
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "FATAL ERROR");
    EXPECT_EQ(aBoxes[0].mRequest.mIcon, Platform::MessageBoxIcon::Error);
    EXPECT_EQ(anApp.IndexOf("MakeWindow"), -1);
}

TEST(StartupTest, VersionShowsTheNameBeforePropertiesAndEndsWithZero)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    WriteFixture(aBed.mDir.File("properties/partner.xml"),
                               "<Properties><String id=\"ProdName\">Other</String></Properties>");
    anApp.mProdName = "Tesselon";
    anApp.mBuildNum = 12;
    anApp.mBuildDate = "today";
    anApp.SetCommandLine("game -version");
    EXPECT_EQ(anApp.Init(), AppStatus::VersionShown);
    EXPECT_EQ(Quib::ExitCodeOf(AppStatus::VersionShown), 0);
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "Version Info");
    EXPECT_EQ(aBoxes[0].mRequest.mIcon, Platform::MessageBoxIcon::Information);
    EXPECT_EQ(aBoxes[0].mRequest.mText,
              "Product: Tesselon\r\nVersion: " + anApp.mProductVersion + "\r\nBuild Num: 12\r\nBuild Date: today");
}

TEST(StartupTest, SecondCopyNotifiesTheFirstAndEndsWithZero)
{
    AppBed aBed;
    std::string aName = "AppTestSingle" + std::to_string(::getpid());
    Platform::SingleInstance aFirst;
    ASSERT_EQ(aFirst.Acquire(aName + "Mutex"), Platform::SingleInstance::Outcome::First);
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mOnlyAllowOneCopyToRun = true;
    anApp.mProdName = aName;
    EXPECT_EQ(anApp.Init(), AppStatus::SecondInstance);
    EXPECT_EQ(anApp.IndexOf("MakeWindow"), -1);
    EXPECT_TRUE(aFirst.PollNotice("Notify" + aName));
}

TEST(StartupTest, FirstCopyComesToTheFrontOnNotice)
{
    AppBed aBed;
    std::string aName = "AppTestFront" + std::to_string(::getpid());
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mOnlyAllowOneCopyToRun = true;
    anApp.mProdName = aName;
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    ASSERT_NE(anApp.mNotifyGameMessage, 0u);
    Platform::SingleInstance aSecond;
    ASSERT_EQ(aSecond.Acquire(aName + "Mutex"), Platform::SingleInstance::Outcome::AlreadyRunning);
    ASSERT_TRUE(aSecond.Notify("Notify" + aName));
    int aBefore = aBed.mWindows.FrontRequests();
    anApp.PumpMessages();
    EXPECT_EQ(aBed.mWindows.FrontRequests(), aBefore + 1);
}

TEST(StartupTest, GameAreaAsLargeAsTheFullScreenClientStartsFullScreen)
{
    AppBed aBed;
    // The headless work area is the desktop without a 40-pixel panel; a window adds a caption.
    Platform::DesktopRect aWork = aBed.mWindows.WorkArea();
    int32_t anOuterW = 0;
    int32_t anOuterH = 0;
    aBed.mWindows.OuterWindowSize(640, 480, &anOuterW, &anOuterH);
    int32_t aClientH = aWork.Height() - (anOuterH - 480);
    struct Case {
        int32_t mWidth;
        int32_t mHeight;
        bool mWindowed;
    } const kCases[] = {
        {640, 480, true},
        {aWork.Width(), 480, false},
        {aWork.Width() - 1, 480, true},
        {640, aClientH, false},
        {640, aClientH - 1, true},
    };
    for (const Case& aCase : kCases) {
        TestApp anApp;
        aBed.Prepare(anApp);
        anApp.mWidth = aCase.mWidth;
        anApp.mHeight = aCase.mHeight;
        WriteFixture(aBed.mDir.File("properties/partner.xml"), "");
        ASSERT_EQ(anApp.Init(), AppStatus::Ok);
        EXPECT_EQ(anApp.mIsWindowed, aCase.mWindowed) << aCase.mWidth << " x " << aCase.mHeight;
    }
}

TEST(StartupTest, ShutdownWorksOnceAndStartAfterItReturns)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mRegKey = "Venmoor\\Tesselon";
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    anApp.Shutdown();
    anApp.Shutdown();
    EXPECT_EQ(anApp.mRegistryWrites, 1);
    EXPECT_FALSE(aBed.mWindows.IsVisible());
    anApp.Start();
    EXPECT_FALSE(anApp.mRunning);
    EXPECT_EQ(anApp.mRegistryWrites, 1);
    EXPECT_EQ(anApp.mUpdateCount, 0);
    EXPECT_EQ(anApp.Init(), AppStatus::AlreadyShutDown);
}

TEST(StartupTest, StartRunsTheLoopUntilShutdownThenWritesTheRegistryAgain)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mRegKey = "Venmoor\\Tesselon";
    std::atomic<int> aLoaded{0};
    anApp.mLoading = [&] {
        anApp.mNumLoadingThreadTasks = 3;
        for (int i = 0; i < 3; ++i) {
            ++aLoaded;
            ++anApp.mCompletedLoadingThreadTasks;
        }
    };
    anApp.mStopAtUpdate = 300;
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    anApp.Start();
    EXPECT_FALSE(anApp.mRunning);
    EXPECT_TRUE(anApp.mShutdown);
    EXPECT_EQ(aLoaded, 3);
    EXPECT_TRUE(anApp.mLoaded);
    EXPECT_FALSE(anApp.mCursorThreadRunning);
    EXPECT_GE(anApp.mUpdateCount, 300);
    EXPECT_GT(anApp.mDrawCount, 0);
    // Written by Shutdown and again at the end of Start.
    EXPECT_EQ(anApp.mRegistryWrites, 2);
    EXPECT_EQ(anApp.GetLoadingThreadProgress(), 1.0);
    uint32_t anInProgress = 7;
    EXPECT_EQ(aBed.mRegistry.ReadNumber("SOFTWARE\\Venmoor\\Tesselon", "InProgress", &anInProgress),
              Platform::RegistryResult::Ok);
    EXPECT_EQ(anInProgress, 0u);
}

TEST(StartupTest, ALoadingProcedureThatThrowsEndsTheRun)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mLoading = [] { throw std::runtime_error("no art"); };
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    anApp.Start();   // returns: loading failed, the loop shut down, nothing waits forever
    EXPECT_TRUE(anApp.mLoadingFailed);
    EXPECT_TRUE(anApp.mLoadingThreadCompleted);
    EXPECT_TRUE(anApp.mShutdown);
}

TEST(StartupTest, StatisticsLeaveOutFramesPerSecondWhenNothingWasDrawn)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    anApp.mStopAtUpdate = 1;
    anApp.mDrawTime = 0;
    anApp.mScreenBltTime = 0;
    // The draw and blit times are 0 on the virtual clock, so no "Avg FPS" line may appear.
    Platform::DebugCapture aCapture;
    anApp.Start();
    std::string aText = aCapture.Text();
    EXPECT_NE(aText.find("Update Count  = "), std::string::npos) << aText;
    EXPECT_NE(aText.find("Draw Count    = "), std::string::npos) << aText;
    EXPECT_NE(aText.find("Resource Loading Time: "), std::string::npos) << aText;
    EXPECT_EQ(aText.find("Avg FPS"), std::string::npos) << aText;
}

TEST(StartupTest, ExitCodes)
{
    struct Case {
        AppStatus mStatus;
        int mCode;
    } const kCases[] = {
        {AppStatus::Ok, 0},           {AppStatus::AlreadyShutDown, 0}, {AppStatus::SecondInstance, 0},
        {AppStatus::VersionShown, 0}, {AppStatus::BadDemoFile, 0},     {AppStatus::DisplayFailed, 1},
        {AppStatus::PlatformFailed, 1},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Quib::ExitCodeOf(aCase.mStatus), aCase.mCode) << Quib::AppStatusName(aCase.mStatus);
}

} // namespace
