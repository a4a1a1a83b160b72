// Dialog buttons: push buttons drawn as a nine-part box from a component image.
#include "framework/widgets/DialogButton.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

namespace Quib {

// Draws a push button from a component image, with its label centred over the face. The
// constructor sets two white label colours, the second used while the pointer is over the button.
// Draw leaves everything to ButtonWidget when there is no image, and otherwise works on a copy of
// the Graphics, so its shifts, font and colours never reach the caller.
DialogButton::DialogButton(Image* theComponentImage, int theId, ButtonListener* theListener)
    : ButtonWidget(theId, theListener), mComponentImage(theComponentImage)
{
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}};
    SetColorsRGB(kColors, 2);
    mWantsHandCursor = true;
}

void DialogButton::Draw(Graphics* g)
{
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureFont(12, 1);
    const bool aPressed = IsButtonDown();
    Graphics aG(*g);
    // The two forms differ in when they shift: here the face moves with the label, below only the
    // label does.
    if (mNormalRect.mWidth == 0) {
        if (aPressed)
            aG.Translate(mPressOffsetX, mPressOffsetY);
        aG.DrawImageBox(Rect(0, 0, mWidth, mHeight), mComponentImage);
    } else {
        const Rect& aPart = aPressed ? mDownRect : mIsOver ? mOverRect : mNormalRect;
        aG.DrawImageBox(aPart, Rect(0, 0, mWidth, mHeight), mComponentImage);
        if (aPressed)
            aG.Translate(mPressOffsetX, mPressOffsetY);
    }
    if (mFont == nullptr)
        return;
    aG.SetFont(mFont);
    aG.SetColorizeImages(true);
    aG.SetColor(GetColor(mIsOver ? 1 : 0));
    const int anAscent = mFont->GetAscent();
    const int x = (mWidth - mFont->StringWidth(mLabel)) / 2 + mTextOffsetX;
    const int y = (mHeight - anAscent / 6 - mFont->GetAscentPadding() + anAscent - 1) / 2 + mTextOffsetY;
    aG.DrawString(mLabel, x, y);
}

} // namespace Quib
