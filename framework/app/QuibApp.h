// The application object: settings, main window, fixed-step loop, loading and cursor threads,
// registry values, command line, and the services the rest of the framework asks of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/DisplayResult.h"
#include "framework/net/NetHost.h"
#include "framework/util/Buffer.h"
#include "framework/util/CriticalSection.h"
#include "framework/util/PropertyStore.h"
#include "framework/widgets/WidgetHost.h"
#include "platform/Window.h"

namespace Platform {
class RegistryStore;
class SingleInstance;
} // namespace Platform

namespace Quib {

class Buffer;
class DDImage;
class DDInterface;
class DebugOverlays;
class Dialog;
class HTTPTransfer;
class Image;
class InternetManager;
class MemoryImage;
class MusicInterface;
class ResourceManager;
class SoundManager;
class PlaybackPanel;
class Widget;
class WidgetManager;
class Rect;

// Registry value types as stored: a string (no terminating zero needed) and a 32-bit number.
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_DWORD = 4;

// How start-up ended, and so how the program ends. Where the program would have ended itself
// during start-up (second copy, "-version", unreadable demo, a display that cannot be had), Init
// returns the status instead and main turns it into the process's exit code (ExitCodeOf).
enum class AppStatus : int32_t {
    Ok = 0,          // go on: Start
    AlreadyShutDown, // Init after Shutdown: nothing was set up (exit 0)
    SecondInstance,  // another copy runs and was told to come to the front (exit 0)
    VersionShown,    // "-version" showed its box (exit 0)
    BadDemoFile,     // the demo to play back could not be read; the box said why (exit 1)
    DisplayFailed,   // the display could not be set up; the box said why (exit 1)
    PlatformFailed,  // the window system could not start (exit 1)
    DemoOutOfStep,   // a played-back demo no longer matched the program; the box said where (exit 1)
    ThreadFailed,    // a thread the program needs could not be started; the box said so (exit 1)
    LoadFailed,      // a data file the program needs (properties, image, sound, font) could not be
                     // read; the box named it (exit 1)
};
int ExitCodeOf(AppStatus theStatus);
const char* AppStatusName(AppStatus theStatus);

// One marker of a demo: a name at an update count.
struct DemoMarker {
    std::string mName;
    int32_t mUpdateCount = 0;
};

class QuibApp;

// Watches a run from outside (the demo harness, tests): what the program writes, and each update.
// Every call comes on the main thread; the default of each is to do nothing.
class AppObserver {
public:
    virtual ~AppObserver() = default;
    // A file write through WriteBytesToFile, with its answer; also during playback, where nothing
    // real is written and the answer comes from the demo.
    virtual void FileWritten(const std::string& thePath, const uint8_t* theData, int theLength, bool theResult)
    {
        (void)thePath, (void)theData, (void)theLength, (void)theResult;
    }
    // A registry write through RegistryWrite, with its answer (during playback: the recorded one).
    virtual void RegistryWritten(const std::string& theValueName, uint32_t theType, const uint8_t* theData,
                                 uint32_t theLength, bool theResult)
    {
        (void)theValueName, (void)theType, (void)theData, (void)theLength, (void)theResult;
    }
    // The loop ran an update that counted (mUpdateCount went up).
    virtual void UpdateDone(QuibApp& theApp) { (void)theApp; }
    // One turn of the loop, before its step.
    virtual void LoopTurn(QuibApp& theApp) { (void)theApp; }
};

// A window message queued by the window procedure for the loop.
using DeferredMessage = Platform::WindowMessage;

// The application is the host of the framework's libraries below it: graphics and widgets
// (WidgetHost, a GraphicsHost and the listener of the dialogs' own buttons) and the network
// services (NetHost). They reach it only through those interfaces.
class QuibApp : public WidgetHost, public NetHost {
public:
    // ---- Fields, in declaration order ----------------------------------------------------------
    uint32_t mRandSeed = 0;
    std::string mProdName = "Product";
    std::string mTitle = "QuibApp";
    std::string mIconFile; // the window's icon (an image file); empty: none
    std::string mRegKey;   // below "SOFTWARE\\"; empty: no registry access
    int32_t mPreferredX = -1;
    int32_t mPreferredY = -1;
    int32_t mWidth = 640;
    int32_t mHeight = 480;
    int32_t mFullscreenBits = 16;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mDemoMusicVolume = 0;
    double mDemoSfxVolume = 0;
    bool mNoSoundNeeded = false;
    bool mWantFMod = false;
    int32_t mBuildNum = 0;
    std::string mBuildDate;
    // The single-instance lock, held while this copy runs; null when the check is off or could not
    // be made.
    std::unique_ptr<Platform::SingleInstance> mMutex;
    bool mOnlyAllowOneCopyToRun = true;
    uint32_t mNotifyGameMessage = 0;
    InternetManager* mInternetManager = nullptr; // owned (none until the internet services exist)
    // Entry i is min(i, 255): the software additive blits add two channels and look the sum up.
    uint8_t mAdditiveClampTable[512];
    bool mQuitForUrl = false;
    bool mDontUpdate = false;
    WidgetManager* mWidgetManager = nullptr; // owned
    std::map<int, Dialog*> mDialogMap;       // owned, in id order
    std::list<Dialog*> mDialogList;          // the same, in the order of opening
    std::thread::id mPrimaryThreadId;
    bool mWindowHidden = false;
    std::atomic<bool> mShutdown{false}; // read by the cursor thread
    bool mIsWindowed = true;
    bool mForceFullscreen = false;
    bool mForceWindowed = false;
    bool mInitialized = false;
    uint32_t mStartTick = 0;
    uint32_t mHWnd = 0;      // Platform::kMainWindow while it exists, else 0
    uint32_t mInvisHWnd = 0; // Platform::kInvisibleWindow after Init
    std::list<DeferredMessage> mDeferredMessages;
    HTTPTransfer* mHTTPTransfer = nullptr; // owned (none until the HTTP client exists)
    bool mInternetTransferSucceeded = false;
    DDInterface* mDDInterface = nullptr; // owned
    bool mVideoMemoryDrawing = false;
    MusicInterface* mMusicInterface = nullptr; // owned
    std::string mReferId;
    std::string mVariation;
    bool mReadFromRegistry = false;
    std::string mProductVersion;
    Image* mCustomCursors[NUM_CURSORS] = {}; // not owned
    bool mUrlOpenPending = false;
    bool mShutdownAfterUrl = false;
    std::string mOpenedUrl;
    uint32_t mUrlOpenTime = 0;
    uint32_t mLastTimerTime = 0;
    uint32_t mTimerResumeTime = 0;
    int32_t mLastVerCheckQueryTime = 0;
    int32_t mMuteCount = 0;
    int32_t mAutoMuteCount = 0;
    bool mDemoJumpMuted = false;
    std::set<MemoryImage*> mMemoryImageSet; // not owned; under the display lock
    int32_t mUpdatesInARow = 0;
    int32_t mFrameTime = 10;
    uint32_t mNextUpdateTime = 0;
    uint32_t mLastUserInputTime = 0;
    int32_t mSleepCount = 0;
    int32_t mDrawCount = 0;
    int32_t mUpdateCount = 0;
    double mUpdateSpeed = 1.0;
    bool mPaused = false;
    int32_t mDemoJumpUpdateCount = 0;
    bool mDemoJumpToEnd = false;
    uint32_t mLastDrawTime = 0;
    uint32_t mNextDrawTime = 0;
    int32_t mCursorKind = CURSOR_POINTER;
    SoundManager* mSoundManager = nullptr; // owned
    Platform::CursorId mHandCursor = Platform::kNoCursor;
    Platform::CursorId mDraggingCursor = Platform::kNoCursor;
    std::list<Widget*> mDeletedWidgets;
    bool mMouseIn = false;
    bool mRunning = false;
    bool mActive = true;
    bool mMinimized = false;
    bool mHasFocus = true;
    int32_t mDrawTime = 0;
    bool mShowDebugOverlay = false;
    int32_t mDebugOverlayKind = 0;
    int32_t mScreenBltTime = 0;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadCompleted{false};
    bool mLoaded = false;
    bool mYieldMainThread = true;
    std::atomic<bool> mLoadingFailed{false}; // may be set by the loading thread
    std::atomic<bool> mCursorThreadRunning{false};
    bool mSysCursor = true;
    bool mCustomCursorsEnabled = false;
    int32_t mTimesPlayed = 0;
    int32_t mTimesExecuted = 0;
    bool mLastShutdownWasGraceful = true;
    std::atomic<int32_t> mNumLoadingThreadTasks{0};
    std::atomic<int32_t> mCompletedLoadingThreadTasks{0};
    std::atomic<bool> mRecordingDemo{false};
    std::atomic<bool> mPlayingDemo{false}; // read by the cursor thread
    bool mManualShutdown = false;
    std::string mDemoFileName = "venmoor.dmo";
    Buffer mDemoBuffer;
    // Demo state (recording and playback).
    int32_t mDemoLength = 0;
    std::atomic<int32_t> mLastDemoMouseX{0}; // read by the cursor thread during playback
    std::atomic<int32_t> mLastDemoMouseY{0};
    int32_t mLastDemoUpdateCnt = 0;
    bool mDemoNeedsCommand = true;
    bool mDemoIsShortCmd = false;
    int32_t mDemoCmdNum = 0;
    int32_t mDemoCmdOrder = -1;
    int32_t mDemoCmdBitPos = 0;
    bool mDemoLoadingComplete = false;
    std::list<DemoMarker> mDemoMarkerList;
    bool mDebugKeysEnabled = false;
    bool mWaitForVSync = false;
    bool mIs3DSettingChanged = false;
    bool mAutoEnable3D = false;
    bool mTest3D = false;
    int32_t mMinVidMemory3D = 6;
    int32_t mRecommendedVidMemory3D = 14;
    // The property store: the five maps by id (strings, booleans, integers, doubles, string lists).
    PropertyStore mProperties;
    ResourceManager* mResourceManager = nullptr; // owned; empty unless the application fills it

