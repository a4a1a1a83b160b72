// Start-up, the run of the loop, shut-down, and the command line.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <unistd.h>
#include <utility>

#include "framework/app/CrashHandler.h"
#include "framework/app/DemoFile.h"
#include "framework/app/QuibApp.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/net/InternetManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/Random.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/EndSignals.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "platform/Threads.h"

namespace Quib {

namespace {

// A product name names the lock file and the notify message: printable ASCII, no path
// separators, not empty, not absurdly long.
bool IsUsableProductName(const std::string& theName)
{
    if (theName.empty() || theName.size() > 64)
        return false;
    for (unsigned char c : theName) {
        if (c < 32 || c > 126 || c == '/' || c == '\\' || c == '"')
            return false;
    }
    return true;
}

// A window title: any 8-bit text without control characters.
bool IsUsableTitle(const std::string& theTitle)
{
    if (theTitle.size() > 255)
        return false;
    for (unsigned char c : theTitle) {
        if (c < 32 || c == 127)
            return false;
    }
    return true;
}

} // namespace

std::string QuibApp::GetProgramPath() const
{
    return !mProgramPath.empty() ? mProgramPath : Platform::ProgramPath();
}

void QuibApp::SetCommandLine(int argc, const char* const* argv)
{
    std::string aLine;
    mCmdArgs.emplace();
    for (int i = 0; i < argc; ++i) {
        std::string anArg = argv[i] != nullptr ? argv[i] : "";
        if (i > 0) {
            aLine += ' ';
            mCmdArgs->push_back(anArg);
        }
        // An element with a blank goes in quotes so that it stays one parameter; '=' keeps its
        // meaning inside quotes, as the parser wants.
        if (anArg.find(' ') != std::string::npos || anArg.empty())
            aLine += "\"" + anArg + "\"";
        else
            aLine += anArg;
    }
    mCmdLine = aLine;
}

AppStatus QuibApp::Init()
{
    mPrimaryThreadId = std::this_thread::get_id();
    if (mShutdown)
        return AppStatus::AlreadyShutDown;
    // SIGTERM, SIGINT and SIGHUP end the run as a close request does (the loop looks for them);
    // while a message box holds the main thread, the signal module's thread ends it instead.
    if (!mEndSignalsInstalled) {
        Platform::InstallEndSignals();
        Platform::SetBlockedEndHandler(mPrimaryThreadId, [this](int theSignal) { EndWhileInBox(theSignal); });
        mEndSignalsInstalled = true;
    }
    // Under a file-size limit (ulimit -f) a write past it fails with EFBIG, which the writer
    // reports, instead of the signal killing the run in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    Platform::DebugOutput(FormatString("Product: %s\r\n", mProdName.c_str()));
    Platform::DebugOutput(FormatString("BuildNum: %d\r\n", mBuildNum));
    Platform::DebugOutput(FormatString("BuildDate: %s\r\n", mBuildDate.c_str()));
    // One running copy.
    if (mOnlyAllowOneCopyToRun) {
        mNotifyGameMessage = Platform::RegisterMessageId("Notify" + mProdName);
        auto aLock = std::make_unique<Platform::SingleInstance>();
        std::string anError;
        Platform::SingleInstance::Outcome anOutcome = aLock->Acquire(mProdName + "Mutex", "", &anError);
        if (anOutcome == Platform::SingleInstance::Outcome::AlreadyRunning) {
            bool aTold = mNotifyGameMessage != 0 && aLock->Notify("Notify" + mProdName);
            // The user started us and sees nothing happen here: say why.
            std::string aText = mProdName + " is already running";
            if (aTold) {
                Platform::ErrorOutput(aText + "; its window was brought to the front (lock: " + aLock->SocketPath() +
                                      ").");
            } else {
                Platform::ShowMessageBox(mProdName,
                                         aText + ", but it does not answer. Close it before you start "
                                                 "the game again.",
                                         Platform::MessageBoxIcon::Warning);
            }
            return AppStatus::SecondInstance;
        }
        if (anOutcome == Platform::SingleInstance::Outcome::Failed)
            Platform::DebugOutput("Single instance check unavailable: " + anError + "\r\n");
        else
            mMutex = std::move(aLock);
    }
    // The working folder becomes the program's (unless the game's hook takes another), so relative
    // data paths hold wherever the program was started from.
    if (mLaunchFolder.empty())
        mLaunchFolder = Platform::CurrentDirectory();
    std::string aProgram = GetProgramPath();
    size_t aSlash = aProgram.find_last_of("\\/");
    std::string aFolder = aSlash == std::string::npos ? std::string() : aProgram.substr(0, aSlash);
    if (!ChangeDirHook(aFolder.c_str()) && !aFolder.empty())
        Platform::ChangeDirectory(aFolder);
    // Command line: each argument as the system split it, or the text without the program name.
    if (mCmdArgs.has_value()) {
        for (const std::string& anArg : *mCmdArgs) {
            const size_t anEquals = anArg.find('=');
            HandleCmdLineParam(anArg.substr(0, anEquals),
                               anEquals == std::string::npos ? std::string() : anArg.substr(anEquals + 1));
        }
    } else {
        const std::string& aLine = mCmdLine;
        size_t aPos = 0;
        if (!aLine.empty() && aLine[0] == '"') {
            size_t aClose = aLine.find('"', 1);
            aPos = aClose == std::string::npos ? aLine.size() : aClose + 1;
        }
        size_t aBlank = aLine.find(' ', aPos);
        if (aBlank != std::string::npos)
            ParseCommandLine(aLine.substr(aBlank + 1));
    }
    if (mExitStatus != AppStatus::Ok)
        return mExitStatus; // "-version" showed its box
    mRandSeed = Platform::GetClock().Milliseconds();
    SeedRandomSources(mRandSeed);
    if (mPlayingDemo) {
        std::string anError;
        if (!ReadDemoFile(&anError)) {
            mPlayingDemo = false;
            ShowFatalError(anError);
            return AppStatus::BadDemoFile;
        }
    }
    // A properties file that is there but cannot be used ends the run: its box named it.
    if (!LoadProperties("properties\\partner.xml", false, true)) {
        mExitStatus = AppStatus::LoadFailed;
        return mExitStatus;
    }
    // Values from the file are checked before they name anything.
    std::string aProdName = GetString("ProdName", mProdName);
    if (IsUsableProductName(aProdName))
        mProdName = aProdName;
    else
        Platform::DebugOutput("Ignoring unusable ProdName property\r\n");
    mIsWindowed = GetBoolean("DefaultWindowed", mIsWindowed);
    std::string aTitle = GetString("Title");
    if (!aTitle.empty()) {
        if (IsUsableTitle(aTitle))
            mTitle = aTitle + " " + mProductVersion;
        else
            Platform::DebugOutput("Ignoring unusable Title property\r\n");
    }
    if (mCrashRequested) {
        CrashHandler::NoteAppInfo();
        CrashHandler::CrashNow();
    }
    if (mInternetManager != nullptr)
        mInternetManager->LoadAdList();
    // Every generator follows this run's seed (the recorded one during playback), so that a
    // demo replays it.
    SeedRandomSources(mRandSeed);
    ReadFromRegistry();
    mTimesExecuted++;
    if (mExitStatus != AppStatus::Ok)
        return mExitStatus; // a played-back demo went out of step
    // Playback's sound toggle and its end put back the volumes the player had.
    if (mPlayingDemo) {
        mDemoMusicVolume = mMusicVolume;
        mDemoSfxVolume = mSfxVolume;
    }
    mDontUpdate = GetBoolean("DontUpdate", mDontUpdate);
    // The window system; the invisible window is only a name for close requests here.
    {
        std::string anError;
        if (!Platform::GetWindowSystem().Initialize(&anError)) {
            Platform::DebugOutput("Window system failed: " + anError + "\r\n");
            ShowFatalError("Failed to start the window system: " + anError);
            mExitStatus = AppStatus::PlatformFailed;
            return mExitStatus;
        }
    }
    mInvisHWnd = Platform::kInvisibleWindow;
    // A test may have given its own widget manager already.
    if (mWidgetManager == nullptr)
        mWidgetManager = new WidgetManager(this);
    CreateCursors();
    PreDisplayHook();
    WidgetsSetScreenSize(mWidth, mHeight);
    // A game area that does not fit a window's client area on this desktop goes full screen.
    {
        Platform::WindowSystem& aSystem = Platform::GetWindowSystem();
        Platform::DesktopRect aWork = aSystem.WorkArea();
        int32_t anOuterW = 0;
        int32_t anOuterH = 0;
        int32_t aScale = aSystem.WindowScale(mWidth, mHeight);
        aSystem.OuterWindowSize(mWidth, mHeight, &anOuterW, &anOuterH);
        int32_t aCaption = anOuterH - mHeight * aScale;
        int32_t aFullClientW = aWork.Width();
        int32_t aFullClientH = aWork.Height() - aCaption;
        if (mIsWindowed && (mWidth >= aFullClientW || mHeight >= aFullClientH))
            mIsWindowed = false;
    }
    MakeWindow();
    if (mExitStatus != AppStatus::Ok)
        return mExitStatus;
    if (mSoundManager == nullptr)
        mSoundManager = CreateSoundManager();
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisHWnd);
    SetMusicVolume(mMusicVolume);
    mInitialized = true;
    // What start-up changed ("InProgress" above all) goes to the file now, as one batch.
    FlushSettings();
    CrashHandler::NoteAppInfo();
    return AppStatus::Ok;
}

