// The generator: simulated annealing over the layout of a picture's figure, graded by the solver.
#include "tools/puzzles/Generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace PuzzleTools {

namespace {

using Cells = std::array<char, kCells>;

Layout MakeLayout(const Cells& theCells)
{
    Layout aLayout;
    for (int i = 0; i < kCells; i++) {
        aLayout.mInside.Set(i);
        aLayout.SetChar(i, theCells[static_cast<size_t>(i)]);
    }
    aLayout.ComputeStartSupply();
    return aLayout;
}

// Targets that no shot can ever reach: every side either leads off the board, is a bouncer, or
// has a fixed tile somewhere behind.
int DeadTargets(const Layout& theLayout)
{
    const Lanes& aLanes = Lanes::For(kSide, kSide);
    int aDead = 0;
    theLayout.mTarget.ForEach([&](int t) {
        for (int d = 0; d < 4; d++) {
            int n = aLanes.mNext[t][d];
            if (n >= 0 && !theLayout.mBouncer.Test(n) && !aLanes.mBehind[t][d].Intersects(theLayout.mFixed))
                return;
        }
        aDead++;
    });
    return aDead;
}

double Distance(int theValue, int theMin, int theMax)
{
    return theValue < theMin ? theMin - theValue : theValue > theMax ? theValue - theMax : 0;
}

class Annealer {
public:
    Annealer(const Picture& thePicture, const GenerateParams& theParams) : mParams(theParams), mRandom(theParams.mSeed)
    {
        mFigure = thePicture.Figure();
        mAnchors = thePicture.Anchors();
        mFigure.ForEach([&](int c) { mFigureCells.push_back(c); });
        (~mFigure).ForEach([&](int c) { mOpenCells.push_back(c); });
    }

    Generated Run()
    {
        Generated aResult;
        if (mFigureCells.size() < static_cast<size_t>(mParams.mTargetsMin + mParams.mSticky + mParams.mPlaced + 1)) {
            aResult.mReport = "the figure is too small for the targets asked for";
            return aResult;
        }
        Cells aCells = Start();
        double aCost = Cost(aCells);
        Cells aBest = aCells;
        double aBestCost = aCost;
        int aLastGain = 0;
        for (int i = 0; i < mParams.mIterations; i++) {
            // A search that has found nothing that fits and stopped improving will not now.
            if (mFits.empty() && i - aLastGain > mParams.mIterations / 4)
                break;
            double aTemperature = 2.0 * std::pow(0.02, static_cast<double>(i) / mParams.mIterations);
            Cells aNext = aCells;
            Mutate(aNext);
            double aNextCost = Cost(aNext);
            if (aNextCost <= aCost ||
                std::uniform_real_distribution<double>(0, 1)(mRandom) < std::exp((aCost - aNextCost) / aTemperature)) {
                aCells = aNext;
                aCost = aNextCost;
                if (aCost < aBestCost) {
                    aBest = aCells;
                    aBestCost = aCost;
                    aLastGain = i;
                }
            }
            if (static_cast<int>(mFits.size()) >= mParams.mCandidates)
                break;
        }
        if (mFits.empty()) {
            Grade aGrade = GradeLayout(MakeLayout(aBest), Limits(), false);
            aResult.mReport = "no layout fits; the nearest: " + aGrade.Summary();
            return aResult;
        }
        // The full grade, traps included, of every layout that fits; the nearest to the wanted
        // difficulty wins, ties to the easier proof.
        double aBestDistance = 1e9;
        int aCruel = 0;
        for (const auto& [aKey, aFit] : mFits) {
            Layout aLayout = MakeLayout(aFit);
            Grade aGrade = GradeLayout(aLayout, Limits(), true);
            if (!aGrade.mSolved)
                continue;
            if (aGrade.mTrapRate > mParams.mTrapRateMax) {
                aCruel++;
                continue;
            }
            double aDistance =
                std::abs(aGrade.Score() - mParams.mScoreGoal) + 1e-7 * static_cast<double>(aGrade.mNodes);
            if (aDistance < aBestDistance) {
                aBestDistance = aDistance;
                aResult.mOk = true;
                aResult.mLayout = aLayout;
                aResult.mGrade = aGrade;
            }
        }
        aResult.mReport = aResult.mOk  ? aResult.mGrade.Summary()
                          : aCruel > 0 ? "every fitting layout makes most tempting shots mistakes"
                                       : "no fitting layout could be graded";
        return aResult;
    }

private:
    GenerateParams mParams;
    std::mt19937_64 mRandom;
    Bits mFigure, mAnchors;
    std::vector<int> mFigureCells, mOpenCells;
    std::map<std::string, Cells> mFits;

