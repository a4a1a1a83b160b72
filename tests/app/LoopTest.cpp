// The fixed-step loop on the virtual clock: update period, catch-up, draws, presenting, input.
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"

using namespace AppTest;
using Platform::MakeMessage;
using Platform::MakeMouseMessage;
namespace Msg = Platform::MessageId;

namespace {

// Drives an application's main loop one step at a time on a virtual clock and checks what each
// step did to its counters, flags and call log. SetUp marks the application as loaded and due now;
// tests then shift mNextUpdateTime or the clock to make the loop late. Step turns counter changes
// into a letter and RunUntil strings the letters together, so that a test can compare the order of
// updates and draws. Input tests pass messages to WindowProc, which queues them, and must call
// ProcessDeferredMessages before the effects can be checked.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBed.Prepare(mApp);
        mApp.mLoaded = true;
        mApp.mYieldMainThread = false;
        // The first update falls due at the present clock reading, so a test begins neither late
        // nor with updates owed.
        mApp.mNextUpdateTime = mBed.mClock.Milliseconds();
    }

    // Steps the loop until the virtual clock reaches theEnd; returns U for a step that updated,
    // D for one that drew (presented), '.' for one that did neither.
    std::string RunUntil(uint32_t theEnd, size_t theMaxSteps = 100000)
    {
        // The difference is taken as a signed number, so the comparison holds when the 32-bit
        // clock wraps: at 0xFFFFFFF0 with an end of 0x10 it is -32 and the loop goes on. The step
        // limit ends a run whose clock stands still.
        std::string aTrace;
        while (static_cast<int32_t>(mBed.mClock.Milliseconds() - theEnd) < 0 && aTrace.size() < theMaxSteps)
            aTrace += Step();
        return aTrace;
    }

    char Step()
    {
        int32_t anUpdates = mApp.mUpdateCount;
        int32_t aDraws = mApp.mDrawCount;
        mApp.UpdateAppStep();
        // Updates are tested first, so a step that both updated and drew would report U.
        if (mApp.mUpdateCount != anUpdates)
            return 'U';
        return mApp.mDrawCount != aDraws ? 'D' : '.';
    }

    AppBed mBed;
    TestApp mApp;
};

TEST_F(LoopTest, UpdatePeriodFollowsTheSpeed)
{
    // The period is 10 ms divided by the speed, cut to whole milliseconds: 10 / 1.5 = 6.67 gives
    // 6, and 10 / 0.6667 = 14.99 gives 14. Zero and negative speeds stop updates altogether, so
    // they need no division.
    struct Case {
        double mSpeed;
        int32_t mPeriod; // -1: no update at all
    } const kCases[] = {
        {1.0, 10}, {1.5, 6}, {0.6667, 14}, {2.0, 5}, {0.0, -1}, {-1.0, -1},
    };
    for (const Case& aCase : kCases) {
        mApp.mUpdateSpeed = aCase.mSpeed;
        // Clears the burst count, so that updates of earlier cases cannot bring on the draw that
        // interrupts a long burst.
        mApp.mUpdatesInARow = 0;
        uint32_t aNow = mBed.mClock.Milliseconds();
        // 100 ms late is more than the longest period here, so an update is due in each case, and
        // less than the 1000 ms at which the loop gives up lost time, so the deadline is not moved
        // by that rule.
        mApp.mNextUpdateTime = aNow - 100;
        int32_t aBefore = mApp.mUpdateCount;
        mApp.UpdateAppStep();
        if (aCase.mPeriod < 0) {
            EXPECT_EQ(mApp.mUpdateCount, aBefore) << "speed " << aCase.mSpeed;
        } else {
            EXPECT_EQ(mApp.mUpdateCount, aBefore + 1) << "speed " << aCase.mSpeed;
            // The deadline moves on from the old deadline, not from the present time. At speed 1.5
            // it goes from aNow - 100 to aNow - 94, which keeps the average rate right after a
            // late step.
            EXPECT_EQ(static_cast<int32_t>(mApp.mNextUpdateTime - (aNow - 100)), aCase.mPeriod)
                << "speed " << aCase.mSpeed;
        }
    }
}

TEST_F(LoopTest, RunsOneUpdateEveryTenMillisecondsWhenOnTime)
{
    uint32_t aStart = mBed.mClock.Milliseconds();
    RunUntil(aStart + 1000);
    // 100 updates in a second at speed 1, give or take the one in flight.
    EXPECT_GE(mApp.mUpdateCount, 99);
    EXPECT_LE(mApp.mUpdateCount, 100);
    // Ahead of time each step draws and sleeps until the next update is due.
    EXPECT_GT(mApp.mSleepCount, 90);
}

