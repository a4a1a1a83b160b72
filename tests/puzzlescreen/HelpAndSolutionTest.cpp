// The help screen's two boards and the solution screen's replay, headless.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/widgets/Checkbox.h"
#include "game/GameWidgets.h"
#include "game/HelpScreen.h"
#include "game/ResourceTables.h"
#include "game/SolutionScreen.h"
#include "game/TileMaster.h"
#include "tests/puzzle/GridTestSupport.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"

using PuzzleTest::PuzzleBed;

namespace {

// The row 6 of the demonstration board as text: '-' a tile, 'X' fixed, '?' empty target, '0' empty.
std::string DemoRow(HelpDemoBoard* theBoard)
{
    // BoardRows gives one string per row counted from 0, so index 6 is the seventh row. Besides
    // the signs named above, a '+' in the expected rows is a tile standing on a target: column 6
    // turns from '?' to '+' when the first shot lands there.
    return GridTest::BoardRows(*theBoard->mGrid)[6];
}

TEST(HelpScreenTest, TheDemonstrationFillsColumnsSixFiveFourThenEmptiesFourFiveSix)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    HelpDemoBoard aBoard(&aGame);
    // The targets are columns 4 and 6; column 5 is an ordinary cell, so its tile reads '-' where
    // the other two read '+'.
    EXPECT_EQ(DemoRow(&aBoard), "0000?0?X0000");
    EXPECT_EQ(aBoard.mGrid->GetTilesLeft(), 3);
    struct Expect {
        int step;
        const char* row;
    };
    // Shots at 50, 150 and 250 land in columns 6, 5, 4; pulls at 500, 600, 700 take 4, 5, 6.
    const Expect kExpect[] = {{49, "0000?0?X0000"},  {50, "0000?0+X0000"},  {150, "0000?-+X0000"},
                              {250, "0000+-+X0000"}, {499, "0000+-+X0000"}, {500, "0000?-+X0000"},
                              {600, "0000?0+X0000"}, {700, "0000?0?X0000"}, {949, "0000?0?X0000"}};
    // aNext moves on only when its step is met, so the steps in kExpect must rise; one out of
    // order would hold back the entries after it.
    size_t aNext = 0;
    // Update runs before the comparison, so t is the number of updates already made. The pair 49
    // and 50 pins the first shot to the fiftieth update exactly.
    for (int t = 1; t < HelpDemoBoard::kScriptLength && aNext < std::size(kExpect); t++) {
        aBoard.Update();
        if (t == kExpect[aNext].step) {
            EXPECT_EQ(DemoRow(&aBoard), kExpect[aNext].row) << "after step " << t;
            aNext++;
        }
    }
    EXPECT_EQ(aBoard.mState, HELP_FINISHED);
    // The pulls have taken all three tiles back, so both targets stand empty again at the end.
    EXPECT_FALSE(aBoard.mGrid->IsSolved());
    EXPECT_EQ(aBoard.mTileMaster->GetSide(), 1);
    // The pointer glides above the columns it shows: (5 c + 25) x 4.
    EXPECT_DOUBLE_EQ(aBoard.mPointerTo, (5.0 * 6 + 25) * 4);
}

