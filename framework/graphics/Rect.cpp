// Integer rectangle clipping.
#include "framework/graphics/Rect.h"

#include <algorithm>

namespace Quib {

Rect Rect::Intersection(const Rect& theOther) const
{
    // Edges in 64 bits: callers pass huge sizes (e.g. "everything") that must not wrap.
    int64_t aLeft = std::max<int64_t>(mX, theOther.mX);
    int64_t aTop = std::max<int64_t>(mY, theOther.mY);
    int64_t aRight = std::min<int64_t>(int64_t(mX) + mWidth, int64_t(theOther.mX) + theOther.mWidth);
    int64_t aBottom = std::min<int64_t>(int64_t(mY) + mHeight, int64_t(theOther.mY) + theOther.mHeight);
    if (aRight - aLeft < 0 || aBottom - aTop < 0)
        return Rect(0, 0, 0, 0);
    return Rect(static_cast<int32_t>(aLeft), static_cast<int32_t>(aTop), static_cast<int32_t>(aRight - aLeft),
                static_cast<int32_t>(aBottom - aTop));
}

} // namespace Quib
