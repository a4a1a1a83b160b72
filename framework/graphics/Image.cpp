// The image interface's default operations.
#include "framework/graphics/Image.h"

namespace Quib {

// Gives the drawing interface a base that paints nothing by itself. Outlines and spans are broken
// down into virtual FillRect calls, so a subclass that overrides FillRect alone gets both.
Image::~Image() = default;

bool Image::PolyFill3D(const Point*, int32_t, const Rect*, const Color&, int32_t, int32_t, int32_t)
{
    return false;
}

void Image::FillRect(const Rect&, const Color&, int32_t) { }

void Image::DrawRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode)
{
    const int32_t x = theRect.mX, y = theRect.mY, w = theRect.mWidth, h = theRect.mHeight;
    // With x = 10 and w = 5 the top and bottom rows are 6 wide and cover columns 10 to 15. The
    // side columns start one row lower and are h - 1 high, so while w and h are above 0 no pixel
    // is painted twice, which would show with a translucent colour.
    FillRect(Rect(x, y, w + 1, 1), theColor, theDrawMode);
    FillRect(Rect(x, y + h, w + 1, 1), theColor, theDrawMode);
    FillRect(Rect(x, y + 1, 1, h - 1), theColor, theDrawMode);
    FillRect(Rect(x + w, y + 1, 1, h - 1), theColor, theDrawMode);
}

void Image::ClearRect(const Rect&) { }

void Image::DrawLine(double, double, double, double, const Color&, int32_t) { }

void Image::FillScanLines(const ScanLineSpan* theSpans, int32_t theCount, const Color& theColor, int32_t theDrawMode)
{
    for (int32_t i = 0; i < theCount; ++i)
        FillRect(Rect(theSpans[i].mX, theSpans[i].mY, theSpans[i].mWidth, 1), theColor, theDrawMode);
}

void Image::Blt(Image*, int32_t, int32_t, const Rect&, const Color&, int32_t) { }

void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int32_t) { }

void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int32_t, double, int32_t, int32_t)
{ }

void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int32_t, bool) { }

void Image::BltMirror(Image*, int32_t, int32_t, const Rect&, const Color&, int32_t) { }

void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, int32_t, bool) { }

void Image::CopyAttributes(const Image& theOther)
{
    // The size is left alone, so cell sizes follow this image's own width and height.
    mNumRows = theOther.mNumRows;
    mNumCols = theOther.mNumCols;
}

} // namespace Quib
