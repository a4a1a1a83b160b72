// Proving the shipped best counts: the limits the proofs run under, one proof, and the check of
// the whole data folder (index, puzzle files, score records) that the tests and the benchmark run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/puzzles/Board.h"
#include "tools/puzzles/Content.h"
#include "tools/puzzles/Solver.h"

namespace PuzzleTools {

// The budget every shipped count is proven within.
SolveLimits ProofLimits();

struct ProofReport {
    bool mProven = false;        // mSolution is a shortest solution
    std::vector<Move> mSolution; // empty when none was found
    int mLowerBound = 0;
    uint64_t mNodes = 0;
    double mSeconds = 0.0;
};

ProofReport ProveLayout(const Layout& theLayout);

// Everything the game relies on, checked with the tools' own readers and rules: every index entry
// names a 16 x 16 puzzle with a well-formed uuid of its own; every puzzle has exactly one score
// record whose count is its number of moves, which replays to solved and which the solver proves
// shortest. Proofs run on theJobs threads; theSeconds (when given) receives each entry's proof
// time. Returns the problems found, one line each.
std::vector<std::string> CheckLevelSet(const LevelSet& theSet, int theJobs, std::vector<double>* theSeconds = nullptr);

} // namespace PuzzleTools
