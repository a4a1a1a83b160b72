// Grid update: play time, the solve animation, glints, sway, focus, and the replay of a solution.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/puzzle/GridTestSupport.h"

using GridTest::FakeHost;
using GridTest::MakeBoard;
using GridTest::Settle;
using namespace Mozar;

namespace {

// A 16 x 16 board whose one target (row 8, column 14) is filled by a shot from the left.
std::vector<std::string> SixteenBoard()
{
    std::vector<std::string> aRows(16, std::string(16, '0'));
    aRows[8] = "00000000000000?X";
    return aRows;
}

TEST(ReplayTest, PlayTimeStopsWhenSolvedAndAtRest)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"X?00"});
    aGrid->Update();
    aGrid->Update();
    EXPECT_EQ(aGrid->GetPlayTime(), 20);
    aGrid->SetAim(0, DIR_LEFT);
    ASSERT_TRUE(aGrid->Shoot(true));
    ASSERT_TRUE(aGrid->mSolved);
    int aUpdates = Settle(*aGrid); // 2 cells: the tile rests in the 4th update
    EXPECT_EQ(aUpdates, 4);
    // Once solved, time runs only in updates after one in which a tile moved: the three
    // updates that follow the first update of the flight.
    EXPECT_EQ(aGrid->GetPlayTime(), 20 + 30);
    for (int i = 0; i < 10; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetPlayTime(), 50);
}

TEST(ReplayTest, SolveAnimationWithoutPictureIsDoneAtRest)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"X?00"});
    aGrid->SetAim(0, DIR_LEFT);
    ASSERT_TRUE(aGrid->Shoot(true));
    aGrid->Update();
    EXPECT_FALSE(aGrid->IsSolveAnimationDone());
    EXPECT_EQ(aGrid->GetSolvedFlashAlpha(), 0);
    Settle(*aGrid);
    EXPECT_TRUE(aGrid->IsSolveAnimationDone());
}

TEST(ReplayTest, SolveFadeThenRevealOnSixteenBySixteen)
{
    FakeHost aHost;
    aHost.mHasPicture = true;
    aHost.mPictureWidth = aHost.mPictureHeight = 16;
    aHost.mPicturePixels.assign(256, 0xFF336699);
    auto aGrid = std::make_unique<OldGrid>(&aHost, 16, 16, Quib::Point(0, 0), false, false);
    aGrid->LoadFromText(GridTest::LevelText(SixteenBoard(), "#name#pic"));
    ASSERT_TRUE(aGrid->mHasPicture);
    aGrid->SetAim(8, DIR_RIGHT);
    ASSERT_TRUE(aGrid->Shoot(true));
    EXPECT_EQ(aGrid->mRevealCount, 256);
    int aFadeUpdates = 0, aRevealUpdates = 0, aUpdates = 0;
    int aFlashAtEnd = 0;
    while (!aGrid->IsSolveAnimationDone() && aUpdates < 1000) {
        double aFade = aGrid->mSolveFade;
        int32_t aReveal = aGrid->mRevealCount;
        aGrid->Update();
        aUpdates++;
        aFadeUpdates += aGrid->mSolveFade != aFade;
        aRevealUpdates += aGrid->mRevealCount != aReveal;
        if (aFadeUpdates == 84 && aRevealUpdates == 0)
            aFlashAtEnd = aGrid->GetSolvedFlashAlpha();
    }
    EXPECT_EQ(aFadeUpdates, 84);
    EXPECT_EQ(aGrid->mSolveFade, -1.5);
    EXPECT_EQ(aRevealUpdates, 86);
    EXPECT_EQ(aFlashAtEnd, 255);
    // 14 cells of flight: 27 updates with the tile moving (the fade starts in the 28th, where
    // it lands), 84 of fade, 86 of reveal, then the update that notices the end.
    EXPECT_EQ(aUpdates, 27 + 84 + 86 + 1);
}

TEST(ReplayTest, StartReplayDelays)
{
    FakeHost aHost;
    aHost.mSolution = "AR08-1";
    auto aGrid = std::make_unique<OldGrid>(&aHost, 16, 16, Quib::Point(0, 0), false, false);
    aGrid->LoadFromText(GridTest::LevelText(SixteenBoard()));
    EXPECT_EQ(aGrid->mReplayDelay, 25);
    aGrid->StartReplay(true);
    aGrid->StartReplay(true);
    EXPECT_EQ(aGrid->mReplayDelay, 75);
    aGrid->StartReplay(true);
    EXPECT_EQ(aGrid->mReplayDelay, 75);
    EXPECT_EQ(aGrid->mReplayTimer, 75);
    aGrid->StartReplay(false);
    EXPECT_EQ(aGrid->mReplayDelay, 25);
    EXPECT_TRUE(aGrid->mReplayActive);
    EXPECT_TRUE(aGrid->mReplayPaused);
}

