// A headless game for the puzzle screen's tests, on the game's own test bed: a level index (the
// lesson boards as the tutorial, a few small temple puzzles, the help puzzle) and a score file in
// its folder, a game that also records the sounds it plays, and helpers that click, press keys and
// run updates.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "game/TitleScreen.h"
#include "game/Tutorial.h"
#include "platform/Files.h"
#include "puzzle/LevelData.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"
#include "tests/game/GameTestSupport.h"
#include "tests/puzzlescreen/TutorialBoards.h"
#include "tests/support/TestSupport.h"

namespace PuzzleTest {

// Songs as these tests write them: "FadeIn(2)", "FadeOut(0)", "FadeOutAll".
class SongRecorder : public GameTest::RecordingMusic {
public:
    void FadeIn(int theSong, int, double, bool) override
    {
        mPlaying.insert(theSong);
        mCalls.push_back("FadeIn(" + std::to_string(theSong) + ")");
    }
    void FadeOut(int theSong, bool, double) override { mCalls.push_back("FadeOut(" + std::to_string(theSong) + ")"); }
    void FadeOutAll(bool, double) override { mCalls.push_back("FadeOutAll"); }
};

// The game of the game's own tests, also keeping every sound it is asked to play.
class TestGame : public GameTest::TestGame {
public:
    std::vector<int> mSamples; // in order

    Quib::MusicInterface* CreateMusicInterface(uint32_t) override
    {
        mMusic = new SongRecorder();
        return mMusic;
    }
    void PlaySample(int theSound) override { mSamples.push_back(theSound); }

