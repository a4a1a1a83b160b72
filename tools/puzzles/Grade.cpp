// Grading a puzzle from the solver's figures.
#include "tools/puzzles/Grade.h"

#include <cstdio>

namespace PuzzleTools {

// Turns the solver's proof of a layout into a grade: GradeLayout fills the counts, and Score,
// Difficulty and Summary only read them. Score is a weighted sum, so extra 1, trap rate 0.25, 4
// mistakes and 20 empty targets give 0.5 + 1.0 + 0.2 + 0.5 = 2.2. An unproven layout scores 99,
// which Difficulty turns into 7.
double Grade::Score() const
{
    if (!mSolved)
        return 99.0;
    // A temporary tile is the big idea a player must find; traps make the order matter; a long
    // puzzle is a little harder to keep in one's head.
    return 0.5 * mExtra + 4.0 * mTrapRate + 0.05 * mMistakes + mEmpty / 40.0;
}

int Grade::Difficulty() const
{
    // Each step reached adds a level, an equal score included: 2.2 passes 0.6, 1.3 and 2.1 and
    // gives level 4.
    static const double kSteps[6] = {0.6, 1.3, 2.1, 3.0, 4.0, 5.2};
    double aScore = Score();
    int aLevel = 1;
    for (double aStep : kSteps)
        if (aScore >= aStep)
            aLevel++;
    return aLevel;
}

std::string Grade::Summary() const
{
    char aText[200];
    std::snprintf(aText, sizeof aText,
                  "%s %d moves, %d targets, %d loose, extra %d, traps %d/%d, score %.2f, nodes %llu",
                  mSolved ? "best" : "unproven", mMoves, mEmpty, mLoose, mExtra, mMistakes, mShotChoices, Score(),
                  static_cast<unsigned long long>(mNodes));
    return aText;
}

Grade GradeLayout(const Layout& theLayout, const SolveLimits& theLimits, bool theTraps)
{
    Grade aGrade;
    aGrade.mResult = Solve(theLayout, theLimits);
    aGrade.mNodes = aGrade.mResult.mNodes;
    aGrade.mEmpty = (theLayout.mTarget & ~theLayout.mStart).Count();
    aGrade.mLoose = (theLayout.mStart & ~theLayout.mTarget).Count();
    // The counts above are set before this return because the generator's Cost combines them with
    // mResult's lower bound for unproven layouts.
    if (aGrade.mResult.mStatus != SolveResult::OPTIMAL)
        return aGrade;
    aGrade.mSolved = true;
    aGrade.mMoves = static_cast<int>(aGrade.mResult.mSolution.size());
    aGrade.mExtra = aGrade.mMoves - aGrade.mEmpty - aGrade.mLoose;
    if (!theTraps)
        return aGrade;

    SolveLimits aSubLimits = theLimits;
    aSubLimits.mNodeLimit = theLimits.mNodeLimit / 20 + 1000;
    Position aPosition(theLayout);
    const std::vector<Move>& aSolution = aGrade.mResult.mSolution;
    for (size_t i = 0; i < aSolution.size(); i++) {
        int aLeft = static_cast<int>(aSolution.size() - i);
        if (aPosition.Supply() >= 1) {
            Bits anEmpty = aPosition.EmptyTargets();
            anEmpty.ForEach([&](int t) {
                if (aPosition.FillDirection(t) < 0)
                    return;
                aGrade.mShotChoices++;
                // Already counted as a choice, so the solution's own shot lowers the trap rate.
                if (aSolution[i].mKind == 'A' && aSolution[i].mCell == t)
                    return; // the solution's own shot
                Bits aChild = aPosition.Movable();
                aChild.Set(t);
                if ((theLayout.mTarget & ~aChild).None())
                    return; // it solves the puzzle
                // The tried shot spends one of the aLeft moves. With 5 left, the rest must be
                // solved in 4; any status but OPTIMAL, an unfinished search included, counts as a
                // mistake.
                aSubLimits.mMaxMoves = aLeft - 1;
                if (SolveFrom(theLayout, aChild, aSubLimits).mStatus != SolveResult::OPTIMAL)
                    aGrade.mMistakes++;
            });
        }
        std::string anError;
        // Step forward only after the rival shots have been judged from the position before this
        // move.
        aPosition.Apply(aSolution[i], &anError);
    }
    aGrade.mTrapRate = aGrade.mShotChoices ? static_cast<double>(aGrade.mMistakes) / aGrade.mShotChoices : 0.0;
    return aGrade;
}

} // namespace PuzzleTools
