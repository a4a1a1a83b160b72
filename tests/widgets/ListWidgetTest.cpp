// The list widget: sorted insertion and sorting, chains of columns, hilite and clicks, paging
// with the scroll bar, stale indices after removal, and drawing.
#include <cstdio>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/widgets/ControlProbes.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using ControlTests::LogListener;
using Lines = std::vector<std::string>;
using Log = std::vector<std::string>;

namespace {

// Exercises a list widget alone, chained to a second column, and wired to a scroll bar. Columns
// are linked by hand through mNextList and mPrevList, and a bar needs both directions: the list as
// its listener and itself as the list's mScrollbar. Rows, colours, hilite, selection and scroll
// position are then checked across the chain. Most tests call the widget's handlers directly; the
// order test goes through a WidgetManager. GoogleTest builds a new fixture for each test, so
// cursor state and logged clicks don't carry over.
class ListTest : public ::testing::Test {
protected:
    WidgetTests::RecordingApp mApp;
    WidgetTests::BoxFont mFont; // height 10
    LogListener mListener;
};

} // namespace

// A sorted insertion returns the index where the line landed: "B" goes behind "b" and pushes "C"
// from 2 to 3. An unsorted one appends, whatever the text. Lookup, unlike insertion, respects
// case, so "c" isn't found although "C" is there. Each line also gets an entry in mLineColors.
TEST_F(ListTest, SortedInsertionIgnoresCase)
{
    ListWidget aList(1, &mFont, &mListener);
    EXPECT_EQ(aList.AddLine("b", true), 0);
    EXPECT_EQ(aList.AddLine("a", true), 0);
    EXPECT_EQ(aList.AddLine("C", true), 2);
    EXPECT_EQ(aList.AddLine("B", true), 2) << "equal ignoring case: after the existing line";
    EXPECT_EQ(aList.AddLine("0", false), 4);
    EXPECT_EQ(aList.mLines, (Lines{"a", "b", "B", "C", "0"}));
    EXPECT_EQ(aList.GetLineIndex("B"), 2);
    EXPECT_EQ(aList.GetLineIndex("c"), -1);
    EXPECT_EQ(aList.mLineColors.size(), 5u);
    EXPECT_EQ(aList.mLineColors[0], Color::Black);
}

// With a pad width of 3 the shorter numbers are filled up on the left, so "9" sorts before "10".
// With 0 the raw bytes decide: "10" is a prefix of "100", and both come before "9" because '1' is
// less than '9'.
TEST_F(ListTest, SortByPaddedKeysBytewiseAndStable)
{
    struct Case {
        Lines mIn;
        int mPad;
        bool mAscending;
        Lines mOut;
    };
    const Case kCases[] = {
        {{"10", "9", "100"}, 3, true, {"9", "10", "100"}},
        {{"10", "9", "100"}, 0, true, {"10", "100", "9"}},
        {{"10", "9", "100"}, 3, false, {"100", "10", "9"}},
        {{"b", "B", "a", "A"}, 0, true, {"A", "B", "a", "b"}}, // bytes: upper case first
        {{}, 0, true, {}},
        {{"x"}, 0, false, {"x"}},
    };
    for (const Case& c : kCases) {
        ListWidget aList(1, &mFont, nullptr);
        aList.mSortPadWidth = c.mPad;
        for (const std::string& aLine : c.mIn)
            aList.AddLine(aLine, false);
        aList.Sort(c.mAscending);
        EXPECT_EQ(aList.mLines, c.mOut);
    }
    // Equal keys keep their order: the colours show which line went where.
    ListWidget aList(1, &mFont, nullptr);
    for (const char* aLine : {"k", "a", "k", "k"})
        aList.AddLine(aLine, false);
    // The three "k" lines sit at 0, 2 and 3 and get red values 1, 2 and 3. After sorting they must
    // still read 1, 2, 3 behind "a", which also proves that colours move with their lines.
    aList.mLineColors[0] = Color(1, 0, 0);
    aList.mLineColors[2] = Color(2, 0, 0);
    aList.mLineColors[3] = Color(3, 0, 0);
    aList.Sort(true);
    EXPECT_EQ(aList.mLines, (Lines{"a", "k", "k", "k"}));
    EXPECT_EQ(aList.mLineColors[1].mRed, 1);
    EXPECT_EQ(aList.mLineColors[2].mRed, 2);
    EXPECT_EQ(aList.mLineColors[3].mRed, 3);
}