    // ---- Fields of this platform ---------------------------------------------------------------
    // Why the program ends when it ends for a failure after start-up (a display that cannot be
    // re-created): main returns ExitCodeOf(mExitStatus).
    AppStatus mExitStatus = AppStatus::Ok;
    // The registry file, in the working folder ("registry.txt"); opened by ReadFromRegistry.
    std::string mRegistryFileName = "registry.txt";
    // Demo playback: the format version of the file played (mouse positions are read by it).
    int32_t mDemoFormatVersion = 0;
    // Playback stopped because the demo no longer matched the program: "demo out of step at
    // update N: ..."; empty while it plays in step.
    std::string mDemoError;
    // Playback: the command stream has no more commands.
    bool mDemoStreamEnded = false;
    // Recording: why the demo file could not be written at the end (empty when it was).
    std::string mDemoWriteError;
    std::string mLastWriteError; // see LastWriteError
    // Not owned; null: nobody watches.
    AppObserver* mObserver = nullptr;
    // The folder the program was started in: relative paths the user gives ("-demofile=") are
    // taken from it. Init sets it before changing folder, unless it was given already.
    std::string mLaunchFolder;
    // Recording: the end of the run is in the stream already (a close request was recorded).
    bool mDemoCloseRecorded = false;
    // "-crash" was given: Init fails on purpose once the properties have named the product, so
    // that the report carries what a real failure's would.
    bool mCrashRequested = false;
    // The system's number of the thread that made the application (the crash report names it).
    int32_t mPrimaryThreadTid = 0;
    // The last page OpenHTMLTemplate wrote: the one local page OpenURL hands to the browser.
    std::string mTemplatePage;
    // The debug overlays' images and fonts, made on first use (GetDebugOverlays); owned.
    DebugOverlays* mDebugOverlays = nullptr;

