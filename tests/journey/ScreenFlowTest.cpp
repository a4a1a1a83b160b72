// The journey's screens through the game's own transitions, headless: each is shown, runs and draws
// without art, and its exits lead where they should.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/CompletionScreen.h"
#include "game/IslandMap.h"
#include "game/ResultsScreen.h"
#include "game/StoryScreen.h"
#include "game/TempleScreen.h"
#include "tests/journey/JourneySupport.h"
#include "tests/support/GameData.h"

using JourneyTest::JourneyBed;
using JourneyTest::JourneyGame;

namespace {

// Runs updates and draws the whole screen each time, as the loop would.
void RunAndDraw(JourneyBed& theBed, int theUpdates)
{
    Quib::MemoryImage aScreen(theBed.mGame.get());
    aScreen.Create(640, 480);
    for (int i = 0; i < theUpdates; ++i) {
        theBed.Step();
        if (i % 50 == 0) {
            Quib::Graphics g(&aScreen);
            for (Quib::Widget* aWidget : theBed.mGame->mWidgetManager->mWidgets) {
                if (!aWidget->mVisible)
                    continue;
                Quib::Graphics aCopy(g);
                aCopy.Translate(aWidget->mX, aWidget->mY);
                aWidget->Draw(&aCopy);
            }
        }
    }
}

} // namespace

// With and without the game's art and fonts: drawing must hold up either way.
class ScreenFlowTest : public ::testing::TestWithParam<bool> { };

TEST_P(ScreenFlowTest, MapTempleResultsCompletionStoryAndBack)
{
    JourneyBed aBed;
    JourneyGame& aGame = aBed.Start();
    if (GetParam())
        REQUIRE_GAMEDATA(aBed.LoadArt() && aBed.LoadFonts(), "the game's art and fonts");
    aBed.SolveTutorial();
    aBed.Solve(1, 0, 8);

    aGame.ShowIslandMap();
    ASSERT_NE(aGame.mIslandMapScreen, nullptr);
    RunAndDraw(aBed, 300);

    aBed.EnterLevel(1);
    aGame.EnterTemple(true);
    aBed.Step();
    ASSERT_EQ(aGame.mIslandMapScreen, nullptr);
    ASSERT_NE(aGame.mTempleScreen, nullptr);
    RunAndDraw(aBed, 300);

    // The last of Flora's nine: the temple is completed.
    aGame.mLevelData->mCurrentPuzzle = 8;
    aGame.PlayPuzzle(false);
    aBed.Step();
    ASSERT_NE(aGame.mGameScreen, nullptr);
    PuzzleResult aResult;
    aResult.mMoves = 2;
    aResult.mTimeMs = 12000;
    aResult.mSolution = JourneyTest::kTempleSolution;
    Uuid aUuid = aBed.TemplePuzzleUuid(1, 8);
    aGame.OnPuzzleFinished(aGame.mGameScreen->mSnapshot, 246, 78, aResult, &aUuid, "Flora 9");
    ASSERT_NE(aGame.mResultsScreen, nullptr);
    EXPECT_EQ(aGame.mResultsScreen->mCompletionKind, COMPLETION_TEMPLE);
    RunAndDraw(aBed, 200);

    aGame.mResultsScreen->OnButtonRelease(0);
    aBed.Step();
    ASSERT_NE(aGame.mCompletionScreen, nullptr);
    RunAndDraw(aBed, 700);

    // Completed, mastered, and the ninth temple puzzle opens Cupid's temple: its story comes first,
    // then the island map.
    EXPECT_EQ(aGame.mCompletionScreen->mMaxedKind, MAXED_TEMPLE);
    EXPECT_TRUE(aGame.mCompletionScreen->mOpenedSomething);
    aGame.mCompletionScreen->OnButtonRelease(1);
    aBed.Step();
    ASSERT_NE(aGame.mStoryScreen, nullptr);
    EXPECT_EQ(aGame.mStoryScreen->GetFileName(), "data/story/FloraCupid.txt");
    RunAndDraw(aBed, 700);
    aGame.mStoryScreen->OnButtonRelease(1);
    aBed.Step();
    EXPECT_NE(aGame.mIslandMapScreen, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Art, ScreenFlowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& theInfo) {
                             return theInfo.param ? std::string("WithArt") : std::string("WithoutArt");
                         });