// A load that failed (its box named the file) makes the run a failed one, however it ended.
void QuibApp::NoteFailedLoad()
{
    if (mLoadingFailed && mExitStatus == AppStatus::Ok)
        mExitStatus = AppStatus::LoadFailed;
}

void QuibApp::Start()
{
    NoteFailedLoad(); // the title screen may have failed already
    if (mShutdown)
        return;
    // Priorities stay as they are: the loop's own yield gives the loader its time.
    if (!StartThreads())
        return;
    Platform::GetWindowSystem().Show(Platform::ShowMode::Normal);
    uint32_t aStart = Platform::GetClock().Milliseconds();
    mRunning = true;
    mNextUpdateTime = aStart;
    mLastUserInputTime = aStart;
    mLastTimerTime = aStart;
    // Memory that runs out in the middle of a step leaves nothing the program could go on with.
    try {
        RunMessageLoop(-1);
    } catch (const std::bad_alloc&) {
        Platform::DieOfOutOfMemory();
    }
    FlushDeletedWidgets();
    mRunning = false;
    WaitForLoadingThread();
    NoteFailedLoad();
    // Statistics (frames per second in 64 bits: long runs overflow 32).
    uint32_t anEnd = Platform::GetClock().Milliseconds();
    Platform::DebugOutput(FormatString("Seconds       = %g\r\n", static_cast<double>(anEnd - aStart) / 1000.0));
    Platform::DebugOutput(FormatString("Sleep Count   = %d\r\n", mSleepCount));
    Platform::DebugOutput(FormatString("Update Count  = %d\r\n", mUpdateCount));
    Platform::DebugOutput(FormatString("Draw Count    = %d\r\n", mDrawCount));
    Platform::DebugOutput(FormatString("Draw Time     = %d\r\n", mDrawTime));
    Platform::DebugOutput(FormatString("Screen Blt    = %d\r\n", mScreenBltTime));
    int64_t aDrawAndBlt = static_cast<int64_t>(mDrawTime) + mScreenBltTime;
    if (aDrawAndBlt > 0)
        Platform::DebugOutput(
            FormatString("Avg FPS       = %" PRId64 "\r\n", static_cast<int64_t>(mDrawCount) * 1000 / aDrawAndBlt));
    // The same values as at shut-down: nothing new reaches the file.
    WriteToRegistry();
    FlushSettings();
}