    int CountSamples(int theSound) const
    {
        int aCount = 0;
        for (int aSound : mSamples)
            aCount += aSound == theSound;
        return aCount;
    }
};

// Rows of level-file characters as a puzzle file.
inline std::string PuzzleFile(const std::string& theUuid, const std::string& theTitle,
                              const std::vector<std::string>& theRows)
{
    std::string aText = "#uuid#" + theUuid + "\r\n#name#none\r\n#title#" + theTitle + "\r\n#difficulty#1\r\n#data#\r\n";
    for (const std::string& aRow : theRows)
        aText += aRow + "\r\n";
    return aText;
}

// A 16 x 16 board of '0' with cells set.
inline std::vector<std::string> Board16(std::initializer_list<std::pair<std::pair<int, int>, char>> theCells)
{
    return TutorialTest::Board(theCells);
}

struct TemplePuzzle {
    const char* mFile;
    const char* mUuid;
    std::vector<std::string> mRows;
    const char* mSolution; // "" for none
};

// Flora's puzzles for the tests.
inline const std::vector<TemplePuzzle>& FloraPuzzles()
{
    static const std::vector<TemplePuzzle> kPuzzles = {
        // Two shots from the right, the second against the first.
        {"flora1.txt", "11111111-0000-4000-8000-000000000001", Board16({{{8, 3}, 'X'}, {{8, 4}, '?'}, {{8, 5}, '?'}}),
         "AL08-1AL08-1"},
        // A loose tile in the way must come out first; the supply starts empty.
        {"flora2.txt", "11111111-0000-4000-8000-000000000002", Board16({{{8, 3}, 'X'}, {{8, 4}, '?'}, {{8, 10}, '-'}}),
         "RL0810AL08-1"},
        // A sticky target and an ordinary one.
        {"flora3.txt", "11111111-0000-4000-8000-000000000003",
         Board16({{{5, 4}, 'X'}, {{5, 5}, 'S'}, {{9, 4}, 'X'}, {{9, 5}, '?'}}), "AL05-1AL09-1"},
        // Four targets in a row: room for a longer game.
        {"flora4.txt", "11111111-0000-4000-8000-000000000004",
         Board16({{{3, 2}, 'X'}, {{3, 3}, '?'}, {{3, 4}, '?'}, {{3, 5}, '?'}, {{3, 6}, '?'}}),
         "AL03-1AL03-1AL03-1AL03-1"},
        // A bouncer in column 5 and one target.
        {"flora5.txt", "11111111-0000-4000-8000-000000000005",
         Board16({{{10, 5}, 'B'}, {{12, 3}, 'X'}, {{12, 4}, '?'}}), "AL12-1"},
    };
    return kPuzzles;
}

inline const char* kHelpUuid = "22222222-0000-4000-8000-00000000000a";

// The test levels in theFolder/levels: Tutorial (the lesson boards and a ninth), Flora,
// Helpscreen, and the score file.
inline void WriteTestLevels(const std::string& theFolder, bool theWithHelpPuzzle = true)
{
    auto aWrite = [&](const std::string& thePath, const std::string& theText) {
        Platform::MakeParentDirectories(theFolder + "/" + thePath);
        TestSupport::WriteFileText(theFolder + "/" + thePath, theText);
    };
    std::string anIndex = "#level#Tutorial";
    std::string aScores;
    const auto& aScripts = TutorialTest::Scripts();
    for (int i = 0; i < kTutorialPuzzleCount; i++) {
        std::string aFile = "tut" + std::to_string(i + 1) + ".txt";
        std::vector<std::string> aRows =
            i < 8 ? aScripts[i].mBoard : Board16({{{12, 2}, 'X'}, {{12, 3}, '?'}, {{12, 4}, '?'}});
        aWrite("levels/" + aFile, PuzzleFile(gTutorialUuidTexts[i], "Lesson", aRows));
        anIndex += "#puzzle#" + aFile;
    }
    aScores += std::string(gTutorialUuidTexts[8]) + "#2#AL12-1AL12-1#\r\n";
    anIndex += "\r\n#level#Flora";
    for (const TemplePuzzle& aPuzzle : FloraPuzzles()) {
        aWrite(std::string("levels/") + aPuzzle.mFile, PuzzleFile(aPuzzle.mUuid, aPuzzle.mFile, aPuzzle.mRows));
        anIndex += std::string("#puzzle#") + aPuzzle.mFile;
        if (*aPuzzle.mSolution != 0)
            aScores += std::string(aPuzzle.mUuid) + "#" + std::to_string(std::string(aPuzzle.mSolution).size() / 6) +
                       "#" + aPuzzle.mSolution + "#\r\n";
    }
    if (theWithHelpPuzzle) {
        aWrite("levels/helpscreen.txt",
               PuzzleFile(kHelpUuid, "Help", Board16({{{6, 2}, 'X'}, {{6, 3}, '?'}, {{6, 4}, '?'}, {{6, 5}, '-'}})));
        anIndex += "\r\n#level#Helpscreen#puzzle#helpscreen.txt";
        aScores += std::string(kHelpUuid) + "#3#RL0605AL06-1AL06-1#\r\n";
    }
    aWrite("levels/levels.txt", anIndex + "\r\n");
    aWrite("levels/maxedscores.txt", aScores);
}

// A game data folder in theFolder whose levels are the test levels: every entry of theData but its
// levels linked, and levels/ holding the test levels with their score file as the game's own. The
// test levels laid over the build's game data play under the game's own score file, whose records
// of the tutorial's puzzles do not solve the test lessons' boards (the lessons are chosen by the
// tutorial's uuids, so the test lessons must carry them): a game started from this folder finds
// its own score file true to its own levels, as a player's game does. False with theError when a
// link cannot be made.
inline bool WriteTestGameData(const std::string& theData, const std::string& theFolder, std::string* theError)
{
    std::error_code aFault;
    std::filesystem::directory_iterator anEntries(theData, aFault);
    for (; !aFault && anEntries != std::filesystem::directory_iterator(); anEntries.increment(aFault)) {
        const std::filesystem::path& anEntry = anEntries->path();
        if (anEntry.filename() == "levels")
            continue;
        std::filesystem::create_symlink(anEntry, std::filesystem::path(theFolder) / anEntry.filename(), aFault);
        if (aFault)
            break;
    }
    if (aFault) {
        *theError = "cannot lay the game data of " + theData + " in " + theFolder + ": " + aFault.message();
        return false;
    }
    WriteTestLevels(theFolder);
    return true;
}

// A game folder: the test levels, a players' folder and the title screen's pictures.
inline void WriteGameFolder(const std::string& theFolder, bool theWithHelpPuzzle = true)
{
    WriteTestLevels(theFolder, theWithHelpPuzzle);
    Platform::MakeDirectories(theFolder + "/users");
    // The title screen's pictures.
    Platform::MakeDirectories(theFolder + "/DiVedudoziv/images");
    for (const char* aName : {"loadinggraphic", "loadingbar", "loadingbarempty"}) {
        std::vector<uint32_t> aPixels(16 * 16, 0xFF304050);
        std::string anError;
        Platform::WriteArgbPng(theFolder + "/DiVedudoziv/images/" + aName + ".png", 16, 16, aPixels.data(), &anError);
    }
}

// Where the game's own levels are: the source tree's data/levels, else the game data folder's
// (TESSELON_GAMEDATA_DIR); "" when neither has a level index.
inline std::string ShippedLevelsFolder()
{
    std::string aSource = TestSupport::SourcePath("data/levels");
    if (Platform::FileExists(aSource + "/levels.txt"))
        return aSource;
#ifdef TESSELON_GAMEDATA_DIR
    std::string aBuilt = std::string(TESSELON_GAMEDATA_DIR) + "/levels";
    if (Platform::FileExists(aBuilt + "/levels.txt"))
        return aBuilt;
#endif
    return "";
}

// The cell a recorded move acts on, which a player clicks to make it: where a shot lands, or the
// tile a pull takes. False when the move does nothing on this board.
inline bool MoveCell(Mozar::OldGrid& theGrid, const Mozar::Move& theMove, int& theRow, int& theCol)
{
    bool aVertical = theMove.mDirection == Mozar::DIR_UP || theMove.mDirection == Mozar::DIR_DOWN;
    if (theMove.mKind == Mozar::MOVE_REMOVE) {
        theRow = aVertical ? theMove.mPosition : theMove.mEdge;
        theCol = aVertical ? theMove.mEdge : theMove.mPosition;
        return theGrid.IsInside(theRow, theCol) && theGrid.HasTile(theRow, theCol);
    }
    theGrid.SetAim(theMove.mEdge, theMove.mDirection);
    if (!theGrid.mCanLand)
        return false;
    theRow = theGrid.mLandingRow;
    theCol = theGrid.mLandingCol;
    return true;
}

// The game's test bed (headless platform, a scratch game folder as the working folder) with the
// puzzle screen's levels in that folder.
class PuzzleBed : public GameTest::GameBed {
public:
    // theLevelsFrom: a folder whose files become the game's levels/ (the test levels when empty).
    explicit PuzzleBed(bool theWithHelpPuzzle = true, const std::string& theLevelsFrom = "")
    {
        WriteGameFolder(mDir.Path(), theWithHelpPuzzle);
        if (!theLevelsFrom.empty()) {
            std::vector<Platform::DirEntry> anEntries;
            Platform::ListDirectory(theLevelsFrom, &anEntries);
            for (const Platform::DirEntry& anEntry : anEntries) {
                if (!anEntry.mIsDirectory)
                    TestSupport::WriteFileText(mDir.Path() + "/levels/" + anEntry.mName,
                                               TestSupport::ReadFileText(theLevelsFrom + "/" + anEntry.mName));
            }
        }
    }
    ~PuzzleBed() { mGame.reset(); }

