// The tutorial's boards against the lessons the puzzle screen runs on them: each lesson's
// intended sequence, played through the board's own aim searches, gets the advice it should at
// every step; and in every position reachable on the lesson's cells, whatever the lesson advises is
// true there (a cell it says to fill can be filled, a tile it says to take out can be pulled, a
// tile "needed elsewhere" really leaves the puzzle a tile short).
#include <gtest/gtest.h>

#include <set>

#include "game/Hints.h"
#include "game/Tutorial.h"
#include "tests/levels/LevelTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/puzzles/Solver.h"

namespace {

using PuzzleTools::Bits;
using PuzzleTools::CellIndex;

struct Step {
    int mHint;      // the advice expected before the move
    int mRow, mCol; // the cell it points at, which the move then fills or empties
    bool mPull;
};

struct Lesson {
    const char* mFile;
    std::vector<Step> mSteps;
    // Every cell the lesson talks about: targets, temporary cells, mistakes and blockers.
    std::vector<std::pair<int, int>> mCells;
};

const std::vector<Lesson>& Lessons()
{
    // clang-format off
    static const std::vector<Lesson> kLessons = {
        {"tut01.txt",
         {{HINT_CLICK_BRIGHT_SPOT, 9, 8, false}, {HINT_LAST_BRIGHT_SPOT, 9, 9, false}},
         {{9, 8}, {9, 9}}},
        {"tut02.txt",
         {{HINT_CLICK_BRIGHT_SPOT, 5, 9, false}, {HINT_LAST_BRIGHT_SPOT, 5, 12, false}},
         {{5, 9}, {5, 12}}},
        {"tut03.txt",
         {{HINT_ADD_TEMPORARY, 2, 4, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 2, 5, false},
          {HINT_REMOVE_TEMPORARY, 2, 4, true},
          {HINT_LAST_BRIGHT_SPOT, 2, 11, false}},
         {{2, 4}, {2, 5}, {2, 11}}},
        {"tut04.txt",
         {{HINT_ADD_TEMPORARY, 3, 11, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 2, 11, false},
          {HINT_REMOVE_TEMPORARY, 3, 11, true},
          {HINT_ADD_TEMPORARY, 3, 12, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 3, 13, false},
          {HINT_REMOVE_TEMPORARY, 3, 12, true},
          {HINT_LAST_BRIGHT_SPOT, 9, 3, false}},
         {{2, 11}, {3, 13}, {9, 3}, {3, 11}, {3, 12}, {4, 11}, {0, 11}, {1, 11}, {2, 12}, {3, 14}, {3, 15}}},
        {"tut05.txt",
         {{HINT_ADD_TEMPORARY, 13, 7, false},
          {HINT_ADD_TEMPORARY, 13, 6, false},
          {HINT_REMOVE_TEMPORARY, 13, 7, true},
          {HINT_SLIDE_AGAINST_TEMPORARY, 13, 5, false},
          {HINT_REMOVE_TEMPORARY, 13, 6, true},
          {HINT_LAST_BRIGHT_SPOT, 13, 11, false}},
         {{13, 5}, {13, 11}, {13, 7}, {13, 6}, {11, 5}, {12, 5}}},
        {"tut06.txt",
         {{HINT_ADD_TEMPORARY, 5, 10, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 5, 11, false},
          {HINT_REMOVE_TEMPORARY, 5, 10, true},
          {HINT_CLICK_BRIGHT_SPOT, 5, 12, false},
          {HINT_LAST_BRIGHT_SPOT, 6, 12, false}},
         {{5, 11}, {6, 12}, {5, 12}, {5, 10}, {6, 11}, {7, 12}}},
        {"tut07.txt",
         {{HINT_ADD_TEMPORARY, 10, 7, false},
          {HINT_ADD_TEMPORARY, 10, 8, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 10, 9, false},
          {HINT_REMOVE_TEMPORARY, 10, 7, true},
          {HINT_REMOVE_TEMPORARY, 10, 8, true},
          {HINT_CLICK_BRIGHT_SPOT, 11, 8, false},
          {HINT_LAST_BRIGHT_SPOT, 4, 7, false}},
         {{4, 7}, {10, 9}, {11, 8}, {10, 7}, {10, 8}, {10, 10}, {5, 8}, {6, 9}, {9, 7}}},
        {"tut08.txt",
         {{HINT_ADD_TEMPORARY, 6, 5, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 6, 6, false},
          {HINT_REMOVE_TEMPORARY, 6, 5, true},
          {HINT_ADD_TEMPORARY, 6, 7, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 6, 8, false},
          {HINT_REMOVE_TEMPORARY, 6, 7, true},
          {HINT_ADD_TEMPORARY, 5, 6, false},
          {HINT_SLIDE_AGAINST_TEMPORARY, 5, 7, false},
          {HINT_REMOVE_TEMPORARY, 5, 6, true},
          {HINT_LAST_BRIGHT_SPOT, 10, 7, false}},
         {{6, 6}, {6, 8}, {5, 7}, {10, 7}, {6, 5}, {6, 7}, {6, 9}, {5, 6}, {5, 8}, {8, 7}, {7, 6}, {7, 7}, {7, 8}}},
    };
    // clang-format on
    return kLessons;
}

std::string LevelFile(const std::string& theName)
{
    return TestSupport::ReadFileText(TestSupport::SourcePath("data/levels/" + theName));
}

// The board of a lesson with the movable tiles of theMovable (the level file's own start when
// theMovable is null), loaded through the game's reader.
std::unique_ptr<Mozar::OldGrid> LessonBoard(GridTest::FakeHost* theHost, const PuzzleTools::Layout& theLayout,
                                            const Bits& theMovable)
{
    PuzzleTools::Layout aLayout = theLayout;
    aLayout.mStart = theMovable;
    aLayout.ComputeStartSupply();
    auto aGrid = std::make_unique<Mozar::OldGrid>(theHost, 16, 16, Quib::Point(246, 78), false, false);
    aGrid->LoadFromText(PuzzleTools::LevelText(aLayout));
    return aGrid;
}

// What is wrong with the advice in this position, or "" when it is right.
std::string CheckAdvice(const LessonAdvice& theAdvice, Mozar::OldGrid& theGrid, const Bits& theMovable)
{
    int r = theAdvice.mRow, c = theAdvice.mCol, aDir, anIndex;
    std::string aWhere =
        "hint " + std::to_string(theAdvice.mHint) + " at (" + std::to_string(r) + ", " + std::to_string(c) + ")";
    switch (theAdvice.mHint) {
    case HINT_CLICK_BRIGHT_SPOT:
    case HINT_LAST_BRIGHT_SPOT:
    case HINT_SLIDE_AGAINST_TEMPORARY:
    case HINT_ADD_TEMPORARY:
        // A shot must be able to stop there. (With stray tiles on the board the supply may be
        // empty; the puzzle screen's own hint about an empty supply covers that.)
        if (!theGrid.FindAimForCell(r, c, 0, aDir, anIndex))
            return aWhere + ": no shot stops in that cell";
        return "";
    case HINT_TILE_NOT_NEEDED:
    case HINT_REMOVE_TEMPORARY:
    case HINT_BLOCKING_PATH:
    case HINT_BLOCKS_OTHER_SPOT:
        if (!theGrid.FindAimToPull(r, c, 0, aDir, anIndex))
            return aWhere + ": that tile cannot be pulled";
        return "";
    case HINT_NEEDED_ELSEWHERE:
        // The tile is there and can go again; that keeping it leaves the others a tile short is a
        // property of the board (LessonTargetsNeededElsewhere).
        if (!theMovable.Test(CellIndex(r, c)) || !theGrid.FindAimToPull(r, c, 0, aDir, anIndex))
            return aWhere + ": no tile there to take out";
        return "";
    case HINT_CLEAR_PATH_FIRST:
        if (!theGrid.HasTile(r, c) || theGrid.IsFixed(r, c))
            return aWhere + ": no movable tile there";
        return "";
    default:
        return aWhere + ": a hint no lesson gives";
    }
}

TEST(TutorialLessonTest, EachLessonGuidesItsIntendedSequence)
{
    for (size_t aLessonNo = 0; aLessonNo < Lessons().size(); aLessonNo++) {
        const Lesson& aLesson = Lessons()[aLessonNo];
        SCOPED_TRACE(aLesson.mFile);
        GridTest::FakeHost aHost;
        auto aGrid = std::make_unique<Mozar::OldGrid>(&aHost, 16, 16, Quib::Point(246, 78), false, false);
        aGrid->LoadFromText(LevelFile(aLesson.mFile));
        ASSERT_EQ(GetTutorialLesson(aGrid->GetUuid()), static_cast<int32_t>(aLessonNo));
        PuzzleTools::Layout aLayout = LevelTest::ToolsLayout(GridTest::BoardRows(*aGrid));
        for (size_t i = 0; i < aLesson.mSteps.size(); i++) {
            const Step& s = aLesson.mSteps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            ASSERT_FALSE(aGrid->mSolved);
            LessonAdvice anAdvice = AdviseLesson(static_cast<int32_t>(aLessonNo), *aGrid, 0);
            EXPECT_EQ(anAdvice.mHint, s.mHint);
            EXPECT_EQ(anAdvice.mRow, s.mRow);
            EXPECT_EQ(anAdvice.mCol, s.mCol);
            Bits aMovable;
            for (int r = 0; r < 16; r++)
                for (int c = 0; c < 16; c++)
                    if (aGrid->HasTile(r, c) && !aGrid->IsFixed(r, c))
                        aMovable.Set(CellIndex(r, c));
            EXPECT_EQ(CheckAdvice(anAdvice, *aGrid, aMovable), "");
            // The move as a click makes it: the board's own aim search, then the shot or pull.
            int aDir = -1, anIndex = -1;
            bool aFound = s.mPull ? aGrid->FindAimToPull(s.mRow, s.mCol, 0, aDir, anIndex)
                                  : aGrid->FindAimForCell(s.mRow, s.mCol, 0, aDir, anIndex);
            ASSERT_TRUE(aFound);
            aGrid->SetAim(anIndex, aDir);
            ASSERT_TRUE(s.mPull ? aGrid->Pull(true, false) : aGrid->Shoot(true));
            GridTest::Settle(*aGrid);
            EXPECT_EQ(aGrid->HasTile(s.mRow, s.mCol), !s.mPull);
        }
        EXPECT_TRUE(aGrid->IsSolved());
        // The intended sequence is a shortest one.
        PuzzleTools::SolveResult aBest = PuzzleTools::Solve(aLayout);
        ASSERT_EQ(aBest.mStatus, PuzzleTools::SolveResult::OPTIMAL);
        EXPECT_EQ(aBest.mSolution.size(), aLesson.mSteps.size());
    }
}

TEST(TutorialLessonTest, TargetsNeededElsewhereLeaveThePlanATileShort)
{
    // The targets the lessons call "needed elsewhere first": filled at the very start, and kept,
    // they leave too few tiles for the rest. Proven over every position reachable from there.
    struct Case {
        const char* mFile;
        int mRow, mCol;
    };
    const Case kCases[] = {{"tut04.txt", 9, 3}, {"tut05.txt", 13, 11}, {"tut08.txt", 10, 7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mFile);
        PuzzleTools::Layout aLayout;
        std::string anError;
        ASSERT_TRUE(PuzzleTools::ParseLevel(LevelFile(c.mFile), 16, 16, &aLayout, &anError)) << anError;
        PuzzleTools::Position aStart(aLayout);
        int aCell = CellIndex(c.mRow, c.mCol);
        ASSERT_GE(aStart.FillDirection(aCell), 0) << "the target can be filled at the start";
        PuzzleTools::Layout aKept = aLayout;
        aKept.mFixed.Set(aCell);
        aKept.mTarget.Reset(aCell);
        aKept.mStartSupply = aLayout.TileTotal() - 1;
        PuzzleTools::SolveLimits aLimits;
        aLimits.mExhaustivePositions = 3000000;
        EXPECT_EQ(PuzzleTools::Solve(aKept, aLimits).mStatus, PuzzleTools::SolveResult::UNSOLVABLE);
    }
}

TEST(TutorialLessonTest, AdviceIsTrueInEveryPositionOnTheLessonsCells)
{
    for (size_t aLessonNo = 0; aLessonNo < Lessons().size(); aLessonNo++) {
        const Lesson& aLesson = Lessons()[aLessonNo];
        SCOPED_TRACE(aLesson.mFile);
        PuzzleTools::Layout aLayout;
        std::string anError;
        ASSERT_TRUE(PuzzleTools::ParseLevel(LevelFile(aLesson.mFile), 16, 16, &aLayout, &anError)) << anError;
        // Every position reachable by filling and emptying the lesson's cells.
        std::set<std::vector<uint64_t>> aSeen;
        std::vector<Bits> aQueue = {aLayout.mStart};
        aSeen.insert({aLayout.mStart.w[0], aLayout.mStart.w[1], aLayout.mStart.w[2], aLayout.mStart.w[3]});
        int aChecked = 0;
        for (size_t k = 0; k < aQueue.size(); k++) {
            Bits aMovable = aQueue[k];
            PuzzleTools::Position aPosition(aLayout);
            aPosition.SetMovable(aMovable);
            bool aSolved = (aLayout.mTarget & ~aMovable).None();
            if (!aSolved) {
                GridTest::FakeHost aHost;
                auto aGrid = LessonBoard(&aHost, aLayout, aMovable);
                LessonAdvice anAdvice = AdviseLesson(static_cast<int32_t>(aLessonNo), *aGrid, 0);
                if (!anAdvice.IsNone()) {
                    aChecked++;
                    std::string aBoard;
                    for (const std::string& aRow : GridTest::BoardRows(*aGrid))
                        aBoard += "\n  " + aRow;
                    EXPECT_EQ(CheckAdvice(anAdvice, *aGrid, aMovable), "") << "in the position" << aBoard;
                }
            }
            if (aSolved)
                continue;
            for (auto [r, c] : aLesson.mCells) {
                int aCell = CellIndex(r, c);
                Bits aNext = aMovable;
                if (aMovable.Test(aCell)) {
                    if (aPosition.PullDirection(aCell) < 0)
                        continue;
                    aNext.Reset(aCell);
                } else {
                    if (aPosition.Supply() < 1 || aPosition.FillDirection(aCell) < 0)
                        continue;
                    aNext.Set(aCell);
                }
                if (aSeen.insert({aNext.w[0], aNext.w[1], aNext.w[2], aNext.w[3]}).second)
                    aQueue.push_back(aNext);
            }
        }
        EXPECT_GE(aChecked, static_cast<int>(aLesson.mSteps.size()));
        std::printf("%s: advice checked in %d of %zu positions\n", aLesson.mFile, aChecked, aQueue.size());
    }
}

} // namespace
