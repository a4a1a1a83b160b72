// The solver: IDA* over the set of movable tiles, with a transposition table and three prunings
// that keep every shortest solution reachable:
//  - a temporary tile only ever matters as the stopper of a later shot, so it is placed within a
//    chain of stoppers that the remaining budget can pay for, counted from an empty target;
//  - a placed target is pulled only when the budget can pay for filling it again;
//  - when the budget allows nothing but filling the empty targets, a target that lies in no lane
//    another target could still use is filled at once (filling it earlier can only help).
#include "tools/puzzles/Solver.h"

#include <algorithm>
#include <array>
#include <limits>
#include <queue>
#include <random>
#include <unordered_map>

namespace PuzzleTools {

namespace {

constexpr int kInfinite = std::numeric_limits<int>::max() / 4;

struct Evaluation {
    int mBound = 0;  // admissible number of moves still needed; kInfinite when unsolvable
    int mEmpty = 0;  // empty targets
    int mLoose = 0;  // loose tiles on the board
    int mTemps = 0;  // temporary tiles still needed at least
    Bits mTempCells; // cells where one of those temporary tiles could stand
};

class Search {
public:
    Search(const Layout& theLayout, const SolveLimits& theLimits)
        : mLayout(theLayout), mLanes(Lanes::For(theLayout.mRows, theLayout.mCols)), mLimits(theLimits)
    {
        mFree = theLayout.mInside & ~theLayout.mFixed;
        mStoppers = theLayout.mFixed & ~theLayout.mBouncer;
        mTotal = theLayout.TileTotal();
        mSpare = mTotal - theLayout.mTarget.Count();
        std::mt19937_64 aRandom(0x7e55e10du);
        for (auto& aKey : mZobrist)
            aKey = aRandom();
        mTable.resize(size_t{1} << theLimits.mTableBits);
    }

    Evaluation Evaluate(const Bits& theMovable) const
    {
        Evaluation e;
        const Layout& L = mLayout;
        Bits anEmpty = L.mTarget & ~theMovable;
        Bits aLoose = theMovable & ~L.mTarget;
        e.mEmpty = anEmpty.Count();
        e.mLoose = aLoose.Count();
        if (mSpare < 0) {
            e.mBound = kInfinite;
            return e;
        }
        // Tiles that stay where they are whatever happens: fixed ones and tiles on sticky targets.
        Bits aPermanent = L.mFixed | (theMovable & L.mSticky);
        // Cells that hold, or will hold, a tile that stops a shot.
        Bits aStopper = mStoppers | L.mTarget | theMovable;
        std::array<Bits, kCells> aNeedy;
        int aNeedyCount = 0;
        bool aDead = false;
        anEmpty.ForEach([&](int t) {
            if (aDead)
                return;
            Bits aCandidates;
            for (int d = 0; d < 4; d++) {
                int n = mLanes.mNext[t][d];
                if (n < 0 || L.mBouncer.Test(n) || mLanes.mBehind[t][d].Intersects(aPermanent))
                    continue;
                if (aStopper.Test(n))
                    return; // some tile can stop there
                aCandidates.Set(n);
            }
            if (aCandidates.None())
                aDead = true;
            else
                aNeedy[aNeedyCount++] = aCandidates;
        });
        if (!aDead && mSpare == 0)
            aLoose.ForEach([&](int x) {
                for (int d = 0; d < 4; d++)
                    if (!mLanes.mBehind[x][d].Intersects(aPermanent))
                        return;
                aDead = true; // it must leave the board and never can
            });
        if (aDead) {
            e.mBound = kInfinite;
            return e;
        }
        // Targets whose temporary cells do not overlap each need a tile of their own.
        std::sort(aNeedy.begin(), aNeedy.begin() + aNeedyCount,
                  [](const Bits& a, const Bits& b) { return a.Count() < b.Count(); });
        Bits aUsed;
        for (int i = 0; i < aNeedyCount; i++) {
            e.mTempCells |= aNeedy[i];
            if (!aNeedy[i].Intersects(aUsed)) {
                e.mTemps++;
                aUsed |= aNeedy[i];
            }
        }
        int aTempCost = mSpare > 0 ? 1 : 2;
        e.mBound = e.mEmpty + std::max(0, e.mLoose - mSpare) + aTempCost * e.mTemps;
        return e;
    }