    SolveLimits Limits() const
    {
        SolveLimits aLimits;
        aLimits.mNodeLimit = mParams.mNodeLimit;
        aLimits.mTableBits = 16;
        aLimits.mExhaustivePositions = 500; // a whole board has far more: keep the opening cheap
        aLimits.mMaxMoves = mParams.mTargetsMax + mParams.mLoose + mParams.mExtraMax + 2;
        return aLimits;
    }

    int Pick(size_t theCount)
    {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, theCount - 1)(mRandom));
    }

    int PickCell(const std::vector<int>& theCells, const Cells& theLayout, const std::string& theChars)
    {
        std::vector<int> aChoices;
        for (int c : theCells)
            if (theChars.find(theLayout[static_cast<size_t>(c)]) != std::string::npos)
                aChoices.push_back(c);
        return aChoices.empty() ? -1 : aChoices[static_cast<size_t>(Pick(aChoices.size()))];
    }

    bool NextToFigureTarget(const Cells& theCells, int theCell) const
    {
        const Lanes& aLanes = Lanes::For(kSide, kSide);
        for (int d = 0; d < 4; d++) {
            int n = aLanes.mNext[theCell][d];
            if (n >= 0 && (theCells[static_cast<size_t>(n)] == TARGET || theCells[static_cast<size_t>(n)] == STICKY))
                return true;
        }
        return false;
    }

    Cells Start()
    {
        Cells aCells;
        aCells.fill(EMPTY);
        for (int c : mFigureCells)
            aCells[static_cast<size_t>(c)] = FIXED;
        // Targets first on the figure's rim, where shots can come from.
        Bits aRim = mFigure & ~(mFigure.ShiftUp() & mFigure.ShiftDown() & mFigure.ShiftLeft() & mFigure.ShiftRight());
        std::vector<int> aRimCells, anInner;
        mFigure.ForEach([&](int c) { (aRim.Test(c) ? aRimCells : anInner).push_back(c); });
        std::shuffle(aRimCells.begin(), aRimCells.end(), mRandom);
        std::shuffle(anInner.begin(), anInner.end(), mRandom);
        aRimCells.insert(aRimCells.end(), anInner.begin(), anInner.end());
        int aWanted = (mParams.mTargetsMin + mParams.mTargetsMax) / 2 + mParams.mPlaced;
        for (int i = 0; i < aWanted && i < static_cast<int>(aRimCells.size()); i++)
            aCells[static_cast<size_t>(aRimCells[static_cast<size_t>(i)])] = TARGET;
        // The special cells, each put in place of a cell of the kind it grows from.
        struct Special {
            int mCount;
            const std::vector<int>* mCells;
            const char* mFrom;
            char mKind;
        };
        const Special kSpecials[] = {{mParams.mSticky, &mFigureCells, "?", STICKY},
                                     {mParams.mPlaced, &mFigureCells, "?", PLACED},
                                     {mParams.mBouncers, &mFigureCells, "X", BOUNCER},
                                     {mParams.mLoose, &mOpenCells, "0", LOOSE}};
        for (const Special& aSpecial : kSpecials)
            for (int i = 0; i < aSpecial.mCount; i++) {
                int c = PickCell(*aSpecial.mCells, aCells, aSpecial.mFrom);
                if (c >= 0)
                    aCells[static_cast<size_t>(c)] = aSpecial.mKind;
            }
        return aCells;
    }

    void Mutate(Cells& theCells)
    {
        int aKind = Pick(12);
        if (aKind >= 10) {
            // A figure cell becomes empty floor, or a hole is filled again.
            int aHoles = 0;
            for (int c : mFigureCells)
                aHoles += theCells[static_cast<size_t>(c)] == EMPTY;
            int c = aHoles < mParams.mHoles && Pick(2) == 0 ? PickCell(mFigureCells, theCells, "X?")
                                                            : PickCell(mFigureCells, theCells, "0");
            if (c >= 0)
                theCells[static_cast<size_t>(c)] = theCells[static_cast<size_t>(c)] == EMPTY ? FIXED : EMPTY;
            return;
        }
        if (aKind < 4) {
            // One figure cell changes between target and fixed tile.
            int c = PickCell(mFigureCells, theCells, "X?");
            if (c >= 0)
                theCells[static_cast<size_t>(c)] = theCells[static_cast<size_t>(c)] == FIXED ? TARGET : FIXED;
        } else if (aKind < 8) {
            // A target and a fixed tile swap places.
            int a = PickCell(mFigureCells, theCells, "X");
            int b = PickCell(mFigureCells, theCells, "?");
            if (a >= 0 && b >= 0)
                std::swap(theCells[static_cast<size_t>(a)], theCells[static_cast<size_t>(b)]);
        } else {
            // A special cell moves.
            std::string aSpecials;
            if (mParams.mBouncers)
                aSpecials += BOUNCER;
            if (mParams.mSticky)
                aSpecials += STICKY;
            if (mParams.mPlaced)
                aSpecials += PLACED;
            if (mParams.mLoose)
                aSpecials += LOOSE;
            if (aSpecials.empty())
                return Mutate(theCells);
            char aSpecial = aSpecials[static_cast<size_t>(Pick(aSpecials.size()))];
            const std::vector<int>& aCells = aSpecial == LOOSE ? mOpenCells : mFigureCells;
            int aFrom = PickCell(aCells, theCells, std::string(1, aSpecial));
            int aTo = PickCell(aCells, theCells, aSpecial == LOOSE ? "0" : aSpecial == BOUNCER ? "X" : "?");
            if (aFrom < 0 || aTo < 0)
                return;
            theCells[static_cast<size_t>(aFrom)] = aSpecial == LOOSE ? EMPTY : aSpecial == BOUNCER ? FIXED : TARGET;
            theCells[static_cast<size_t>(aTo)] = aSpecial;
        }
    }

    // Pairs of neighbouring targets plus targets that stand in a lane of another target.
    static double Togetherness(const Layout& theLayout)
    {
        const Lanes& aLanes = Lanes::For(kSide, kSide);
        Bits aTargets = theLayout.mTarget;
        double aCount = 0.0;
        aTargets.ForEach([&](int t) {
            for (int d = 0; d < 4; d++) {
                int n = aLanes.mNext[t][d];
                if (n >= 0 && aTargets.Test(n))
                    aCount += 0.5;
                if (aLanes.mBehind[t][d].Intersects(aTargets) && !aLanes.mBehind[t][d].Intersects(theLayout.mFixed))
                    aCount += 0.25;
            }
        });
        return aCount;
    }

    double Cost(const Cells& theCells)
    {
        Layout aLayout = MakeLayout(theCells);
        int aDead = DeadTargets(aLayout);
        if (aDead > 0)
            return 1000.0 + 50.0 * aDead;
        int anEmpty = (aLayout.mTarget & ~aLayout.mStart).Count();
        double aCost = 3.0 * Distance(anEmpty, mParams.mTargetsMin, mParams.mTargetsMax);
        // Specials that sit where they cannot matter count as missing.
        int aLost = 0;
        for (int c = 0; c < kCells; c++) {
            char ch = theCells[static_cast<size_t>(c)];
            if ((ch == BOUNCER || ch == LOOSE) && !NextToFigureTarget(theCells, c))
                aLost++;
        }
        aCost += 2.0 * aLost;
        // Holes in the figure blur the picture: only when they buy something.
        for (int c : mFigureCells)
            aCost += theCells[static_cast<size_t>(c)] == EMPTY ? 0.25 : 0.0;
        // Targets that lean on each other (stopping against one another, standing in each other's
        // lanes) make the order matter; scattered ones make a puzzle of separate clicks.
        if (mParams.mTogetherness > 0.0 && anEmpty > 0)
            aCost -= 3.0 * mParams.mTogetherness * Togetherness(aLayout) / anEmpty;
        // Fixed tiles away from the picture's anchor letters read a little less well.
        int aStray = (aLayout.mFixed & ~mAnchors).Count();
        aCost += mAnchors.Any() ? 0.01 * aStray : 0.0;
        if (Distance(anEmpty, mParams.mTargetsMin, mParams.mTargetsMax) >= 1.0 || aLost > 0)
            return aCost + 20.0; // not worth a proof yet
        Grade aGrade = GradeLayout(aLayout, Limits(), false);
        if (!aGrade.mSolved) {
            // Proven longer than wanted (or unproven): the further, the worse.
            int anExtraAtLeast = aGrade.mResult.mLowerBound - anEmpty - aGrade.mLoose;
            return 200.0 + aCost + 4.0 * Distance(anExtraAtLeast, mParams.mExtraMin, mParams.mExtraMax);
        }
        aCost += 4.0 * Distance(aGrade.mExtra, mParams.mExtraMin, mParams.mExtraMax);
        aCost += 0.3 * std::log10(1.0 + static_cast<double>(aGrade.mNodes));
        if (Distance(anEmpty, mParams.mTargetsMin, mParams.mTargetsMax) == 0 &&
            Distance(aGrade.mExtra, mParams.mExtraMin, mParams.mExtraMax) == 0 && aLost == 0)
            mFits[std::string(theCells.begin(), theCells.end())] = theCells;
        return aCost;
    }
};

} // namespace

Generated Generate(const Picture& thePicture, const GenerateParams& theParams)
{
    Annealer anAnnealer(thePicture, theParams);
    return anAnnealer.Run();
}

} // namespace PuzzleTools
