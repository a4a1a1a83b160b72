// The software mouse cursor as a widget, owned by the widget manager.
#include "framework/widgets/CursorWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"

namespace Quib {

CursorWidget::CursorWidget()
{
    mMouseVisible = false;
    SetAlwaysRedrawn(true);
}

void CursorWidget::Draw(Graphics* g)
{
    if (mCursorImage != nullptr)
        g->DrawImage(mCursorImage, 0, 0);
}

void CursorWidget::GetHotspot(Point& theHotspot) const
{
    if (mCursorImage == nullptr) {
        theHotspot = Point(0, 0);
        return;
    }
    theHotspot = Point(mCursorImage->mWidth / 2, mCursorImage->mHeight / 2);
}

} // namespace Quib
