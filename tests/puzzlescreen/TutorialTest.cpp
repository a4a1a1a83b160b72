// Tutorial lessons: each lesson walked along its intended way on a board of its layout, with the
// advice checked before every click and every advice checked to be possible; then the states the
// walks do not reach, taken from the tables one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Hints.h"
#include "game/Tutorial.h"
#include "puzzle/Uuid.h"
#include "tests/puzzle/GridTestSupport.h"
#include "tests/puzzlescreen/TutorialBoards.h"

using namespace Mozar;
using GridTest::FakeHost;
using GridTest::MakeBoard;
using GridTest::Settle;

namespace {

// Gives failure messages the same four numbers a Step holds, so that a wrong advice can be
// compared with the script or the state table by eye.
std::string Describe(const LessonAdvice& theAdvice)
{
    // An empty advice has no cell to point at, so it is told apart before the coordinates are
    // printed.
    if (theAdvice.IsNone())
        return "nothing";
    return "hint " + std::to_string(theAdvice.mHint) + " at (" + std::to_string(theAdvice.mRow) + ", " +
           std::to_string(theAdvice.mCol) + ") tail " + std::to_string(theAdvice.mTail);
}

// The advice asks for something the board allows: a spot to fill can be reached, a tile to take
// away can be pulled.
void ExpectAdvicePossible(const OldGrid& theGrid, const LessonAdvice& theAdvice, const std::string& theWhere)
{
    // Both searches write the aim they find into these, but only their results are tested here.
    // The grid is const and nothing is aimed, so the check leaves the walk's board as it was.
    int32_t aDir, anIndex;
    switch (theAdvice.mHint) {
    case HINT_CLICK_BRIGHT_SPOT:
    case HINT_LAST_BRIGHT_SPOT:
    case HINT_SLIDE_AGAINST_TEMPORARY:
    case HINT_ADD_TEMPORARY:
        // These hints ask for a shot, so the check has to run before the click that fills the
        // cell. Side 2 is the side the walk uses as well.
        EXPECT_TRUE(theGrid.FindAimForCell(theAdvice.mRow, theAdvice.mCol, 2, aDir, anIndex))
            << theWhere << ": " << Describe(theAdvice) << " points at a cell no shot reaches";
        break;
    case HINT_TILE_NOT_NEEDED:
    case HINT_REMOVE_TEMPORARY:
    case HINT_BLOCKS_OTHER_SPOT:
    case HINT_NEEDED_ELSEWHERE:
    case HINT_BLOCKING_PATH:
        // These hints ask for a pull, so the tile must have a free way out now.
        // HINT_CLEAR_PATH_FIRST is not among them and goes to the default branch: the state table
        // expects it for tiles that are boxed in.
        EXPECT_TRUE(theGrid.FindAimToPull(theAdvice.mRow, theAdvice.mCol, 2, aDir, anIndex))
            << theWhere << ": " << Describe(theAdvice) << " points at a tile that cannot leave";
        break;
    default:
        break;
    }
}

// Clicks a cell as a player would: aims from the tile master's side when it can, then shoots or
// pulls. False when the click could do nothing.
bool Click(OldGrid& theGrid, char theKind, int32_t theRow, int32_t theCol, int32_t theSide)
{
    // Filled by whichever search runs below, and read only after that search has succeeded.
    int32_t aDir, anIndex;
    if (theKind == 'A') {
        // Returns before the aim is touched, so a click on an unreachable cell changes nothing on
        // the board.
        if (!theGrid.FindAimForCell(theRow, theCol, theSide, aDir, anIndex))
            return false;
        // SetAim takes the index first and the direction second, the reverse of the order in which
        // the searches hand them out. Both are int32_t, so the compiler would not report a swap.
        theGrid.SetAim(anIndex, aDir);
        // The shot has to come first, then the look at the cell. A shot that goes off but brings
        // its tile to rest elsewhere counts as a failed click, because the later steps rely on
        // this very cell being filled.
        return theGrid.Shoot(true) && theGrid.HasTile(theRow, theCol);
    }
    // Every kind other than 'A' ends up here and is treated as a pull.
    if (!theGrid.FindAimToPull(theRow, theCol, theSide, aDir, anIndex))
        return false;
    theGrid.SetAim(anIndex, aDir);
    // Evaluated from left to right: a negative pull position stops the chain before Pull is
    // called, and the cell is looked at only after the pull, when it must be empty.
    return theGrid.GetPullPosition() >= 0 && theGrid.Pull(true, false) && !theGrid.HasTile(theRow, theCol);
}

// Ties three things together for each index: the text, the Uuid parsed from it and the lesson
// number. Reordering the texts would give a puzzle another lesson's advice, and the index
// comparison would show it.
TEST(TutorialTest, TheNineUuidsNameTheLessonsInOrder)
{
    for (int32_t i = 0; i < kTutorialPuzzleCount; i++) {
        Uuid aUuid = Uuid::String2Uuid(gTutorialUuidTexts[i]);
        // The text has to come back character for character, so the table must spell its entries
        // just as Uuid2String writes them, letter case included.
        EXPECT_EQ(Uuid::Uuid2String(aUuid), gTutorialUuidTexts[i]);
        EXPECT_EQ(GetTutorialLesson(aUuid), i);
        EXPECT_TRUE(IsTutorialPuzzle(aUuid));
    }
    // Both a default Uuid and a well-formed one outside the table must be turned down; -1 is the
    // answer for "no lesson", since 0 is the first lesson.
    EXPECT_EQ(GetTutorialLesson(Uuid()), -1);
    EXPECT_FALSE(IsTutorialPuzzle(Uuid::String2Uuid("48063ab3-c930-4150-af2c-70afb403b9f7")));
}

// Plays each script from its starting board to the solved puzzle. Each step runs in a fixed order:
// ask for the advice, compare it, check that it can be followed, click, settle. Asking after the
// click would judge the next step's board instead.
TEST(TutorialTest, EachLessonWalkedAlongItsIntendedWay)
{
    const auto& aScripts = TutorialTest::Scripts();
    // The loop below indexes eight scripts, so a shorter list has to end the test here.
    ASSERT_EQ(aScripts.size(), 8u);
    const int32_t kSide = 2;
    for (int32_t aLesson = 0; aLesson < 8; aLesson++) {
        const TutorialTest::Script& aScript = aScripts[aLesson];
        FakeHost aHost;
        auto aGrid = MakeBoard(&aHost, aScript.mBoard);
        ASSERT_EQ(aGrid->GetLooseTileCount(), 0) << "lesson " << aLesson + 1;
        // The bench starts with one tile per empty target, so a temporary stopper has to be pulled
        // back before the last target can be filled. Lesson 3 has two targets and two tiles:
        // stopper leaves 1, (2, 5) leaves 0, pulling the stopper gives 1 again, (2, 11) leaves 0.
        ASSERT_EQ(aGrid->GetTilesLeft(), aGrid->GetEmptyTargetCount()) << "lesson " << aLesson + 1;
        for (size_t i = 0; i < aScript.mSteps.size(); i++) {
            const TutorialTest::Step& aStep = aScript.mSteps[i];
            std::string aWhere = "lesson " + std::to_string(aLesson + 1) + " step " + std::to_string(i + 1);
            // Lessons count from 0 in the calls and from 1 in the messages, so aLesson 2 is
            // reported as lesson 3.
            LessonAdvice anAdvice = AdviseLesson(aLesson, *aGrid, kSide);
            LessonAdvice anExpected{aStep.mHint, aStep.mHintRow, aStep.mHintCol, aStep.mTail};
            // A wrong advice is only noted and the walk goes on, since the script and not the
            // advice decides the click. A click that fails ends the whole test, because every
            // later step would start from the wrong board.
            EXPECT_EQ(anAdvice, anExpected)
                << aWhere << ": got " << Describe(anAdvice) << ", expected " << Describe(anExpected);
            ExpectAdvicePossible(*aGrid, anAdvice, aWhere);
            ASSERT_TRUE(Click(*aGrid, aStep.mKind, aStep.mRow, aStep.mCol, kSide))
                << aWhere << ": the click " << aStep.mKind << " on (" << aStep.mRow << ", " << aStep.mCol
                << ") does nothing";
            // Has to come before the next round, which asks for advice on the board this click
            // leaves behind.
            Settle(*aGrid);
        }
        EXPECT_TRUE(aGrid->IsSolved()) << "lesson " << aLesson + 1;
        EXPECT_EQ(aGrid->GetTilesLeft(), 0) << "lesson " << aLesson + 1;
    }
}

// Tiles placed straight onto a lesson's board, without the moves that would bring them there.
std::unique_ptr<OldGrid> BoardWith(FakeHost* theHost, int32_t theLesson,
                                   std::initializer_list<std::pair<int, int>> theTiles)
{
    // A copy, because Scripts() returns one shared static list that the other tests read too. The
    // loop turns a listed target into '+' (filled) and another cell into '-' (loose): for lesson
    // 1, (9, 8) becomes '+' and (3, 3) becomes '-'. List a cell once and never one with an 'X': a
    // target named twice would end as '-', and a fixed tile would be overwritten.
    std::vector<std::string> aRows = TutorialTest::Scripts()[theLesson].mBoard;
    for (auto [aRow, aCol] : theTiles)
        aRows[aRow][aCol] = aRows[aRow][aCol] == '?' ? '+' : '-';
    // The host belongs to the caller, who declares it before the grid so that it is destroyed
    // after it.
    return MakeBoard(theHost, aRows);
}

// The state numbers in the names are sums of one bit per watched cell. In lesson 5, (13, 7) is 1,
// (13, 6) is 2, (11, 5) is 4, (12, 5) is 8 and (13, 5) is 16, so tiles on (12, 5) and (13, 5) give
// state 24. "Unlisted" marks a sum the lesson's table has no entry for. An advice of {} means that
// the lesson says nothing.
TEST(TutorialTest, StatesOffTheIntendedWay)
{
    // The tiles member does not own its pairs. They live as long as kCases because the table is
    // initialised in place; a Case copied out of this function would point at dead storage.
    struct Case {
        const char* what;
        int32_t lesson;
        std::initializer_list<std::pair<int, int>> tiles;
        LessonAdvice advice;
    };
    // clang-format off
    const Case kCases[] = {
        // Lessons 1 and 2: a loose tile comes first, whatever else the board needs.
        {"lesson 1, a stray tile", 0, {{9, 8}, {3, 3}}, {HINT_TILE_NOT_NEEDED, 3, 3, 2}},
        {"lesson 2, wrong order", 1, {{5, 12}}, {HINT_BLOCKS_OTHER_SPOT, 5, 12, 2}},
        {"lesson 2, a stray tile", 1, {{5, 12}, {14, 0}}, {HINT_TILE_NOT_NEEDED, 14, 0, 1}},
        {"lesson 2, solved", 1, {{5, 9}, {5, 12}}, {}},
        // Lesson 3.
        {"lesson 3, (2, 11) first", 2, {{2, 11}}, {HINT_BLOCKS_OTHER_SPOT, 2, 11, 2}},
        {"lesson 3, stopper and (2, 11)", 2, {{2, 4}, {2, 11}}, {HINT_BLOCKS_OTHER_SPOT, 2, 11, 3}},
        {"lesson 3, two loose tiles", 2, {{2, 4}, {8, 0}}, {HINT_TILE_NOT_NEEDED, 8, 0, 2}},
        {"lesson 3, loose tile but no stopper", 2, {{8, 0}}, {HINT_TILE_NOT_NEEDED, 8, 0, 2}},
        // Lesson 4's tree.
        {"lesson 4, (9, 3) early", 3, {{9, 3}}, {HINT_NEEDED_ELSEWHERE, 9, 3, 2}},
        {"lesson 4, stray (4, 11)", 3, {{4, 11}}, {HINT_TILE_NOT_NEEDED, 4, 11, 3}},
        {"lesson 4, stray (4, 11) boxed in", 3, {{4, 11}, {4, 10}, {3, 11}}, {HINT_CLEAR_PATH_FIRST, 4, 11, 3}},
        {"lesson 4, (1, 11) blocks the stopper's use", 3, {{3, 11}, {1, 11}}, {HINT_BLOCKING_PATH, 1, 11, 3}},
        {"lesson 4, (0, 11) first of two", 3, {{3, 11}, {1, 11}, {0, 11}}, {HINT_BLOCKING_PATH, 0, 11, 3}},
        {"lesson 4, row 3 blocked at 14", 3, {{3, 14}}, {HINT_BLOCKING_PATH, 3, 14, 3}},
        {"lesson 4, row 3 blocked at 15 and 13", 3, {{3, 15}, {3, 13}}, {HINT_BLOCKING_PATH, 3, 15, 3}},
        {"lesson 4, (3, 12) too early", 3, {{3, 12}}, {HINT_BLOCKING_PATH, 3, 12, 3}},
        {"lesson 4, (2, 12) blocks column 12", 3, {{2, 11}, {2, 12}}, {HINT_BLOCKING_PATH, 2, 12, 3}},
        {"lesson 4, both stoppers", 3, {{2, 11}, {3, 11}, {3, 12}}, {HINT_BLOCKING_PATH, 3, 12, 3}},
        {"lesson 4, stray tile late", 3, {{2, 11}, {3, 13}, {14, 14}}, {HINT_TILE_NOT_NEEDED, 14, 14, 0}},
        {"lesson 4, solved", 3, {{2, 11}, {3, 13}, {9, 3}}, {HINT_NEEDED_ELSEWHERE, 9, 3, 2}},
        // Lesson 5: the other route and the states its table leaves out.
        {"lesson 5, (13, 11) early", 4, {{13, 11}}, {HINT_NEEDED_ELSEWHERE, 13, 11, 0}},
        {"lesson 5, column route 4", 4, {{11, 5}}, {HINT_ADD_TEMPORARY, 12, 5, 1}},
        {"lesson 5, column route 12", 4, {{11, 5}, {12, 5}}, {HINT_REMOVE_TEMPORARY, 11, 5, 1}},
        {"lesson 5, column route 8", 4, {{12, 5}}, {HINT_SLIDE_AGAINST_TEMPORARY, 13, 5, 1}},
        {"lesson 5, column route 24", 4, {{12, 5}, {13, 5}}, {HINT_REMOVE_TEMPORARY, 12, 5, 1}},
        {"lesson 5, state 5", 4, {{13, 7}, {11, 5}}, {HINT_TILE_NOT_NEEDED, 11, 5, 1}},
        {"lesson 5, state 9", 4, {{13, 7}, {12, 5}}, {HINT_TILE_NOT_NEEDED, 13, 7, 1}},
        {"lesson 5, state 0 with a stray", 4, {{2, 2}}, {HINT_TILE_NOT_NEEDED, 2, 2, 2}},
        {"lesson 5, unlisted 7: the first loose tile", 4, {{13, 7}, {13, 6}, {11, 5}},
         {HINT_TILE_NOT_NEEDED, 11, 5, 2}},
        {"lesson 5, unlisted 15", 4, {{13, 7}, {13, 6}, {11, 5}, {12, 5}}, {HINT_TILE_NOT_NEEDED, 11, 5, 2}},
        {"lesson 5, unlisted 31 with nothing loose", 4, {{13, 7}, {13, 6}, {12, 5}, {13, 5}, {11, 5}},
         {HINT_TILE_NOT_NEEDED, 11, 5, 2}},
        // Lesson 6.
        {"lesson 6, state 18: the stopper is not needed", 5, {{6, 11}, {6, 12}}, {HINT_TILE_NOT_NEEDED, 6, 11, 2}},
        {"lesson 6, state 2", 5, {{6, 11}}, {HINT_SLIDE_AGAINST_TEMPORARY, 5, 11, 3}},
        {"lesson 6, state 10", 5, {{6, 11}, {5, 11}}, {HINT_REMOVE_TEMPORARY, 6, 11, 3}},
        {"lesson 6, state 48: the mirror way is a dead end", 5, {{6, 12}, {5, 12}}, {HINT_BLOCKING_PATH, 5, 12, 3}},
        {"lesson 6, state 4", 5, {{7, 12}}, {HINT_SLIDE_AGAINST_TEMPORARY, 6, 12, 3}},
        {"lesson 6, state 20", 5, {{7, 12}, {6, 12}}, {HINT_REMOVE_TEMPORARY, 7, 12, 3}},
        {"lesson 6, unlisted 63", 5, {{5, 10}, {6, 11}, {7, 12}, {5, 11}, {6, 12}, {5, 12}}, {}},
        // Lesson 7.
        {"lesson 7, (10, 10) first", 6, {{10, 10}, {4, 7}}, {HINT_TILE_NOT_NEEDED, 10, 10, 3}},
        {"lesson 7, (5, 8)", 6, {{5, 8}}, {HINT_CLEAR_PATH_FIRST, 5, 8, 1}},
        {"lesson 7, (6, 9)", 6, {{6, 9}}, {HINT_CLEAR_PATH_FIRST, 6, 9, 1}},
        {"lesson 7, (9, 7)", 6, {{9, 7}, {10, 7}}, {HINT_CLEAR_PATH_FIRST, 9, 7, 3}},
        {"lesson 7, (4, 7) early", 6, {{4, 7}}, {HINT_BLOCKING_PATH, 4, 7, 1}},
        {"lesson 7, (11, 8) early", 6, {{11, 8}}, {HINT_BLOCKING_PATH, 11, 8, 3}},
        {"lesson 7, state 9", 6, {{4, 7}, {10, 9}}, {HINT_LAST_BRIGHT_SPOT, 11, 8, 3}},
        {"lesson 7, unlisted 26", 6, {{10, 7}, {10, 9}, {11, 8}}, {}},
        // Lesson 8.
        {"lesson 8, (10, 7) early", 7, {{10, 7}}, {HINT_NEEDED_ELSEWHERE, 10, 7, 3}},
        {"lesson 8, stray (8, 7)", 7, {{8, 7}}, {HINT_TILE_NOT_NEEDED, 8, 7, 3}},
        {"lesson 8, stray (7, 6) before (7, 7)", 7, {{7, 7}, {6, 7}, {7, 6}, {7, 8}},
         {HINT_TILE_NOT_NEEDED, 7, 6, 3}},
        {"lesson 8, stray (7, 6) boxed in", 7, {{7, 6}, {6, 6}, {8, 6}, {7, 7}}, {HINT_CLEAR_PATH_FIRST, 7, 6, 3}},
        {"lesson 8, state 18", 7, {{5, 7}, {6, 6}}, {HINT_BLOCKING_PATH, 5, 7, 3}},
        {"lesson 8, state 85", 7, {{5, 6}, {5, 8}, {6, 6}, {6, 8}}, {HINT_TILE_NOT_NEEDED, 5, 8, 3}},
        {"lesson 8, state 128", 7, {{6, 9}}, {HINT_SLIDE_AGAINST_TEMPORARY, 6, 8, 3}},
        {"lesson 8, state 192", 7, {{6, 9}, {6, 8}}, {HINT_REMOVE_TEMPORARY, 6, 9, 3}},
        {"lesson 8, an unlisted state searches past (6, 7)", 7, {{6, 7}, {6, 9}, {2, 0}},
         {HINT_TILE_NOT_NEEDED, 2, 0, 2}},
        {"lesson 8, an unlisted state points past (6, 7)", 7, {{6, 7}, {6, 9}}, {HINT_TILE_NOT_NEEDED, 6, 9, 2}},
    };
    // clang-format on
    for (const Case& c : kCases) {
        // A fresh host and grid for each case, so no state carries over from one row to the next.
        FakeHost aHost;
        auto aGrid = BoardWith(&aHost, c.lesson, c.tiles);
        // All tails in the table hold for side 2. Where (11, 5) is named by the search for a loose
        // tile, its tail is the 2 that the tail table gives for that side; in state 5 of lesson 5
        // the same cell has tail 1.
        LessonAdvice anAdvice = AdviseLesson(c.lesson, *aGrid, 2);
        EXPECT_EQ(anAdvice, c.advice) << c.what << ": got " << Describe(anAdvice) << ", expected "
                                      << Describe(c.advice);
    }
}

// One grid is asked four times with no click in between, so the side is the only thing that can
// change the answer.
TEST(TutorialTest, NotNeededTailFollowsTheTileMaster)
{
    // The same loose tile seen from each side.
    FakeHost aHost;
    auto aGrid = BoardWith(&aHost, 0, {{8, 8}});
    // Indexed by side. From sides 0 and 1 the tile at (8, 8) counts as low and left (1), from side
    // 2 as high and left (2), and from side 3 as low and right (0).
    const int32_t kTails[4] = {1, 1, 2, 0};
    for (int32_t aSide = 0; aSide < 4; aSide++) {
        EXPECT_EQ(AdviseLesson(0, *aGrid, aSide), (LessonAdvice{HINT_TILE_NOT_NEEDED, 8, 8, kTails[aSide]}))
            << "side " << aSide;
    }
}

// The counterpart of state 18 in the table above, where the same two tiles lead to the advice to
// take (6, 11) away. Here that tile cannot be pulled, and the lesson must then stay silent.
TEST(TutorialTest, Lesson6State18WithNothingLooseSaysNothing)
{
    // (6, 11) boxed in by fixed tiles above and left, so the search finds nothing to take away.
    std::vector<std::string> aRows = TutorialTest::Scripts()[5].mBoard;
    // With (7, 11) already fixed below and the filled target (6, 12) on the right, these two close
    // the remaining ways out. The one at (4, 11) stands two rows up, but still blocks column 11.
    // They are set by hand because BoardWith places only '-' and '+'.
    aRows[4][11] = 'X';
    aRows[6][10] = 'X';
    aRows[6][11] = '-';
    aRows[6][12] = '+';
    FakeHost aHost;
    auto aGrid = MakeBoard(&aHost, aRows);
    EXPECT_TRUE(AdviseLesson(5, *aGrid, 2).IsNone());
}

// Pins the intro data of the eight lessons, so that a changed offset, width or text number is
// noticed.
TEST(TutorialTest, LessonIntros)
{
    struct Case {
        int32_t lesson, width, text, dx, dy, blinks;
        bool quiet;
    };
    // The text numbers run from 17 for lesson 0 to 24 for lesson 7, one for each lesson in order.
    const Case kCases[] = {
        {0, 250, 17, 22, -80, 2, false}, {1, 250, 18, 60, 52, 2, false},  {2, 250, 19, 0, 0, 1, false},
        {3, 220, 20, 51, 54, 0, true},   {4, 250, 21, -34, -9, 2, true},  {5, 220, 22, -51, 45, 0, false},
        {6, 250, 23, 0, 141, 2, false},  {7, 220, 24, -7, -114, 4, true},
    };
    for (const Case& c : kCases) {
        const LessonIntro& anIntro = GetLessonIntro(c.lesson);
        EXPECT_EQ(anIntro.mWidth, c.width) << c.lesson;
        EXPECT_EQ(anIntro.mText, c.text) << c.lesson;
        EXPECT_EQ(anIntro.mOffsetX, c.dx) << c.lesson;
        EXPECT_EQ(anIntro.mOffsetY, c.dy) << c.lesson;
        EXPECT_EQ(anIntro.mBlinkCount, c.blinks) << c.lesson;
        EXPECT_EQ(anIntro.mQuietWhenSolved, c.quiet) << c.lesson;
    }
    // The second blink of a pair starts about 33 updates after the first.
    EXPECT_EQ(GetLessonIntro(7).mBlinks[3].mDelay, 228);
    // Lesson 7 has four blinks, so entries 2 and 3 form its second pair; the first of them starts
    // without delay.
    EXPECT_EQ(GetLessonIntro(7).mBlinks[2].mDelay, 0);
}

// The rows sit on both sides of each border. The tail is 0 for low and right, 1 for low and left,
// 2 for high and left, 3 for high and right, and the borders move with the side: on side 2, row 13
// is the first low row and column 13 the first right column, while side 3 uses row 3 and column 3.
// Sides outside 0 to 3 give 0.
TEST(HintsTest, TailTable)
{
    struct Case {
        int32_t side, row, col, tail;
    };
    // clang-format off
    const Case kCases[] = {
        {2, 13, 12, 1}, {2, 13, 13, 0}, {2, 12, 12, 2}, {2, 12, 13, 3},
        {0, 3, 0, 1},   {0, 3, 15, 0},  {0, 2, 0, 2},   {0, 2, 15, 3},
        {1, 3, 13, 0},  {1, 2, 13, 3},  {1, 3, 12, 1},  {1, 2, 12, 2},
        {3, 3, 3, 0},   {3, 2, 3, 3},   {3, 3, 2, 1},   {3, 2, 2, 2},
        {4, 8, 8, 0},   {-1, 8, 8, 0},
    };
    // clang-format on
    for (const Case& c : kCases)
        EXPECT_EQ(HintTailForCell(c.side, c.row, c.col), c.tail) << c.side << " " << c.row << " " << c.col;
}

TEST(HintsTest, DelaysAndTexts)
{
    // The lesson hints wait, the feedback hints do not.
    const int32_t kWaiting[] = {0, 1, 3, 5, 6, 7, 14, 15, 16};
    // Counting the positive delays finds a hint that waits but should not. Together with the check
    // of the nine listed ids it leaves no room for a tenth.
    int32_t aWaitingCount = 0;
    for (int32_t i = 0; i < HINT_DELAY_COUNT; i++)
        aWaitingCount += gHintDelays[i] > 0;
    EXPECT_EQ(aWaitingCount, 9);
    for (int32_t anId : kWaiting)
        EXPECT_EQ(gHintDelays[anId], 60) << anId;
    // Stops at a missing text, because building a std::string from a null pointer further down
    // would be undefined.
    for (int32_t i = 0; i < HINT_TEXT_COUNT; i++)
        ASSERT_NE(gHintTexts[i], nullptr) << i;
    EXPECT_STREQ(gHintTexts[HINT_NO_TILES_LEFT], "There are no more tiles left on the bench.");
    EXPECT_STREQ(gHintTexts[HINT_LESSON_INTRO_FIRST + 7], "This puzzle requires a 'layered' approach.");
    // Compares the first sentence only, which is 41 characters long, so the rest of the text may
    // change freely. A shorter text simply compares unequal.
    EXPECT_EQ(std::string(gHintTexts[HINT_STICKY_SPOTS_EXPERT]).substr(0, 41),
              "Watch out for those blue patches of glue.");
}

} // namespace
