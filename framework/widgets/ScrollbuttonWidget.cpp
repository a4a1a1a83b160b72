// The arrow buttons of scroll bars.
#include "framework/widgets/ScrollbuttonWidget.h"

#include "framework/graphics/Graphics.h"

namespace Quib {

// Paints a scroll bar's arrow button, and the raised box that serves as its unpressed face. While
// the button is held with the mouse over it and is not disabled, Draw uses a flat framed face
// instead. Either way a four-line arrow is laid over the middle last. The fills of the box overlap
// at the corners, so their order decides which shade wins there.
void DrawRaisedBox(Graphics* g, int theX, int theY, int theWidth, int theHeight)
{
    const int x = theX, y = theY, w = theWidth, h = theHeight;
    g->SetColor(Color(212, 212, 212));
    g->FillRect(x, y, w, h);
    g->SetColor(Color::White);
    g->FillRect(x + 1, y + 1, w - 2, 1);
    g->FillRect(x + 1, y + 1, 1, h - 2);
    g->SetColor(Color::Black);
    g->FillRect(x, y + h - 1, w, 1);
    g->FillRect(x + w - 1, y, 1, h);
    g->SetColor(Color(132, 132, 132));
    g->FillRect(x + 1, y + h - 2, w - 2, 1);
    g->FillRect(x + w - 2, y + 1, 1, h - 2);
}

ScrollbuttonWidget::ScrollbuttonWidget(int theId, ButtonListener* theListener) : ButtonWidget(theId, theListener) { }

void ScrollbuttonWidget::Draw(Graphics* g)
{
    const int w = mWidth;
    const int h = mHeight;
    const bool aPressed = mIsDown && mIsOver && !mDisabled;
    int s = 0;
    if (aPressed) {
        g->SetColor(Color(212, 212, 212));
        g->FillRect(0, 0, w, h);
        g->SetColor(Color(132, 132, 132));
        g->DrawRect(0, 0, w - 1, h - 1);
        s = 1; // the arrow sinks with the button
    } else {
        DrawRaisedBox(g, 0, 0, w, h);
    }
    g->SetColor(mDisabled ? Color(132, 132, 132) : Color::Black);
    for (int i = 0; i < 4; ++i) {
        const int aLength = 2 * i + 1;
        if (!mHorizontal) {
            // With h = 16 and no sinking, id 0 gets rows 6, 7, 8, 9, so the one-pixel line is on
            // top; another id gets 9, 8, 7, 6, with that line at the bottom.
            const int y = mId == 0 ? (h - 4) / 2 + i + s : (h - 4) / 2 - i + s + 3;
            g->FillRect(w / 2 - i + s - 1, y, aLength, 1);
        } else {
            const int x = mId == 0 ? (w - 4) / 2 + i + s : (w - 4) / 2 - i + s + 3;
            g->FillRect(x, h / 2 - i + s - 1, 1, aLength);
        }
    }
}

} // namespace Quib