// A loop 5000 ms late does not run the 500 updates it owes. After the first update the deadline is
// pulled up to 1000 ms behind the clock, and a draw breaks in after nine updates in a row so that
// the screen keeps moving.
TEST_F(LoopTest, AStallIsCaughtUpAtMostOneSecondInBurstsOfNine)
{
    mBed.mClock.Advance(10000);
    uint32_t aNow = mBed.mClock.Milliseconds();
    mApp.mNextUpdateTime = aNow - 5000;
    // Catching up sleeps nowhere, so the clock stands still until the loop is on time again.
    std::string aTrace;
    // The step that sleeps moves the clock and so ends this loop; its letter is still part of the
    // trace. The limit of 1000 steps stops a loop that never catches up.
    while (mBed.mClock.Milliseconds() == aNow && aTrace.size() < 1000)
        aTrace += Step();
    int anUpdates = static_cast<int>(std::count(aTrace.begin(), aTrace.end(), 'U'));
    // The update that was due, then the clock is held 1000 ms behind: 100 more at 10 ms.
    EXPECT_EQ(anUpdates, 101) << aTrace;
    EXPECT_EQ(aTrace.find("UUUUUUUUUU"), std::string::npos) << "more than 9 updates between draws: " << aTrace;
    // The burst count starts at zero here, so the first draw comes exactly tenth.
    EXPECT_EQ(aTrace.substr(0, 10), "UUUUUUUUUD");
}

// Before loading has ended the limit of nine updates in a row does not apply. 500 ms late at 10 ms
// each makes 50 updates without a draw between them; the deadline then equals the clock, which
// does not count as due, and the next step draws.
TEST_F(LoopTest, BeforeLoadingEndsABehindLoopOnlyUpdates)
{
    mApp.mLoaded = false;
    mBed.mClock.Advance(10000);
    uint32_t aNow = mBed.mClock.Milliseconds();
    mApp.mNextUpdateTime = aNow - 500;
    std::string aTrace;
    while (mBed.mClock.Milliseconds() == aNow && aTrace.size() < 1000)
        aTrace += Step();
    EXPECT_EQ(aTrace, std::string(50, 'U') + "D");
}

TEST_F(LoopTest, WhileLoadingDrawsKeepFiftyMillisecondsApart)
{
    mApp.mLoaded = false;
    mApp.mLoadingThreadStarted = true; // started, not completed
    std::vector<uint32_t> aDrawTimes;
    uint32_t anEnd = mBed.mClock.Milliseconds() + 400;
    while (static_cast<int32_t>(mBed.mClock.Milliseconds() - anEnd) < 0) {
        // The time is read before the step because a step that draws may also sleep, which would
        // shift the recorded time.
        uint32_t aBefore = mBed.mClock.Milliseconds();
        if (Step() == 'D')
            aDrawTimes.push_back(aBefore);
    }
    // Five draws give at least four gaps to compare; with fewer than two the loop below would
    // check nothing.
    ASSERT_GE(aDrawTimes.size(), 5u);
    for (size_t i = 1; i < aDrawTimes.size(); ++i)
        EXPECT_EQ(aDrawTimes[i] - aDrawTimes[i - 1], 50u) << "draw " << i;
    // The flag was set by hand with no thread behind it, so it is taken back before the
    // application is destroyed.
    mApp.mLoadingThreadStarted = false;
}

// The sleep is the smaller of 250 ms and twice the time the step was busy. 30 ms busy gives 60 ms
// of sleep and 90 ms in all; 200 ms would give 400, is held at 250 and makes 450 in all.
TEST_F(LoopTest, LoadingYieldSleepsTwiceTheBusyTimeAtMost250)
{
    // A derived update that takes 30 ms of clock while loading: the step then sleeps 60 ms.
    struct SlowApp : TestApp {
        Platform::VirtualClock* mClock = nullptr;
        uint32_t mCost = 30;
        void UpdateFrames() override
        {
            TestApp::UpdateFrames();
            // Moving the virtual clock inside the update is what makes the step look busy; mClock
            // must therefore be set before the first step.
            mClock->Advance(mCost);
        }
    } anApp;
    mBed.Prepare(anApp);
    anApp.mClock = &mBed.mClock;
    anApp.mLoaded = false;
    anApp.mYieldMainThread = true;
    uint32_t aNow = mBed.mClock.Milliseconds();
    anApp.mNextUpdateTime = aNow - 10;
    anApp.UpdateAppStep();
    EXPECT_EQ(mBed.mClock.Milliseconds() - aNow, 30u + 60u);
    anApp.mCost = 200;
    // The first step moved the clock by 90 ms, so the start time is read again before the second
    // measurement.
    aNow = mBed.mClock.Milliseconds();
    anApp.mNextUpdateTime = aNow - 10;
    anApp.UpdateAppStep();
    EXPECT_EQ(mBed.mClock.Milliseconds() - aNow, 200u + 250u);
}