// A thread that cannot be started ends the program with a message, before anything waits for it.
bool QuibApp::StartThreads()
{
    std::string anError;
    if (!mCursorThreadRunning && !mCursorThread.joinable()) {
        mCursorThreadRunning = true;
        if (!Platform::StartThread(
                &mCursorThread, [this] { CursorThreadProcStub(this); }, &anError)) {
            mCursorThreadRunning = false;
            ShowFatalError("The program cannot run: " + anError);
            FailWith(AppStatus::ThreadFailed);
            return false;
        }
    }
    if (!mLoadingThreadStarted) {
        // The flag is set before the thread runs (the thread may end at once), and taken back
        // when it never ran, so that nobody waits for it.
        mLoadingThreadStarted = true;
        if (!Platform::StartThread(
                &mLoadingThread, [this] { LoadingThreadProcStub(this); }, &anError)) {
            mLoadingThreadStarted = false;
            ShowFatalError("The program cannot run: " + anError);
            FailWith(AppStatus::ThreadFailed);
            return false;
        }
    }
    return true;
}

// Waits in real time (the loader runs in real time whatever the program's clock says).
void QuibApp::WaitForLoadingThread()
{
    while (mLoadingThreadStarted) {
        if (mLoadingThreadCompleted)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (mLoadingThreadCompleted && mLoadingThread.joinable() && std::this_thread::get_id() != mLoadingThread.get_id())
        mLoadingThread.join();
}

void QuibApp::Shutdown()
{
    // Shutdown is called from many places (close, signals, failures); only the first counts.
    if (mShutdown.exchange(true))
        return;
    // However the run ends, a recording ends here too, so that its replay ends at the same
    // update (and the settings written below are asked for there). A replay takes that end.
    if (mRecordingDemo && !mDemoCloseRecorded && DemoOnMainThread()) {
        WriteDemoCommand(DEMOCMD_CLOSE);
        mDemoCloseRecorded = true;
    }
    if (mPlayingDemo && !mManualShutdown && mDemoError.empty() && DemoOnMainThread() && ReadDemoCommandHeader(false) &&
        !mDemoIsShortCmd && mDemoCmdNum == DEMOCMD_CLOSE) {
        mDemoNeedsCommand = true;
        if (!HasDemoCommandsLeft())
            mManualShutdown = true;
    }
    if (mPlayingDemo) {
        SetMusicVolume(mDemoMusicVolume);
        SetSfxVolume(mDemoSfxVolume);
    }
    // The cursor thread ends on seeing mShutdown.
    if (mCursorThread.joinable() && std::this_thread::get_id() != mCursorThread.get_id())
        mCursorThread.join();
    mCursorThreadRunning = false;
    if (mMusicInterface != nullptr)
        mMusicInterface->StopAllMusic();
    if (mHTTPTransfer != nullptr) {
        mHTTPTransfer->Abort();
        if (mHTTPTransfer->GetResultCode() == TRANSFER_DONE)
            mInternetTransferSucceeded = true;
    }
    // Full screen never changed the desktop's mode: nothing to restore.
    if (mHWnd != 0)
        Platform::GetWindowSystem().Show(Platform::ShowMode::Hidden);
    if (mReadFromRegistry)
        WriteToRegistry();
    FlushSettings();
}

void QuibApp::HideWindow()
{
    SetMusicVolume(0);
    if (mHWnd != 0)
        Platform::GetWindowSystem().Show(Platform::ShowMode::Hidden);
    mWindowHidden = true;
    EnforceCursor();
}

void QuibApp::SeedRandomSources(uint32_t theSeed)
{
    SeedRandomNumbers(theSeed);
    std::srand(theSeed);
}

bool QuibApp::ChangeDirHook(const char*)
{
    return false;
}

// ---- Command line ----------------------------------------------------------------------------------

void QuibApp::ParseCommandLine(const std::string& theCmdLine)
{
    std::string aName;
    std::string aValue;
    bool inQuotes = false;
    bool afterEquals = false;
    for (size_t i = 0; i < theCmdLine.size(); ++i) {
        char c = theCmdLine[i];
        bool anEnded = false;
        if (c == '"') {
            inQuotes = !inQuotes;
            if (!inQuotes)
                anEnded = true;
        } else if (c == ' ' && !inQuotes) {
            anEnded = true;
        } else if (c == '=') {
            afterEquals = true;
        } else if (afterEquals) {
            aValue += c;
        } else {
            aName += c;
        }
        if (anEnded || i == theCmdLine.size() - 1) {
            HandleCmdLineParam(aName, aValue);
            aName.clear();
            aValue.clear();
            afterEquals = false;
        }
    }
}

int CommandLineNumber(const std::string& theValue)
{
    const long aValue = std::strtol(theValue.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(aValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void QuibApp::HandleCmdLineParam(const std::string& theParamName, const std::string& theParamValue)
{
    if (theParamName == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (theParamName == "-record") {
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (theParamName == "-demofile") {
        // An empty value names no file: the name stays (the launcher says it ignored it).
        if (!theParamValue.empty())
            mDemoFileName = Platform::PathFromFolder(mLaunchFolder, theParamValue);
    } else if (theParamName == "-recnum") {
        int aCount = CommandLineNumber(theParamValue);
        if (aCount <= 0)
            aCount = 5;
        int aNumber = GetDemoFileNumber(aCount, true) + 1;
        mDemoFileName = FormatString("venmoor%d.dmo", aNumber);
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (theParamName == "-playnum") {
        int anIndex = std::max(CommandLineNumber(theParamValue), 1) - 1;
        // The anIndex-th most recent existing file, so that gaps in the numbers never name a
        // file that is not there; past the oldest, the oldest.
        std::vector<int> aNumbers = GetDemoFileNumbers();
        int aNumber = 0;
        if (!aNumbers.empty())
            aNumber =
                aNumbers[aNumbers.size() - 1 - std::min<size_t>(static_cast<size_t>(anIndex), aNumbers.size() - 1)];
        mDemoFileName = FormatString("venmoor%d.dmo", aNumber);
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (theParamName == "-version") {
        ShowVersionBox();
        if (mExitStatus == AppStatus::Ok)
            mExitStatus = AppStatus::VersionShown;
    } else if (theParamName == "-crash") {
        // Only where a handler is there to report it (the program's entry function installs it).
        if (CrashHandler::IsInstalled())
            mCrashRequested = true;
        else
            Platform::DebugOutput("-crash: no crash handler is installed\r\n");
    }
}

void QuibApp::ShowVersionBox()
{
    Platform::ShowMessageBox("Version Info",
                             "Product: " + mProdName + "\r\n" + "Version: " + mProductVersion + "\r\n" +
                                 "Build Num: " + std::to_string(mBuildNum) + "\r\n" + "Build Date: " + mBuildDate,
                             Platform::MessageBoxIcon::Information, Platform::MessageBoxButtons::Ok, false);
}

std::vector<int> GetDemoFileNumbers()
{
    std::vector<int> aNumbers;
    std::vector<Platform::DirEntry> anEntries;
    if (!Platform::ListDirectory(".", &anEntries))
        return aNumbers;
    for (const Platform::DirEntry& anEntry : anEntries) {
        const std::string& aName = anEntry.mName;
        if (anEntry.mIsDirectory || aName.size() <= 11 || aName.compare(0, 7, "venmoor") != 0 ||
            aName.compare(aName.size() - 4, 4, ".dmo") != 0)
            continue;
        std::string aDigits = aName.substr(7, aName.size() - 11);
        if (aDigits.empty() || aDigits.size() > 9 ||
            !std::all_of(aDigits.begin(), aDigits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        aNumbers.push_back(std::atoi(aDigits.c_str()));
    }
    std::sort(aNumbers.begin(), aNumbers.end());
    aNumbers.erase(std::unique(aNumbers.begin(), aNumbers.end()), aNumbers.end());
    return aNumbers;
}

int GetDemoFileNumber(int theMaxFiles, bool theDeleteOldest)
{
    std::vector<int> aNumbers = GetDemoFileNumbers();
    if (aNumbers.empty())
        return 0;
    if (theDeleteOldest && static_cast<int>(aNumbers.size()) >= theMaxFiles)
        Platform::RemoveFile(FormatString("venmoor%d.dmo", aNumbers.front()));
    return aNumbers.back();
}

} // namespace Quib