TEST(HelpScreenTest, TheBoardsTakeTurns)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    GameScreen* aScreen = aBed.Play("Flora", 0);
    (void)aScreen;
    // Starting the puzzle can leave songs and sounds in the recorders. Both are emptied so that
    // the counts at the end belong to the help screen alone.
    aGame.mMusic->mCalls.clear();
    aGame.mSamples.clear();
    aGame.ShowHelpScreen();
    HelpScreen* aHelp = aGame.mHelpScreen;
    ASSERT_NE(aHelp, nullptr);
    EXPECT_EQ(aHelp->mDemoBoard->mState, HELP_RUNNING);
    EXPECT_EQ(aHelp->mReplayBoard->mState, HELP_WAITING);
    EXPECT_TRUE(aHelp->mReplayBoard->mHasLevel);
    int aUpdates = 0;
    // The limit on updates makes a turn that never passes on fail the checks below instead of
    // hanging the test.
    while (aHelp->mReplayBoard->mState != HELP_RUNNING && aUpdates < 2000) {
        aBed.Step();
        aUpdates++;
    }
    EXPECT_EQ(aUpdates, HelpDemoBoard::kScriptLength - 1);
    EXPECT_EQ(aHelp->mDemoBoard->mState, HELP_WAITING);
    // The replay board waits for its cover to lift (200 updates), replays the three moves (the
    // first after 25 updates, then one per 100), waits 100 once solved, then fades out and in
    // again (2 x 128).
    aUpdates = 0;
    // Solving has to be remembered as it happens: by the time the demonstration runs again the
    // puzzle has been loaded afresh, and IsSolved no longer tells.
    bool aSolved = false;
    while (aHelp->mDemoBoard->mState != HELP_RUNNING && aUpdates < 3000) {
        aBed.Step();
        aSolved = aSolved || aHelp->mReplayBoard->mGrid->IsSolved();
        aUpdates++;
    }
    EXPECT_TRUE(aSolved);
    // 225 is 25 + 2 x 100 for the three moves, so the turn takes at least 200 + 225 + 100 + 254 =
    // 779 updates. The upper bound, 821, leaves 40 updates of slack for the steps between the
    // phases.
    EXPECT_GE(aUpdates, 200 + 225 + 100 + 2 * 127);
    EXPECT_LE(aUpdates, 200 + 225 + 100 + 2 * 128 + 40);
    EXPECT_EQ(aHelp->mReplayBoard->mState, HELP_WAITING);
    EXPECT_EQ(aHelp->mReplayBoard->mGrid->GetMoveCount(), 0) << "the puzzle is loaded afresh for the next turn";
    // The boards are grids like any other: their tiles sound, and the replay's solve plays the
    // completion sting and fades the music.
    for (int aSound : {SOUND_TILE_MOVING, SOUND_TILE_TARGET, SOUND_TILE_NON_TARGET})
        EXPECT_GT(aGame.CountSamples(aSound), 0) << "sound " << aSound;
    EXPECT_EQ(aGame.CountSamples(SOUND_PUZZLE_COMPLETED), 1);
    EXPECT_NE(aGame.mMusic->Joined().find("FadeOutAll"), std::string::npos);
}

TEST(HelpScreenTest, WithoutTheHelpPuzzleTheTurnsStillGoRound)
{
    // With false the bed writes no help puzzle, no index entry and no score record for it, so the
    // replay board has nothing to load.
    PuzzleBed aBed(false);
    auto& aGame = aBed.Start();
    aBed.Play("Flora", 0);
    aGame.ShowHelpScreen();
    HelpScreen* aHelp = aGame.mHelpScreen;
    ASSERT_NE(aHelp, nullptr);
    EXPECT_FALSE(aHelp->mReplayBoard->mHasLevel);
    // Counts the times the demonstration starts again. It already runs when the screen opens, so
    // that first turn is not counted, and two starts mean the empty replay turn was passed twice.
    int aTurns = 0;
    for (int i = 0; i < 6000 && aTurns < 2; i++) {
        // Read before the step, so that only the update on which the state changes to running adds
        // one, not each update of a running turn.
        int aBefore = aHelp->mDemoBoard->mState;
        aBed.Step();
        aTurns += aBefore != HELP_RUNNING && aHelp->mDemoBoard->mState == HELP_RUNNING;
    }
    EXPECT_EQ(aTurns, 2);
}

TEST(HelpScreenTest, ASolutionThatDoesNotSolveStillEndsTheTurn)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    // Replace the help puzzle's record with one that leaves it unsolved.
    aGame.mMaxedScores->mScores[Uuid::String2Uuid(PuzzleTest::kHelpUuid)].mSolution = "RL0605";
    // Built after the record is replaced, so it cannot have read the three-move solution. RL0605
    // only pulls the loose tile out of row 6, column 5; without the two shots after it the targets
    // in columns 3 and 4 stay empty.
    HelpReplayBoard aBoard(&aGame);
    // There is no help screen here to hand the board its turn, so the test sets the state itself.
    aBoard.mState = HELP_RUNNING;
    int aUpdates = 0;
    while (aBoard.mState == HELP_RUNNING && aUpdates < 5000) {
        aBoard.Update();
        aUpdates++;
    }
    EXPECT_EQ(aBoard.mState, HELP_FINISHED);
    // A count of 0 is that of a freshly loaded puzzle, as after a solved turn.
    EXPECT_EQ(aBoard.mGrid->GetMoveCount(), 0);
}

