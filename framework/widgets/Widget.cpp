// The widget base: state changes, input defaults, text helpers and Layout.
#include "framework/widgets/Widget.h"

#include <algorithm>
#include <cstdlib>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ControlSupport.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/TextCodec.h"

namespace Quib {

// Gives widgets their default behaviour: rectangle, visibility, colours, input handling, text
// drawing and layout. State setters finish by marking the widget dirty, through the manager when
// one is attached and in mDirty otherwise. The press and release handlers keep mIsDown and pass a
// decoded button and count on to separate hooks. Wrapped text is drawn line by line through
// DrawFormattedString, and measuring runs the same wrapping code on a scratch Graphics. Both text
// parsers read this flag, so they agree on what a caret means.
bool gColorEscapesEnabled = true;

namespace {

// A character that is no hex digit counts as 0.
int HexByte(char theHigh, char theLow)
{
    // The digits '7' and 'F' give 7 * 16 + 15 = 127; a negative digit value is raised to 0 first.
    return std::max(Platform::HexDigitValue(theHigh), 0) * 16 + std::max(Platform::HexDigitValue(theLow), 0);
}

} // namespace

Widget::Widget() = default;

Widget::~Widget()
{
    // A listed widget that is deleted would leave the manager (and its update walk, hover, focus
    // and popup pointers) pointing at freed memory; taking it off the list here costs nothing
    // when it was removed as it should have been.
    if (mWidgetManager != nullptr && mWidgetManager->HasWidget(this))
        mWidgetManager->RemoveWidget(this);
}

void Widget::AttachToManager(WidgetManager* theManager)
{
    mWidgetManager = theManager;
}

void Widget::DetachFromManager(WidgetManager* theManager)
{
    (void)theManager;
    mWidgetManager = nullptr;
}

void Widget::OrderChanged() { }

void Widget::SetVisible(bool isVisible)
{
    if (mVisible == isVisible)
        return;
    mVisible = isVisible;
    // A shown widget only has to paint itself, while a hidden one uncovers what lies beneath,
    // which must be painted again.
    if (isVisible)
        MarkDirty();
    else
        MarkDirtyWithUnderlay();
    // The widget under a resting mouse may have changed without any mouse movement.
    if (mWidgetManager != nullptr)
        mWidgetManager->RecheckMouseOver();
}

void Widget::SetColorsRGBA(const int theRows[][4], int theCount)
{
    // The old table is dropped entirely, so a shorter list leaves fewer colours than before.
    mColors.clear();
    for (int i = 0; i < theCount; ++i)
        mColors.emplace_back(theRows[i][0], theRows[i][1], theRows[i][2], theRows[i][3]);
    MarkDirty();
}

void Widget::SetColorsRGB(const int theRows[][3], int theCount)
{
    mColors.clear();
    for (int i = 0; i < theCount; ++i)
        mColors.emplace_back(theRows[i][0], theRows[i][1], theRows[i][2], 255);
    MarkDirty();
}

void Widget::SetColor(int theIndex, const Color& theColor)
{
    if (theIndex < 0)
        return;
    // Gaps are filled with opaque black: setting index 5 in a table of two also creates entries 2,
    // 3 and 4.
    if (static_cast<size_t>(theIndex) >= mColors.size())
        mColors.resize(static_cast<size_t>(theIndex) + 1, Color(0, 0, 0, 255));
    mColors[static_cast<size_t>(theIndex)] = theColor;
    MarkDirty();
}

const Color& Widget::GetColor(int theIndex)
{
    // Negative indices are the caller's fault; they read black rather than outside the table.
    if (theIndex < 0)
        return Color::Black;
    // Reading can grow the table too. Do not hold on to the returned reference, since a later call
    // that grows or refills the table can invalidate it.
    if (static_cast<size_t>(theIndex) >= mColors.size())
        mColors.resize(static_cast<size_t>(theIndex) + 1, Color(0, 0, 0, 255));
    return mColors[static_cast<size_t>(theIndex)];
}

void Widget::SetAlwaysRedrawn(bool isAlwaysRedrawn)
{
    if (mAlwaysRedrawn == isAlwaysRedrawn)
        return;
    // In both directions the marking happens while mAlwaysRedrawn is false: before it is set, and
    // after it is cleared. Keep that order, because the manager is handed this widget and can see
    // the flag.
    if (isAlwaysRedrawn) {
        MarkDirtyWithUnderlay();
        mAlwaysRedrawn = true;
    } else {
        mAlwaysRedrawn = false;
        MarkDirty();
    }
}

void Widget::SetDisabled(bool isDisabled)
{
    if (mDisabled == isDisabled)
        return;
    mDisabled = isDisabled;
    // The flag is already set here, so whatever the manager does while dropping its references
    // sees a disabled widget.
    if (isDisabled && mWidgetManager != nullptr)
        mWidgetManager->DropReferences(this);
    MarkDirty();
    // Enabling a widget under a resting mouse replays the last position, so the manager can take
    // notice of it without waiting for the next movement.
    if (!isDisabled && mWidgetManager != nullptr && mWidgetManager->mMouseIn &&
        Contains(mWidgetManager->mMouseX, mWidgetManager->mMouseY))
        mWidgetManager->SetMousePosition(mWidgetManager->mMouseX, mWidgetManager->mMouseY);
}

void Widget::ShowHandCursor(bool showHand)
{
    // The manager's host; the application's for a widget outside a manager.
    SetAppCursor(this, showHand ? CURSOR_HAND : CURSOR_POINTER);
}

void Widget::ResizeToRect(const Rect& theRect)
{
    Resize(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

void Widget::Resize(int theX, int theY, int theWidth, int theHeight)
{
    if (mX == theX && mY == theY && mWidth == theWidth && mHeight == theHeight)
        return;
    // The old area has to be marked before the fields change, since afterwards its position is
    // lost. The second mark below covers the new area.
    MarkDirtyWithUnderlay();
    mX = theX;
    mY = theY;
    mWidth = theWidth;
    mHeight = theHeight;
    MarkDirty();
    if (mWidgetManager != nullptr)
        mWidgetManager->RecheckMouseOver();
}

void Widget::Move(int theX, int theY)
{
    Resize(theX, theY, mWidth, mHeight);
}

bool Widget::AcceptsFocus()
{
    return false;
}

void Widget::Draw(Graphics* g)
{
    (void)g;
}

void Widget::Update()
{
    ++mUpdateCount;
}

void Widget::FocusGained()
{
    mFocused = true;
}

void Widget::FocusLost()
{
    mFocused = false;
}

void Widget::CharInput(char theChar)
{
    (void)theChar;
}

void Widget::KeyDown(int theKey)
{
    // Key 9 moves the focus along the tab links, backwards while key 16 is held. Without a link in
    // that direction the focus stays where it is.
    if (theKey != 9 || mWidgetManager == nullptr)
        return;
    Widget* aTarget = mWidgetManager->mKeyDown[16] ? mTabPrev : mTabNext;
    if (aTarget != nullptr)
        mWidgetManager->SetFocus(aTarget);
}

void Widget::KeyUp(int theKey)
{
    (void)theKey;
}

void Widget::MouseEnter()
{
    mIsOver = true;
    if (mWantsHandCursor)
        ShowHandCursor(true);
}

void Widget::MouseLeave()
{
    mIsOver = false;
    if (mWantsHandCursor)
        ShowHandCursor(false);
}

void Widget::MouseMove(int x, int y)
{
    (void)x;
    (void)y;
}

void Widget::MouseButtonDown(int x, int y, int theButton, int theClickCount)
{
    (void)x;
    (void)y;
    (void)theButton;
    (void)theClickCount;
}

void Widget::DecodeClickCount(int theClickCount, int* theButton, int* theCount)
{
    // One signed number carries both button and count: 2 means button 0 clicked twice, -2 means
    // button 1 clicked twice, and 3 means button 2 clicked once. As 3 is taken, button 0 can never
    // report a count of three.
    if (theClickCount == 3) {
        *theButton = 2;
        *theCount = 1;
    } else if (theClickCount < 0) {
        *theButton = 1;
        *theCount = -theClickCount;
    } else {
        *theButton = 0;
        *theCount = theClickCount;
    }
}

void Widget::MouseDown(int x, int y, int theClickCount)
{
    // Set before the hook runs, so an override of MouseButtonDown already sees the widget as
    // pressed.
    mIsDown = true;
    int aButton = 0;
    int aCount = 0;
    DecodeClickCount(theClickCount, &aButton, &aCount);
    MouseButtonDown(x, y, aButton, aCount);
}

void Widget::MouseButtonUp(int x, int y, int theButton, int theClickCount)
{
    (void)x;
    (void)y;
    (void)theButton;
    (void)theClickCount;
}

void Widget::MouseUp(int x, int y, int theClickCount)
{
    // The release comes first, so with the default MouseRelease mIsDown is already false when
    // MouseButtonUp runs.
    MouseRelease(x, y);
    int aButton = 0;
    int aCount = 0;
    DecodeClickCount(theClickCount, &aButton, &aCount);
    MouseButtonUp(x, y, aButton, aCount);
}

void Widget::MouseRelease(int x, int y)
{
    (void)x;
    (void)y;
    mIsDown = false;
}

void Widget::MouseDrag(int x, int y)
{
    (void)x;
    (void)y;
}

void Widget::MouseWheel(int theDelta)
{
    (void)theDelta;
}

bool Widget::HitTest(int x, int y)
{
    (void)x;
    (void)y;
    return true;
}

Rect Widget::DrawCenteredTextShadowed(Graphics* g, int theY, const std::string& theText, const Color& theColor,
                                      const Color& theShadowColor, const Point& theShadowOffset)
{
    Font* aFont = g->GetFont();
    if (aFont == nullptr)
        return Rect();
    int aWidth = aFont->StringWidth(theText);
    // Text wider than the widget gives a negative x and hangs over on both sides.
    int x = (mWidth - aWidth) / 2;
    g->SetColor(theShadowColor);
    g->DrawString(theText, x + theShadowOffset.mX, theY + theShadowOffset.mY);
    g->SetColor(theColor);
    g->DrawString(theText, x, theY);
    // The result covers text and shadow together. An offset of (2, -1) leaves the left edge,
    // raises the top by 1, and adds 2 to the width and 1 to the height.
    return Rect(x + std::min(0, theShadowOffset.mX), theY + std::min(0, theShadowOffset.mY) - aFont->GetAscent(),
                aWidth + std::abs(theShadowOffset.mX), aFont->GetHeight() + std::abs(theShadowOffset.mY));
}

Rect Widget::DrawCenteredText(Graphics* g, int theY, const std::string& theText)
{
    Font* aFont = g->GetFont();
    if (aFont == nullptr)
        return Rect();
    int aWidth = aFont->StringWidth(theText);
    int x = (mWidth - aWidth) / 2;
    g->DrawString(theText, x, theY);
    // theY is the baseline, so the top of the returned rectangle lies one ascent above it.
    return Rect(x, theY - aFont->GetAscent(), aWidth, aFont->GetHeight());
}

int Widget::DrawFormattedString(Graphics* g, const std::string& theText, int theX, int theY, int theWidth,
                                int theJustification, bool theDraw, int theOffset, int theLength)
{
    const int aSize = static_cast<int>(theText.size());
    // Offset and length are clamped to the text: for 10 characters, offset 8 and length 5 cover
    // only 8 and 9. A negative length means up to the end.
    const int aStart = std::max(0, std::min(theOffset, aSize));
    const int anEnd = (theLength < 0 || theLength > aSize - aStart) ? aSize : aStart + theLength;

    // Justification 0 centres and 1 aligns right; other values start at theX and need no
    // measuring. The inner call passes false for theDraw, so it does not recurse again.
    if (theDraw && (theJustification == 0 || theJustification == 1)) {
        int aMeasured =
            DrawFormattedString(g, theText, theX, theY, theWidth, theJustification, false, theOffset, theLength);
        // With a width of 100 and a measured 40, centring shifts by 30 and right alignment by 60.
        theX += theJustification == 0 ? (theWidth - aMeasured) / 2 : theWidth - aMeasured;
    }

    int aTotal = 0;
    std::string aPiece;
    // Draws the gathered run after the earlier ones and then adds its width. The width is added in
    // a measuring pass too, so both passes reach the same total.
    auto aFlush = [&]() {
        if (theDraw && !aPiece.empty())
            g->DrawString(aPiece, theX + aTotal, theY);
        aTotal += g->StringWidth(aPiece);
        aPiece.clear();
    };

    int i = aStart;
    while (i < anEnd) {
        char c = theText[static_cast<size_t>(i)];
        if (c != '^' || !gColorEscapesEnabled) {
            aPiece += c;
            ++i;
            continue;
        }
        if (i + 1 < anEnd && theText[static_cast<size_t>(i) + 1] == '^') {
            aPiece += '^';
            i += 2;
            continue;
        }
        // A colour escape is eight characters: the caret, six hex digits and a closing character
        // that is skipped without being checked.
        if (anEnd - i - 1 < 7)
            break; // a short escape ends the text: neither drawn nor measured
        const char* anEsc = theText.data() + i + 1;
        // Text gathered so far must go out in the old colour before the new one is set.
        aFlush();
        // Only a drawing call changes the colour: the measuring pass of centred or right-aligned
        // text must not leave the last escape's colour for the first piece of the real pass.
        if (theDraw)
            g->SetColor(Color(HexByte(anEsc[0], anEsc[1]), HexByte(anEsc[2], anEsc[3]), HexByte(anEsc[4], anEsc[5]),
                              g->GetColor().mAlpha));
        i += 8;
    }
    aFlush();
    return aTotal;
}

int Widget::DrawWrappedText(Graphics* g, const Rect& theRect, const std::string& theText, int theLineSpacing,
                            int theJustification)
{
    Font* aFont = g->GetFont();
    if (aFont == nullptr)
        return 0;
    if (theLineSpacing == -1)
        theLineSpacing = aFont->GetLineSpacing();
    // Escapes change the colour of g, and that colour carries over from one wrapped line to the
    // next. It is put back only once the whole text is drawn.
    const Color aSavedColor = g->GetColor();
    // Leaving out the padding moves the first baseline up by that amount.
    const int anAscent = aFont->GetAscent() - aFont->GetAscentPadding();
    const int aSize = static_cast<int>(theText.size());
    int aBaseline = theRect.mY + anAscent;
    int aLineCount = 0;

    int aWidth = 0;
    int aLineStart = 0;
    int aLastSpace = -1;
    char aPrev = 0;
    int i = 0;
    while (i < aSize) {
        char c = theText[static_cast<size_t>(i)];
        int aUnit = 1; // characters this step covers
        if (c == '^' && gColorEscapesEnabled && i + 1 < aSize) {
            if (theText[static_cast<size_t>(i) + 1] != '^') {
                // An escape: no width, previous character unchanged; never past the end.
                i = std::min(i + 8, aSize);
                continue;
            }
            aUnit = 2; // "^^" is one caret
        }
        if (c == ' ')
            aLastSpace = i;
        // A newline is treated as a break point at which the width is already used up, so the
        // wrapping code below ends the line there and drops the newline. Two in a row give an
        // empty line that still takes up height.
        if (c == '\n') {
            aLastSpace = i;
            aWidth = theRect.mWidth + 1;
        }
        aWidth += aFont->CharWidthKern(c, aPrev);
        aPrev = c;

        if (aWidth <= theRect.mWidth) {
            i += aUnit;
            continue;
        }
        int aNextStart;
        int aLineEnd;
        // The line ends at the last space or newline, which is dropped; failing that, before the
        // character that did not fit. If five equal characters fit, "ab cdef" breaks into "ab" and
        // "cdef", and "abcdefg" into "abcde" and "fg".
        if (aLastSpace >= 0) {
            aLineEnd = aLastSpace;
            aNextStart = aLastSpace + 1;
        } else if (i > aLineStart) {
            aLineEnd = i;
            aNextStart = i;
        } else {
            aLineEnd = i + aUnit; // a line takes at least one character
            aNextStart = aLineEnd;
        }
        DrawFormattedString(g, theText, theRect.mX, aBaseline, theRect.mWidth, theJustification, true, aLineStart,
                            aLineEnd - aLineStart);
        aBaseline += theLineSpacing;
        ++aLineCount;
        aLineStart = aNextStart;
        aWidth = 0;
        aLastSpace = -1;
        aPrev = 0;
        // Scanning goes back to the start of the new line, so characters of a word moved down are
        // measured again there.
        i = aNextStart;
    }
    // What remains is the last line; a text used up by its last break has none (so an empty
    // text measures ascent - padding + descent - line spacing).
    if (aLineStart < aSize) {
        DrawFormattedString(g, theText, theRect.mX, aBaseline, theRect.mWidth, theJustification, true, aLineStart,
                            aSize - aLineStart);
        aBaseline += theLineSpacing;
        ++aLineCount;
    }
    g->SetColor(aSavedColor);
    // Only the gaps between baselines count as line spacing: three lines with ascent 12, descent 4
    // and spacing 20 measure 4 + 12 + 40 = 56.
    return aFont->GetDescent() + anAscent + (aLineCount - 1) * theLineSpacing;
}

int Widget::MeasureWrappedText(Graphics* g, int theWidth, const std::string& theText, int theLineSpacing)
{
    // The scratch Graphics has no target and borrows only the font, so the colour of g stays
    // untouched. Justification -1 avoids the extra measuring pass per line.
    Graphics aScratch(nullptr);
    aScratch.SetFont(g->GetFont());
    return DrawWrappedText(&aScratch, Rect(0, 0, theWidth, 0), theText, theLineSpacing, -1);
}

int Widget::CountDigits(int theNumber)
{
    // Zero and negative numbers count as one digit; 305 goes through 30 to 3 and gives three.
    int aCount = 1;
    while (theNumber >= 10) {
        theNumber /= 10;
        ++aCount;
    }
    return aCount;
}

void Widget::DrawNumberFromStrip(Graphics* g, int theNumber, int theX, int theY, Image* theStrip, int theSpacing)
{
    if (theStrip == nullptr)
        return;
    const int aCellWidth = theStrip->GetWidth() / 10;
    // Beyond the defined range (0..999,999,999) negative numbers draw their magnitude's digits.
    long long aValue = theNumber < 0 ? -static_cast<long long>(theNumber) : theNumber;
    int aDigits = 1;
    long long aPower = 1;
    // Finds the power of ten of the leading digit: 472 ends with aPower 100 and three digits, and
    // 0 still has one.
    while (aValue / aPower >= 10) {
        aPower *= 10;
        ++aDigits;
    }
    for (int k = 0; k < aDigits; ++k, aPower /= 10) {
        // Digits come out from the left: for 472, dividing by 100, 10 and 1 and taking the
        // remainder by 10 gives 4, 7 and 2.
        int aDigit = static_cast<int>((aValue / aPower) % 10);
        int aCellX = theX + k * (aCellWidth + theSpacing);
        // A new copy for each digit keeps one cell's clip from affecting the next.
        Graphics aClipped(*g);
        aClipped.ClipRect(aCellX, theY, aCellWidth, theStrip->GetHeight());
        // The whole strip is shifted so that the wanted digit falls into the clipped cell: with
        // cells 8 pixels wide, digit 3 starts the strip 24 pixels further left.
        aClipped.DrawImage(theStrip, aCellX - aDigit * aCellWidth, theY);
    }
}

bool Widget::Contains(int x, int y)
{
    // The right and bottom edges are outside, so widgets placed side by side never both contain a
    // point.
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::GetInnerRect()
{
    // The insets are ordered left, top, right, bottom. The result is in the same coordinates as mX
    // and mY, not relative to the widget's corner.
    return Rect(mX + mInsets[0], mY + mInsets[1], mWidth - mInsets[0] - mInsets[2], mHeight - mInsets[1] - mInsets[3]);
}

Rect Widget::GetRect()
{
    return Rect(mX, mY, mWidth, mHeight);
}

bool Widget::Intersects(Widget* theOther)
{
    Rect a = GetRect();
    Rect b = theOther->GetRect();
    // An empty rectangle meets nothing, even when it lies inside the other one.
    if (a.mWidth <= 0 || a.mHeight <= 0 || b.mWidth <= 0 || b.mHeight <= 0)
        return false;
    // Touching is not enough: a widget spanning 0 to 10 and one starting at 10 do not intersect.
    return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight && b.mY < a.mY + a.mHeight;
}

void Widget::MarkDirtyWithUnderlay()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MarkDirtyWithUnderlay(this);
    else
        mDirty = true;
}

void Widget::MarkDirty()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MarkDirty(this);
    else
        mDirty = true;
}

void Widget::Layout(int theFlags, Widget* theRelativeTo, int theLeftPad, int theTopPad, int theWidthPad,
                    int theHeightPad)
{
    // The reference rectangle is copied first and the results stay in locals until the end, so a
    // widget can be laid out relative to itself.
    const Rect aRef = theRelativeTo->GetRect();
    const int aLeft = aRef.mX;
    const int aTop = aRef.mY;
    const int aRight = aRef.mX + aRef.mWidth;
    const int aBottom = aRef.mY + aRef.mHeight;
    int x = mX;
    int y = mY;
    int w = mWidth;
    int h = mHeight;
    // Flags are applied from the lowest bit to the highest, whatever order the caller combined
    // them in. A case that reads x, y, w or h sees what lower bits have set, so changing the flag
    // values changes the results.
    for (int aBit = 0x1; aBit <= LAYOUT_CENTER_VERTICAL; aBit <<= 1) {
        if ((theFlags & aBit) == 0)
            continue;
        switch (aBit) {
        case LAYOUT_SAME_WIDTH:
            w = aRef.mWidth + theWidthPad;
            break;
        case LAYOUT_SAME_HEIGHT:
            h = aRef.mHeight + theHeightPad;
            break;
        case LAYOUT_SET_LEFT:
            x = theLeftPad;
            break;
        case LAYOUT_SET_TOP:
            y = theTopPad;
            break;
        case LAYOUT_SET_WIDTH:
            w = theWidthPad;
            break;
        case LAYOUT_SET_HEIGHT:
            h = theHeightPad;
            break;
        case LAYOUT_ABOVE:
            y = aTop - h + theTopPad;
            break;
        case LAYOUT_BELOW:
            y = aBottom + theTopPad;
            break;
        case LAYOUT_RIGHT_OF:
            x = aRight + theLeftPad;
            break;
        case LAYOUT_LEFT_OF:
            x = aLeft - w + theLeftPad;
            break;
        case LAYOUT_SAME_LEFT:
            x = aLeft + theLeftPad;
            break;
        case LAYOUT_SAME_RIGHT:
            // Lines up the right edges: with a reference ending at 200, a width of 50 and a pad of
            // -4, x becomes 146.
            x = aRight - w + theLeftPad;
            break;
        case LAYOUT_SAME_TOP:
            y = aTop + theTopPad;
            break;
        case LAYOUT_SAME_BOTTOM:
            y = aBottom - h + theTopPad;
            break;
        case LAYOUT_GROW_TO_RIGHT:
            // The growing cases keep the position and change only the size: from x = 20 to a right
            // edge at 200 the width becomes 180.
            w = aRight - x + theWidthPad;
            break;
        case LAYOUT_GROW_TO_LEFT:
            w = aLeft - x + theWidthPad;
            break;
        case LAYOUT_GROW_TO_TOP:
            h = aTop - y + theHeightPad;
            break;
        case LAYOUT_GROW_TO_BOTTOM:
            h = aBottom - y + theHeightPad;
            break;
        case LAYOUT_CENTER_HORIZONTAL:
            // A width of 50 within a reference at 100 that is 200 wide gives 100 + 75 = 175,
            // before the pad.
            x = aLeft + (aRef.mWidth - w) / 2 + theLeftPad;
            break;
        case LAYOUT_CENTER_VERTICAL:
            y = aTop + (aRef.mHeight - h) / 2 + theTopPad;
            break;
        default:
            break;
        }
    }
    // A single call at the end marks the old and new areas once, and does nothing if the rectangle
    // came out unchanged.
    Resize(x, y, w, h);
}

} // namespace Quib
