// Dialogs: a movable panel with a header, word-wrapped body lines, a footer and up to two buttons.
#include "framework/widgets/Dialog.h"

#include <algorithm>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/SysFont.h"
#include "framework/widgets/ControlSupport.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

// The constructor copies these into the buttons, so changing mLabel on one dialog's button leaves
// other dialogs alone.
const std::string gDialogYesLabel = "YES";
const std::string gDialogNoLabel = "NO";
const std::string gDialogOkLabel = "OK";
const std::string gDialogCancelLabel = "CANCEL";

namespace {
// Indexes into the background and content inset arrays.
enum { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
// Dialog 5 has the buttons 2005 and 3005. Ids exactly 1000 apart collide: the yes button of dialog
// 1005 is 3005 too, and the application receives nothing but that number.
constexpr int kYesOffset = 2000;
constexpr int kNoOffset = 3000;
// How far a dialog may be dragged beyond a screen edge, and how far inside its own edges the
// grab point is kept.
constexpr int kDragMargin = 8;
} // namespace

Dialog::Dialog(Image* theComponentImage, Image* theButtonComponentImage, int theId, bool isModal,
               const std::string& theHeader, const std::string& theLines, const std::string& theFooter,
               int theButtonMode)
    : mComponentImage(theComponentImage), mDialogHeader(theHeader), mDialogFooter(theFooter), mDialogLines(theLines),
      mButtonMode(theButtonMode), mId(theId), mIsModal(isModal)
{
    // The no button exists only together with a yes button, which LayoutButtons relies on. Other
    // modes than these three create none, hence the null checks throughout.
    if (theButtonMode == BUTTONS_YES_NO || theButtonMode == BUTTONS_OK_CANCEL) {
        mYesButton = new DialogButton(theButtonComponentImage, theId + kYesOffset, this);
        mNoButton = new DialogButton(theButtonComponentImage, theId + kNoOffset, this);
        mYesButton->mLabel = theButtonMode == BUTTONS_YES_NO ? gDialogYesLabel : gDialogOkLabel;
        mNoButton->mLabel = theButtonMode == BUTTONS_YES_NO ? gDialogNoLabel : gDialogCancelLabel;
    } else if (theButtonMode == BUTTONS_FOOTER) {
        // The single button takes the yes offset, so pressing it gives the result 1.
        mYesButton = new DialogButton(theButtonComponentImage, theId + kYesOffset, this);
        mYesButton->mLabel = theFooter;
    }
    // The widget's own colour setter: these initial colours do not reach the buttons.
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
    Widget::SetColorsRGB(kColors, 5);
    mHasHoles = true;
    mIsTranslucent = true;
}

Dialog::~Dialog()
{
    // Each watch lives in the stack frame of a WaitForResult call still running on this dialog.
    // Marking the whole chain tells those calls not to touch the dialog when their loops return.
    for (ResultWatch* aWatch = mResultWatch; aWatch != nullptr; aWatch = aWatch->mOuter)
        aWatch->mAlive = false;
    delete mYesButton;
    delete mNoButton;
    delete mHeaderFont;
    delete mLinesFont;
}

void Dialog::SetButtonFont(Font* theFont)
{
    if (mYesButton != nullptr)
        mYesButton->SetFont(theFont);
    if (mNoButton != nullptr)
        mNoButton->SetFont(theFont);
}

void Dialog::SetHeaderFont(Font* theFont)
{
    // After a null font the next draw or measurement makes the default one again through
    // EnsureFonts.
    delete mHeaderFont;
    mHeaderFont = theFont != nullptr ? theFont->Duplicate() : nullptr;
}

void Dialog::SetLinesFont(Font* theFont)
{
    delete mLinesFont;
    mLinesFont = theFont != nullptr ? theFont->Duplicate() : nullptr;
}

void Dialog::EnsureFonts()
{
    // Fills in only what is missing. AppOf falls back to the global host, so this also works
    // before the dialog is attached.
    if (mHeaderFont == nullptr)
        mHeaderFont = new SysFont(AppOf(this), "SansSerif", 14, 1, false, false, false);
    if (mLinesFont == nullptr)
        mLinesFont = new SysFont(AppOf(this), "SansSerif", 12, 1, false, false, false);
}

int Dialog::GetPreferredHeight(int theWidth)
{
    // Measuring needs the fonts the first draw would make; a dialog not yet drawn makes them here.
    EnsureFonts();
    // The sum follows the layout in Draw and LayoutButtons; a change of spacing there has to be
    // made here as well. anAbove records whether a part came before, so that gaps are added only
    // between parts.
    const int* b = mBackgroundInsets;
    const int* c = mContentInsets;
    int h = c[kTop] + c[kBottom] + b[kTop] + b[kBottom];
    bool anAbove = false;
    if (!mDialogHeader.empty()) {
        h += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        anAbove = true;
    }
    if (!mDialogLines.empty()) {
        if (anAbove)
            h += mSpaceAfterHeader;
        // Serves only to carry the font for measuring; it has no image to draw on.
        Graphics aScratch(nullptr);
        aScratch.SetFont(mLinesFont);
        // The width must equal that of the text rectangle in Draw, or the lines would wrap
        // differently. With a width of 300, content insets of 20 and background insets of 10 on
        // each side, it is 300 - 60 - 4 = 236.
        h += MeasureWrappedText(&aScratch, theWidth - c[kLeft] - c[kRight] - b[kLeft] - b[kRight] - 4, mDialogLines,
                                mLinesFont->GetLineSpacing() + mExtraLineSpacing);
        anAbove = true;
    }
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (anAbove)
            h += 8;
        h += mHeaderFont->GetLineSpacing();
        anAbove = true;
    }
    if (mYesButton != nullptr) {
        if (anAbove)
            h += 8;
        // A button image 30 high with text above adds 8 + 30 + 8 = 46.
        h += (mYesButton->mComponentImage != nullptr ? mYesButton->mComponentImage->mHeight : 0) + 8;
    }
    return h;
}

