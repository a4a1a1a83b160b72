// Dialog buttons: push buttons drawn as a nine-part box from a component image.
#pragma once

#include <cstdint>

#include "framework/widgets/ButtonWidget.h"

namespace Quib {

class Graphics;
class Image;

// Without a component image it draws as a plain ButtonWidget. With one, the nine-part box covers
// the whole button: the whole image, or (when mNormalRect has a width) the mNormalRect, mOverRect
// or mDownRect part of it by state. While pressed the face (whole-image form) and the label move
// by the press offset. Label colours white; hand cursor; default font SansSerif 12 pt.
class DialogButton : public ButtonWidget {
public:
    Image* mComponentImage = nullptr; // not owned
    int32_t mPressOffsetX = 1;
    int32_t mPressOffsetY = 1;
    int32_t mTextOffsetX = 0;
    int32_t mTextOffsetY = 0;

    DialogButton(Image* theComponentImage, int theId, ButtonListener* theListener);

    void Draw(Graphics* g) override;
};

} // namespace Quib
