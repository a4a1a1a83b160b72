// The list widget: a scrolling list of coloured text lines with a hilite, a selection bar and
// sorting; several lists can be chained into the columns of one table.
#include "framework/widgets/ListWidget.h"

#include <algorithm>
#include <cctype>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ControlSupport.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

namespace {
// Case-insensitive byte comparison (letters folded to lower case).
int CompareNoCase(const std::string& theA, const std::string& theB)
{
    const size_t aCount = std::min(theA.size(), theB.size());
    for (size_t i = 0; i < aCount; ++i) {
        // The cast keeps bytes above 127 from turning negative, which std::tolower does not
        // accept.
        const int a = std::tolower(static_cast<unsigned char>(theA[i]));
        const int b = std::tolower(static_cast<unsigned char>(theB[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // All shared characters match here, so the shorter text comes first: "ab" before "ABC".
    if (theA.size() == theB.size())
        return 0;
    return theA.size() < theB.size() ? -1 : 1;
}
} // namespace

ListWidget::ListWidget(int theId, Font* theFont, ListListener* theListener)
    : mId(theId), mListFont(theFont), mListListener(theListener)
{
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 192, 0}, {0, 0, 128}};
    SetColorsRGB(kColors, 5);
}

ListWidget::~ListWidget() = default;

int ListWidget::LineHeight()
{
    int aHeight = mItemHeight;
    if (aHeight == -1)
        aHeight = mListFont != nullptr ? mListFont->GetHeight() : 0;
    // A zero height would divide by zero in the page size and the line under the pointer.
    return std::max(aHeight, 1);
}

ListWidget* ListWidget::HeadOf()
{
    // The links must not form a ring, or this walk and the loops over mNextList would not end.
    ListWidget* aList = this;
    while (aList->mPrevList != nullptr)
        aList = aList->mPrevList;
    return aList;
}

void ListWidget::DropStaleIndices()
{
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        const int aCount = static_cast<int>(aList->mLines.size());
        if (aList->mHiliteIdx >= aCount)
            aList->mHiliteIdx = -1;
        if (aList->mSelectIdx >= aCount)
            aList->mSelectIdx = -1;
    }
}

std::string ListWidget::GetSortKey(int theIndex)
{
    std::string aKey = GetLine(theIndex);
    // Padding makes digit strings compare by their value: with a width of 4, "42" becomes "0042"
    // and sorts before "0100". Longer lines are kept whole.
    if (static_cast<int>(aKey.size()) < mSortPadWidth)
        aKey.insert(0, static_cast<size_t>(mSortPadWidth) - aKey.size(), '0');
    // The recursion runs towards the end of the chain only, so columns before this one add nothing
    // to the key. Each list applies its own mSortPadWidth and mSortNextFirst.
    if (mNextList != nullptr) {
        const std::string aNext = mNextList->GetSortKey(theIndex);
        aKey = mSortNextFirst ? aNext + aKey : aKey + aNext;
    }
    return aKey;
}

void ListWidget::Sort(bool theAscending)
{
    const int aCount = static_cast<int>(mLines.size());
    // The keys are built once, before anything moves. anOrder records which old line ends up in
    // each place, so that one sort result can rearrange every column alike.
    std::vector<std::string> aKeys(static_cast<size_t>(aCount));
    std::vector<int> anOrder(static_cast<size_t>(aCount));
    for (int i = 0; i < aCount; ++i) {
        aKeys[i] = GetSortKey(i);
        anOrder[i] = i;
    }
    // Each pass walks from the end to the front and carries the next smallest key (or largest,
    // when descending) into place, so aCount - 1 passes are enough. Equal keys are not swapped,
    // which keeps their old order. Time grows with the square of the line count.
    for (int aPass = 0; aPass < aCount - 1; ++aPass) {
        for (int j = aCount - 2; j >= 0; --j) {
            // std::string compares bytes as unsigned, as strcmp does.
            const int aComparison = aKeys[j].compare(aKeys[j + 1]);
            if (theAscending ? aComparison > 0 : aComparison < 0) {
                std::swap(aKeys[j], aKeys[j + 1]);
                std::swap(anOrder[j], anOrder[j + 1]);
            }
        }
    }
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        std::vector<std::string> aLines;
        std::vector<Color> aColors;
        for (int anIndex : anOrder) {
            if (anIndex < static_cast<int>(aList->mLines.size())) {
                aLines.push_back(aList->mLines[anIndex]);
                aColors.push_back(aList->mLineColors[anIndex]);
            }
        }
        aList->mLines.swap(aLines);
        aList->mLineColors.swap(aColors);
        aList->MarkDirty();
    }
}

