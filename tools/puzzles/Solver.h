// The solver: the least number of moves that solves a puzzle, found by iterative deepening with an
// admissible bound, and proven, or an honest report that it gave up.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/puzzles/Board.h"

namespace PuzzleTools {

struct SolveLimits {
    uint64_t mNodeLimit = 50'000'000; // nodes over all iterations before giving up
    int mTableBits = 18;              // transposition table of 2^bits entries
    int mMaxMoves = 400;
    // Before the deepening: a breadth-first search over every position, given up after this many.
    // On a small puzzle it settles everything at once (the least count, or that none exists).
    size_t mExhaustivePositions = 20000;
};

struct SolveResult {
    enum Status { OPTIMAL, UNSOLVABLE, GAVE_UP };
    Status mStatus = GAVE_UP;
    // No solution has fewer moves (for OPTIMAL: the solution's length).
    int mLowerBound = 0;
    std::vector<Move> mSolution; // OPTIMAL only
    uint64_t mNodes = 0;
};

// The bound the search starts from: every empty target needs a shot, every loose tile a pull, and
// each group of targets that no tile can ever stop at needs a temporary tile (placed and pulled).
// -1 when the puzzle cannot be solved from this position.
int LowerBound(const Layout& theLayout, const Bits& theMovable);

SolveResult Solve(const Layout& theLayout, const SolveLimits& theLimits = {});
// The same from a position on the way (theMovable: the cells that hold a movable tile).
SolveResult SolveFrom(const Layout& theLayout, const Bits& theMovable, const SolveLimits& theLimits = {});

} // namespace PuzzleTools
