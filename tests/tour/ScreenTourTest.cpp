// The screen tour: the whole game headless, on the build's art, fonts, levels and stories, through
// every screen and dialog a player can meet, from the title to the completion of the game. Each
// stop is drawn as the game draws a frame and written to build*/screens/NN-name.png, with a contact
// sheet of all of them (sheet.png); on each frame the layout check (LayoutCheck.h) must find
// nothing. A frame may be let through only while its screen is being mended: kKnownBad says which
// and why, and goes when the screen is right.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/CompletionScreen.h"
#include "game/GameScreen.h"
#include "game/HelpScreen.h"
#include "game/IslandMap.h"
#include "game/MainMenu.h"
#include "game/ResourceTables.h"
#include "game/ResultsScreen.h"
#include "game/SolutionScreen.h"
#include "game/StoryScreen.h"
#include "game/TempleInfoPanel.h"
#include "game/TempleScreen.h"
#include "game/TitleScreen.h"
#include "game/UserDialogs.h"
#include "platform/Files.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/Move.h"
#include "puzzle/OldGrid.h"
#include "puzzle/User.h"
#include "puzzle/UserManager.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"
#include "tests/support/TestSupport.h"
#include "tests/tour/LayoutCheck.h"

namespace fs = std::filesystem;

namespace {

// Layout faults known and being mended: a problem is let through when its frame (any frame for an
// empty name) and the start of its text match an entry. Remove an entry when its screen is right.
struct KnownFault {
    const char* mFrame;
    const char* mProblem;
    const char* mWhy;
};
const std::vector<KnownFault> kKnownBad = {};

const KnownFault* FindKnown(const std::string& theFrame, const std::string& theProblem)
{
    for (const KnownFault& aFault : kKnownBad)
        if ((aFault.mFrame[0] == 0 || theFrame == aFault.mFrame) && theProblem.rfind(aFault.mProblem, 0) == 0)
            return &aFault;
    return nullptr;
}

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string GameData()
{
    return TESSELON_GAMEDATA_DIR;
}

bool HasGameData()
{
    return fs::exists(GameData() + "/images/islandmap.png") && fs::exists(GameData() + "/data/Praitor36.txt") &&
           fs::exists(GameData() + "/DiVedudoziv/images/loadinggraphic.png") &&
           !JourneyTest::ShippedStoriesFolder().empty() && !PuzzleTest::ShippedLevelsFolder().empty();
}

// Links the build's title pictures, fonts, puzzle pictures and signed product settings into the
// game's folder (the working folder), where the game looks for them, keeping what the folder has
// of its own.
void LinkGameData()
{
    for (const char* aFolder : {"DiVedudoziv/images", "data", "images", "properties"}) {
        fs::create_directories(aFolder);
        for (const auto& anEntry : fs::directory_iterator(GameData() + "/" + aFolder)) {
            if (anEntry.is_directory())
                continue;
            fs::path aLink = fs::path(aFolder) / anEntry.path().filename();
            std::error_code anError;
            fs::remove(aLink, anError);
            fs::create_symlink(anEntry.path(), aLink);
        }
    }
}

struct Stop {
    std::string mName;
    std::vector<std::string> mProblems;
    std::vector<uint32_t> mPixels;
};

class Tour {
public:
    Tour(JourneyTest::JourneyBed& theBed, JourneyTest::JourneyGame& theGame)
        : mBed(theBed), mGame(theGame), mFolder(TESSELON_SCREENS_DIR)
    {
        fs::create_directories(mFolder);
        for (const auto& anEntry : fs::directory_iterator(mFolder))
            if (anEntry.path().extension() == ".png")
                fs::remove(anEntry.path());
    }

