// TileQueue: the row of spare tiles under the puzzle board (the workbench), one picture per tile
// for the first tiles and numbered bags for the rest; tiles slide one pixel per update to close a
// gap when one is shot in and to make room when one comes back.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/Rect.h"

class GameApp;

namespace Quib {
class Graphics;
}

class TileQueue {
public:
    static constexpr int32_t kMaxSingles = 17; // tiles drawn singly, offsets 0 to 16 pitches
    static constexpr int32_t kTilesPerBag = 20;
    static constexpr int32_t kBagSpacing = 28;

    // One thing Draw shows: a tile picture (mImage, mX, mY) or a bag (mX, mY) labelled mCount.
    struct Piece {
        bool mIsBag = false;
        int32_t mImage = 0;
        int32_t mX = 0;
        int32_t mY = 0;
        int32_t mCount = 0;
        bool operator==(const Piece& theOther) const = default;
    };

    // theApp may be null (the tile picture is then taken as 22 pixels wide and nothing is drawn).
    TileQueue(GameApp* theApp, const Quib::Point& thePosition);

    // theCount tiles at their places (fewer than 1: none).
    void Reset(int32_t theCount);
    // A returned tile, just left of the row.
    void AddTile();
    // The leftmost tile leaves (nothing when the row is empty).
    void RemoveTile();
    void Update();
    void Draw(Quib::Graphics* g);
    void Clear();

    int32_t GetCount() const { return static_cast<int32_t>(mOffsets.size()); }
    // The width T of a tile picture and the pitch P = T - 2 between tiles.
    int32_t GetTileWidth() const;
    int32_t GetPitch() const { return GetTileWidth() - 2; }
    // What Draw draws now, left to right: single tiles, then bags.
    std::vector<Piece> GetPieces() const;

    GameApp* mApp;
    int32_t mX;
    int32_t mY;
    // Each tile's offset from mX; the last entry is the leftmost tile (the next to go), and entry
    // count - 1 - j belongs at j pitches.
    std::vector<int32_t> mOffsets;
};