// With nothing changed on screen, 3500 ms hold three presents, one for each full second. The
// widgets are still asked to draw more than 300 times meanwhile, so it is the presenting that is
// held back and not the drawing of widgets.
TEST_F(LoopTest, AnUnchangedScreenIsPresentedOncePerSecond)
{
    mApp.mScreenChanged = false;
    RunUntil(mBed.mClock.Milliseconds() + 3500);
    EXPECT_EQ(mApp.mDrawCount, 3);
    EXPECT_EQ(mApp.mRedraws, 3);
    EXPECT_GT(mApp.mWidgetDraws, 300);
}

TEST_F(LoopTest, PausedLoopNeitherUpdatesNorDraws)
{
    mApp.mPaused = true;
    // 500 ms late would mean updates at once in a running loop, so the zero counts below come from
    // the pause.
    mApp.mNextUpdateTime -= 500;
    const uint32_t aStart = mBed.mClock.Milliseconds();
    for (int i = 0; i < 10; ++i)
        mApp.UpdateAppStep();
    EXPECT_EQ(mApp.mUpdateCount, 0);
    EXPECT_EQ(mApp.mDrawCount, 0);
    // ...and sleeps a frame time at each turn instead of spinning a core.
    EXPECT_EQ(mBed.mClock.Milliseconds() - aStart, 10u * uint32_t(mApp.mFrameTime));
}

TEST_F(LoopTest, MinimisedUpdatesDoNotCount)
{
    mApp.mMinimized = true;
    // An update is due, yet the counter stays at 0 while the application is minimised.
    mApp.mNextUpdateTime -= 10;
    mApp.UpdateAppStep();
    EXPECT_EQ(mApp.mUpdateCount, 0);
}

TEST_F(LoopTest, LoadingFailureShutsDownAtTheNextStep)
{
    mApp.mLoadingFailed = true;
    mApp.UpdateAppStep();
    EXPECT_TRUE(mApp.mShutdown);
}

// Both thread flags are set as if loading had just ended. Three steps are run because a second
// notice would raise the logged count to 2.
TEST_F(LoopTest, EndOfLoadingIsNoticedOnceOnTheMainThread)
{
    mApp.mLoaded = false;
    mApp.mYieldMainThread = true;
    mApp.mLoadingThreadStarted = true;
    mApp.mLoadingThreadCompleted = true;
    mApp.mNextUpdateTime -= 30;
    for (int i = 0; i < 3; ++i)
        mApp.UpdateAppStep();
    EXPECT_TRUE(mApp.mLoaded);
    EXPECT_FALSE(mApp.mYieldMainThread);
    EXPECT_EQ(mApp.CountOf("LoadingThreadCompleted"), 1);
    mApp.mLoadingThreadStarted = false;
}

// ---- Redraw and a lost display ---------------------------------------------------------------------

TEST_F(LoopTest, LostDisplayWhileInactiveIsRetriedLater)
{
    // Makes the redraw report failure. An inactive application does not try to create its display
    // again, so the count of display starts stays at 0.
    mApp.mRedrawOk = false;
    mApp.mActive = false;
    mApp.Redraw(nullptr);
    EXPECT_EQ(mApp.mDisplayInits, 0);
}

TEST_F(LoopTest, LostDisplayIsMadeAgainWithoutCatchUp)
{
    mApp.mRedrawOk = false;
    mBed.mClock.Advance(5000);
    mApp.Redraw(nullptr);
    EXPECT_EQ(mApp.mDisplayInits, 1);
    // The deadline is set to the present time, so the 5000 ms that went by are not made up with a
    // burst of updates.
    EXPECT_EQ(mApp.mNextUpdateTime, mBed.mClock.Milliseconds());
    EXPECT_TRUE(mApp.IndexOf("DisplayReset") < mApp.IndexOf("DisplayInit"));
}