    // Draws the whole screen as the game's loop does and keeps it under the next number.
    void Shoot(const std::string& theName)
    {
        Quib::WidgetManager* aManager = mGame.mWidgetManager;
        Stop aStop;
        char aNumber[16];
        std::snprintf(aNumber, sizeof(aNumber), "%02d-", int(mStops.size()) + 1);
        aStop.mName = aNumber + theName;
        {
            TourTest::LayoutCheck aCheck(aManager, kWidth, kHeight);
            aManager->MarkAllDirty();
            aManager->DrawScreen();
            aStop.mProblems = aCheck.Problems();
        }
        auto* aScreen = dynamic_cast<Quib::MemoryImage*>(aManager->mScreenImage);
        ASSERT_NE(aScreen, nullptr);
        const uint32_t* aBits = aScreen->GetBits();
        aStop.mPixels.assign(aBits, aBits + size_t(kWidth) * kHeight);
        for (uint32_t& aPixel : aStop.mPixels)
            aPixel |= 0xFF000000u;
        std::string anError;
        EXPECT_TRUE(Platform::WriteArgbPng(mFolder + "/" + aStop.mName + ".png", kWidth, kHeight, aStop.mPixels.data(),
                                           &anError))
            << anError;
        mStops.push_back(std::move(aStop));
    }

    // All frames, four to a row at half size, each with its name under it.
    void WriteSheet()
    {
        constexpr int kColumns = 4, kCellW = kWidth / 2, kCellH = kHeight / 2 + 22;
        const int aRows = (int(mStops.size()) + kColumns - 1) / kColumns;
        Quib::MemoryImage aSheet(&mGame);
        aSheet.Create(kColumns * kCellW, aRows * kCellH);
        Quib::Graphics g(&aSheet);
        g.SetColor(Quib::Color(40, 40, 40));
        g.FillRect(0, 0, aSheet.mWidth, aSheet.mHeight);
        Quib::ImageFont* aFont = mGame.GetFont(FONT_GARAMOND14);
        for (size_t i = 0; i < mStops.size(); ++i) {
            const int x = int(i % kColumns) * kCellW, y = int(i / kColumns) * kCellH;
            Quib::MemoryImage aFrame(&mGame);
            aFrame.Create(kWidth, kHeight);
            std::copy(mStops[i].mPixels.begin(), mStops[i].mPixels.end(), aFrame.GetBits());
            aFrame.NotifyBitsChanged();
            g.DrawImageStretched(&aFrame, Quib::Rect(x, y, kCellW, kHeight / 2), Quib::Rect(0, 0, kWidth, kHeight));
            if (aFont != nullptr) {
                g.SetFont(aFont);
                g.SetColor(mStops[i].mProblems.empty() ? Quib::Color(230, 230, 230) : Quib::Color(255, 90, 70));
                g.DrawString(mStops[i].mName, x + 6, y + kHeight / 2 + 16);
            }
        }
        uint32_t* aBits = aSheet.GetBits();
        for (int i = 0; i < aSheet.mWidth * aSheet.mHeight; ++i)
            aBits[i] |= 0xFF000000u;
        std::string anError;
        EXPECT_TRUE(Platform::WriteArgbPng(mFolder + "/sheet.png", aSheet.mWidth, aSheet.mHeight, aBits, &anError))
            << anError;
    }

    void Step(int theCount = 1) { mBed.Step(theCount); }
    // The completion scroll's text risen to its end: its last lines on the paper.
    void StepUntilTheScrollStops()
    {
        ASSERT_NE(mGame.mCompletionScreen, nullptr);
        for (int i = 0; i < 20000 && mGame.mCompletionScreen->mTextScrolling; ++i)
            Step();
        ASSERT_FALSE(mGame.mCompletionScreen->mTextScrolling) << "the scroll's text still rises";
    }
    void Click(Quib::Widget* theWidget)
    {
        ASSERT_NE(theWidget, nullptr);
        mBed.Click(theWidget->mX + theWidget->mWidth / 2, theWidget->mY + theWidget->mHeight / 2);
        Step();
    }
    void Type(const std::string& theText)
    {
        for (char c : theText)
            mGame.mWidgetManager->CharInput(c);
    }
    // Clicks the dialog's first button (OK, YES) or, with theSecond, its second (CANCEL, NO).
    void Answer(int theDialog, bool theSecond = false)
    {
        Quib::Dialog* aDialog = mGame.GetDialog(theDialog);
        ASSERT_NE(aDialog, nullptr) << "dialog " << theDialog << " is not open";
        Click(theSecond ? aDialog->mNoButton : aDialog->mYesButton);
    }

