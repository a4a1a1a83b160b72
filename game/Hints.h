// The puzzle screen's hint texts, how long each waits before it shows, and where a bubble that
// points at a cell puts its tail.
#pragma once

#include <cstdint>

// Index into gHintTexts (and, below HINT_DELAY_COUNT, into gHintDelays).
enum HintId : int32_t {
    HINT_CLICK_BRIGHT_SPOT = 0,
    HINT_TILE_NOT_NEEDED = 1,
    HINT_RESET = 2,
    HINT_LAST_BRIGHT_SPOT = 3,
    HINT_BLOCKS_OTHER_SPOT = 4,
    HINT_SLIDE_AGAINST_TEMPORARY = 5,
    HINT_REMOVE_TEMPORARY = 6,
    HINT_ADD_TEMPORARY = 7,
    HINT_STICKY_TILE = 8,
    HINT_NOTHING_STOPS = 9,
    HINT_FIXED_TILE = 10,
    HINT_BLOCKED_TILE = 11,
    HINT_UNREACHABLE = 12,
    HINT_NO_TILES_LEFT = 13,
    HINT_NEEDED_ELSEWHERE = 14,
    HINT_CLEAR_PATH_FIRST = 15,
    HINT_BLOCKING_PATH = 16,
    HINT_LESSON_INTRO_FIRST = 17, // the first-visit messages of lessons 1 to 8: 17 to 24
    HINT_TRY_YOURSELF = 25,
    HINT_TRY_YOURSELF_EXPERT = 26,
    HINT_STICKY_SPOTS = 27,
    HINT_STICKY_SPOTS_EXPERT = 28,
    HINT_TEXT_COUNT = 29,
    HINT_DELAY_COUNT = 26,
};

extern const char* const gHintTexts[HINT_TEXT_COUNT];

// Lesson ticks (one every 5 updates) a hint waits before its bubble shows; 0 shows it at once.
extern const int32_t gHintDelays[HINT_DELAY_COUNT];

// The corner (0 to 3, as the bubble overlay reads it) of a bubble pointing at (theRow, theCol) of
// the 16 x 16 board, chosen so that the bubble keeps clear of the tile master, who stands on
// theSide (0 bottom, 1 left, 2 top, 3 right), and of the screen's edge.
int32_t HintTailForCell(int32_t theSide, int32_t theRow, int32_t theCol);
