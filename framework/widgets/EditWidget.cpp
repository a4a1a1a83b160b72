// The one-line edit field: scrolling text, selection, clipboard, one-step undo, password mask and
// length limits, with every edit put to its listener.
#include "framework/widgets/EditWidget.h"

#include <algorithm>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SysFont.h"
#include "framework/widgets/ControlSupport.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

namespace {
// Edits one line of text from characters, keys and the mouse, and draws it scrolled and clipped to
// the field. CharInput and KeyDown both end in ProcessKey, which changes the text, cuts it to the
// limits, scrolls, and then asks the listener whether the result may stand. The mouse methods only
// place the cursor and the anchor, through GetCharAt. Cursor, anchor and left index all count
// characters, and the masked text is as long as the real one, so the same indexes fit both.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyShift = 16;
constexpr int kKeyControl = 17;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;
// Control characters carry the letter's place in the alphabet: Ctrl+C is 3, V 22, X 24 and Z 26.
// These are compared with theChar, the codes above with theKey.
constexpr char kCharCopy = 3;
constexpr char kCharPaste = 22;
constexpr char kCharCut = 24;
constexpr char kCharUndo = 26;

// Answers for a field made without a listener: everything allowed, nothing told.
EditListener gNoEditListener;
} // namespace

EditWidget::EditWidget(int theId, EditListener* theListener) : mId(theId), mEditListener(theListener)
{
    // In the order Draw uses them: background, border, text, selection block, selected text.
    static const int kColors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColorsRGB(kColors, 5);
}

EditWidget::~EditWidget()
{
    delete mFont;
    delete mWidthFont;
}

const std::string& EditWidget::GetDisplayText()
{
    if (mPasswordChar == 0)
        return mText;
    // One mask character per real character keeps cursor and selection indexes valid. The returned
    // reference is to a member that the next call rewrites.
    mMaskedText.assign(mText.size(), mPasswordChar);
    return mMaskedText;
}

Font* EditWidget::CurrentFont()
{
    // The default font is normally made by the first Draw; a field that is given keys or
    // clicks before it was ever drawn makes it here, so measuring never lacks a font.
    if (mFont == nullptr)
        mFont = new SysFont(AppOf(this), "SansSerif", 10, 0, false, false, false);
    return mFont;
}

int EditWidget::TextWidth(const std::string& theText)
{
    return CurrentFont()->StringWidth(theText);
}

int EditWidget::PrefixWidth(int theLength)
{
    // Clamping lets callers pass an index outside the text: a negative one measures 0, one past
    // the end the whole text.
    const std::string& aText = GetDisplayText();
    const int aLength = std::clamp(theLength, 0, static_cast<int>(aText.size()));
    return TextWidth(aText.substr(0, static_cast<size_t>(aLength)));
}

EditListener* EditWidget::Listener()
{
    return mEditListener != nullptr ? mEditListener : &gNoEditListener;
}

bool EditWidget::KeyFlag(int theKey) const
{
    return mWidgetManager != nullptr && mWidgetManager->mKeyDown[theKey];
}

// Needs 0 <= theLow <= theHigh <= the text's length, since substr throws past the end. Removing 2
// to 4 from "abcdef" leaves "abef" with the cursor at 2, where the halves meet.
void EditWidget::DeleteRange(int theLow, int theHigh)
{
    mText = mText.substr(0, static_cast<size_t>(theLow)) + mText.substr(static_cast<size_t>(theHigh));
    mCursorPos = theLow;
    mAnchorPos = -1;
}

// The field owns the duplicates. With a null font CurrentFont makes the default again when next
// needed; with a null width font the pixel limit is measured in the display font.
void EditWidget::SetFont(Font* theFont, Font* theWidthFont)
{
    delete mFont;
    delete mWidthFont;
    mFont = theFont != nullptr ? theFont->Duplicate() : nullptr;
    mWidthFont = theWidthFont != nullptr ? theWidthFont->Duplicate() : nullptr;
}

void EditWidget::SetText(const std::string& theText)
{
    mText = theText;
    mCursorPos = static_cast<int32_t>(mText.size());
    // Anchor at the start and cursor at the end select the whole text, so the next typed character
    // replaces it. Neither the limits nor the listener are consulted here.
    mAnchorPos = 0;
    MarkDirty();
}

bool EditWidget::IsWordChar(char theChar)
{
    return (theChar >= 'A' && theChar <= 'Z') || (theChar >= 'a' && theChar <= 'z') ||
           (theChar >= '0' && theChar <= '9') || theChar == '_';
}

