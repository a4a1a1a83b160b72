// The tile master: where he stands and faces, and his throw, shrug, celebration, freeze and idling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "game/Animation.h"
#include "game/TileMaster.h"
#include "tests/puzzlescreen/PuzzleScreenSupport.h"
#include "tests/puzzlescreen/TestArt.h"

namespace {

// A game with the test pictures and the animation library built from them, and a 16 x 16 board.
struct MasterBed {
    // Must stay declared before mGrid: members are initialised in declaration order, and mGrid's
    // initialiser calls GetPuzzleHost on the game.
    PuzzleTest::TestGame mGame;
    Mozar::OldGrid mGrid{mGame.GetPuzzleHost(), 16, 16, Quib::Point(246, 78), false, false};

    // The pictures go in first because the animation library is built from them. The fixed seed
    // makes random choices such as the idle countdown repeat from run to run.
    MasterBed()
    {
        PuzzleTest::InstallTestArt(mGame);
        mGame.mAnimations = new GameAnimations(&mGame);
        std::srand(1234);
    }
};

TEST(TileMasterTest, StandsOutsideTheBoardFacingIt)
{
    MasterBed b;
    TileMaster aMaster(&b.mGame, &b.mGrid);
    ASSERT_NE(aMaster.mPlayer, nullptr);
    EXPECT_EQ(aMaster.GetSide(), 2);
    EXPECT_EQ(Quib::Point(aMaster.mX, aMaster.mY), b.mGrid.CellToScreen(-1, 0, false));
    struct Case {
        int32_t side, index, row, col, sequence;
    };
    // The index counts columns on sides 0 and 2 and rows on sides 1 and 3; the other coordinate is
    // fixed outside the 0 to 15 board. So side 1, index 9 gives row 9, column -2, and sequence 1
    // faces him to the board.
    const Case kCases[] = {{0, 4, 18, 4, 3}, {1, 9, 9, -2, 1}, {2, 15, -1, 15, 0}, {3, 0, 0, 17, 2}};
    for (const Case& c : kCases) {
        // SetAim takes the index first and the side second, the reverse of the order in Case.
        aMaster.SetAim(c.index, c.side);
        aMaster.Update();
        int32_t anIndex = -1;
        EXPECT_EQ(aMaster.GetSide(&anIndex), c.side);
        EXPECT_EQ(anIndex, c.index);
        EXPECT_EQ(Quib::Point(aMaster.mX, aMaster.mY), b.mGrid.CellToScreen(c.row, c.col, true)) << c.side;
        EXPECT_EQ(aMaster.mPlayer->mSequence, c.sequence) << c.side;
    }
}

TEST(TileMasterTest, MovesOneUpdateAfterTheAimAndASecondAimThereChangesNothing)
{
    MasterBed b;
    TileMaster aMaster(&b.mGame, &b.mGrid);
    aMaster.SetAim(5, 3);
    // SetAim only records the wish; he still stands on side 2 until the next Update carries it
    // out.
    EXPECT_EQ(aMaster.GetSide(), 2);
    aMaster.Update();
    EXPECT_EQ(aMaster.GetSide(), 3);
    int32_t aCountdown = aMaster.mIdleCountdown;
    // Arriving at a new place draws a fresh idle countdown from 400 to 599.
    EXPECT_GE(aCountdown, 400);
    EXPECT_LT(aCountdown, 600);
    aMaster.Update();
    EXPECT_EQ(aMaster.mIdleCountdown, aCountdown - 1);
    // The same place again: no restart of the idle countdown, no turn; the moving update runs no
    // idle step either.
    aMaster.mPlayer->SetSequence(0);
    aMaster.SetAim(5, 3);
    aMaster.Update();
    EXPECT_EQ(aMaster.mIdleCountdown, aCountdown - 1);
    // Side 3 goes with sequence 2, so the 0 set by hand survives only if the repeated aim did not
    // turn him.
    EXPECT_EQ(aMaster.mPlayer->mSequence, 0);
}

TEST(TileMasterTest, ThrowReturnsToStandingAfterItsTwoFrames)
{
    MasterBed b;
    TileMaster aMaster(&b.mGame, &b.mGrid);
    aMaster.SetAim(7, 1);
    // No Update comes between the aim and the throw, so Throw itself has to carry out the pending
    // move: the side is already 1 on the next line.
    aMaster.Throw();
    EXPECT_EQ(aMaster.GetSide(), 1);
    EXPECT_EQ(aMaster.GetActionIndex(), TileMaster::ACTION_THROW);
    EXPECT_EQ(aMaster.mPlayer->mSequence, 1);
    // Pins the length exactly: after 19 updates he is still throwing, and the 20th ends it.
    for (int i = 0; i < 19; i++)
        aMaster.Update();
    EXPECT_EQ(aMaster.GetActionIndex(), TileMaster::ACTION_THROW);
    aMaster.Update();
    EXPECT_EQ(aMaster.GetActionIndex(), TileMaster::ACTION_STAND);
}

TEST(TileMasterTest, AShrugPlaysForwardAndBackThenHeStandsFacingDown)
{
    MasterBed b;
    TileMaster aMaster(&b.mGame, &b.mGrid);
    // Side 1 turns him to sequence 1, which makes the shrug's change to sequence 0 visible.
    aMaster.SetAim(3, 1);
    aMaster.Update();
    aMaster.Shrug();
    EXPECT_TRUE(aMaster.mActing);
    EXPECT_EQ(aMaster.GetActionIndex(), TileMaster::ACTION_SHRUG);
    EXPECT_EQ(aMaster.mPlayer->mSequence, 0);
    int aUpdates = 0;
    // The cap keeps a shrug that never ends from hanging the test; the check after the loop then
    // fails.
    while (aMaster.mActing && aUpdates < 500) {
        aMaster.Update();
        aUpdates++;
    }
    EXPECT_FALSE(aMaster.mActing);
    EXPECT_EQ(aMaster.GetActionIndex(), TileMaster::ACTION_STAND);
    EXPECT_EQ(aMaster.mPlayer->mSequence, 0);
    EXPECT_GE(aMaster.mIdleCountdown, 400);
    EXPECT_LT(aMaster.mIdleCountdown, 600);
    // Forward through eight frames and back again takes about twice the frames' time.
    EXPECT_GT(aUpdates, 60);
    EXPECT_LT(aUpdates, 110);
}

TEST(TileMasterTest, LeftAloneHeIdlesAndEachPassPlaysWithoutAPause)
{
    // Updates per pass, indexed by idle action. Entries 0 and 1 only fill the places before action
    // 2, the first one accepted below.
    const int kDurations[] = {0, 0, 20, 50, 40};
    std::set<int> aSeen;
    MasterBed b;
    for (unsigned aSeed = 1; aSeed <= 40; aSeed++) {
        // Reseeded after the bed is made, since its constructor sets a seed of its own, and before
        // each master, so that the rounds can choose different actions and repeats.
        std::srand(aSeed);
        TileMaster aMaster(&b.mGame, &b.mGrid);
        // 500 updates after he is made, the idle countdown runs out.
        for (int i = 0; i < 499; i++)
            aMaster.Update();
        ASSERT_FALSE(aMaster.mActing) << aSeed;
        aMaster.Update();
        ASSERT_TRUE(aMaster.mActing) << aSeed;
        int anAction = aMaster.mIdleAction;
        // Taken before the passes run, as the loop below keeps updating the master.
        int aRepeats = aMaster.mRepeats;
        aSeen.insert(anAction);
        switch (anAction) {
        case 2:
            EXPECT_TRUE(aRepeats >= 3 && aRepeats <= 5) << aRepeats;
            break;
        case 3:
            EXPECT_TRUE(aRepeats >= 2 && aRepeats <= 3) << aRepeats;
            break;
        case 4:
            EXPECT_TRUE(aRepeats >= 2 && aRepeats <= 4) << aRepeats;
            break;
        default:
            // FAIL leaves the test, so an unexpected action never reaches the kDurations lookup.
            FAIL() << "idle action " << anAction;
        }
        int aUpdates = 0;
        // The longest run accepted is 4 passes of action 4, or 160 updates, so the cap is reached
        // only if he never stops.
        while (aMaster.mActing && aUpdates < 1000) {
            aMaster.Update();
            aUpdates++;
        }
        // The match is exact: 3 passes of action 2 must take 60 updates, and a single update of
        // pause between passes would show.
        EXPECT_EQ(aUpdates, aRepeats * kDurations[anAction]) << "seed " << aSeed << " action " << anAction;
    }
    EXPECT_EQ(aSeen, (std::set<int>{2, 3, 4}));
}

TEST(TileMasterTest, CelebrationStaysOnItsLastFrameAndAFrozenMasterNoLongerMoves)
{
    MasterBed b;
    TileMaster aMaster(&b.mGame, &b.mGrid);
    aMaster.SetAim(4, 0);
    aMaster.Update();
    aMaster.Freeze();
    // Celebrating comes after the freeze on purpose: a frozen master must still play his
    // animation, only his place is fixed.
    aMaster.Celebrate();
    for (int i = 0; i < 300; i++)
        aMaster.Update();
    EXPECT_EQ(aMaster.GetActionIndex(), TileMaster::ACTION_CELEBRATE);
    EXPECT_EQ(aMaster.mPlayer->mFrame, 2);
    aMaster.SetAim(9, 2);
    aMaster.Update();
    aMaster.Throw();
    // Update and Throw can each carry out a pending aim, so both are tried; he must still be at
    // side 0, index 4.
    EXPECT_EQ(aMaster.GetSide(), 0);
    EXPECT_EQ(Quib::Point(aMaster.mX, aMaster.mY), b.mGrid.CellToScreen(18, 4, true));
}

TEST(TileMasterTest, WithoutAnimationsHeStillWalks)
{
    // A bare TestGame without pictures or animations leaves mPlayer null, and every call below has
    // to cope with that.
    PuzzleTest::TestGame aGame;
    Mozar::OldGrid aGrid(aGame.GetPuzzleHost(), 16, 16, Quib::Point(0, 0), false, false);
    TileMaster aMaster(&aGame, &aGrid);
    EXPECT_EQ(aMaster.mPlayer, nullptr);
    aMaster.SetAim(2, 3);
    aMaster.Throw();
    aMaster.Shrug();
    // Long enough to outlast any idle countdown of up to 599, so the start of idling is also run
    // without a player.
    for (int i = 0; i < 1000; i++)
        aMaster.Update();
    EXPECT_EQ(aMaster.GetSide(), 3);
}

} // namespace