bool Dialog::IsModal()
{
    return mIsModal;
}

int Dialog::WaitForResult(bool theAutoKill)
{
    // An unattached dialog has no loop to run, so the call returns the current result at once
    // instead of waiting.
    WidgetHost* anApp = mWidgetManager != nullptr ? mWidgetManager->mApp : nullptr;
    if (anApp == nullptr)
        return mResult;
    // Copied because the member cannot be read once the loop has deleted the dialog.
    const int anId = mId;
    ResultWatch aWatch;
    // Starting from the present result gives the caller that value if the loop ends without a
    // button being released. Linking to the outer watch lets nested waits on the same dialog all
    // receive the answer.
    aWatch.mResult = mResult;
    aWatch.mOuter = mResultWatch;
    mResultWatch = &aWatch;
    anApp->RunMessageLoop(anId);
    // The loop may have killed and deleted this dialog: only the watch may be read then.
    if (!aWatch.mAlive)
        return aWatch.mResult;
    // The watch is a local variable, so it must be unhooked before this call returns.
    mResultWatch = aWatch.mOuter;
    // Kill only this dialog, not a newer one that took over its id.
    if (theAutoKill && anApp->GetDialog(anId) == this)
        anApp->KillDialog(anId);
    // Taken from the watch rather than from mResult, since KillDialog may have deleted the dialog
    // by now.
    return aWatch.mResult;
}

// The buttons join the manager as widgets beside the dialog, not inside it. That is why they are
// placed with mX and mY added and have to be added, removed and reordered along with it.
void Dialog::AttachToManager(WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    if (mYesButton != nullptr)
        theManager->AddWidget(mYesButton);
    if (mNoButton != nullptr)
        theManager->AddWidget(mNoButton);
}

void Dialog::DetachFromManager(WidgetManager* theManager)
{
    Widget::DetachFromManager(theManager);
    // The manager only lets go of the buttons; the dialog keeps owning them and deletes them in
    // its destructor.
    if (mYesButton != nullptr)
        theManager->RemoveWidget(mYesButton);
    if (mNoButton != nullptr)
        theManager->RemoveWidget(mNoButton);
}