    // Breadth-first over every position reachable by shots that land and pulls, positions that
    // cannot be solved left out. 1: solved (theSolution is shortest), 0: no position solves it,
    // -1: more than theLimit positions.
    int Exhaustive(const Bits& theStart, size_t theLimit, std::vector<Move>* theSolution)
    {
        struct BitsHash {
            size_t operator()(const Bits& b) const
            {
                return static_cast<size_t>(b.w[0] * 0x9E3779B97F4A7C15ull ^ b.w[1] * 0xC2B2AE3D27D4EB4Full ^
                                           b.w[2] * 0x165667B19E3779F9ull ^ b.w[3]);
            }
        };
        struct Link {
            Bits mParent;
            Move mMove;
        };
        if (theLimit == 0)
            return -1;
        std::unordered_map<Bits, Link, BitsHash> aSeen;
        std::queue<Bits> aQueue;
        aSeen[theStart] = Link{theStart, Move()};
        aQueue.push(theStart);
        const Layout& L = mLayout;
        auto Path = [&](Bits theEnd, const Move& theLast) {
            theSolution->clear();
            theSolution->push_back(theLast);
            for (Bits b = theEnd; !(b == theStart);) {
                const Link& aLink = aSeen[b];
                theSolution->push_back(aLink.mMove);
                b = aLink.mParent;
            }
            std::reverse(theSolution->begin(), theSolution->end());
        };
        while (!aQueue.empty()) {
            Bits aMovable = aQueue.front();
            aQueue.pop();
            Bits anOccupied = L.mFixed | aMovable;
            int aSupply = mTotal - aMovable.Count();
            bool aFull = false;
            auto Visit = [&](const Bits& theNext, const Move& theMove) {
                if (aSeen.count(theNext) || Evaluate(theNext).mBound >= kInfinite)
                    return;
                if (aSeen.size() >= theLimit) {
                    aFull = true;
                    return;
                }
                aSeen[theNext] = Link{aMovable, theMove};
                aQueue.push(theNext);
                mNodes++;
            };
            bool aSolved = false;
            (L.mInside & ~anOccupied).ForEach([&](int c) {
                if (aSolved || aSupply < 1)
                    return;
                int d = FillDir(c, anOccupied);
                if (d < 0)
                    return;
                Bits aNext = aMovable;
                aNext.Set(c);
                if ((L.mTarget & ~aNext).None()) {
                    Path(aMovable, Move::Make('A', c, d));
                    aSolved = true;
                    return;
                }
                Visit(aNext, Move::Make('A', c, d));
            });
            if (aSolved)
                return 1;
            (aMovable & ~L.mSticky).ForEach([&](int c) {
                int d = PullDir(c, anOccupied);
                if (d < 0)
                    return;
                Bits aNext = aMovable;
                aNext.Reset(c);
                Visit(aNext, Move::Make('R', c, d));
            });
            if (aFull)
                return -1;
        }
        return 0;
    }

    SolveResult Run(const Bits& theStart)
    {
        SolveResult aResult;
        mMovable = theStart;
        mHash = 0;
        mMovable.ForEach([&](int c) { mHash ^= mZobrist[c]; });
        Evaluation aRoot = Evaluate(mMovable);
        if (aRoot.mBound >= kInfinite) {
            aResult.mStatus = SolveResult::UNSOLVABLE;
            return aResult;
        }
        std::vector<Move> aShortest;
        int anExhaustive = Exhaustive(theStart, mLimits.mExhaustivePositions, &aShortest);
        aResult.mNodes = mNodes;
        if (anExhaustive == 0) {
            aResult.mStatus = SolveResult::UNSOLVABLE;
            return aResult;
        }
        if (anExhaustive == 1) {
            aResult.mStatus = SolveResult::OPTIMAL;
            aResult.mLowerBound = static_cast<int>(aShortest.size());
            aResult.mSolution = aShortest;
            return aResult;
        }
        int aStep = mSpare == 0 ? 2 : 1; // with no spare tile every solution has the same parity
        int aBound = aRoot.mBound;
        while (aBound <= mLimits.mMaxMoves) {
            mNextBound = kInfinite;
            mPath.clear();
            bool aFound = Dfs(0, aBound);
            aResult.mNodes = mNodes;
            if (aFound) {
                aResult.mStatus = SolveResult::OPTIMAL;
                aResult.mLowerBound = aBound;
                aResult.mSolution = mPath;
                return aResult;
            }
            if (mAborted) {
                aResult.mStatus = SolveResult::GAVE_UP;
                aResult.mLowerBound = aBound;
                return aResult;
            }
            if (mNextBound >= kInfinite) {
                aResult.mStatus = SolveResult::UNSOLVABLE;
                return aResult;
            }
            aBound = std::max(aBound + aStep, mNextBound);
            if ((aBound - aRoot.mBound) % aStep != 0)
                aBound++;
        }
        aResult.mStatus = SolveResult::GAVE_UP;
        aResult.mLowerBound = aBound;
        aResult.mNodes = mNodes;
        return aResult;
    }

private:
    struct Entry {
        Bits mMovable;
        int32_t mBudget = -1; // no solution from here within this many moves (or being searched)
    };

