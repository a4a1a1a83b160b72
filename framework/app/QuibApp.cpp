// The application object: construction, destruction, volumes, images and small services.
#include "framework/app/QuibApp.h"

#include <cstring>
#include <unistd.h>

#include "framework/app/BuildInfo.h"
#include "framework/app/CrashHandler.h"
#include "framework/app/DebugTools.h"
#include "framework/app/ResourceManager.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/net/InternetManager.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "platform/WebAddress.h"

namespace Quib {

QuibApp* gQuibApp = nullptr;

int ExitCodeOf(AppStatus theStatus)
{
    switch (theStatus) {
    case AppStatus::Ok:
    case AppStatus::AlreadyShutDown:
    case AppStatus::SecondInstance:
    case AppStatus::VersionShown:
        return 0;
    // A run that could not do what it was asked ends with a failure status, so that a script
    // (or a test) sees it.
    case AppStatus::BadDemoFile:
    case AppStatus::DisplayFailed:
    case AppStatus::PlatformFailed:
    case AppStatus::DemoOutOfStep:
    case AppStatus::ThreadFailed:
    case AppStatus::LoadFailed:
        return 1;
    }
    return 1;
}

const char* AppStatusName(AppStatus theStatus)
{
    switch (theStatus) {
    case AppStatus::Ok:
        return "Ok";
    case AppStatus::AlreadyShutDown:
        return "AlreadyShutDown";
    case AppStatus::SecondInstance:
        return "SecondInstance";
    case AppStatus::VersionShown:
        return "VersionShown";
    case AppStatus::BadDemoFile:
        return "BadDemoFile";
    case AppStatus::DisplayFailed:
        return "DisplayFailed";
    case AppStatus::PlatformFailed:
        return "PlatformFailed";
    case AppStatus::DemoOutOfStep:
        return "DemoOutOfStep";
    case AppStatus::ThreadFailed:
        return "ThreadFailed";
    case AppStatus::LoadFailed:
        return "LoadFailed";
    }
    return "Unknown";
}

QuibApp::QuibApp()
{
    // The application the framework's layers call back into; there is one per process.
    gQuibApp = this;
    gGraphicsHost = this;
    gWidgetHost = this;
    gNetHost = this;
    mPrimaryThreadTid = static_cast<int32_t>(::gettid());
    // Build information: 8 decimal digits of build number, then the build date text.
    const std::string aBuildInfo = BuildInfoText();
    int32_t aNumber = 0;
    bool aDigits = aBuildInfo.size() >= 8;
    for (size_t i = 0; aDigits && i < 8; ++i) {
        if (aBuildInfo[i] < '0' || aBuildInfo[i] > '9')
            aDigits = false;
        else
            aNumber = aNumber * 10 + (aBuildInfo[i] - '0');
    }
    if (aDigits) {
        mBuildNum = aNumber;
        if (aNumber != 0)
            mBuildDate = aBuildInfo.substr(8);
    }
    // Product version of the program file.
    mProductVersion = GetProductVersion(GetProgramPath());
    // The software additive blits' clamp table; the update and draw clocks start now.
    for (int i = 0; i < 512; ++i)
        mAdditiveClampTable[i] = static_cast<uint8_t>(i < 255 ? i : 255);
    Platform::Clock& aClock = Platform::GetClock();
    mStartTick = aClock.Milliseconds();
    mLastDrawTime = mStartTick;
    mNextDrawTime = mStartTick;
    // Transfer ids count from here, so that a recording and its replay number them alike.
    HTTPTransfer::ResetTransferIds();
    mHTTPTransfer = new HTTPTransfer();
    mInternetManager = new InternetManager();
    mResourceManager = new ResourceManager(this);
    // The framework's own dialog texts; a game may give others with SetString.
    SetString("DIALOG_BUTTON_OK", "OK");
    SetString("DIALOG_BUTTON_CANCEL", "CANCEL");
    SetString("UPDATE_CHECK_TITLE", "Update Check");
    SetString(
        "UPDATE_CHECK_BODY",
        "Please wait while we contact our web site to find out whether updates are available for this product ...");
    SetString("UP_TO_DATE_TITLE", "Up to Date");
    SetString("UP_TO_DATE_BODY", "There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", "New Version");
    SetString("NEW_VERSION_BODY",
              "There is an update available for this product.  Would you like to visit the web site to download it?");
    CrashHandler::SetApp(this);
}

QuibApp::~QuibApp()
{
    Shutdown();
    // The 3D choice of this session.
    if (mIs3DSettingChanged) {
        uint32_t aType = 0;
        uint8_t aData[4];
        uint32_t aLength = 4;
        if (RegistryRead("Is3D", &aType, aData, &aLength) && aType == REG_DWORD) {
            RegistryWriteBoolean("Is3D", DisplayIs3D());
        } else if (Is3DRecommended()) {
            RegistryWriteBoolean("Is3D", DisplayIs3D());
        } else if (DisplayIs3D()) {
            Platform::MessageBoxAnswer anAnswer = Platform::ShowMessageBox(
                "Venmoor Hardware Acceleration Confirmation",
                "Hardware Acceleration was switched on during this session.\r\nIf this resulted in slower performance, "
                "it should be switched off.\r\nWould you like to keep Hardware Acceleration switched on?",
                Platform::MessageBoxIcon::Question, Platform::MessageBoxButtons::YesNo, true);
            bool aYes = anAnswer == Platform::MessageBoxAnswer::Yes;
            DisplaySet3D(aYes);
            if (aYes)
                RegistryWriteBoolean("Is3D", true);
        }
    }
    // The loading thread must be done before anything it may use goes.
    WaitForLoadingThread();
    if (mLoadingThread.joinable())
        mLoadingThread.join();
    // The last settings, and the store goes back to saving each change (a test's store lives on).
    FlushSettings();
    if (mBatchedStore != nullptr)
        mBatchedStore->SetDeferredSaves(false);
    mBatchedStore = nullptr;
    if (mCursorThread.joinable())
        mCursorThread.join();
    // Dialogs go before the widget manager and display they draw with.
    DestroyDialogs();
    // Windows, display and services.
    mInvisHWnd = 0;
    WidgetsSetScreenImage(nullptr);
    DestroyOwned();
    if (mHWnd != 0) {
        Platform::GetWindowSystem().StopFrameTimer();
        Platform::GetWindowSystem().CloseWindow();
        mHWnd = 0;
    }
    mHandCursor = Platform::kNoCursor;
    mDraggingCursor = Platform::kNoCursor;
    if (gQuibApp == this) {
        gQuibApp = nullptr;
        gGraphicsHost = nullptr;
        gWidgetHost = nullptr;
        gNetHost = nullptr;
    }
    if (CrashHandler::GetApp() == this)
        CrashHandler::SetApp(nullptr);
    WriteDemoFile();
    mMutex.reset();
    if (mEndSignalsInstalled) {
        Platform::SetBlockedEndHandler(std::thread::id(), nullptr);
        Platform::UninstallEndSignals();
    }
}

// What the application owns. The images of the overlays and the resource manager belong to the
// display, so they go before it.
void QuibApp::DestroyOwned()
{
    delete mWidgetManager;
    mWidgetManager = nullptr;
    delete mDebugOverlays;
    mDebugOverlays = nullptr;
    delete mResourceManager;
    mResourceManager = nullptr;
    DisplayDestroy();
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    delete mHTTPTransfer;
    mHTTPTransfer = nullptr;
    delete mInternetManager;
    mInternetManager = nullptr;
}

void QuibApp::FailWith(AppStatus theStatus)
{
    if (mExitStatus == AppStatus::Ok)
        mExitStatus = theStatus;
    Shutdown();
}

void QuibApp::ShowFatalError(const std::string& theErrorText)
{
    if (mShutdown)
        return;
    Platform::ShowMessageBox("FATAL ERROR", theErrorText, Platform::MessageBoxIcon::Error,
                             Platform::MessageBoxButtons::Ok, true);
}

// Music plays on the installed audio device: the silent base when no sound is needed, the fmod
// form when asked for (silent here: that library never ships), else the bass form.
MusicInterface* QuibApp::CreateMusicInterface(uint32_t theWindow)
{
    (void)theWindow;
    if (mNoSoundNeeded)
        return new MusicInterface();
    if (mWantFMod)
        return new FModMusicInterface(nullptr);
    return new BassMusicInterface(&Platform::GetAudioDevice());
}

// Effects through the installed audio device; without sound a silent manager (it loads nothing
// and its instances play nothing).
SoundManager* QuibApp::CreateSoundManager()
{
    Platform::AudioDevice* aDevice = mNoSoundNeeded ? nullptr : &Platform::GetAudioDevice();
    return new DSoundManager(aDevice, mWantFMod);
}

// ---- Sound ---------------------------------------------------------------------------------------

void QuibApp::PlaySample(int theSoundNum)
{
    if (mSoundManager != nullptr)
        PlaySampleOn(mSoundManager, static_cast<unsigned int>(theSoundNum));
}

void QuibApp::PlaySamplePanned(int theSoundNum, int thePan)
{
    if (mSoundManager != nullptr)
        PlaySamplePannedOn(mSoundManager, static_cast<unsigned int>(theSoundNum), thePan);
}

double QuibApp::GetMasterVolume()
{
    return mSoundManager != nullptr ? mSoundManager->GetMixerVolume() : 0.0;
}

double QuibApp::GetMusicVolume()
{
    return mMusicVolume;
}

double QuibApp::GetSfxVolume()
{
    return mSfxVolume;
}

bool QuibApp::IsMuted()
{
    return mMuteCount > 0;
}

// The master level is the mixer's own gain; the effects setting stays what the player chose.
void QuibApp::SetMasterVolume(double theVolume)
{
    if (mSoundManager != nullptr)
        mSoundManager->SetMixerVolume(theVolume);
}

void QuibApp::SetMusicVolume(double theVolume)
{
    mMusicVolume = theVolume;
    if (mMusicInterface != nullptr)
        mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : theVolume);
}

