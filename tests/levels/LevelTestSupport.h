// Helpers shared by the level tests: random seeds, small boards for both rule books, and a
// replay of move text in the game's own grid.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/puzzle/GridTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/puzzles/Board.h"

namespace LevelTest {

// The seed of a randomised level test: fixed per test by its name unless TESSELON_SEED gives one.
inline uint64_t Seed(const char* theTest)
{
    uint64_t aFixed = 14695981039346656037ull; // FNV-1a of the test's name
    for (const char* p = theTest; *p != '\0'; ++p)
        aFixed = (aFixed ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    return TestSupport::Seed(theTest, aFixed);
}

// A random board of the size, each cell's character drawn by theMix ({character, percent}, the
// percents adding up to 100); theEmpty and theLoose receive its empty targets and loose tiles.
inline std::vector<std::string> RandomBoard(std::mt19937_64& theRandom, int theRows, int theCols,
                                            const std::vector<std::pair<char, int>>& theMix, int* theEmpty,
                                            int* theLoose)
{
    std::uniform_int_distribution<int> aPercent(0, 99);
    std::vector<std::string> aBoard(static_cast<size_t>(theRows), std::string(static_cast<size_t>(theCols), '0'));
    *theEmpty = *theLoose = 0;
    for (std::string& aRow : aBoard)
        for (char& ch : aRow) {
            int p = aPercent(theRandom);
            for (const auto& [aChar, aShare] : theMix) {
                ch = aChar;
                if ((p -= aShare) < 0)
                    break;
            }
            *theEmpty += ch == '?' || ch == 'S';
            *theLoose += ch == '-';
        }
    return aBoard;
}

// A tools layout from rows of level-file characters (at most 16 x 16).
inline PuzzleTools::Layout ToolsLayout(const std::vector<std::string>& theRows)
{
    PuzzleTools::Layout aLayout;
    std::string anError;
    std::string aText = "#data#";
    for (const std::string& aRow : theRows)
        aText += aRow;
    PuzzleTools::ParseLevel(aText, static_cast<int>(theRows.size()), static_cast<int>(theRows[0].size()), &aLayout,
                            &anError);
    return aLayout;
}

// Plays move text in the game's grid the way its replay does (aim at the lane, then shoot for A,
// B and F or pull for R), letting every flight end before the next move. Returns false at the
// first move the grid refuses; theMoves receives the grid's move count.
inline bool ReplayInGrid(Mozar::OldGrid& theGrid, const std::string& theText, std::string* theError)
{
    for (size_t i = 0; i + 6 <= theText.size(); i += 6) {
        Mozar::Move aMove = Mozar::Move::FromString(theText.substr(i, 6).c_str());
        theGrid.SetAim(aMove.mEdge, aMove.mDirection);
        bool anOk = aMove.mKind == Mozar::MOVE_REMOVE ? theGrid.Pull(true, false) : theGrid.Shoot(true);
        if (!anOk) {
            *theError = "move " + std::to_string(i / 6 + 1) + " (" + theText.substr(i, 6) + ") was refused";
            return false;
        }
        GridTest::Settle(theGrid);
    }
    return true;
}

} // namespace LevelTest