// Receives either a key with theChar 0 or a character with theKey 0. Each branch may leave the
// cursor out of range or the text too long; the common steps after the branches put that right, so
// they must run in their order.
void EditWidget::ProcessKey(int theKey, char theChar)
{
    if (theKey == kKeyShift || theKey == kKeyControl)
        return;
    const bool aShift = KeyFlag(kKeyShift);
    const bool aControl = KeyFlag(kKeyControl);
    // Shift starts a selection at the cursor's place before the move; the anchor then stays while
    // the cursor travels.
    if (aShift && mAnchorPos == -1)
        mAnchorPos = mCursorPos;

    // This snapshot serves twice: it is put back when the listener refuses the text, and becomes
    // the undo step when an accepted edit starts one.
    const std::string aBeforeText = mText;
    const int32_t aBeforeCursor = mCursorPos;
    const int32_t aBeforeAnchor = mAnchorPos;
    // A refused text must leave the undo step as it was, whatever the key did to it.
    const std::string aBeforeUndoText = mUndoText;
    const int32_t aBeforeUndoCursor = mUndoCursor;
    const int32_t aBeforeUndoAnchor = mUndoAnchor;
    const int32_t aBeforeLastEditPos = mLastEditPos;

    bool aNewUndoStep = false;
    bool aKeepSelection = false;
    const int aLength = static_cast<int>(mText.size());
    // An anchor equal to the cursor counts as no selection. Low and high are then both the cursor,
    // so paste can use one formula for inserting and replacing.
    const bool aSelection = mAnchorPos != -1 && mAnchorPos != mCursorPos;
    const int aLow = aSelection ? std::min(mCursorPos, mAnchorPos) : mCursorPos;
    const int aHigh = aSelection ? std::max(mCursorPos, mAnchorPos) : mCursorPos;
    // What a copy takes: the shown text, so a password field gives its mask.
    const std::string aSelected = GetDisplayText().substr(static_cast<size_t>(aLow), static_cast<size_t>(aHigh - aLow));

    if (theChar == kCharCopy) {
        if (aSelection) {
            if (WidgetHost* anApp = AppOf(this))
                anApp->CopyToClipboard(aSelected);
        }
        aKeepSelection = true;
    } else if (theChar == kCharCut) {
        if (aSelection) {
            if (WidgetHost* anApp = AppOf(this))
                anApp->CopyToClipboard(aSelected);
            DeleteRange(aLow, aHigh);
            aNewUndoStep = true;
        }
    } else if (theChar == kCharPaste) {
        WidgetHost* anApp = AppOf(this);
        std::string aClip = anApp != nullptr ? anApp->GetClipboard() : std::string();
        // Only the first line is pasted: "ab\ncd" gives "ab". Of that, characters without width in
        // the font or refused by the listener are dropped one by one.
        const size_t aBreak = aClip.find_first_of("\r\n");
        if (aBreak != std::string::npos)
            aClip.resize(aBreak);
        std::string anInsert;
        for (char c : aClip) {
            if (TextWidth(std::string(1, c)) > 0 && Listener()->AllowEditChar(mId, c))
                anInsert += c;
        }
        mText = mText.substr(0, static_cast<size_t>(aLow)) + anInsert + mText.substr(static_cast<size_t>(aHigh));
        mCursorPos = aLow + static_cast<int32_t>(anInsert.size());
        mAnchorPos = -1;
        aNewUndoStep = true;
    } else if (theChar == kCharUndo) {
        // Swapping rather than copying makes a second undo bring the undone edit back. The
        // selection is kept because the anchor has just come from the undo step.
        std::swap(mText, mUndoText);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mAnchorPos, mUndoAnchor);
        mLastEditPos = -1;
        aKeepSelection = true;
    } else if (theKey == kKeyLeft) {
        const std::string& aShown = GetDisplayText();
        // Steps back over separators, then over the word before them: in "foo, bar" from 5 to 3,
        // then to 0. Reading the shown text keeps word bounds of a masked password from showing.
        if (aControl) {
            while (mCursorPos > 0 && !IsWordChar(aShown[mCursorPos - 1]))
                --mCursorPos;
            while (mCursorPos > 0 && IsWordChar(aShown[mCursorPos - 1]))
                --mCursorPos;
        } else if (aSelection && !aShift) {
            mCursorPos = aLow;
        } else {
            // May reach -1 here; the clamp after the limits brings it back to 0.
            --mCursorPos;
        }
    } else if (theKey == kKeyRight) {
        const std::string& aShown = GetDisplayText();
        // The loops look one character ahead and the step below finishes the move: in "foo bar"
        // from 0 they stop at 3 and the step gives 4, the start of "bar".
        if (aControl) {
            while (mCursorPos < aLength - 1 && IsWordChar(aShown[mCursorPos + 1]))
                ++mCursorPos;
            while (mCursorPos < aLength - 1 && !IsWordChar(aShown[mCursorPos + 1]))
                ++mCursorPos;
        }
        if (aSelection && !aShift)
            mCursorPos = aHigh;
        else
            ++mCursorPos;
    } else if (theKey == kKeyBackspace) {
        if (aLength > 0) {
            if (aSelection) {
                DeleteRange(aLow, aHigh);
                aNewUndoStep = true;
                mLastEditPos = mCursorPos - 1;
            } else if (mCursorPos > 0) {
                mText.erase(static_cast<size_t>(mCursorPos - 1), 1);
                --mCursorPos;
                // Neighbouring edits share one undo step. Backspace from 5 moves the cursor to 4
                // and stores 3, which is where the next Backspace lands, so that one starts no new
                // step.
                if (mCursorPos != mLastEditPos)
                    aNewUndoStep = true;
                mLastEditPos = mCursorPos - 1;
            }
        }
    } else if (theKey == kKeyDelete) {
        if (aLength > 0) {
            if (aSelection) {
                DeleteRange(aLow, aHigh);
                aNewUndoStep = true;
                mLastEditPos = mCursorPos;
            } else if (mCursorPos < aLength) {
                mText.erase(static_cast<size_t>(mCursorPos), 1);
                // Delete leaves the cursor where it is, so repeated deletes at one place form a
                // single undo step.
                if (mCursorPos != mLastEditPos)
                    aNewUndoStep = true;
                mLastEditPos = mCursorPos;
            }
        }
    } else if (theKey == kKeyHome) {
        mCursorPos = 0;
    } else if (theKey == kKeyEnd) {
        mCursorPos = aLength;
    } else if (theKey == kKeyEnter) {
        // The field goes on using its members after this call, so the listener must not delete it
        // from here.
        Listener()->OnEditEnter(mId, mText);
    } else if (theChar >= 32 && theChar <= 126 && TextWidth(std::string(1, theChar)) > 0 &&
               Listener()->AllowEditChar(mId, theChar)) {
        if (aSelection) {
            mText = mText.substr(0, static_cast<size_t>(aLow)) + theChar + mText.substr(static_cast<size_t>(aHigh));
            mCursorPos = aLow;
            aNewUndoStep = true;
        } else {
            // Typing at 5 stores 5 and moves the cursor to 6, which is 5 + 1, so the next
            // character joins the same undo step. Moving the cursor elsewhere first normally
            // breaks the run.
            if (mCursorPos != mLastEditPos + 1)
                aNewUndoStep = true;
            mText.insert(static_cast<size_t>(std::clamp(mCursorPos, 0, aLength)), 1, theChar);
        }
        mLastEditPos = mCursorPos;
        ++mCursorPos;
        mAnchorPos = -1;
        // Scrolls by single characters while typing, before the common call below could jump by
        // ten.
        ScrollToCursor(false);
    } else {
        aKeepSelection = true;
    }

    // Limits apply to the text as the key left it.
    if (mMaxChars >= 0 && static_cast<int>(mText.size()) > mMaxChars)
        mText.resize(static_cast<size_t>(mMaxChars));
    // A negative limit is off. Both limits cut from the end, not at the cursor: with room for
    // five, typing X at 2 in "abcde" gives "abXcd". The width is that of the real text, even when
    // a mask is shown.
    if (mMaxPixels >= 0) {
        Font* aMeasure = mWidthFont != nullptr ? mWidthFont : CurrentFont();
        while (!mText.empty() && aMeasure->StringWidth(mText) > mMaxPixels)
            mText.pop_back();
    }

    const int aNewLength = static_cast<int>(mText.size());
    // Must follow the limits, which can shorten the text, and precede scrolling, which relies on a
    // cursor inside it.
    mCursorPos = std::clamp(mCursorPos, 0, aNewLength);
    if (mAnchorPos > aNewLength)
        mAnchorPos = aNewLength;
    // A moved cursor restarts its blink in the visible phase, so it can be followed while a key
    // repeats.
    if (mCursorPos != aBeforeCursor) {
        mBlinkCount = 0;
        mCursorShown = true;
    }
    ScrollToCursor(true);
    if (!aShift && !aKeepSelection)
        mAnchorPos = -1;

    // Asked after every handled key, even a mere cursor move. A refusal restores text, cursor,
    // anchor and the undo state; the left index is not in the snapshot, so the field scrolls to
    // the cursor again.
    if (!Listener()->AllowEditText(mId, mText)) {
        mText = aBeforeText;
        mCursorPos = aBeforeCursor;
        mAnchorPos = aBeforeAnchor;
        mUndoText = aBeforeUndoText;
        mUndoCursor = aBeforeUndoCursor;
        mUndoAnchor = aBeforeUndoAnchor;
        mLastEditPos = aBeforeLastEditPos;
        ScrollToCursor(true);
    } else if (aNewUndoStep) {
        mUndoText = aBeforeText;
        mUndoCursor = aBeforeCursor;
        mUndoAnchor = aBeforeAnchor;
    }
    MarkDirty();
}

