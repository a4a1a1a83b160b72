// The tile supply under the board: counts into single tiles and bags, and the slide of a tile that
// leaves or comes back.
#include <gtest/gtest.h>

#include "game/ResourceTables.h"
#include "game/TileQueue.h"

namespace {

// Singles and bag labels of a settled row.
struct Layout {
    int singles = 0;
    std::vector<int> bags;
};

Layout LayoutOf(const TileQueue& theQueue)
{
    Layout aLayout;
    for (const TileQueue::Piece& aPiece : theQueue.GetPieces()) {
        if (aPiece.mIsBag)
            aLayout.bags.push_back(aPiece.mCount);
        else
            aLayout.singles++;
    }
    return aLayout;
}

TEST(TileQueueTest, CountsIntoSinglesAndBags)
{
    struct Case {
        int count, singles;
        std::vector<int> bags;
    };
    const Case kCases[] = {
        {-3, 0, {}},    {0, 0, {}},        {1, 1, {}},        {17, 17, {}},           {18, 17, {1}},
        {37, 17, {20}}, {38, 17, {1, 20}}, {45, 17, {8, 20}}, {77, 17, {20, 20, 20}},
    };
    for (const Case& c : kCases) {
        TileQueue aQueue(nullptr, Quib::Point(204, 464));
        aQueue.Reset(c.count);
        Layout aLayout = LayoutOf(aQueue);
        EXPECT_EQ(aLayout.singles, c.singles) << c.count;
        EXPECT_EQ(aLayout.bags, c.bags) << c.count;
    }
}

TEST(TileQueueTest, PlacesOfTilesAndBags)
{
    TileQueue aQueue(nullptr, Quib::Point(204, 464));
    aQueue.Reset(40);
    std::vector<TileQueue::Piece> aPieces = aQueue.GetPieces();
    ASSERT_EQ(aPieces.size(), 17u + 2u);
    // The leftmost tile is drawn first, a pixel left of the row; tile images run 22 + c mod 5 with
    // c counting down from the tile count.
    EXPECT_EQ(aPieces[0], (TileQueue::Piece{false, IMAGE_TILEBLUE01 + 40 % 5, 203, 464, 0}));
    EXPECT_EQ(aPieces[1], (TileQueue::Piece{false, IMAGE_TILEBLUE01 + 39 % 5, 223, 464, 0}));
    EXPECT_EQ(aPieces[16].mX, 203 + 16 * 20);
    EXPECT_EQ(aPieces[17], (TileQueue::Piece{true, IMAGE_BAG, 204 + 312, 448, 3}));
    EXPECT_EQ(aPieces[18], (TileQueue::Piece{true, IMAGE_BAG, 204 + 28 + 312, 448, 20}));
}

TEST(TileQueueTest, ALeavingTileClosesTheGapAndAReturningOneSlidesIn)
{
    TileQueue aQueue(nullptr, Quib::Point(0, 0));
    aQueue.Reset(3);
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{40, 20, 0}));
    aQueue.RemoveTile();
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{40, 20}));
    // One pixel per update: a whole pitch in 20 updates.
    for (int i = 0; i < 19; i++)
        aQueue.Update();
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{21, 1}));
    aQueue.Update();
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{20, 0}));
    aQueue.Update();
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{20, 0}));
    // A returned tile appears a tile's width left of the row and slides right; the others make room.
    aQueue.AddTile();
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{20, 0, -22}));
    aQueue.Update();
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{21, 1, -21}));
    for (int i = 0; i < 21; i++)
        aQueue.Update();
    EXPECT_EQ(aQueue.mOffsets, (std::vector<int32_t>{40, 20, 0}));
}

TEST(TileQueueTest, ATileComingBackPushesTheLastSingleIntoTheBag)
{
    TileQueue aQueue(nullptr, Quib::Point(0, 0));
    aQueue.Reset(18);
    EXPECT_EQ(LayoutOf(aQueue).bags, (std::vector<int>{1}));
    aQueue.AddTile();
    // Until the row has moved, the new tile stands left of it and the last single still stands
    // at its old place: one more single than usual for an update.
    EXPECT_EQ(LayoutOf(aQueue).singles, 18);
    aQueue.Update();
    Layout aMoving = LayoutOf(aQueue);
    EXPECT_EQ(aMoving.singles, 17);
    EXPECT_EQ(aMoving.bags, (std::vector<int>{2}));
    for (int i = 0; i < 30; i++)
        aQueue.Update();
    EXPECT_EQ(LayoutOf(aQueue).singles, 17);
    EXPECT_EQ(LayoutOf(aQueue).bags, (std::vector<int>{2}));
}

TEST(TileQueueTest, RemovingFromAnEmptyRowDoesNothing)
{
    TileQueue aQueue(nullptr, Quib::Point(0, 0));
    aQueue.RemoveTile();
    EXPECT_EQ(aQueue.GetCount(), 0);
    aQueue.Reset(2);
    aQueue.Clear();
    EXPECT_EQ(aQueue.GetCount(), 0);
    EXPECT_TRUE(aQueue.GetPieces().empty());
}

} // namespace
