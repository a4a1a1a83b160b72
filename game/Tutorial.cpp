// The tutorial lessons: first-visit scripts and the decision tables that choose the next advice.
#include "game/Tutorial.h"

#include <initializer_list>
#include <utility>

#include "game/Hints.h"
#include "puzzle/OldGrid.h"
#include "puzzle/Uuid.h"

// Matches a puzzle to its lesson by uuid, then turns the tiles on the board into one piece of
// advice. GetTutorialLesson gives the index that GetLessonIntro and AdviseLesson take.
// AdviseLesson wraps the grid in a LessonBoard and runs one lesson function: the first four
// lessons use plain if chains, the later four pack chosen cells into a bit state and look it up in
// a table of Rules. No progress is stored between calls, so a player who takes a step back or
// another route gets advice for the board as it stands.
const char* const gTutorialTexts[kTutorialPuzzleCount] = {
    "Learn how to slide tiles onto the board.\nOne tile slides against the other.",
    "Sometimes you need to slide tiles\nin the correct order.",
    "Important!\nPlace temporary tiles to act as a stop.",
    "Puzzles will often require a combination of techniques.\nUse temporary tiles and think about the order.",
    "You may need to <walk> tiles into position.\nStack tiles on top of each other to reach a target.",
    "This puzzle looks symmetrical, but the tile order is important.",
    "You will often need to keep paths free for as long as possible.",
    "Working a layer at a time can be useful.",
    "Now you know enough to tackle a more difficult puzzle without my help.",
};

// Position is the link: entries 0 to 7 belong to the intro row and the AdviseLesson case of the
// same index. Reordering one list alone would give a puzzle another puzzle's lesson.
const char* const gTutorialUuidTexts[kTutorialPuzzleCount] = {
    "48063ab3-c930-4150-af2c-70afb403b9f6", "352f5933-d655-49cb-a2b3-49ba990ef9a9",
    "a8ab68f4-f28f-49da-9aad-1b0376b3d23c", "bf4be689-8ddd-4559-a0c0-85765fac6354",
    "4acf0f1b-a30a-43db-901a-96df4407fad1", "88111c98-a7e1-4c8c-be0d-ca07ddbf9c1a",
    "1ed7710a-4461-4a9f-aefe-a016dd1e8cfb", "c1d881d7-fb37-4aad-a1ed-097569b1dabd",
    "0acc1fc1-e39f-474f-a0b0-ef5c3d2ef337",
};

int32_t GetTutorialLesson(const Uuid& theUuid)
{
    // The texts are parsed once, on the first call, and the static table is reused afterwards, so
    // a lookup costs at most nine uuid comparisons.
    static const struct Table {
        Uuid mUuids[kTutorialPuzzleCount];
        Table()
        {
            for (int32_t i = 0; i < kTutorialPuzzleCount; i++)
                mUuids[i] = Uuid::String2Uuid(gTutorialUuidTexts[i]);
        }
    } sTable;
    for (int32_t i = 0; i < kTutorialPuzzleCount; i++)
        if (sTable.mUuids[i] == theUuid)
            return i;
    return -1;
}

const LessonIntro& GetLessonIntro(int32_t theLesson)
{
    // The cell count has to match the cells written, because unused places are zero-filled and
    // would otherwise read as cell (0, 0). The closing flag is set for Lesson4, Lesson5 and
    // Lesson8, whose first test is on the cell they fill last: on a solved board they could still
    // give advice about that tile, and AdviseLesson itself does not look at the flag.
    static const LessonIntro kIntros[8] = {
        {250, 17, 22, -80, {{9, 8, 0}, {9, 9, 228}}, 2, false},
        {250, 18, 60, 52, {{5, 9, 0}, {5, 12, 228}}, 2, false},
        {250, 19, 0, 0, {{2, 4, 0}}, 1, false},
        {220, 20, 51, 54, {}, 0, true},
        {250, 21, -34, -9, {{13, 7, 0}, {13, 6, 228}}, 2, true},
        {220, 22, -51, 45, {}, 0, false},
        {250, 23, 0, 141, {{4, 7, 0}, {11, 8, 228}}, 2, false},
        {220, 24, -7, -114, {{6, 6, 0}, {6, 7, 0}, {6, 8, 0}, {5, 7, 228}}, 4, true},
    };
    // Index 8, the last tutorial puzzle, also falls back to row 0, so a caller that wants that
    // puzzle's own message has to test for it first.
    if (theLesson < 0 || theLesson >= 8)
        theLesson = 0;
    return kIntros[theLesson];
}