TEST_F(LoopTest, LostDisplayWithAnUnusableDepthGoesFullScreenForGood)
{
    mApp.mRedrawOk = false;
    // Scripts one failing display start. The depth error makes the application leave windowed mode
    // and set mForceFullscreen, and since the exit status stays Ok the failure is not treated as
    // fatal.
    mApp.mInitResults = {Quib::RESULT_INVALID_COLORDEPTH};
    mApp.Redraw(nullptr);
    EXPECT_FALSE(mApp.mIsWindowed);
    EXPECT_TRUE(mApp.mForceFullscreen);
    EXPECT_EQ(mApp.mExitStatus, Quib::AppStatus::Ok);
    EXPECT_TRUE(mBed.mWindows.LastRequest().mFullScreen);
}

TEST_F(LoopTest, LostDisplayWhose3DFailsFallsBackTo2D)
{
    mApp.Set3DAcceleration(true, false);
    // Acceleration must really be on first, or its absence at the end would prove nothing.
    ASSERT_TRUE(mApp.Is3DAccelerated());
    mApp.mRedrawOk = false;
    mApp.mInitResults = {Quib::RESULT_3D_FAIL};
    mApp.Redraw(nullptr);
    EXPECT_FALSE(mApp.Is3DAccelerated());
    EXPECT_EQ(mApp.mDisplayInits, 2); // the failed one, then again without 3D
    EXPECT_TRUE(mApp.mIs3DSettingChanged);
}

// ---- Queued input ---------------------------------------------------------------------------------------

TEST_F(LoopTest, LosingFocusMutesAndReleasesButtonsAndRegainingUnmutes)
{
    // A button held down, with the mouse captured, gives the loss of focus something to release.
    mApp.WindowProc(MakeMouseMessage(Msg::kLeftButtonDown, 10, 10));
    mApp.ProcessDeferredMessages();
    EXPECT_EQ(mApp.WidgetsButtonsHeld(), 1);
    EXPECT_TRUE(mBed.mWindows.IsCaptured());

    mApp.WindowProc(MakeMessage(Msg::kActivateApp, 0));
    EXPECT_FALSE(mApp.mActive); // set at once, before the loop sees the message
    mApp.ProcessDeferredMessages();
    EXPECT_FALSE(mApp.mHasFocus);
    EXPECT_TRUE(mApp.IsMuted());
    EXPECT_EQ(mApp.mAutoMuteCount, 1);
    EXPECT_EQ(mApp.WidgetsButtonsHeld(), 0);
    EXPECT_FALSE(mBed.mWindows.IsCaptured());
    EXPECT_EQ(mApp.CountOf("AppLostFocus"), 1);

    mApp.WindowProc(MakeMessage(Msg::kActivateApp, 1));
    mApp.ProcessDeferredMessages();
    EXPECT_TRUE(mApp.mHasFocus);
    EXPECT_FALSE(mApp.IsMuted());
    EXPECT_EQ(mApp.CountOf("AppGotFocus"), 1);
}

TEST_F(LoopTest, MinimisingMutesAndRestoringUnmutes)
{
    mApp.WindowProc(MakeMessage(Msg::kSize, Platform::kSizeMinimized));
    mApp.ProcessDeferredMessages();
    EXPECT_TRUE(mApp.mMinimized);
    EXPECT_FALSE(mApp.mHasFocus);
    // Minimising mutes, and losing the focus by it mutes once more: both are automatic.
    EXPECT_EQ(mApp.mMuteCount, 2);
    EXPECT_EQ(mApp.mAutoMuteCount, 2);
    // One restore takes back both automatic mutes, bringing the count from 2 to 0.
    mApp.WindowProc(MakeMessage(Msg::kSize, Platform::kSizeRestored));
    mApp.ProcessDeferredMessages();
    EXPECT_FALSE(mApp.mMinimized);
    EXPECT_TRUE(mApp.mHasFocus);
    EXPECT_EQ(mApp.mMuteCount, 0);
}

