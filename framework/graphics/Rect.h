// Rectangles and points: integer rectangles for clipping, double rectangles for sub-pixel blits.
#pragma once

#include <cstdint>

namespace Quib {

// Covers columns mX .. mX + mWidth - 1 and rows mY .. mY + mHeight - 1.
class Rect {
public:
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;

    Rect() = default;
    Rect(int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight)
        : mX(theX), mY(theY), mWidth(theWidth), mHeight(theHeight)
    { }

    // The overlap of two rectangles. A negative width or height gives (0, 0, 0, 0); a width or
    // height of exactly 0 is kept with its position, so touching rectangles give an empty
    // rectangle on their common edge.
    Rect Intersection(const Rect& theOther) const;

    bool operator==(const Rect& theOther) const = default;
};

class Point {
public:
    int32_t mX = 0;
    int32_t mY = 0;

    Point() = default;
    Point(int32_t theX, int32_t theY) : mX(theX), mY(theY) { }

    bool operator==(const Point& theOther) const = default;
};

// A rectangle of doubles, for sub-pixel, rotated and stretched blits. Right edge mX + mWidth,
// bottom edge mY + mHeight.
class FRect {
public:
    double mX = 0.0;
    double mY = 0.0;
    double mWidth = 0.0;
    double mHeight = 0.0;

    FRect() = default;
    FRect(double theX, double theY, double theWidth, double theHeight)
        : mX(theX), mY(theY), mWidth(theWidth), mHeight(theHeight)
    { }

    // True when the two overlap by more than an edge.
    bool Intersects(const FRect& theOther) const;
    // As Rect::Intersection, in doubles.
    FRect Intersection(const FRect& theOther) const;
};

} // namespace Quib
