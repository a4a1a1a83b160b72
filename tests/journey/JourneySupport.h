// A headless game for the journey's tests, on the puzzle screen's game bed: a game folder with the
// tutorial and nine temples big enough to reach every threshold, the help puzzle and a score file;
// a game that records its sounds and sound instances; players with records put in directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "game/Animation.h"
#include "game/GameApp.h"
#include "game/Particles.h"
#include "game/ResourceTables.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"

namespace JourneyTest {

// What a sound instance was asked, as text: "sound(id) pitch(p) volume(v) play".
class RecordingInstance : public Quib::SoundInstance {
public:
    explicit RecordingInstance(std::vector<std::string>* theLog, unsigned int theId) : mLog(theLog)
    {
        mText = "sound(" + std::to_string(theId) + ")";
    }
    void Release() override { }
    void SetBaseVolume(double theVolume) override { mText += " volume(" + Format(theVolume) + ")"; }
    void SetBasePan(int) override { }
    void AdjustPitch(double theSteps) override { mText += " pitch(" + Format(theSteps) + ")"; }
    void SetVolume(double) override { }
    void SetPan(int) override { }
    bool Play(bool, bool) override
    {
        mLog->push_back(mText + " play");
        return true;
    }
    void Stop() override { }
    bool IsPlaying() override { return false; }
    bool IsReleased() override { return true; }
    double GetVolume() override { return 1.0; }

    static std::string Format(double theValue)
    {
        char aText[32];
        std::snprintf(aText, sizeof(aText), "%g", theValue);
        return aText;
    }

private:
    std::vector<std::string>* mLog;
    std::string mText;
};

class RecordingSounds : public Quib::SoundManager {
public:
    std::vector<std::string> mLog;
    std::vector<std::unique_ptr<RecordingInstance>> mInstances;

    bool IsInitialized() override { return true; }
    bool LoadSound(unsigned int, const std::string&) override { return true; }
    bool SetBaseVolume(unsigned int, double) override { return true; }
    bool SetBasePan(unsigned int, int) override { return true; }
    void SetSfxVolume(double) override { }
    Quib::SoundInstance* CreateInstance(unsigned int theId) override
    {
        mInstances.push_back(std::make_unique<RecordingInstance>(&mLog, theId));
        return mInstances.back().get();
    }
    void ReleaseSounds() override { }
    void ReleaseInstances() override { }
    double GetMixerVolume() override { return 1.0; }
    void SetMixerVolume(double) override { }
    void SetCooperativeWindow(void*, bool) override { }
    void StopAllInstances() override { }
};

// A text drawn, where (screen coordinates of its baseline's start), in which colour and font.
struct DrawnText {
    std::string mText;
    int mX;
    int mY;
    Quib::Color mColor;
    int mFont;
};

// One of the game's fonts that notes every text it draws.
class RecordingFont : public Quib::ImageFont {
public:
    RecordingFont(const Quib::ImageFont& theFont, int theId, std::vector<DrawnText>* theLog)
        : Quib::ImageFont(theFont), mId(theId), mLog(theLog)
    { }
    void DrawString(Quib::Graphics* g, int32_t x, int32_t y, const std::string& theText, const Quib::Color& theColor,
                    const Quib::Rect& theClip) override
    {
        mLog->push_back({theText, x + int(g->mTransX), y + int(g->mTransY), theColor, mId});
        Quib::ImageFont::DrawString(g, x, y, theText, theColor, theClip);
    }
    Quib::Font* Duplicate() override { return new RecordingFont(*this, mId, mLog); }

private:
    int mId;
    std::vector<DrawnText>* mLog;
};

class JourneyGame : public PuzzleTest::TestGame {
public:
    RecordingSounds* mSounds = nullptr; // owned by the application

