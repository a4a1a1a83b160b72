// The fixed-step loop: message pump, queued input, updates, draws and presenting.
#include <algorithm>
#include <cstdlib>

#include "framework/app/CrashHandler.h"
#include "framework/app/DebugTools.h"
#include "framework/app/DemoFile.h"
#include "framework/app/QuibApp.h"
#include "framework/graphics/Graphics.h"
#include "framework/net/InternetManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/EndSignals.h"

#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

using namespace Platform::MessageId;

void QuibApp::RunMessageLoop(int theModalDialogId)
{
    // A nested loop looks its dialog up again each turn: the dialog may be killed (and
    // deleted) while the loop waits for it.
    if (theModalDialogId != -1 && GetDialog(theModalDialogId) == nullptr)
        return;
    if (mShutdown)
        return;
    do {
        PumpMessages();
        ProcessDemoCommands();
        ProcessDeferredMessages();
        if (mPendingPlaybackDialog != 0)
            OpenPendingPlaybackDialog();
        if (theModalDialogId != -1 && (GetDialog(theModalDialogId) == nullptr || DialogHasResult(theModalDialogId)))
            return;
        if (mShutdown)
            return;
        if (mObserver != nullptr)
            mObserver->LoopTurn(*this);
        if (mShutdown)
            return;
        UpdateAppStep();
    } while (!mShutdown);
}

void QuibApp::PumpMessages()
{
    Platform::WindowSystem& aSystem = Platform::GetWindowSystem();
    aSystem.PumpEvents();
    CheckNotify();
    CheckEndSignal();
    Platform::WindowMessage aMessage;
    while (!mShutdown && aSystem.PollMessage(&aMessage))
        WindowProc(aMessage);
}

// A key down of the player, or of a recording being replayed: both take the same way, so the
// screens of a replay get exactly the keys the player's screens got. Ctrl+Alt+D switches the debug
// keys; a debug key that takes its key keeps it from the screens. A replay redoes what the debug
// keys showed (overlays, boxes, the 3D switch) but writes no image dump.
void QuibApp::HandleKeyDown(int theKey, bool theReplayed)
{
    namespace Key = Platform::VirtualKey;
    if (theKey == 'D' && WidgetsKeyHeld(Key::kControl) && WidgetsKeyHeld(Key::kAlt))
        mDebugKeysEnabled = !mDebugKeysEnabled; // no system sound to play here
    bool isTaken = false;
    if (mDebugKeysEnabled)
        isTaken = theReplayed && theKey == Key::kF1 + 10 ? true : DebugKeyDown(theKey);
    if (!isTaken)
        WidgetsKeyDown(theKey);
}

// An end signal ends the session as the system's own end of a session does.
void QuibApp::CheckEndSignal()
{
    int aSignal = Platform::PendingEndSignal();
    if (aSignal == 0 || mEndSignalSeen)
        return;
    mEndSignalSeen = true;
    Platform::DebugOutput(FormatString("End signal %d: shutting down\r\n", aSignal));
    // A replay ended from outside ends as one closed by its viewer: what shutting down writes is
    // not the recording's to answer.
    if (mPlayingDemo)
        mManualShutdown = true;
    Platform::WindowMessage aMessage;
    aMessage.mMessage = kEndSession;
    aMessage.mWParam = 1;
    WindowProc(aMessage);
}

// The main thread waits in a message box (its loop cannot see the signal): the run ends from here,
// leaving behind what a clean end leaves: the recording ends at this update, the settings are
// saved, and the process ends at once. The main thread stays in its box meanwhile, so nothing
// else touches what is written here. The settings written now are not recorded (this is not the
// main thread): a replay meeting the close answers them itself, as after a close by the user.
void QuibApp::EndWhileInBox(int theSignal)
{
    Platform::ErrorOutput(
        FormatString("%s: ending on signal %d while a message box was open", mProdName.c_str(), theSignal));
    if (!mShutdown.exchange(true)) {
        if (mRecordingDemo && !mDemoCloseRecorded) {
            WriteDemoCommand(DEMOCMD_CLOSE);
            mDemoCloseRecorded = true;
        }
        if (mReadFromRegistry)
            WriteToRegistry();
    }
    FlushSettings();
    WriteDemoFile();
    std::_Exit(0);
}