    // ---- Construction ----------------------------------------------------------------------------
    QuibApp();
    QuibApp(const QuibApp&) = delete;
    QuibApp& operator=(const QuibApp&) = delete;

    // ---- Virtual operations: what subclasses override -------------------------------------------
    virtual void UpdateAppStep();
    virtual void UpdateFrames();
    virtual void UpdateApp();
    // Failures that end the program show their box, set mExitStatus and start the shut-down.
    virtual void MakeWindow();
    virtual void EnforceCursor();
    virtual void FreeAllNativeCaches();
    virtual void FreeAllImageCaches();
    virtual void LoadingThreadCompleted() { }
    virtual ~QuibApp();
    virtual MusicInterface* CreateMusicInterface(uint32_t theWindow);
    // Start-up. A derived Init calls the base first and returns at once unless it says Ok.
    virtual AppStatus Init();
    virtual void LoadingThreadProc() { }
    virtual void WriteToRegistry();
    virtual void ReadFromRegistry();
    virtual Dialog* NewDialog(int theDialogId, bool isModal, const std::string& theDialogHeader,
                              const std::string& theDialogLines, const std::string& theDialogFooter, int theButtonMode);
    void RunMessageLoop(int theModalDialogId) override;
    void ShowFatalError(const std::string& theErrorText) override;
    virtual void SafeDeleteWidget(Widget* theWidget);
    // Web pages: OpenURL hands an http or https address (or the page OpenHTMLTemplate just
    // wrote) to the browser, never through a shell; the frame timer then judges from the loss of
    // the focus whether the browser came up (URLOpenSucceeded, URLOpenFailed).
    virtual void URLOpenFailed(const std::string& theUrl);
    virtual void URLOpenSucceeded(const std::string& theUrl);
    bool OpenURL(const std::string& theUrl, bool theShutdownAfter = false) override;
    // Writes theTemplatePath with its %NAME% markers filled in (ExpandVariables) as a page of its
    // own in the player's folder ("temp/tpl0000.html" .. "temp/tpl9999.html" below
    // Platform::UserDataFolder(), the pages of earlier calls removed) and opens it.
    virtual bool OpenHTMLTemplate(const std::string& theTemplatePath,
                                  const std::map<std::string, std::string>& theVariables);
    // The build's product version for the program's own file; empty for any other file.
    virtual std::string GetProductVersion(const std::string& thePath);
    virtual void HideWindow();
    virtual std::string GetCrashInfo();
    virtual void Shutdown();
    virtual void ParseCommandLine(const std::string& theCmdLine);
    virtual void HandleCmdLineParam(const std::string& theParamName, const std::string& theParamValue);
    virtual void Start();
    virtual void PreDisplayHook() { }
    virtual void DisplayReset() { }
    virtual bool ChangeDirHook(const char* theExeFolder);
    virtual void PlaySamplePanned(int theSoundNum, int thePan);
    virtual void PlaySample(int theSoundNum);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume();
    virtual double GetSfxVolume();
    virtual bool IsMuted();
    virtual void SetMasterVolume(double theVolume);
    virtual void SetMusicVolume(double theVolume);
    virtual void SetSfxVolume(double theVolume);
    virtual void Mute(bool autoMute = false);
    virtual void Unmute(bool autoMute = false);
    virtual double GetLoadingThreadProgress();
    virtual void SetScreenMode(bool theWindowed, bool theIs3D);
    virtual void SetWindowed(bool theWindowed);
    virtual void SetVideoMemoryDrawing(bool theVideoOnly);
    Dialog* DoDialog(int theDialogId, bool isModal, const std::string& theDialogHeader,
                     const std::string& theDialogLines, const std::string& theDialogFooter, int theButtonMode) override;
    Dialog* GetDialog(int theDialogId) override;
    virtual void AddDialog(int theDialogId, Dialog* theDialog);
    virtual bool KillDialogPtr(Dialog* theDialog);
    bool KillDialog(int theDialogId) override;
    virtual int GetDialogCount();
    virtual void ModalOpen() { }
    virtual void ModalClose() { }
    virtual void AppGotFocus() { }
    virtual void AppLostFocus() { }
    virtual bool DebugKeyDown(int theKey);
    void On3DTestDone() override { }
    virtual bool DrawApp();
    virtual void Redraw(Rect* theClip);
    // The frame as presented, brought from the 3D device into the primary surface for those who
    // read its pixels (nothing to do in 2D).
    bool DisplaySecureFrame();
    // Seeds every random source of the run with theSeed: the framework's generator and the C
    // library's rand. A derived application with a generator of its own seeds it too and calls
    // the base, so that a demo replays every random decision.
    virtual void SeedRandomSources(uint32_t theSeed);

