// The image interface: a size, a cell grid and the drawing operations a Graphics context calls.
#pragma once

#include <cstdint>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Quib {

// One span of FillScanLines: the rectangle (mX, mY, mWidth, 1).
struct ScanLineSpan {
    int32_t mY = 0;
    int32_t mX = 0;
    int32_t mWidth = 0;
};

// Everything that can be drawn on or drawn from. The base draws nothing (except the outline and
// span helpers, which fall back to FillRect). Rectangles reach these operations already clipped
// by Graphics: the implementations test no bounds against the destination.
class Image {
public:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // The image is a grid of mNumRows x mNumCols equal cells (strips, animation frames); the users
    // of the grid compute cell sizes as mWidth / mNumCols and mHeight / mNumRows.
    int32_t mNumRows = 1;
    int32_t mNumCols = 1;

    Image() = default;
    Image(const Image& theOther) = default; // size and cell grid
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // Filled polygon on the 3D path; only surface images on the 3D screen do it. Base: false.
    virtual bool PolyFill3D(const Point* theVertices, int32_t theCount, const Rect* theClipRect, const Color& theColor,
                            int32_t theDrawMode, int32_t theTransX, int32_t theTransY);
    virtual void FillRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode);
    // Outline covering x..x+w and y..y+h, drawn as four FillRect calls of this image.
    virtual void DrawRect(const Rect& theRect, const Color& theColor, int32_t theDrawMode);
    virtual void ClearRect(const Rect& theRect);
    virtual void DrawLine(double theX1, double theY1, double theX2, double theY2, const Color& theColor,
                          int32_t theDrawMode);
    // Each span as a one-row FillRect, in array order.
    virtual void FillScanLines(const ScanLineSpan* theSpans, int32_t theCount, const Color& theColor,
                               int32_t theDrawMode);
    // theSrcRect of theImage with its top-left corner at (x, y).
    virtual void Blt(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                     int32_t theDrawMode);
    // Sub-pixel blit; clipping at fractional positions is the operation's own.
    virtual void BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                      const Color& theTint, int32_t theDrawMode);
    // Rotated by theAngle radians (counter-clockwise on screen) about (theCenterX, theCenterY),
    // relative to theSrcRect's top-left corner; that point stays at (x + cx, y + cy).
    virtual void BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                            const Color& theTint, int32_t theDrawMode, double theAngle, int32_t theCenterX,
                            int32_t theCenterY);
    virtual void StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                            const Color& theTint, int32_t theDrawMode, bool theFastStretch);
    // theSrcRect reversed left to right, unscaled, top-left corner at (x, y).
    virtual void BltMirror(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect, const Color& theTint,
                           int32_t theDrawMode);
    virtual void StretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                  const Rect& theClipRect, const Color& theTint, int32_t theDrawMode,
                                  bool theFastStretch);

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    // Copies only the cell grid (used when the application copies an image).
    void CopyAttributes(const Image& theOther);
};

} // namespace Quib
