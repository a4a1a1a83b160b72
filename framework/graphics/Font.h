// The font interface: metrics, string widths and drawing a string through a Graphics context.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Quib {

class Graphics;

class Font {
public:
    int32_t mAscent = 0;            // pixels from the top of a line to its base line
    int32_t mAscentPadding = 0;     // a further vertical metric image fonts take from their descriptor
    int32_t mHeight = 0;            // line height in pixels
    int32_t mLineSpacingOffset = 0; // added to mHeight for the distance between base lines

    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font();

    virtual int32_t GetAscent();
    virtual int32_t GetAscentPadding();
    virtual int32_t GetDescent(); // mHeight - mAscent
    virtual int32_t GetHeight();
    virtual int32_t GetLineSpacingOffset();
    virtual int32_t GetLineSpacing();                          // mHeight + mLineSpacingOffset
    virtual int32_t StringWidth(const std::string& theString); // base: 0
    // Width of the one-character string; character 0 gives the width of "".
    virtual int32_t CharWidth(char theChar);
    // Base ignores thePrevChar.
    virtual int32_t CharWidthKern(char theChar, char thePrevChar);
    // theY is the base line and theX the left edge, both before theGraphics' translation, which the
    // font adds itself; theClipRect is already in destination coordinates. Base draws nothing.
    virtual void DrawString(Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                            const Color& theColor, const Rect& theClipRect);
    // A new copy of this font, owned by the caller.
    virtual Font* Duplicate() = 0;
};

} // namespace Quib
