// Tutorial boards for the lesson tests: for each lesson a 16 x 16 board laid out so that its
// advice is right, and the intended way through it as clicks on cells with the advice expected
// before each click. The shipped tutorial puzzles must let the same script run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TutorialTest {

// A click on a cell: 'A' shoots a tile into the empty cell, 'R' pulls the tile standing there.
// Before it the lesson must give hint mHint at (mHintRow, mHintCol) with tail mTail (the tile
// master standing on side mSide; the tail of "not needed" follows him).
struct Step {
    int32_t mHint;
    int32_t mHintRow;
    int32_t mHintCol;
    int32_t mTail;
    char mKind;
    int32_t mRow;
    int32_t mCol;
};

struct Script {
    std::vector<std::string> mBoard; // 16 rows of level-file characters
    std::vector<Step> mSteps;        // after the last step the puzzle is solved
};

// A 16 x 16 board of '0' with the listed cells set to their characters.
inline std::vector<std::string> Board(std::initializer_list<std::pair<std::pair<int, int>, char>> theCells)
{
    std::vector<std::string> aRows(16, std::string(16, '0'));
    for (const auto& aCell : theCells)
        aRows[aCell.first.first][aCell.first.second] = aCell.second;
    return aRows;
}

// Lessons 1 to 8 (index 0 to 7).
inline const std::vector<Script>& Scripts()
{
    // clang-format off
    static const std::vector<Script> kScripts = {
        // 1: two targets filled from the right, the second against the first.
        {Board({{{9, 7}, 'X'}, {{9, 8}, '?'}, {{9, 9}, '?'}}),
         {{0, 9, 8, 0, 'A', 9, 8}, {3, 9, 9, 2, 'A', 9, 9}}},
        // 2: (5, 9) from the right first; (5, 12) comes up from below at any time.
        {Board({{{5, 8}, 'X'}, {{4, 12}, 'X'}, {{5, 9}, '?'}, {{5, 12}, '?'}}),
         {{0, 5, 9, 0, 'A', 5, 9}, {3, 5, 12, 2, 'A', 5, 12}}},
        // 3: a temporary stopper at (2, 4) for (2, 5), pulled out downwards; (2, 11) from below.
        {Board({{{2, 3}, 'X'}, {{1, 11}, 'X'}, {{2, 5}, '?'}, {{2, 11}, '?'}}),
         {{7, 2, 4, 3, 'A', 2, 4}, {5, 2, 5, 2, 'A', 2, 5}, {6, 2, 4, 3, 'R', 2, 4}, {3, 2, 11, 2, 'A', 2, 11}}},
        // 4: stoppers at (3, 11) (from the right) and (3, 12) (from the top), (9, 3) last.
        {Board({{{3, 10}, 'X'}, {{4, 12}, 'X'}, {{5, 11}, 'X'}, {{9, 2}, 'X'},
                {{2, 11}, '?'}, {{3, 13}, '?'}, {{9, 3}, '?'}}),
         {{7, 3, 11, 3, 'A', 3, 11}, {5, 2, 11, 3, 'A', 2, 11}, {6, 3, 11, 3, 'R', 3, 11},
          {7, 3, 12, 3, 'A', 3, 12}, {5, 3, 13, 3, 'A', 3, 13}, {6, 3, 12, 3, 'R', 3, 12},
          {3, 9, 3, 3, 'A', 9, 3}}},
        // 5: (13, 5) is walked in along row 13 from the left; (13, 11) comes up from below.
        {Board({{{13, 8}, 'X'}, {{10, 5}, 'X'}, {{12, 11}, 'X'}, {{13, 5}, '?'}, {{13, 11}, '?'}}),
         {{7, 13, 7, 1, 'A', 13, 7}, {7, 13, 6, 1, 'A', 13, 6}, {6, 13, 7, 1, 'R', 13, 7},
          {5, 13, 5, 1, 'A', 13, 5}, {6, 13, 6, 1, 'R', 13, 6}, {3, 13, 11, 0, 'A', 13, 11}}},
        // 6: row 5 from the right against a temporary (5, 10), then (6, 12) from below.
        {Board({{{5, 9}, 'X'}, {{7, 11}, 'X'}, {{5, 11}, '?'}, {{5, 12}, '?'}, {{6, 12}, '?'}}),
         {{7, 5, 10, 3, 'A', 5, 10}, {5, 5, 11, 3, 'A', 5, 11}, {6, 5, 10, 3, 'R', 5, 10},
          {0, 5, 12, 3, 'A', 5, 12}, {3, 6, 12, 3, 'A', 6, 12}}},
        // 7: two stoppers for (10, 9) that leave by column 7 (up) and column 8 (down).
        {Board({{{11, 7}, 'X'}, {{10, 6}, 'X'}, {{7, 8}, 'X'}, {{4, 6}, 'X'},
                {{4, 7}, '?'}, {{10, 9}, '?'}, {{11, 8}, '?'}}),
         {{7, 10, 7, 3, 'A', 10, 7}, {7, 10, 8, 3, 'A', 10, 8}, {5, 10, 9, 3, 'A', 10, 9},
          {6, 10, 7, 3, 'R', 10, 7}, {6, 10, 8, 0, 'R', 10, 8}, {0, 11, 8, 3, 'A', 11, 8},
          {3, 4, 7, 1, 'A', 4, 7}}},
        // 8: row 6, then row 5, each against temporary tiles; (10, 7) from below last.
        {Board({{{7, 5}, 'X'}, {{9, 7}, 'X'},
                {{6, 6}, '?'}, {{6, 8}, '?'}, {{5, 7}, '?'}, {{10, 7}, '?'}}),
         {{7, 6, 5, 3, 'A', 6, 5}, {5, 6, 6, 3, 'A', 6, 6}, {6, 6, 5, 3, 'R', 6, 5},
          {7, 6, 7, 3, 'A', 6, 7}, {5, 6, 8, 3, 'A', 6, 8}, {6, 6, 7, 3, 'R', 6, 7},
          {7, 5, 6, 3, 'A', 5, 6}, {5, 5, 7, 3, 'A', 5, 7}, {6, 5, 6, 3, 'R', 5, 6},
          {3, 10, 7, 3, 'A', 10, 7}}},
    };
    // clang-format on
    return kScripts;
}

} // namespace TutorialTest
