// One board position of a puzzle grid, and the kinds a level file can put into it.
#pragma once

#include <cstdint>

#include "framework/graphics/Color.h"

class Tile;

namespace Mozar {

// What SetCell paints into a cell; also the meaning of each level-file character.
enum CellKind : int32_t {
    CELL_EMPTY = 0,   // '0'
    CELL_FIXED = 1,   // 'X' fixed tile
    CELL_BOUNCER = 2, // 'B' fixed tile that sends shots back
    CELL_STICKY = 3,  // 'S' sticky target, no tile
    CELL_TARGET = 4,  // '?' target, no tile
    CELL_PLACED = 5,  // '+' target holding a movable tile
    CELL_LOOSE = 6,   // '-' movable tile on a non-target cell
};

// Invariants the grid keeps: a fixed cell holds a tile; a bouncer is fixed; a sticky cell is a
// target. The grid owns the tile; the cell only points at it.
struct Cell {
    int32_t mBlinkState = 0; // 0 none, 1 rising, 2 falling
    int32_t mBlinkAlpha = 0; // may start negative to delay the blink
    bool mBlinkIsHint = false;
    bool mBlinkLoops = false;
    int32_t mBlinkPause = 0;
    bool mIsTarget = false;
    bool mIsFixed = false;
    Tile* mTile = nullptr;
    bool mIsBouncer = false;
    bool mIsSticky = false;
    Quib::Color mPictureColor; // opaque black until a level picture colours it
};

} // namespace Mozar