    User* Player() { return mGame.mUserManager->GetCurrentUser(); }
    const LevelData::Level& Level(int theLevel) { return mGame.mLevelData->mLevels.at(gTempleNames[theLevel]); }
    // Records for the first theCount puzzles of a level, at the best known count when theBest.
    void Solve(int theLevel, int theCount, int theMoves = 30)
    {
        const auto& aPuzzles = Level(theLevel).mPuzzles;
        for (int i = 0; i < theCount && i < int(aPuzzles.size()); ++i)
            Player()->AddRecordToLevel(theLevel, aPuzzles[size_t(i)].mUuid, theMoves, 45000);
        if (theLevel == 0 && theCount >= int(aPuzzles.size()))
            Player()->mTutorialDone = true;
    }
    void Enter(int theLevel, int thePuzzle = 0)
    {
        Player()->mCurrentLevel = theLevel;
        Player()->MarkVisited(theLevel);
        mGame.mLevelData->SetCurrentLevel(gTempleNames[theLevel]);
        mGame.mLevelData->mCurrentPuzzle = thePuzzle;
    }
    // Leaves every screen and dialog, as if nothing had been shown.
    void Clear()
    {
        for (int anId : std::initializer_list<int>{
                 DIALOG_MESSAGE, DIALOG_RESET_PUZZLE, DIALOG_TEMPLE_MESSAGE, DIALOG_SKIP_TUTORIAL, DIALOG_LOCKED_TEMPLE,
                 DIALOG_PUZZLE_IN_PROGRESS, DIALOG_USER_SELECT, DIALOG_NEW_USER, DIALOG_DELETE_USER, DIALOG_RENAME_USER,
                 DIALOG_NEW_USER_MESSAGE, DIALOG_RENAME_MESSAGE, DIALOG_EXPERT_NOTE, DIALOG_OPTIONS, DIALOG_CREDITS})
            mGame.KillDialog(anId);
        mGame.Pause(false);
        mGame.DeleteScreens();
        Step(2);
    }
    // Plays the current puzzle's best known solution (the shipped score file's) cell by cell, as a
    // player would click it, and waits for the results the solve brings.
    void PlaySolution()
    {
        ASSERT_NE(mGame.mGameScreen, nullptr);
        GameScreen* aScreen = mGame.mGameScreen;
        const auto& anEntry = mGame.mLevelData->GetPuzzles()[size_t(mGame.mLevelData->mCurrentPuzzle)];
        const std::string aSolution = mGame.mMaxedScores->GetSolution(anEntry.mUuid);
        std::vector<Mozar::Move> aMoves;
        ASSERT_TRUE(Mozar::ParseMoveText(aSolution, 16, 16, aMoves) && !aMoves.empty())
            << anEntry.mFile << " has no best solution to play";
        for (const Mozar::Move& aMove : aMoves) {
            int aRow = 0;
            int aCol = 0;
            ASSERT_TRUE(PuzzleTest::MoveCell(*aScreen->mGrid, aMove, aRow, aCol))
                << anEntry.mFile << ": move " << aMove.ToString() << " cannot be clicked";
            mBed.ClickCell(aRow, aCol);
            mBed.Settle();
        }
        ASSERT_TRUE(aScreen->mGrid->IsSolved()) << anEntry.mFile << " is not solved by its best solution";
        for (int i = 0; i < 3000 && mGame.mResultsScreen == nullptr; ++i)
            Step();
        ASSERT_NE(mGame.mResultsScreen, nullptr) << "no results after solving " << anEntry.mFile;
    }

    std::vector<Stop> mStops;

private:
    JourneyTest::JourneyBed& mBed;
    JourneyTest::JourneyGame& mGame;
    std::string mFolder;
};

} // namespace

