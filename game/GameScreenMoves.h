// The puzzle screen's own move list as text (stored with a puzzle in progress), and the test
// whether pulling a tile takes back the shot that put it there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/Move.h"

namespace Mozar {
class OldGrid;
}

// "%02d" of the last recorded position ("-1" when none), then each move's six characters.
std::string FormatMoveListText(const std::vector<Mozar::Move>& theMoves, int32_t theLastPosition);

// Reads what FormatMoveListText wrote, for a board of theRows x theCols. The text comes from a
// player's file, so every part is checked first: the position must be "-1" or a row or column
// of the board and the moves must read whole and valid (ParseMoveText). False, changing nothing,
// when anything is wrong. An empty text gives no moves and position 0.
bool ParseMoveListText(const std::string& theText, int32_t theRows, int32_t theCols, std::vector<Mozar::Move>& theMoves,
                       int32_t& theLastPosition);

// Whether the tile at (theRow, theCol) is the one the last move (a shot) put there: a lane runs
// clear from the tile back to an edge, and it is the lane of that shot. The first tile of a clear
// lane is always the one its last shot left.
bool IsUndoOfLastMove(const std::vector<Mozar::Move>& theMoves, const Mozar::OldGrid& theGrid, int32_t theRow,
                      int32_t theCol);
