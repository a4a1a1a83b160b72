// RGB <-> HSV conversion: the documented edge cases and round trips.
#include <gtest/gtest.h>

#include "framework/graphics/ColorConversion.h"

namespace {

struct RgbToHsvCase {
    double r, g, b;
    double h, s, v;
};

TEST(ColorConversionTest, RgbToHsvTable)
{
    // clang-format off
    const RgbToHsvCase kCases[] = {
        //   r    g    b      h     s     v
        {0, 0, 0, -1, 0, 0},
        {128, 128, 128, -1, 0, 128.0 / 255.0},
        {255, 0, 0, 0, 1, 1},
        {0, 0, 255, 240, 1, 1},
        {255, 0, 255, 300, 1, 1}, // -60 moved up by 360
        {0, 255, 0, 120, 1, 1},
        {255, 255, 0, 60, 1, 1},
    };
    // clang-format on
    for (const RgbToHsvCase& c : kCases) {
        double h, s, v;
        ZoRgbToHsv(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-9) << "rgb " << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-9) << "rgb " << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(v, c.v, 1e-9) << "rgb " << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColorConversionTest, HsvToRgbEdges)
{
    double r, g, b;
    ZoHsvToRgb(-1, 0, 0.5, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 127.5);
    EXPECT_DOUBLE_EQ(g, 127.5);
    EXPECT_DOUBLE_EQ(b, 127.5);

    // Grey with a stray hue comes out black.
    ZoHsvToRgb(120, 0, 0.5, &r, &g, &b);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(g, 0.0);
    EXPECT_EQ(b, 0.0);

    ZoHsvToRgb(360, 1, 1, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 255.0);
    EXPECT_DOUBLE_EQ(g, 0.0);
    EXPECT_DOUBLE_EQ(b, 0.0);

    // Out-of-range hues fall to the (q, q, p) default, also absurd ones.
    ZoHsvToRgb(-30, 1, 1, &r, &g, &b);
    EXPECT_DOUBLE_EQ(b, 0.0);
    ZoHsvToRgb(1e300, 0.5, 1, &r, &g, &b);
    EXPECT_TRUE(r >= 0 && r <= 255);
}

TEST(ColorConversionTest, RoundTripReturnsTheChannels)
{
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 51) {
                double h, s, v, r2, g2, b2;
                ZoRgbToHsv(r, g, b, &h, &s, &v);
                ZoHsvToRgb(h, s, v, &r2, &g2, &b2);
                ASSERT_NEAR(r2, r, 1e-9) << r << "," << g << "," << b;
                ASSERT_NEAR(g2, g, 1e-9) << r << "," << g << "," << b;
                ASSERT_NEAR(b2, b, 1e-9) << r << "," << g << "," << b;
            }
        }
    }
}

} // namespace