void QuibApp::ProcessDeferredMessages()
{
    while (!mDeferredMessages.empty()) {
        DeferredMessage aMsg = mDeferredMessages.front();
        mDeferredMessages.pop_front();
        const uint32_t aType = aMsg.mMessage;
        const bool isMain = aMsg.mWindow == Platform::kMainWindow;

        // Recorded as it arrives, so that a replay gets the same input in the same order.
        if (mRecordingDemo && !mShutdown)
            RecordMessage(aMsg);

        // During playback the recorded input stands in for the real one; a close still counts.
        if (mPlayingDemo && aType != kClose)
            continue;

        switch (aType) {
        case kActivateApp:
            if (isMain && !mWindowHidden && !mShutdown)
                NoticeActivation();
            break;
        case kMove:
            if (isMain && mIsWindowed) {
                Platform::WindowPlacement aPlace = Platform::GetWindowSystem().Placement();
                if (!aPlace.mMinimized) {
                    mPreferredX = aPlace.mX;
                    mPreferredY = aPlace.mY;
                }
            }
            break;
        case kSize:
            if (isMain && !mShutdown) {
                SetMinimized(aMsg.mWParam == Platform::kSizeMinimized);
                UpdateFocusState();
            }
            break;
        case kChar:
            mLastUserInputTime = mLastTimerTime;
            WidgetsCharInput(static_cast<char>(aMsg.mWParam & 0xFF));
            break;
        case kKeyDown:
        case kSysKeyDown: {
            mLastUserInputTime = mLastTimerTime;
            HandleKeyDown(static_cast<int>(aMsg.mWParam & 0xFF), false);
            break;
        }
        case kKeyUp:
        case kSysKeyUp:
            mLastUserInputTime = mLastTimerTime;
            WidgetsKeyUp(static_cast<int>(aMsg.mWParam & 0xFF));
            break;
        case kTimer:
            if (mRunning && !mWindowHidden)
                FrameTimerTick();
            break;
        case kMouseWheel:
            WidgetsMouseWheel(Platform::WheelDelta(aMsg.mWParam) / Platform::kWheelStep);
            break;
        case kClose:
            mManualShutdown = true;
            Shutdown();
            break;
        default:
            if (Platform::IsMouseMessage(aType) && !mWindowHidden)
                DispatchMouseMessage(aType, aMsg.mLParam);
            break;
        }
    }
}

// The focus came or went (mActive says which). Full screen draws everything again on its return;
// a page handed to the browser counts as opened once the browser has taken the focus.
void QuibApp::NoticeActivation()
{
    UpdateFocusState();
    if (mActive && !mIsWindowed)
        WidgetsMarkAllDirty();
    if (mUrlOpenPending && !mActive)
        URLOpenSucceeded(mOpenedUrl);
}

// A minimised program is silent; a restored one draws everything again.
void QuibApp::SetMinimized(bool theMinimized)
{
    if (theMinimized == mMinimized)
        return;
    mMinimized = theMinimized;
    if (theMinimized) {
        Mute(true);
    } else {
        Unmute(true);
        WidgetsMarkAllDirty();
    }
}

// A mouse move or button message of the player: the widgets see the move to its position first,
// then the press or release. The mouse stays captured while any button is held.
void QuibApp::DispatchMouseMessage(uint32_t theType, int64_t theLParam)
{
    mLastUserInputTime = mLastTimerTime;
    int x = Platform::PointX(theLParam);
    int y = Platform::PointY(theLParam);
    WidgetsMouseMove(x, y);
    if (!mMouseIn) {
        if (mRecordingDemo)
            RecordMouseEnter(true);
        mMouseIn = true;
        EnforceCursor();
    }
    int aCode = Platform::ButtonCode(theType);
    if (Platform::IsButtonPress(theType)) {
        Platform::GetWindowSystem().CaptureMouse(true);
        WidgetsMouseDown(x, y, aCode);
    } else if (Platform::IsButtonRelease(theType)) {
        WidgetsMouseUp(x, y, aCode);
        if (WidgetsButtonsHeld() == 0)
            Platform::GetWindowSystem().CaptureMouse(false);
    }
}