    Quib::SoundManager* CreateSoundManager() override
    {
        mSounds = new RecordingSounds();
        return mSounds;
    }
    // Dialogs opened, by header.
    std::vector<std::string> mDialogHeaders;
    Quib::Dialog* DoDialog(int theId, bool isModal, const std::string& theHeader, const std::string& theLines,
                           const std::string& theFooter, int theButtonMode) override
    {
        mDialogHeaders.push_back(theHeader);
        mDialogLines.push_back(theLines);
        return GameApp::DoDialog(theId, isModal, theHeader, theLines, theFooter, theButtonMode);
    }
    std::vector<std::string> mDialogLines;
};

// Temple puzzle counts that make every threshold reachable (9, 20, 34, 50, 72, 100, 128, 160).
inline const std::vector<int>& DefaultTempleSizes()
{
    static const std::vector<int> kSizes = {9, 11, 14, 16, 22, 28, 28, 32, 12};
    return kSizes;
}

// Puzzle theIndex of temple theTemple (1 to 9).
inline std::string TempleUuid(int theTemple, int theIndex)
{
    char aText[40];
    std::snprintf(aText, sizeof(aText), "%08d-0000-4000-8000-%012d", 30000000 + theTemple, theIndex);
    return aText;
}

inline std::string TempleFile(int theTemple, int theIndex)
{
    return std::string(gTempleNames[theTemple]) + std::to_string(theIndex + 1) + ".txt";
}

// Every temple puzzle is the same small board: two targets filled from the right, best 2 moves.
inline constexpr int kTempleBest = 2;
inline constexpr const char* kTempleSolution = "AL08-1AL08-1";

// The game's own stories: the source tree's data/story, else the game data folder's; "" when neither.
inline std::string ShippedStoriesFolder()
{
    std::string aSource = TestSupport::SourcePath("data/story");
    if (Platform::FileExists(aSource + "/TutorialTutorial.txt"))
        return aSource;
    std::string aBuilt = std::string(TESSELON_GAMEDATA_DIR) + "/data/story";
    if (Platform::FileExists(aBuilt + "/TutorialTutorial.txt"))
        return aBuilt;
    return "";
}

// The game's own levels and stories (when made), in place of the test levels.
struct ShippedContent { };

class JourneyBed : public PuzzleTest::PuzzleBed {
public:
    explicit JourneyBed(ShippedContent) : PuzzleTest::PuzzleBed(true, PuzzleTest::ShippedLevelsFolder())
    {
        const std::string aStories = ShippedStoriesFolder();
        std::vector<Platform::DirEntry> anEntries;
        if (!aStories.empty() && Platform::ListDirectory(aStories, &anEntries)) {
            for (const Platform::DirEntry& anEntry : anEntries)
                if (!anEntry.mIsDirectory)
                    WriteStory(anEntry.mName, TestSupport::ReadFileText(aStories + "/" + anEntry.mName));
        }
    }

    explicit JourneyBed(const std::vector<int>& theTempleSizes = DefaultTempleSizes()) : mSizes(theTempleSizes)
    {
        std::string anIndex = "#level#Tutorial";
        for (int i = 0; i < kTutorialPuzzleCount; i++)
            anIndex += "#puzzle#tut" + std::to_string(i + 1) + ".txt";
        std::string aScores = std::string(gTutorialUuidTexts[8]) + "#2#AL12-1AL12-1#\r\n";
        const std::vector<std::string> aBoard = PuzzleTest::Board16({{{8, 3}, 'X'}, {{8, 4}, '?'}, {{8, 5}, '?'}});
        for (size_t t = 0; t < mSizes.size(); ++t) {
            int aTemple = int(t) + 1;
            if (mSizes[t] < 0)
                continue; // the level is left out of the index
            anIndex += std::string("\r\n#level#") + gTempleNames[aTemple];
            for (int i = 0; i < mSizes[t]; ++i) {
                std::string aFile = TempleFile(aTemple, i);
                TestSupport::WriteFileText(
                    "levels/" + aFile,
                    PuzzleTest::PuzzleFile(TempleUuid(aTemple, i),
                                           std::string(gTempleNames[aTemple]) + " " + std::to_string(i + 1), aBoard));
                anIndex += "#puzzle#" + aFile;
                aScores += TempleUuid(aTemple, i) + "#" + std::to_string(kTempleBest) + "#" + kTempleSolution + "#\r\n";
            }
        }
        anIndex += "\r\n#level#Helpscreen#puzzle#helpscreen.txt";
        aScores += std::string(PuzzleTest::kHelpUuid) + "#3#RL0605AL06-1AL06-1#\r\n";
        TestSupport::WriteFileText("levels/levels.txt", anIndex + "\r\n");
        TestSupport::WriteFileText("levels/maxedscores.txt", aScores);
    }

