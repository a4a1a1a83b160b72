// The list widget: a scrolling list of coloured text lines with a hilite, a selection bar and
// sorting; several lists can be chained into the columns of one table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"

namespace Quib {

class Font;
class Graphics;
class ListListener;
class ScrollbarWidget;

// A chain is every list reached through mPrevList to the head and then mNextList to the end; all
// lists of a chain hold the same number of lines, and adding, removing, colouring, selecting,
// hiliting, sorting and scrolling act on all of them. The list listens to its scroll bar (which
// the application makes, with this list as its listener, and stores in mScrollbar).
//
// Colours: 0 background (white), 1 outline (white), 2 colour of new lines (black), 3 text of the
// hilited line (green), 4 selection bar (navy); a sixth entry (5), when present, colours the text
// of the selected line.
class ListWidget : public Widget, public ScrollListener {
public:
    int32_t mId = 0;
    Font* mListFont = nullptr;             // not owned
    ScrollbarWidget* mScrollbar = nullptr; // not owned; may be null
    int32_t mJustify = 0;                  // 0 left, 1 centred, else right-aligned
    std::vector<std::string> mLines;
    std::vector<Color> mLineColors; // one per line
    double mPosition = 0.0;         // the line at the top (fractions scroll part of a line)
    double mPageSize = 0.0;         // lines that fit into the box
    int32_t mHiliteIdx = -1;        // line under the pointer
    int32_t mSelectIdx = -1;
    ListListener* mListListener = nullptr; // not owned; may be null
    ListWidget* mPrevList = nullptr;       // chain neighbours, not owned
    ListWidget* mNextList = nullptr;
    bool mSortNextFirst = false; // the next list's key goes before this list's own
    bool mDrawOutline = true;
    int32_t mSortPadWidth = 0; // sort keys are padded on the left with '0' to this length
    int32_t mItemHeight = -1;  // line height; -1: the font's height

    ListWidget(int theId, Font* theFont, ListListener* theListener);
    ~ListWidget() override;

    // The line padded with '0' to mSortPadWidth, with the next list's key appended (or put in
    // front with mSortNextFirst).
    virtual std::string GetSortKey(int theIndex);
    // Stable exchange sort of the whole chain by this list's keys, compared byte by byte.
    virtual void Sort(bool theAscending);
    // A copy of the line; empty for an index that is not a line.
    virtual std::string GetLine(int theIndex);
    // Inserts the line (at the first line it precedes, ignoring case, when sorted; else at the
    // end) and a " " placeholder in the other lists of the chain; returns the index.
    virtual int AddLine(const std::string& theLine, bool theSorted);
    // Replaces the text in this list only.
    virtual void SetLine(int theIndex, const std::string& theLine);
    virtual int GetLineCount();
    // First line equal to the text (case-sensitive), else -1.
    virtual int GetLineIndex(const std::string& theLine);
    virtual void SetLineColor(const std::string& theLine, const Color& theColor);
    // Removes the line from every list of the chain; -1 does nothing.
    virtual void RemoveLine(int theIndex);
    // Empties every list of the chain; the scroll bar keeps its range.
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    virtual void SetSelect(int theIndex);

    void OrderChanged() override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    void Draw(Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    // Reports a click on the hilited line; records no press state.
    void MouseDown(int x, int y, int theClickCount) override;

    void OnScrollValueChanged(int theId, double theValue) override;

private:
    // mItemHeight, or the font's height; at least 1.
    int LineHeight();
    ListWidget* HeadOf();
    // Indices that no longer name a line are dropped (-1) in every list of the chain.
    void DropStaleIndices();
};

} // namespace Quib