int EditWidget::GetCharAt(int x, int y)
{
    (void)y;
    const std::string& aText = GetDisplayText();
    const int aLength = static_cast<int>(aText.size());
    int aResult = 0;
    int aBefore = 0;
    const int aLeft = std::max(mLeftIndex, 0);
    for (int i = aLeft; i < aLength; ++i) {
        // Measures the whole run from the left index instead of adding up single characters. The
        // cursor goes after a character once x passes its middle plus 5, about the 4-pixel text
        // margin: with 10-pixel characters, x = 12 passes 10 but not 20 and gives 1.
        const int anAfter = TextWidth(aText.substr(static_cast<size_t>(aLeft), static_cast<size_t>(i + 1 - aLeft)));
        if (x >= (aBefore + anAfter) / 2 + 5)
            aResult = i + 1;
        aBefore = anAfter;
    }
    return aResult;
}

// Moves the left index until the cursor lies in the visible width, 4 pixels in from each side. A
// big jump goes ten characters at a time, so moving by key does not shift the text at each step.
// With 10-pixel characters and width 108, a cursor at 10 needs 100 pixels, which is already too
// much, and small steps move the left index to 1.
void EditWidget::ScrollToCursor(bool theBigJump)
{
    const int aStep = theBigJump ? 10 : 1;
    while (mCursorPos < mLeftIndex) {
        mLeftIndex = std::max(mLeftIndex - aStep, 0);
        MarkDirty();
    }
    // With no room the width test below would hold right up to the cursor and scroll all text
    // before it away.
    if (mFont == nullptr || mWidth - 8 <= 0)
        return;
    // The left index never needs to pass the cursor: beyond it the shown prefix is empty.
    while (mLeftIndex < mCursorPos && PrefixWidth(mCursorPos) - PrefixWidth(mLeftIndex) >= mWidth - 8) {
        mLeftIndex += aStep;
        MarkDirty();
    }
}

