// Rules of play on small boards: aiming, shooting, pulling, sticky targets, solving, move text and undo.
#include <gtest/gtest.h>

#include "tests/puzzle/GridTestSupport.h"
#include "tests/support/TestSupport.h"

using GridTest::BoardRows;
using GridTest::FakeHost;
using GridTest::MakeBoard;
using GridTest::Settle;
using namespace Mozar;

namespace {

// c0 c1 c2 c3 c4
const std::vector<std::string> kBoard = {
    "0?0X0", // r0
    "00000", // r1
    "B0-00", // r2
    "0000S", // r3
    "00+00", // r4
};

// One aim and what SetAim and CanShoot should report for it. The pull cell is checked in every
// case, even when canPull is false, because it names the cell where the scan down the lane
// stopped. The landing cell is checked only when canLand or flyThrough is true.
struct AimCase {
    const char* what;
    int dir, index;
    bool canLand;
    int landRow, landCol;
    bool flyThrough, canPull;
    int pullRow, pullCol;
    bool canShoot, bounces;
};

TEST(RulesTest, AimTable)
{
    // dir is the direction of flight, so DIR_UP enters from the bottom row and DIR_LEFT from the
    // last column; idx is a column for vertical aims and a row for horizontal ones. For DIR_LEFT,
    // 2 the scan passes columns 4 and 3 and meets the loose tile in column 2: landing (2, 3), pull
    // cell (2, 2).
    const AimCase kCases[] = {
        // what                          dir        idx land  lr lc  fly    pull   pr pc  shoot  bounce
        {"first cell holds a tile", DIR_UP, 2, false, 4, 2, false, true, 4, 2, false, false},
        {"stops before a loose tile", DIR_DOWN, 2, true, 1, 2, false, true, 2, 2, true, false},
        {"first cell fixed", DIR_DOWN, 3, false, 0, 3, false, false, 0, 3, false, false},
        {"stops before a fixed tile", DIR_UP, 3, true, 1, 3, false, false, 0, 3, true, false},
        {"empty row flies through", DIR_RIGHT, 1, false, 1, 4, true, false, 1, 4, false, false},
        {"from the right", DIR_LEFT, 2, true, 2, 3, false, true, 2, 2, true, false},
        {"first cell a bouncer", DIR_RIGHT, 2, false, 2, 0, false, false, 2, 0, false, false},
        {"stops before a bouncer", DIR_UP, 0, true, 3, 0, false, false, 2, 0, false, true},
        {"empty sticky target is no stopper", DIR_DOWN, 4, false, 4, 4, true, false, 4, 4, false, false},
        {"one cell in front of fixed", DIR_LEFT, 0, true, 0, 4, false, false, 0, 3, true, false},
    };
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, kBoard);
    // The supply must be above zero here, because CanShoot would otherwise refuse for want of a
    // tile and the shoot column would prove nothing about the lanes.
    ASSERT_EQ(aGrid->GetTilesLeft(), 1);
    for (const AimCase& c : kCases) {
        aGrid->SetAim(c.index, c.dir);
        EXPECT_EQ(aGrid->mCanLand, c.canLand) << c.what;
        // When the first cell is already occupied there is no landing, so the landing numbers in
        // those rows of the table are only fillers.
        if (c.canLand || c.flyThrough) {
            EXPECT_EQ(aGrid->mLandingRow, c.landRow) << c.what;
            EXPECT_EQ(aGrid->mLandingCol, c.landCol) << c.what;
        }
        EXPECT_EQ(aGrid->mFlyThrough, c.flyThrough) << c.what;
        EXPECT_EQ(aGrid->mCanPull, c.canPull) << c.what;
        // An empty lane has no stopper, and the far cell is reported instead: (1, 4) for row 1
        // shot to the right.
        EXPECT_EQ(aGrid->mPullRow, c.pullRow) << c.what;
        EXPECT_EQ(aGrid->mPullCol, c.pullCol) << c.what;
        // Starts as the opposite of the expected value, so the check fails if CanShoot leaves its
        // output argument unwritten.
        bool aBounces = !c.bounces;
        EXPECT_EQ(aGrid->CanShoot(aBounces), c.canShoot) << c.what;
        EXPECT_EQ(aBounces, c.bounces) << c.what;
    }
}

