// Start-up order and statuses, the run of Start, shut-down once, threads and the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DebugOutput.h"
#include "platform/SingleInstance.h"
#include "platform/Threads.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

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
    // clang-format off
    const std::vector<std::string> kOrder = {"ChangeDirHook",  "ParseCommandLine", "ReadFromRegistry",
                                             "PreDisplayHook", "SetScreenSize",    "MakeWindow",
                                             "DisplayReset",   "DisplayInit",      "CreateSoundManager",
                                             "CreateMusicInterface"};
    // clang-format on
    int aLast = -1;
    // Only the relative order counts, and other steps may stand in between. IndexOf gives -1 for a
    // step that was not noted, so a missing first step fails too, as -1 is not greater than -1.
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
    // Cleared by hand so that the application is not destroyed with a recording still marked as
    // under way.
    anApp.mRecordingDemo = false;
}

TEST(StartupTest, ProgramNameIsSkippedBeforeParsing)
{
    struct Case {
        const char* mLine;
        // An option without a value ends in the bar, as in "-play|". In the last row the first
        // blank ends the program name and the second ends an empty parameter, which gives "|".
        std::vector<std::string> mParams; // name|value as handed over
    } const kCases[] = {
        {"\"C:/Program Files/game\"", {}}, // quoted name, no blank: nothing parsed
        {"\"C:/Program Files/game\" -play", {"-play|"}},
        {"game", {}},
        {"game -demofile=\"my demo.dmo\"", {"-demofile|my demo.dmo"}},
        {"game  -play", {"|", "-play|"}}, // two blanks pass an empty name
    };
    for (const Case& aCase : kCases) {
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        anApp.SetCommandLine(aCase.mLine);
        // The expected status is derived from the expected parameters: the two rows with "-play|"
        // must end in BadDemoFile, the other three in Ok.
        bool aPlays = std::find(aCase.mParams.begin(), aCase.mParams.end(), "-play|") != aCase.mParams.end();
        // "-play" asks for a demo this build cannot read: start-up stops after parsing.
        ASSERT_EQ(anApp.Init(), aPlays ? AppStatus::BadDemoFile : AppStatus::Ok) << aCase.mLine;
        // Holds for the rows that fail as well, because the parameters are handed over before
        // start-up stops.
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
    // Only arguments that contain a blank are quoted, and the quotes go round the whole argument,
    // not just its value. "-play" has none and stays bare.
    EXPECT_EQ(anApp.GetCommandLine(), "\"/opt/my game/tesselon\" \"-demofile=a b.dmo\" -play");
    // Cuts after the quote and blank that end the program name, leaving "-demofile=a b.dmo" in its
    // quotes and -play. ParseCommandLine is called directly here, so the program name has to be
    // removed first.
    anApp.ParseCommandLine(anApp.GetCommandLine().substr(anApp.GetCommandLine().find("\" ") + 2));
    EXPECT_EQ(anApp.mDemoFileName, "a b.dmo");
    EXPECT_TRUE(anApp.mPlayingDemo);
    // Init never ran here, so nothing has taken back the flag that parsing set.
    anApp.mPlayingDemo = false;
}

// Arguments the system split are handed on as they stand: a file name keeps its '=', quotes and
// blanks, and the launcher's own options pass by unknown to the framework.
TEST(StartupTest, ArgumentsAreHandedOnSplitAtTheirFirstEquals)
{
    const char* const kArgs[] = {"/opt/game/tesselon", "--backend=headless", "-demofile=a=b \"c\".dmo", "-record"};
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.SetCommandLine(4, kArgs);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    // Only the first '=' divides: "-demofile=a=b "c".dmo" gives the name -demofile and the value
    // a=b "c".dmo. Without any '=' the value is empty, as for -record.
    EXPECT_EQ(anApp.mParams, (std::vector<std::string>{"--backend|headless", "-demofile|a=b \"c\".dmo", "-record|"}));
    // Compares only what follows the last slash, so a folder in front of the name does not matter.
    // With no slash, npos + 1 wraps to 0 and the whole name is compared.
    EXPECT_EQ(anApp.mDemoFileName.substr(anApp.mDemoFileName.find_last_of('/') + 1), "a=b \"c\".dmo");
    EXPECT_TRUE(anApp.mRecordingDemo);
    anApp.mRecordingDemo = false;
}

TEST(StartupTest, UnreadableDemoEndsStartUpWithItsText)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.SetCommandLine("game -play");
    EXPECT_EQ(anApp.Init(), AppStatus::BadDemoFile);
    // A replay that cannot run is a failure of the run: the exit code says so.
    EXPECT_EQ(Quib::ExitCodeOf(AppStatus::BadDemoFile), 1);
    // Parsing "-play" sets this flag, as the test of the rebuilt command line shows, so the failed
    // start-up must have cleared it again.
    EXPECT_FALSE(anApp.mPlayingDemo);
    auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
    ASSERT_EQ(aBoxes.size(), 1u);
    EXPECT_EQ(aBoxes[0].mRequest.mCaption, "FATAL ERROR");
    EXPECT_EQ(aBoxes[0].mRequest.mIcon, Platform::MessageBoxIcon::Error);
    // -1 means the step was never noted: start-up ended before any window was made.
    EXPECT_EQ(anApp.IndexOf("MakeWindow"), -1);
}