void EditWidget::Resize(int theX, int theY, int theWidth, int theHeight)
{
    // The base call comes first because scrolling reads the new mWidth.
    Widget::Resize(theX, theY, theWidth, theHeight);
    ScrollToCursor(false);
}

bool EditWidget::AcceptsFocus()
{
    return true;
}

void EditWidget::Draw(Graphics* g)
{
    Font* aFont = CurrentFont();
    const std::string& aText = GetDisplayText();
    const int aLength = static_cast<int>(aText.size());
    const int aLeft = std::clamp(mLeftIndex, 0, aLength);
    const int aHeight = aFont->GetHeight();
    const int aTop = (mHeight - aHeight) / 2;
    const int aBaseline = aTop + aFont->GetAscent();
    const std::string aShown = aText.substr(static_cast<size_t>(aLeft));

    g->SetFont(aFont);
    g->SetColor(GetColor(0));
    g->FillRect(0, 0, mWidth, mHeight);

    Graphics aTextG(*g);
    aTextG.ClipRect(4, 0, mWidth - 8, mHeight);
    aTextG.SetColor(GetColor(2));
    // The text is drawn once in the plain colour; the part under the selection or cursor is drawn
    // again over it below.
    aTextG.DrawString(aShown, 4, aBaseline);

    const int aLeftWidth = PrefixWidth(aLeft);
    int aCursorX = PrefixWidth(mCursorPos) - aLeftWidth;
    const bool aSelection = mAnchorPos != -1 && mAnchorPos != mCursorPos;
    // Without a selection the cursor is a block 2 pixels wide. In the hidden phase its left edge
    // moves onto its right edge, 30 to 32, which leaves width 0 and nothing to draw.
    int anOtherX = aSelection ? PrefixWidth(mAnchorPos) - aLeftWidth : aCursorX + 2;
    if (!mCursorShown)
        aCursorX += 2;
    aCursorX = std::clamp(aCursorX, 0, std::max(mWidth - 8, 0));
    anOtherX = std::clamp(anOtherX, 0, std::max(mWidth - 8, 0));
    const int aBlockX = std::min(aCursorX, anOtherX);
    const int aBlockWidth = std::abs(aCursorX - anOtherX);
    if (aBlockWidth > 0) {
        Graphics aBlockG(*g);
        // The same string at the same position, clipped to the block, recolours just the covered
        // part, even when an edge cuts through a letter.
        aBlockG.ClipRect(4 + aBlockX, aTop, aBlockWidth, aHeight);
        if (mFocused) {
            aBlockG.SetColor(GetColor(3));
            aBlockG.FillRect(4 + aBlockX, aTop, aBlockWidth, aHeight);
            aBlockG.SetColor(GetColor(4));
        } else {
            aBlockG.SetColor(GetColor(2));
        }
        aBlockG.DrawString(aShown, 4, aBaseline);
    }

    g->SetColor(GetColor(1));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mFocused)
        return;
    // Toggles on the update after the period is used up: a period of 40 changes the cursor at
    // every 41st update.
    if (++mBlinkCount > mBlinkPeriod) {
        MarkDirty();
        mCursorShown = !mCursorShown;
        mBlinkCount = 0;
    }
}

