// Directions of travel, move kinds and the 16-byte move record with its 6-character text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Mozar {

// The direction in which a shot tile travels.
enum Direction : int32_t {
    DIR_UP = 0,    // row - 1; the lane enters at the bottom row
    DIR_RIGHT = 1, // column + 1; enters at the left column
    DIR_DOWN = 2,  // row + 1; enters at the top row
    DIR_LEFT = 3,  // column - 1; enters at the right column
};

enum MoveKind : int32_t {
    MOVE_ADD = 0,        // 'A': a shot that placed a tile
    MOVE_REMOVE = 1,     // 'R': a pull
    MOVE_BOUNCE = 2,     // 'B': a shot that came back off a bouncer
    MOVE_FLYTHROUGH = 3, // 'F': a shot through an empty lane
};

// 0<->2, 1<->3; anything else gives 0.
int32_t OppositeDirection(int32_t theDir);

// Moves (theCol, theRow) theCount steps (cells or pixels) in theDir; negative counts go backwards;
// an unknown direction leaves the position alone.
void StepInDirection(int32_t& theCol, int32_t& theRow, int32_t theDir, int32_t theCount);

// One move: the lane (direction and edge index), the pulled tile's place along the lane (-1 for
// shots) and the kind.
struct Move {
    int32_t mDirection = 0;
    int32_t mEdge = -1;
    int32_t mPosition = -1;
    int32_t mKind = 0;

    // Six characters: kind letter, direction letter, edge "%02d", position "%02d" (so -1 is "-1").
    static std::string Format(int32_t theDir, int32_t theEdge, int32_t thePos, int32_t theKind);
    std::string ToString() const;

    // Reads one 6-character group. Unknown letters read as A and U; the two numbers are read from
    // their own two characters only (as atoi would read them). A shorter text reads as far as it goes.
    static Move FromString(const char* theText);

    bool operator==(const Move& theOther) const = default;
};

// Reads move text that came from outside (a score file's solution, a saved puzzle) and checks
// every group before any of it can drive an aim: whole 6-character groups only, a kind letter of
// A R B F, a direction letter of U R D L, an edge index naming a lane of a theRows x theCols board
// and a position of "-1" for shots or the pulled tile's place along the lane for pulls. Numbers
// are two digits ("-1" only where -1 is allowed). False, leaving theMoves alone, when anything is
// wrong: a damaged text is dropped whole rather than played in part.
bool ParseMoveText(const std::string& theText, int32_t theRows, int32_t theCols, std::vector<Move>& theMoves);

} // namespace Mozar