TEST(RulesTest, AimOffTheBoardAllowsNothing)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, kBoard);
    // Pairs of index and direction: one past the last column, one before the first row, far
    // outside, and a valid index with a direction that does not exist.
    const std::pair<int32_t, int32_t> kAims[] = {{5, DIR_UP}, {-1, DIR_LEFT}, {99, DIR_RIGHT}, {0, 7}};
    for (auto [anIndex, aDir] : kAims) {
        aGrid->SetAim(anIndex, aDir);
        bool aBounces;
        EXPECT_FALSE(aGrid->CanShoot(aBounces));
        EXPECT_FALSE(aGrid->Shoot(true));
        EXPECT_FALSE(aGrid->Pull(true, true));
        EXPECT_EQ(aGrid->GetPullPosition(), -1);
        // The results of these two calls are not looked at; the checks after the loop show that
        // they changed nothing. One tile is still in supply, so it is the bad aim and not a lack
        // of tiles that stops them.
        aGrid->PutBackTile(2);
        aGrid->ReverseFlyThrough();
    }
    EXPECT_EQ(BoardRows(*aGrid), kBoard);
    EXPECT_EQ(aGrid->GetTilesLeft(), 1);
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
    EXPECT_TRUE(aHost.mSounds.empty());
}

TEST(RulesTest, ShootAddsAtOnceAndTheTileFliesAfter)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, kBoard);
    aGrid->SetAim(3, DIR_UP);
    ASSERT_TRUE(aGrid->Shoot(true));
    // The cell is filled, the supply reduced and the move recorded inside Shoot, before any
    // Update. Only the animation is still to come, so rules that read the board never have to wait
    // for the flight.
    EXPECT_TRUE(aGrid->HasTile(1, 3));
    EXPECT_EQ(aGrid->GetTilesLeft(), 0);
    // Add, upwards, lane 03, and -1 because a shot has no position of its own.
    EXPECT_EQ(aGrid->GetMovesText(), "AU03-1");
    EXPECT_EQ(aGrid->GetMoveCount(), 1);
    EXPECT_EQ(aHost.mTaken, 1);
    EXPECT_EQ(aHost.mSounds, std::vector<int32_t>{SOUND_TILE_MOVING});
    // The aim is recomputed: the lane now stops in front of the new tile.
    EXPECT_EQ(aGrid->mLandingRow, 2);
    // 3 cells from the entry row to row 1: 6 updates, then the non-target landing sound.
    for (int i = 0; i < 5; i++)
        aGrid->Update();
    EXPECT_TRUE(aGrid->mCells[1][3].mTile->IsMoving());
    aGrid->Update();
    EXPECT_FALSE(aGrid->mCells[1][3].mTile->IsMoving());
    EXPECT_EQ(aHost.mSounds.back(), SOUND_TILE_NON_TARGET);
    // No tile left: refused, nothing recorded.
    aGrid->SetAim(1, DIR_RIGHT);
    // Row 1 still has a free landing in front of the tile in column 3, so the empty supply is the
    // only reason for this refusal.
    EXPECT_FALSE(aGrid->Shoot(true));
    EXPECT_EQ(aGrid->GetMoveCount(), 1);
}

TEST(RulesTest, BounceAndFlyThroughGiveTheTileBackWhenTheFlightEnds)
{
    // updatesToGiveBack is the exact update in which the tile returns to the supply: two updates
    // for each cell up to the turning point or past the far edge.
    struct Case {
        const char* what;
        int dir, index;
        const char* record;
        int updatesToGiveBack;
    };
    const Case kCases[] = {
        {"bounce off the bouncer", DIR_UP, 0, "BU00-1", 2},     // one cell to the landing
        {"fly through a row of 5", DIR_RIGHT, 1, "FR01-1", 10}, // 2 updates per cell, 5 cells
        {"fly past an empty sticky", DIR_DOWN, 4, "FD04-1", 10},
    };
    for (const Case& c : kCases) {
        FakeHost aHost;
        auto aGrid = MakeBoard(&aHost, kBoard);
        aGrid->SetAim(c.index, c.dir);
        ASSERT_TRUE(aGrid->Shoot(true)) << c.what;
        EXPECT_EQ(aGrid->GetMovesText(), c.record) << c.what;
        // A bouncing or passing tile is never entered in a cell, so the board reads the same while
        // it is in the air.
        EXPECT_EQ(BoardRows(*aGrid), kBoard) << c.what;
        EXPECT_EQ(aGrid->GetTilesLeft(), 0) << c.what;
        // Stops one update short, so that the next two checks pin the return to a single update: 9
        // and then 1 for a row of five.
        for (int i = 0; i < c.updatesToGiveBack - 1; i++)
            aGrid->Update();
        EXPECT_EQ(aGrid->GetTilesLeft(), 0) << c.what;
        aGrid->Update();
        EXPECT_EQ(aGrid->GetTilesLeft(), 1) << c.what;
        EXPECT_EQ(aHost.mPushed, 1) << c.what;
        // A bounced tile is still flying back out at this point. Letting it finish shows that
        // leaving the board does not hand it back a second time.
        Settle(*aGrid);
        EXPECT_EQ(aGrid->GetTilesLeft(), 1) << c.what;
        EXPECT_EQ(aHost.mPushed, 1) << c.what;
        EXPECT_FALSE(aGrid->mSolved) << c.what;
    }
}