void QuibApp::FrameTimerTick()
{
    uint32_t aNow = Platform::GetClock().Milliseconds();
    if (aNow - mLastTimerTime > 500)
        mTimerResumeTime = aNow;
    mLastTimerTime = aNow;
    if (mUrlOpenPending && aNow - mTimerResumeTime > 5000) {
        if (aNow - mUrlOpenTime > 8000 && !mActive)
            URLOpenSucceeded(mOpenedUrl);
        else if (aNow - mUrlOpenTime > 12000 && mActive)
            URLOpenFailed(mOpenedUrl);
    }
    Platform::PointerState aPointer = Platform::GetWindowSystem().Pointer();
    bool isInside =
        aPointer.mInside && aPointer.mX >= 0 && aPointer.mY >= 0 && aPointer.mX < mWidth && aPointer.mY < mHeight;
    if (isInside != mMouseIn) {
        if (mRecordingDemo)
            RecordMouseEnter(isInside, aPointer.mX, aPointer.mY);
        if (!isInside)
            WidgetsMouseExit(aPointer.mX, aPointer.mY);
        mMouseIn = isInside;
        EnforceCursor();
    }
}

void QuibApp::UpdateFocusState()
{
    bool aHasFocus = mActive && !mMinimized;
    if (aHasFocus == mHasFocus)
        return;
    mHasFocus = aHasFocus;
    if (aHasFocus) {
        Unmute(true);
        WidgetsAppGotFocus();
        AppGotFocus();
    } else {
        Mute(true);
        WidgetsAppLostFocus();
        AppLostFocus();
        Platform::GetWindowSystem().CaptureMouse(false);
    }
}

