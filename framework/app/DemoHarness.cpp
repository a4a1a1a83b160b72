// The headless demo harness: installs the headless platform, runs the program and watches it.
#include "framework/app/DemoHarness.h"

#include <algorithm>
#include <chrono>

#include "framework/app/DemoFile.h"
#include "framework/util/StringUtils.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/NullAudio.h"

namespace Quib {

// Runs one application to its end on headless platform services and gathers what it did into
// DemoObservations. RunDemo installs the services, builds a command line from the options and
// starts the application with a Watcher as its observer. Through its callbacks the Watcher records
// writes, sounds and frames, and calls Shutdown when a limit is reached. Describe then turns the
// observations into text, with DemoDigest standing in for long contents, so that two runs can be
// compared.
std::string DemoDigest(const void* theData, size_t theSize)
{
    uint64_t aHash = 14695981039346656037ull;
    const uint8_t* aBytes = static_cast<const uint8_t*>(theData);
    // XOR before multiply is what makes this FNV-1a, and the unsigned product is meant to wrap.
    // With theSize 0 the pointer is not read and the result is the starting value,
    // cbf29ce484222325.
    for (size_t i = 0; i < theSize; ++i) {
        aHash ^= aBytes[i];
        aHash *= 1099511628211ull;
    }
    return FormatString("%016llx", static_cast<unsigned long long>(aHash));
}

namespace {

// Escapes text so that an observation stays on one line. A backslash becomes \x5c, so a real line
// break, shown as \n, cannot be confused with a backslash and an n in the text.
std::string Printable(const std::string& theText)
{
    std::string anOut;
    for (unsigned char c : theText) {
        if (c == '\r')
            anOut += "\\r";
        else if (c == '\n')
            anOut += "\\n";
        else if (c < 32 || c >= 127 || c == '\\')
            anOut += FormatString("\\x%02x", c);
        else
            anOut += static_cast<char>(c);
    }
    return anOut;
}

std::string Quoted(const std::string& theText)
{
    return "\"" + Printable(theText) + "\"";
}

// Keeps a reference to the options and plain pointers to the rest, and owns none of them, so
// RunDemo has to keep them alive for as long as the Watcher is called.
class Watcher : public AppObserver {
public:
    Watcher(const DemoRunOptions& theOptions, DemoObservations* theObservations,
            Platform::HeadlessWindowSystem* theWindows, Platform::NullAudioDevice* theAudio)
        : mOptions(theOptions), mObs(theObservations), mWindows(theWindows), mAudio(theAudio)
    {
        mLastProgress = std::chrono::steady_clock::now();
    }

    void FileWritten(const std::string& thePath, const uint8_t* theData, int theLength, bool theResult) override
    {
        DemoObservations::FileWrite aWrite;
        // Now() asks the application itself, since a write can come in the middle of an update,
        // before UpdateDone has refreshed mUpdate.
        aWrite.mUpdate = Now();
        aWrite.mPath = thePath;
        if (theData != nullptr && theLength > 0)
            aWrite.mData.assign(theData, theData + theLength);
        aWrite.mResult = theResult;
        mObs->mFilesWritten.push_back(std::move(aWrite));
    }

    void RegistryWritten(const std::string& theName, uint32_t theType, const uint8_t* theData, uint32_t theLength,
                         bool theResult) override
    {
        DemoObservations::RegistryWrite aWrite;
        aWrite.mUpdate = Now();
        aWrite.mName = theName;
        aWrite.mType = theType;
        if (theData != nullptr && theLength > 0)
            aWrite.mData.assign(theData, theData + theLength);
        aWrite.mResult = theResult;
        mObs->mRegistryWrites.push_back(std::move(aWrite));
    }

    // The update count of the run (the last one seen once the application is gone).
    int32_t Now() const { return mApp != nullptr ? mApp->mUpdateCount : mUpdate; }
    QuibApp* mApp = nullptr;