TEST(RulesTest, BounceWobblesTheBouncerAndTheTilesBehindIt)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"0000", "0000", "-B00", "0000"});
    // The board has no empty target to earn a supply, so the one tile the shot needs is set by
    // hand.
    aGrid->mTilesLeft = 1;
    aGrid->SetAim(2, DIR_LEFT);
    ASSERT_TRUE(aGrid->Shoot(true));
    for (int i = 0; i < 4; i++)
        aGrid->Update(); // two cells to the landing at (2, 2)
    EXPECT_TRUE(aGrid->mCells[2][1].mTile->mBumpActive);
    EXPECT_TRUE(aGrid->mCells[2][0].mTile->mBumpActive);
    // The wobble follows the incoming shot, not the tile's way back.
    EXPECT_EQ(aGrid->mCells[2][1].mTile->mBumpDir, DIR_LEFT);
}

TEST(RulesTest, PullTakesTheFirstTileAndRecordsItsOwnPlace)
{
    // Two tiles in column 2; pulling from the bottom takes the one in row 3. The record must name
    // row 3, not the tile in row 1 that the recomputed aim shows next.
    FakeHost aHost;
    // Seen from the bottom, row 4 is empty and row 3 holds the first tile, so the pull position, a
    // row in a vertical lane, is 3.
    auto aGrid = MakeBoard(&aHost, {"00?0", "00-0", "0000", "00-0", "0000"});
    aGrid->SetAim(2, DIR_UP);
    ASSERT_EQ(aGrid->GetPullPosition(), 3);
    // The first argument records the move and the second forces the pull past a sticky target.
    ASSERT_TRUE(aGrid->Pull(true, false));
    EXPECT_EQ(aGrid->GetMovesText(), "RU0203");
    EXPECT_FALSE(aGrid->HasTile(3, 2));
    EXPECT_EQ(aGrid->mPullRow, 1);
    EXPECT_EQ(aHost.mPushed, 1);
    // Undo puts the tile back where it was.
    aGrid->SetAim(2, DIR_UP);
    // PutBackTile gets only the position along the lane; the column comes from the current aim, so
    // SetAim has to run first.
    aGrid->PutBackTile(Move::FromString("RU0203").mPosition);
    // Undo takes two steps: putting the tile back restores the board, and dropping the move
    // restores the history.
    aGrid->DropLastMove();
    EXPECT_TRUE(aGrid->HasTile(3, 2));
    EXPECT_TRUE(aGrid->HasTile(1, 2));
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
    EXPECT_EQ(aGrid->GetMovesText(), "");
    // The put-back takes a tile from the host's supply again, which balances the push made by the
    // pull.
    EXPECT_EQ(aHost.mTaken, 1);
}

TEST(RulesTest, PullRefusals)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, kBoard);
    struct Case {
        const char* what;
        int dir, index;
    };
    const Case kCases[] = {
        {"fixed first", DIR_DOWN, 3},
        {"bouncer first", DIR_RIGHT, 2},
        {"empty lane", DIR_RIGHT, 1},
        {"fixed stopper", DIR_UP, 3},
    };
    for (const Case& c : kCases) {
        aGrid->SetAim(c.index, c.dir);
        EXPECT_FALSE(aGrid->Pull(true, false)) << c.what;
        // Forcing does not free fixed tiles or bouncers.
        EXPECT_FALSE(aGrid->Pull(true, true)) << c.what;
        // Unlike mPullRow and mPullCol, which still name the stopping cell, this gives -1 whenever
        // nothing can be pulled.
        EXPECT_EQ(aGrid->GetPullPosition(), -1) << c.what;
    }
    EXPECT_EQ(BoardRows(*aGrid), kBoard);
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
}