    // ---- Start-up and shut-down --------------------------------------------------------------------
    void WaitForLoadingThread();
    // The command line this program was started with. From argv, Init hands each argument on as
    // it stands, split at its first '=' ("-demofile=a=b.dmo" names the file "a=b.dmo"): the system
    // has split them already, and a path may hold any character. The text (also rebuilt from argv
    // for GetCommandLine, an element with a blank in quotes) goes through ParseCommandLine.
    void SetCommandLine(int argc, const char* const* argv);
    void SetCommandLine(const std::string& theCmdLine)
    {
        mCmdLine = theCmdLine;
        mCmdArgs.reset();
    }
    const std::string& GetCommandLine() const { return mCmdLine; }
    // The program file's full path (default: /proc/self/exe).
    void SetProgramPath(const std::string& thePath) { mProgramPath = thePath; }
    std::string GetProgramPath() const;

    // ---- Loop ----------------------------------------------------------------------------------------
    void ProcessDeferredMessages();
    void UpdateFocusState();
    void FlushDeletedWidgets();
    void CheckScreenSaver(uint32_t theNow);
    // One pass over the window system: pump, then every queued message through WindowProc.
    void PumpMessages();
    // The window procedure of both windows. Returns the message's result.
    int64_t WindowProc(const Platform::WindowMessage& theMessage);
    bool IsScreenSaverRunning() const { return mScreenSaverRunning; }