// Rows belong to the whole chain: adding, removing, sorting, colouring or selecting through one
// column shows in the other. SetLine replaces the text in one column only, which is how a
// placeholder gets its value.
TEST_F(ListTest, ChainedColumnsActTogether)
{
    ListWidget aNames(1, &mFont, &mListener);
    ListWidget aScores(2, &mFont, &mListener);
    aNames.mNextList = &aScores;
    aScores.mPrevList = &aNames;
    aNames.AddLine("bob", false);
    aScores.SetLine(0, "30");
    aNames.AddLine("amy", false);
    aScores.SetLine(1, "100");
    aScores.AddLine("7", false); // added on the second column: a placeholder in the first
    aNames.SetLine(2, "cy");
    EXPECT_EQ(aNames.mLines, (Lines{"bob", "amy", "cy"}));
    EXPECT_EQ(aScores.mLines, (Lines{"30", "100", "7"}));

    // Sorting the second column by its padded numbers moves the names with it.
    aScores.mSortPadWidth = 3;
    aScores.Sort(false);
    EXPECT_EQ(aScores.mLines, (Lines{"100", "30", "7"}));
    EXPECT_EQ(aNames.mLines, (Lines{"amy", "bob", "cy"}));
    // The head's key takes the next column's key after (or before) its own.
    EXPECT_EQ(aNames.GetSortKey(0), "amy100");
    aNames.mSortNextFirst = true;
    EXPECT_EQ(aNames.GetSortKey(0), "100amy");
    // The head's key now starts with the score, padded to 3 by aScores' own width. That puts 7
    // before 30 before 100; unpadded, "100amy" would come first.
    aNames.Sort(true); // by score first
    EXPECT_EQ(aNames.mLines, (Lines{"cy", "bob", "amy"}));

    aScores.SetLineColor("30", Color(0, 0, 255));
    EXPECT_EQ(aNames.mLineColors[1], Color(0, 0, 255));
    aNames.SetSelect(2);
    EXPECT_EQ(aScores.mSelectIdx, 2);
    // Three rows become two, so selected index 2 no longer exists. The selection turns to -1 and
    // does not follow "amy" to row 1.
    aNames.RemoveLine(0);
    EXPECT_EQ(aNames.mLines, (Lines{"bob", "amy"}));
    EXPECT_EQ(aScores.mLines, (Lines{"30", "100"}));
    EXPECT_EQ(aScores.mSelectIdx, -1) << "a selection past the end is dropped";
    // An index of -1 removes nothing.
    aNames.RemoveLine(-1);
    EXPECT_EQ(aNames.GetLineCount(), 2);
    aScores.RemoveAll();
    EXPECT_EQ(aNames.GetLineCount(), 0);
    EXPECT_EQ(aScores.GetLineCount(), 0);
}