    void UpdateDone(QuibApp& theApp) override
    {
        // Has to come first: NoteSounds and TakeFrame stamp their entries with mUpdate.
        mUpdate = theApp.mUpdateCount;
        mLastProgress = std::chrono::steady_clock::now();
        NoteSounds();
        if (mOptions.mSpeed == DemoSpeed::DrawEveryUpdate) {
            theApp.WidgetsMarkAllDirty();
            theApp.DrawApp();
        }
        // Comes before the two stops below, so a frame asked for at the last update is still
        // taken.
        if (std::find(mOptions.mFrameUpdates.begin(), mOptions.mFrameUpdates.end(), mUpdate) !=
            mOptions.mFrameUpdates.end())
            TakeFrame(theApp);
        // A recording ends where it was asked to; playback ends by itself where the recording ended.
        if (!theApp.mPlayingDemo && mOptions.mStopAtUpdate > 0 && mUpdate >= mOptions.mStopAtUpdate) {
            theApp.Shutdown();
        }
        if (mUpdate >= mOptions.mMaxUpdates) {
            mObs->mProblem = FormatString("stopped after %d updates", mUpdate);
            theApp.Shutdown();
        }
    }

    void LoopTurn(QuibApp& theApp) override
    {
        // A replay makes no update while it waits for the loading thread to reach the recorded
        // end of loading: each step the thread finishes is progress too, so a slow (loaded or
        // sanitized) machine is told apart from a hang.
        const bool isLoading = theApp.mLoadingThreadStarted && !theApp.mLoadingThreadCompleted;
        const int32_t aLoadingSteps = theApp.mCompletedLoadingThreadTasks;
        if (isLoading && aLoadingSteps != mLoadingStepsSeen) {
            mLoadingStepsSeen = aLoadingSteps;
            mLastProgress = std::chrono::steady_clock::now();
        }
        // Measured on the steady clock, because the program runs on a virtual clock that does not
        // tell how much real time went by.
        if (std::chrono::steady_clock::now() - mLastProgress > std::chrono::seconds(mOptions.mStuckSeconds)) {
            mObs->mProblem =
                FormatString("no update for %d seconds at update %d", mOptions.mStuckSeconds, theApp.mUpdateCount);
            if (isLoading)
                mObs->mProblem += FormatString(", the loading thread stuck at step %d of %d", aLoadingSteps,
                                               static_cast<int32_t>(theApp.mNumLoadingThreadTasks));
            theApp.Shutdown();
        }
    }

    // Takes StartedSounds() as a list that only grows and copies the part from mSoundsSeen on:
    // with 3 seen and 5 in the list, entries 3 and 4 are added under the current mUpdate.
    void NoteSounds()
    {
        std::vector<Platform::NullAudioDevice::Started> aStarted = mAudio->StartedSounds();
        for (size_t i = mSoundsSeen; i < aStarted.size(); ++i)
            mObs->mSounds.push_back(DemoObservations::Sound{mUpdate, aStarted[i].mName, aStarted[i].mPan});
        mSoundsSeen = aStarted.size();
    }