TEST(RulesTest, StickyTargetKeepsItsTileExceptForAForcedPull)
{
    FakeHost aHost;
    // The second target stays empty, so filling the sticky one does not solve the puzzle; a solved
    // board would refuse the forced pull below.
    auto aGrid = MakeBoard(&aHost, {"XS00", "000?"});
    ASSERT_EQ(aGrid->GetTilesLeft(), 2);
    aGrid->SetAim(0, DIR_LEFT);
    ASSERT_TRUE(aGrid->Shoot(true));
    Settle(*aGrid);
    // The landing on a sticky target starts the target sound twice.
    EXPECT_EQ(aHost.mSounds, (std::vector<int32_t>{SOUND_TILE_MOVING, SOUND_TILE_TARGET, SOUND_TILE_TARGET}));
    // Kind 3 is a tile resting on a sticky target; the kind follows from the cell the tile sits
    // in.
    EXPECT_EQ(aGrid->mCells[0][1].mTile->GetKind(), 3);
    aGrid->SetAim(0, DIR_LEFT);
    EXPECT_FALSE(aGrid->mCanPull);
    EXPECT_FALSE(aGrid->Pull(true, false));
    int32_t aDir, anIndex;
    // The search obeys the same rule as Pull: the lanes to this tile are open, yet it finds no aim
    // because the tile is stuck.
    EXPECT_FALSE(aGrid->FindAimToPull(0, 1, -1, aDir, anIndex));
    EXPECT_TRUE(aGrid->Pull(false, true));
    EXPECT_FALSE(aGrid->HasTile(0, 1));
    // The shot took the supply from 2 to 1 and the forced pull brings it back to 2.
    EXPECT_EQ(aGrid->GetTilesLeft(), 2);
    EXPECT_EQ(aGrid->GetMoveCount(), 1); // the unrecorded pull adds nothing
}

TEST(RulesTest, TheShotThatFillsTheLastTargetSolvesAtOnce)
{
    FakeHost aHost;
    auto aBoard = MakeBoard(&aHost, {"X?00", "-000"}); // the loose tile does not matter
    // Two tiles, so that one is left after the solving shot. The later refusals then come from the
    // solved state and not from an empty supply.
    aBoard->mTilesLeft = 2;
    aBoard->SetAim(0, DIR_LEFT);
    ASSERT_TRUE(aBoard->Shoot(true));
    // mSolved is set inside Shoot, while IsSolved also waits for the tiles to come to rest. Code
    // that needs the finished picture has to ask IsSolved.
    EXPECT_TRUE(aBoard->mSolved);
    EXPECT_EQ(aHost.mSounds, (std::vector<int32_t>{SOUND_TILE_MOVING, SOUND_PUZZLE_COMPLETED}));
    EXPECT_EQ(aHost.mMusicFades, 1);
    EXPECT_TRUE(aBoard->mGlintActive);
    EXPECT_EQ(aBoard->mGlintPos, -25.0);
    aBoard->Update();
    EXPECT_FALSE(aBoard->IsSolved()); // the tile is still flying
    // Once solved, nothing changes the board any more.
    aBoard->SetAim(1, DIR_LEFT);
    // Row 1 offers a free landing at (1, 1), so an unsolved board would accept this shot.
    EXPECT_FALSE(aBoard->Shoot(true));
    aBoard->SetAim(0, DIR_LEFT);
    EXPECT_FALSE(aBoard->Pull(true, true));
    aBoard->SetAim(3, DIR_DOWN);
    aBoard->PutBackTile(0);
    // Column 3 is empty and a tile is in supply, so only the solved state stops the put-back and
    // the reverse flight.
    aBoard->ReverseFlyThrough();
    EXPECT_FALSE(aBoard->HasTile(0, 3));
    EXPECT_EQ(aBoard->GetTilesLeft(), 1);
    Settle(*aBoard);
    EXPECT_TRUE(aBoard->IsSolved());
    // The refused shot and pull left no trace in the history.
    EXPECT_EQ(aBoard->GetMovesText(), "AL00-1");
}

TEST(RulesTest, ALevelWithNoEmptyTargetIsSolvedByItsFirstShot)
{
    FakeHost aHost;
    auto aBoard = MakeBoard(&aHost, {"+00", "000"});
    // The only target is already filled when the board loads, but the solved check is made by a
    // shot and not by loading.
    EXPECT_FALSE(aBoard->mSolved);
    aBoard->mTilesLeft = 1;
    aBoard->SetAim(1, DIR_RIGHT); // an empty row: a fly-through
    ASSERT_TRUE(aBoard->Shoot(true));
    EXPECT_TRUE(aBoard->mSolved);
}

