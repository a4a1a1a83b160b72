// Replaying move text on a fresh board of a puzzle, to check what a saved file claims about it:
// that a solution solves the puzzle in its count, and that a saved board follows from its moves.
#pragma once

#include <cstdint>
#include <string>

namespace Mozar {

struct ReplayOutcome {
    bool mLoaded = false;    // the puzzle loaded (so a failure after it is the moves')
    bool mPlayed = false;    // the puzzle loaded and every move was accepted
    bool mSolved = false;    // the board was solved after the last move
    int32_t mMoves = 0;      // moves the board counted
    std::string mBoardState; // the board-state text after the last move
    std::string mError;      // why mPlayed is false

    // Every move was accepted and the last one solved the board, in exactly theCount moves.
    bool SolvesIn(int32_t theCount) const { return mPlayed && mSolved && mMoves == theCount; }
};

// Loads thePuzzlePath (a path below the data folder, e.g. "levels/flora01.txt"), plays theMoves
// from its start, letting every flight end before the next move, and tells what came of it. The
// board draws nothing, plays nothing and uses no shared random numbers; the puzzle is read
// outside any demo. Throws nothing.
ReplayOutcome ReplayFromStart(const std::string& thePuzzlePath, const std::string& theMoves);

// As ReplayFromStart, on a board loaded from theLevelText (level-file bytes).
ReplayOutcome ReplayOnLevel(const std::string& theLevelText, const std::string& theMoves);

// theMoves solves the puzzle with exactly theCount moves.
bool SolvesIn(const std::string& thePuzzlePath, const std::string& theMoves, int32_t theCount);
bool LevelSolvesIn(const std::string& theLevelText, const std::string& theMoves, int32_t theCount);

} // namespace Mozar
