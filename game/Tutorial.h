// The tutorial's nine puzzles: their sidebar texts, the lesson each one teaches, the message and
// blinking cells of a lesson's first visit, and the decision tables that read a few cells of the
// board and say which hint to point at which cell next.
#pragma once

#include <cstdint>

class Uuid;

namespace Mozar {
class OldGrid;
}

inline constexpr int32_t kTutorialPuzzleCount = 9;

// The sidebar text of each tutorial puzzle, by its place in the level.
extern const char* const gTutorialTexts[kTutorialPuzzleCount];

// The nine tutorial puzzles' uuids in lesson order; the lessons read cells of these boards.
extern const char* const gTutorialUuidTexts[kTutorialPuzzleCount];

// 0 to 7 for the puzzles with a scripted lesson, 8 for the last one (no lesson, a message only),
// -1 for any other puzzle.
int32_t GetTutorialLesson(const Uuid& theUuid);
inline bool IsTutorialPuzzle(const Uuid& theUuid)
{
    return GetTutorialLesson(theUuid) >= 0;
}

struct LessonBlink {
    int32_t mRow;
    int32_t mCol;
    int32_t mDelay;
};

// What a lesson shows on its first visit: a message (gHintTexts[mText], mWidth wide, its height
// fitted to the text, moved (mOffsetX, mOffsetY) from the screen's centre) and the cells that
// blink until the message is closed.
struct LessonIntro {
    int32_t mWidth;
    int32_t mText;
    int32_t mOffsetX;
    int32_t mOffsetY;
    LessonBlink mBlinks[4];
    int32_t mBlinkCount;
    bool mQuietWhenSolved; // gives no advice once the puzzle is solved
};

// Lessons 0 to 7; the last tutorial puzzle's message is HINT_TRY_YOURSELF(_EXPERT), 300 wide.
const LessonIntro& GetLessonIntro(int32_t theLesson);

// One piece of advice: gHintTexts[mHint] in a bubble pointing at (mRow, mCol) with tail mTail.
struct LessonAdvice {
    int32_t mHint = -1; // -1: nothing to say
    int32_t mRow = 0;
    int32_t mCol = 0;
    int32_t mTail = 0;

    bool IsNone() const { return mHint < 0; }
    bool operator==(const LessonAdvice& theOther) const = default;
};

// The advice of lesson theLesson (0 to 7) for the board as it stands, with the tile master on
// theSide (bubble tails keep clear of him). Reads the board only; on a board of another layout
// the advice is meaningless but harmless. A state that a lesson's table does not list gives the
// loose-tile advice in lesson 5 (index 4) and nothing in the others, except lesson 8, whose
// table ends with a row for every other state.
LessonAdvice AdviseLesson(int32_t theLesson, const Mozar::OldGrid& theGrid, int32_t theSide);