TEST(RulesTest, BumpTilesAmplitudesAndHolds)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"0------", "0-0-000", "0000000"});
    struct Case {
        int row, col, dir;
        std::vector<std::pair<int, int>> expect; // amplitude, hold of the tiles from the cell on
    };
    // The first amplitude depends on the cells from the start to the edge, capped at 4, and not on
    // the tiles found: 2 * (cells - 1), then 2 less per tile, while the hold grows by 2 from 2.
    // From (1, 0) six cells lie ahead, capped to 4, so the lone tile gets 6. From (0, 4) two cells
    // give 2 and 0.
    const Case kCases[] = {
        {0, 4, DIR_RIGHT, {{2, 2}, {0, 4}}},                 // two cells to the edge
        {0, 0, DIR_RIGHT, {{6, 2}, {4, 4}, {2, 6}, {0, 8}}}, // at most 4
        {1, 0, DIR_RIGHT, {{6, 2}}},                         // stops at the first empty cell
        {0, 0, DIR_UP, {}},                                  // no cell beyond
    };
    for (const Case& c : kCases) {
        // No Update runs between the cases, so wobbles from the previous case would still be
        // active and spoil the count below.
        for (Tile* aTile : aGrid->mTiles)
            aTile->mBumpActive = false;
        aGrid->BumpTiles(c.row, c.col, c.dir);
        int32_t aCol = c.col, aRow = c.row;
        for (const auto& [anAmplitude, aHold] : c.expect) {
            // Steps before reading, because the start cell itself is not bumped. The column is
            // passed before the row, the reverse of the order BumpTiles uses.
            StepInDirection(aCol, aRow, c.dir, 1);
            Tile* aTile = aGrid->mCells[aRow][aCol].mTile;
            ASSERT_NE(aTile, nullptr);
            EXPECT_TRUE(aTile->mBumpActive) << aRow << "," << aCol;
            EXPECT_EQ(aTile->mBumpAmplitude, anAmplitude) << aRow << "," << aCol;
            EXPECT_EQ(aTile->mBumpHold, aHold) << aRow << "," << aCol;
        }
        // Counting over the whole board shows that no other tile was touched, such as the fifth
        // one in row 0 or the one behind the gap in row 1.
        int32_t aBumped = 0;
        for (Tile* aTile : aGrid->mTiles)
            aBumped += aTile->mBumpActive;
        EXPECT_EQ(aBumped, static_cast<int32_t>(c.expect.size())) << c.row << "," << c.col;
    }
}

TEST(RulesTest, FindAimForCell)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"0000", "0X00", "0000", "00B0"});
    struct Case {
        // preferred is the direction to use if it reaches the cell, or -1 for no wish.
        int row, col, preferred;
        bool found;
        int dir, index;
    };
    // A cell can be reached when a tile that is no bouncer lies just behind it and the way in is
    // free. (0, 1) has the fixed tile (1, 1) below it, so a downward shot in column 1 stops there;
    // (2, 3) has no tile next to it, so every shot would pass.
    const Case kCases[] = {
        {0, 1, -1, true, DIR_DOWN, 1}, {1, 0, -1, true, DIR_RIGHT, 1}, {1, 2, -1, true, DIR_LEFT, 1},
        {2, 1, -1, true, DIR_UP, 1},   {2, 2, -1, false, 0, 0}, // only a bouncer next to it
        {1, 1, -1, false, 0, 0},       {4, 0, -1, false, 0, 0}, // a tile; off the board
        {2, 3, -1, false, 0, 0},
    };
    for (const Case& c : kCases) {
        int32_t aDir = -9, anIndex = -9;
        EXPECT_EQ(aGrid->FindAimForCell(c.row, c.col, c.preferred, aDir, anIndex), c.found) << c.row << "," << c.col;
        if (c.found) {
            EXPECT_EQ(aDir, c.dir) << c.row << "," << c.col;
            EXPECT_EQ(anIndex, c.index) << c.row << "," << c.col;
            // A shot along that aim stops exactly in the cell.
            aGrid->SetAim(anIndex, aDir);
            EXPECT_TRUE(aGrid->mCanLand);
            EXPECT_EQ(aGrid->mLandingRow, c.row);
            EXPECT_EQ(aGrid->mLandingCol, c.col);
        }
    }
    // Cell (0, 1) has two stoppers here: (1, 1) for a downward shot and (0, 0) for one to the
    // left. That makes the choice between candidates visible.
    auto aTwo = MakeBoard(&aHost, {"X000", "0X00"});
    int32_t aDir, anIndex;
    ASSERT_TRUE(aTwo->FindAimForCell(0, 1, -1, aDir, anIndex));
    EXPECT_EQ(aDir, DIR_DOWN);
    ASSERT_TRUE(aTwo->FindAimForCell(0, 1, DIR_LEFT, aDir, anIndex));
    EXPECT_EQ(aDir, DIR_LEFT);
    // The index changes meaning with the direction: row 0 for the shot to the left, where the
    // downward one used column 1.
    EXPECT_EQ(anIndex, 0);
    ASSERT_TRUE(aTwo->FindAimForCell(0, 1, DIR_UP, aDir, anIndex));
    EXPECT_EQ(aDir, DIR_DOWN); // not a candidate: the lowest one
}