std::string ListWidget::GetLine(int theIndex)
{
    if (theIndex < 0 || theIndex >= static_cast<int>(mLines.size()))
        return std::string();
    return mLines[theIndex];
}

int ListWidget::AddLine(const std::string& theLine, bool theSorted)
{
    int anIndex = static_cast<int>(mLines.size());
    // The search expects lines already in ascending order, ignoring case, and stops at the first
    // greater one, so a duplicate lands after its equals. With "apple" and "Cherry" present,
    // "banana" gets index 1.
    if (theSorted) {
        for (int i = 0; i < static_cast<int>(mLines.size()); ++i) {
            if (CompareNoCase(theLine, mLines[i]) < 0) {
                anIndex = i;
                break;
            }
        }
    }
    const Color aColor = GetColor(2);
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        // The position is limited to each list's own length, so a shorter column gets its
        // placeholder at its end instead of an insert beyond it.
        const auto aWhere = static_cast<std::ptrdiff_t>(std::min(static_cast<size_t>(anIndex), aList->mLines.size()));
        aList->mLines.insert(aList->mLines.begin() + aWhere, aList == this ? theLine : " ");
        aList->mLineColors.insert(aList->mLineColors.begin() + aWhere, aColor);
        aList->MarkDirty();
    }
    // Done after the inserts, because the bar may call OnScrollValueChanged before SetMaxValue
    // returns.
    if (mScrollbar != nullptr)
        mScrollbar->SetMaxValue(static_cast<double>(mLines.size()));
    return anIndex;
}

void ListWidget::SetLine(int theIndex, const std::string& theLine)
{
    if (theIndex < 0 || theIndex >= static_cast<int>(mLines.size()))
        return;
    mLines[theIndex] = theLine;
    MarkDirty();
}

int ListWidget::GetLineCount()
{
    return static_cast<int>(mLines.size());
}

int ListWidget::GetLineIndex(const std::string& theLine)
{
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (mLines[i] == theLine)
            return static_cast<int>(i);
    }
    return -1;
}

void ListWidget::SetLineColor(const std::string& theLine, const Color& theColor)
{
    // Only the first matching line is coloured, even when the text occurs again. The index found
    // in this list then colours the same row in every column.
    const int anIndex = GetLineIndex(theLine);
    if (anIndex < 0)
        return;
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        if (anIndex < static_cast<int>(aList->mLineColors.size()))
            aList->mLineColors[anIndex] = theColor;
        aList->MarkDirty();
    }
}

void ListWidget::RemoveLine(int theIndex)
{
    if (theIndex < 0 || theIndex >= static_cast<int>(mLines.size()))
        return;
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        if (theIndex < static_cast<int>(aList->mLines.size())) {
            aList->mLines.erase(aList->mLines.begin() + theIndex);
            aList->mLineColors.erase(aList->mLineColors.begin() + theIndex);
        }
        aList->MarkDirty();
    }
    // Runs once all columns are shortened. Removing the last of three lines leaves a count of 2,
    // so a hilite at 2 becomes -1.
    DropStaleIndices();
    // A smaller range can clamp the bar's value and report the new position at once, so the lines
    // have to be gone by now.
    if (mScrollbar != nullptr)
        mScrollbar->SetMaxValue(static_cast<double>(mLines.size()));
}

void ListWidget::RemoveAll()
{
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        aList->mLines.clear();
        aList->mLineColors.clear();
        aList->mHiliteIdx = -1;
        aList->mSelectIdx = -1;
        aList->MarkDirty();
    }
}

int ListWidget::GetOptimalWidth()
{
    int aWidest = 0;
    if (mListFont != nullptr) {
        for (const std::string& aLine : mLines)
            aWidest = std::max(aWidest, mListFont->StringWidth(aLine));
    }
    // The extra width is more than the 4 pixels that Draw keeps free of text on either side.
    return aWidest + 16;
}

int ListWidget::GetOptimalHeight()
{
    // The 8 is the 4-pixel margin above and below the lines, the same amount Resize takes off: ten
    // lines of 15 give 158, and a box of that height has a page size of 10.
    return static_cast<int>(mLines.size()) * LineHeight() + 8;
}

void ListWidget::SetSelect(int theIndex)
{
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        // The index is not checked; one that names no line, such as -1, simply shows no selection
        // bar.
        aList->mSelectIdx = theIndex;
        aList->MarkDirty();
    }
}

void ListWidget::OrderChanged()
{
    if (mWidgetManager == nullptr)
        return;
    if (mNextList != nullptr)
        mWidgetManager->PutInFront(mNextList, this);
    if (mScrollbar != nullptr)
        mWidgetManager->PutInFront(mScrollbar, this);
}