TEST(ReplayTest, NoRecordedSolutionStartsNothing)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"X?00"});
    aGrid->StartReplay(false);
    EXPECT_FALSE(aGrid->mReplayActive);
    aGrid->PlayReplay();
    for (int i = 0; i < 100; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
}

TEST(ReplayTest, ADamagedSolutionStartsNothing)
{
    // Each of these would otherwise aim off the board or apply half a solution.
    const char* kSolutions[] = {"AL00-1RL0199", "AL05-1", "AL00-1AL", "QL00-1", "RL01-1"};
    for (const char* aSolution : kSolutions) {
        FakeHost aHost;
        aHost.mSolution = aSolution;
        auto aGrid = MakeBoard(&aHost, {"X?00", "0-00"});
        aGrid->StartReplay(false);
        EXPECT_FALSE(aGrid->mReplayActive) << aSolution;
        aGrid->PlayReplay();
        for (int i = 0; i < 100; i++)
            aGrid->Update();
        EXPECT_EQ(aGrid->GetMoveCount(), 0) << aSolution;
    }
}

TEST(ReplayTest, StepReplayAppliesExactlyOneMove)
{
    FakeHost aHost;
    aHost.mSolution = "RL0101AL00-1"; // pull the loose tile, then fill the target
    auto aGrid = MakeBoard(&aHost, {"X?00", "0-00"});
    aGrid->StartReplay(false);
    for (int i = 0; i < 100; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetMoveCount(), 0); // paused: nothing without a step
    aGrid->StepReplay();
    aGrid->Update();
    EXPECT_EQ(aGrid->GetMovesText(), "RL0101");
    for (int i = 0; i < 100; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetMoveCount(), 1);
    aGrid->StepReplay();
    aGrid->Update();
    EXPECT_EQ(aGrid->GetMovesText(), "RL0101AL00-1");
    EXPECT_TRUE(aGrid->mSolved);
}