void EditWidget::FocusGained()
{
    Widget::FocusGained();
    mCursorShown = true;
    mBlinkCount = 0;
    MarkDirty();
}

void EditWidget::FocusLost()
{
    Widget::FocusLost();
    mCursorShown = false;
    MarkDirty();
}

void EditWidget::CharInput(char theChar)
{
    ProcessKey(0, theChar);
}

void EditWidget::KeyDown(int theKey)
{
    // Letters arrive as characters; their key-downs would type them twice.
    if ((theKey < 'A' || theKey > 'Y') && Listener()->AllowEditKey(mId, theKey))
        ProcessKey(theKey, 0);
    Widget::KeyDown(theKey);
}

void EditWidget::MouseEnter()
{
    Widget::MouseEnter();
    SetAppCursor(this, CURSOR_TEXT);
}

void EditWidget::MouseLeave()
{
    Widget::MouseLeave();
    SetAppCursor(this, CURSOR_POINTER);
}

void EditWidget::MouseDown(int x, int y, int theClickCount)
{
    Widget::MouseDown(x, y, theClickCount);
    mAnchorPos = -1;
    mCursorPos = GetCharAt(x, y);
    const std::string& aText = GetDisplayText();
    const int aLength = static_cast<int>(aText.size());
    // In "foo bar", a double click that puts the cursor at 1 sets the anchor to 0 and the cursor
    // to 3, selecting "foo". Behind the last character there is no word to take.
    if (theClickCount > 1 && mCursorPos < aLength) {
        // The word around the cursor: the anchor goes back to its start, the cursor to just
        // after its end (never past the text).
        mAnchorPos = mCursorPos;
        while (mAnchorPos > 0 && IsWordChar(aText[mAnchorPos - 1]))
            --mAnchorPos;
        while (mCursorPos < aLength - 1 && IsWordChar(aText[mCursorPos + 1]))
            ++mCursorPos;
        mCursorPos = std::min(mCursorPos + 1, aLength);
    }
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseUp(int x, int y, int theClickCount)
{
    Widget::MouseUp(x, y, theClickCount);
    // A click without a drag, or a drag that came back to its start, leaves no anchor behind.
    if (mAnchorPos == mCursorPos)
        mAnchorPos = -1;
}

void EditWidget::MouseDrag(int x, int y)
{
    // The first drag event anchors at the place MouseDown chose. After a double click the anchor
    // is already at the word's start, so dragging extends from there.
    if (mAnchorPos == -1)
        mAnchorPos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MarkDirty()
{
    // With a translucent background whatever lies behind the field shows through and has to be
    // redrawn as well.
    if (GetColor(0).mAlpha == 255)
        Widget::MarkDirty();
    else
        Widget::MarkDirtyWithUnderlay();
}

} // namespace Quib