    // Starts the game with one player who has seen the help screen, and the particle library the
    // title screen would have made. Without art there is no animation library: the characters
    // need their pictures (LoadArt makes both libraries again).
    // theWithPlayer false: no player yet, the title screen still up.
    JourneyGame& Start(bool theWithPlayer = true)
    {
        mJourney = new JourneyGame();
        mGame.reset(mJourney);
        Prepare(*mGame);
        EXPECT_EQ(mGame->Init(), Quib::AppStatus::Ok);
        if (!theWithPlayer)
            return *mJourney;
        User* aUser = mGame->mUserManager->AddUser("Tester");
        mGame->mUserManager->SetCurrentUser(aUser->mId);
        aUser->SetShowHelp(false);
        mGame->mWidgetManager->RemoveWidget(mGame->mTitleScreen);
        mGame->mParticles = new GameParticles(mGame.get());
        return *mJourney;
    }

    // Loads the game's own pictures from the build's game data; false when the art has not been
    // made (REQUIRE_GAMEDATA says what that means for the test). Art that is there but does not
    // load is a failure, named. The folder "images" stays the test's own (level pictures).
    bool LoadArt()
    {
        const std::string aSource = std::string(TESSELON_GAMEDATA_DIR) + "/images/";
        if (!std::filesystem::exists(aSource + "islandmap.png"))
            return false;
        for (Quib::MemoryImage* anImage : mGame->mImages)
            delete anImage;
        mGame->mImages.assign(IMAGE_COUNT, nullptr);
        bool isLoaded = true;
        for (int i = 0; i < IMAGE_COUNT; ++i) {
            mGame->mImages[size_t(i)] = mGame->LoadImageFile(aSource + gImageTable[i].mFileName);
            if (mGame->mImages[size_t(i)] == nullptr)
                ADD_FAILURE() << "the game's picture " << aSource << gImageTable[i].mFileName << " did not load";
            isLoaded = isLoaded && mGame->mImages[size_t(i)] != nullptr;
        }
        if (isLoaded && !mGame->ComposeImages()) {
            ADD_FAILURE() << "the heads and faces could not be composed from the game's pictures";
            isLoaded = false;
        }
        // The libraries take the pictures they need when made.
        delete mGame->mAnimations;
        delete mGame->mParticles;
        mGame->mAnimations = new GameAnimations(mGame.get());
        mGame->mParticles = new GameParticles(mGame.get());
        return isLoaded;
    }
    // The game's fonts from the build's game data; false when they have not been made.
    bool LoadFonts()
    {
        const std::string aSource = std::string(TESSELON_GAMEDATA_DIR) + "/data";
        if (!std::filesystem::exists(aSource + "/Garamond12.txt"))
            return false;
        // File by file: the folder itself stays the test's (stories are written into it).
        std::filesystem::create_directories("data");
        for (const auto& anEntry : std::filesystem::directory_iterator(aSource))
            if (!anEntry.is_directory()) // a linked story folder would take the test's stories into the build's
                std::filesystem::create_symlink(anEntry.path(), "data" / anEntry.path().filename());
        mGame->LoadFonts(gFontTable, FONT_COUNT);
        return mGame->GetFont(FONT_GARAMOND12) != nullptr;
    }

