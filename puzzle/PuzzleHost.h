// PuzzleHost: the few services a puzzle board asks of the game, so the model runs without a screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Uuid;

namespace Quib {
class Image;
}

namespace Mozar {

// The game's image table entries the board draws (indexes of the game's image table).
enum BoardImageId : int32_t {
    IMAGE_GRAYTILE_6X6 = 10,
    IMAGE_GRAYTILE_20X20 = 11,
    IMAGE_TILE_FIRST = 12, // 12 + 5 x kind + glint type: dark blue, red, blue, green, 5 of each
    IMAGE_TILEBACK_WANTTILE_20X20 = 32,
    IMAGE_TILEBACK_6X6 = 33,
    IMAGE_TILEBACK_WANTTILE_6X6 = 34,
    IMAGE_STICKYSPOT_20X20 = 39,
    IMAGE_STICKYSPOT_6X6 = 40,
    IMAGE_STICKYEDGE_20X20 = 41,
    IMAGE_PLAYFIELD = 45,
    IMAGE_AIM_CURSOR = 177,
    IMAGE_AIM_CURSOR_RED = 178,
    IMAGE_AIM_CURSOR_BLUE = 179,
    IMAGE_AIM_ARROW = 180,
    IMAGE_TILE_GLOW = 181,
    IMAGE_TILE_REDGLOW = 182,
    IMAGE_TILETRAIL_LEFT = 226,
    IMAGE_TILETRAIL_RIGHT = 227,
    IMAGE_TILETRAIL_UP = 228,
    IMAGE_TILETRAIL_DOWN = 229,
};

// The game's sound table entries the board plays.
enum BoardSoundId : int32_t {
    SOUND_ILLEGAL_BLOCKED = 1,
    SOUND_ILLEGAL_FIXED = 2,
    SOUND_ILLEGAL_NOTHING = 4,
    SOUND_TILE_MOVING = 5,
    SOUND_TILE_NON_TARGET = 6,
    SOUND_TILE_TARGET = 7,
    SOUND_PUZZLE_COMPLETED = 24,
};

// Every method has a harmless default, so a host overrides only what it offers. The default
// host (GetNullPuzzleHost) has no images, plays nothing, has the focus and draws random numbers
// from the framework's global generator.
class PuzzleHost {
public:
    virtual ~PuzzleHost();

    // An image of the game's table, or null while the table is not loaded. With no image the
    // board's cell pitch is 20 (6 on thumbnails) and nothing of that image is drawn.
    virtual Quib::Image* GetImage(int32_t theImageId);

    // Fire-and-forget sound; nothing when it cannot play.
    virtual void PlaySample(int32_t theSoundId);

    // One tile leaves the supply under the board (shot in, put back) / returns to it.
    virtual void TakeQueueTile();
    virtual void PushQueueTile();

    // The puzzle is solved: fade every piece of music out.
    virtual void FadeOutAllMusic();

    // The best known solution's move text for the level, "" when there is none.
    virtual std::string GetSolution(const Uuid& theUuid);

    // The file name (below "levels/") of the current puzzle of the current level, "" when none.
    virtual std::string GetCurrentPuzzleFile();

    // Loads a level picture (path without extension, as the game names it) as ARGB pixels, row
    // major, blue in the lowest byte. False when no image can be read. The default reads it
    // through the image library.
    virtual bool LoadLevelPicture(const std::string& thePath, int32_t& theWidth, int32_t& theHeight,
                                  std::vector<uint32_t>& thePixels);

    // 0 .. 2^31 - 1. The default is the framework's global generator.
    virtual int32_t RandomNumber();

    // Boards stand still while the application has no input focus.
    virtual bool HasFocus();
};

// A shared host with every default; boards made without a host use it.
PuzzleHost* GetNullPuzzleHost();

} // namespace Mozar
