// The game's application object: construction, start-up of the model, ownership and shut-down.
#include "game/GameApp.h"

#include <cerrno>
#include <cstdio>

#include "framework/graphics/MemoryImage.h"
#include "framework/sound/MusicInterface.h"
#include "framework/util/Random.h"
#include "framework/util/Signature.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Animation.h"
#include "game/BuildSignatureKey.h"
#include "game/CompletionScreen.h"
#include "game/GameScreen.h"
#include "game/HelpScreen.h"
#include "game/IslandMap.h"
#include "game/MainMenu.h"
#include "game/MoreGamesScreen.h"
#include "game/Particles.h"
#include "game/ResourceTables.h"
#include "game/ResultsScreen.h"
#include "game/SolutionScreen.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "game/TitleScreen.h"
#include "platform/Audio.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/headless/NullAudio.h"
#include "puzzle/DataFiles.h"
#include "puzzle/LevelData.h"
#include "puzzle/UserManager.h"
#include "puzzle/Uuid.h"

GameApp* gGameApp = nullptr;

namespace {

// What boards ask of the game, answered by the application.
class GamePuzzleHost : public Mozar::PuzzleHost {
public:
    explicit GamePuzzleHost(GameApp* theApp) : mApp(theApp) { }

    Quib::Image* GetImage(int32_t theImageId) override { return mApp->ZoApp::GetImage(theImageId); }
    void PlaySample(int32_t theSoundId) override { mApp->PlaySample(theSoundId); }
    void TakeQueueTile() override { mApp->TakeQueueTile(); }
    void PushQueueTile() override { mApp->PushQueueTile(); }
    void FadeOutAllMusic() override { ::FadeOutAllMusic(mApp); }
    std::string GetSolution(const Uuid& theUuid) override
    {
        return mApp->mMaxedScores != nullptr ? mApp->mMaxedScores->GetSolution(theUuid) : std::string();
    }
    std::string GetCurrentPuzzleFile() override
    {
        if (mApp->mLevelData == nullptr)
            return "";
        const char* aFile = mApp->mLevelData->GetCurrentPuzzleFile();
        return aFile != nullptr ? aFile : "";
    }
    int32_t RandomNumber() override { return static_cast<int32_t>(mApp->mRandom->NextNumber()); }
    bool HasFocus() override { return mApp->mHasFocus; }

private:
    GameApp* mApp;
};

} // namespace

GameApp::GameApp()
{
    gGameApp = this;
    // The data of this build are signed with the build's own key.
    Quib::SetDefaultSignatureKey(kBuildSignatureKey);
    SetProductNames();
    mSaveCheckValue = 1;
    mThemeColors[0] = new Quib::Color(26, 94, 73, 255);
    mThemeColors[1] = new Quib::Color(57, 121, 104, 255);
    mThemeColors[2] = new Quib::Color(73, 140, 122, 255);
    mPuzzleHost = new GamePuzzleHost(this);
}

void GameApp::SetProductNames()
{
    mProdName = "Tesselon";
    mTitle = "Tesselon " + mProductVersion;
    mIconFile = "tesselon.png";
    mRegKey = "Venmoor\\Tesselon";
}

Quib::AppStatus GameApp::Init()
{
    Quib::AppStatus aStatus = ZoApp::Init();
    if (aStatus != Quib::AppStatus::Ok)
        return aStatus;
    // The model reads and writes through the application, so a demo records and replays it.
    InstallDataFileHooks();
    mLevelData = new LevelData();
    // A replay proves the recording's score file as the recording did, so that it finds the
    // same records false and says so as the recording did (a remade puzzle takes a new uuid, so
    // a recording's records are never replayed on another puzzle).
    mMaxedScores = new Mozar::MaxedScores(mLevelData, true);
    mUserManager = new UserManager(mLevelData, mMaxedScores);
    mTitleScreen = CreateTitleScreen(this);
    mTitleScreen->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mTitleScreen);
    return aStatus;
}

