// Tiles: flight timing, landing flash, bounce, flying out, removal, bump wobble and the kind of
// tiles outside the board.
#include <gtest/gtest.h>

#include "tests/puzzle/GridTestSupport.h"
#include "tests/support/TestImages.h"

using GridTest::FakeHost;
using GridTest::MakeBoard;
using GridTest::Settle;
using namespace Mozar;

namespace {

TEST(TileTest, FlightTakesTwoUpdatesPerCellAndLands)
{
    for (int aCells : {0, 1, 2, 3, 6}) {
        FakeHost aHost;
        // A row of 8 with a fixed tile right of column aCells: the shot from the left stops there.
        std::string aRow(8, '0');
        aRow[static_cast<size_t>(aCells + 1)] = 'X';
        auto aGrid = MakeBoard(&aHost, {aRow});
        aGrid->mTilesLeft = 1;
        aGrid->SetAim(0, DIR_RIGHT);
        ASSERT_TRUE(aGrid->Shoot(true)) << aCells;
        Tile* aTile = aGrid->mCells[0][aCells].mTile;
        ASSERT_NE(aTile, nullptr) << aCells;
        for (int i = 0; i < 2 * aCells - 1; i++) {
            aGrid->Update();
            EXPECT_TRUE(aTile->IsMoving()) << aCells << " cells, update " << i + 1;
        }
        aGrid->Update();
        EXPECT_FALSE(aTile->IsMoving()) << aCells;
        EXPECT_EQ(aTile->mX, 20 * aCells);
        EXPECT_EQ(aTile->mDistance, 20 * aCells);
        EXPECT_EQ(aTile->mTicksSinceLanding, 0);
        EXPECT_EQ(aHost.mSounds.back(), SOUND_TILE_NON_TARGET);
    }
}

TEST(TileTest, GlowRisesInFlightAndFadesAtRest)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"000X"});
    aGrid->mTilesLeft = 1;
    aGrid->SetAim(0, DIR_RIGHT);
    ASSERT_TRUE(aGrid->Shoot(true));
    Tile* aTile = aGrid->mCells[0][2].mTile;
    for (int i = 0; i < 4; i++)
        aGrid->Update();
    EXPECT_EQ(aTile->mGlow, 40);
    aGrid->Update(); // at rest now: falls by 2
    EXPECT_EQ(aTile->mGlow, 38);
    for (int i = 0; i < 100; i++)
        aGrid->Update();
    EXPECT_EQ(aTile->mGlow, 0);
    EXPECT_EQ(aTile->mTicksSinceLanding, 101);
}

TEST(TileTest, BounceTurnsBackAtTheLandingAndLeavesTheBoard)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"0000", "000B"});
    aGrid->mTilesLeft = 1;
    aGrid->SetAim(1, DIR_RIGHT);
    ASSERT_TRUE(aGrid->Shoot(true));
    Tile* aTile = aGrid->mTiles.Last();
    EXPECT_EQ(aTile->mRow, 1);
    EXPECT_EQ(aTile->mCol, 2);
    for (int i = 0; i < 4; i++)
        aGrid->Update(); // two cells to the landing
    EXPECT_EQ(aTile->mMotion, Tile::MOTION_OUT);
    EXPECT_EQ(aTile->mDir, DIR_LEFT);
    EXPECT_EQ(aGrid->GetTilesLeft(), 1);
    EXPECT_EQ(aHost.mPushed, 1);
    EXPECT_TRUE(aGrid->mCells[1][3].mTile->mBumpActive); // the bouncer wobbles
    // Flies left from x = 40 until its cell is past the left edge (x < 0): 5 updates.
    for (int i = 0; i < 4; i++)
        aGrid->Update();
    EXPECT_FALSE(aTile->mRemoved);
    aGrid->Update();
    EXPECT_TRUE(aTile->mRemoved);
    EXPECT_FALSE(aTile->IsMoving());
    EXPECT_EQ(aHost.mPushed, 1); // given back once, at the turn
}

