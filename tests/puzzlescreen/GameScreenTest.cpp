// The puzzle screen in a headless game: starting a puzzle, buttons by player kind, clicks into
// shots and pulls, undo, pause, the hand-over to the results screen.
#include <gtest/gtest.h>

#include <vector>

#include <cstdlib>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/GameDialog.h"
#include "game/GameScreen.h"
#include "game/GameWidgets.h"
#include "game/HintBubble.h"
#include "game/ResourceTables.h"
#include "game/ResultsScreen.h"
#include "game/TileMaster.h"
#include "game/TileQueue.h"
#include "platform/DebugOutput.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/puzzlescreen/TestArt.h"

using PuzzleTest::PuzzleBed;

namespace {

// Plays Flora's first puzzle to its solving shot, the second of two, and returns while that tile flies.
GameScreen* FireTheSolvingShot(PuzzleBed& theBed)
{
    GameScreen* aScreen = theBed.Play("Flora", 0);
    theBed.ClickCell(8, 4);
    theBed.Settle();
    theBed.ClickCell(8, 5);
    return aScreen;
}

TEST(GameScreenTest, ButtonsByPlayerAndPuzzle)
{
    struct Case {
        const char* what;
        bool expert;
        const char* level;
        int index;
        bool reset, hint, undo, leaveTemple, leaveCave;
    };
    const Case kCases[] = {
        {"temple puzzle", false, "Flora", 0, true, true, true, true, false},
        {"temple puzzle, expert", true, "Flora", 0, true, false, false, true, false},
        {"first lesson", false, "Tutorial", 0, false, false, false, false, true},
        {"eighth lesson", false, "Tutorial", 7, false, false, false, false, true},
        {"last tutorial puzzle", false, "Tutorial", 8, true, true, true, false, true},
        {"last tutorial puzzle, expert", true, "Tutorial", 8, true, false, false, false, true},
    };
    for (const Case& c : kCases) {
        PuzzleBed aBed;
        aBed.Start(c.expert);
        GameScreen* aScreen = aBed.Play(c.level, c.index);
        ASSERT_NE(aScreen, nullptr) << c.what;
        auto Shown = [](GameButton* theButton) { return theButton != nullptr && theButton->mVisible; };
        EXPECT_EQ(Shown(aScreen->mResetButton), c.reset) << c.what;
        EXPECT_EQ(Shown(aScreen->mHintButton), c.hint) << c.what;
        EXPECT_EQ(Shown(aScreen->mUndoButton), c.undo) << c.what;
        EXPECT_EQ(Shown(aScreen->mLeaveButton), c.leaveTemple) << c.what;
        EXPECT_EQ(Shown(aScreen->mLeaveCaveButton), c.leaveCave) << c.what;
        EXPECT_EQ(aScreen->IsTutorial(), std::string(c.level) == "Tutorial") << c.what;
    }
}

TEST(GameScreenTest, ClicksShootAndPullAndTheSupplyFollows)
{
    PuzzleBed aBed;
    aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 1); // a loose tile at (8, 10), target (8, 4), no spare tile
    Mozar::OldGrid* aGrid = aScreen->mGrid;
    ASSERT_EQ(aGrid->GetTilesLeft(), 0);
    EXPECT_EQ(aScreen->mTileQueue->GetCount(), 0);
    // The target cannot be reached while the loose tile blocks the row: a refused click.
    aBed.ClickCell(8, 4);
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
    // Pulled out upwards: column 10 is clear and the tile master stands at the top.
    aBed.ClickCell(8, 10);
    EXPECT_EQ(aGrid->GetMovesText(), "RD1008");
    EXPECT_EQ(aScreen->GetMoveListText(), "-1RD1008");
    EXPECT_EQ(aScreen->mTileQueue->GetCount(), 1);
    aBed.Settle();
    aBed.ClickCell(8, 4);
    EXPECT_EQ(aGrid->GetMovesText(), "RD1008AL08-1");
    EXPECT_EQ(aScreen->GetMoveListText(), "04RD1008AL08-1");
    EXPECT_EQ(aScreen->mTileQueue->GetCount(), 0);
    EXPECT_TRUE(aGrid->mSolved);
}

TEST(GameScreenTest, ResultsComeSixtyUpdatesAfterTheSolveAnimationAndOnlyOnce)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    GameScreen* aScreen = FireTheSolvingShot(aBed);
    int aDoneAt = -1;
    for (int i = 0; i < 2000 && aGame.mResultsScreen == nullptr; i++) {
        aBed.Step();
        if (aDoneAt < 0 && aScreen->mGrid->IsSolveAnimationDone())
            aDoneAt = aGame.mUpdateCount;
    }
    ASSERT_NE(aGame.mResultsScreen, nullptr);
    ASSERT_GE(aDoneAt, 0);
    // The update that finds the animation done (aDoneAt) is the first of the 60.
    EXPECT_EQ(aGame.mUpdateCount - aDoneAt + 1, GameScreen::kResultDelay);
    EXPECT_TRUE(aGame.IsInputBlocked());
    EXPECT_EQ(aGame.mLastPlayedPuzzle, 0);
    auto* aResults = aGame.mResultsScreen;
    aBed.Step(200);
    EXPECT_EQ(aGame.mResultsScreen, aResults) << "handed over once";
}