void GameApp::InstallDataFileHooks()
{
    Mozar::DataFileHooks aHooks;
    aHooks.mRead = [this](const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced) {
        return ReadBufferFromFile(thePath, theBuffer, theNotDemoSynced);
    };
    aHooks.mReadLimited = [this](const std::string& thePath, Quib::Buffer* theBuffer, bool theNotDemoSynced,
                                 size_t theMaxSize, std::string* theError) {
        std::string aReason;
        if (ReadBufferFromFileLimited(thePath, theBuffer, theNotDemoSynced, theMaxSize, &aReason))
            return true;
        // Whether anything is there is asked of the disk, not of the demo (a recording did not
        // ask); a replay takes a failed read for a missing file.
        int anErrno = errno;
        if (theError != nullptr)
            *theError = mPlayingDemo || !Platform::FileExists(thePath) ? std::string() : aReason;
        errno = anErrno;
        return false;
    };
    // A replay moves nothing aside (the file it read was the recording's) and says what the
    // recording, on its fresh folder, said.
    aHooks.mKeepAside = [this](const std::string& thePath, std::string* theKeptPath) {
        if (!mPlayingDemo)
            return Platform::KeepFileAside(Mozar::ShownPath(thePath), theKeptPath);
        // A replay out of step has read no file at all: nothing was kept, not even in the recording.
        if (!mDemoError.empty())
            return false;
        *theKeptPath = Mozar::ShownPath(thePath) + ".damaged";
        return true;
    };
    // Said in a box, which also goes to standard error (a replay shows it as the recording did);
    // once the game is ending, on standard error only.
    aHooks.mReport = [this](const std::string& theText) {
        // A replay out of step reads nothing more from the recording: what a file then seems to lack
        // is the demo's fault, which its own message names.
        if (mPlayingDemo && !mDemoError.empty())
            return;
        if (!mShutdown)
            Platform::ShowMessageBox("Tesselon", theText, Platform::MessageBoxIcon::Warning);
        else
            std::fprintf(stderr, "tesselon: %s\n", theText.c_str());
    };
    aHooks.mWrite = [this](const std::string& thePath, const Quib::Buffer& theBuffer, std::string* theError) {
        bool aResult = WriteBufferToFile(thePath, &theBuffer);
        if (!aResult && theError != nullptr)
            *theError = LastWriteError().empty() ? "cannot write " + thePath : LastWriteError();
        return aResult;
    };
    aHooks.mExists = [this](const std::string& thePath) { return FileExists(thePath); };
    // A replay changes nothing on disk, and sees the folders as they were recorded.
    aHooks.mRemove = [this](const std::string& thePath) {
        if (mPlayingDemo)
            return true;
        return !Platform::FileExists(thePath) || Platform::RemoveFile(thePath);
    };
    aHooks.mMakeFolder = [this](const std::string& theFolder) {
        return mPlayingDemo || Platform::IsDirectory(theFolder) || Platform::MakeDirectory(theFolder);
    };
    aHooks.mListFiles = [this](const std::string& theFolder, std::vector<std::string>* theNames) {
        Quib::Buffer aList;
        if (!mPlayingDemo) {
            std::vector<Platform::DirEntry> anEntries;
            bool anOk = Platform::ListDirectory(theFolder, &anEntries);
            aList.WriteLong(anOk ? 1 : 0);
            for (const Platform::DirEntry& anEntry : anEntries) {
                if (!anEntry.mIsDirectory)
                    aList.WriteString(anEntry.mName);
            }
        }
        DemoSyncBuffer(&aList);
        aList.ResetReadPosition();
        theNames->clear();
        if (aList.GetByteSize() < 4 || aList.ReadLong() == 0)
            return false;
        while (!aList.AtReadEnd())
            theNames->push_back(aList.ReadString());
        return true;
    };
    // What the disk holds now is not recorded: a replay's folder is not the recording's, so a
    // replay sees nothing there and writes no new file.
    aHooks.mReplaying = [this]() -> bool { return mPlayingDemo; };
    Mozar::SetDataFileHooks(aHooks);
}

// The game is ending, so no message box: a save that fails is said on stderr.
static void ReportFailedSave(const char* theWhat, const std::string& theError)
{
    std::fprintf(stderr, "tesselon: %s could not be saved: %s\n", theWhat, theError.c_str());
}

