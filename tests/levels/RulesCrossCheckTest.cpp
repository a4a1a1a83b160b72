// The tools' rules against the game's grid: random boards, random aims, the same outcome in both.
#include <gtest/gtest.h>

#include "tests/levels/LevelTestSupport.h"

namespace {

using PuzzleTools::Bits;
using PuzzleTools::CellIndex;

std::vector<std::string> RandomRows(std::mt19937_64& theRandom)
{
    std::uniform_int_distribution<int> aSize(2, 8);
    int aRows = aSize(theRandom), aCols = aSize(theRandom);
    for (;;) {
        int anEmpty = 0, aLoose = 0;
        std::vector<std::string> aBoard = LevelTest::RandomBoard(
            theRandom, aRows, aCols, {{'0', 45}, {'X', 15}, {'B', 5}, {'?', 20}, {'S', 5}, {'+', 5}, {'-', 5}},
            &anEmpty, &aLoose);
        // Boards the game's data never holds (no empty target, more loose tiles than empty
        // targets) are left out: the two rule books need not agree on them.
        if (anEmpty >= 1 && aLoose <= anEmpty)
            return aBoard;
    }
}

Bits GridMovable(const Mozar::OldGrid& theGrid)
{
    Bits aMovable;
    for (int r = 0; r < theGrid.GetNumRows(); r++)
        for (int c = 0; c < theGrid.GetNumCols(); c++)
            if (theGrid.HasTile(r, c) && !theGrid.IsFixed(r, c))
                aMovable.Set(CellIndex(r, c));
    return aMovable;
}

struct WalkCounts {
    int mLanded = 0, mPulled = 0, mRefused = 0, mSolved = 0, mRefusedWhenSolved = 0;
};

// Plays random aims on 300 random boards in the game's grid and in the tools' rules and asserts
// after every move that both hold the same board. Half the moves are shots at a target the tools
// say a shot can fill, so that boards get solved often enough to compare the solve test and the
// refusals after it (random aims alone solve two or three boards in a hundred); the others aim
// anywhere.
void WalkRandomBoards(uint64_t theSeed, WalkCounts* theCounts)
{
    std::mt19937_64 aRandom(theSeed);
    for (int aBoardNo = 0; aBoardNo < 300; aBoardNo++) {
        std::vector<std::string> aRows = RandomRows(aRandom);
        GridTest::FakeHost aHost;
        auto aGrid = GridTest::MakeBoard(&aHost, aRows);
        PuzzleTools::Layout aLayout = LevelTest::ToolsLayout(aRows);
        PuzzleTools::Position aPosition(aLayout);
        ASSERT_EQ(aGrid->GetTilesLeft(), aPosition.Supply());
        int aStepsAfterSolved = 0;
        for (int aStep = 0; aStep < 40 && aStepsAfterSolved < 3; aStep++) {
            std::uniform_int_distribution<int> aDir(0, 3), aKind(0, 9);
            int d = aDir(aRandom);
            int aLimit = (d == PuzzleTools::UP || d == PuzzleTools::DOWN) ? aGrid->GetNumCols() : aGrid->GetNumRows();
            int anIndex = std::uniform_int_distribution<int>(0, aLimit - 1)(aRandom);
            int aChoice = aKind(aRandom);
            bool aShoot = aChoice < 7;
            std::vector<int> aFillable;
            aPosition.EmptyTargets().ForEach([&](int t) {
                if (aPosition.FillDirection(t) >= 0)
                    aFillable.push_back(t);
            });
            if (aChoice < 5 && !aFillable.empty()) {
                int t = aFillable[std::uniform_int_distribution<size_t>(0, aFillable.size() - 1)(aRandom)];
                PuzzleTools::Move aFill = PuzzleTools::Move::Make('A', t, aPosition.FillDirection(t));
                d = aFill.mDir;
                anIndex = aFill.mIndex;
            }
            aGrid->SetAim(anIndex, d);
            PuzzleTools::Move aMove;
            aMove.mKind = aShoot ? 'A' : 'R';
            aMove.mDir = d;
            aMove.mIndex = anIndex;
            aMove.mPos = (d == PuzzleTools::UP || d == PuzzleTools::DOWN) ? aGrid->mPullRow : aGrid->mPullCol;
            int32_t aHistory = aGrid->mHistory.Count();
            bool aWasSolved = aGrid->mSolved;
            bool aGridDid = aShoot ? aGrid->Shoot(true) : aGrid->Pull(true, false);
            // The tools know only the moves that change the board: a landing shot and a pull.
            bool aGridChanged = aGridDid && (!aShoot || aGrid->mHistory[aHistory].mKind == Mozar::MOVE_ADD);
            GridTest::Settle(*aGrid);
            std::string aWhy;
            bool aToolsDid = aPosition.Apply(aMove, &aWhy);
            std::string aContext = "seed " + std::to_string(theSeed) + " board " + std::to_string(aBoardNo) + " step " +
                                   std::to_string(aStep) + " move " + aMove.ToText() +
                                   (aToolsDid ? "" : " (tools: " + aWhy + ")");
            ASSERT_EQ(aGridChanged, aToolsDid) << aContext;
            ASSERT_EQ(GridMovable(*aGrid), aPosition.Movable()) << aContext;
            ASSERT_EQ(aGrid->GetTilesLeft(), aPosition.Supply()) << aContext;
            ASSERT_EQ(aGrid->mSolved, aPosition.IsSolved()) << aContext;
            theCounts->mLanded += aToolsDid && aShoot;
            theCounts->mPulled += aToolsDid && !aShoot;
            theCounts->mRefused += !aToolsDid;
            theCounts->mRefusedWhenSolved += aWasSolved && !aToolsDid;
            aStepsAfterSolved += aWasSolved;
        }
        theCounts->mSolved += aGrid->mSolved;
    }
}

void ExpectEveryOutcome(const WalkCounts& theCounts)
{
    // The random walk must have exercised every outcome, or it proves little.
    EXPECT_GT(theCounts.mLanded, 500);
    EXPECT_GT(theCounts.mPulled, 100);
    EXPECT_GT(theCounts.mRefused, 500);
    EXPECT_GT(theCounts.mSolved, 10);
    EXPECT_GT(theCounts.mRefusedWhenSolved, 25);
}

TEST(RulesCrossCheckTest, RandomAimsGiveTheSameBoardInBothRuleBooks)
{
    WalkCounts aCounts;
    ASSERT_NO_FATAL_FAILURE(WalkRandomBoards(LevelTest::Seed("RulesCrossCheckTest"), &aCounts));
    ExpectEveryOutcome(aCounts);
}

TEST(RulesCrossCheckTest, WalksThatOnceSolvedTooFewBoards)
{
    // With aims drawn at random only, these seeds solved five boards or fewer and the walk judged
    // itself too weak; the rule books agreed on every move.
    for (uint64_t aSeed : {2750379576ull, 3478770095ull}) {
        WalkCounts aCounts;
        ASSERT_NO_FATAL_FAILURE(WalkRandomBoards(aSeed, &aCounts));
        ExpectEveryOutcome(aCounts);
    }
}

TEST(RulesCrossCheckTest, MoveTextReadsAsTheGameReadsIt)
{
    struct Case {
        const char* mText;
        bool mOk;
        char mKind;
        int mDir, mIndex, mPos;
    };
    // clang-format off
    const Case kCases[] = {
        // text           ok     kind dir index pos
        {"AU05-1",        true,  'A', 0,  5,  -1},
        {"RU0503",        true,  'R', 0,  5,   3},
        {"AL15-1",        true,  'A', 3, 15,  -1},
        {"RR0014",        true,  'R', 1,  0,  14},
        {"BU05-1",        false, 'A', 0,  0,  -1},  // bounces and fly-throughs are never needed
        {"AX05-1",        false, 'A', 0,  0,  -1},
        {"AU0503",        false, 'A', 0,  0,  -1},  // a shot has no position
        {"RU05-1",        false, 'A', 0,  0,  -1},  // a pull has one
        {"AU5-1",         false, 'A', 0,  0,  -1},
    };
    // clang-format on
    for (const Case& c : kCases) {
        std::vector<PuzzleTools::Move> aMoves;
        std::string anError;
        bool anOk = PuzzleTools::ParseMoves(c.mText, &aMoves, &anError);
        ASSERT_EQ(anOk, c.mOk) << c.mText << ": " << anError;
        if (!anOk)
            continue;
        ASSERT_EQ(aMoves.size(), 1u);
        EXPECT_EQ(aMoves[0].mKind, c.mKind) << c.mText;
        EXPECT_EQ(aMoves[0].mDir, c.mDir) << c.mText;
        EXPECT_EQ(aMoves[0].mIndex, c.mIndex) << c.mText;
        EXPECT_EQ(aMoves[0].mPos, c.mPos) << c.mText;
        EXPECT_EQ(aMoves[0].ToText(), c.mText);
        // The game reads the same numbers from it.
        Mozar::Move aGameMove = Mozar::Move::FromString(c.mText);
        EXPECT_EQ(aGameMove.mDirection, c.mDir) << c.mText;
        EXPECT_EQ(aGameMove.mEdge, c.mIndex) << c.mText;
        EXPECT_EQ(aGameMove.mPosition, c.mPos) << c.mText;
    }
}

TEST(RulesCrossCheckTest, LevelTextRoundTripsThroughBothReaders)
{
    std::vector<std::string> aRows(16, std::string(16, '0'));
    aRows[0] = "X?B?S+-000000000";
    aRows[15] = "0000000000000-+?";
    PuzzleTools::Layout aLayout = LevelTest::ToolsLayout(aRows);
    aLayout.mUuid = "0f3b2c1e-4a5d-4c6b-8e7f-9a0b1c2d3e4f";
    aLayout.mName = "amphora";
    aLayout.mTitle = "A Title With Blanks";
    aLayout.mDifficulty = 3;
    std::string aText = PuzzleTools::LevelText(aLayout);

    PuzzleTools::Layout aBack;
    std::string anError;
    ASSERT_TRUE(PuzzleTools::ParseLevel(aText, 16, 16, &aBack, &anError)) << anError;
    EXPECT_EQ(aBack.DataRows(), aRows);
    EXPECT_EQ(aBack.mTitle, aLayout.mTitle);

    GridTest::FakeHost aHost;
    Mozar::OldGrid aGrid(&aHost, 16, 16, Quib::Point(0, 0), false, false);
    aGrid.LoadFromText(aText);
    EXPECT_EQ(GridTest::BoardRows(aGrid), aRows);
    EXPECT_EQ(Uuid::Uuid2String(aGrid.GetUuid()), aLayout.mUuid);
    EXPECT_EQ(aGrid.GetName(), "amphora");
    EXPECT_EQ(aGrid.GetTitle(), aLayout.mTitle);
    EXPECT_EQ(aGrid.GetDifficulty(), 3);
    EXPECT_EQ(aGrid.GetTilesLeft(), aBack.mStartSupply);
}

TEST(RulesCrossCheckTest, LevelReaderRefusals)
{
    struct Case {
        const char* mText;
        const char* mReason; // a word of the expected reason
    };
    const Case kCases[] = {
        {"x#data#0000", "before"},
        {"#data#000", "holds 3"},
        {"#data#00a0", "illegal"},
        {"#uuid#u#name#n", "holds 0"},
    };
    for (const Case& c : kCases) {
        PuzzleTools::Layout aLayout;
        std::string anError;
        EXPECT_FALSE(PuzzleTools::ParseLevel(c.mText, 2, 2, &aLayout, &anError)) << c.mText;
        EXPECT_NE(anError.find(c.mReason), std::string::npos) << c.mText << ": " << anError;
    }
}

} // namespace