TEST(ScreenTour, EveryScreenIsDrawnRight)
{
    REQUIRE_GAMEDATA(HasGameData(), "the game's pictures, fonts, levels or stories");
    JourneyTest::JourneyBed aBed{JourneyTest::ShippedContent{}};
    LinkGameData();
    JourneyTest::JourneyGame& aGame = aBed.Start(false);
    ASSERT_TRUE(aBed.LoadArt());
    aGame.LoadFonts(gFontTable, FONT_COUNT);
    aGame.mWidgetManager->SetFocus(aGame.mTitleScreen);
    Tour aTour(aBed, aGame);

    // The title while loading, then ready.
    ASSERT_NE(aGame.mTitleScreen, nullptr);
    // The loading thread's counters, as the game's own loading moves them.
    aGame.mNumLoadingThreadTasks = 20;
    aGame.mCompletedLoadingThreadTasks = 11;
    aGame.mLoadingThreadStarted = true;
    aTour.Step(8);
    aTour.Shoot("title-loading");
    aGame.mCompletedLoadingThreadTasks = 20;
    aGame.mLoadingThreadCompleted = true;
    aGame.mLoaded = true;
    aTour.Step(8);
    aTour.Shoot("title-ready");
    aTour.Step(400);
    aTour.Shoot("title-faded");

    // The first start: the name is asked, and asked again when none is given.
    aTour.Click(aGame.mTitleScreen->mPlayLink);
    ASSERT_NE(aGame.GetDialog(DIALOG_NEW_USER), nullptr);
    aTour.Shoot("first-start");
    aTour.Answer(DIALOG_NEW_USER);
    aTour.Shoot("enter-your-name");
    aTour.Answer(DIALOG_NEW_USER_MESSAGE);
    auto* aNewPlayer = dynamic_cast<UserNameDialog*>(aGame.GetDialog(DIALOG_NEW_USER));
    ASSERT_NE(aNewPlayer, nullptr);
    aTour.Click(aNewPlayer->mExpertCheckbox);
    aTour.Shoot("expert-note");
    aTour.Answer(DIALOG_EXPERT_NOTE);
    aTour.Click(aNewPlayer->mExpertCheckbox);
    aTour.Click(aNewPlayer->mNameEdit);
    aTour.Type("Alexandra Konstantinidou");
    aTour.Shoot("first-start-named");
    aTour.Answer(DIALOG_NEW_USER);
    ASSERT_NE(aTour.Player(), nullptr);
    aTour.Step(60);
    aTour.Shoot("main-menu");

    // The players' dialogs.
    aGame.ShowUserSelectDialog();
    aTour.Step();
    aTour.Shoot("who-are-you");
    aGame.ShowNewUserDialog();
    aTour.Step();
    aTour.Type("Tavia");
    aTour.Shoot("new-player");
    aTour.Answer(DIALOG_NEW_USER);
    aGame.ShowNewUserDialog();
    aTour.Step();
    aTour.Type("Tavia");
    aTour.Answer(DIALOG_NEW_USER);
    aTour.Shoot("name-conflict");
    aTour.Answer(DIALOG_NEW_USER_MESSAGE);
    aGame.KillDialog(DIALOG_NEW_USER);
    aGame.ShowUserSelectDialog();
    aTour.Step();
    aTour.Shoot("who-are-you-two-players");
    auto* aSelect = dynamic_cast<UserSelectDialog*>(aGame.GetDialog(DIALOG_USER_SELECT));
    ASSERT_NE(aSelect, nullptr);
    aTour.Click(aSelect->mRenameButton);
    aTour.Shoot("rename-player");
    aGame.KillDialog(DIALOG_RENAME_USER);
    aTour.Click(aSelect->mDeleteButton);
    aTour.Shoot("delete-player");
    aTour.Answer(DIALOG_DELETE_USER, true);
    aGame.KillDialog(DIALOG_USER_SELECT);
    aTour.Step();

    // From the main menu: options, credits, help, more games.
    aGame.ShowOptions();
    aTour.Step();
    aTour.Shoot("options");
    aGame.KillDialog(DIALOG_OPTIONS);
    aGame.ShowCredits();
    aTour.Step(30);
    aTour.Shoot("credits");
    aGame.KillDialog(DIALOG_CREDITS);
    aTour.Step();
    aGame.ShowHelpScreen();
    aTour.Step(250);
    aTour.Shoot("help");
    aGame.CloseHelpScreen();
    aTour.Step();
    aGame.ShowMoreGamesScreen();
    aTour.Step(60);
    aTour.Shoot("more-games");
    aTour.Clear();

    // The help before the first puzzle was shown from the menu.
    aTour.Player()->SetShowHelp(false);

    // The island as a new player finds it, and Jupiter's locked temple.
    aGame.ShowIslandMap();
    aTour.Step(120);
    aTour.Shoot("island-first-visit");
    ASSERT_NE(aGame.mIslandMapScreen->mTempleButtons[9], nullptr);
    aTour.Click(aGame.mIslandMapScreen->mTempleButtons[9]);
    ASSERT_NE(aGame.GetDialog(DIALOG_LOCKED_TEMPLE), nullptr);
    aTour.Shoot("locked-temple");
    aTour.Clear();

    // The cave: the lessons, the question before skipping them, a lesson with its bubbles.
    aTour.Enter(0);
    aGame.ShowTempleScreen(false);
    aTour.Step(200);
    aTour.Shoot("cave");
    ASSERT_NE(aGame.mTempleScreen, nullptr);
    aTour.Click(aGame.mTempleScreen->mSkipTutorialButton.get());
    aTour.Shoot("skip-lessons");
    aGame.KillDialog(DIALOG_SKIP_TUTORIAL);
    aTour.Step();
    aTour.Enter(0, 0);
    aGame.PlayPuzzle(false);
    aTour.Step(150);
    aTour.Shoot("lesson");
    aGame.KillDialog(DIALOG_MESSAGE);
    aTour.Step(600);
    aTour.Shoot("lesson-hint");
    ASSERT_NO_FATAL_FAILURE(aTour.PlaySolution());
    aTour.Step(120);
    aTour.Shoot("results-lesson");
    aTour.Clear();

    // The tutorial done: a temple opens on the island.
    aTour.Solve(0, int(aTour.Level(0).mPuzzles.size()), 6);
    aTour.Player()->MarkVisited(0);
    aGame.ShowIslandMap();
    aTour.Step(90);
    aTour.Shoot("island-temple-opening");
    // Flora's page of the map's panel, as a pointer resting on her temple shows it.
    {
        Quib::ButtonWidget* aFlora = aGame.mIslandMapScreen->mTempleButtons[1];
        ASSERT_NE(aFlora, nullptr);
        aGame.mWidgetManager->MouseMove(aFlora->mX + aFlora->mWidth / 2, aFlora->mY + aFlora->mHeight / 2);
        aTour.Step(120);
        ASSERT_EQ(aGame.mIslandMapScreen->mInfoPanel->mTemple, 1);
        aTour.Shoot("island-temple-page");
    }
    aTour.Clear();

    // A temple and its puzzles.
    aTour.Enter(1);
    aGame.ShowTempleScreen(false);
    aTour.Step(200);
    aTour.Shoot("temple");
    aTour.Clear();

    // A puzzle file of the temple cut short: its slot stays blank, and the message names the file.
    {
        aTour.Enter(1);
        const std::string aFile = "levels/" + aGame.mLevelData->GetPuzzles()[3].mFile;
        const std::string aText = TestSupport::ReadFileText(aFile);
        TestSupport::WriteFileText(aFile, aText.substr(0, aText.size() / 2));
        aGame.ShowTempleScreen(false);
        aTour.Step(200);
        aTour.Shoot("damaged-puzzle");
        aTour.Clear();
        TestSupport::WriteFileText(aFile, aText);
    }

    // A puzzle: tiles in flight, the menu's options, the reset question, the solution (HINT).
    aTour.Enter(1, 0);
    aGame.PlayPuzzle(false);
    aTour.Step(80);
    ASSERT_NE(aGame.mGameScreen, nullptr);
    // Clicks along the board until one sends a tile; the cells that take none answer with a hint.
    for (int aCell = 0; aCell < 256 && !aGame.mGameScreen->mGrid->mTilesMoving; ++aCell) {
        aBed.ClickCell(aCell / 16, (aCell * 7) % 16);
        aTour.Step();
    }
    aTour.Step(5);
    aTour.Shoot("puzzle-tiles-flying");
    aTour.Step(120);
    aBed.ClickCell(0, 0);
    aTour.Step(80);
    aTour.Shoot("puzzle-hint");
    aTour.Step(300);
    aTour.Click(aGame.mGameScreen->mMenuButton);
    aTour.Step(30);
    aTour.Shoot("options-in-puzzle");
    aGame.KillDialog(DIALOG_OPTIONS);
    aGame.mGameScreen->OnOptionsClosed();
    aTour.Step(30);
    aTour.Click(aGame.mGameScreen->mResetButton);
    aTour.Step(30);
    aTour.Shoot("reset-question");
    aTour.Answer(DIALOG_RESET_PUZZLE, true);
    aTour.Step(30);
    ASSERT_NE(aGame.mGameScreen->mHintButton, nullptr);
    aTour.Click(aGame.mGameScreen->mHintButton);
    aTour.Step(300);
    aTour.Shoot("solution");
    aGame.CloseSolutionScreen();
    aTour.Step(30);

    // Results: a first solve at the best known count, and one that opens a temple.
    aTour.Clear();
    aTour.Enter(1, 0);
    aGame.PlayPuzzle(false);
    aTour.Step(30);
    ASSERT_NO_FATAL_FAILURE(aTour.PlaySolution());
    aTour.Step(200);
    aTour.Shoot("results");
    aTour.Clear();
    aTour.Solve(1, 8);
    aTour.Enter(1, 8);
    aGame.PlayPuzzle(false);
    aTour.Step(30);
    ASSERT_NO_FATAL_FAILURE(aTour.PlaySolution());
    aTour.Step(200);
    aTour.Shoot("results-temple-opened");
    aGame.mResultsScreen->OnButtonRelease(0);
    aTour.Step(300);
    aTour.Shoot("story-temple-opened");
    aTour.Clear();
    aGame.ShowCompletionScreen(1, 3, false);
    aTour.Step(300);
    aTour.Shoot("completion-temple");
    aTour.StepUntilTheScrollStops();
    aTour.Shoot("completion-temple-end");
    aTour.Clear();

    // A story between temples.
    aTour.Enter(2);
    aGame.ShowStoryScreen(false, 1);
    aTour.Step(400);
    aTour.Shoot("story");
    aTour.Clear();

    // Message boxes: a mystery puzzle, a puzzle left half done, a locked temple.
    aTour.Enter(1);
    aGame.ShowTempleScreen(true);
    aTour.Step(30);
    // As a locked slot's click asks it.
    aGame.CenterWidget(aGame.DoDialog(DIALOG_TEMPLE_MESSAGE, true, "Mystery Puzzle",
                                      "Unlock this mystery puzzle\nby solving all other puzzles\nin this temple.",
                                      "CONTINUE", 3));
    aTour.Step();
    aTour.Shoot("mystery-puzzle");
    aTour.Clear();
    aTour.Enter(1, 2);
    aGame.PlayPuzzle(false);
    aTour.Step(30);
    aGame.ShowPuzzleInProgressDialog();
    aTour.Step();
    aTour.Shoot("puzzle-in-progress");
    aTour.Clear();
    // The same puzzle continued from a saved file that is damaged: it starts afresh, and says why.
    TestSupport::WriteFileText(Mozar::MaxedScores::HistoryPath(aTour.Player()->mId), "#garbage#\r\n");
    aTour.Enter(1, 2);
    aGame.PlayPuzzle(true);
    aTour.Step(30);
    aTour.Shoot("saved-puzzle-dropped");
    aTour.Clear();

    // The end: every temple done.
    aGame.ShowCompletionScreen(2, 0, false);
    aTour.Step(400);
    aTour.Shoot("completion-game");
    aTour.StepUntilTheScrollStops();
    aTour.Shoot("completion-game-end");
    aTour.Clear();

    aTour.WriteSheet();
    ASSERT_GE(aTour.mStops.size(), 30u);
    std::set<const KnownFault*> aUsed;
    for (const Stop& aStop : aTour.mStops) {
        const std::string aShortName = aStop.mName.substr(3);
        std::string aList;
        for (const std::string& aProblem : aStop.mProblems) {
            const KnownFault* aKnown = FindKnown(aShortName, aProblem);
            if (aKnown == nullptr) {
                aList += "\n  " + aProblem;
                continue;
            }
            aUsed.insert(aKnown);
            std::printf("%s: let through (%s): %s\n", aStop.mName.c_str(), aKnown->mWhy, aProblem.c_str());
        }
        EXPECT_TRUE(aList.empty()) << aStop.mName << ":" << aList;
    }
    for (const KnownFault& aFault : kKnownBad)
        if (aUsed.count(&aFault) == 0)
            std::printf("known fault no longer seen, its entry can go: %s %s\n", aFault.mFrame, aFault.mProblem);
}
