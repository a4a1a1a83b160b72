// The puzzle screen's move list text (stored with a puzzle in progress) and the test whether a pull
// takes back the last shot.
#include <gtest/gtest.h>

#include "game/GameScreenMoves.h"
#include "tests/puzzle/GridTestSupport.h"

using namespace Mozar;
using GridTest::FakeHost;
using GridTest::MakeBoard;

namespace {

TEST(MoveListTest, TextRoundTrips)
{
    struct Case {
        std::vector<Move> moves;
        int32_t position;
        const char* text;
    };
    const Case kCases[] = {
        {{}, -1, "-1"},
        {{{DIR_UP, 3, -1, MOVE_ADD}}, 7, "07AU03-1"},
        {{{DIR_UP, 3, -1, MOVE_ADD}, {DIR_LEFT, 12, 4, MOVE_REMOVE}}, -1, "-1AU03-1RL1204"},
        {{{DIR_RIGHT, 0, -1, MOVE_BOUNCE}, {DIR_DOWN, 15, -1, MOVE_FLYTHROUGH}}, 15, "15BR00-1FD15-1"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(FormatMoveListText(c.moves, c.position), c.text);
        std::vector<Move> aMoves = {Move{1, 1, 1, 1}};
        int32_t aPosition = 99;
        ASSERT_TRUE(ParseMoveListText(c.text, 16, 16, aMoves, aPosition)) << c.text;
        EXPECT_EQ(aMoves, c.moves) << c.text;
        EXPECT_EQ(aPosition, c.position) << c.text;
    }
    std::vector<Move> aMoves = {Move{1, 1, 1, 1}};
    int32_t aPosition = 99;
    ASSERT_TRUE(ParseMoveListText("", 16, 16, aMoves, aPosition));
    EXPECT_TRUE(aMoves.empty());
    EXPECT_EQ(aPosition, 0);
}

TEST(MoveListTest, DamagedTextIsRefusedWhole)
{
    const char* kTexts[] = {
        "7",              // too short for the position
        "x1AU03-1",       // position not a number
        "16AU03-1",       // position off the board
        "-2AU03-1",       // only -1 is negative
        "07AU03-1A",      // a partial move
        "07AU16-1",       // a lane off the board
        "07AU03-1ZU03-1", // a bad move after a good one
        "07RU0399",       // a pull beyond the lane
    };
    for (const char* aText : kTexts) {
        std::vector<Move> aMoves = {Move{1, 1, 1, 1}};
        int32_t aPosition = 99;
        EXPECT_FALSE(ParseMoveListText(aText, 16, 16, aMoves, aPosition)) << aText;
        EXPECT_EQ(aMoves, (std::vector<Move>{Move{1, 1, 1, 1}})) << aText;
        EXPECT_EQ(aPosition, 99) << aText;
    }
}

TEST(MoveListTest, IsUndoOfLastMove)
{
    // Column 2 holds a shot tile at (1, 2) that came down from the top; row 3 a tile at (3, 0)
    // that came in from the right and is now hidden behind another at (3, 3).
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, {
                                       "00000",
                                       "00-00",
                                       "00X00",
                                       "-00-0",
                                       "00000",
                                   });
    struct Case {
        const char* what;
        std::vector<Move> moves;
        int32_t row, col;
        bool undo;
    };
    const Move kDown2{DIR_DOWN, 2, -1, MOVE_ADD};
    const Case kCases[] = {
        {"no moves", {}, 1, 2, false},
        {"shot down column 2", {kDown2}, 1, 2, true},
        {"the same lane from below is blocked", {{DIR_UP, 2, -1, MOVE_ADD}}, 1, 2, false},
        {"a row lane that is clear too", {{DIR_LEFT, 1, -1, MOVE_ADD}}, 1, 2, true},
        {"another column", {{DIR_DOWN, 3, -1, MOVE_ADD}}, 1, 2, false},
        {"last move a pull", {kDown2, {DIR_DOWN, 2, 1, MOVE_REMOVE}}, 1, 2, false},
        {"last move a bounce", {{DIR_DOWN, 2, -1, MOVE_BOUNCE}}, 1, 2, false},
        {"the hidden tile's lane is blocked", {{DIR_LEFT, 3, -1, MOVE_ADD}}, 3, 0, false},
        {"the front tile of that lane", {{DIR_LEFT, 3, -1, MOVE_ADD}}, 3, 3, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsUndoOfLastMove(c.moves, *aGrid, c.row, c.col), c.undo) << c.what;
}

} // namespace