TEST(StartupTest, VersionShowsTheNameBeforePropertiesAndEndsWithZero)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    // This file names another product. The box must still say "Tesselon", the name set on the
    // application below.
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
    // The process number keeps test programs that run at the same time from taking each other for
    // a first copy.
    std::string aName = "AppTestSingle" + std::to_string(::getpid());
    Platform::SingleInstance aFirst;
    // The test plays the first copy, so it must use the names Init forms from mProdName: the name
    // with "Mutex" after it for the lock, and with "Notify" before it for the notice.
    ASSERT_EQ(aFirst.Acquire(aName + "Mutex"), Platform::SingleInstance::Outcome::First);
    TestApp anApp;
    aBed.Prepare(anApp);
    anApp.mOnlyAllowOneCopyToRun = true;
    anApp.mProdName = aName;
    // Must be open before Init, which writes the text looked for below.
    Platform::DebugCapture aCapture;
    EXPECT_EQ(anApp.Init(), AppStatus::SecondInstance);
    EXPECT_EQ(anApp.IndexOf("MakeWindow"), -1);
    // The notice was left by the second copy during Init and waits until the first one polls for
    // it.
    EXPECT_TRUE(aFirst.PollNotice("Notify" + aName));
    // The user who started it learns why nothing more happens.
    EXPECT_NE(aCapture.Text().find(aName + " is already running"), std::string::npos) << aCapture.Text();
}