    // Everything is marked dirty and drawn before the primary surface is read, so the frame does
    // not depend on what earlier updates happened to draw.
    void TakeFrame(QuibApp& theApp)
    {
        theApp.WidgetsMarkAllDirty();
        theApp.WidgetsDrawScreen();
        theApp.Redraw(nullptr);
        theApp.DisplaySecureFrame();
        std::shared_ptr<Platform::Surface> aPrimary = mWindows->GetDisplay().Primary();
        if (aPrimary == nullptr)
            return;
        DemoObservations::Frame aFrame;
        aFrame.mUpdate = mUpdate;
        aFrame.mFrame = Platform::FrameOfSurface(*aPrimary);
        // Covers the pixels only, four bytes each; Describe prints width and height beside it, so
        // the same pixels in another shape still show as different.
        aFrame.mDigest = DemoDigest(aFrame.mFrame.mPixels.data(), aFrame.mFrame.mPixels.size() * sizeof(uint32_t));
        // A PNG that cannot be written replaces mProblem but does not stop the run, and the frame
        // is still recorded below.
        if (!mOptions.mFrameFolder.empty()) {
            std::string anError;
            std::string aPath = mOptions.mFrameFolder + FormatString("/frame-%06d.png", mUpdate);
            if (!Platform::WriteArgbPng(aPath, aFrame.mFrame.mWidth, aFrame.mFrame.mHeight,
                                        aFrame.mFrame.mPixels.data(), &anError))
                mObs->mProblem = "frame not written: " + anError;
        }
        mObs->mFrames.push_back(std::move(aFrame));
    }

private:
    const DemoRunOptions& mOptions;
    DemoObservations* mObs;
    Platform::HeadlessWindowSystem* mWindows;
    Platform::NullAudioDevice* mAudio;
    int32_t mUpdate = 0;
    size_t mSoundsSeen = 0;
    int32_t mLoadingStepsSeen = -1;
    std::chrono::steady_clock::time_point mLastProgress;
};

// Gives, for example, program -play "-demofile=a b.dmo" "-name=value". The quotes go round the
// whole parameter, to keep a path with spaces in one piece.
std::string CommandLineOf(const DemoRunOptions& theOptions)
{
    std::string aLine = "program ";
    aLine += theOptions.mRecord ? "-record" : "-play";
    aLine += " \"-demofile=" + theOptions.mDemoFile + "\"";
    for (const std::string& aParam : theOptions.mExtraParams)
        aLine += " \"" + aParam + "\"";
    return aLine;
}

} // namespace

// The nested blocks set the order of teardown: the application goes first, then the Watcher and
// the platform services, and the working folder is put back last.
DemoObservations RunDemo(const AppFactory& theFactory, const DemoRunOptions& theOptions)
{
    DemoObservations anObs;
    std::string anOldFolder;
    if (!theOptions.mWorkFolder.empty()) {
        anOldFolder = Platform::CurrentDirectory();
        if (!Platform::ChangeDirectory(theOptions.mWorkFolder)) {
            anObs.mProblem = "cannot work in " + theOptions.mWorkFolder;
            return anObs;
        }
    }
    {
        // Each service is declared before the scoped object that installs it, so on the way out
        // the scoped object goes first and the service is still there.
        Platform::VirtualClock aClock(theOptions.mClockStartMs);
        Platform::ScopedClock aScopedClock(&aClock);
        Platform::HeadlessMessageBoxes aBoxes;
        Platform::ScopedMessageBoxes aScopedBoxes(&aBoxes);
        Platform::NullAudioDevice anAudio;
        Platform::ScopedAudioDevice aScopedAudio(&anAudio);
        Platform::HeadlessWindowSystem aWindows;
        // Has no scoped object like the others, so the old window system is put back by hand at
        // the end of this block, while aWindows still exists. A return added in between would
        // leave a pointer to a destroyed object installed.
        Platform::WindowSystem* aPreviousWindows = Platform::InstallWindowSystem(&aWindows);
        for (const auto& anEntry : theOptions.mScript)
            aWindows.Script(anEntry.first, anEntry.second);

        Watcher aWatcher(theOptions, &anObs, &aWindows, &anAudio);
        {
            std::unique_ptr<QuibApp> anApp = theFactory();
            anApp->mOnlyAllowOneCopyToRun = false;
            // Set before Init, so that what the application writes during start-up is observed as
            // well.
            anApp->mObserver = &aWatcher;
            aWatcher.mApp = anApp.get();
            anApp->SetCommandLine(CommandLineOf(theOptions));
            anObs.mStatus = anApp->Init();
            if (anObs.mStatus == AppStatus::Ok) {
                // mPlayingDemo is looked at after Init. A recording leaves mDemoJumpToEnd alone,
                // even though FastForward is the default speed.
                if (theOptions.mSpeed == DemoSpeed::FastForward && anApp->mPlayingDemo)
                    anApp->mDemoJumpToEnd = true;
                anApp->Start();
                anApp->Shutdown();
                if (anObs.mStatus == AppStatus::Ok)
                    anObs.mStatus = anApp->mExitStatus;
            }
            // Picks up sounds started since the last UpdateDone, under the last update count seen.
            // It runs even when Init failed.
            aWatcher.NoteSounds();
            anObs.mUpdateCount = anApp->mUpdateCount;
            anObs.mDemoError = anApp->mDemoError;
            anObs.mCommandsLeft = anApp->HasDemoCommandsLeft();
            // The destructor still answers (and writes the recorded demo).
        }
        // Read after the application is gone, so boxes shown by its destructor are listed too.
        for (const Platform::HeadlessMessageBoxes::Shown& aBox : aBoxes.ShownBoxes())
            anObs.mMessageBoxes.push_back(DemoObservations::Box{aBox.mRequest.mCaption, aBox.mRequest.mText});
        Platform::InstallWindowSystem(aPreviousWindows);
    }
    if (!anOldFolder.empty())
        Platform::ChangeDirectory(anOldFolder);
    return anObs;
}

// Lines are grouped by kind in a fixed order, not by time across kinds, and the error lines appear
// only when there is something to tell.
std::string DemoObservations::Describe() const
{
    std::string aText;
    aText += std::string("status ") + AppStatusName(mStatus) + "\n";
    aText += FormatString("updates %d\n", mUpdateCount);
    if (!mDemoError.empty())
        aText += "demo-error " + Quoted(mDemoError) + "\n";
    if (!mProblem.empty())
        aText += "problem " + Quoted(mProblem) + "\n";
    if (mCommandsLeft)
        aText += "commands-left\n";
    for (const FileWrite& aWrite : mFilesWritten)
        aText += FormatString("file %d ", aWrite.mUpdate) + Quoted(aWrite.mPath) +
                 FormatString(" %s %zu bytes ", aWrite.mResult ? "ok" : "failed", aWrite.mData.size()) +
                 DemoDigest(aWrite.mData.data(), aWrite.mData.size()) + "\n";
    for (const RegistryWrite& aWrite : mRegistryWrites) {
        std::string aValue;
        // The bytes are joined low byte first: 2A 01 00 00 gives 298 and FF FF FF FF gives -1. The
        // top byte is widened to uint32_t because shifting an int of 0x80 or more left by 24 would
        // not fit. A REG_DWORD of another size is shown by type and length only.
        if (aWrite.mType == REG_DWORD && aWrite.mData.size() == 4)
            aValue = FormatString("dword %d", static_cast<int32_t>(aWrite.mData[0] | (aWrite.mData[1] << 8) |
                                                                   (aWrite.mData[2] << 16) |
                                                                   (static_cast<uint32_t>(aWrite.mData[3]) << 24)));
        else if (aWrite.mType == REG_SZ)
            aValue = "string " + Quoted(std::string(aWrite.mData.begin(), aWrite.mData.end()));
        else
            aValue = FormatString("type %u %zu bytes", aWrite.mType, aWrite.mData.size());
        aText += FormatString("registry %d ", aWrite.mUpdate) + Quoted(aWrite.mName) + " " + aValue +
                 (aWrite.mResult ? " ok" : " failed") + "\n";
    }
    for (const Sound& aSound : mSounds)
        aText +=
            FormatString("sound %d ", aSound.mUpdate) + Quoted(aSound.mName) + FormatString(" pan %d\n", aSound.mPan);
    for (const Box& aBox : mMessageBoxes)
        aText += "box " + Quoted(aBox.mCaption) + " " + Quoted(aBox.mText) + "\n";
    for (const Frame& aFrame : mFrames)
        aText += FormatString("frame %d %dx%d ", aFrame.mUpdate, aFrame.mFrame.mWidth, aFrame.mFrame.mHeight) +
                 aFrame.mDigest + "\n";
    return aText;
}

} // namespace Quib
