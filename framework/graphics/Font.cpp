// The font interface's default metrics and widths.
#include "framework/graphics/Font.h"

namespace Quib {

// Supplies default metrics from the stored fields and routes character widths through the virtual
// StringWidth, so a font that overrides only StringWidth gets matching CharWidth and CharWidthKern
// results.
Font::~Font() = default;

int32_t Font::GetAscent()
{
    return mAscent;
}
int32_t Font::GetAscentPadding()
{
    return mAscentPadding;
}
int32_t Font::GetDescent()
{
    return mHeight - mAscent;
}
int32_t Font::GetHeight()
{
    return mHeight;
}
int32_t Font::GetLineSpacingOffset()
{
    return mLineSpacingOffset;
}
int32_t Font::GetLineSpacing()
{
    return mHeight + mLineSpacingOffset;
}
int32_t Font::StringWidth(const std::string&)
{
    return 0;
}

int32_t Font::CharWidth(char theChar)
{
    // std::string(1, 0) would hold one zero character rather than be empty, so 0 needs its own
    // case.
    if (theChar == 0)
        return StringWidth(std::string());
    return StringWidth(std::string(1, theChar));
}

int32_t Font::CharWidthKern(char theChar, char)
{
    return CharWidth(theChar);
}

void Font::DrawString(Graphics*, int32_t, int32_t, const std::string&, const Color&, const Rect&) { }

} // namespace Quib