TEST_F(LoopTest, CtrlAltDTogglesDebugKeysAndOffersTheKey)
{
    struct KeyApp : TestApp {
        std::vector<int> mOffered;
        std::vector<int> mDown;
        // Returning true tells the caller that the key was used, which is why D is missing from
        // mDown below. Ctrl and Alt reach the widgets and are not offered here.
        bool DebugKeyDown(int theKey) override
        {
            mOffered.push_back(theKey);
            return theKey == 'D';
        }
        void WidgetsKeyDown(int theKey) override
        {
            mDown.push_back(theKey);
            TestApp::WidgetsKeyDown(theKey);
        }
    } anApp;
    mBed.Prepare(anApp);
    anApp.WindowProc(MakeMessage(Msg::kKeyDown, Platform::VirtualKey::kControl));
    anApp.WindowProc(MakeMessage(Msg::kSysKeyDown, Platform::VirtualKey::kAlt));
    anApp.WindowProc(MakeMessage(Msg::kSysKeyDown, 'D'));
    anApp.ProcessDeferredMessages();
    EXPECT_TRUE(anApp.mDebugKeysEnabled);
    EXPECT_EQ(anApp.mOffered, std::vector<int>({'D'})); // consumed by the debug keys
    EXPECT_EQ(anApp.mDown, std::vector<int>({Platform::VirtualKey::kControl, Platform::VirtualKey::kAlt}));
    // Ctrl and Alt were never released, so a second D completes the combination again and switches
    // the debug keys off.
    anApp.WindowProc(MakeMessage(Msg::kSysKeyDown, 'D'));
    anApp.ProcessDeferredMessages();
    EXPECT_FALSE(anApp.mDebugKeysEnabled);
}

TEST_F(LoopTest, CloseRequestOfEitherWindowShutsDown)
{
    for (uint32_t aWindow : {Platform::kMainWindow, Platform::kInvisibleWindow}) {
        // A new application for each window, because mShutdown set by the first close would hide a
        // failure of the second.
        TestApp anApp;
        mBed.Prepare(anApp);
        anApp.WindowProc(MakeMessage(Msg::kClose, 0, 0, aWindow));
        EXPECT_FALSE(anApp.mShutdown); // queued, not acted on inside the window procedure
        anApp.ProcessDeferredMessages();
        EXPECT_TRUE(anApp.mShutdown);
        EXPECT_TRUE(anApp.mManualShutdown);
    }
}

TEST_F(LoopTest, CloseDuringPlaybackStillShutsDownButOtherInputIsIgnored)
{
    mApp.mPlayingDemo = true;
    // The click is queued before the close, so the test also shows that dropping the one does not
    // hold up the other.
    mApp.WindowProc(MakeMouseMessage(Msg::kLeftButtonDown, 10, 10));
    mApp.WindowProc(MakeMessage(Msg::kClose));
    mApp.ProcessDeferredMessages();
    EXPECT_EQ(mApp.WidgetsButtonsHeld(), 0);
    EXPECT_TRUE(mApp.mShutdown);
    mApp.mPlayingDemo = false;
}

TEST_F(LoopTest, MiddleDoubleClickIsNeverQueued)
{
    mApp.WindowProc(MakeMouseMessage(Msg::kMiddleButtonDoubleClick, 5, 5));
    EXPECT_TRUE(mApp.mDeferredMessages.empty());
    mApp.WindowProc(MakeMouseMessage(Msg::kMiddleButtonUp, 5, 5));
    EXPECT_EQ(mApp.mDeferredMessages.size(), 1u);
}

TEST_F(LoopTest, WheelIsPassedInNotches)
{
    struct WheelApp : TestApp {
        std::vector<int> mWheel;
        void WidgetsMouseWheel(int theDelta) override { mWheel.push_back(theDelta); }
    } anApp;
    mBed.Prepare(anApp);
    // A notch is 120 units and the division cuts toward zero: 240 gives 2, -120 gives -1, and 119
    // gives 0, which is still passed on as a call.
    for (int aDelta : {240, -120, -240, 119})
        anApp.WindowProc(MakeMessage(Msg::kMouseWheel, Platform::WheelParam(aDelta, 0)));
    anApp.ProcessDeferredMessages();
    EXPECT_EQ(anApp.mWheel, std::vector<int>({2, -1, -2, 0}));
}

TEST_F(LoopTest, NestedLoopEndsWhenItsDialogIsGone)
{
    // No dialog with that id: the nested loop returns at once instead of waiting.
    mApp.RunMessageLoop(42);
    EXPECT_EQ(mApp.mUpdateCount, 0);
    // The loop came back because its dialog is missing, not because the application was ending.
    EXPECT_FALSE(mApp.mShutdown);
}

} // namespace