void QuibApp::UpdateAppStep()
{
    Platform::Clock& aClock = Platform::GetClock();
    // A failed load ends the run. A replay ends where its recording ended instead: when loading
    // fails there depends on the loading thread's timing.
    if (mLoadingFailed && !mPlayingDemo) {
        FailWith(AppStatus::LoadFailed);
        return;
    }
    // A recording that ended before its first update (or at any update) ends its replay there.
    CheckDemoEnd();
    if (mShutdown)
        return;

    // Playback fast-forward.
    if (mPlayingDemo) {
        if (mUpdateCount < mDemoJumpUpdateCount || mDemoJumpToEnd) {
            if (!mDemoJumpMuted) {
                mDemoJumpMuted = true;
                Mute(true);
            }
            if (!mDemoFastForwarding) {
                mDemoFastForwarding = true;
                mDemoLastDrawTick = aClock.Milliseconds();
            }
            while (mUpdateCount < mDemoJumpUpdateCount || mDemoJumpToEnd) {
                mNextUpdateTime = aClock.Milliseconds();
                int32_t aBefore = mUpdateCount;
                UpdateApp();
                FlushDeletedWidgets();
                AfterUpdate(aBefore);
                if (mUpdateCount == aBefore || mShutdown)
                    return;
                uint32_t aTick = aClock.Milliseconds();
                if (aTick - mDemoLastDrawTick >= 1000) {
                    mDemoLastDrawTick = aTick;
                    DrawApp();
                    return;
                }
            }
            return;
        }
        mDemoFastForwarding = false;
        if (mDemoJumpMuted) {
            mDemoJumpMuted = false;
            if (mSoundManager != nullptr)
                mSoundManager->StopAllInstances();
            Unmute(true);
        }
    }

    // A paused program has nothing to do until the next key: wait one frame time.
    if (mPaused || mUpdateSpeed <= 0) {
        FlushDeletedWidgets();
        aClock.Sleep(uint32_t(std::max(mFrameTime, 1)));
        return;
    }

    // One update is due every period. A program that is behind updates without drawing to catch
    // up, but once loaded it draws at least every tenth step so the screen never freezes; it never
    // falls more than a second behind. Otherwise it draws and sleeps off the rest of the period.
    const int32_t aPeriod = static_cast<int32_t>(mFrameTime / mUpdateSpeed);
    uint32_t aNow = aClock.Milliseconds();
    int32_t aBehind = static_cast<int32_t>(aNow - mNextUpdateTime);
    int32_t aSlept = 0;
    bool aDraw = true;

    if (aBehind >= aPeriod) {
        ++mUpdatesInARow;
        if (mUpdatesInARow < 10 || !mLoaded) {
            int32_t aBefore = mUpdateCount;
            UpdateApp();
            FlushDeletedWidgets();
            AfterUpdate(aBefore);
            mNextUpdateTime += static_cast<uint32_t>(aPeriod);
            if (static_cast<int32_t>(aNow - mNextUpdateTime) > 1000)
                mNextUpdateTime = aNow - 1000;
            aDraw = false;
        }
    }

    if (aDraw) {
        mUpdatesInARow = 0;
        DrawApp();
        int32_t aSince = static_cast<int32_t>(aClock.Milliseconds() - mNextUpdateTime);
        if (aSince < aPeriod) {
            ++mSleepCount;
            aSlept = aPeriod - aSince;
            aClock.Sleep(static_cast<uint32_t>(aSlept));
        }
    }

    // Give the loading thread the processor while it works.
    if (mYieldMainThread) {
        int32_t aBusy = static_cast<int32_t>(aClock.Milliseconds() - aNow) - aSlept;
        int32_t aSleep = std::min(2 * aBusy - aSlept, 250);
        if (aSleep >= 0)
            aClock.Sleep(static_cast<uint32_t>(aSleep));
    }

    FlushDeletedWidgets();
    // The settings this step changed, written once.
    FlushSettings();
}

void QuibApp::AfterUpdate(int32_t theCountBefore)
{
    if (mUpdateCount == theCountBefore)
        return;
    if (mObserver != nullptr)
        mObserver->UpdateDone(*this);
    CheckDemoEnd();
}

// A replay ends where the recording ended, however that run was ended (closed, a signal, a
// number of updates, a failure): after its last update, once the input recorded there has been
// replayed (a recorded close ends it by itself), so that what shutting down asks (settings
// written, files saved) meets its recorded answers. Running on would leave those answers unasked.
void QuibApp::CheckDemoEnd()
{
    if (mPlayingDemo && !mShutdown && mDemoError.empty() && mUpdateCount >= mDemoLength) {
        ReadDemoCommandHeader(false);
        bool anInputDue = !mDemoNeedsCommand && (mDemoIsShortCmd || !IsDemoAnswerCommand(mDemoCmdNum));
        if (!anInputDue)
            Shutdown();
    }
}

void QuibApp::NoticeLoadingEnd()
{
    mLoaded = true;
    mYieldMainThread = false;
    LoadingThreadCompleted();
}

void QuibApp::UpdateApp()
{
    if (mScreenSaverRunning)
        return;
    if (mPlayingDemo) {
        if (mLoadingThreadCompleted && !mLoaded && mDemoLoadingComplete)
            NoticeLoadingEnd();
        // Look at the next command when it may be due now (an answer consumed in the last update
        // leaves the next header unread).
        if (mDemoNeedsCommand && mUpdateCount == mLastDemoUpdateCnt)
            ReadDemoCommandHeader(false);
        // A due input command must be replayed first; that only matters while a header is
        // pending. A due answer is not waited for: the update about to run is what asks for it.
        bool aCommandDue = !mDemoNeedsCommand && mUpdateCount == mLastDemoUpdateCnt &&
                           (mDemoIsShortCmd || !IsDemoAnswerCommand(mDemoCmdNum));
        if (mLoaded == mDemoLoadingComplete && !aCommandDue)
            UpdateFrames();
        return;
    }
    if (mLoadingThreadCompleted && !mLoaded) {
        NoticeLoadingEnd();
        if (mRecordingDemo)
            RecordLoadFinished();
    }
    UpdateFrames();
}

