// A headless test bed for the application: virtual clock, headless window system and message
// boxes, a registry store in a scratch folder, and an application that records what it is asked.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/QuibApp.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/HeadlessVideo.h"
#include "tests/support/TestSupport.h"

namespace AppTest {

// Records calls and can fail display steps: each DisplayInit takes the next scripted result
// (Quib::RESULT_OK once the script is empty); DisplayRedraw answers mRedrawOk.
class TestApp : public Quib::QuibApp {
public:
    std::vector<std::string> mCalls;
    std::vector<int> mInitResults;
    bool mRedrawOk = true;
    int mDisplayInits = 0;
    int mRedraws = 0;
    int mWidgetDraws = 0;
    bool mScreenChanged = true;
    int mStopAtUpdate = -1; // Shutdown once mUpdateCount reaches it and loading ended
    int mRegistryWrites = 0;
    std::function<void()> mLoading; // the loading procedure
    std::vector<std::string> mParams;

    void Note(const std::string& theCall) { mCalls.push_back(theCall); }
    int CountOf(const std::string& theCall) const
    {
        int aCount = 0;
        for (const std::string& aCall : mCalls)
            aCount += aCall == theCall ? 1 : 0;
        return aCount;
    }
    // Index of the first call, or -1.
    int IndexOf(const std::string& theCall) const
    {
        for (size_t i = 0; i < mCalls.size(); ++i)
            if (mCalls[i] == theCall)
                return static_cast<int>(i);
        return -1;
    }

    bool ChangeDirHook(const char*) override
    {
        Note("ChangeDirHook");
        return true; // stay in the test's folder
    }
    void ParseCommandLine(const std::string& theCmdLine) override
    {
        Note("ParseCommandLine");
        QuibApp::ParseCommandLine(theCmdLine);
    }
    void HandleCmdLineParam(const std::string& theName, const std::string& theValue) override
    {
        mParams.push_back(theName + "|" + theValue);
        QuibApp::HandleCmdLineParam(theName, theValue);
    }
    void ReadFromRegistry() override
    {
        Note("ReadFromRegistry");
        QuibApp::ReadFromRegistry();
    }
    void WriteToRegistry() override
    {
        Note("WriteToRegistry");
        ++mRegistryWrites;
        QuibApp::WriteToRegistry();
    }
    void PreDisplayHook() override { Note("PreDisplayHook"); }
    void MakeWindow() override
    {
        Note("MakeWindow");
        QuibApp::MakeWindow();
    }
    void DisplayReset() override { Note("DisplayReset"); }
    Quib::MusicInterface* CreateMusicInterface(uint32_t theWindow) override
    {
        Note("CreateMusicInterface");
        return QuibApp::CreateMusicInterface(theWindow);
    }
    Quib::SoundManager* CreateSoundManager() override
    {
        Note("CreateSoundManager");
        return nullptr;
    }
    void WidgetsSetScreenSize(int, int) override { Note("SetScreenSize"); }
    void LoadingThreadProc() override
    {
        if (mLoading)
            mLoading();
    }
    void LoadingThreadCompleted() override { Note("LoadingThreadCompleted"); }
    void UpdateFrames() override
    {
        QuibApp::UpdateFrames();
        if (mStopAtUpdate >= 0 && mUpdateCount >= mStopAtUpdate && (mLoaded || !mLoadingThreadStarted))
            Shutdown();
    }
    bool WidgetsDrawScreen() override
    {
        ++mWidgetDraws;
        return mScreenChanged;
    }
    void AppGotFocus() override { Note("AppGotFocus"); }
    void AppLostFocus() override { Note("AppLostFocus"); }

protected:
    int DisplayInit() override
    {
        ++mDisplayInits;
        Note("DisplayInit");
        if (mInitResults.empty())
            return Quib::RESULT_OK;
        int aResult = mInitResults.front();
        mInitResults.erase(mInitResults.begin());
        return aResult;
    }
    bool DisplayRedraw(Quib::Rect*) override
    {
        ++mRedraws;
        return mRedrawOk;
    }
    std::string DisplayResultText(int theResult) override
    {
        return QuibApp::DisplayResultText(theResult) + "(test)"; // the name, a blank, no step text
    }
    Quib::Image* DisplayScreenImage() override { return nullptr; }
};

// Writes a fixture file, making its folder first.
inline void WriteFixture(const std::string& thePath, const std::string& theText)
{
    Platform::MakeParentDirectories(thePath);
    TestSupport::WriteFileText(thePath, theText);
}

// A TestApp on the real display of the headless window system (Init makes and initialises it).
class DisplayTestApp : public TestApp {
protected:
    int DisplayInit() override { return QuibApp::DisplayInit(); }
    bool DisplayRedraw(Quib::Rect* theClip) override { return QuibApp::DisplayRedraw(theClip); }
    Quib::Image* DisplayScreenImage() override { return QuibApp::DisplayScreenImage(); }
};

// Installs the headless services for a test and keeps its scratch folder as working folder.
class AppBed {
public:
    AppBed() : mClock(0), mScopedClock(&mClock), mBoxes(&mMessageBoxes), mRegistry(mDir.File("registry.txt"))
    {
        mPreviousWindows = Platform::InstallWindowSystem(&mWindows);
        mDir.ChangeInto();
        // A single-instance lock goes to the test's own folder, never the user's.
        const char* aRuntime = std::getenv("XDG_RUNTIME_DIR");
        mHadRuntime = aRuntime != nullptr;
        if (mHadRuntime)
            mOldRuntime = aRuntime;
        ::setenv("XDG_RUNTIME_DIR", mDir.Path().c_str(), 1);
    }
    ~AppBed()
    {
        Platform::InstallWindowSystem(mPreviousWindows);
        if (mHadRuntime)
            ::setenv("XDG_RUNTIME_DIR", mOldRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // The application configured for a headless test: no single-instance lock, this registry.
    void Prepare(Quib::QuibApp& theApp)
    {
        theApp.mOnlyAllowOneCopyToRun = false;
        theApp.SetRegistryStore(&mRegistry);
        theApp.SetProgramPath(mDir.File("program"));
        theApp.SetCommandLine("program");
        if (theApp.mWidgetManager == nullptr)
            theApp.mWidgetManager = new Quib::WidgetManager(&theApp); // owned by the application
    }

    TestSupport::TempDir mDir;
    Platform::VirtualClock mClock;
    Platform::ScopedClock mScopedClock;
    Platform::HeadlessMessageBoxes mMessageBoxes;
    Platform::ScopedMessageBoxes mBoxes;
    Platform::HeadlessWindowSystem mWindows;
    Platform::WindowSystem* mPreviousWindows = nullptr;
    Platform::RegistryStore mRegistry;
    bool mHadRuntime = false;
    std::string mOldRuntime;
};

} // namespace AppTest
