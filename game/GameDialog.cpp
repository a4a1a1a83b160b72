// The game's dialog box, the message box and dialog placement.
#include "game/GameDialog.h"

#include <algorithm>
#include <climits>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/DialogButton.h"
#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "game/ResourceTables.h"

namespace {
// Builds and places the game's dialogs on top of the framework's Dialog. GameDialog adds a header
// picture, decorations beside the title and a group of controls that follows it into, out of and
// within the widget manager. MessageDialog is a simple OK box, which ShowMessage sizes, places and
// registers with the application. SetupCentredDialog styles and places an existing dialog but
// leaves registering it to the caller.
const Quib::Color kWhite(255, 255, 255, 255);
}

GameDialog::GameDialog(GameApp* theApp, Quib::Image* theComponentImage, Quib::Image* theButtonImage, int theId,
                       bool theIsModal, const std::string& theHeader, const std::string& theLines,
                       const std::string& theFooter, int theButtonMode, Quib::Image* theHeaderImage)
    : Dialog(theComponentImage, theButtonImage, theId, theIsModal, theHeader, theLines, theFooter, theButtonMode),
      mHeaderImage(theHeaderImage), mApp(theApp)
{
    if (theHeaderImage != nullptr) {
        // The larger top inset reserves a band for the header picture, which Draw puts at y 0.
        // MouseDown uses the same inset as the lower edge of that band.
        mBackgroundInsets[1] = 80;
        mContentInsets[0] = 36;
        mContentInsets[1] = 52;
        mContentInsets[2] = 36;
        mContentInsets[3] = 36;
    } else {
        mContentInsets[0] = 36;
        mContentInsets[1] = 28;
        mContentInsets[2] = 36;
        mContentInsets[3] = 36;
    }
    SetButtonImageStrip(theApp, mYesButton, 3);
    SetButtonImageStrip(theApp, mNoButton, 3);
}

int GameDialog::GetContentLeft()
{
    return mX + mBackgroundInsets[0] + mContentInsets[0];
}

int GameDialog::GetContentTop()
{
    return mY + mBackgroundInsets[1] + mContentInsets[1] + 54;
}

int GameDialog::GetContentWidth()
{
    // Insets 0 and 2 are the left and right sides, so both pairs come off the full width.
    return mWidth - mContentInsets[2] - mContentInsets[0] - mBackgroundInsets[2] - mBackgroundInsets[0];
}

void GameDialog::AttachToManager(Quib::WidgetManager* theManager)
{
    Dialog::AttachToManager(theManager);
    mControls.AddTo(theManager);
}

void GameDialog::DetachFromManager(Quib::WidgetManager* theManager)
{
    Dialog::DetachFromManager(theManager);
    mControls.RemoveFrom(theManager);
}

void GameDialog::OrderChanged()
{
    Dialog::OrderChanged();
    if (mWidgetManager == nullptr)
        return;
    // Reordering the dialog alone could leave its controls behind it, so they are raised again
    // each time. This needs a manager, hence the test above.
    mControls.PutInFront(mWidgetManager, this);
}

void GameDialog::Move(int theX, int theY)
{
    Dialog::Move(theX, theY);
    if (mApp->mGameScreen != nullptr)
        mApp->mGameScreen->MarkDirty();
}

void GameDialog::Draw(Quib::Graphics* g)
{
    Dialog::Draw(g);
    Quib::Image* aLeft = mApp->ZoApp::GetImage(IMAGE_DECOLEFT);
    Quib::Image* aRight = mApp->ZoApp::GetImage(IMAGE_DECORIGHT);
    if (!mDialogHeader.empty() && mHeaderFont != nullptr && aLeft != nullptr && aRight != nullptr) {
        int aHeaderWidth = mHeaderFont->StringWidth(mDialogHeader);
        int x0 = (mWidth - aHeaderWidth) / 2 - aLeft->mWidth;
        // The decorations are left out when the title is so wide that the left one would reach the
        // inset. For a width of 400, a title of 100, a left picture of 40 and an inset of 36, x0
        // is 110 and the gap 74 is cut to 12, which puts the pictures at x 98 and 262.
        if (x0 > mContentInsets[0]) {
            int aGap = std::clamp(x0 - mContentInsets[0], 2, 12);
            int y = mBackgroundInsets[1] + mContentInsets[1] - mHeaderFont->GetAscentPadding() +
                    mHeaderFont->GetAscent() + 3 - aLeft->mHeight;
            g->DrawImage(aLeft, x0 - aGap, y);
            g->DrawImage(aRight, (mWidth + aHeaderWidth) / 2 + aGap, y);
        }
    }
    if (mHeaderImage != nullptr)
        g->DrawImage(mHeaderImage, (mWidth - mHeaderImage->mWidth) / 2, 0);
}

void GameDialog::MouseDown(int x, int y, int theClickCount)
{
    if (mHeaderImage != nullptr) {
        int aLeft = (mWidth - mHeaderImage->mWidth) / 2;
        // Presses in the top band beside the header picture are ignored. With a dialog 400 wide
        // and a picture 200 wide, that means x below 100 or above 300.
        if (y < mBackgroundInsets[1] && (x < aLeft || x > aLeft + mHeaderImage->mWidth))
            return;
    }
    Dialog::MouseDown(x, y, theClickCount);
}

