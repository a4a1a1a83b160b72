// The plan of the game's puzzles: which levels there are, in which order, and for each temple
// puzzle its picture, title and what the generator is asked for.
//
//   # comment
//   level Tutorial                    a level of hand-made puzzle files
//   file tut01.txt                    one of them (below levels/)
//   temple Flora 1                    a temple and its index (1 to 9): generated puzzles
//   daisy  Daisy in the Grass         picture name, then the title
//   tulip  Tulip | extra=2 holes=1    "|" and key=value pairs override the temple's ramp
//   make tut09.txt eye The Eye | ...   inside a level: a generated puzzle with a file name of its own
//
// The ramp gives each puzzle of a temple its ranges from the temple's index and the puzzle's place
// in it (the last puzzle, the temple's mystery puzzle, a step harder): more targets, more moves
// beyond one per target, more special cells from temple to temple.
#pragma once

#include <string>
#include <vector>

#include "tools/puzzles/Generator.h"

namespace PuzzleTools {

struct PlannedPuzzle {
    std::string mLevel; // level name in the index
    std::string mFile;  // file name below levels/
    bool mGenerated = false;
    std::string mPicture; // generated puzzles: picture name and title
    std::string mTitle;
    GenerateParams mParams;
    double mScoreGoal = 0.0; // the grade the generator aims at
    int mTemple = 0;         // 1 to 9 for a temple's puzzle, 0 for a puzzle of another level
};

struct Plan {
    std::vector<std::string> mLevels; // in index order
    std::vector<PlannedPuzzle> mPuzzles;
};

bool ParsePlan(const std::string& theText, Plan* thePlan, std::string* theError);

// One "key=value" override of a plan line (tmin, tmax, xmin, xmax, extra, holes, bouncers, sticky,
// placed, loose, iterations, seed); false for an unknown key.
bool ApplyOverride(const std::string& theKey, int theValue, GenerateParams* theParams);

// The generator's ranges for puzzle theIndex of theCount in temple theTemple (1 to 9).
GenerateParams RampFor(int theTemple, int theIndex, int theCount);
double ScoreGoalFor(int theTemple, int theIndex, int theCount);

// The ranges eased one step (theStep 1 to 3) for a picture that cannot meet its temple's: first
// fewer moves beyond the targets and more holes, then fewer targets too, then fewer special cells.
GenerateParams Eased(const GenerateParams& theParams, int theStep);

// A stable uuid made from a text (the puzzle's file name): the same plan always gives the same
// uuids, so players' records survive a new run of the generator.
std::string StableUuid(const std::string& theSeedText);

} // namespace PuzzleTools
