// The puzzles of a temple as the temple screen shows them: one slot per puzzle with its two
// thumbnails, its medal, the mystery puzzle's lock and the twinkle over the puzzle just played;
// and the pure rules behind them.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/graphics/MemoryImage.h"

class PuzzleRecord;

// 0 none, 1 bronze, 2 silver, 3 gold.
enum Medal : int32_t {
    MEDAL_NONE = 0,
    MEDAL_BRONZE = 1,
    MEDAL_SILVER = 2,
    MEDAL_GOLD = 3,
};

// The medal a player's record earns against the best known move count (0: the puzzle has none,
// and then no medal): gold at the best count, silver within 5 moves, bronze within 10.
int32_t MedalFor(const PuzzleRecord* theRecord, int32_t theBestKnown);

// Where the sweep of the twinkle rests and where a new one starts.
inline constexpr int32_t kSweepIdle = -196;
inline constexpr int32_t kSweepStart = 340;

// One puzzle of the list. It owns its two thumbnails; moving a slot moves them, and slots are
// never copied, so no image is ever freed twice.
class TempleSlot {
public:
    TempleSlot() = default;
    TempleSlot(const TempleSlot&) = delete;
    TempleSlot& operator=(const TempleSlot&) = delete;
    TempleSlot(TempleSlot&&) = default;
    TempleSlot& operator=(TempleSlot&&) = default;

    // Advances the twinkle; true when it moved.
    bool Update(int32_t theIndex);

    std::unique_ptr<Quib::MemoryImage> mBoardImage;   // 96 x 96, the puzzle unsolved
    std::unique_ptr<Quib::MemoryImage> mPictureImage; // 96 x 96, the finished mosaic (lit when solved)
    bool mSolved = false;
    int32_t mMedal = MEDAL_NONE;
    bool mLocked = false;
    int32_t mSweep = kSweepIdle;
    // The puzzle's file could not be read: the slot stays blank and starts nothing.
    bool mDamaged = false;
};
