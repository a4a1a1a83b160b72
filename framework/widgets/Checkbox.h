// Check boxes: a two-state box drawn from two images or from two parts of one image.
#pragma once

#include <cstdint>

#include "framework/graphics/Rect.h"
#include "framework/widgets/Widget.h"

namespace Quib {

class CheckboxListener;
class Graphics;
class Image;

// Any press (any button, any click count) flips the state. With mCheckedRect's width 0 the two
// images are drawn whole; otherwise both looks are the two rectangles of mUncheckedImage.
class Checkbox : public Widget {
public:
    CheckboxListener* mCheckboxListener = nullptr; // not owned; may be null
    int32_t mId = 0;
    bool mChecked = false;
    Image* mUncheckedImage = nullptr; // not owned
    Image* mCheckedImage = nullptr;   // not owned
    Rect mCheckedRect;
    Rect mUncheckedRect;

    Checkbox(Image* theUncheckedImage, Image* theCheckedImage, int theId, CheckboxListener* theListener);

    // Tells the listener (when asked and one is set), then redraws.
    virtual void SetChecked(bool theChecked, bool theTellListener);
    virtual bool IsChecked();

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int theClickCount) override;
};

} // namespace Quib