void QuibApp::UpdateFrames()
{
    if (!mMinimized) {
        ++mUpdateCount;
        WidgetsUpdateFrame();
    }
    if (mMusicInterface != nullptr)
        mMusicInterface->Update();
    if (mInternetManager != nullptr)
        mInternetManager->Update();
    // The crash report's lines about the program, kept about a second old.
    if (mUpdateCount % 100 == 0)
        CrashHandler::NoteAppInfo();
}

bool QuibApp::DrawApp()
{
    Platform::Clock& aClock = Platform::GetClock();
    if (mShowDebugOverlay) {
        DebugOverlays* anOverlays = GetDebugOverlays();
        if (mDebugOverlayKind == 0)
            anOverlays->PrepareFPS();
        else if (mDebugOverlayKind == 1 && mWidgetManager != nullptr)
            anOverlays->PrepareMouse(mWidgetManager->mMouseX, mWidgetManager->mMouseY);
        if (mPlayingDemo)
            anOverlays->PrepareDemo();
    }
    uint32_t aNow = aClock.Milliseconds();
    if (aNow - mLastScreenSaverCheck > 1000) {
        mLastScreenSaverCheck = aNow;
        CheckScreenSaver(aNow);
    }
    if (mScreenSaverRunning)
        return false;
    bool aChanged = WidgetsDrawScreen();
    // An unchanged screen is still presented once a second.
    if (!aChanged && aNow - mLastDrawTime < 1000)
        return false;
    // Held back while loading (see below).
    if (static_cast<int32_t>(aNow - mNextDrawTime) < 0)
        return false;
    ++mDrawCount;
    uint32_t aT2 = aClock.Milliseconds();
    mDrawTime += static_cast<int32_t>(aT2 - aNow);
    if (mShowDebugOverlay) {
        if (Image* aScreen = DisplayScreenImage()) {
            Graphics g(aScreen);
            GetDebugOverlays()->Draw(&g);
        }
    }
    if (mWaitForVSync && mIsWindowed) {
        int32_t aFrameMs = DisplayMillisPerFrame();
        int32_t aSince = static_cast<int32_t>(aClock.Milliseconds() - mLastDrawTime);
        if (aSince < aFrameMs)
            aClock.Sleep(static_cast<uint32_t>(aFrameMs - aSince));
    }
    Redraw(nullptr);
    uint32_t aT3 = aClock.Milliseconds();
    mScreenBltTime += static_cast<int32_t>(aT3 - aT2);
    mLastDrawTime = aT3;
    // While loading, draws keep at least 50 ms apart (or the draw's time plus 35 ms).
    if (mLoadingThreadStarted && !mLoadingThreadCompleted) {
        mNextDrawTime += static_cast<uint32_t>(std::max<int32_t>(static_cast<int32_t>(aT3 - aNow), 15) + 35);
        if (static_cast<int32_t>(mNextDrawTime - aT3) < 0)
            mNextDrawTime = aT3;
    } else {
        mNextDrawTime = aT3;
    }
    return true;
}

// This platform has no screen-saver settings to read: the saver is never judged to run, so a
// long unattended run (or replay) never freezes.
void QuibApp::CheckScreenSaver(uint32_t theNow)
{
    if (!mScreenSaverSettingsRead || theNow - mLastScreenSaverSettingsRead > 10000) {
        mScreenSaverSettingsRead = true;
        mLastScreenSaverSettingsRead = theNow;
        mScreenSaverEnabled = false;
        mScreenSaverTimeout = 1000;
        mScreenSaverRunning = false;
    }
    if (mScreenSaverEnabled) {
        uint32_t anIdle = theNow - mLastUserInputTime;
        if (mScreenSaverRunning) {
            if (anIdle < mScreenSaverTimeout) {
                mScreenSaverRunning = false;
                WidgetsMarkAllDirty();
            }
        } else if (anIdle > mScreenSaverTimeout) {
            mScreenSaverRunning = true;
        }
    }
}