TEST_F(ListTest, ScrollBarFollowsLinesAndPage)
{
    ListWidget aList(1, &mFont, &mListener);
    ScrollbarWidget aBar(9, &aList);
    aList.mScrollbar = &aBar;
    aList.mItemHeight = 20;
    aList.Resize(0, 0, 100, 100);
    // Eight pixels of the height are not available to lines: (100 - 8) / 20 = 4.6. The page may be
    // a fraction, and the bar must receive the same value.
    EXPECT_DOUBLE_EQ(aList.mPageSize, 4.6);
    EXPECT_DOUBLE_EQ(aBar.mPageSize, 4.6);
    for (int i = 0; i < 10; ++i)
        aList.AddLine("line" + std::to_string(i), false);
    EXPECT_EQ(aBar.mMaxValue, 10);
    aList.RemoveLine(9);
    EXPECT_EQ(aBar.mMaxValue, 9);
    // The bar reports its new value to its listener, the list, which takes it as its position.
    aBar.SetValue(3.5);
    EXPECT_DOUBLE_EQ(aList.mPosition, 3.5);
    aList.RemoveAll();
    EXPECT_EQ(aBar.mMaxValue, 9) << "RemoveAll leaves the bar's range";
    // A short box has a page of one line.
    aList.Resize(0, 0, 100, 28);
    EXPECT_EQ(aList.mPageSize, 1.0);
    EXPECT_EQ(aList.GetOptimalHeight(), 8);
}

TEST_F(ListTest, ScrollingTheHeadScrollsEveryColumn)
{
    ListWidget aFirst(1, &mFont, nullptr);
    ListWidget aSecond(2, &mFont, nullptr);
    aFirst.mNextList = &aSecond;
    aSecond.mPrevList = &aFirst;
    // Called directly, with no bar attached: the head passes the position on to the next column.
    // 2.25 is exact in binary, so plain equality is enough.
    aFirst.OnScrollValueChanged(9, 2.25);
    EXPECT_EQ(aSecond.mPosition, 2.25);
    EXPECT_EQ(aFirst.mPosition, 2.25);
}

TEST_F(ListTest, HiliteFollowsThePointerAndClicksReportIt)
{
    ListWidget aList(4, &mFont, &mListener); // 10-pixel lines from y = 4
    aList.Resize(0, 0, 100, 80);
    for (const char* aLine : {"one", "two", "three"})
        aList.AddLine(aLine, false);
    const struct {
        int mY;
        int mHilite;
        int mCursor;
    } kMoves[] = {
        {5, 0, CURSOR_HAND},      {14, 1, CURSOR_HAND},
        {33, 2, CURSOR_HAND},     {34, -1, CURSOR_POINTER}, // below the last line
        {2, 0, CURSOR_HAND},                                // (2 - 4) / 10 = -0.2 truncates to line 0
        {-7, -1, CURSOR_POINTER},
    };
    for (const auto& m : kMoves) {
        aList.MouseMove(10, m.mY);
        EXPECT_EQ(aList.mHiliteIdx, m.mHilite) << "y " << m.mY;
        EXPECT_EQ(mApp.mCursorKind, m.mCursor) << "y " << m.mY;
    }
    aList.MouseMove(10, 14);
    // The log entry holds the widget's id, the hilited line and the last argument of MouseDown.
    aList.MouseDown(10, 14, 2);
    EXPECT_EQ(mListener.Take(), (Log{"List(4,1,2)"}));
    EXPECT_FALSE(aList.mIsDown);
    aList.MouseLeave();
    EXPECT_EQ(aList.mHiliteIdx, -1);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_POINTER);
    aList.MouseDown(10, 14, 1);
    EXPECT_TRUE(mListener.Take().empty()) << "no hilite, no click";
    // Scrolled by 1.5 lines, the pointer at y 5 is over line 1.
    aList.OnScrollValueChanged(0, 1.5);
    aList.MouseMove(10, 5);
    EXPECT_EQ(aList.mHiliteIdx, 1);
}

// A hilite that outlives its line must not be reported to the listener.
TEST_F(ListTest, RemovedHilitedLineIsNotReported)
{
    ListWidget aList(4, &mFont, &mListener);
    aList.Resize(0, 0, 100, 80);
    aList.AddLine("one", false);
    aList.AddLine("two", false);
    aList.MouseMove(10, 15);
    ASSERT_EQ(aList.mHiliteIdx, 1);
    aList.RemoveLine(1);
    // No move comes between removal and click, so an index 1 left over from before would name a
    // line that is gone.
    aList.MouseDown(10, 15, 1);
    EXPECT_TRUE(mListener.Take().empty());
    // GetLine answers an index outside the list, at either end, with an empty string.
    EXPECT_EQ(aList.GetLine(1), "");
    EXPECT_EQ(aList.GetLine(-3), "");
}

