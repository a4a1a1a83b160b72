// The link: a centred label with an underline, in another colour while hovered.
#include "framework/widgets/HyperlinkWidget.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

namespace Quib {

// Draws the label centred in the widget with one-pixel rows under it, taking the colour from
// mIsOver at each draw. Enter and leave run the button's handling first, then mark the underlay
// dirty too, as Draw paints no background.
HyperlinkWidget::HyperlinkWidget(int theId, ButtonListener* theListener) : ButtonWidget(theId, theListener)
{
    mWantsHandCursor = true;
}

void HyperlinkWidget::Draw(Graphics* g)
{
    EnsureFont(10, 0);
    if (mFont == nullptr)
        return;
    g->SetFont(mFont);
    const int aLabelWidth = mFont->StringWidth(mLabel);
    const int x = (mWidth - aLabelWidth) / 2;
    // With an ascent of 12 and a height of 20, the base line is at 15.
    const int y = (mFont->GetAscent() + mHeight) / 2 - 1;
    g->SetColor(mIsOver ? mOverColor : mTextColor);
    g->DrawString(mLabel, x, y);
    for (int i = 0; i < mUnderlineSize; ++i)
        g->FillRect(x, y + mUnderlineOffset + i, aLabelWidth, 1);
}

void HyperlinkWidget::MouseEnter()
{
    ButtonWidget::MouseEnter();
    MarkDirtyWithUnderlay();
}

void HyperlinkWidget::MouseLeave()
{
    ButtonWidget::MouseLeave();
    MarkDirtyWithUnderlay();
}

} // namespace Quib