TEST(ReplayTest, PlayedReplaySolvesWithMovesAtTheDelay)
{
    FakeHost aHost;
    aHost.mSolution = "RL0101AL00-1";
    auto aGrid = MakeBoard(&aHost, {"X?00", "0-00"});
    aGrid->StartReplay(false);
    aGrid->PlayReplay();
    for (int i = 0; i < 24; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
    aGrid->Update();
    EXPECT_EQ(aGrid->GetMoveCount(), 1);
    for (int i = 0; i < 25; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetMoveCount(), 2);
    EXPECT_TRUE(aGrid->mSolved);
    EXPECT_TRUE(aGrid->IsReplayFinished());
    EXPECT_TRUE(aGrid->mReplayActive); // the board keeps its replay look
}

TEST(ReplayTest, ReplayStopsAfterItsLastMove)
{
    // The recorded solution does not solve this board: the last move used to be shot again on
    // every update until the supply ran out.
    FakeHost aHost;
    aHost.mSolution = "AR00-1";
    auto aGrid = MakeBoard(&aHost, {"000X", "?0?0", "00?0"});
    ASSERT_EQ(aGrid->GetTilesLeft(), 3);
    aGrid->StartReplay(false);
    aGrid->PlayReplay();
    for (int i = 0; i < 500; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetMovesText(), "AR00-1");
    EXPECT_EQ(aGrid->GetTilesLeft(), 2);
    EXPECT_TRUE(aGrid->IsReplayFinished());
}

TEST(ReplayTest, ReplayWaitsForTilesToComeToRest)
{
    // A fly-through along a 16-cell lane gives its tile back after 32 updates; with one tile in
    // the supply the next move (25 updates later) must wait for it instead of being refused.
    FakeHost aHost;
    aHost.mSolution = "FR00-1AR08-1";
    auto aGrid = std::make_unique<OldGrid>(&aHost, 16, 16, Quib::Point(0, 0), false, false);
    aGrid->LoadFromText(GridTest::LevelText(SixteenBoard()));
    ASSERT_EQ(aGrid->GetTilesLeft(), 1);
    aGrid->StartReplay(false);
    aGrid->PlayReplay();
    int aUpdates = 0;
    while (!aGrid->IsReplayFinished() && aUpdates < 500) {
        aGrid->Update();
        aUpdates++;
    }
    EXPECT_EQ(aGrid->GetMovesText(), "FR00-1AR08-1");
    EXPECT_TRUE(aGrid->mSolved);
    // The first move at update 25, its flight of 16 + 1 cells ends at update 57, and the second
    // move runs in that same update (without the wait it would have been refused at update 50).
    EXPECT_EQ(aUpdates, 25 + 32);
}

TEST(ReplayTest, DamagedReplayMovesDoNothing)
{
    FakeHost aHost;
    aHost.mSolution = "AU99-1RL-500AR-1-1";
    auto aGrid = MakeBoard(&aHost, {"X?00", "0-00"});
    aGrid->StartReplay(false);
    aGrid->PlayReplay();
    for (int i = 0; i < 200; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
    EXPECT_EQ(GridTest::BoardRows(*aGrid), (std::vector<std::string>{"X?00", "0-00"}));
}

TEST(ReplayTest, LoadingSwitchesTheReplayOff)
{
    FakeHost aHost;
    aHost.mSolution = "AL00-1";
    auto aGrid = MakeBoard(&aHost, {"X?00"});
    aGrid->StartReplay(false);
    ASSERT_TRUE(aGrid->mReplayActive);
    aGrid->Clear();
    EXPECT_FALSE(aGrid->mReplayActive);
}

TEST(ReplayTest, GlintSchedule)
{
    FakeHost aHost;
    aHost.mRandomQueue = {700, 5}; // first glint after frame 1200; the next 2001 + 5 later
    OldGrid aGrid(&aHost, 2, 2, Quib::Point(0, 0), false, false);
    ASSERT_EQ(aGrid.mNextGlint, 1200);
    for (int i = 0; i < 1200; i++)
        aGrid.Update();
    EXPECT_FALSE(aGrid.mGlintActive);
    aGrid.Update();
    EXPECT_TRUE(aGrid.mGlintActive);
    EXPECT_EQ(aGrid.mGlintPos, -25.0);
    EXPECT_EQ(aGrid.mNextGlint, 1201 + 2001 + 5);
    EXPECT_DOUBLE_EQ(aGrid.GetGlintIntensity(-25), 1.0);
    EXPECT_NEAR(aGrid.GetGlintIntensity(-15), std::exp(-1.5), 1e-12);
    int aRunning = 0;
    while (aGrid.mGlintActive && aRunning < 1000) {
        aGrid.Update();
        aRunning++;
    }
    EXPECT_EQ(aRunning, 142); // -25 to past 60 in steps of 0.6
    EXPECT_EQ(aGrid.GetGlintIntensity(0), 0.0);
    aGrid.SetGlintEnabled(false);
    for (int i = 0; i < 5000; i++)
        aGrid.Update();
    EXPECT_FALSE(aGrid.mGlintActive);
}

TEST(ReplayTest, NothingMovesWithoutFocus)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"X?00"});
    aGrid->SetAim(0, DIR_LEFT);
    ASSERT_TRUE(aGrid->Shoot(true));
    aHost.mFocus = false;
    for (int i = 0; i < 50; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->mFrame, 0);
    EXPECT_EQ(aGrid->GetPlayTime(), 0);
    EXPECT_EQ(aGrid->mCells[0][1].mTile->mX, 60);
}

TEST(ReplayTest, AimColourSwayAndWobble)
{
    FakeHost aHost;
    OldGrid aGrid(&aHost, 2, 2, Quib::Point(0, 0), false, false);
    EXPECT_EQ(aGrid.mAimColor, Quib::Color(255, 80, 80));
    aGrid.Update();
    // t = (cos(0.05) + 1) / 2 = 0.99938
    EXPECT_EQ(aGrid.mAimColor, Quib::Color(254, 109, 109));
    float aMin = 100, aMax = -100;
    for (int i = 0; i < 200; i++) {
        aGrid.Update();
        aMin = std::min(aMin, aGrid.mAimWobble);
        aMax = std::max(aMax, aGrid.mAimWobble);
    }
    EXPECT_NEAR(aMin, 0.0f, 0.31f);
    EXPECT_NEAR(aMax, 10.0f, 0.31f);
    aGrid.mFrame = 60;
    float aDX, aDY;
    int32_t anAlpha;
    aGrid.GetWobble(1, 2, aDX, aDY, anAlpha);
    EXPECT_FLOAT_EQ(aDX, static_cast<float>(std::sin(0.66 * 2 + 2)));
    EXPECT_FLOAT_EQ(aDY, static_cast<float>(std::sin(0.9 * 2 + 1)));
    EXPECT_EQ(anAlpha,
              static_cast<int>(17 * std::sin(0.66 * 2 + 2) + 110) + static_cast<int>(18 * std::sin(0.9 * 2 + 1) + 110));
}

} // namespace