TEST_F(ListTest, ZeroLineHeightDoesNotDivideByZero)
{
    // Without a font and with mItemHeight at 0 nothing supplies a line height, yet both the page
    // size and the line under the pointer are worked out by dividing by it. The move and the
    // drawing have no expectations; they only have to finish.
    ListWidget aList(1, nullptr, nullptr);
    aList.mItemHeight = 0;
    aList.Resize(0, 0, 50, 50);
    aList.AddLine("x", false);
    aList.MouseMove(3, 30);
    EXPECT_GE(aList.mPageSize, 1.0);
    auto aCanvas = ControlTests::MakeCanvas(50, 50);
    ControlTests::DrawWidget(aCanvas.get(), &aList);
}

TEST_F(ListTest, OrderFollowsTheList)
{
    WidgetManager aManager(&mApp);
    aManager.SetScreenSize(640, 480);
    ListWidget aFirst(1, &mFont, nullptr);
    ListWidget aSecond(2, &mFont, nullptr);
    ScrollbarWidget aBar(3, &aFirst);
    aFirst.mNextList = &aSecond;
    aSecond.mPrevList = &aFirst;
    aFirst.mScrollbar = &aBar;
    aManager.AddWidget(&aBar);
    aManager.AddWidget(&aSecond);
    aManager.AddWidget(&aFirst);
    // aFirst was added last, yet the order must now begin with it, then its bar, with the next
    // column at the end.
    aManager.BringToFront(&aFirst);
    std::vector<Widget*> anOrder(aManager.mWidgets.begin(), aManager.mWidgets.end());
    ASSERT_EQ(anOrder.size(), 5u);
    EXPECT_EQ(anOrder[0], &aFirst);
    EXPECT_EQ(anOrder[1], &aBar);
    EXPECT_EQ(anOrder[4], &aSecond);
    aManager.RemoveWidget(&aFirst);
    aManager.RemoveWidget(&aSecond);
    aManager.RemoveWidget(&aBar);
}

