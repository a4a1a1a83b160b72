// End to end in the game: a saved puzzle whose board lists every cell as placed, while its moves
// make no such board, is no solve and no record. The score file and the profile stay byte for byte.
#include <gtest/gtest.h>

#include "game/GameScreen.h"
#include "puzzle/MaxedScores.h"
#include "puzzle/OldGrid.h"
#include "puzzle/UserManager.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/support/TestSupport.h"

using PuzzleTest::PuzzleBed;

TEST(ForgedHistoryTest, ABoardItsMovesDoNotMakeIsNoSolveAndNoRecord)
{
    PuzzleBed aBed;
    auto& aGame = aBed.Start();
    // Four targets in a row, whose record is four shots.
    const PuzzleTest::TemplePuzzle& aPuzzle = PuzzleTest::FloraPuzzles()[3];
    const Uuid aUuid = Uuid::String2Uuid(aPuzzle.mUuid);
    ASSERT_EQ(aGame.mMaxedScores->GetMoves(aUuid), 4);
    ASSERT_TRUE(aGame.mUserManager->Save());
    ASSERT_TRUE(aGame.mMaxedScores->Save());
    const std::string aProfilePath = "users/" + std::to_string(aBed.Player()->mId);
    const std::string aProfile = TestSupport::ReadFileText(aProfilePath);
    const std::string aScores = TestSupport::ReadFileText("levels/maxedscores.txt");
    ASSERT_FALSE(aProfile.empty());
    ASSERT_FALSE(aScores.empty());

    // One shot, and a board with all four targets filled.
    const std::string aHistory = std::string(aPuzzle.mUuid) + "#AL03-1#0303030403050306#03AL03-1#100#\r\n";
    TestSupport::WriteFileText(Mozar::MaxedScores::HistoryPath(aBed.Player()->mId), aHistory);
    GameScreen* aScreen = aBed.Play("Flora", 3, true);
    ASSERT_NE(aScreen, nullptr);
    aBed.Step(300);
    EXPECT_FALSE(aScreen->mGrid->mSolved);
    EXPECT_EQ(aScreen->mGrid->GetMoveCount(), 0);
    EXPECT_EQ(aGame.mResultsScreen, nullptr);
    EXPECT_EQ(aGame.mMaxedScores->GetMoves(aUuid), 4);
    EXPECT_EQ(aBed.Player()->GetCompletedCount(), 0);

    // The game ends, saving what it holds: no record is forged on the way.
    aBed.mGame.reset();
    EXPECT_EQ(TestSupport::ReadFileText(aProfilePath), aProfile);
    EXPECT_EQ(TestSupport::ReadFileText("levels/maxedscores.txt"), aScores);
}
