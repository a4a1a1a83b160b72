// The arrow buttons of scroll bars.
#pragma once

#include "framework/widgets/ButtonWidget.h"

namespace Quib {

class Graphics;

// The raised grey box of a scroll bar's parts (its thumb, an arrow button not pressed): a light
// grey face, white inside the top and left, black at the bottom and right with grey inside it.
void DrawRaisedBox(Graphics* g, int theX, int theY, int theWidth, int theHeight);

// An arrow button of a scroll bar: id 0 points up (left when horizontal), any other id down
// (right). Drawn in fixed greys; the arrow is four lines of 1, 3, 5 and 7 pixels.
class ScrollbuttonWidget : public ButtonWidget {
public:
    bool mHorizontal = false;

    ScrollbuttonWidget(int theId, ButtonListener* theListener);

    void Draw(Graphics* g) override;
};

} // namespace Quib