TEST(TileTest, PulledTileFliesOutFadesAndIsDeleted)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"00-0", "0000"});
    aGrid->SetAim(2, DIR_UP); // from the bottom of column 2: the tile at row 0
    ASSERT_TRUE(aGrid->Pull(true, false));
    Tile* aTile = aGrid->mTiles.Last();
    EXPECT_EQ(aTile->mMotion, Tile::MOTION_OUT);
    EXPECT_EQ(aTile->mDir, DIR_DOWN);
    // From y = 0 down until its cell is below row 1 (y >= 40): 4 updates.
    for (int i = 0; i < 3; i++)
        aGrid->Update();
    EXPECT_FALSE(aTile->mRemoved);
    aGrid->Update();
    EXPECT_TRUE(aTile->mRemoved);
    EXPECT_EQ(aTile->mGlow, 40);
    EXPECT_EQ(aTile->mTicksSinceLanding, 0);
    int32_t aCount = aGrid->mTiles.Count();
    int aUpdates = 0;
    while (aGrid->mTiles.Count() == aCount && aUpdates < 1000) {
        aGrid->Update();
        aUpdates++;
    }
    EXPECT_EQ(aUpdates, 20); // glow 40 falls by 2 per update to below 1
    EXPECT_FALSE(aGrid->mTilesMoving);
}

TEST(TileTest, FlyThroughComesToRestBeyondTheFarEdge)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"000", "000"});
    aGrid->mTilesLeft = 1;
    aGrid->SetAim(0, DIR_DOWN);
    ASSERT_TRUE(aGrid->Shoot(true));
    Tile* aTile = aGrid->mTiles.Last();
    EXPECT_EQ(aTile->mRow, 2);
    EXPECT_EQ(aTile->GetKind(), 1);
    EXPECT_EQ(Settle(*aGrid), 4); // two cells beyond the entry: at rest in the 4th update
    EXPECT_TRUE(aTile->mRemoved);
    EXPECT_EQ(aGrid->GetTilesLeft(), 1);
}

TEST(TileTest, TilesOutsideTheBoardAreLooseAndReadNoCell)
{
    // A full-size board: a tile one cell beyond any edge (row or column -1 or 32) must not read
    // the cell array.
    FakeHost aHost;
    OldGrid aGrid(&aHost, 32, 32, Quib::Point(0, 0), false, false);
    const std::pair<int32_t, int32_t> kCells[] = {{-1, 5}, {32, 5}, {5, -1}, {5, 32}, {-1, -1}, {40, 40}};
    for (auto [aRow, aCol] : kCells) {
        Tile* aTile = aGrid.CreateTile(aRow, aCol);
        EXPECT_EQ(aTile->GetKind(), 1) << aRow << "," << aCol;
    }
    Tile* aTile = aGrid.CreateTile(-1, 3);
    EXPECT_EQ(aTile->GetCellIndex(), -1);
    aGrid.SetCell(0, 0, CELL_FIXED);
    aGrid.SetCell(0, 1, CELL_LOOSE);
    aGrid.SetCell(0, 2, CELL_PLACED);
    aGrid.mCells[0][3].mIsTarget = aGrid.mCells[0][3].mIsSticky = true;
    aGrid.mCells[0][3].mTile = aGrid.CreateTile(0, 3);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(aGrid.mCells[0][c].mTile->GetKind(), c) << c;
    EXPECT_EQ(aGrid.mCells[0][3].mTile->GetCellIndex(), 3);
}

