// The software mouse cursor as a widget, owned by the widget manager.
#pragma once

#include "framework/graphics/Rect.h"
#include "framework/widgets/Widget.h"

namespace Quib {

class Graphics;
class Image;

// Never found under the pointer (not mouse-visible) and always redrawn, so it starts the
// manager's overlay layer. The manager places it so its hot spot lies on the pointer.
class CursorWidget : public Widget {
public:
    Image* mCursorImage = nullptr; // not owned

    CursorWidget();

    // Draws the image at (0, 0) when one is set.
    void Draw(Graphics* g) override;
    // The image centre (width / 2, height / 2); (0, 0) without an image.
    void GetHotspot(Point& theHotspot) const;
};

} // namespace Quib