GameApp::~GameApp()
{
    // The loading thread may still use the tables and the composed slots.
    WaitForLoadingThread();
    DeleteScreens();
    if (mTitleScreen != nullptr) {
        if (mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(mTitleScreen);
        delete mTitleScreen;
        mTitleScreen = nullptr;
    }
    // Deferred deletions of the last update (screens left just before the end).
    FlushDeletedWidgets();
    for (Quib::MemoryImage*& anImage : mComposedImages) {
        delete anImage;
        anImage = nullptr;
    }
    // Saved once, here, not again by the destructors; a save that fails is said, not dropped (but
    // for a replay out of step, whose files are the demo's).
    const bool aSayFailures = !mPlayingDemo || mDemoError.empty();
    if (mUserManager != nullptr) {
        // A list of players left as it is was said at start; only a profile not saved is said.
        if (!mUserManager->Save() && !mUserManager->OnlyTheListWasLeft() && aSayFailures)
            ReportFailedSave("the players", mUserManager->GetLastError());
        mUserManager->mSaved = true;
    }
    delete mUserManager;
    mUserManager = nullptr;
    if (mMaxedScores != nullptr) {
        if (!mMaxedScores->Flush() && aSayFailures)
            ReportFailedSave("the best solutions", mMaxedScores->GetLastError());
        mMaxedScores->mSaved = true;
        delete mMaxedScores;
        mMaxedScores = nullptr;
    }
    delete mAnimations;
    mAnimations = nullptr;
    delete mParticles;
    mParticles = nullptr;
    delete mLevelData;
    mLevelData = nullptr;
    for (Quib::Color*& aColor : mThemeColors) {
        delete aColor;
        aColor = nullptr;
    }
    delete mPuzzleHost;
    Mozar::ResetDataFileHooks();
    if (gGameApp == this)
        gGameApp = nullptr;
}

template <typename T>
static void DeleteScreen(Quib::WidgetManager* theManager, T*& theScreen)
{
    if (theScreen == nullptr)
        return;
    if (theManager != nullptr)
        theManager->RemoveWidget(theScreen);
    delete theScreen;
    theScreen = nullptr;
}

void GameApp::DeleteScreens()
{
    // The puzzle in progress is stored before its screen goes.
    if (mGameScreen != nullptr && !mGameScreen->SaveProgress() && mMaxedScores != nullptr)
        ReportFailedSave("the puzzle in progress", mMaxedScores->GetLastError());
    DeleteScreen(mWidgetManager, mTempleScreen);
    DeleteScreen(mWidgetManager, mGameScreen);
    DeleteScreen(mWidgetManager, mMainMenu);
    DeleteScreen(mWidgetManager, mIslandMapScreen);
    DeleteScreen(mWidgetManager, mResultsScreen);
    DeleteScreen(mWidgetManager, mSolutionScreen);
    DeleteScreen(mWidgetManager, mStoryScreen);
    DeleteScreen(mWidgetManager, mCompletionScreen);
    DeleteScreen(mWidgetManager, mHelpScreen);
    DeleteScreen(mWidgetManager, mMoreGamesScreen);
}

Quib::Color* GameApp::GetThemeColor(int theIndex)
{
    switch (theIndex) {
    case 0:
        return mThemeColors[0];
    case 1:
        return mThemeColors[1];
    case 3:
        return mThemeColors[2];
    default:
        return nullptr;
    }
}

void GameApp::ShowFatalError(const std::string& theErrorText)
{
    // The box's text also goes where a player who started the game from a terminal looks, and
    // there the folder its files were looked for in.
    if (mShutdown)
        return;
    ZoApp::ShowFatalError(FailureText(theErrorText));
    SayDataFolder();
}

void GameApp::UpdateFrames()
{
    if (mMenuMusicRequested.exchange(false))
        PlayMusic(this, MUSIC_MAIN_MENU, true);
    ZoApp::UpdateFrames();
    // Headless, nothing pulls the mix: one update's worth moves the music and effects on with the
    // clock, unmixed, as nobody hears them.
    if (auto* aNull = dynamic_cast<Platform::NullAudioDevice*>(&Platform::GetAudioDevice()))
        aNull->Advance(Platform::kMixRate / 100);
    if (mLoaded && mLoadedAtUpdate < 0)
        mLoadedAtUpdate = mUpdateCount;
    if (mStopAfter > 0 && mLoadedAtUpdate >= 0 && mUpdateCount - mLoadedAtUpdate >= mStopAfter)
        Shutdown();
}