// The results screen fades from a picture of the puzzle screen, taken on an opaque black start
// when the playfield is opaque: the same pixels as the puzzle screen drawn on the screen, an
// opaque image, where the player saw it last.
TEST(GameScreenTest, TheResultsSnapshotIsThePuzzleScreenAsTheScreenShowsIt)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    PuzzleTest::InstallTestArt(aGame);
    GameScreen* aScreen = FireTheSolvingShot(aBed);
    aBed.Step(3);
    Quib::MemoryImage aReference(nullptr);
    aReference.SetBits(std::vector<uint32_t>(640 * 480, 0xFF000000u).data(), 640, 480);
    {
        Quib::Graphics g(&aReference);
        aScreen->Draw(&g);
    }
    const Uuid anId = aScreen->mGrid->GetUuid();
    aGame.ShowResultsScreen(nullptr, 246, 78, PuzzleResult(), &anId, "Title");
    ASSERT_NE(aGame.mResultsScreen, nullptr);
    auto* aSnapshot = dynamic_cast<Quib::MemoryImage*>(aGame.mResultsScreen->mFadeOverlay->mImage);
    ASSERT_NE(aSnapshot, nullptr);
    const uint32_t* aWant = aReference.GetBits();
    const uint32_t* aGot = aSnapshot->GetBits();
    for (size_t i = 0; i < 640 * 480; ++i)
        ASSERT_EQ(aGot[i], aWant[i]) << "pixel " << i % 640 << ", " << i / 640;
}

TEST(GameScreenTest, PullingBackTheTileJustShotUndoesTheShot)
{
    for (bool anExpert : {false, true}) {
        PuzzleBed aBed;
        aBed.Start(anExpert);
        GameScreen* aScreen = aBed.Play("Flora", 3); // four targets in row 3 right of a fixed (3, 2)
        aBed.ClickCell(3, 3);
        aBed.Settle();
        ASSERT_EQ(aScreen->mGrid->GetMovesText(), "AL03-1");
        // The tile just shot, pulled back out along its lane.
        aBed.ClickCell(3, 3);
        aBed.Settle();
        if (anExpert) {
            EXPECT_EQ(aScreen->mGrid->GetMovesText(), "AL03-1RL0303");
            EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 2);
        } else {
            EXPECT_EQ(aScreen->mGrid->GetMovesText(), "");
            EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
            EXPECT_TRUE(aScreen->mMoves.empty());
        }
        EXPECT_FALSE(aScreen->mGrid->HasTile(3, 3));
        EXPECT_EQ(aScreen->mTileQueue->GetCount(), 4);
    }
}

TEST(GameScreenTest, UndoWhileTheLastTileFliesKeepsTheRecord)
{
    // The shot that fills the last target solves the board at once, but the board counts as
    // solved for the buttons only once the tile has landed. An UNDO in between must neither undo
    // (the board refuses) nor drop the move from the lists.
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    GameScreen* aScreen = FireTheSolvingShot(aBed);
    aBed.Step();
    ASSERT_TRUE(aScreen->mGrid->mSolved);
    ASSERT_TRUE(aScreen->mGrid->mTilesMoving);
    aScreen->OnButtonRelease(GAMESCREEN_UNDO);
    EXPECT_EQ(aScreen->mGrid->GetMovesText(), "AL08-1AL08-1");
    EXPECT_EQ(aScreen->GetMoveListText(), "05AL08-1AL08-1");
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 2);
    for (int i = 0; i < 1000 && aGame.mResultsScreen == nullptr; i++)
        aBed.Step();
    ASSERT_NE(aGame.mResultsScreen, nullptr);
}

TEST(GameScreenTest, ClickDroppedInTheUpdateThatUnpausedAndClickWhilePausedOnlyResumes)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 0);
    aBed.Step(3);
    // Space pauses; a click on the board then only resumes.
    aBed.Key(' ');
    ASSERT_TRUE(aGame.IsPaused());
    aBed.ClickCell(8, 4);
    EXPECT_FALSE(aGame.IsPaused());
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
    // Unpaused in this update (as when the window gets its focus back): the click is eaten.
    aBed.Key(' ');
    ASSERT_TRUE(aGame.IsPaused());
    aGame.Pause(false);
    Platform::DebugCapture aDebug;
    aBed.ClickCell(8, 4);
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
    EXPECT_NE(aDebug.Text().find("Mouseclick eaten\n"), std::string::npos);
    aBed.Step();
    aBed.ClickCell(8, 4);
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 1);
}

