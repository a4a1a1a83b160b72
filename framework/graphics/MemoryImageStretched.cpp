// Stretched and mirrored blitting into memory images.
#include "framework/graphics/MemoryImage.h"

namespace Quib {

bool ClipStretchRects(const Rect&, const Rect&, const Rect&, FRect*, Rect*)
{
    return false;
}

bool ClipStretchRectsMirror(const Rect&, const Rect&, const Rect&, FRect*, Rect*)
{
    return false;
}

void MemoryImage::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int32_t, bool) {}

void MemoryImage::SlowStretchBlt(Image*, const Rect&, const FRect&, const Color&, int32_t) {}

void MemoryImage::FastStretchBlt(Image*, const Rect&, const FRect&, const Color&, int32_t) {}

void MemoryImage::BltMirror(Image*, int32_t, int32_t, const Rect&, const Color&, int32_t) {}

void MemoryImage::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, int32_t, bool) {}

} // namespace Quib