void ListWidget::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    const int aLineHeight = LineHeight();
    // A height of 118 with lines of 20 gives 110 / 20 = 5.5 lines; a box with no room for more
    // than one line counts as 1. A later change of font or mItemHeight reaches mPageSize only with
    // the next Resize.
    mPageSize = theHeight > aLineHeight + 8 ? static_cast<double>(theHeight - 8) / aLineHeight : 1.0;
    if (mScrollbar != nullptr)
        mScrollbar->SetPageSize(mPageSize);
}

void ListWidget::Draw(Graphics* g)
{
    g->SetColor(GetColor(0));
    g->FillRect(0, 0, mWidth, mHeight);

    const int aLineHeight = LineHeight();
    const int aCount = static_cast<int>(mLines.size());
    const int aFirst = std::max(static_cast<int>(mPosition), 0);
    const int aLast = std::min(aCount - 1, aFirst + static_cast<int>(mPageSize) + 1);
    if (mListFont != nullptr) {
        const int anAscent = mListFont->GetAscent();
        const int aFontHeight = mListFont->GetHeight();
        for (int i = aFirst; i <= aLast; ++i) {
            const int y = static_cast<int>((i - mPosition) * aLineHeight) + 4;
            if (i == mSelectIdx) {
                // Clipping is set on a copy, so it does not carry over to the text or the outline.
                // The bar spans the full width, while the text is also clipped at the sides.
                Graphics aBarG(*g);
                aBarG.ClipRect(0, 4, mWidth, mHeight - 8);
                aBarG.SetColor(GetColor(4));
                aBarG.FillRect(0, y, mWidth, aLineHeight);
            }
            Graphics aTextG(*g);
            aTextG.ClipRect(4, 4, mWidth - 8, mHeight - 8);
            aTextG.SetFont(mListFont);
            // The hilite colour wins over the selection colour. With just the five default
            // colours, a selected line keeps its own.
            if (i == mHiliteIdx)
                aTextG.SetColor(GetColor(3));
            else if (i == mSelectIdx && mColors.size() > 5)
                aTextG.SetColor(GetColor(5));
            else
                aTextG.SetColor(mLineColors[i]);
            const std::string& aLine = mLines[i];
            int x = 4;
            if (mJustify == 1)
                x = (mWidth - mListFont->StringWidth(aLine)) / 2;
            else if (mJustify != 0)
                x = mWidth - mListFont->StringWidth(aLine) - 4;
            // With a set line height the text is centred in the line: a height of 20 and a font
            // height of 14 move it down by 3.
            const int aBaseline = mItemHeight != -1 ? y + anAscent + (aLineHeight - aFontHeight) / 2 : y + anAscent;
            aTextG.DrawString(aLine, x, aBaseline);
        }
    }
    // Drawn last so that the selection bar, which reaches both side edges, does not cover it.
    if (mDrawOutline) {
        g->SetColor(GetColor(1));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

void ListWidget::MouseLeave()
{
    Widget::MouseLeave();
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        aList->mHiliteIdx = -1;
        aList->MarkDirty();
    }
    SetAppCursor(this, CURSOR_POINTER);
}

void ListWidget::MouseMove(int x, int y)
{
    (void)x;
    const double aLine = static_cast<double>(y - 4) / LineHeight() + mPosition;
    const int aCount = static_cast<int>(mLines.size());
    // Truncated toward zero, so (-1, 0) still counts as line 0; checked as a double first so that
    // no out-of-range value is converted.
    const int anIndex = (aLine > -1.0 && aLine < aCount) ? static_cast<int>(aLine) : -1;
    // Moves within one line end here, which spares the whole chain a redraw.
    if (anIndex == mHiliteIdx)
        return;
    for (ListWidget* aList = HeadOf(); aList != nullptr; aList = aList->mNextList) {
        aList->mHiliteIdx = anIndex;
        aList->MarkDirty();
    }
    SetAppCursor(this, anIndex >= 0 ? CURSOR_HAND : CURSOR_POINTER);
}

void ListWidget::MouseDown(int x, int y, int theClickCount)
{
    (void)x;
    (void)y;
    // The line comes from the hilite that MouseMove last set, not from the click's coordinates.
    // The range check covers a hilite that no longer names a line of this list.
    if (mHiliteIdx >= 0 && mHiliteIdx < static_cast<int>(mLines.size()) && mListListener != nullptr)
        mListListener->OnListClick(mId, mHiliteIdx, theClickCount);
}

void ListWidget::OnScrollValueChanged(int theId, double theValue)
{
    // The value is passed towards the end of the chain only, so the bar must report to the head
    // for every column to scroll.
    if (mNextList != nullptr)
        mNextList->OnScrollValueChanged(theId, theValue);
    mPosition = theValue;
    MarkDirty();
}

} // namespace Quib