namespace {

using Cell = std::pair<int32_t, int32_t>;

// One row of a lesson's table: the advice for the states listed. With mSearch the loose-tile search
// runs first (skipping one cell, or none when mSkip is (-1, -1)) and, when it finds a tile, says
// that the tile is not needed; only when it finds none is the row's own hint given (if any).
struct Rule {
    bool mSearch;
    Cell mSkip;
    int32_t mHint; // -1: none of its own
    Cell mCell;
    int32_t mTail;
};

constexpr Cell kNoCell{-1, -1};

// Builds the Rule of a table row, unlike LessonBoard::Say, which returns finished advice. The
// search is off, so the hint is given even while other loose tiles lie about.
Rule Say(int32_t theHint, Cell theCell, int32_t theTail)
{
    return Rule{false, kNoCell, theHint, theCell, theTail};
}

// theSkip protects a temporary tile that the step still needs; without it the search could tell
// the player to take away the very stop the hint relies on.
Rule SearchThenSay(Cell theSkip, int32_t theHint, Cell theCell, int32_t theTail)
{
    return Rule{true, theSkip, theHint, theCell, theTail};
}

Rule SearchOnly(Cell theSkip)
{
    return Rule{true, theSkip, -1, kNoCell, 0};
}

struct TableRow {
    // An initializer_list refers to its array and does not own it. The tables are written inside
    // the Lookup call and used up before it returns; a TableRow kept longer would read dead
    // memory.
    std::initializer_list<int32_t> mStates;
    Rule mRule;
};

// The board as a lesson reads it.
class LessonBoard {
public:
    LessonBoard(const Mozar::OldGrid& theGrid, int32_t theSide) : mGrid(theGrid), mSide(theSide) { }

    // The bounds test comes first, so HasTile is not asked about a cell outside the grid, and such
    // a cell reads as empty.
    bool Tile(int32_t theRow, int32_t theCol) const
    {
        return mGrid.IsInside(theRow, theCol) && mGrid.HasTile(theRow, theCol);
    }
    // Makes no bounds test of its own; the lessons call it only after Tile has found a tile on the
    // same cell.
    bool Clear(int32_t theRow, int32_t theCol) const { return mGrid.HasClearLineToEdge(theRow, theCol); }
    int32_t Loose() const { return mGrid.GetLooseTileCount(); }
    int32_t Empty() const { return mGrid.GetEmptyTargetCount(); }

    LessonAdvice Say(int32_t theHint, int32_t theRow, int32_t theCol, int32_t theTail) const
    {
        return LessonAdvice{theHint, theRow, theCol, theTail};
    }

    // A tile not needed, its bubble's tail chosen for the cell.
    LessonAdvice NotNeeded(int32_t theRow, int32_t theCol) const
    {
        return Say(HINT_TILE_NOT_NEEDED, theRow, theCol, HintTailForCell(mSide, theRow, theCol));
    }

    // The first loose tile that can leave the board, or nothing.
    LessonAdvice LooseTile() const
    {
        int32_t aRow = 0, aCol = 0;
        if (mGrid.FindHintTile(aRow, aCol))
            return NotNeeded(aRow, aCol);
        return LessonAdvice();
    }