TEST(GameScreenTest, RightClicksAndTheSidebarDoNothing)
{
    PuzzleBed aBed;
    aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 0);
    aBed.Step();
    aBed.ClickCell(8, 4, -1);
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
    // Over the sidebar the aim stays where it was.
    aBed.mGame->mWidgetManager->MouseMove(PuzzleBed::CellPoint(8, 4).mX, PuzzleBed::CellPoint(8, 4).mY);
    int32_t anAimDir = aScreen->mGrid->mAimDir, anAimIndex = aScreen->mGrid->mAimIndex;
    for (int x : {0, 100, 170}) {
        aBed.mGame->mWidgetManager->MouseMove(x, PuzzleBed::CellPoint(2, 0).mY);
        EXPECT_EQ(aScreen->mGrid->mAimDir, anAimDir) << x;
        EXPECT_EQ(aScreen->mGrid->mAimIndex, anAimIndex) << x;
    }
}

TEST(GameScreenTest, TheTileMasterFollowsTheAim)
{
    PuzzleBed aBed;
    aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 3);
    // (3, 3) is reached from the right only: he walks to row 3 on the right edge.
    Quib::Point aPoint = PuzzleBed::CellPoint(3, 3);
    aBed.mGame->mWidgetManager->MouseMove(aPoint.mX, aPoint.mY);
    aBed.Step(2);
    int32_t anIndex;
    EXPECT_EQ(aScreen->mTileMaster->GetSide(&anIndex), Mozar::DIR_LEFT);
    EXPECT_EQ(anIndex, 3);
    EXPECT_EQ(Quib::Point(aScreen->mTileMaster->mX, aScreen->mTileMaster->mY),
              TileMaster::StandingPoint(aScreen->mGrid, 3, 3));
    // A cell nothing can reach: he walks to that column on his own side.
    aPoint = PuzzleBed::CellPoint(12, 9);
    aBed.mGame->mWidgetManager->MouseMove(aPoint.mX, aPoint.mY);
    aBed.Step(2);
    EXPECT_EQ(aScreen->mTileMaster->GetSide(&anIndex), Mozar::DIR_LEFT);
    EXPECT_EQ(anIndex, 12);
}

} // namespace

namespace {

// The level index of the test folder, with extra text appended to a level's line.
void AddToIndex(PuzzleBed& theBed, const std::string& theLevel, const std::string& theExtra)
{
    std::string aPath = theBed.mDir.File("levels/levels.txt");
    std::string anIndex = TestSupport::ReadFileText(aPath);
    size_t aLevel = anIndex.find("#level#" + theLevel);
    size_t anEnd = anIndex.find("\r\n", aLevel);
    anIndex.insert(anEnd, theExtra);
    TestSupport::WriteFileText(aPath, anIndex);
}

TEST(GameScreenTest, APuzzleFileNameOfAnyLengthLoads)
{
    PuzzleBed aBed;
    std::string aName = std::string(150, 'p') + ".txt";
    TestSupport::WriteFileText(aBed.mDir.File("levels/" + aName),
                               PuzzleTest::PuzzleFile("33333333-0000-4000-8000-000000000001", "Long",
                                                      PuzzleTest::Board16({{{2, 2}, 'X'}, {{2, 3}, '?'}})));
    AddToIndex(aBed, "Flora", "#puzzle#" + aName);
    aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", static_cast<int>(PuzzleTest::FloraPuzzles().size()));
    EXPECT_TRUE(aScreen->mGrid->IsTarget(2, 3));
}

TEST(GameScreenTest, ATutorialLongerThanItsTextsShowsNoTextForTheExtraPuzzle)
{
    PuzzleBed aBed;
    TestSupport::WriteFileText(aBed.mDir.File("levels/extra.txt"),
                               PuzzleTest::PuzzleFile("33333333-0000-4000-8000-000000000002", "Extra",
                                                      PuzzleTest::Board16({{{2, 2}, 'X'}, {{2, 3}, '?'}})));
    AddToIndex(aBed, "Tutorial", "#puzzle#extra.txt");
    auto& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Tutorial", kTutorialPuzzleCount);
    EXPECT_TRUE(aScreen->IsTutorial());
    Quib::MemoryImage aCanvas(nullptr);
    aCanvas.Create(640, 480);
    Quib::Graphics g(&aCanvas);
    aScreen->Draw(&g); // no text past the table's end, and no crash
    aBed.Step(50);
    EXPECT_EQ(aGame.GetDialog(DIALOG_MESSAGE), nullptr) << "no lesson for a puzzle the lessons do not know";
}

} // namespace