TEST(RulesTest, FindAimToPull)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"0-0", "0X0", "-0+"});
    int32_t aDir, anIndex;
    // The tile can be reached from the left, from the right and from above; without a wish the
    // lowest direction value wins, which is DIR_RIGHT.
    ASSERT_TRUE(aGrid->FindAimToPull(0, 1, -1, aDir, anIndex));
    EXPECT_EQ(aDir, DIR_RIGHT);
    EXPECT_EQ(anIndex, 0);
    ASSERT_TRUE(aGrid->FindAimToPull(0, 1, DIR_DOWN, aDir, anIndex));
    EXPECT_EQ(aDir, DIR_DOWN);
    EXPECT_EQ(anIndex, 1);
    // A wish that cannot be met is not an error: the search falls back to the lowest direction
    // that works.
    ASSERT_TRUE(aGrid->FindAimToPull(0, 1, DIR_UP, aDir, anIndex)); // blocked from below
    EXPECT_EQ(aDir, DIR_RIGHT);
    EXPECT_FALSE(aGrid->FindAimToPull(1, 1, -1, aDir, anIndex)); // fixed
    EXPECT_FALSE(aGrid->FindAimToPull(1, 0, -1, aDir, anIndex)); // empty
    EXPECT_FALSE(aGrid->FindAimToPull(3, 0, -1, aDir, anIndex)); // off the board
    ASSERT_TRUE(aGrid->FindAimToPull(2, 2, -1, aDir, anIndex));  // placed tiles can be pulled
    // Several directions reach this tile, so the test does not fix one; it aims with the answer
    // and checks that the aim really points at (2, 2).
    aGrid->SetAim(anIndex, aDir);
    EXPECT_TRUE(aGrid->mCanPull);
    EXPECT_EQ(aGrid->mPullRow, 2);
    EXPECT_EQ(aGrid->mPullCol, 2);
}

TEST(RulesTest, MoveTextTable)
{
    struct Case {
        const char* text;
        Move move;
        const char* formatted;
    };
    // A group has six characters: kind, direction, two for the lane and two for the position, with
    // -1 for none. FromString is lenient: an unknown kind reads as add, an unknown direction as
    // up, and missing or unreadable numbers as 0. In "aR 7x9" the lane " 7" gives 7 and the
    // position "x9" gives 0.
    const Case kCases[] = {
        {"AU05-1", {DIR_UP, 5, -1, MOVE_ADD}, "AU05-1"},
        {"RU0503", {DIR_UP, 5, 3, MOVE_REMOVE}, "RU0503"},
        {"BL1200", {DIR_LEFT, 12, 0, MOVE_BOUNCE}, "BL1200"},
        {"FD31-1", {DIR_DOWN, 31, -1, MOVE_FLYTHROUGH}, "FD31-1"},
        {"RR0015", {DIR_RIGHT, 0, 15, MOVE_REMOVE}, "RR0015"},
        {"XQ0102", {DIR_UP, 1, 2, MOVE_ADD}, "AU0102"},
        {"A", {DIR_UP, 0, 0, MOVE_ADD}, "AU0000"},
        {"aR 7x9", {DIR_RIGHT, 7, 0, MOVE_ADD}, "AR0700"},
    };
    for (const Case& c : kCases) {
        Move aMove = Move::FromString(c.text);
        EXPECT_EQ(aMove, c.move) << c.text;
        // Malformed text does not come back as it was; it is written in its normal form, so "A"
        // becomes "AU0000".
        EXPECT_EQ(aMove.ToString(), c.formatted) << c.text;
    }
    EXPECT_EQ(Move::Format(DIR_LEFT, 3, -1, MOVE_BOUNCE), "BL03-1");
    // A default move has lane and position -1, which differs from the zeros that short text
    // yields.
    EXPECT_EQ(Move(), (Move{0, -1, -1, 0}));
}