TEST(TileTest, ReverseFlyThroughLeavesOverTheEntryEdge)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"000", "000", "000"});
    aGrid->mTilesLeft = 1;
    aGrid->SetAim(1, DIR_LEFT);
    ASSERT_TRUE(aGrid->mFlyThrough);
    aGrid->ReverseFlyThrough();
    EXPECT_EQ(aGrid->GetTilesLeft(), 0);
    Tile* aTile = aGrid->mTiles.Last();
    EXPECT_EQ(aTile->mCol, 3); // one beyond the entry edge on the right
    EXPECT_EQ(aTile->mDir, DIR_RIGHT);
    EXPECT_EQ(aTile->mX, 0); // from the far-edge cell
    Settle(*aGrid);
    EXPECT_TRUE(aTile->mRemoved);
    EXPECT_EQ(aGrid->GetTilesLeft(), 1);
    EXPECT_EQ(aHost.mTaken, 1);
    EXPECT_EQ(aHost.mPushed, 1);
}

TEST(TileTest, BumpOffsets)
{
    struct Case {
        int amplitude, hold;
        std::vector<int> offsets; // after each update until the bump ends
    };
    const Case kCases[] = {
        {2, 2, {1, 2, 2, 2, 1, 0}},
        {0, 4, {1, 1, 1, 1, 1, 0}}, // amplitude 0 still moves the tile by a pixel
        {1, 0, {1, 0}},
    };
    for (const Case& c : kCases) {
        FakeHost aHost;
        OldGrid aGrid(&aHost, 2, 2, Quib::Point(0, 0), false, false);
        Tile* aTile = aGrid.CreateTile(0, 0);
        aTile->Bump(DIR_RIGHT, c.amplitude, c.hold);
        std::vector<int> anOffsets;
        for (int i = 0; i < 50 && aTile->mBumpActive; i++) {
            aTile->Update();
            anOffsets.push_back(aTile->mBumpOffset);
        }
        EXPECT_EQ(anOffsets, c.offsets) << c.amplitude << "/" << c.hold;
    }
}

TEST(TileTest, FlightsEndWhenThePitchIsNoMultipleOfTen)
{
    // A tile image of 25 x 25 gives a pitch of 23: the last step of a flight is shorter.
    FakeHost aHost;
    auto aGray = TestImages::Solid(25, 25, 0xFF808080);
    aHost.mImages[IMAGE_GRAYTILE_20X20] = aGray.get();
    auto aGrid = MakeBoard(&aHost, {"000X", "0-0?"});
    aGrid->mTilesLeft = 1;
    aGrid->SetAim(0, DIR_RIGHT);
    ASSERT_TRUE(aGrid->Shoot(true));
    Tile* aTile = aGrid->mCells[0][2].mTile;
    EXPECT_EQ(Settle(*aGrid, 100), 5); // 46 px: 10, 10, 10, 10, 6
    EXPECT_EQ(aTile->mX, 46);
    EXPECT_FALSE(aGrid->mTilesMoving);
    // A pull flies out and ends too.
    aGrid->SetAim(1, DIR_LEFT);
    ASSERT_TRUE(aGrid->Pull(true, false));
    EXPECT_LT(Settle(*aGrid, 100), 100);
    // A thumbnail board (pitch 6) flies as well.
    FakeHost aThumbHost;
    OldGrid aThumb(&aThumbHost, 2, 4, Quib::Point(0, 0), true, false);
    aThumb.LoadFromText("#data#000X0000");
    aThumb.mTilesLeft = 1;
    aThumb.SetAim(0, DIR_RIGHT);
    ASSERT_TRUE(aThumb.Shoot(true));
    EXPECT_LT(Settle(aThumb, 100), 100);
    EXPECT_EQ(aThumb.mCells[0][2].mTile->mX, 12);
}

TEST(TileTest, ATileRemovedInFlightStopsAndGoes)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"000000X"});
    aGrid->mTilesLeft = 1;
    aGrid->SetAim(0, DIR_RIGHT);
    ASSERT_TRUE(aGrid->Shoot(true));
    aGrid->Update();
    aGrid->Update();
    aGrid->SetCell(0, 5, CELL_EMPTY); // the scripted help board repaints cells like this
    EXPECT_LT(Settle(*aGrid, 100), 100);
    for (int i = 0; i < 200; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->mTiles.Count(), 1); // only the fixed tile
}

} // namespace
