// The generator: from a level picture to a puzzle. The picture's figure is laid out as targets
// and fixed tiles (with, when asked, bouncers, sticky targets, tiles already placed and loose
// tiles), and a local search moves that layout until the solver's figures fall in the ranges that
// the puzzle's place in the game asks for. Among the layouts that fit, the one whose grade is
// nearest the wanted difficulty wins.
#pragma once

#include <cstdint>
#include <string>

#include "tools/puzzles/Board.h"
#include "tools/puzzles/Grade.h"
#include "tools/puzzles/Picture.h"

namespace PuzzleTools {

struct GenerateParams {
    uint64_t mSeed = 1;
    int mTargetsMin = 10, mTargetsMax = 20; // empty targets
    int mExtraMin = 0, mExtraMax = 0;       // moves beyond one per target and loose tile
    double mScoreGoal = 1.0;                // the grade's score wanted (Grade::Score)
    int mBouncers = 0, mSticky = 0, mPlaced = 0, mLoose = 0;
    int mHoles = 0;             // figure cells that may stay empty floor
    double mTogetherness = 0.0; // 0 to 1: how much targets should lean on each other
    // The share of tempting shots (at a target a shot can fill) along a best solution that may be
    // mistakes: above it a board punishes nearly every natural move and is more cruel than hard.
    double mTrapRateMax = 0.45;
    int mIterations = 3000;
    int mCandidates = 10;          // layouts that fit, graded in full at the end
    uint64_t mNodeLimit = 400'000; // per proof while searching
};

struct Generated {
    bool mOk = false;
    Layout mLayout;
    Grade mGrade;
    std::string mReport; // why it failed, or how it went
};

Generated Generate(const Picture& thePicture, const GenerateParams& theParams);

} // namespace PuzzleTools