TEST(RulesTest, ParseMoveTextChecksEveryGroup)
{
    // A 5-row, 7-column board: vertical lanes 0..6 of 5 cells, horizontal lanes 0..4 of 7 cells.
    struct Case {
        const char* what;
        const char* text;
        bool ok;
    };
    // Unlike Move::FromString, this parser refuses whatever does not fit the board. The limit for
    // a position is the length of the lane: 4 is the last one in a column and 6 the last one in a
    // row, so RU0604 and RL0406 pass while RU0505 and RL0407 fail. Only a pull has a position; the
    // other kinds must carry -1.
    const Case kCases[] = {
        {"empty text", "", true},
        {"every kind", "AU06-1RU0604BR04-1FL00-1RL0406RD0000", true},
        {"unknown kind", "XU05-1", false},
        {"lower-case kind", "aU05-1", false},
        {"unknown direction", "AQ05-1", false},
        {"column past the board", "AU07-1", false},
        {"row past the board", "AR05-1", false},
        {"negative edge", "AU-1-1", false},
        {"blank in a number", "AU 5-1", false},
        {"shot with a position", "AU0502", false},
        {"pull without a position", "RU05-1", false},
        {"pull beyond the lane", "RU0505", false},
        {"pull along a row beyond it", "RL0407", false},
        {"trailing partial group", "AU05-1AU", false},
        {"a bad group late", "AU05-1RU0503AU0X-1", false},
    };
    for (const Case& c : kCases) {
        // Holds a known move beforehand, so a parser that stored the good groups before meeting a
        // bad one would be caught.
        std::vector<Move> aMoves = {Move{1, 2, 3, 1}};
        EXPECT_EQ(ParseMoveText(c.text, 5, 7, aMoves), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(aMoves, (std::vector<Move>{Move{1, 2, 3, 1}})) << c.what << ": left alone";
        }
    }
    std::vector<Move> aMoves;
    ASSERT_TRUE(ParseMoveText("RU0604FL00-1", 5, 7, aMoves));
    EXPECT_EQ(aMoves, (std::vector<Move>{{DIR_UP, 6, 4, MOVE_REMOVE}, {DIR_LEFT, 0, -1, MOVE_FLYTHROUGH}}));
    // A zero byte inside a std::string is no end of text to the parser.
    EXPECT_FALSE(ParseMoveText(std::string("AU05-1A\0"
                                           "05-1",
                                           12),
                               5, 7, aMoves));
}

TEST(RulesTest, UndoPrimitivesSayWhetherTheyActed)
{
    FakeHost aHost;
    // One spare tile: a fly-through takes it into the air, so its reverse flight has none until
    // the tile is back; a put-back into an occupied cell does nothing.
    auto aGrid = MakeBoard(&aHost, {"0000", "X0-?", "0000"});
    // One empty target is matched by one loose tile, so there is no spare until that tile is
    // pulled.
    ASSERT_EQ(aGrid->GetTilesLeft(), 0);
    aGrid->SetAim(1, DIR_LEFT);
    ASSERT_TRUE(aGrid->Pull(true, false)); // the loose tile: one spare
    Settle(*aGrid);
    aGrid->SetAim(0, DIR_RIGHT);
    ASSERT_TRUE(aGrid->Shoot(true)); // empty row 0: flies through, the spare is in the air
    ASSERT_EQ(aGrid->GetTilesLeft(), 0);
    aGrid->SetAim(0, DIR_RIGHT);
    // The aim is valid and the row is empty; the only thing missing is the tile still in flight.
    EXPECT_FALSE(aGrid->ReverseFlyThrough());
    Settle(*aGrid);
    aGrid->SetAim(0, DIR_RIGHT);
    // Settling brought the tile back to the supply, so the same call now succeeds.
    EXPECT_TRUE(aGrid->ReverseFlyThrough());
    Settle(*aGrid);
    aGrid->SetAim(1, DIR_LEFT);
    EXPECT_FALSE(aGrid->PutBackTile(9)) << "off the board";
    EXPECT_FALSE(aGrid->PutBackTile(0)) << "a fixed cell";
    // Position 2 was emptied by the pull at the start, and filling it uses up the spare tile.
    EXPECT_TRUE(aGrid->PutBackTile(2));
    EXPECT_EQ(aGrid->GetTilesLeft(), 0);
    EXPECT_FALSE(aGrid->PutBackTile(3)) << "no spare tile";
}

TEST(RulesTest, RestoreMovesTakesWholeGroupsOnly)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, kBoard);
    // The last group has only four characters and is dropped, while the two whole ones are kept.
    // The lanes are not checked against the board: lane 5 is accepted although the columns here
    // end at 4.
    aGrid->RestoreMoves("AU05-1RU0503BL12");
    EXPECT_EQ(aGrid->GetMoveCount(), 2);
    EXPECT_EQ(aGrid->GetMovesText(), "AU05-1RU0503");
    aGrid->DropLastMove();
    aGrid->DropLastMove();
    aGrid->DropLastMove(); // nothing left to drop
    EXPECT_EQ(aGrid->GetMoveCount(), 0);
}

