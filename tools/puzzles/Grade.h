// Grading a puzzle from the solver's figures: how many moves, how many of them go to temporary
// tiles, and how many of the tempting shots along the way are mistakes.
#pragma once

#include <cstdint>
#include <string>

#include "tools/puzzles/Board.h"
#include "tools/puzzles/Solver.h"

namespace PuzzleTools {

struct Grade {
    bool mSolved = false;   // the solver proved the best count
    int mMoves = 0;         // best count
    int mEmpty = 0;         // empty targets at the start
    int mLoose = 0;         // loose tiles at the start
    int mExtra = 0;         // moves beyond one per empty target and loose tile
    int mShotChoices = 0;   // shots at targets offered along a best solution
    int mMistakes = 0;      // of those, shots after which the best count can no longer be reached
    double mTrapRate = 0.0; // mistakes / choices
    uint64_t mNodes = 0;    // the proof's nodes
    SolveResult mResult;

    // A difficulty figure from these: 0 for a puzzle that solves itself, about 1 per temporary
    // tile, more for mistakes that look like good moves.
    double Score() const;
    // The level file's difficulty, 1 ("Very easy") to 7 ("Uh?").
    int Difficulty() const;
    std::string Summary() const;
};

// Solves the puzzle and, when theTraps is set, tries every shot at a target along the best
// solution to count the mistakes (the costly part).
Grade GradeLayout(const Layout& theLayout, const SolveLimits& theLimits, bool theTraps);

} // namespace PuzzleTools