// Started from another folder, a second copy still finds the first: the lock is in one place per
// user (XDG_RUNTIME_DIR, else the user's data folder), not in the folder each was started from.
TEST(StartupTest, CopiesStartedFromDifferentFoldersFindEachOther)
{
    AppBed aBed;
    ::unsetenv("XDG_RUNTIME_DIR");
    const char* anOldDataHome = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned. The pointer itself is used later only to tell an unset variable from an empty one.
    std::string aSaved = anOldDataHome != nullptr ? anOldDataHome : "";
    ::setenv("XDG_DATA_HOME", aBed.mDir.File("data").c_str(), 1);
    std::string aName = "AppTestFolders" + std::to_string(::getpid());
    ASSERT_TRUE(Platform::MakeDirectories(aBed.mDir.File("one")) && Platform::MakeDirectories(aBed.mDir.File("two")));
    Platform::ChangeDirectory(aBed.mDir.File("one"));
    Platform::SingleInstance aFirst;
    Platform::SingleInstance::Outcome aFirstOutcome = aFirst.Acquire(aName);
    Platform::ChangeDirectory(aBed.mDir.File("two"));
    // aFirst is still alive here and holds its lock. Had it gone out of scope, this would not show
    // two copies at once.
    Platform::SingleInstance aSecond;
    Platform::SingleInstance::Outcome aSecondOutcome = aSecond.Acquire(aName);
    // The environment belongs to the whole process, so it is put back before the outcomes are
    // checked. A variable that was unset is removed again, not set to an empty text.
    if (anOldDataHome != nullptr)
        ::setenv("XDG_DATA_HOME", aSaved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(aFirstOutcome, Platform::SingleInstance::Outcome::First);
    EXPECT_EQ(aSecondOutcome, Platform::SingleInstance::Outcome::AlreadyRunning);
    // The path lies under the data folder, in neither "one" nor "two", which is why the change of
    // folder makes no difference.
    EXPECT_EQ(aFirst.LockPath(), aBed.mDir.File("data/tesselon/" + aName + ".lock"));
}

// A thread that cannot be started once aborted the program (and a loading flag set before the
// thread existed would have had the end wait for ever): now the run ends with a message.
TEST(StartupTest, AThreadThatCannotStartEndsTheRunWithAMessage)
{
    // The number of thread starts let through before one fails: 0 hits the first start, 1 the
    // second.
    for (int aSkip : {0, 1}) { // the cursor thread, then the loading thread
        AppBed aBed;
        TestApp anApp;
        aBed.Prepare(anApp);
        ASSERT_EQ(anApp.Init(), AppStatus::Ok);
        // Set after Init, so that the count begins with the threads that Start makes.
        Platform::FailNextThreadStarts(1, aSkip);
        anApp.Start();
        // Takes back a failure that was not used up, so it cannot hit a later thread.
        Platform::FailNextThreadStarts(0);
        EXPECT_TRUE(anApp.mShutdown) << aSkip;
        EXPECT_EQ(anApp.mExitStatus, AppStatus::ThreadFailed) << aSkip;
        EXPECT_EQ(Quib::ExitCodeOf(anApp.mExitStatus), 1);
        EXPECT_FALSE(anApp.mLoadingThreadStarted) << "nobody waits for a thread that never ran";
        // Must return at once. If the started flag were still set, this would wait for a thread
        // that does not exist.
        anApp.WaitForLoadingThread();
        auto aBoxes = aBed.mMessageBoxes.ShownBoxes();
        ASSERT_EQ(aBoxes.size(), 1u) << aSkip;
        EXPECT_EQ(aBoxes[0].mRequest.mCaption, "FATAL ERROR");
        EXPECT_NE(aBoxes[0].mRequest.mText.find("could not be started"), std::string::npos) << aBoxes[0].mRequest.mText;
    }
}

// Memory that runs out on the loading thread once aborted the program without a word.
TEST(StartupTest, RunningOutOfMemoryEndsTheProgramWithAMessage)
{
    std::string anOutput;
    // The run ends the whole process, so it happens in a child, and the test reads the child's
    // exit code and output.
    const int aStatus = TestSupport::RunInChild(
        [] {
            AppBed aBed;
            TestApp anApp;
            aBed.Prepare(anApp);
            // Thrown directly, so the test needs no real shortage of memory.
            anApp.mLoading = [] { throw std::bad_alloc(); };
            // Each way out has its own code: 20 if Init failed, 21 if Start returned. The expected
            // 1 can therefore come from neither of them.
            if (anApp.Init() != AppStatus::Ok)
                ::_exit(20);
            anApp.Start();
            ::_exit(21);
        },
        &anOutput);
    ASSERT_NE(aStatus, -1) << "no child process";
    // WEXITSTATUS means something only for a normal exit, so death by a signal is ruled out first.
    ASSERT_TRUE(WIFEXITED(aStatus)) << "killed by signal " << WTERMSIG(aStatus);
    EXPECT_EQ(WEXITSTATUS(aStatus), 1);
    EXPECT_NE(anOutput.find("out of memory"), std::string::npos) << anOutput;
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
    // A message number of 0 would mean that none was set up, and the notice could not be told from
    // other messages.
    ASSERT_NE(anApp.mNotifyGameMessage, 0u);
    Platform::SingleInstance aSecond;
    // A copy that did not get the lock can still send the notice, which is what a real second copy
    // does.
    ASSERT_EQ(aSecond.Acquire(aName + "Mutex"), Platform::SingleInstance::Outcome::AlreadyRunning);
    ASSERT_TRUE(aSecond.Notify("Notify" + aName));
    // Start-up may have asked for the front already, so only the increase is checked.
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
    // The largest game area that fits in height: the work area less what a window adds round its
    // client. If a 480-pixel client made a window 508 high, 28 would be added, and a work area of
    // 1040 would leave 1012.
    int32_t aClientH = aWork.Height() - (anOuterH - 480);
    // clang-format off
    struct Case {
        int32_t mWidth;
        int32_t mHeight;
        // Reaching the limit in one direction is enough for full screen, and one pixel less stays
        // windowed. The width is measured against the whole work area, the height against the
        // client height worked out above.
        bool mWindowed;
    } const kCases[] = {
        {640, 480, true},
        {aWork.Width(), 480, false},
        {aWork.Width() - 1, 480, true},
        {640, aClientH, false},
        {640, aClientH - 1, true},
    };
    // clang-format on
    for (const Case& aCase : kCases) {
        // A new application for each row, because the size has to be set before Init and Init
        // decides mIsWindowed.
        TestApp anApp;
        aBed.Prepare(anApp);
        anApp.mWidth = aCase.mWidth;
        anApp.mHeight = aCase.mHeight;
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
    // The second call must do nothing: the count of registry writes stays at 1.
    anApp.Shutdown();
    EXPECT_EQ(anApp.mRegistryWrites, 1);
    EXPECT_FALSE(aBed.mWindows.IsVisible());
    anApp.Start();
    EXPECT_FALSE(anApp.mRunning);
    // A normal run writes the registry once more at the end of Start. Here Start returns before
    // that, so the count does not move.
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
    // Atomic because the loading thread counts it up while the variable belongs to the test's
    // thread.
    std::atomic<int> aLoaded{0};
    anApp.mLoading = [&] {
        // The total is set before any task is counted as done. Progress is then 3 of 3, the 1.0
        // checked at the end.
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
    // At least 300, not exactly: the stop is asked for at that update, and the test does not
    // demand that the loop end on the same one.
    EXPECT_GE(anApp.mUpdateCount, 300);
    EXPECT_GT(anApp.mDrawCount, 0);
    // Written by Shutdown and again at the end of Start.
    EXPECT_EQ(anApp.mRegistryWrites, 2);
    EXPECT_EQ(anApp.GetLoadingThreadProgress(), 1.0);
    // Starts at a value that is not expected, so the 0 below must have come from the registry.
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
    // Any ordinary exception ends the run through Start, which returns. Only running out of
    // memory, tested above, ends the process itself.
    anApp.mLoading = [] { throw std::runtime_error("no art"); };
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    anApp.Start(); // returns: loading failed, the loop shut down, nothing waits forever
    EXPECT_TRUE(anApp.mLoadingFailed);
    // Set although loading failed: completed means that the thread is done, not that it succeeded,
    // and whoever waits for it depends on that.
    EXPECT_TRUE(anApp.mLoadingThreadCompleted);
    EXPECT_TRUE(anApp.mShutdown);
}

TEST(StartupTest, StatisticsLeaveOutFramesPerSecondWhenNothingWasDrawn)
{
    AppBed aBed;
    TestApp anApp;
    aBed.Prepare(anApp);
    ASSERT_EQ(anApp.Init(), AppStatus::Ok);
    // One update is enough, since Start writes the statistics when the run ends.
    anApp.mStopAtUpdate = 1;
    // A frame rate is drawings divided by the time they took. With both times at 0 there is
    // nothing to divide by, so the line has to be left out.
    anApp.mDrawTime = 0;
    anApp.mScreenBltTime = 0;
    // The draw and blit times are 0 on the virtual clock, so no "Avg FPS" line may appear.
    Platform::DebugCapture aCapture;
    anApp.Start();
    std::string aText = aCapture.Text();
    EXPECT_NE(aText.find("Update Count  = "), std::string::npos) << aText;
    EXPECT_NE(aText.find("Draw Count    = "), std::string::npos) << aText;
    EXPECT_NE(aText.find("Resource Loading Time: "), std::string::npos) << aText;
    // Here npos is the wanted result: the text must not occur, while the three lines above must.
    EXPECT_EQ(aText.find("Avg FPS"), std::string::npos) << aText;
}

TEST(StartupTest, ExitCodes)
{
    // 0 stands for an end that was intended, even if no game ran, as with a second copy or the
    // version box. 1 stands for a failure that a calling script should notice.
    struct Case {
        AppStatus mStatus;
        int mCode;
    } const kCases[] = {
        {AppStatus::Ok, 0},
        {AppStatus::AlreadyShutDown, 0},
        {AppStatus::SecondInstance, 0},
        {AppStatus::VersionShown, 0},
        {AppStatus::BadDemoFile, 1},
        {AppStatus::DisplayFailed, 1},
        {AppStatus::PlatformFailed, 1},
        {AppStatus::DemoOutOfStep, 1},
        {AppStatus::ThreadFailed, 1},
    };
    for (const Case& aCase : kCases)
        EXPECT_EQ(Quib::ExitCodeOf(aCase.mStatus), aCase.mCode) << Quib::AppStatusName(aCase.mStatus);
}

} // namespace
