// The solver: known best counts, agreement with a plain breadth-first search over every position
// of small boards, and solutions that the game's grid accepts.
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <unordered_map>

#include "tests/levels/LevelTestSupport.h"
#include "tools/puzzles/Solver.h"

namespace {

using PuzzleTools::Bits;
using PuzzleTools::Layout;
using PuzzleTools::Position;
using PuzzleTools::SolveResult;

// Equal sets give equal hashes, which is all the map needs. Sets that collide are still told apart
// by ==, so a poor mix costs time and never a wrong answer.
struct BitsHash {
    size_t operator()(const Bits& b) const { return b.w[0] * 31 + b.w[1] * 17 + b.w[2] * 7 + b.w[3]; }
};

// The least number of moves by breadth-first search over every position (no pruning, no bound
// other than theLimit positions); -1 when no position solves it, -2 when the search ran out.
int BreadthFirst(const Layout& theLayout, size_t theLimit)
{
    // Serves as both the visited set and the distance table: a position is entered with its depth
    // when it is first generated, so nothing is queued twice.
    std::unordered_map<Bits, int, BitsHash> aSeen;
    std::queue<Bits> aQueue;
    aSeen[theLayout.mStart] = 0;
    aQueue.push(theLayout.mStart);
    Position aPosition(theLayout);
    while (!aQueue.empty()) {
        Bits aMovable = aQueue.front();
        aQueue.pop();
        int aDepth = aSeen[aMovable];
        aPosition.SetMovable(aMovable);
        for (int c = 0; c < PuzzleTools::kCells; c++) {
            if (!theLayout.mInside.Test(c))
                continue;
            Bits aNext = aMovable;
            // A move flips one cell: a movable tile is pulled off if some direction lets it go,
            // otherwise a tile from the supply is placed if some direction lets it in.
            if (aMovable.Test(c)) {
                if (aPosition.PullDirection(c) < 0)
                    continue;
                aNext.Reset(c);
            } else {
                if (aPosition.Supply() < 1 || aPosition.FillDirection(c) < 0)
                    continue;
                aNext.Set(c);
                // Only placing can cover the last target, so pulls need no such test. The queue is
                // in depth order, so the first hit is a shortest one: with two targets, the
                // position after one placement has depth 1, and the placement that completes it
                // returns 2. A start that is already solved is not recognised as zero moves.
                if ((theLayout.mTarget & ~aNext).None())
                    return aDepth + 1;
            }
            if (aSeen.count(aNext))
                continue;
            // Tested after the duplicate check, so only a position that is really new can exhaust
            // the limit. The separate -2 keeps "unknown" apart from the proven -1 below.
            if (aSeen.size() >= theLimit)
                return -2;
            aSeen[aNext] = aDepth + 1;
            aQueue.push(aNext);
        }
    }
    return -1;
}

// Plays a solution in the game's grid and reports whether it ends solved after exactly its moves.
void ExpectGridSolves(const std::vector<std::string>& theRows, const std::string& theMoves, const std::string& theWhat)
{
    // Declared before the grid, which is given its address, so that it is destroyed after the
    // grid.
    GridTest::FakeHost aHost;
    auto aGrid = GridTest::MakeBoard(&aHost, theRows);
    std::string anError;
    // A failed ASSERT leaves only this helper; the calling test carries on with its next case.
    ASSERT_TRUE(LevelTest::ReplayInGrid(*aGrid, theMoves, &anError)) << theWhat << ": " << anError;
    EXPECT_TRUE(aGrid->IsSolved()) << theWhat;
    // Each move takes six characters, so two moves need exactly 12. Multiplying the count, rather
    // than dividing the length, also catches leftover characters: 13 would fail here, while 13 / 6
    // would pass as 2.
    EXPECT_EQ(aGrid->GetMoveCount() * 6, static_cast<int>(theMoves.size())) << theWhat;
}

TEST(SolverTest, KnownBestCounts)
{
    struct Case {
        const char* mWhat;
        std::vector<std::string> mRows;
        int mBest; // -1: no solution
    };
    // The best counts go beyond the number of targets where helpers are needed: the temporary tile
    // case has two targets plus one tile placed and pulled again, which makes 4.
    const std::vector<Case> kCases = {
        {"two in a row against a wall", {"000000", "X??000", "000000"}, 2},
        {"the outer one first blocks nothing", {"00000", "0??X0", "00000"}, 2},
        {"a temporary tile, pulled to free a tile", {"000000", "X0?000", "000000", "X?0000"}, 4},
        {"a bouncer is no stopper", {"00000", "0?B00", "0X000", "00000"}, 1},
        {"a loose tile to clear", {"00000", "0?X00", "0-000", "00000"}, 2},
        {"a placed tile in the way", {"000000", "X?+?00", "000000"}, 4},
        {"one tile, two temporary tiles needed", {"000000", "0?00X0", "000000"}, -1},
        {"a target nothing can reach", {"0X0", "X?X", "0X0"}, -1},
    };
    for (const Case& c : kCases) {
        Layout aLayout = LevelTest::ToolsLayout(c.mRows);
        PuzzleTools::SolveLimits aLimits;
        aLimits.mMaxMoves = 30;
        SolveResult aResult = PuzzleTools::Solve(aLayout, aLimits);
        // Any status but OPTIMAL will do here, so giving up passes as well as a proof that there
        // is no solution.
        if (c.mBest < 0) {
            EXPECT_NE(aResult.mStatus, SolveResult::OPTIMAL) << c.mWhat;
            continue;
        }
        ASSERT_EQ(aResult.mStatus, SolveResult::OPTIMAL) << c.mWhat;
        EXPECT_EQ(static_cast<int>(aResult.mSolution.size()), c.mBest) << c.mWhat;
        ExpectGridSolves(c.mRows, PuzzleTools::MovesText(aResult.mSolution), c.mWhat);
    }
}

TEST(SolverTest, AgreesWithBreadthFirstSearchOnRandomSmallBoards)
{
    // One generator feeds the sizes and cells of all the boards, so an added or removed draw
    // changes every board after it.
    std::mt19937_64 aRandom(LevelTest::Seed("SolverTest"));
    int aCompared = 0, aUnsolvable = 0, aWithTemporaryTiles = 0;
    for (int aBoardNo = 0; aBoardNo < 400; aBoardNo++) {
        std::uniform_int_distribution<int> aSize(3, 6);
        int aRowCount = aSize(aRandom), aColCount = aSize(aRandom);
        int anEmpty = 0, aLoose = 0;
        std::vector<std::string> aRows = LevelTest::RandomBoard(
            aRandom, aRowCount, aColCount, {{'0', 55}, {'X', 15}, {'B', 4}, {'?', 16}, {'S', 3}, {'+', 4}, {'-', 3}},
            &anEmpty, &aLoose);
        // Boards with nothing to fill are no use to the reference search, and the cap of six keeps
        // its number of positions manageable.
        if (anEmpty < 1 || anEmpty > 6 || aLoose > anEmpty)
            continue;
        Layout aLayout = LevelTest::ToolsLayout(aRows);
        int aBest = BreadthFirst(aLayout, 20000);
        // Without a reference answer there is nothing to hold the solver to, so such a board is
        // not counted as compared.
        if (aBest == -2)
            continue;
        std::string aWhat = "board " + std::to_string(aBoardNo);
        for (const std::string& aRow : aRows)
            aWhat += " " + aRow;
        aCompared++;
        aUnsolvable += aBest < 0;
        // Filling each empty target and clearing each loose tile once is the least possible. With
        // two empty and one loose that is 3, so a best of 5 means a tile was placed and pulled
        // again.
        aWithTemporaryTiles += aBest > anEmpty + aLoose;
        // Twice: the deepening search alone, then with its breadth-first opening as it ships.
        for (size_t anExhaustive : {size_t{0}, PuzzleTools::SolveLimits().mExhaustivePositions}) {
            // These limits must leave room for every solvable board that gets here: anything but
            // OPTIMAL ends the whole test at the ASSERT below.
            PuzzleTools::SolveLimits aLimits;
            aLimits.mMaxMoves = 30;
            aLimits.mTableBits = 16;
            aLimits.mNodeLimit = 300000;
            aLimits.mExhaustivePositions = anExhaustive;
            SolveResult aResult = PuzzleTools::Solve(aLayout, aLimits);
            std::string aHow = aWhat + (anExhaustive ? " (as shipped)" : " (deepening alone)");
            if (aBest < 0) {
                EXPECT_NE(aResult.mStatus, SolveResult::OPTIMAL) << aHow;
                continue;
            }
            ASSERT_EQ(aResult.mStatus, SolveResult::OPTIMAL) << aHow << ": breadth-first finds " << aBest;
            EXPECT_EQ(static_cast<int>(aResult.mSolution.size()), aBest) << aHow;
            // The solution is played twice, by the tools' own rules and then in the game's grid,
            // so a difference between the two shows up.
            Position aPosition(aLayout);
            std::string anError;
            EXPECT_TRUE(aPosition.Play(aResult.mSolution, &anError)) << aHow << ": " << anError;
            ExpectGridSolves(aRows, PuzzleTools::MovesText(aResult.mSolution), aHow);
        }
        if (aBest >= 0) {
            // A lower bound may fall short of the true best but never pass it: for a best of 4, a
            // bound of 4 is fine and 5 is an error.
            EXPECT_LE(PuzzleTools::LowerBound(aLayout, aLayout.mStart), aBest) << aWhat;
        }
    }
    // These totals keep the test from passing emptily if the generator or the filters above come
    // to discard nearly every board, or every board of one kind.
    EXPECT_GT(aCompared, 100);
    EXPECT_GT(aUnsolvable, 10);
    EXPECT_GT(aWithTemporaryTiles, 5);
}

TEST(SolverTest, GivesUpHonestlyWithinItsNodeBudget)
{
    // Plenty to search, almost no budget: the solver must say it gave up, with a true bound.
    std::vector<std::string> aRows(16, std::string(16, '0'));
    // Rows 2, 4, up to 12 hold seven targets each, 42 in all, and the only walls are the two
    // corners of the last row.
    for (int r = 2; r < 14; r += 2)
        aRows[static_cast<size_t>(r)] = "0?0?0?0?0?0?0?00";
    aRows[15] = "X00000000000000X";
    Layout aLayout = LevelTest::ToolsLayout(aRows);
    PuzzleTools::SolveLimits aLimits;
    aLimits.mNodeLimit = 50;
    // Zero switches off the breadth-first opening, so the node limit alone has to stop the search.
    aLimits.mExhaustivePositions = 0;
    SolveResult aResult = PuzzleTools::Solve(aLayout, aLimits);
    EXPECT_EQ(aResult.mStatus, SolveResult::GAVE_UP);
    EXPECT_TRUE(aResult.mSolution.empty());
    EXPECT_GE(aResult.mLowerBound, PuzzleTools::LowerBound(aLayout, aLayout.mStart));
    // One node over the limit of 50 is tolerated.
    EXPECT_LE(aResult.mNodes, 51u);
}

} // namespace