TEST_F(ListTest, GoldenList)
{
    auto aCanvas = ControlTests::MakeCanvas(150, 70);
    ListWidget aList(1, &mFont, nullptr);
    aList.Resize(5, 5, 80, 60);
    aList.SetColor(1, Color(0, 0, 0));
    for (const char* aLine : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"})
        aList.AddLine(aLine, false);
    aList.mLineColors[3] = Color(200, 0, 0);
    aList.OnScrollValueChanged(0, 0.5); // half a line scrolled
    aList.mHiliteIdx = 2;
    aList.mSelectIdx = 4;
    ControlTests::DrawWidget(aCanvas.get(), &aList);

    ListWidget aRight(2, &mFont, nullptr);
    aRight.Resize(90, 5, 55, 60);
    aRight.mJustify = 2;
    // Overrides the font's height of 10, so these rows are taller than those of the first list.
    aRight.mItemHeight = 14;
    aRight.mDrawOutline = false;
    aRight.SetColor(5, Color(255, 255, 0)); // the selected line's own text colour
    for (const char* aLine : {"1", "22", "333"})
        aRight.AddLine(aLine, false);
    aRight.mSelectIdx = 1;
    ControlTests::DrawWidget(aCanvas.get(), &aRight);
    EXPECT_TRUE(ControlTests::MatchesWidgetGolden("lists", aCanvas.get()));
}

namespace {
// Checks every click against the list it came from.
class CheckingListener : public Quib::ListListener {
public:
    // Must be set before the first click, because OnListClick reads through it.
    ListWidget* mList = nullptr;
    int mClicks = 0;
    void OnListClick(int, int theLine, int) override
    {
        ++mClicks;
        EXPECT_GE(theLine, 0);
        EXPECT_LT(theLine, mList->GetLineCount());
        EXPECT_EQ(mList->GetLine(theLine), mList->mLines[theLine]);
    }
};
} // namespace

// Random additions, removals, sorts, scrolling and pointer moves on a chain of two columns with
// a scroll bar: the columns keep the same length, clicks name existing lines, drawing works.
TEST_F(ListTest, RandomUseKeepsColumnsAndIndicesConsistent)
{
    // A fixed seed lets a failing step be reached again by running the same build.
    const unsigned aSeed = 7321u;
    std::printf("list seed %u\n", aSeed);
    std::mt19937 aRandom(aSeed);
    // Gives 0 to theCount - 1. theCount must not be 0, since it is the divisor; callers passing a
    // line count add 1 or 2 for the empty list.
    auto Pick = [&](int theCount) { return static_cast<int>(aRandom() % static_cast<unsigned>(theCount)); };
    CheckingListener aChecker;
    ListWidget aFirst(1, &mFont, &aChecker);
    ListWidget aSecond(2, &mFont, nullptr);
    aChecker.mList = &aFirst;
    aFirst.mNextList = &aSecond;
    aSecond.mPrevList = &aFirst;
    ScrollbarWidget aBar(3, &aFirst);
    aFirst.mScrollbar = &aBar;
    aFirst.Resize(0, 0, 80, 64);
    aBar.ResizeScrollbar(80, 0, 12, 64);
    auto aCanvas = ControlTests::MakeCanvas(100, 70);
    for (int aStep = 0; aStep < 3000; ++aStep) {
        switch (Pick(9)) {
        case 0:
        case 1:
            aFirst.AddLine(std::to_string(Pick(1000)), Pick(2) == 0);
            break;
        case 2:
            aSecond.AddLine(std::string(1, static_cast<char>('a' + Pick(26))), Pick(2) == 0);
            break;
        case 3:
            // Ranges from -1 to the line count itself, so both ends lie just outside the list and
            // must be harmless.
            aFirst.RemoveLine(Pick(aFirst.GetLineCount() + 2) - 1);
            break;
        case 4:
            aFirst.mSortPadWidth = Pick(5);
            (Pick(2) == 0 ? aFirst : aSecond).Sort(Pick(2) == 0);
            break;
        case 5:
            // Values run from -5 to 34, often outside what the bar can scroll to.
            aBar.SetValue(Pick(40) - 5);
            break;
        case 6:
            aFirst.MouseMove(10, Pick(90) - 10);
            break;
        case 7:
            aFirst.MouseDown(10, 10, 1);
            // The point is fixed; which line gets reported depends on the hilite left by earlier
            // steps.
            break;
        case 8:
            // Clearing is rare, about once in 180 steps, so the list has time to grow beyond a
            // page. Otherwise -1, meaning no selection, up to the last line is selected.
            if (Pick(20) == 0)
                aSecond.RemoveAll();
            else
                aFirst.SetSelect(Pick(aFirst.GetLineCount() + 1) - 1);
            break;
        }
        ASSERT_EQ(aFirst.GetLineCount(), aSecond.GetLineCount()) << "step " << aStep;
        ASSERT_EQ(aFirst.mLineColors.size(), aFirst.mLines.size()) << "step " << aStep;
        // Also covers the empty list: with a count of 0 only a negative hilite passes.
        ASSERT_LT(aFirst.mHiliteIdx, aFirst.GetLineCount()) << "step " << aStep;
        ASSERT_EQ(aFirst.mHiliteIdx, aSecond.mHiliteIdx) << "step " << aStep;
        // The canvas is neither cleared nor compared; drawing just has to cope with whatever state
        // the steps have reached.
        if (aStep % 25 == 0) {
            ControlTests::DrawWidget(aCanvas.get(), &aFirst);
            ControlTests::DrawWidget(aCanvas.get(), &aSecond);
            ControlTests::DrawWidget(aCanvas.get(), &aBar);
        }
    }
    // Without a single click the listener's checks would never have run, and the test would pass
    // without proving them.
    EXPECT_GT(aChecker.mClicks, 0);
}
