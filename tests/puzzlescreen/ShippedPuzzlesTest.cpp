// The game's own puzzles through the puzzle screen: every best solution of the score file played
// by clicks on the screen (the player's way in, not the board's replay) reaches solved with the
// recorded number of moves; and each tutorial lesson walked on the shipped tutorial boards. Skipped
// while the game's levels have not been made.
#include <gtest/gtest.h>

#include "game/Hints.h"
#include "game/ResultsScreen.h"
#include "game/TileMaster.h"
#include "game/Tutorial.h"
#include "puzzle/LevelData.h"
#include "puzzle/MaxedScores.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"

using PuzzleTest::PuzzleBed;

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in a
// test body; inside a helper it would leave only the helper. The do/while wrapper makes it a
// single statement that takes a semicolon.
#define SKIP_WITHOUT_LEVELS()                                                                                          \
    do {                                                                                                               \
        if (PuzzleTest::ShippedLevelsFolder().empty())                                                                 \
            GTEST_SKIP() << "the game's levels have not been made yet";                                                \
    } while (0)

TEST(ShippedPuzzlesTest, EveryBestSolutionPlaysToSolvedByClicks)
{
    SKIP_WITHOUT_LEVELS();
    PuzzleBed aBed(true, PuzzleTest::ShippedLevelsFolder());
    auto& aGame = aBed.Start();
    int aPlayed = 0;
    for (const auto& [aLevelName, aLevel] : aGame.mLevelData->mLevels) {
        if (aLevelName == "Helpscreen")
            continue;
        for (size_t i = 0; i < aLevel.mPuzzles.size(); i++) {
            // Solutions are looked up by the puzzle's id, and an empty text means there is nothing
            // to play, so the puzzle is passed over and not counted in aPlayed.
            std::string aSolution = aGame.mMaxedScores->GetSolution(aLevel.mPuzzles[i].mUuid);
            if (aSolution.empty())
                continue;
            std::string aWhere = aLevelName + " " + aLevel.mPuzzles[i].mFile;
            std::vector<Mozar::Move> aMoves;
            ASSERT_TRUE(Mozar::ParseMoveText(aSolution, 16, 16, aMoves)) << aWhere;
            GameScreen* aScreen = aBed.Play(aLevelName.c_str(), static_cast<int>(i));
            ASSERT_NE(aScreen, nullptr) << aWhere;
            // Lessons open with a message; it is closed as a player would.
            aBed.Step(6);
            // The dialog is looked for only after the six updates above, and the button is
            // released only when a message is really up, because this loop also plays puzzles that
            // have none.
            if (aGame.GetDialog(DIALOG_MESSAGE) != nullptr)
                aGame.OnButtonRelease(DIALOG_MESSAGE + 2000);
            for (size_t m = 0; m < aMoves.size(); m++) {
                int aRow, aCol;
                ASSERT_NE(aMoves[m].mKind, Mozar::MOVE_BOUNCE) << aWhere << ": a bounce cannot be clicked";
                ASSERT_NE(aMoves[m].mKind, Mozar::MOVE_FLYTHROUGH) << aWhere << ": a fly-through cannot be clicked";
                // MoveCell works out the cell to click from the grid as it stands now, so each
                // move has to be translated after the ones before it were played. Translating the
                // whole list up front would use the wrong board.
                ASSERT_TRUE(PuzzleTest::MoveCell(*aScreen->mGrid, aMoves[m], aRow, aCol))
                    << aWhere << ": move " << m + 1 << " " << aMoves[m].ToString() << " does nothing";
                aBed.ClickCell(aRow, aCol);
                // The count is read before any further update, so a click must register at once:
                // after the first click (m = 0) it must be 1. An ignored click is thus reported at
                // its own move and not as an unsolved board at the end.
                ASSERT_EQ(aScreen->mGrid->GetMoveCount(), static_cast<int>(m + 1))
                    << aWhere << ": the click for move " << m + 1 << " " << aMoves[m].ToString() << " on (" << aRow
                    << ", " << aCol << ") did not play it";
                aBed.Step(3);
            }
            // Waits for the results to appear, but for at most 3000 updates, so a puzzle that
            // never finishes fails the checks below instead of hanging the run.
            for (int u = 0; u < 3000 && aGame.mResultsScreen == nullptr; u++)
                aBed.Step();
            EXPECT_TRUE(aScreen->mGrid->IsSolved()) << aWhere;
            EXPECT_EQ(aScreen->mGrid->GetMoveCount(), aGame.mMaxedScores->GetMoves(aLevel.mPuzzles[i].mUuid)) << aWhere;
            EXPECT_NE(aGame.mResultsScreen, nullptr) << aWhere << ": no results";
            // Both screens go before the next puzzle starts. The wait above stops as soon as
            // mResultsScreen is set, so one left over would end it at once for the next puzzle.
            aGame.RemoveScreen(aGame.mResultsScreen);
            aGame.RemoveScreen(aGame.mGameScreen);
            aBed.Step();
            aPlayed++;
        }
    }
    // Without this the test would pass having played nothing, for instance if no solution were
    // found for any puzzle.
    EXPECT_GT(aPlayed, 0);
}