    // The game's fonts, each noting what it draws into mTexts; false when they have not been made.
    bool RecordTexts()
    {
        if (!LoadFonts())
            return false;
        for (int i = 0; i < FONT_COUNT; ++i) {
            Quib::ImageFont*& aFont = mGame->mFonts[size_t(i)];
            if (aFont == nullptr)
                continue;
            Quib::ImageFont* aRecording = new RecordingFont(*aFont, i, &mTexts);
            delete aFont;
            aFont = aRecording;
        }
        return true;
    }
    // Draws the widget (and nothing else) as the manager would, noting its texts afresh.
    void Draw(Quib::Widget* theWidget)
    {
        mTexts.clear();
        if (mCanvas == nullptr) {
            mCanvas = std::make_unique<Quib::MemoryImage>(mGame.get());
            mCanvas->Create(640, 480);
        }
        Quib::Graphics g(mCanvas.get());
        g.Translate(theWidget->mX, theWidget->mY);
        theWidget->Draw(&g);
    }
    // Draws every visible widget back to front, as the screen shows them, into mCanvas.
    void DrawAll()
    {
        mTexts.clear();
        if (mCanvas == nullptr) {
            mCanvas = std::make_unique<Quib::MemoryImage>(mGame.get());
            mCanvas->Create(640, 480);
        }
        Quib::Graphics g(mCanvas.get());
        g.SetColor(Quib::Color::Black);
        g.FillRect(0, 0, 640, 480);
        for (Quib::Widget* aWidget : mGame->mWidgetManager->mWidgets) {
            if (!aWidget->mVisible)
                continue;
            Quib::Graphics aCopy(g);
            if (aWidget->mClipToBounds)
                aCopy.ClipRect(aWidget->mX, aWidget->mY, aWidget->mWidth, aWidget->mHeight);
            aCopy.Translate(aWidget->mX, aWidget->mY);
            aWidget->Draw(&aCopy);
        }
    }
    // The first text drawn with these words, or null.
    const DrawnText* FindText(const std::string& theText) const
    {
        for (const DrawnText& aText : mTexts)
            if (aText.mText == theText)
                return &aText;
        return nullptr;
    }
    std::string AllTexts() const
    {
        std::string aList;
        for (const DrawnText& aText : mTexts)
            aList += "[" + aText.mText + "]";
        return aList;
    }

    User* Player() const { return mGame->mUserManager->GetCurrentUser(); }
    // A fresh player becomes the current one (cheaper than a new game for a table of cases).
    User* NewPlayer()
    {
        User* aUser = mGame->mUserManager->AddUser("Player " + std::to_string(++mPlayers));
        mGame->mUserManager->SetCurrentUser(aUser->mId);
        aUser->SetShowHelp(false);
        return aUser;
    }

    // Records for puzzles theFirst .. theFirst + theCount - 1 of a temple, at theMoves moves.
    void Solve(int theTemple, int theFirst, int theCount, int theMoves = kTempleBest, int theTimeMs = 30000)
    {
        for (int i = theFirst; i < theFirst + theCount; ++i)
            Player()->AddRecordToLevel(theTemple, TemplePuzzleUuid(theTemple, i), theMoves, theTimeMs);
    }
    void SolveTutorial(int theCount = kTutorialPuzzleCount)
    {
        for (int i = 0; i < theCount; ++i)
            Player()->AddRecordToLevel(0, Uuid::String2Uuid(gTutorialUuidTexts[i]), 5, 20000);
        if (theCount == kTutorialPuzzleCount)
            Player()->mTutorialDone = true;
    }
    // Solves temples in order until theCount temple puzzles are solved.
    void SolveTemplePuzzles(int theCount)
    {
        for (size_t t = 0; t < mSizes.size() && theCount > 0; ++t) {
            int aSolve = std::min(theCount, std::max(0, mSizes[t]));
            Solve(int(t) + 1, 0, aSolve);
            theCount -= aSolve;
        }
    }
    Uuid TemplePuzzleUuid(int theTemple, int theIndex) const
    {
        return Uuid::String2Uuid(TempleUuid(theTemple, theIndex).c_str());
    }

    // The level a temple screen or puzzle is opened in, as the island map sets it.
    void EnterLevel(int theLevel, int thePuzzle = 0)
    {
        Player()->mCurrentLevel = theLevel;
        Player()->MarkVisited(theLevel);
        mGame->mLevelData->SetCurrentLevel(gTempleNames[theLevel]);
        mGame->mLevelData->mCurrentPuzzle = thePuzzle;
    }

    void WriteStory(const std::string& theName, const std::string& theText)
    {
        std::filesystem::create_directories("data/story");
        TestSupport::WriteFileText("data/story/" + theName, theText);
    }

    std::vector<int> mSizes;
    JourneyGame* mJourney = nullptr;
    std::vector<DrawnText> mTexts;
    std::unique_ptr<Quib::MemoryImage> mCanvas;
    int mPlayers = 0;
};

} // namespace JourneyTest