// MENU and RESET ask over the play area right of the side bar, the options with all their controls.
TEST(GameScreenTest, MenuAndResetDialogsAreCentredInThePlayArea)
{
    PuzzleBed aBed;
    PuzzleTest::TestGame& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 0);
    ASSERT_NE(aScreen, nullptr);
    aBed.Step(2);
    struct Case {
        const char* mWhat;
        GameButton* mButton;
        int mDialog;
    };
    for (const Case& c : {Case{"MENU", aScreen->mMenuButton, DIALOG_OPTIONS},
                          Case{"RESET", aScreen->mResetButton, DIALOG_RESET_PUZZLE}}) {
        SCOPED_TRACE(c.mWhat);
        aBed.Click(c.mButton->mX + c.mButton->mWidth / 2, c.mButton->mY + c.mButton->mHeight / 2);
        Quib::Dialog* aDialog = aGame.GetDialog(c.mDialog);
        ASSERT_NE(aDialog, nullptr);
        // The play area runs from x 173 to 640: its middle is x 406.
        EXPECT_EQ(aDialog->mX, (640 - 173) / 2 - aDialog->mWidth / 2 + 173);
        EXPECT_EQ(aDialog->mY, 240 - aDialog->mHeight / 2);
        EXPECT_EQ(aDialog->mYesButton->mX >= aDialog->mX, true);
        EXPECT_LE(aDialog->mYesButton->mX + aDialog->mYesButton->mWidth, aDialog->mX + aDialog->mWidth);
        aGame.KillDialog(c.mDialog);
        aGame.Pause(false);
        aBed.Step(2);
    }
}

// A question asked over a paused puzzle (the options, the reset question) stands over the pause
// panel: the panel stays drawn under it.
TEST(GameScreenTest, ThePausePanelStaysUnderAQuestion)
{
    PuzzleBed aBed;
    PuzzleTest::TestGame& aGame = aBed.Start();
    PuzzleTest::InstallTestArt(aGame);
    GameScreen* aScreen = aBed.Play("Flora", 0);
    ASSERT_NE(aScreen, nullptr);
    aBed.Step(2);
    auto aPanelShows = [&] {
        Quib::MemoryImage aCanvas(nullptr);
        aCanvas.Create(640, 480);
        Quib::Graphics g(&aCanvas);
        aScreen->Draw(&g);
        // The panel stands at (220, 60) once faded in, under the half-dark shade.
        const uint32_t aPixel = aCanvas.GetBits()[100 * 640 + 400];
        const uint32_t aWant = 0xE0D0A0;
        for (int aShift : {16, 8, 0}) {
            int aGot = int((aPixel >> aShift) & 0xFF);
            int aShaded = int((aWant >> aShift) & 0xFF) * 127 / 255;
            if (std::abs(aGot - aShaded) > 3)
                return false;
        }
        return true;
    };
    for (int aDialog : {int(DIALOG_OPTIONS), int(DIALOG_RESET_PUZZLE)}) {
        SCOPED_TRACE(aDialog);
        GameButton* aButton = aDialog == DIALOG_OPTIONS ? aScreen->mMenuButton : aScreen->mResetButton;
        aBed.Click(aButton->mX + aButton->mWidth / 2, aButton->mY + aButton->mHeight / 2);
        ASSERT_NE(aGame.GetDialog(aDialog), nullptr);
        aBed.Step(30);
        EXPECT_DOUBLE_EQ(aScreen->mPauseFade, 1.0);
        EXPECT_TRUE(aPanelShows());
        aGame.KillDialog(aDialog);
        aGame.Pause(false);
        aBed.Step(30);
        EXPECT_DOUBLE_EQ(aScreen->mPauseFade, 0.0);
        EXPECT_FALSE(aPanelShows());
    }
}

// A paused puzzle outside the tutorial changes nothing once its panel is down: nothing is marked
// for drawing until the frame's shine comes round.
TEST(GameScreenTest, APausedPuzzleIsDrawnNoMoreOnceThePanelIsDown)
{
    PuzzleBed aBed;
    PuzzleTest::TestGame& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 0);
    ASSERT_NE(aScreen, nullptr);
    aBed.Step(200);
    aScreen->mNextShine = aScreen->mUpdateCount + 100000;
    aScreen->mShine = 1.0;
    aGame.mWidgetManager->KeyDown(32);
    aGame.mWidgetManager->KeyUp(32);
    ASSERT_TRUE(aGame.IsPaused());
    aBed.Step(30);
    EXPECT_DOUBLE_EQ(aScreen->mPauseFade, 1.0);
    aGame.mWidgetManager->mDirtyThisFrame = false;
    for (int i = 0; i < 100; i++) {
        aBed.Step();
        ASSERT_FALSE(aGame.mWidgetManager->mDirtyThisFrame) << "update " << i;
    }
}