void Dialog::OrderChanged()
{
    if (mWidgetManager == nullptr)
        return;
    // The buttons are put back in front of the panel after it changes its place, or it could cover
    // them.
    if (mYesButton != nullptr)
        mWidgetManager->PutInFront(mYesButton, this);
    if (mNoButton != nullptr)
        mWidgetManager->PutInFront(mNoButton, this);
}

void Dialog::SetColor(int theIndex, const Color& theColor)
{
    Widget::SetColor(theIndex, theColor);
    if (theIndex != 3 && theIndex != 4)
        return;
    // Colours 0 to 2 are the header, the lines and the footer. Colours 3 and 4 are passed on as
    // the buttons' colours 0 and 1.
    const int aButtonIndex = theIndex == 3 ? 0 : 1;
    if (mYesButton != nullptr)
        mYesButton->SetColor(aButtonIndex, theColor);
    if (mNoButton != nullptr)
        mNoButton->SetColor(aButtonIndex, theColor);
}

void Dialog::Resize(int theX, int theY, int theWidth, int theHeight)
{
    Widget::Resize(theX, theY, theWidth, theHeight);
    LayoutButtons();
}

void Dialog::LayoutButtons()
{
    if (mYesButton == nullptr)
        return;
    const int* b = mBackgroundInsets;
    const int* c = mContentInsets;
    const int bh = mYesButton->mComponentImage != nullptr ? mYesButton->mComponentImage->mHeight : 0;
    // Buttons are aligned to the bottom inside both insets, whatever the height of the text above.
    const int by = mY + mHeight - c[kBottom] - b[kBottom] - bh;
    const int anInnerWidth = mWidth - c[kLeft] - c[kRight] - b[kLeft] - b[kRight];
    if (mNoButton != nullptr) {
        // An inner width of 240 with side margins of 10 and a spacing of 8 gives (240 - 20 - 8) /
        // 2 = 106 for each button, and the second starts 114 to the right of the first. An odd
        // pixel is dropped.
        const int bw = (anInnerWidth - 2 * mButtonSideMargin - mButtonHorzSpacing) / 2;
        const int x = mX + mButtonSideMargin + c[kLeft] + b[kLeft];
        mYesButton->Resize(x, by, bw, bh);
        mNoButton->Resize(x + bw + mButtonHorzSpacing, by, bw, bh);
    } else {
        // A single button takes the whole inner width; mButtonSideMargin does not apply to it.
        mYesButton->Resize(mX + b[kLeft] + c[kLeft], by, anInnerWidth, bh);
    }
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    const int* b = mBackgroundInsets;
    const int* c = mContentInsets;
    if (mComponentImage != nullptr)
        g->DrawImageBox(Rect(b[kLeft], b[kTop], mWidth - b[kLeft] - b[kRight], mHeight - b[kTop] - b[kBottom]),
                        mComponentImage);
    int y = c[kTop] + b[kTop];
    if (!mDialogHeader.empty()) {
        // Moves y from the top of the header down to its text position, and the step after drawing
        // adds the rest. With a height of 20, an ascent of 16 and a padding of 3 that is 13 + 4 =
        // 17, the same header height GetPreferredHeight counts.
        y += mHeaderFont->GetAscent() - mHeaderFont->GetAscentPadding();
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(0));
        DrawCenteredText(g, y, mDialogHeader);
        y += mHeaderFont->GetHeight() - mHeaderFont->GetAscent() + mSpaceAfterHeader;
    }
    g->SetFont(mLinesFont);
    g->SetColor(GetColor(1));
    // The two pixels left free on each side are the 4 subtracted when measuring. The height of 0
    // is no limit: the drawing returns the height it used, which moves y on to the footer.
    const Rect aLinesRect(c[kLeft] + b[kLeft] + 2, y, mWidth - c[kLeft] - c[kRight] - b[kLeft] - b[kRight] - 4, 0);
    y += DrawWrappedText(g, aLinesRect, mDialogLines, mLinesFont->GetLineSpacing() + mExtraLineSpacing, mTextAlign);
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        y += mHeaderFont->GetLineSpacing() + 8;
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(2));
        DrawCenteredText(g, y, mDialogFooter);
    }
}