// Plays random legal moves (kept short of solving), settles, then undoes them all with the
// undo primitives and expects the starting board and supply back. TESSELON_SEED repeats a run.
TEST(RulesTest, RandomMovesUndoneGiveTheStartBack)
{
    const std::vector<std::string>& kStart = GridTest::kMixedBoard;
    const auto aBaseSeed = static_cast<uint32_t>(TestSupport::Seed("RandomMovesUndoneGiveTheStartBack", 20261217u));
    // Counts the moves made of each kind, indexed by mKind, so the last check can show that no
    // kind of undo went untested.
    int aKinds[4] = {};
    for (uint32_t aRun = 0; aRun < 40; aRun++) {
        // Each run has its own seed, and the failure messages print it. Used as the base seed, it
        // makes the failing run the first one.
        uint32_t aSeed = aBaseSeed + aRun;
        std::mt19937 aRandom(aSeed);
        FakeHost aHost;
        auto aGrid = MakeBoard(&aHost, kStart);
        const int32_t aStartSupply = aGrid->GetTilesLeft();
        for (int aStep = 0; aStep < 30; aStep++) {
            int32_t aDir = static_cast<int32_t>(aRandom() % 4);
            int32_t anIndex = static_cast<int32_t>(aRandom() % 6);
            aGrid->SetAim(anIndex, aDir);
            bool aPull = aRandom() % 3 == 0;
            if (aPull) {
                // A refused move records nothing and simply uses up the step, so a run may end
                // with fewer than 30 moves.
                if (!aGrid->Pull(true, false))
                    continue;
            } else {
                // Keep the puzzle unsolved: a solved board refuses every undo.
                if (aGrid->mCanLand && aGrid->GetEmptyTargetCount() == 1 &&
                    aGrid->IsTarget(aGrid->mLandingRow, aGrid->mLandingCol))
                    continue;
                if (!aGrid->Shoot(true))
                    continue;
            }
            aKinds[aGrid->mHistory.Last().mKind]++;
            // Bounced and passing tiles return to the supply only when their flight ends, so later
            // steps would otherwise find too few tiles.
            Settle(*aGrid);
            ASSERT_FALSE(aGrid->mSolved) << "seed " << aSeed;
        }
        // Undoes the newest move first, because each undo relies on the board being as that move
        // left it.
        while (aGrid->GetMoveCount() > 0) {
            Move aMove = aGrid->mHistory.Last();
            // The undo calls work on the current aim, so the recorded lane and direction have to
            // be set again each time.
            aGrid->SetAim(aMove.mEdge, aMove.mDirection);
            switch (aMove.mKind) {
            case MOVE_ADD:
                // Forced, because the tile may sit on a sticky target, and unrecorded, because a
                // new record would be the one DropLastMove removes and the loop would never end.
                ASSERT_TRUE(aGrid->Pull(false, true)) << "seed " << aSeed << " " << aMove.ToString();
                break;
            case MOVE_REMOVE:
                aGrid->PutBackTile(aMove.mPosition);
                break;
            case MOVE_BOUNCE:
                // A bounce left the board unchanged, so its undo is just the same shot again
                // without a record; the tile is taken and given back once more.
                ASSERT_TRUE(aGrid->Shoot(false)) << "seed " << aSeed;
                break;
            case MOVE_FLYTHROUGH:
                aGrid->ReverseFlyThrough();
                break;
            }
            aGrid->DropLastMove();
            // The next undo may need the tile that is still in the air.
            Settle(*aGrid);
        }
        EXPECT_EQ(BoardRows(*aGrid), kStart) << "seed " << aSeed;
        EXPECT_EQ(aGrid->GetTilesLeft(), aStartSupply) << "seed " << aSeed;
        // Over moves and undos together, each tile taken from the host has been given back.
        EXPECT_EQ(aHost.mTaken, aHost.mPushed) << "seed " << aSeed;
        // Every tile that left the board fades out and is deleted, one per update.
        for (int i = 0; i < 400; i++)
            aGrid->Update();
        // Tiles that left the board stay in mTiles while they fade, so the count matches the
        // occupied cells only after the extra updates.
        int32_t aOnBoard = 0;
        for (int32_t r = 0; r < 6; r++)
            for (int32_t c = 0; c < 6; c++)
                aOnBoard += aGrid->HasTile(r, c);
        EXPECT_EQ(aGrid->mTiles.Count(), aOnBoard) << "seed " << aSeed;
    }
    // The runs together must have tried every kind of move.
    for (int k = 0; k < 4; k++)
        EXPECT_GT(aKinds[k], 0) << "kind " << k << ", seed " << aBaseSeed;
}

} // namespace