    // ---- Window and screen modes --------------------------------------------------------------------
    void Set3DAcceleration(bool theIs3D, bool theReinit = true);
    void CopyToClipboard(const std::string& theText) override;
    std::string GetClipboard() override;
    // Where a windowed window goes (outer top-left corner) for an outer size in a work area.
    static void PlaceWindow(int32_t thePreferredX, int32_t thePreferredY, int32_t theWidth, int32_t theHeight,
                            const Platform::DesktopRect& theWorkArea, int32_t* theX, int32_t* theY);

    // ---- Threads and cursors ------------------------------------------------------------------------
    static void LoadingThreadProcStub(QuibApp* theApp);
    static void CursorThreadProcStub(QuibApp* theApp);
    void CursorThreadProc();
    void SetCursor(int theCursorKind) override;
    void SetCursorImage(int theCursorKind, Image* theImage);
    void SetCustomCursorsEnabled(bool enabled);
    // The two 32 x 32 monochrome cursors of the framework: the hand and the dragging hand.
    static Platform::MonochromeCursor MakeHandCursor();
    static Platform::MonochromeCursor MakeDraggingCursor();

    // ---- Registry ---------------------------------------------------------------------------------------
    bool RegistryWrite(const std::string& theValueName, uint32_t theType, const uint8_t* theValue, uint32_t theLength);
    bool RegistryRead(const std::string& theValueName, uint32_t* theType, uint8_t* theValue, uint32_t* theLength);
    void RegistryEraseValue(const std::string& theValueName);
    bool RegistryWriteString(const std::string& theValueName, const std::string& theString);
    bool RegistryWriteInteger(const std::string& theValueName, int32_t theValue);
    bool RegistryWriteBoolean(const std::string& theValueName, bool theValue);
    bool RegistryReadString(const std::string& theValueName, std::string* theString);
    bool RegistryReadInteger(const std::string& theValueName, int32_t* theValue);
    bool RegistryReadBoolean(const std::string& theValueName, bool* theValue);
    // The store the registry operations use: the installed one, else the one in the working
    // folder (mRegistryFileName), opened on first use.
    Platform::RegistryStore* GetRegistryStore();
    // Tests and tools: use theStore (not owned) instead of the file in the working folder; null
    // goes back to that file. The store in use before gets its last changes written.
    void SetRegistryStore(Platform::RegistryStore* theStore);
    // Settings are written as one batch: the changes of a whole update step (or of start-up, or
    // of the end) go to the file together, once. This writes what changed since the last batch;
    // a failure is reported (debug output and stderr) once for each new reason. Main thread.
    void FlushSettings();
    // "SOFTWARE\\" + mRegKey without a trailing separator; empty when mRegKey is empty or not a
    // usable key path.
    std::string RegistryKeyPath() const;