void Dialog::MouseDown(int x, int y, int theClickCount)
{
    // Any count other than 1 starts no drag, so a double click does not take a new grab point.
    if (theClickCount != 1)
        return;
    SetAppCursor(this, CURSOR_DRAGGING);
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::MouseRelease(int x, int y)
{
    (void)x;
    (void)y;
    // Without a drag the cursor was not changed here, so it is left as it is.
    if (!mDragging)
        return;
    SetAppCursor(this, CURSOR_POINTER);
    mDragging = false;
}

void Dialog::MouseDrag(int x, int y)
{
    if (!mDragging || mWidgetManager == nullptr)
        return;
    const int aScreenWidth = mWidgetManager->mScreenWidth;
    const int aScreenHeight = mWidgetManager->mScreenHeight;
    // Positions are relative to the dialog. At mX = 100, grabbed at 30 with the pointer now at 45,
    // the new left edge is 115.
    int aNewX = mX - mDragMouseX + x;
    int aNewY = mY - mDragMouseY + y;
    // On a screen 800 wide a dialog of width 300 can have its left edge from -8 to 508.
    if (aNewX < -kDragMargin)
        aNewX = -kDragMargin;
    else if (aNewX + mWidth > aScreenWidth + kDragMargin)
        aNewX = aScreenWidth - mWidth + kDragMargin;
    if (aNewY < -kDragMargin)
        aNewY = -kDragMargin;
    else if (aNewY + mHeight > aScreenHeight + kDragMargin)
        aNewY = aScreenHeight - mHeight + kDragMargin;
    // A dialog narrower (or lower) than two margins has no such band: the grab point stays at 8.
    mDragMouseX = std::clamp(mX - aNewX + x, kDragMargin, std::max(mWidth - kDragMargin - 1, kDragMargin));
    mDragMouseY = std::clamp(mY - aNewY + y, kDragMargin, std::max(mHeight - kDragMargin - 1, kDragMargin));
    // Moving comes last because the grab point above is worked out from the old position. At mX =
    // 500, grabbed at 30 with the pointer at 60, the edge stops at 508 instead of 530 and the grab
    // point becomes 500 - 508 + 60 = 52, so it stays under the pointer.
    Move(aNewX, aNewY);
}

bool Dialog::IsOwnButtonId(int theId) const
{
    return theId == mId + kYesOffset || theId == mId + kNoOffset;
}

void Dialog::OnButtonPress(int theId)
{
    WidgetHost* anApp = mWidgetManager != nullptr ? mWidgetManager->mApp : nullptr;
    // A press is only passed on; the result changes on release.
    if (IsOwnButtonId(theId) && anApp != nullptr)
        anApp->OnButtonPress(theId);
}

void Dialog::OnButtonRelease(int theId)
{
    if (!IsOwnButtonId(theId))
        return;
    // For dialog 5, id 2005 gives 1 and 3005 gives 0. The dialog does not close itself here; that
    // is left to the application.
    mResult = theId == mId + kYesOffset ? 1 : 0;
    for (ResultWatch* aWatch = mResultWatch; aWatch != nullptr; aWatch = aWatch->mOuter)
        aWatch->mResult = mResult;
    // The answer is recorded before the application hears of it, so it can read it there.
    WidgetHost* anApp = mWidgetManager != nullptr ? mWidgetManager->mApp : nullptr;
    // Nothing of the dialog is used after this call, so the application may kill it while handling
    // the release. Without a host the result is still recorded.
    if (anApp != nullptr)
        anApp->OnButtonRelease(theId);
}

void Dialog::OnButtonHeld(int theId)
{
    WidgetHost* anApp = mWidgetManager != nullptr ? mWidgetManager->mApp : nullptr;
    // Arrives once per update step for as long as the button is held, so the application may get
    // many of these for one press.
    if (IsOwnButtonId(theId) && anApp != nullptr)
        anApp->OnButtonHeld(theId);
}

} // namespace Quib
