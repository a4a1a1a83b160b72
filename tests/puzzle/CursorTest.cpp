// Board cursor, click feedback with its sounds, blinks, highlight and the hint-tile search.
#include <gtest/gtest.h>

#include "tests/puzzle/GridTestSupport.h"

using GridTest::FakeHost;
using GridTest::MakeBoard;
using namespace Mozar;

namespace {

// SetCursor takes the column first, while mCells is indexed row first; (3, 1) is the last cell of
// this 2 x 4 board. One coordinate out of range, on either side, turns both into -1, so a
// half-valid cursor is not kept.
TEST(CursorTest, CursorOffTheBoardIsNone)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"0000", "0000"});
    int32_t aCol, aRow;
    aGrid->SetCursor(3, 1, true);
    aGrid->GetCursor(aCol, aRow);
    EXPECT_EQ(aCol, 3);
    EXPECT_EQ(aRow, 1);
    EXPECT_TRUE(aGrid->mShowPath);
    aGrid->SetCursor(-1, 1, true);
    aGrid->GetCursor(aCol, aRow);
    EXPECT_EQ(aCol, -1);
    EXPECT_EQ(aRow, -1);
    // The column is valid and only the row is too large. The path flag is stored even when the
    // position is rejected.
    aGrid->SetCursor(3, 99, false);
    aGrid->GetCursor(aCol, aRow);
    EXPECT_EQ(aCol, -1);
    EXPECT_EQ(aRow, -1);
    EXPECT_FALSE(aGrid->mShowPath);
}

TEST(CursorTest, ClickFeedbackTable)
{
    // c0..c4
    const std::vector<std::string> kBoard = {
        "0X000",
        "X0X00",
        "0X0-0",
        "00000",
    };
    struct Case {
        const char* what;
        int row, col;
        int result;
        std::vector<int32_t> sounds;
        bool blinks;
    };
    // The result codes are 1 for a fixed tile, 3 for a cell with no open lane and 2 for a cell
    // that can be reached but where no shot ends. At (3, 2) a shot along row 3 flies through, and
    // one up column 2 goes on to (2, 2), below the fixed tile.
    const Case kCases[] = {
        {"fixed tile", 0, 1, 1, {SOUND_ILLEGAL_FIXED}, true},
        {"boxed in on all four lanes", 1, 1, 3, {SOUND_ILLEGAL_BLOCKED}, false},
        {"reachable but nothing stops there", 3, 2, 2, {SOUND_ILLEGAL_NOTHING}, false},
        {"loose tile reachable from the right", 2, 3, 2, {SOUND_ILLEGAL_NOTHING}, false},
    };
    for (const Case& c : kCases) {
        FakeHost aHost;
        auto aGrid = MakeBoard(&aHost, kBoard);
        // Column 0 from the bottom ends at (2, 0), below the fixed tile at (1, 0). No case uses
        // that cell, so no click counts as a click on the aim, which would return 0 without
        // feedback.
        aGrid->SetAim(0, DIR_UP); // aimed elsewhere
        aGrid->SetCursor(c.col, c.row, true);
        ASSERT_FALSE(aGrid->IsCursorOnAim()) << c.what;
        EXPECT_EQ(aGrid->HandleCursorClick(), c.result) << c.what;
        EXPECT_EQ(aHost.mSounds, c.sounds) << c.what;
        const Cell& aCell = aGrid->mCells[c.row][c.col];
        EXPECT_EQ(aCell.mBlinkState != 0, c.blinks) << c.what;
        // Feedback blinks once and is not marked as a hint, unlike the looping blink that
        // BlinkCell starts.
        if (c.blinks) {
            EXPECT_FALSE(aCell.mBlinkIsHint);
            EXPECT_FALSE(aCell.mBlinkLoops);
        }
    }
}

// The shot along row 0 from the right stops on the sticky target (0, 1), next to the fixed tile.
// The click follows without an Update, so result 4 does not wait for the flight to end.
TEST(CursorTest, StickyTileBlinksWithoutSound)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"XS00", "000?"});
    aGrid->SetAim(0, DIR_LEFT);
    ASSERT_TRUE(aGrid->Shoot(true));
    // Drops what the shot may have recorded, so that the list shows the click's sounds alone.
    aHost.mSounds.clear();
    aGrid->SetCursor(1, 0, true);
    EXPECT_EQ(aGrid->HandleCursorClick(), 4);
    EXPECT_TRUE(aHost.mSounds.empty());
    EXPECT_EQ(aGrid->mCells[0][1].mBlinkState, 1);
    aGrid->SetCursor(-5, -5, true);
    EXPECT_EQ(aGrid->HandleCursorClick(), 0);
}

TEST(CursorTest, CursorOnAimMeansLandingOrPullCell)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"0000", "00-0", "0000"});
    aGrid->SetAim(1, DIR_RIGHT); // landing (1,1), pull (1,2)
    aGrid->SetCursor(1, 1, true);
    EXPECT_TRUE(aGrid->IsCursorOnAim());
    aGrid->SetCursor(2, 1, true);
    EXPECT_TRUE(aGrid->IsCursorOnAim());
    // Cell (1, 3) lies behind the loose tile, so it is neither landing nor pull cell and the click
    // gets the ordinary feedback 2.
    aGrid->SetCursor(3, 1, true);
    EXPECT_FALSE(aGrid->IsCursorOnAim());
    EXPECT_EQ(aGrid->HandleCursorClick(), 2);
    aHost.mSounds.clear();
    aGrid->SetCursor(1, 1, true);
    EXPECT_EQ(aGrid->HandleCursorClick(), 0);
    EXPECT_TRUE(aHost.mSounds.empty());
}