    // ---- Demo-aware outside answers ---------------------------------------------------------------------
    // Recording: the real work, and its answer goes into the demo. Playback: the answer (and data)
    // comes from the demo and nothing outside is touched; after the user closed the window, or
    // once playback is out of step, writes and existence checks answer true and reads false.
    // Calls from other threads than the main one (the loading thread) always do the real work:
    // the stream is the main thread's.
    bool ReadBufferFromFile(const std::string& thePath, Buffer* theBuffer, bool dontWriteToDemo = false) override;
    // The same, refusing a file larger than theMaxSize bytes before reading it; theError (when
    // given) receives why a read failed.
    bool ReadBufferFromFileLimited(const std::string& thePath, Buffer* theBuffer, bool dontWriteToDemo,
                                   size_t theMaxSize, std::string* theError);
    bool FileExists(const std::string& thePath) override;
    bool WriteBufferToFile(const std::string& thePath, const Buffer* theBuffer) override;
    bool WriteBytesToFile(const std::string& thePath, const uint8_t* theData, int theDataLen);
    // Why the last write of this run's own failed (the file layer's words, naming the file); empty
    // after a write that went through, and during playback, where the demo answers.
    const std::string& LastWriteError() const { return mLastWriteError; }
    // Writes the demo file when recording; false (and mDemoWriteError, the debug output and a
    // message box say why) when it could not be written. True when there is nothing to write.
    bool WriteDemoFile();
    bool ReadDemoFile(std::string* theError);
    // The HTTP transfer's side of a demo. Recording: RecordHttpResult stores a transfer's new
    // result. Playback: TakeHttpResult hands over the recorded result when the next command is an
    // HTTP result for theTransferId due now (and consumes it); otherwise it leaves the stream alone
    // and answers false.
    void RecordHttpResult(int32_t theTransferId, int32_t theResult, const std::string& theContent) override;
    bool TakeHttpResult(int32_t theTransferId, int32_t* theResult, std::string* theContent) override;
    // Playback: the stream has commands that were not replayed yet.
    bool HasDemoCommandsLeft();
    // Recording: a named marker at the current update (the playback's marker list shows them).
    void AddDemoMarker(const std::string& theName);
    void WriteDemoCommandTime();
    bool ReadDemoCommandHeader(bool theNeedsCommand);
    void ProcessDemoCommands();
    void DemoSyncBuffer(Buffer* theBuffer);
    void DemoSyncInt(int* theValue);
    void DemoSyncBool(bool* theValue);
    void DemoSyncString(std::string* theString) override;
    void ToggleSound();
    // Playback's two dialogs: the marker list (key L) and the jump to a time before the end (key
    // J). Each stands over the still replay and takes the real input until it is closed; a jump
    // the player chose sets mDemoJumpUpdateCount, and the loop goes on without catching up.
    void ShowDemoMarkerList();
    void ShowDemoJumpTime();
    // "Now" in seconds since 1970 for settings that a demo must see as recorded.
    int64_t GetSecondsNow();

    // ---- Properties ---------------------------------------------------------------------------------------
    // Loads a properties file through ReadBufferFromFile. False with the message shown in the
    // "FATAL ERROR" box when it failed (a missing file fails only with theRequired).
    bool LoadProperties(const std::string& theFileName, bool theRequired, bool theCheckSig);
    std::string GetString(const std::string& theId) const override;
    std::string GetString(const std::string& theId, const std::string& theDefault) const;
    bool GetBoolean(const std::string& theId, bool theDefault = false) const;
    int GetInteger(const std::string& theId, int theDefault = 0) const;
    double GetDouble(const std::string& theId, double theDefault = 0) const;
    std::vector<std::string> GetStringVector(const std::string& theId) const;
    void SetString(const std::string& theId, const std::string& theValue);
    void SetBoolean(const std::string& theId, bool theValue);
    void SetInteger(const std::string& theId, int theValue);
    void SetDouble(const std::string& theId, double theValue);

    // ---- Images and 3D ---------------------------------------------------------------------------------------
    // Insert into / remove from mMemoryImageSet under the display lock; removal also drops the
    // image's Direct3D data.
    void AddMemoryImage(MemoryImage* theImage) override;
    void RemoveMemoryImage(MemoryImage* theImage) override;
    // Drops the image's Direct3D data when a display exists.
    void Remove3DData(MemoryImage* theImage) override;
    // Loads an image file (with its alpha companion) through ImageLib::GetImage into a new image
    // of the display (a DDImage) that the caller owns; null when nothing loads.
    MemoryImage* LoadImageFile(const std::string& thePath) override;
    // A new image of the display (a DDImage) holding theImage's rectangle (all of it), with its
    // attributes.
    MemoryImage* CopyImage(Image* theImage, int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight);
    MemoryImage* CopyImage(Image* theImage);
    bool Is3DAccelerated();
    // A 3D capability result exists and did not fail; and, for recommended, gave no warning.
    bool Is3DSupported();
    bool Is3DRecommended();
    // The capability test ran afresh (the settings store held no valid result for this card).
    bool Is3DTestResultNew();
    // The display's lock (the display's own once it exists; before that, one of the application's).
    CriticalSection* GetDisplayLock();

    // ---- Debug tools (the keys are listed in DebugTools.h) ----------------------------------------------
    // The memory report (F9): 3D state, video and texture memory, in a box.
    void ShowMemoryUsage();
    // The image dump (F11): every image in memory into "_dump" of the player's folder, as
    // imagelist.html with a PNG and a JPEG thumbnail per image. Only the files of an earlier dump
    // are removed there; a "_dump" that is a link or a file is left alone and nothing is written.
    void DumpImages();
    DebugOverlays* GetDebugOverlays();