    LessonAdvice Apply(const Rule& theRule) const
    {
        // A loose tile elsewhere outranks the row's hint. In Lesson5's state 1, with a stop on
        // (13, 7), a removable stray is reported first; once it is gone the same row gives its own
        // advice, to add a tile at (13, 6).
        if (theRule.mSearch) {
            int32_t aRow = 0, aCol = 0;
            if (mGrid.FindNextHintTile(aRow, aCol, theRule.mSkip.first, theRule.mSkip.second))
                return NotNeeded(aRow, aCol);
        }
        // Reached by SearchOnly rules whose search found nothing: the lesson stays silent.
        if (theRule.mHint < 0)
            return LessonAdvice();
        return Say(theRule.mHint, theRule.mCell.first, theRule.mCell.second, theRule.mTail);
    }

    // Bit i set when the i-th cell holds a tile.
    int32_t State(std::initializer_list<Cell> theCells) const
    {
        // In Lesson5, tiles on (13, 6) and (13, 5), the second and fifth cells, give 2 + 16 = 18,
        // whose row says to remove the one on (13, 6). The order of the cells fixes the meaning of
        // the table's numbers, so inserting or moving a cell means renumbering the rows.
        int32_t aState = 0, aBit = 1;
        for (const Cell& aCell : theCells) {
            if (Tile(aCell.first, aCell.second))
                aState |= aBit;
            aBit <<= 1;
        }
        return aState;
    }