void QuibApp::SetSfxVolume(double theVolume)
{
    mSfxVolume = theVolume;
    if (mSoundManager != nullptr)
        mSoundManager->SetSfxVolume(mMuteCount > 0 ? 0.0 : theVolume);
}

void QuibApp::Mute(bool autoMute)
{
    ++mMuteCount;
    if (autoMute)
        ++mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void QuibApp::Unmute(bool autoMute)
{
    if (mMuteCount > 0) {
        --mMuteCount;
        if (autoMute)
            --mAutoMuteCount;
    }
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

// ---- Images ------------------------------------------------------------------------------------------

void QuibApp::AddMemoryImage(MemoryImage* theImage)
{
    CriticalSectionGuard aLock(GetDisplayLock());
    mMemoryImageSet.insert(theImage);
}

void QuibApp::RemoveMemoryImage(MemoryImage* theImage)
{
    CriticalSectionGuard aLock(GetDisplayLock());
    mMemoryImageSet.erase(theImage);
    Remove3DData(theImage);
}

void QuibApp::FreeAllNativeCaches()
{
    for (MemoryImage* anImage : mMemoryImageSet)
        anImage->FreeNativeCaches();
}

void QuibApp::FreeAllImageCaches()
{
    CriticalSectionGuard aLock(GetDisplayLock());
    for (MemoryImage* anImage : mMemoryImageSet)
        anImage->FreeAllCaches();
}

Test3DSettings QuibApp::Get3DTestSettings()
{
    Test3DSettings aSettings;
    aSettings.mAutoEnable = mAutoEnable3D;
    aSettings.mTest = mTest3D;
    aSettings.mMinVidMemory = mMinVidMemory3D;
    aSettings.mRecommendedVidMemory = mRecommendedVidMemory3D;
    aSettings.mRegistryKeyPath = RegistryKeyPath();
    if (!aSettings.mRegistryKeyPath.empty())
        aSettings.mRegistry = GetRegistryStore();
    return aSettings;
}

MemoryImage* QuibApp::LoadImageFile(const std::string& thePath)
{
    ImageLib::Image* aFile = ImageLib::GetImage(thePath, true);
    if (aFile == nullptr)
        return nullptr;
    MakeDisplay();
    DDImage* anImage = new DDImage(mDDInterface);
    anImage->SetBits(aFile->mBits, aFile->mWidth, aFile->mHeight);
    delete aFile;
    return anImage;
}

MemoryImage* QuibApp::CopyImage(Image* theImage, int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight)
{
    MakeDisplay();
    DDImage* anImage = new DDImage(mDDInterface);
    anImage->Create(theWidth, theHeight);
    Graphics g(anImage);
    g.DrawImage(theImage, -theX, -theY);
    anImage->CopyAttributes(*theImage);
    return anImage;
}

MemoryImage* QuibApp::CopyImage(Image* theImage)
{
    return CopyImage(theImage, 0, 0, theImage->GetWidth(), theImage->GetHeight());
}

bool QuibApp::Is3DAccelerated()
{
    return DisplayIs3D();
}

bool QuibApp::Is3DSupported()
{
    return mDDInterface != nullptr && mDDInterface->mD3DTester != nullptr &&
           mDDInterface->mD3DTester->mFailureReason.empty();
}

bool QuibApp::Is3DRecommended()
{
    return Is3DSupported() && mDDInterface->mD3DTester->mWarning.empty();
}

bool QuibApp::Is3DTestResultNew()
{
    return mDDInterface != nullptr && mDDInterface->mD3DTester != nullptr && mDDInterface->mD3DTester->mResultsChanged;
}

// ---- Update check ------------------------------------------------------------------------------------

bool QuibApp::IsUpdateCheckDue()
{
    if (mDontUpdate)
        return false;
    if (mLastVerCheckQueryTime == 0 || !mLastShutdownWasGraceful)
        return true;
    return GetSecondsNow() - static_cast<int64_t>(mLastVerCheckQueryTime) > 604800;
}

void QuibApp::RecordUpdateCheckTime()
{
    mLastVerCheckQueryTime = static_cast<int32_t>(GetSecondsNow());
}

void QuibApp::OpenUpdateURLAndQuit()
{
    // The program ends only when the page went to the browser: quitting without it would leave
    // the player with neither the game nor the new version.
    std::string aUrl = mInternetManager != nullptr ? mInternetManager->GetUpdateUrl() : std::string();
    if (aUrl.empty() || !OpenURL(aUrl, true))
        return;
    Shutdown();
}

DebugOverlays* QuibApp::GetDebugOverlays()
{
    if (mDebugOverlays == nullptr)
        mDebugOverlays = new DebugOverlays(this);
    return mDebugOverlays;
}

// ---- Properties ------------------------------------------------------------------------------------------

std::string QuibApp::GetString(const std::string& theId) const
{
    return mProperties.GetString(theId);
}

std::string QuibApp::GetString(const std::string& theId, const std::string& theDefault) const
{
    return mProperties.GetStringDefault(theId, theDefault);
}

bool QuibApp::GetBoolean(const std::string& theId, bool theDefault) const
{
    return mProperties.GetBoolean(theId, theDefault);
}

int QuibApp::GetInteger(const std::string& theId, int theDefault) const
{
    return mProperties.GetInteger(theId, theDefault);
}

double QuibApp::GetDouble(const std::string& theId, double theDefault) const
{
    return mProperties.GetDouble(theId, theDefault);
}

std::vector<std::string> QuibApp::GetStringVector(const std::string& theId) const
{
    return mProperties.GetStringArray(theId);
}

void QuibApp::SetString(const std::string& theId, const std::string& theValue)
{
    mProperties.SetString(theId, theValue);
}

void QuibApp::SetBoolean(const std::string& theId, bool theValue)
{
    mProperties.SetBoolean(theId, theValue);
}

void QuibApp::SetInteger(const std::string& theId, int theValue)
{
    mProperties.SetInteger(theId, theValue);
}

void QuibApp::SetDouble(const std::string& theId, double theValue)
{
    mProperties.SetDouble(theId, theValue);
}

} // namespace Quib
