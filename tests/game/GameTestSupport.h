// A headless test bed for the game: virtual clock, headless window and message boxes, a registry
// in a scratch game folder with a small level index, and a game whose music calls are recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/sound/MusicInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/WebAddress.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/HeadlessVideo.h"
#include "puzzle/DataFiles.h"
#include "puzzle/UserManager.h"
#include "tests/support/TestSupport.h"

namespace GameTest {

// Keeps which songs play and writes every call as text ("FadeIn(0,-1,0.002)").
class RecordingMusic : public Quib::MusicInterface {
public:
    std::vector<std::string> mCalls;
    std::set<int> mPlaying;

    bool LoadMusic(int theSong, const std::string& theFile) override
    {
        mCalls.push_back("Load(" + std::to_string(theSong) + "," + theFile + ")");
        return true;
    }
    void FadeIn(int theSong, int theOffset, double theSpeed, bool theNoLoop) override
    {
        (void)theNoLoop;
        mPlaying.insert(theSong);
        mCalls.push_back("FadeIn(" + std::to_string(theSong) + "," + std::to_string(theOffset) + "," +
                         Number(theSpeed) + ")");
    }
    void FadeOut(int theSong, bool theStop, double theSpeed) override
    {
        mCalls.push_back("FadeOut(" + std::to_string(theSong) + "," + (theStop ? "stop" : "keep") + "," +
                         Number(theSpeed) + ")");
    }
    void FadeOutAll(bool theStop, double theSpeed) override
    {
        mCalls.push_back(std::string("FadeOutAll(") + (theStop ? "stop" : "keep") + "," + Number(theSpeed) + ")");
    }
    void PauseMusic(int theSong) override { mCalls.push_back("Pause(" + std::to_string(theSong) + ")"); }
    void ResumeMusic(int theSong) override { mCalls.push_back("Resume(" + std::to_string(theSong) + ")"); }
    bool IsPlaying(int theSong) override { return mPlaying.count(theSong) != 0; }

    std::string Joined() const
    {
        std::string aText;
        for (const std::string& aCall : mCalls)
            aText += (aText.empty() ? "" : " ") + aCall;
        return aText;
    }
    static std::string Number(double theValue)
    {
        char aText[32];
        std::snprintf(aText, sizeof(aText), "%g", theValue);
        return aText;
    }
};

class TestGame : public GameApp {
public:
    RecordingMusic* mMusic = nullptr; // owned by the application as its music interface

    TestGame() { mStayHere = true; }
    Quib::MusicInterface* CreateMusicInterface(uint32_t) override
    {
        mMusic = new RecordingMusic();
        return mMusic;
    }
    Quib::SoundManager* CreateSoundManager() override { return nullptr; }
    void LoadingThreadProc() override { }
};

// A one-colour PNG picture.
inline void WritePicture(const std::string& thePath, int theWidth, int theHeight, uint32_t theColor)
{
    std::vector<uint32_t> aPixels(static_cast<size_t>(theWidth) * theHeight, theColor);
    std::string anError;
    ASSERT_TRUE(Platform::WriteArgbPng(thePath, theWidth, theHeight, aPixels.data(), &anError)) << anError;
}

// The game's folder: a level index with a tutorial of two puzzles and Flora with three.
inline void WriteGameFolder(const std::string& theFolder)
{
    auto aWrite = [&](const std::string& thePath, const std::string& theText) {
        Platform::MakeParentDirectories(theFolder + "/" + thePath);
        TestSupport::WriteFileText(theFolder + "/" + thePath, theText);
    };
    const char* const kUuids[] = {"48063ab3-c930-4150-af2c-70afb403b9f6", "352f5933-d655-49cb-a2b3-49ba990ef9a9",
                                  "11111111-2222-3333-4444-555555555555", "22222222-2222-3333-4444-555555555555",
                                  "33333333-2222-3333-4444-555555555555"};
    const char* const kFiles[] = {"tut1.txt", "tut2.txt", "flora1.txt", "flora2.txt", "flora3.txt"};
    // 16 x 16 boards with one target in the middle.
    std::string aBoard(256, '0');
    aBoard[8 * 16 + 8] = '?';
    for (int i = 0; i < 5; ++i)
        aWrite(std::string("levels/") + kFiles[i],
               std::string("#uuid#") + kUuids[i] + "\r\n#name#p\r\n#title#Puzzle\r\n#data#" + aBoard + "\r\n");
    aWrite("levels/levels.txt", "#level#Tutorial#puzzle#tut1.txt#puzzle#tut2.txt\r\n"
                                "#level#Flora#puzzle#flora1.txt#puzzle#flora2.txt#puzzle#flora3.txt\r\n");
    Platform::MakeDirectories(theFolder + "/users");
    // The title screen's three pictures: a background, a full and an empty bar.
    Platform::MakeDirectories(theFolder + "/DiVedudoziv/images");
    WritePicture(theFolder + "/DiVedudoziv/images/loadinggraphic.png", 640, 480, 0xFF203040);
    WritePicture(theFolder + "/DiVedudoziv/images/loadingbar.png", 400, 20, 0xFFE0C040);
    WritePicture(theFolder + "/DiVedudoziv/images/loadingbarempty.png", 400, 20, 0xFF404040);
}

// Installs the headless services and works in a fresh game folder.
class GameBed {
public:
    GameBed()
        : mClock(0), mScopedClock(&mClock), mBoxes(&mMessageBoxes), mBrowser(&mWeb),
          mRegistry(mDir.File("registry.txt"))
    {
        mPreviousWindows = Platform::InstallWindowSystem(&mWindows);
        WriteGameFolder(mDir.Path());
        mDir.ChangeInto();
    }
    ~GameBed()
    {
        Platform::SetWritableFolder("");
        Mozar::ResetDataFileHooks();
        Platform::InstallWindowSystem(mPreviousWindows);
    }

    // A game made and started up (Init) in this folder; fails the test when Init does.
    std::unique_ptr<TestGame> Start()
    {
        auto aGame = std::make_unique<TestGame>();
        Prepare(*aGame);
        EXPECT_EQ(aGame->Init(), Quib::AppStatus::Ok);
        EXPECT_FALSE(aGame->mShutdown) << "start-up failed";
        return aGame;
    }
    void Prepare(GameApp& theApp)
    {
        theApp.mOnlyAllowOneCopyToRun = false;
        theApp.SetRegistryStore(&mRegistry);
        theApp.SetProgramPath(mDir.File("program"));
        theApp.SetCommandLine("program");
    }
    // A player, made current and saved, as the new-player dialog would.
    static User* AddPlayer(GameApp& theApp, const std::string& theName)
    {
        User* aUser = theApp.mUserManager->AddUser(theName);
        theApp.mUserManager->SetCurrentUser(aUser->mId);
        theApp.mUserManager->Save();
        return aUser;
    }

    TestSupport::TempDir mDir;
    Platform::VirtualClock mClock;
    Platform::ScopedClock mScopedClock;
    Platform::HeadlessMessageBoxes mMessageBoxes;
    Platform::ScopedMessageBoxes mBoxes;
    Platform::RecordingWebBrowser mWeb;
    Platform::ScopedWebBrowser mBrowser;
    Platform::HeadlessWindowSystem mWindows;
    Platform::WindowSystem* mPreviousWindows = nullptr;
    Platform::RegistryStore mRegistry;
};

} // namespace GameTest
