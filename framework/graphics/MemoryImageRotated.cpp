// Rotated and sub-pixel blitting into memory images, and the double rectangle it clips with.
#include "framework/graphics/MemoryImage.h"

namespace Quib {

bool FRect::Intersects(const FRect&) const
{
    return false;
}

FRect FRect::Intersection(const FRect&) const
{
    return FRect();
}

bool GetRotatedDestRect(const float&, const float&, const Rect&, const Rect&, double, FRect*, int32_t, int32_t)
{
    return false;
}

void MemoryImage::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int32_t, double,
                             int32_t, int32_t)
{
}

} // namespace Quib