TEST(HelpScreenTest, TheBoxDecidesWhetherHelpShowsAgain)
{
    for (bool aTicked : {false, true}) {
        // A new game for each case, so the flag saved by the first cannot decide the second.
        PuzzleBed aBed;
        auto& aGame = aBed.Start();
        // Start clears this flag, and it must be set again before Play, which is where it opens
        // the help screen.
        aBed.Player()->SetShowHelp(true);
        aBed.Play("Flora", 0); // the player's flag opens help over the puzzle
        HelpScreen* aHelp = aGame.mHelpScreen;
        ASSERT_NE(aHelp, nullptr);
        EXPECT_TRUE(aGame.IsPaused());
        EXPECT_FALSE(aHelp->mDontShowBox->IsChecked());
        aHelp->mDontShowBox->SetChecked(aTicked, true);
        aHelp->OnButtonRelease(0);
        // The closed screen is gone only after an update, which also flushes the deferred
        // deletions.
        aBed.Step();
        EXPECT_EQ(aGame.mHelpScreen, nullptr);
        EXPECT_FALSE(aGame.IsPaused());
        EXPECT_EQ(aBed.Player()->GetShowHelp(), !aTicked);
    }
}

TEST(HelpScreenTest, TheStartStingWaitsForTheHelpScreen)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    aBed.Player()->SetShowHelp(true);
    aBed.Play("Flora", 0);
    aBed.Step(100);
    EXPECT_EQ(aGame.CountSamples(SOUND_START_OF_PUZZLE), 0);
    aGame.mHelpScreen->OnButtonRelease(0);
    aBed.Step();
    EXPECT_EQ(aGame.CountSamples(SOUND_START_OF_PUZZLE), 1);
    aGame.mMusic->mCalls.clear();
    // With the step on which the sting played, this makes 149 updates; the single step further
    // down is the 150th, on which the song must start.
    aBed.Step(148);
    auto aFadesIn = [&] {
        return std::count(aGame.mMusic->mCalls.begin(), aGame.mMusic->mCalls.end(), std::string("FadeIn(2)"));
    };
    EXPECT_EQ(aFadesIn(), 0);
    aBed.Step();
    EXPECT_EQ(aFadesIn(), 1) << "the in-game music 150 updates after the sting";
}

// ---- The solution screen ------------------------------------------------------------------------------------

struct SolutionBed {
    // Owns the game; the two raw pointers below point into it and are valid only while it lives.
    PuzzleBed mBed;
    PuzzleTest::TestGame* mGame;
    // Copied once when the screen opens and not cleared when it closes. After BACK, look at
    // mGame->mSolutionScreen instead.
    SolutionScreen* mScreen = nullptr;

    // Opens the solution the way a player does, with the hint button of a puzzle in play.
    // thePuzzle is an index into FloraPuzzles, counted from 0.
    explicit SolutionBed(int thePuzzle)
    {
        mGame = &mBed.Start();
        mBed.Play("Flora", thePuzzle);
        mBed.mGame->mGameScreen->OnButtonRelease(GAMESCREEN_HINT);
        mScreen = mGame->mSolutionScreen;
    }
    // Counts the moves on the solution's own grid, not on the one the player left, and needs the
    // screen to be open.
    int Moves() const { return mScreen->mGrid->GetMoveCount(); }
};

