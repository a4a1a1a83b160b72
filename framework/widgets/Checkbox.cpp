// Check boxes: a two-state box drawn from two images or from two parts of one image.
#include "framework/widgets/Checkbox.h"

#include "framework/graphics/Graphics.h"
#include "framework/widgets/CheckboxListener.h"

namespace Quib {

Checkbox::Checkbox(Image* theUncheckedImage, Image* theCheckedImage, int theId, CheckboxListener* theListener)
    : mCheckboxListener(theListener), mId(theId), mUncheckedImage(theUncheckedImage), mCheckedImage(theCheckedImage)
{
    mWantsHandCursor = true;
}

void Checkbox::SetChecked(bool theChecked, bool theTellListener)
{
    // The state is stored before the listener is told, so IsChecked already gives the new value
    // there. Setting the same state again still notifies and redraws.
    mChecked = theChecked;
    if (theTellListener && mCheckboxListener != nullptr)
        mCheckboxListener->OnCheckboxToggled(mId, theChecked);
    MarkDirty();
}

bool Checkbox::IsChecked()
{
    return mChecked;
}

void Checkbox::Draw(Graphics* g)
{
    // Only the checked rectangle's width chooses the mode, so both rectangles have to be set
    // together; mCheckedImage is then ignored.
    if (mCheckedRect.mWidth == 0) {
        Image* anImage = mChecked ? mCheckedImage : mUncheckedImage;
        if (anImage != nullptr)
            g->DrawImage(anImage, 0, 0);
    } else if (mUncheckedImage != nullptr) {
        g->DrawImage(mUncheckedImage, 0, 0, mChecked ? mCheckedRect : mUncheckedRect);
    }
}

void Checkbox::MouseDown(int x, int y, int theClickCount)
{
    Widget::MouseDown(x, y, theClickCount);
    // The flip does not go through SetChecked, so a subclass that overrides SetChecked does not
    // see presses.
    mChecked = !mChecked;
    if (mCheckboxListener != nullptr)
        mCheckboxListener->OnCheckboxToggled(mId, mChecked);
    MarkDirty();
}

} // namespace Quib
