// The rules of play as the puzzle tools see them: a board layout, the set of movable tiles, the
// moves that matter (a shot that lands, a pull) and their move text. Written apart from the game's
// grid on purpose, so that each can check the other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/puzzles/Bits.h"

namespace PuzzleTools {

// Direction of travel of a shot tile: 0 up, 1 right, 2 down, 3 left.
enum Dir : int { UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3 };
inline constexpr int Opposite(int theDir)
{
    return (theDir + 2) & 3;
}

// One move as the move text writes it: kind 'A' (a shot that lands) or 'R' (a pull), the direction
// of travel of the lane, the lane's index (a column for up and down, a row for left and right) and
// for a pull the tile's place along the lane.
struct Move {
    char mKind = 'A';
    int mDir = UP;
    int mIndex = 0;
    int mPos = -1;
    int mCell = -1; // the cell filled or emptied

    std::string ToText() const;
    bool operator==(const Move&) const = default;

    // The record of a shot that lands in theCell ('A') or of the pull of the tile in it ('R'),
    // travelling theDir.
    static Move Make(char theKind, int theCell, int theDir);
};

// The six-character groups of a move text; false (with the reason) on anything else than whole
// A and R groups with a known direction and two-digit numbers.
bool ParseMoves(const std::string& theText, std::vector<Move>* theMoves, std::string* theError);
std::string MovesText(const std::vector<Move>& theMoves);

// The cell kinds of a level file.
enum CellChar : char { EMPTY = '0', FIXED = 'X', BOUNCER = 'B', STICKY = 'S', TARGET = '?', PLACED = '+', LOOSE = '-' };

// A puzzle: the fixed parts of the board and where the movable tiles start.
struct Layout {
    int mRows = kSide;
    int mCols = kSide;
    Bits mInside; // the board's cells
    Bits mFixed;  // fixed tiles, bouncers included
    Bits mBouncer;
    Bits mTarget; // sticky targets included
    Bits mSticky;
    Bits mStart;          // movable tiles at the start ('+' and '-')
    int mStartSupply = 0; // tiles in the supply at the start

    // Level-file fields other than the board.
    std::string mUuid, mName, mTitle;
    int mDifficulty = 0;

    // Every move keeps (movable tiles on the board) + (supply).
    int TileTotal() const { return mStart.Count() + mStartSupply; }
    char CharAt(int theCell) const;
    // Sets one cell to a level-file character (the supply is not recomputed).
    void SetChar(int theCell, char theChar);
    // The supply a level file gives: empty targets less loose tiles, at least 0.
    void ComputeStartSupply();
    // The 16 data lines of the level file.
    std::vector<std::string> DataRows() const;
};

// Reads level-file text with our own reader: '#' tags, CR and LF dropped, the data block of
// rows x cols cell characters. False with the reason on any fault.
bool ParseLevel(const std::string& theText, int theRows, int theCols, Layout* theLayout, std::string* theError);
// The canonical level-file text (uuid, name, title, difficulty, data; LF line ends).
std::string LevelText(const Layout& theLayout);
// What the board of level-file text is, as 32 hex digits: the MD5 digest of the bytes after its
// "#data#" tag, CR and LF left out. Empty when the text has no data tag. Two files with the same
// digest are played alike: the board is all that a solution's moves depend on.
std::string BoardDigest(const std::string& theLevelText);

// Cells behind a cell for each direction of travel: the lane from the entry edge up to the cell,
// the cell excluded. Built once per board size.
struct Lanes {
    int mRows = 0, mCols = 0;
    std::array<std::array<Bits, 4>, kCells> mBehind;
    // The neighbour of a cell in a direction, -1 off the board.
    std::array<std::array<int16_t, 4>, kCells> mNext;

    Lanes(int theRows, int theCols);
    static const Lanes& For(int theRows, int theCols);
};

// The board in play: the layout and the cells that hold a movable tile.
class Position {
public:
    explicit Position(const Layout& theLayout);

    const Layout& GetLayout() const { return *mLayout; }
    const Lanes& GetLanes() const { return *mLanes; }
    const Bits& Movable() const { return mMovable; }
    Bits Occupied() const { return mLayout->mFixed | mMovable; }
    int Supply() const { return mLayout->TileTotal() - mMovable.Count(); }
    Bits EmptyTargets() const { return mLayout->mTarget & ~mMovable; }
    Bits LooseTiles() const { return mMovable & ~mLayout->mTarget; }
    bool IsSolved() const { return mSolved; }

    // A shot that stops exactly in the cell, travelling in theDir: the cell is empty, the next cell
    // holds a tile that is no bouncer and the lane behind is clear. The supply is not checked.
    bool CanFillFrom(int theCell, int theDir) const;
    // The lowest direction that fills the cell, -1 when none.
    int FillDirection(int theCell) const;
    // A pull of the tile, travelling theDir (it leaves over theDir's entry edge): a movable tile
    // not on a sticky target, with the lane behind clear.
    bool CanPullFrom(int theCell, int theDir) const;
    int PullDirection(int theCell) const;

    // Applies a move as the game would, after checking it; false (with the reason) when the game
    // would refuse it or do something else (a bounce, a fly-through, another cell).
    bool Apply(const Move& theMove, std::string* theError);
    // Plays a whole solution; false with the reason at the first move that fails, or when the
    // last move does not solve the puzzle.
    bool Play(const std::vector<Move>& theMoves, std::string* theError);

    // Unchecked changes for the solver (it checks legality itself).
    void Add(int theCell) { mMovable.Set(theCell); }
    void Remove(int theCell) { mMovable.Reset(theCell); }
    void SetMovable(const Bits& theMovable) { mMovable = theMovable; }

private:
    const Layout* mLayout;
    const Lanes* mLanes;
    Bits mMovable;
    bool mSolved = false;
};

} // namespace PuzzleTools