    // The row listing theState, else theOther (null: nothing).
    LessonAdvice Lookup(int32_t theState, std::initializer_list<TableRow> theTable, const Rule* theOther) const
    {
        // The first row that lists the state wins; a state entered twice would keep the earlier
        // row's advice.
        for (const TableRow& aRow : theTable)
            for (int32_t aState : aRow.mStates)
                if (aState == theState)
                    return Apply(aRow.mRule);
        return theOther != nullptr ? Apply(*theOther) : LessonAdvice();
    }

private:
    // Held by reference, so the grid has to outlive this object; AdviseLesson builds one for a
    // single call.
    const Mozar::OldGrid& mGrid;
    int32_t mSide;
};

LessonAdvice Lesson1(const LessonBoard& b)
{
    // The two spots are offered, in this order, only while no loose tile is on the board;
    // otherwise the stray comes first.
    if (b.Loose() < 1) {
        if (!b.Tile(9, 8))
            return b.Say(HINT_CLICK_BRIGHT_SPOT, 9, 8, 0);
        if (!b.Tile(9, 9))
            return b.Say(HINT_LAST_BRIGHT_SPOT, 9, 9, 2);
        return LessonAdvice();
    }
    return b.LooseTile();
}

LessonAdvice Lesson2(const LessonBoard& b)
{
    if (b.Loose() < 1) {
        if (b.Empty() == 2)
            return b.Say(HINT_CLICK_BRIGHT_SPOT, 5, 9, 0);
        if (b.Empty() == 1) {
            // Filling (5, 12) first shuts off (5, 9), so that tile is reported as being in the
            // way. With (5, 9) filled first, (5, 12) is simply the last spot.
            if (b.Tile(5, 12))
                return b.Say(HINT_BLOCKS_OTHER_SPOT, 5, 12, 2);
            if (b.Tile(5, 9))
                return b.Say(HINT_LAST_BRIGHT_SPOT, 5, 12, 2);
        }
        return LessonAdvice();
    }
    return b.LooseTile();
}

LessonAdvice Lesson3(const LessonBoard& b)
{
    int32_t aLoose = b.Loose();
    if (aLoose < 1) {
        if (b.Empty() == 2)
            return b.Say(HINT_ADD_TEMPORARY, 2, 4, 3);
        if (b.Tile(2, 5) && !b.Tile(2, 11))
            return b.Say(HINT_LAST_BRIGHT_SPOT, 2, 11, 2);
        if (!b.Tile(2, 5) && b.Tile(2, 11))
            return b.Say(HINT_BLOCKS_OTHER_SPOT, 2, 11, 2);
        return LessonAdvice();
    }
    if (b.Tile(2, 4)) {
        // The count is at least 1 here, so below 2 means the stop on (2, 4) is the one loose tile.
        // The route is then to slide a tile against it onto (2, 5), take the stop away and fill
        // (2, 11) last.
        if (aLoose < 2) {
            if (b.Tile(2, 5))
                return b.Say(HINT_REMOVE_TEMPORARY, 2, 4, 3);
            if (!b.Tile(2, 11))
                return b.Say(HINT_SLIDE_AGAINST_TEMPORARY, 2, 5, 2);
            return b.Say(HINT_BLOCKS_OTHER_SPOT, 2, 11, 3);
        }
        // Other strays are present: the search leaves out the stop so that it is not the tile
        // reported.
        return b.Apply(SearchOnly({2, 4}));
    }
    return b.LooseTile();
}

// Row 3 right of column 11 must be clear for the temporary tiles that come in from the right.
LessonAdvice Lesson4Row3(const LessonBoard& b, int32_t theHintWhenClear, Cell theCellWhenClear)
{
    // Tested from the outside in: with tiles on (3, 15) and (3, 13) the player is sent to (3, 15)
    // first. The caller's own hint comes through only when all four cells are empty.
    if (b.Tile(3, 15))
        return b.Say(HINT_BLOCKING_PATH, 3, 15, 3);
    if (b.Tile(3, 14))
        return b.Say(HINT_BLOCKING_PATH, 3, 14, 3);
    if (b.Tile(3, 13))
        return b.Say(HINT_BLOCKING_PATH, 3, 13, 3);
    if (!b.Tile(3, 12))
        return b.Say(theHintWhenClear, theCellWhenClear.first, theCellWhenClear.second, 3);
    return b.Say(HINT_BLOCKING_PATH, 3, 12, 3);
}

// The branches describe one route: a stop on (3, 11), a tile against it on (2, 11), that stop
// removed, a second stop on (3, 12), a tile against it on (3, 13), that stop removed, and (9, 3)
// last.
LessonAdvice Lesson4(const LessonBoard& b)
{
    if (b.Tile(9, 3)) {
        // A tile on (9, 3) is called back only when it has a clear line out; until then another
        // loose tile has to go first.
        if (b.Clear(9, 3))
            return b.Say(HINT_NEEDED_ELSEWHERE, 9, 3, 2);
        return b.LooseTile();
    }
    if (b.Tile(4, 11))
        return b.Say(b.Clear(4, 11) ? HINT_TILE_NOT_NEEDED : HINT_CLEAR_PATH_FIRST, 4, 11, 3);
    if (!b.Tile(2, 11)) {
        if (b.Tile(3, 11)) {
            // Column 11 is checked from row 0 down, since tiles there obstruct the one bound for
            // (2, 11).
            if (b.Tile(0, 11))
                return b.Say(HINT_BLOCKING_PATH, 0, 11, 3);
            if (b.Tile(1, 11))
                return b.Say(HINT_BLOCKING_PATH, 1, 11, 3);
            return b.Apply(SearchThenSay({3, 11}, HINT_SLIDE_AGAINST_TEMPORARY, {2, 11}, 3));
        }
        return Lesson4Row3(b, HINT_ADD_TEMPORARY, {3, 11});
    }
    if (!b.Tile(3, 11)) {
        if (!b.Tile(3, 13)) {
            if (b.Tile(3, 12))
                return b.Apply(SearchThenSay({3, 12}, HINT_SLIDE_AGAINST_TEMPORARY, {3, 13}, 3));
            if (!b.Tile(2, 12))
                return b.Say(HINT_ADD_TEMPORARY, 3, 12, 3);
            return b.Say(HINT_BLOCKING_PATH, 2, 12, 3);
        }
        if (b.Tile(3, 12))
            return b.Say(HINT_REMOVE_TEMPORARY, 3, 12, 3);
        // Both earlier spots are filled and both stops are gone, but leftover strays still come
        // before the last spot.
        LessonAdvice aLoose = b.LooseTile();
        return aLoose.IsNone() ? b.Say(HINT_LAST_BRIGHT_SPOT, 9, 3, 3) : aLoose;
    }
    return Lesson4Row3(b, HINT_REMOVE_TEMPORARY, {3, 11});
}

LessonAdvice Lesson5(const LessonBoard& b)
{
    if (b.Tile(13, 11))
        return b.Say(HINT_NEEDED_ELSEWHERE, 13, 11, 0);
    // The cells count 1, 2, 4, 8 and 16. Following the advice from an empty board walks through
    // states 0, 1, 3, 2, 18 and 16, after which (13, 11) is the last spot. Starting with a tile on
    // (11, 5) walks through 4, 12, 8, 24 and 16, so the two routes meet.
    int32_t aState = b.State({{13, 7}, {13, 6}, {11, 5}, {12, 5}, {13, 5}});
    // The states the table leaves out hold more temporary tiles than any route needs: the
    // loose-tile advice points at one to take away (or says nothing).
    static const Rule kOther = SearchOnly(kNoCell);
    return b.Lookup(aState,
                    {
                        {{0}, SearchThenSay(kNoCell, HINT_ADD_TEMPORARY, {13, 7}, 1)},
                        {{1}, SearchThenSay({13, 7}, HINT_ADD_TEMPORARY, {13, 6}, 1)},
                        {{2}, SearchThenSay({13, 6}, HINT_SLIDE_AGAINST_TEMPORARY, {13, 5}, 1)},
                        {{3}, Say(HINT_REMOVE_TEMPORARY, {13, 7}, 1)},
                        {{4}, SearchThenSay({11, 5}, HINT_ADD_TEMPORARY, {12, 5}, 1)},
                        {{5, 6}, Say(HINT_TILE_NOT_NEEDED, {11, 5}, 1)},
                        {{8}, SearchThenSay({12, 5}, HINT_SLIDE_AGAINST_TEMPORARY, {13, 5}, 1)},
                        {{9}, Say(HINT_TILE_NOT_NEEDED, {13, 7}, 1)},
                        {{12}, Say(HINT_REMOVE_TEMPORARY, {11, 5}, 1)},
                        {{16}, SearchThenSay(kNoCell, HINT_LAST_BRIGHT_SPOT, {13, 11}, 0)},
                        {{18}, Say(HINT_REMOVE_TEMPORARY, {13, 6}, 1)},
                        {{24}, Say(HINT_REMOVE_TEMPORARY, {12, 5}, 1)},
                    },
                    &kOther);
}

LessonAdvice Lesson6(const LessonBoard& b)
{
    // Bits 1, 2 and 4 are stops on a diagonal; 8, 16 and 32 are the spots (5, 11), (6, 12) and (5,
    // 12). The advice walks from 0 through 1, 9, 8 and 40 to 56, with the three spots filled and
    // no stop left. No row lists 56, and with a null fallback that means no advice.
    int32_t aState = b.State({{5, 10}, {6, 11}, {7, 12}, {5, 11}, {6, 12}, {5, 12}});
    return b.Lookup(aState,
                    {
                        {{0, 16}, SearchThenSay({5, 10}, HINT_ADD_TEMPORARY, {5, 10}, 3)},
                        {{1, 3, 5, 7, 17}, SearchThenSay({5, 10}, HINT_SLIDE_AGAINST_TEMPORARY, {5, 11}, 3)},
                        {{2}, SearchThenSay({6, 11}, HINT_SLIDE_AGAINST_TEMPORARY, {5, 11}, 3)},
                        {{4, 6, 12}, SearchThenSay({7, 12}, HINT_SLIDE_AGAINST_TEMPORARY, {6, 12}, 3)},
                        {{8}, SearchThenSay(kNoCell, HINT_CLICK_BRIGHT_SPOT, {5, 12}, 3)},
                        {{9, 25}, Say(HINT_REMOVE_TEMPORARY, {5, 10}, 3)},
                        {{10, 11}, Say(HINT_REMOVE_TEMPORARY, {6, 11}, 3)},
                        {{18, 41, 42, 44}, SearchOnly(kNoCell)},
                        {{20, 28}, Say(HINT_REMOVE_TEMPORARY, {7, 12}, 3)},
                        {{24}, SearchThenSay(kNoCell, HINT_LAST_BRIGHT_SPOT, {5, 12}, 3)},
                        {{32, 33, 34, 36, 37, 38, 48, 49, 50, 52}, Say(HINT_BLOCKING_PATH, {5, 12}, 3)},
                        {{40}, SearchThenSay(kNoCell, HINT_LAST_BRIGHT_SPOT, {6, 12}, 3)},
                    },
                    nullptr);
}

LessonAdvice Lesson7(const LessonBoard& b)
{
    // These four cells are not part of the state, so they have to be empty before the table is
    // consulted.
    if (b.Tile(10, 10))
        return b.Say(HINT_TILE_NOT_NEEDED, 10, 10, 3);
    if (b.Tile(5, 8))
        return b.Say(HINT_CLEAR_PATH_FIRST, 5, 8, 1);
    if (b.Tile(6, 9))
        return b.Say(HINT_CLEAR_PATH_FIRST, 6, 9, 1);
    if (b.Tile(9, 7))
        return b.Say(HINT_CLEAR_PATH_FIRST, 9, 7, 3);
    // The advice walks through states 0, 2, 6, 14, 12, 8, 24 and 25, the last being unlisted and
    // silent. A tile on (4, 7) alone, state 1, is in the way, but in state 9 it may stay because
    // (10, 9) is already filled.
    int32_t aState = b.State({{4, 7}, {10, 7}, {10, 8}, {10, 9}, {11, 8}});
    return b.Lookup(aState,
                    {
                        {{0}, SearchThenSay(kNoCell, HINT_ADD_TEMPORARY, {10, 7}, 3)},
                        {{1, 3, 7, 11, 17, 19}, Say(HINT_BLOCKING_PATH, {4, 7}, 1)},
                        {{2}, SearchThenSay({10, 7}, HINT_ADD_TEMPORARY, {10, 8}, 3)},
                        {{4, 5, 6}, Say(HINT_SLIDE_AGAINST_TEMPORARY, {10, 9}, 3)},
                        {{8}, SearchThenSay(kNoCell, HINT_CLICK_BRIGHT_SPOT, {11, 8}, 3)},
                        {{9}, SearchThenSay(kNoCell, HINT_LAST_BRIGHT_SPOT, {11, 8}, 3)},
                        {{10, 14}, Say(HINT_REMOVE_TEMPORARY, {10, 7}, 3)},
                        {{12, 13}, Say(HINT_REMOVE_TEMPORARY, {10, 8}, 0)},
                        {{16, 20, 21, 22, 28}, Say(HINT_BLOCKING_PATH, {11, 8}, 3)},
                        {{24}, SearchThenSay(kNoCell, HINT_LAST_BRIGHT_SPOT, {4, 7}, 1)},
                    },
                    nullptr);
}

LessonAdvice Lesson8(const LessonBoard& b)
{
    if (b.Tile(10, 7))
        return b.Say(HINT_NEEDED_ELSEWHERE, 10, 7, 3);
    // (8, 7) is tested before the cells of row 7, and a tile with no clear line out gets the
    // advice to clear its path first.
    for (Cell aCell : {Cell{8, 7}, Cell{7, 6}, Cell{7, 7}, Cell{7, 8}})
        if (b.Tile(aCell.first, aCell.second))
            return b.Say(b.Clear(aCell.first, aCell.second) ? HINT_TILE_NOT_NEEDED : HINT_CLEAR_PATH_FIRST, aCell.first,
                         aCell.second, 3);
    // Bits 1, 2 and 4 are (5, 6) to (5, 8); bits 8 to 128 are (6, 5) to (6, 9). The advice walks
    // through 0, 8, 24, 16, 48, 112, 80, 81, 83 and 82, and then (10, 7) is the last spot.
    int32_t aState = b.State({{5, 6}, {5, 7}, {5, 8}, {6, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}});
    // Unlisted states still search for a stray, leaving out the stop on (6, 7); with a null
    // fallback they would give nothing.
    static const Rule kOther = SearchOnly({6, 7});
    return b.Lookup(aState,
                    {
                        {{0, 1, 4}, SearchThenSay(kNoCell, HINT_ADD_TEMPORARY, {6, 5}, 3)},
                        {{8, 9, 12}, SearchThenSay({6, 5}, HINT_SLIDE_AGAINST_TEMPORARY, {6, 6}, 3)},
                        {{16, 17, 20, 64}, SearchThenSay(kNoCell, HINT_ADD_TEMPORARY, {6, 7}, 3)},
                        {{18, 34, 50, 66, 98, 114}, SearchThenSay({6, 7}, HINT_BLOCKING_PATH, {5, 7}, 3)},
                        {{24, 25, 28}, Say(HINT_REMOVE_TEMPORARY, {6, 5}, 3)},
                        {{32, 96}, SearchThenSay({6, 7}, HINT_SLIDE_AGAINST_TEMPORARY, {6, 6}, 3)},
                        {{48, 49, 52}, SearchThenSay({6, 7}, HINT_SLIDE_AGAINST_TEMPORARY, {6, 8}, 3)},
                        {{80, 88, 208}, SearchThenSay(kNoCell, HINT_ADD_TEMPORARY, {5, 6}, 3)},
                        {{81, 89, 209}, SearchThenSay({5, 6}, HINT_SLIDE_AGAINST_TEMPORARY, {5, 7}, 3)},
                        {{82}, SearchThenSay(kNoCell, HINT_LAST_BRIGHT_SPOT, {10, 7}, 3)},
                        {{83}, Say(HINT_REMOVE_TEMPORARY, {5, 6}, 3)},
                        {{84, 92, 212}, SearchThenSay({5, 8}, HINT_SLIDE_AGAINST_TEMPORARY, {5, 7}, 3)},
                        {{85}, Say(HINT_TILE_NOT_NEEDED, {5, 8}, 3)},
                        {{86}, Say(HINT_REMOVE_TEMPORARY, {5, 8}, 3)},
                        {{104}, Say(HINT_TILE_NOT_NEEDED, {6, 5}, 3)},
                        {{112, 113, 116, 120, 240}, Say(HINT_REMOVE_TEMPORARY, {6, 7}, 3)},
                        {{128}, SearchThenSay({6, 9}, HINT_SLIDE_AGAINST_TEMPORARY, {6, 8}, 3)},
                        {{176}, Say(HINT_TILE_NOT_NEEDED, {6, 9}, 3)},
                        {{192}, Say(HINT_REMOVE_TEMPORARY, {6, 9}, 3)},
                    },
                    &kOther);
}

} // namespace

LessonAdvice AdviseLesson(int32_t theLesson, const Mozar::OldGrid& theGrid, int32_t theSide)
{
    LessonBoard aBoard(theGrid, theSide);
    switch (theLesson) {
    case 0:
        return Lesson1(aBoard);
    case 1:
        return Lesson2(aBoard);
    case 2:
        return Lesson3(aBoard);
    case 3:
        return Lesson4(aBoard);
    case 4:
        return Lesson5(aBoard);
    case 5:
        return Lesson6(aBoard);
    case 6:
        return Lesson7(aBoard);
    case 7:
        return Lesson8(aBoard);
    default:
        // Both 8, the tutorial puzzle without a lesson, and -1 from GetTutorialLesson end here
        // with nothing to say.
        return LessonAdvice();
    }
}