TEST(SolutionScreenTest, OpensBehindACurtainWithTheReplayWaiting)
{
    SolutionBed b(3);
    ASSERT_NE(b.mScreen, nullptr);
    EXPECT_TRUE(b.mGame->IsPaused());
    EXPECT_FALSE(b.mGame->mGameScreen->mVisible);
    EXPECT_EQ(b.mGame->CountSamples(SOUND_HINT_SCREEN), 1);
    // The frame lies 4 pixels outside the grid on each side: 166 + 4 = 170, 71 + 4 = 75, and 328 -
    // 2 x 4 = 320 for the board.
    EXPECT_EQ(b.mScreen->mFrameRect, Quib::Rect(166, 71, 328, 328));
    EXPECT_EQ(b.mScreen->mGrid->GetOrigin(), Quib::Point(170, 75));
    // The fade-in takes 185 updates: after 184 it still runs, and the next one ends it.
    b.mBed.Step(184);
    EXPECT_EQ(b.mScreen->mState, SOLUTION_FADING_IN);
    b.mBed.Step();
    EXPECT_EQ(b.mScreen->mState, SOLUTION_IDLE);
    EXPECT_EQ(b.mScreen->mFade, SolutionScreen::kShownFade);
    EXPECT_EQ(b.mScreen->mGrid->mAlpha, 255 - 70);
    b.mBed.Step(300);
    EXPECT_EQ(b.Moves(), 0) << "nothing plays before a button";
    // The puzzle being played is untouched; BACK returns to it.
    b.mScreen->OnButtonRelease(SOLUTION_BACK);
    b.mBed.Step();
    EXPECT_EQ(b.mGame->mSolutionScreen, nullptr);
    EXPECT_TRUE(b.mGame->mGameScreen->mVisible);
    EXPECT_FALSE(b.mGame->IsPaused());
    EXPECT_EQ(b.mGame->mGameScreen->mGrid->GetMoveCount(), 0);
}

TEST(SolutionScreenTest, OneMoveStepsOnceAndDuringTheFadeInOnceItEnds)
{
    SolutionBed b(3);
    b.mScreen->OnButtonRelease(SOLUTION_ONE_MOVE); // during the opening fade-in
    b.mBed.Step(100);
    EXPECT_EQ(b.Moves(), 0);
    // 200 updates in all, 15 past the end of the fade-in, so the press made during it was kept and
    // not lost.
    b.mBed.Step(100);
    EXPECT_EQ(b.Moves(), 1) << "stepped when the fade-in ended";
    // Puzzle 3 has a four-move solution, so the third press still leaves the board unsolved and no
    // fade-out gets in the way.
    for (int aPress = 2; aPress <= 3; aPress++) {
        b.mScreen->OnButtonRelease(SOLUTION_ONE_MOVE);
        b.mBed.Step(100);
        EXPECT_EQ(b.Moves(), aPress);
    }
}

TEST(SolutionScreenTest, AllMovesSolvesFadesAndEachRestartIsSlower)
{
    SolutionBed b(3);
    b.mScreen->OnButtonRelease(SOLUTION_ALL_MOVES);
    EXPECT_TRUE(b.mScreen->mStarted);
    for (int aRun = 0; aRun < 3; aRun++) {
        // The songs are cleared for each run but the samples are not, which is why the sting's
        // count below grows to aRun + 1.
        b.mBed.mGame->mMusic->mCalls.clear();
        int aUpdates = 0;
        while (!b.mScreen->mGrid->IsSolved() && aUpdates < 3000) {
            b.mBed.Step();
            aUpdates++;
        }
        ASSERT_TRUE(b.mScreen->mGrid->IsSolved()) << "run " << aRun;
        // Every solve of a grid plays the completion sting and fades the music, the replay's too.
        EXPECT_EQ(b.mBed.mGame->CountSamples(SOUND_PUZZLE_COMPLETED), aRun + 1);
        EXPECT_NE(b.mBed.mGame->mMusic->Joined().find("FadeOutAll"), std::string::npos);
        // Each restart adds 25 updates to the delay. It is read before the button below starts the
        // next, slower run.
        EXPECT_EQ(b.mScreen->mGrid->mReplayDelay, aRun == 0 ? 25 : aRun == 1 ? 50 : 75);
        // 100 updates solved, then 185 fading out.
        b.mBed.Step(100 + 186);
        EXPECT_EQ(b.mScreen->mFade, SolutionScreen::kHiddenFade) << "run " << aRun;
        EXPECT_EQ(b.mScreen->mState, SOLUTION_IDLE);
        b.mScreen->OnButtonRelease(SOLUTION_ALL_MOVES);
        b.mBed.Step(2); // the fade-out ends at once, then the restart
        EXPECT_EQ(b.mScreen->mState, SOLUTION_FADING_IN);
        EXPECT_EQ(b.Moves(), 0) << "the puzzle is loaded afresh";
    }
}