void GameDialog::OnButtonPress(int theId)
{
    Dialog::OnButtonPress(theId);
    if (theId >= 2000)
        mApp->PlaySample(SOUND_UI_LITTLE_BEEP);
}

// ---- Message dialog ----------------------------------------------------------------------------------------

MessageDialog::MessageDialog(GameApp* theApp, int theWidth, int theHeight, const char* theHeader, const char* theText)
    : Dialog(theApp->ZoApp::GetImage(IMAGE_DIALOG_HINTBUBBLE), theApp->ZoApp::GetImage(IMAGE_DIALOGBUTTON_HINTBUBBLE),
             DIALOG_MESSAGE, true, theHeader, theText, "OK", Quib::BUTTONS_FOOTER),
      mApp(theApp)
{
    (void)theWidth, (void)theHeight;
    SetButtonImageStrip(theApp, mYesButton, 3);
    SetLinesFont(theApp->GetFont(FONT_GARAMOND14));
    SetHeaderFont(theApp->GetFont(FONT_GARAMOND20));
    SetButtonFont(theApp->GetFont(FONT_GARAMOND14));
    if (mYesButton != nullptr) {
        // These two settings replace the offset of -3 and the orange colour from
        // SetButtonImageStrip, so they must come after it.
        mYesButton->mTextOffsetY = 0;
        mYesButton->SetColor(1, kWhite);
    }
    SetColor(1, kWhite);
    SetColor(3, kWhite);
    mContentInsets[1] = 10;
    mContentInsets[3] = 10;
}

MessageDialog* ShowMessage(GameApp* theApp, int theWidth, int theHeight, const char* theHeader, const char* theText,
                           int theDx, int theDy)
{
    auto* aDialog = new MessageDialog(theApp, theWidth, theHeight, theHeader, theText);
    // This Graphics has no image behind it; it only carries the font for measuring the text.
    Quib::Graphics g(nullptr);
    Quib::ImageFont* aFont = theApp->GetFont(FONT_GARAMOND14);
    g.SetFont(aFont);
    int aTextWidth = theWidth - aDialog->mContentInsets[2] - aDialog->mContentInsets[0] -
                     aDialog->mBackgroundInsets[2] - aDialog->mBackgroundInsets[0] - 4;
    int aTextHeight =
        aFont != nullptr ? aDialog->MeasureWrappedText(&g, aTextWidth, theText, aFont->GetLineSpacing()) : 0;
    // A fitted box also leaves room for the OK button under the last line: pictures taller than the
    // margin of 50 would otherwise put the button over the text.
    int aHeight = theHeight >= 0 ? theHeight : std::max(aTextHeight + 50, aDialog->GetPreferredHeight(theWidth));
    // The box is centred on (406, 240), moved by theDx and theDy. With no shift, a box of 300 by
    // 150 lands at (256, 165).
    aDialog->Resize(406 + theDx - theWidth / 2, 240 + theDy - aHeight / 2, theWidth, aHeight);
    theApp->AddDialog(DIALOG_MESSAGE, aDialog);
    return aDialog;
}

void SetupCentredDialog(GameApp* theApp, Quib::Dialog* theDialog, int theMinWidth)
{
    Quib::ImageFont* aHeaderFont = theApp->GetFont(FONT_GARAMOND20);
    theDialog->SetHeaderFont(aHeaderFont);
    theDialog->SetLinesFont(theApp->GetFont(FONT_GARAMOND14));
    theDialog->SetColor(0, kWhite);
    theDialog->SetColor(1, kWhite);
    int aHeaderWidth = aHeaderFont != nullptr ? aHeaderFont->StringWidth(theDialog->mDialogHeader) : 0;
    // The width grows beyond the minimum when the title needs it, with 20 to spare beside the
    // insets.
    int aWidth = std::max(theMinWidth, aHeaderWidth + theDialog->mContentInsets[2] + theDialog->mContentInsets[0] +
                                           theDialog->mBackgroundInsets[2] + theDialog->mBackgroundInsets[0] + 20);
    // Near the top; a dialog opened over another stands lower than the open one with the smallest
    // id, so that both show.
    int y = 90 - theDialog->mBackgroundInsets[1];
    // The dialog being placed should not be in the map yet, or its own position could be taken for
    // that of the open one. With a top inset of 80 and an open dialog at y 10, the new one goes to
    // 10 + 10 + 20 = 40.
    if (!theApp->mDialogMap.empty())
        y += theApp->mDialogMap.begin()->second->mY + 20;
    // The height is asked for only after the fonts and the width are settled, since the wrapped
    // text depends on both.
    int aHeight = theDialog->GetPreferredHeight(aWidth);
    // A dialog that would reach below 470 starts at 10 instead, even if it then covers the one
    // already open.
    if (y + aHeight > 470)
        y = 10;
    theDialog->Resize((640 - aWidth) / 2, y, aWidth, aHeight);
    SetButtonImageStrip(theApp, theDialog->mYesButton, 3);
    SetButtonImageStrip(theApp, theDialog->mNoButton, 3);
}