TEST(ShippedPuzzlesTest, TutorialLessonsOnTheShippedBoards)
{
    SKIP_WITHOUT_LEVELS();
    PuzzleBed aBed(true, PuzzleTest::ShippedLevelsFolder());
    auto& aGame = aBed.Start();
    ASSERT_TRUE(aGame.mLevelData->HasLevel("Tutorial"));
    aGame.mLevelData->SetCurrentLevel("Tutorial");
    const auto& aPuzzles = aGame.mLevelData->GetPuzzles();
    // Fatal on a mismatch, because the loop below indexes the list up to kTutorialPuzzleCount.
    ASSERT_EQ(aPuzzles.size(), static_cast<size_t>(kTutorialPuzzleCount));
    // A lesson is recognised by the puzzle's id and must match its position in the level: the
    // walks below use one number to start the puzzle, pick the script and ask for advice.
    for (int i = 0; i < kTutorialPuzzleCount; i++)
        EXPECT_EQ(GetTutorialLesson(aPuzzles[i].mUuid), i) << "tutorial puzzle " << i + 1;
    // The lessons' walks on the shipped boards, clicked on the screen, with each advice checked.
    const auto& aScripts = TutorialTest::Scripts();
    for (int aLesson = 0; aLesson < 8; aLesson++) {
        GameScreen* aScreen = aBed.Play("Tutorial", aLesson);
        aBed.Step(6);
        aGame.OnButtonRelease(DIALOG_MESSAGE + 2000);
        EXPECT_EQ(aScreen->mGrid->GetLooseTileCount(), 0) << "lesson " << aLesson + 1;
        for (size_t s = 0; s < aScripts[aLesson].mSteps.size(); s++) {
            const TutorialTest::Step& aStep = aScripts[aLesson].mSteps[s];
            std::string aWhere = "lesson " + std::to_string(aLesson + 1) + " step " + std::to_string(s + 1);
            // The advice depends on the grid and on the side where the tile master stands, so it
            // is asked for before the click; afterwards it would belong to the next step.
            LessonAdvice anAdvice = AdviseLesson(aLesson, *aScreen->mGrid, aScreen->mTileMaster->GetSide());
            EXPECT_EQ(anAdvice.mHint, aStep.mHint) << aWhere;
            EXPECT_EQ(anAdvice.mRow, aStep.mHintRow) << aWhere;
            EXPECT_EQ(anAdvice.mCol, aStep.mHintCol) << aWhere;
            aBed.ClickCell(aStep.mRow, aStep.mCol);
            ASSERT_EQ(aScreen->mGrid->GetMoveCount(), static_cast<int>(s + 1)) << aWhere << ": the click did nothing";
            // The next round reads the advice from this same grid, so the move is left to settle
            // first.
            aBed.Settle();
        }
        EXPECT_TRUE(aScreen->mGrid->IsSolved()) << "lesson " << aLesson + 1;
        for (int u = 0; u < 3000 && aGame.mResultsScreen == nullptr; u++)
            aBed.Step();
        aGame.RemoveScreen(aGame.mResultsScreen);
        aGame.RemoveScreen(aGame.mGameScreen);
        aBed.Step();
    }
}

} // namespace