    // ---- What the libraries below ask (besides the operations above) ---------------------------------------
    const uint8_t* GetAdditiveClampTable() override { return mAdditiveClampTable; }
    bool IsMinimized() override { return mMinimized; }
    // The 3D settings of the application; the registry store only when there is a key.
    Test3DSettings Get3DTestSettings() override;
    bool IsPlayingDemo() override { return mPlayingDemo; }
    bool IsRecordingDemo() override { return mRecordingDemo; }
    InternetManager* GetInternetManager() override { return mInternetManager; }
    DDInterface* GetDDInterface() override { return mDDInterface; }

    // ---- Updates and sound ------------------------------------------------------------------------------------
    bool IsUpdateCheckDue();
    void RecordUpdateCheckTime();
    void OpenUpdateURLAndQuit();

    // ---- Widget manager calls ------------------------------------------------------------------------------
    // The loop's calls into the widget manager go through these; each forwards to mWidgetManager
    // (when there is one). Tests and small programs override them to watch or to draw; an
    // override of the input calls should call the base so that the manager keeps its state.
    virtual void WidgetsUpdateFrame();
    virtual bool WidgetsDrawScreen();
    virtual void WidgetsMarkAllDirty();
    virtual void WidgetsMouseMove(int x, int y);
    virtual void WidgetsMouseDown(int x, int y, int theClickCount);
    virtual void WidgetsMouseUp(int x, int y, int theClickCount);
    virtual void WidgetsMouseExit(int x, int y);
    virtual void WidgetsMouseWheel(int theDelta);
    virtual void WidgetsKeyDown(int theKey);
    virtual void WidgetsKeyUp(int theKey);
    virtual void WidgetsCharInput(char theChar);
    virtual void WidgetsAppGotFocus();
    virtual void WidgetsAppLostFocus();
    virtual void WidgetsSetScreenSize(int theWidth, int theHeight);
    // The screen image changed (display made anew) or is gone (null).
    virtual void WidgetsSetScreenImage(Image* theImage);
    // Whether the widget manager records the key (a virtual-key code) as held.
    bool WidgetsKeyHeld(int theKey) const;
    // The mouse buttons the widget manager records as held (bits 1 left, 2 right, 4 middle).
    int WidgetsButtonsHeld() const;

protected:
    // ---- Platform seams ----------------------------------------------------------------------------
    // The display part of the window and loop: creation, initialisation, presenting, cursor.
    // Results are the display's (0 success; RESULT_INVALID_COLORDEPTH, RESULT_EXCLUSIVE_FAIL,
    // RESULT_DISPCHANGE_FAIL, 7 for Direct3D...).
    virtual int DisplayInit();
    virtual bool DisplayRedraw(Rect* theClip);
    virtual void DisplaySetCursorPos(int x, int y);
    virtual void DisplaySetCursorImage(Image* theImage);
    virtual bool DisplayIs3D();
    virtual void DisplaySet3D(bool theIs3D);
    virtual std::string DisplayResultText(int theResult);
    virtual Image* DisplayScreenImage();
    virtual int DisplayMillisPerFrame();
    // Sound: made by Init unless already there. Returns null when no sound system is built in.
    virtual SoundManager* CreateSoundManager();

    // Ends the program with a failure status once the loop sees it (a fatal box was shown).
    void FailWith(AppStatus theStatus);

private:
    friend class QuibAppTestAccess;

