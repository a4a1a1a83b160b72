// Colours and rectangles: packed construction, comparison and intersection.
#include <gtest/gtest.h>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

using Quib::Color;
using Quib::Rect;

TEST(Color, PackedAlphaZeroMeansOpaque)
{
    // The top byte is alpha, and a zero there reads as 255, so a plain 0xRRGGBB value gives an
    // opaque colour.
    const Color anOpaque(0x00FF0000);
    EXPECT_EQ(anOpaque, Color(255, 0, 0, 255));
    const Color aHalf(int32_t(0x80FF0000u));
    EXPECT_EQ(aHalf.mAlpha, 128);
    EXPECT_EQ(aHalf.mRed, 255);
    // A non-zero alpha byte survives the round trip: 0x12 stays 18 and isn't raised to 255.
    EXPECT_EQ(Color(0x12345678).ToPacked(), 0x12345678u);
}

TEST(Color, DefaultsAndStatics)
{
    EXPECT_EQ(Color(), Color(0, 0, 0, 255));
    EXPECT_EQ(Color::Black, Color(0, 0, 0));
    EXPECT_EQ(Color::White, Color(255, 255, 255, 255));
    EXPECT_NE(Color::White, Color(255, 255, 255, 254));
    EXPECT_NE(Color(1, 2, 3, 4), Color(1, 2, 4, 4));
}

TEST(Rect, Intersection)
{
    // An overlap runs from the larger start to the smaller end: for the rectangle at -5 with width
    // 10, max(0, -5) = 0 to min(10, 5) = 5 gives width 5. In the last row 1 + 0x7FFFFFFF doesn't
    // fit in int32_t, so an end summed in 32 bits would overflow.
    struct Case {
        Rect mA, mB, mExpected;
    } const kCases[] = {
        // a                 b                    a ∩ b
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}}, // touching: empty, position kept
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},  // apart: all zero
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},   // inside
        {{0, 0, 10, 10}, {-5, -5, 10, 10}, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {5, 5, 100, 100}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {0, 0, -3, 4}, {0, 0, 0, 0}},
        // huge sizes must not wrap
        {{0, 0, 10, 10}, {1, 1, 0x7FFFFFFF, 0x7FFFFFFF}, {1, 1, 9, 9}},
    };
    for (const Case& c : kCases) {
        const Rect r = c.mA.Intersection(c.mB);
        EXPECT_EQ(r, c.mExpected) << "(" << c.mB.mX << "," << c.mB.mY << "," << c.mB.mWidth << "," << c.mB.mHeight
                                  << ") gave (" << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight << ")";
    }
}