    const Layout& mLayout;
    const Lanes& mLanes;
    SolveLimits mLimits;
    Bits mFree, mStoppers;
    int mTotal = 0, mSpare = 0;
    std::array<uint64_t, kCells> mZobrist{};
    std::vector<Entry> mTable;
    Bits mMovable;
    uint64_t mHash = 0;
    std::vector<Move> mPath;
    uint64_t mNodes = 0;
    bool mAborted = false;
    int mNextBound = kInfinite;

    void Toggle(int theCell)
    {
        mMovable.Flip(theCell);
        mHash ^= mZobrist[theCell];
    }

    int FillDir(int theCell, const Bits& theOccupied) const
    {
        for (int d = 0; d < 4; d++) {
            int n = mLanes.mNext[theCell][d];
            if (n >= 0 && theOccupied.Test(n) && !mLayout.mBouncer.Test(n) &&
                !mLanes.mBehind[theCell][d].Intersects(theOccupied))
                return d;
        }
        return -1;
    }

    int PullDir(int theCell, const Bits& theOccupied) const
    {
        for (int d = 0; d < 4; d++)
            if (!mLanes.mBehind[theCell][d].Intersects(theOccupied))
                return d;
        return -1;
    }

    // With only fills left to make (no spare moves, no loose tile, no temporary tile needed): the
    // first target that can be filled now and lies in no lane that another empty target could
    // still use, or -1. Sets theDead when some empty target can no longer be filled at all.
    int HarmlessFill(const Bits& theOccupied, bool& theDead) const
    {
        const Layout& L = mLayout;
        Bits anEmpty = L.mTarget & ~mMovable;
        Bits aStopper = mStoppers | L.mTarget | mMovable;
        Bits aUsedLanes;
        std::array<int8_t, kCells> aFillable{};
        theDead = false;
        anEmpty.ForEach([&](int t) {
            bool aPotential = false;
            for (int d = 0; d < 4; d++) {
                int n = mLanes.mNext[t][d];
                if (n < 0 || L.mBouncer.Test(n) || !aStopper.Test(n) || mLanes.mBehind[t][d].Intersects(theOccupied))
                    continue;
                aPotential = true;
                aUsedLanes |= mLanes.mBehind[t][d];
                if (theOccupied.Test(n))
                    aFillable[t] = 1;
            }
            if (!aPotential)
                theDead = true;
        });
        if (theDead)
            return -1;
        int aFound = -1;
        anEmpty.ForEach([&](int t) {
            if (aFound < 0 && aFillable[t] && !aUsedLanes.Test(t))
                aFound = t;
        });
        return aFound;
    }

