// The main window, the window procedure, screen modes and the clipboard.
#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/app/QuibApp.h"
#include "framework/graphics/ImageLib.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/SingleInstance.h"

namespace Quib {

using namespace Platform::MessageId;

void QuibApp::PlaceWindow(int32_t thePreferredX, int32_t thePreferredY, int32_t theWidth, int32_t theHeight,
                          const Platform::DesktopRect& theWorkArea, int32_t* theX, int32_t* theY)
{
    if (thePreferredX == -1) {
        *theX = theWorkArea.mLeft + (theWorkArea.Width() - theWidth) / 2;
        *theY = theWorkArea.mTop + static_cast<int32_t>(0.382 * (theWorkArea.Height() - theHeight));
        return;
    }
    int32_t x = std::max(thePreferredX, theWorkArea.mLeft + 4);
    int32_t y = std::max(thePreferredY, theWorkArea.mTop + 4);
    if (x + theWidth >= theWorkArea.mRight - 4)
        x = theWorkArea.mRight - 4 - theWidth;
    if (y + theHeight >= theWorkArea.mBottom - 4)
        y = theWorkArea.mBottom - 4 - theHeight;
    *theX = x;
    *theY = y;
}

void QuibApp::MakeWindow()
{
    Platform::WindowSystem& aSystem = Platform::GetWindowSystem();
    if (mHWnd != 0) {
        aSystem.StopFrameTimer();
        WidgetsSetScreenImage(nullptr);
    } else {
        LoadWindowIcon(); // before the window is first made
    }
    // The window system remakes the window for the new request.
    Platform::WindowRequest aRequest;
    aRequest.mTitle = mTitle;
    aRequest.mFrameWidth = mWidth;
    aRequest.mFrameHeight = mHeight;
    aRequest.mFullScreen = !mIsWindowed;
    aRequest.mVisible = !mIsWindowed;
    if (mIsWindowed) {
        int32_t aWidth = 0;
        int32_t aHeight = 0;
        aSystem.OuterWindowSize(mWidth, mHeight, &aWidth, &aHeight);
        PlaceWindow(mPreferredX, mPreferredY, aWidth, aHeight, aSystem.WorkArea(), &aRequest.mX, &aRequest.mY);
    }
    Platform::SurfaceResult aWindowResult = Platform::SurfaceResult::Ok;
    std::string aWindowError;
    bool aWindowMade = aSystem.OpenWindow(aRequest, &aWindowResult, &aWindowError);
    mHWnd = aWindowMade ? Platform::kMainWindow : 0;
    // The display, and the stored 3D choice, read when the display is first made.
    if (!mDisplayMade) {
        mDisplayMade = true;
        MakeDisplay();
        uint32_t aType = 0;
        uint8_t aData[4] = {};
        uint32_t aLength = sizeof(aData);
        if (RegistryRead("Is3D", &aType, aData, &aLength) && aType == REG_DWORD && aLength == 4) {
            bool is3D = (aData[0] | aData[1] | aData[2] | aData[3]) != 0;
            if (mAutoEnable3D) {
                mAutoEnable3D = false;
                mTest3D = true;
            }
            if (is3D)
                mTest3D = true;
            DisplaySet3D(is3D);
        }
    }
    DisplayReset();
    int aResult;
    if (!aWindowMade)
        aResult = aWindowResult == Platform::SurfaceResult::ExclusiveRefused ? RESULT_EXCLUSIVE_FAIL : RESULT_FAIL;
    else
        aResult = DisplayInit();
    // New results of the capability test outweigh a stored 3D choice.
    if (Is3DTestResultNew())
        RegistryEraseValue("Is3D");
    // A failure falls back to what may still work: the other mode, or 2D in place of 3D; only
    // a failure with no way left ends the program.
    if (mIsWindowed && aResult == RESULT_INVALID_COLORDEPTH) {
        if (mForceWindowed) {
            ShowFatalError("Please set your desktop color depth to 16 bit.");
            FailWith(AppStatus::DisplayFailed);
            return;
        }
        mForceFullscreen = true;
        SetWindowed(false);
        return;
    }
    if (!mIsWindowed && (aResult == RESULT_EXCLUSIVE_FAIL || aResult == RESULT_DISPCHANGE_FAIL)) {
        mForceWindowed = true;
        SetWindowed(true);
        // Continue as on success: the window was made by the call above.
        aResult = mExitStatus == AppStatus::Ok ? RESULT_OK : RESULT_FAIL;
        if (aResult != RESULT_OK)
            return;
    }
    if (aResult != RESULT_OK) {
        if (aResult == RESULT_3D_FAIL || DisplayIs3D()) {
            Set3DAcceleration(false, true);
            return;
        }
        std::string aText = "Failed to initialize DirectDraw: " + DisplayResultText(aResult);
        if (!aWindowMade)
            aText += " " + aWindowError;
        ShowFatalError(aText);
        FailWith(AppStatus::DisplayFailed);
        return;
    }
    // A new window is shown restored, so the sound a minimised one muted comes back.
    if (mMinimized) {
        Unmute(true);
        mMinimized = false;
        UpdateFocusState();
    }
    WidgetsSetScreenImage(DisplayScreenImage());
    WidgetsMarkAllDirty();
    StartFrameTimerThread();
}

// The window system keeps the icon and gives it to every window it makes. A missing or damaged
// file leaves the system's own icon: nothing a player needs to hear about.
void QuibApp::LoadWindowIcon()
{
    if (mIconFile.empty())
        return;
    std::unique_ptr<ImageLib::Image> anIcon(ImageLib::GetImage(mIconFile, false));
    if (anIcon == nullptr || anIcon->mBits == nullptr) {
        Platform::DebugOutput("The window's icon " + mIconFile + " could not be read\n");
        return;
    }
    Platform::GetWindowSystem().SetIcon(anIcon->mBits, anIcon->mWidth, anIcon->mHeight);
}

void QuibApp::StartFrameTimerThread()
{
    Platform::GetWindowSystem().StartFrameTimer(100, static_cast<uint32_t>(mFrameTime));
}

void QuibApp::SetScreenMode(bool theWindowed, bool theIs3D)
{
    bool aWindowed = mForceFullscreen ? false : theWindowed;
    // The same mode needs only the 3D switch; a new mode remakes the window, which takes the 3D
    // choice with it.
    if (aWindowed == mIsWindowed) {
        Set3DAcceleration(theIs3D, true);
        return;
    }
    Set3DAcceleration(theIs3D, false);
    if (mPlayingDemo)
        aWindowed = true; // a replay is watched in a window
    mIsWindowed = aWindowed;
    MakeWindow();
    if (mExitStatus != AppStatus::Ok)
        return;
    Platform::WindowSystem& aSystem = Platform::GetWindowSystem();
    // A page opening in the browser keeps the focus the program gave it.
    if (!mUrlOpenPending) {
        aSystem.Show(Platform::ShowMode::Normal);
        aSystem.BringToFront();
    } else {
        aSystem.Show(Platform::ShowMode::NoActivate);
    }
    if (mSoundManager != nullptr)
        mSoundManager->SetCooperativeWindow(nullptr, mIsWindowed);
    FreeAllNativeCaches();
    mNextUpdateTime = Platform::GetClock().Milliseconds();
}

void QuibApp::SetWindowed(bool theWindowed)
{
    SetScreenMode(theWindowed, DisplayIs3D());
}

void QuibApp::Set3DAcceleration(bool theIs3D, bool theReinit)
{
    if (DisplayIs3D() == theIs3D)
        return;
    mIs3DSettingChanged = true;
    DisplaySet3D(theIs3D);
    if (!theReinit)
        return;
    DisplayReset();
    FreeAllImageCaches();
    int aResult = DisplayInit();
    if (aResult != RESULT_OK) {
        if (theIs3D) {
            Set3DAcceleration(false, true);
            return;
        }
        ShowFatalError("Failed to initialize DirectDraw: " + DisplayResultText(aResult));
        FailWith(AppStatus::DisplayFailed);
        return;
    }
    WidgetsSetScreenImage(DisplayScreenImage());
    WidgetsMarkAllDirty();
}

void QuibApp::SetVideoMemoryDrawing(bool theVideoOnly)
{
    if (theVideoOnly == mVideoMemoryDrawing)
        return;
    mVideoMemoryDrawing = theVideoOnly;
    DisplaySetVideoOnly(theVideoOnly);
    WidgetsSetScreenImage(DisplayScreenImage());
    WidgetsMarkAllDirty();
}

bool QuibApp::CheckNotify()
{
    if (mMutex == nullptr || mNotifyGameMessage == 0)
        return false;
    if (!mMutex->PollNotice("Notify" + mProdName))
        return false;
    Platform::WindowMessage aMessage;
    aMessage.mMessage = mNotifyGameMessage;
    WindowProc(aMessage);
    return true;
}

int64_t QuibApp::WindowProc(const Platform::WindowMessage& theMessage)
{
    const uint32_t aType = theMessage.mMessage;
    const bool isMain = theMessage.mWindow == Platform::kMainWindow;
    Platform::WindowSystem& aSystem = Platform::GetWindowSystem();

    // Handled at once.
    switch (aType) {
    case kDestroy:
        Platform::DebugOutput(FormatString("DESTROYED HWND: %u\r\n", theMessage.mWindow));
        return 0;
    case kPaint:
        if (mInitialized && !mWindowHidden) {
            if (mRunning)
                Redraw(nullptr);
        }
        return 0;
    case kEndSession:
        Shutdown();
        return 0;
    case kSysChar:
        return 0; // Alt+R (and every other Alt character) does nothing here
    default:
        break;
    }
    if (mNotifyGameMessage != 0 && aType == mNotifyGameMessage) {
        aSystem.BringToFront();
        return 0;
    }

    // Queued for the loop; the rest is not ours (the middle double click among them).
    switch (aType) {
    case kMove:
    case kSize:
    case kClose:
    case kActivateApp:
    case kKeyDown:
    case kKeyUp:
    case kChar:
    case kSysKeyDown:
    case kSysKeyUp:
    case kTimer:
    case kMouseWheel:
        break;
    default:
        if (!Platform::IsMouseMessage(aType))
            return 0;
        break;
    }
    if (aType == kActivateApp && !mPlayingDemo && isMain)
        mActive = theMessage.mWParam != 0;
    // Playback keys; a key down is offered to the debug keys (the answer is not used).
    if (mPlayingDemo && aType == kChar)
        DemoPlaybackKey(static_cast<int>(theMessage.mWParam & 0xFF));
    if (mPlayingDemo && aType == kKeyDown)
        DebugKeyDown(static_cast<int>(theMessage.mWParam & 0xFF));
    mDeferredMessages.push_back(theMessage);
    // Alt+Enter toggles the mode once loaded, unless a mode was forced.
    if (aType == kSysKeyDown) {
        if ((theMessage.mWParam & 0xFF) == Platform::VirtualKey::kReturn && !mForceFullscreen && !mForceWindowed &&
            mLoaded)
            SetWindowed(!mIsWindowed);
        return 0;
    }
    return 0;
}

void QuibApp::CopyToClipboard(const std::string& theText)
{
    if (mHWnd == 0)
        return;
    Platform::GetWindowSystem().SetClipboardText(theText.substr(0, theText.find('\0')));
}

std::string QuibApp::GetClipboard()
{
    if (mHWnd == 0)
        return std::string();
    std::string aText = Platform::GetWindowSystem().ClipboardText();
    return aText.substr(0, aText.find('\0'));
}

} // namespace Quib