    // Starts the game (a TestGame, or one made from it) with one player (expert or not), who has
    // seen the help screen.
    template <typename Game = TestGame>
    Game& Start(bool theExpert = false)
    {
        auto aGame = std::make_unique<Game>();
        Game& aStarted = *aGame;
        mGame = std::move(aGame);
        Prepare(*mGame);
        if (mGame->Init() != Quib::AppStatus::Ok)
            throw std::runtime_error("the game did not start");
        User* aUser = mGame->mUserManager->AddUser("Tester");
        mGame->mUserManager->SetCurrentUser(aUser->mId);
        aUser->mExpertMode = theExpert;
        aUser->SetShowHelp(false);
        // The title screen is not under test.
        mGame->mWidgetManager->RemoveWidget(mGame->mTitleScreen);
        return aStarted;
    }

    User* Player() const { return mGame->mUserManager->GetCurrentUser(); }

    // Opens puzzle theIndex of theLevel as the temple screen would.
    GameScreen* Play(const char* theLevel, int theIndex, bool theContinue = false)
    {
        mGame->mLevelData->SetCurrentLevel(theLevel);
        mGame->mLevelData->mCurrentPuzzle = theIndex;
        Player()->mCurrentLevel = std::string(theLevel) == "Tutorial" ? 0 : 1;
        mGame->PlayPuzzle(theContinue);
        return mGame->mGameScreen;
    }

    // One update of the whole game (widgets, deferred deletions).
    void Step(int theCount = 1)
    {
        for (int i = 0; i < theCount; i++) {
            mGame->UpdateFrames();
            mGame->FlushDeletedWidgets();
        }
    }

    // The screen point of a cell's centre on the puzzle screen's board.
    static Quib::Point CellPoint(int theRow, int theCol)
    {
        return Quib::Point(GameScreen::kBoardX + 20 * theCol + 10, GameScreen::kBoardY + 20 * theRow + 10);
    }

    // Moves the pointer to a cell, clicks it and lets the tile master walk.
    void ClickCell(int theRow, int theCol, int theClickCount = 1)
    {
        Quib::Point aPoint = CellPoint(theRow, theCol);
        Click(aPoint.mX, aPoint.mY, theClickCount);
    }
    void Click(int theX, int theY, int theClickCount = 1)
    {
        Quib::WidgetManager* aManager = mGame->mWidgetManager;
        aManager->MouseMove(theX, theY);
        aManager->MouseDown(theX, theY, theClickCount);
        aManager->MouseUp(theX, theY, theClickCount);
    }
    void Key(int theKey)
    {
        mGame->mWidgetManager->KeyDown(theKey);
        mGame->mWidgetManager->KeyUp(theKey);
    }
    // Runs updates until no tile moves (at least one, at most theLimit).
    void Settle(int theLimit = 400)
    {
        int i = 0;
        do {
            Step();
        } while (++i < theLimit && mGame->mGameScreen->mGrid->mTilesMoving);
    }

    std::unique_ptr<TestGame> mGame;
};

} // namespace PuzzleTest