void QuibApp::Redraw(Rect* theClip)
{
    if (mShutdown || mScreenSaverRunning)
        return;
    if (DisplayRedraw(theClip))
        return;
    // The display could not present (its surfaces were lost): remake it, but only while the
    // window is shown and ours; a failed remake is tried again at the next draw.
    Platform::WindowPlacement aPlace = Platform::GetWindowSystem().Placement();
    if (!mActive || aPlace.mMinimized)
        return;
    WidgetsSetScreenImage(nullptr);
    DisplayReset();
    int aResult = DisplayInit();
    if (aResult != RESULT_OK) {
        if (mIsWindowed && aResult == RESULT_INVALID_COLORDEPTH) {
            SetWindowed(false);
            mForceFullscreen = true;
        } else if (aResult == RESULT_3D_FAIL) {
            Set3DAcceleration(false, true);
        }
        return;
    }
    FreeAllNativeCaches();
    WidgetsSetScreenImage(DisplayScreenImage());
    WidgetsMarkAllDirty();
    mNextUpdateTime = Platform::GetClock().Milliseconds();
}

void QuibApp::FlushDeletedWidgets()
{
    while (!mDeletedWidgets.empty()) {
        Widget* aWidget = mDeletedWidgets.front();
        mDeletedWidgets.pop_front();
        delete aWidget;
    }
}

// ---- Widget manager calls ----------------------------------------------------------------------------

void QuibApp::WidgetsUpdateFrame()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->UpdateFrame();
}

bool QuibApp::WidgetsDrawScreen()
{
    return mWidgetManager != nullptr && mWidgetManager->DrawScreen();
}

void QuibApp::WidgetsMarkAllDirty()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MarkAllDirty();
}

void QuibApp::WidgetsMouseMove(int x, int y)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MouseMove(x, y);
}

void QuibApp::WidgetsMouseDown(int x, int y, int theClickCount)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MouseDown(x, y, theClickCount);
}

void QuibApp::WidgetsMouseUp(int x, int y, int theClickCount)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MouseUp(x, y, theClickCount);
}

void QuibApp::WidgetsMouseExit(int x, int y)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MouseExit(x, y);
}

void QuibApp::WidgetsMouseWheel(int theDelta)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MouseWheel(theDelta);
}

void QuibApp::WidgetsKeyDown(int theKey)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->KeyDown(theKey);
}

void QuibApp::WidgetsKeyUp(int theKey)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->KeyUp(theKey);
}

void QuibApp::WidgetsCharInput(char theChar)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->CharInput(theChar);
}

void QuibApp::WidgetsAppGotFocus()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->AppGotFocus();
}

// Losing the focus also lets go of the buttons the manager still holds.
void QuibApp::WidgetsAppLostFocus()
{
    if (mWidgetManager != nullptr) {
        mWidgetManager->AppLostFocus();
        mWidgetManager->ReleaseDownWidget();
        mWidgetManager->mDownButtons = 0; // also buttons that went down over no widget
    }
}

void QuibApp::WidgetsSetScreenSize(int theWidth, int theHeight)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->SetScreenSize(theWidth, theHeight);
}

void QuibApp::WidgetsSetScreenImage(Image* theImage)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->mScreenImage = theImage;
}

bool QuibApp::WidgetsKeyHeld(int theKey) const
{
    return mWidgetManager != nullptr && theKey >= 0 && theKey < WidgetManager::kNumKeys &&
           mWidgetManager->mKeyDown[theKey];
}

int QuibApp::WidgetsButtonsHeld() const
{
    return mWidgetManager != nullptr ? mWidgetManager->mDownButtons : 0;
}

} // namespace Quib