TEST(CursorTest, HintBlinkSequence)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"000", "000"});
    // BlinkCell takes the row first. The counts below fit steps of 7 from a start of -70: ten
    // updates reach 0, 36 more reach 252, and the 37th is capped at 255.
    aGrid->BlinkCell(1, 2, 70);
    const Cell& aCell = aGrid->mCells[1][2];
    EXPECT_TRUE(aCell.mBlinkIsHint);
    EXPECT_TRUE(aCell.mBlinkLoops);
    for (int i = 0; i < 10; i++) {
        aGrid->Update();
        EXPECT_LE(aCell.mBlinkAlpha, 0) << i;
    }
    int aRise = 0;
    // The limit of 100 makes a blink that stops advancing fail the count below instead of hanging
    // the test.
    while (aCell.mBlinkState == 1 && aRise < 100) {
        aGrid->Update();
        aRise++;
    }
    EXPECT_EQ(aRise, 37);
    EXPECT_EQ(aCell.mBlinkAlpha, 255);
    int aFall = 0;
    // This loop watches the alpha, not the state, because state 2 covers both the fall and the
    // pause after it.
    while (aCell.mBlinkAlpha > 0 && aFall < 100) {
        aGrid->Update();
        aFall++;
    }
    EXPECT_EQ(aFall, 37);
    // The pause: 25 updates at alpha 0 (the first one is the update that reached 0).
    int aPause = 1;
    while (aCell.mBlinkState == 2 && aPause < 100) {
        aGrid->Update();
        aPause++;
    }
    EXPECT_EQ(aPause, 25);
    EXPECT_EQ(aCell.mBlinkState, 1);
    EXPECT_EQ(aCell.mBlinkPause, 25);
    // StopBlinking lets the running cycle finish, then the blink ends.
    aGrid->StopBlinking();
    // Rise and fall take 37 + 37 = 74 updates, so 80 are enough to finish the cycle but not a
    // further pause of 25.
    for (int i = 0; i < 80; i++)
        aGrid->Update();
    EXPECT_EQ(aCell.mBlinkState, 0);
    EXPECT_EQ(aCell.mBlinkAlpha, 0);
}

TEST(CursorTest, HighlightFadesInOncePerCell)
{
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {"000", "000"});
    aGrid->SetHighlight(1, 1);
    for (int i = 0; i < 10; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->mHighlightAlpha, 50);
    // Setting the same cell again must not restart the fade; only a change of cell takes the alpha
    // back to 0.
    aGrid->SetHighlight(1, 1);
    EXPECT_EQ(aGrid->mHighlightAlpha, 50);
    aGrid->SetHighlight(0, 1);
    EXPECT_EQ(aGrid->mHighlightAlpha, 0);
    // At 5 per update, 51 updates reach 255, and the others check that the alpha stays there.
    for (int i = 0; i < 100; i++)
        aGrid->Update();
    EXPECT_EQ(aGrid->mHighlightAlpha, 255);
    aGrid->ClearHighlight();
    EXPECT_FALSE(aGrid->mHighlightActive);
}

TEST(CursorTest, ClearLinesAndHintTiles)
{
    FakeHost aHost;
    // (1,1) loose, boxed in on all four sides up to the edges; (3,0) loose on the edge;
    // (2,3) placed on a target; (0,3) loose with a clear line up.
    auto aGrid = MakeBoard(&aHost, {"0X0-", "X-X0", "0X0+", "-000"});
    EXPECT_FALSE(aGrid->HasClearLineToEdge(1, 1));
    EXPECT_TRUE(aGrid->HasClearLineToEdge(3, 0));
    EXPECT_TRUE(aGrid->HasClearLineToEdge(0, 3));
    EXPECT_TRUE(aGrid->AnyTileIn(0, 3, 0, 0));
    // The arguments fit two from-to pairs: 2 to 1 is an empty range, which holds no tile.
    EXPECT_FALSE(aGrid->AnyTileIn(2, 1, 0, 3));
    EXPECT_FALSE(aGrid->AnyTileIn(0, 0, 2, 2));
    int32_t aRow = -1, aCol = -1;
    ASSERT_TRUE(aGrid->FindHintTile(aRow, aCol));
    EXPECT_EQ(aRow, 0);
    EXPECT_EQ(aCol, 3);
    // The next search skips that tile; every row restarts at the given column, so from
    // column 1 the edge tile at (3, 0) is never looked at.
    aRow = 0;
    aCol = 0;
    ASSERT_TRUE(aGrid->FindNextHintTile(aRow, aCol, 0, 3));
    EXPECT_EQ(aRow, 3);
    EXPECT_EQ(aCol, 0);
    aRow = 0;
    aCol = 1;
    EXPECT_FALSE(aGrid->FindNextHintTile(aRow, aCol, 0, 3));

    // The loose tile at (2, 1) has fixed tiles on three sides and the placed tile above it, so a
    // placed tile blocks a line too. The placed tile itself has open lines, but it is no hint.
    auto aNone = MakeBoard(&aHost, {"X0X", "0+0", "X-X", "XXX"});
    EXPECT_FALSE(aNone->FindHintTile(aRow, aCol)); // placed tiles and boxed-in loose tiles only
}

} // namespace