    void CreateCursors();
    void NoteFailedLoad();
    Platform::CursorId SystemCursorOf(int theKind) const;
    void DestroyDialogs();
    void DestroyOwned();
    void DisplayDestroy();
    void MakeDisplay();
    void DisplaySetVideoOnly(bool theVideoOnly);
    bool DialogHasResult(int theDialogId);
    void FrameTimerTick();
    // A queued mouse move or button message (Platform::IsMouseMessage) handed to the widgets.
    void DispatchMouseMessage(uint32_t theType, int64_t theLParam);
    // What the player's focus change or minimising does, live or replayed.
    void NoticeActivation();
    void SetMinimized(bool theMinimized);
    void NoticeLoadingEnd();
    void RecordMessage(const DeferredMessage& theMessage);
    void RecordMouseMessage(uint32_t theType, int64_t theLParam);
    // A leave carries the pointer position the leave was handed to the widgets with.
    void RecordMouseEnter(bool theEntered, int32_t theX = 0, int32_t theY = 0);
    void RecordLoadFinished();
    void WriteDemoCommand(int32_t theType);
    void WriteShortDemoCommand(int32_t theType);
    bool DemoOnMainThread() const;
    int32_t DemoBitsLeft() const;
    bool DemoTakeAnswer(int32_t theType);
    bool DemoReadBits(int theBits, bool theSigned, int32_t* theValue);
    bool DemoReadData(const char* theWhat, std::vector<uint8_t>* theData);
    void ReportDemoOutOfStep(const std::string& theText);
    void DemoEnds();
    void ExecuteDemoCommand();
    bool DemoPlaybackKey(int theChar);
    // Runs the playback dialog a key asked for, between two turns of the loop.
    void OpenPendingPlaybackDialog();
    void RunPlaybackPanel(PlaybackPanel& thePanel);
    // The setting as the store holds it, never through the demo: the jump dialog's text is the
    // player's, not the recording's.
    std::string ReadSettingDirectly(const std::string& theValueName);
    void WriteSettingDirectly(const std::string& theValueName, const std::string& theValue);
    void AfterUpdate(int32_t theCountBefore);
    void CheckDemoEnd();
    void StartFrameTimerThread();
    void PresentFrame();
    bool CheckNotify();
    void ShowVersionBox();
    void CheckEndSignal();
    void LoadWindowIcon();
    void HandleKeyDown(int theKey, bool theReplayed);
    void EndWhileInBox(int theSignal);
    bool StartThreads();
    void ReportSettingsProblem(const std::string& theProblem);

    std::string mCmdLine;
    std::optional<std::vector<std::string>> mCmdArgs; // from argv, without the program; else none
    std::string mProgramPath;
    std::thread mLoadingThread;
    std::thread mCursorThread;
    bool mEndSignalsInstalled = false;
    bool mEndSignalSeen = false;
    Platform::RegistryStore* mRegistryStore = nullptr; // installed by a test, not owned
    std::unique_ptr<Platform::RegistryStore> mOwnRegistryStore;
    Platform::RegistryStore* mBatchedStore = nullptr; // the store put in batch mode by us
    std::string mSettingsProblem;                     // the last reason reported
    // The lock of the image set until the display (and its lock) exists.
    CriticalSection mDisplayLock;
    // Screen-saver judgement kept across calls.
    uint32_t mLastScreenSaverCheck = 0;
    uint32_t mLastScreenSaverSettingsRead = 0;
    bool mScreenSaverSettingsRead = false;
    uint32_t mScreenSaverTimeout = 0;
    bool mScreenSaverEnabled = false;
    bool mScreenSaverRunning = false;
    // Fast-forward draw pacing during playback.
    uint32_t mDemoLastDrawTick = 0;
    bool mDemoFastForwarding = false;
    // The playback dialog a key asked for ('L' or 'J'), opened by the loop; 0 for none.
    int mPendingPlaybackDialog = 0;
    bool mDisplayMade = false;
    bool mCursorsMade = false;
    Platform::CursorId mArrowCursor = Platform::kNoCursor;
    Platform::CursorId mTextCursor = Platform::kNoCursor;
    Platform::CursorId mNoCursor = Platform::kNoCursor;
    bool mDisplay3D = false;
};

// The one application object, valid from the start of its construction to its destruction.
extern QuibApp* gQuibApp;

// theText with every marker (a name between two '%') replaced by its value from theVariables, or
// removed when the name is not there. After each replacement the search starts again from the
// beginning, so values may hold markers of their own; a lone '%' ends the expansion. At most
// 10000 markers are replaced, so a value that leads back to its own marker cannot loop for ever.
std::string ExpandVariables(const std::string& theText, const std::map<std::string, std::string>& theVariables);

// The highest number n of the numbered demo files "venmoor<n>.dmo" in the working folder (0 when
// there is none); with theDeleteOldest and theMaxFiles or more of them, the lowest is deleted.
int GetDemoFileNumber(int theMaxFiles, bool theDeleteOldest);
// The numbers of the numbered demo files, lowest first.
std::vector<int> GetDemoFileNumbers();

// A number on the command line ("-recnum", "-playnum") as the C library's decimal conversion reads
// it: leading blanks and a sign allowed, up to the first other character, 0 when there is no
// number; beyond the range of an int, its nearest end.
int CommandLineNumber(const std::string& theValue);

} // namespace Quib