TEST(SolutionScreenTest, APuzzleWithoutASolutionShowsItsStart)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    // The record is removed before the puzzle starts, so neither the puzzle nor the solution
    // screen can find a best solution for it.
    aGame.mMaxedScores->mScores.erase(Uuid::String2Uuid(PuzzleTest::FloraPuzzles()[3].mUuid));
    aBed.Play("Flora", 3);
    aGame.mGameScreen->OnButtonRelease(GAMESCREEN_HINT);
    SolutionScreen* aScreen = aGame.mSolutionScreen;
    // Each wait of 400 updates outlasts the 185 of the fade-in, so a move held back until its end
    // would show in the count.
    for (int aButton : {SOLUTION_ALL_MOVES, SOLUTION_ONE_MOVE, SOLUTION_ALL_MOVES}) {
        aScreen->OnButtonRelease(aButton);
        aBed.Step(400);
    }
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
}

// The puzzle's file damaged while it is played: the solution is shown on the puzzle as it was read
// when it started, and play goes on.
TEST(SolutionScreenTest, APuzzleFileDamagedInPlayStillShowsItsSolution)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    aBed.Play("Flora", 3);
    TestSupport::WriteFileText(std::string("levels/") + PuzzleTest::FloraPuzzles()[3].mFile, "#uuid#cut");
    aGame.mGameScreen->OnButtonRelease(GAMESCREEN_HINT);
    SolutionScreen* aScreen = aGame.mSolutionScreen;
    ASSERT_NE(aScreen, nullptr);
    // The damaged file no longer holds a usable uuid, so equal uuids show that the puzzle did not
    // come from it.
    EXPECT_EQ(aScreen->mGrid->GetUuid(), aGame.mGameScreen->mGrid->GetUuid());
    aScreen->OnButtonRelease(SOLUTION_ALL_MOVES);
    aBed.Step(600);
    EXPECT_GT(aScreen->mGrid->GetMoveCount(), 0) << "the best solution plays";
}

TEST(SolutionScreenTest, CurtainPanelsSlideOffOneAfterAnother)
{
    struct Case {
        int panel;
        double time;
        int x;
    };
    // In these cases panel p starts at -40 + 140 p and ends at 640 + 40 p, leaving 0.2 p after the
    // first and speeding up with the square of its progress. Panel 4 at 0.9 is halfway through its
    // time from 0.8 to 1.0, so it has covered 0.25 of its way: 520 + 70 = 590.
    const Case kCases[] = {
        {0, 0.0, -40},
        {0, 0.5, -40 + static_cast<int>(680 * 0.25)},
        {0, 1.0, 640},
        {1, 0.2, 100},
        {1, 1.0, 680},
        {4, 0.8, 520},
        {4, 0.9, 520 + static_cast<int>((800 - 520) * 0.25)},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SolutionScreen::CurtainPanelX(c.panel, c.time), c.x) << c.panel << " at " << c.time;
}

} // namespace

namespace {

TEST(SolutionScreenTest, AllMovesAfterTheStepsSolvedTheBoardStartsOver)
{
    // Its first press used to play a replay that had already ended: nothing happened.
    SolutionBed b(0);
    // Lets the 185 updates of the fade-in pass, so that each press below makes its move at once.
    b.mBed.Step(250);
    b.mScreen->OnButtonRelease(SOLUTION_ONE_MOVE);
    b.mBed.Step(100);
    b.mScreen->OnButtonRelease(SOLUTION_ONE_MOVE);
    // Time for the second and last move, the 100 updates solved and the 185 of the fade-out.
    b.mBed.Step(500);
    ASSERT_TRUE(b.mScreen->mGrid->IsSolved());
    ASSERT_EQ(b.mScreen->mFade, SolutionScreen::kHiddenFade);
    b.mScreen->OnButtonRelease(SOLUTION_ALL_MOVES);
    b.mBed.Step(2);
    EXPECT_EQ(b.Moves(), 0);
    EXPECT_EQ(b.mScreen->mState, SOLUTION_FADING_IN);
    b.mBed.Step(400);
    EXPECT_TRUE(b.mScreen->mGrid->IsSolved());
    // Both moves were played again from the start, since the count was 0 after the restart.
    EXPECT_EQ(b.Moves(), 2);
}

} // namespace
