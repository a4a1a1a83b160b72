// A link: an underlined, centred label whose colour changes while the pointer is over it.
#pragma once

#include <cstdint>

#include "framework/graphics/Color.h"
#include "framework/widgets/ButtonWidget.h"

namespace Quib {

// Notifies like a ButtonWidget. The hand cursor is on.
class HyperlinkWidget : public ButtonWidget {
public:
    Color mTextColor{255, 255, 255, 255};
    Color mOverColor{255, 255, 255, 255};
    int32_t mUnderlineSize = 1;   // lines of the underline
    int32_t mUnderlineOffset = 3; // first underline row below the base line

    HyperlinkWidget(int theId, ButtonListener* theListener);

    void Draw(Graphics* g) override;
    // The button's operation, then a redraw with what lies behind (the colour changes).
    void MouseEnter() override;
    void MouseLeave() override;
};

} // namespace Quib