    bool Dfs(int g, int theBound)
    {
        if (++mNodes > mLimits.mNodeLimit) {
            mAborted = true;
            return false;
        }
        Evaluation e = Evaluate(mMovable);
        if (e.mBound >= kInfinite)
            return false;
        int f = g + e.mBound;
        if (f > theBound) {
            mNextBound = std::min(mNextBound, f);
            return false;
        }
        int aBudget = theBound - g;
        Entry& anEntry = mTable[mHash & (mTable.size() - 1)];
        if (anEntry.mBudget >= aBudget && anEntry.mMovable == mMovable) {
            mNextBound = std::min(mNextBound, theBound + 1);
            return false;
        }
        // Marked before the children are searched: coming back to this position deeper down
        // can never help.
        anEntry.mMovable = mMovable;
        anEntry.mBudget = aBudget;

        int aSlack = theBound - f;
        Bits anOccupied = mLayout.mFixed | mMovable;
        int aSupply = mTotal - mMovable.Count();
        const Layout& L = mLayout;

        struct Choice {
            char mKind;
            int mCell;
            int mDir;
        };
        std::array<Choice, 2 * kCells> aMoves;
        int aCount = 0;

        // Every restriction below that depends on the budget is lifted by a larger one: the next
        // bound must then be tried even when nothing was cut by the estimate.
        bool aRestricted = false;
        if (aSlack == 0 && e.mLoose == 0 && e.mTemps == 0 && mSpare == 0) {
            aRestricted = true;
            bool aDead = false;
            int aCell = HarmlessFill(anOccupied, aDead);
            if (aDead) {
                mNextBound = std::min(mNextBound, theBound + 1);
                return Fail(aBudget);
            }
            if (aCell >= 0)
                aMoves[aCount++] = {'A', aCell, FillDir(aCell, anOccupied)};
        }
        if (aCount == 0) {
            if (aSupply >= 1) {
                (L.mTarget & ~mMovable).ForEach([&](int t) {
                    int d = FillDir(t, anOccupied);
                    if (d >= 0)
                        aMoves[aCount++] = {'A', t, d};
                });
                // Temporary tiles: a chain of stoppers ending next to a target, no longer than
                // the budget can pay for.
                Bits aTempCells;
                if (mSpare > 0) {
                    aTempCells = mFree;
                } else {
                    int aChain = aSlack / 2 + e.mTemps;
                    if (aChain >= 1) {
                        Bits aReach = L.mTarget & ~mMovable;
                        Bits aPlaced = mMovable & L.mTarget & ~L.mSticky;
                        for (int k = 0; k < aChain; k++) {
                            aReach = aReach.Dilate() & mFree;
                            if (k < aChain - 1)
                                aPlaced = aPlaced.Dilate() & mFree;
                        }
                        aTempCells = aReach | (aChain >= 2 ? aPlaced : Bits());
                    }
                    if (aSlack < 2)
                        aTempCells &= e.mTempCells; // only a tile the bound already counts
                }
                aTempCells &= mFree & ~L.mTarget & ~mMovable;
                (mFree & ~L.mTarget & ~mMovable).ForEach([&](int c) {
                    int d = FillDir(c, anOccupied);
                    if (d < 0)
                        return;
                    if (aTempCells.Test(c))
                        aMoves[aCount++] = {'A', c, d};
                    else
                        aRestricted = true;
                });
            }
            (mMovable & ~L.mTarget).ForEach([&](int x) {
                int d = PullDir(x, anOccupied);
                if (d >= 0)
                    aMoves[aCount++] = {'R', x, d};
            });
            (mMovable & L.mTarget & ~L.mSticky).ForEach([&](int p) {
                int d = PullDir(p, anOccupied);
                if (d < 0)
                    return;
                if (aSlack >= 2)
                    aMoves[aCount++] = {'R', p, d};
                else
                    aRestricted = true;
            });
        }
        if (aRestricted)
            mNextBound = std::min(mNextBound, theBound + 1);

        for (int i = 0; i < aCount; i++) {
            const Choice& c = aMoves[i];
            Toggle(c.mCell);
            mPath.push_back(Move::Make(c.mKind, c.mCell, c.mDir));
            if (c.mKind == 'A' && (L.mTarget & ~mMovable).None())
                return true;
            if (Dfs(g + 1, theBound))
                return true;
            mPath.pop_back();
            Toggle(c.mCell);
            if (mAborted)
                return false;
        }
        return Fail(aBudget);
    }

    bool Fail(int theBudget)
    {
        Entry& anEntry = mTable[mHash & (mTable.size() - 1)];
        anEntry.mMovable = mMovable;
        anEntry.mBudget = theBudget;
        return false;
    }
};

} // namespace

int LowerBound(const Layout& theLayout, const Bits& theMovable)
{
    SolveLimits aLimits;
    aLimits.mTableBits = 1;
    Search aSearch(theLayout, aLimits);
    int aBound = aSearch.Evaluate(theMovable).mBound;
    return aBound >= kInfinite ? -1 : aBound;
}

SolveResult Solve(const Layout& theLayout, const SolveLimits& theLimits)
{
    return SolveFrom(theLayout, theLayout.mStart, theLimits);
}

SolveResult SolveFrom(const Layout& theLayout, const Bits& theMovable, const SolveLimits& theLimits)
{
    Search aSearch(theLayout, theLimits);
    return aSearch.Run(theMovable);
}

} // namespace PuzzleTools
